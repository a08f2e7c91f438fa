#pragma once

#include "game/frontend/BaseScreens.h"

// The multiplayer menu. It makes the network device when there is none and
// ticks the server browser while one exists.
class qcNetworkScreen : public qiSPGUIScreen
{
    KM_DECLARE_CLASS(qcNetworkScreen);

public:
    void Tick() override;

protected:
    bool Initialise() override;
};

// The list of the local network's servers: the server browser lives exactly
// as long as the screen.
class qcMultiplayLANScreen : public qiSPGUIScreen
{
    KM_DECLARE_CLASS(qcMultiplayLANScreen);

public:
    qcMultiplayLANScreen();
    qcMultiplayLANScreen(const qcMultiplayLANScreen&) = delete;
    qcMultiplayLANScreen& operator=(const qcMultiplayLANScreen&) = delete;
    ~qcMultiplayLANScreen() override;

    void Tick() override;

protected:
    bool Initialise() override;
};

Q_DECLARE_SCRIPT_SCREEN(qcMultiplayOptionsScreen);
Q_DECLARE_SCRIPT_SCREEN(qcMultiplayServerScreen);
Q_DECLARE_SCRIPT_SCREEN(qcMultiplayServerScreenEx);

// The menus of a network game, built by the session package's client GUI
// function: they refuse to start without a game client, keep the client
// talking to its server while they are open, and leave when the server
// rejects it.
class qiMultiplayClientScreen : public qiSPGUIScreen
{
    KM_DECLARE_ABSTRACT_CLASS(qiMultiplayClientScreen);

public:
    void Tick() override;

protected:
    // The client GUI function's result; false without a client.
    bool InitialiseThroughClient();
    // After the client's step, unless the screen was popped for a rejection.
    virtual void TickScreen() { qiSPGUIScreen::Tick(); }
};

// The end of a game: a game that cycles gives way to the network menu
// after a while.
class qcMultiplayScreen : public qiMultiplayClientScreen
{
    KM_DECLARE_CLASS(qcMultiplayScreen);

public:
    static constexpr unsigned cycle_milliseconds = 12000;

    qcMultiplayScreen() = default;
    ~qcMultiplayScreen() override;

protected:
    bool Initialise() override;
    void TickScreen() override;

private:
    unsigned m_opened_milliseconds = 0;
};

// The menu over a network game's flight; releasing the score key closes it.
class qcMultiplayScreenInGame : public qiMultiplayClientScreen
{
    KM_DECLARE_CLASS(qcMultiplayScreenInGame);

public:
    static constexpr unsigned score_command = 0;

    qcMultiplayScreenInGame() = default;
    ~qcMultiplayScreenInGame() override;

    void OnMessage(KcPtr<KmBase> message) override;

protected:
    bool Initialise() override;
};

class qcMultiplayTeamScreen : public qiMultiplayClientScreen
{
    KM_DECLARE_CLASS(qcMultiplayTeamScreen);

protected:
    bool Initialise() override;
};
