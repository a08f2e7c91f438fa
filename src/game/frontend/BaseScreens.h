#pragma once

#include "game/frontend/SPGUIScreen.h"

// A screen whose windows and handlers all come from one script function,
// called when the screen initialises.
#define Q_DECLARE_SCRIPT_SCREEN(cls)                                                                                   \
    class cls : public qiSPGUIScreen                                                                                   \
    {                                                                                                                  \
        KM_DECLARE_CLASS(cls);                                                                                         \
                                                                                                                       \
    protected:                                                                                                         \
        bool Initialise() override;                                                                                    \
    }

#define Q_DEFINE_SCRIPT_SCREEN(cls, function)                                                                          \
    KM_DEFINE_CLASS(cls, qiSPGUIScreen);                                                                               \
    bool cls::Initialise()                                                                                             \
    {                                                                                                                  \
        return InitialiseThrough(function);                                                                            \
    }

// The home base's main screen. While it exists the base's scripts run and
// the pop-up comms panel serves the script screens; it starts the act's
// base script and, when it goes, ends the conversation and every task.
class qcSPBaseScreen : public qiSPGUIScreen
{
    KM_DECLARE_CLASS(qcSPBaseScreen);

public:
    qcSPBaseScreen();
    ~qcSPBaseScreen() override;

protected:
    bool Initialise() override;
};

// The ship's customisation; in developer mode it draws the loadout's
// workings over itself.
class qcSPCustomiseScreen : public qiSPGUIScreen
{
    KM_DECLARE_CLASS(qcSPCustomiseScreen);

public:
    void Render() override;

protected:
    bool Initialise() override;
};

Q_DECLARE_SCRIPT_SCREEN(qcSPHangarScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPLoadoutScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPManifestScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPShipTypeScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPCommsMainMenuScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPComputerCommsScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPComputerMenuScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPInboxScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPArchiveScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPMessagesScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPEncyclopaediaScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPComputerPuzzleScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPComputerTradingScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPInventoryScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPAddCargoScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPRecyclingScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPManufacturingScreen);
Q_DECLARE_SCRIPT_SCREEN(qcSPStatisticsScreen);
