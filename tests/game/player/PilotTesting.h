#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/resources/ResourceManager.h"
#include "game/LogRecord.h"
#include "game/core/CoreTesting.h"
#include "game/hud/HUD.h"
#include "game/player/Comms.h"
#include "game/player/Conversation.h"
#include "game/systems/CPU.h"

// Comms waiting for the player's answer to a question while it lives: the
// question's phrase skipped twice, so that its responses are offered at once.
class RespondingComms
{
public:
    RespondingComms()
    {
        qcComms* comms = qcComms::Create();
        qcConversation* conversation = comms->CreateConversation(0, false);
        conversation->Begin();
        conversation->AddResponse("response_text", "response+", -1);
        conversation->Ask(0, "name_dunn", "question+");
        for (int i = 0; i < 2; ++i) {
            comms->OnMessage(KcPtr<KmBase>(new KmInputButton(qcComms::CMD_SkipPhrase, KcInputMapper::event_pressed)));
        }
    }
    // The font comms loaded leaves the resource cache with it.
    ~RespondingComms()
    {
        qcComms::Destroy();
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }
    RespondingComms(const RespondingComms&) = delete;
    RespondingComms& operator=(const RespondingComms&) = delete;
};

// The player's ship of 100 hit points at the origin of an active world,
// with a working computer that runs no program, flown by the player pilot in
// a session with a log and a HUD; game time in steps of a tenth of a second.
class PilotTest : public ::testing::Test
{
protected:
    PilotTest()
    {
        qcHUD::Create();
        m_ship = m_world.Add(new qcShip());
        m_ship->SetMaxHitPoints(100);
        m_ship->SetHitPoints(100);
        m_cpu = FitCPU(0);
        m_ship->AttachPilot(&Pilot());
    }
    // What the HUD loaded leaves the resource cache with it.
    ~PilotTest() override
    {
        qcHUD::Destroy();
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }

    static qcPlayerPilot& Pilot() { return *qcPlayerPilot::Instance(); }
    void Press(unsigned button, unsigned events = KcInputMapper::event_pressed)
    {
        Pilot().OnMessage(KcPtr<KmBase>(new KmInputButton(button, events)));
    }
    void Release(unsigned button) { Press(button, KcInputMapper::event_released); }
    void Move(unsigned axis, float value) { Pilot().OnMessage(KcPtr<KmBase>(new KmInputAxis(axis, value))); }
    void Tick()
    {
        m_clock.Advance();
        Pilot().Think(GameClock::Step());
    }
    // The events logged since the last call.
    std::vector<unsigned> Events()
    {
        std::vector<unsigned> events;
        for (const qcLog::sEntry& entry : LogRecord::Entries())
            events.push_back(static_cast<unsigned>(entry.m_event));
        LogRecord::Entries().Clear(false);
        return events;
    }
    // The sim, or none, becomes the contact list's target.
    static void Targets(const qiSim* sim)
    {
        qcPlayerContactList* contacts = qcPlayerContactList::Instance();
        contacts->PreProcess();
        if (sim) {
            qcContact contact;
            contact.m_id = sim->ID();
            contacts->Process(contact);
        }
        contacts->PostProcess();
        contacts->TargetSim(sim ? sim->ID() : 0);
    }
    // A ship of 100 hit points that takes remote links.
    static qcShip* RemoteShip()
    {
        qcShip* ship = new qcShip();
        ship->SetRemoteProtocols(true);
        ship->SetMaxHitPoints(100);
        ship->SetHitPoints(100);
        return ship;
    }
    // The ship's computer, fitted when it has none, runs the programs.
    qcCPU* FitCPU(unsigned programs)
    {
        if (!m_cpu) {
            m_cpu = new qcCPU();
            m_ship->AddSubsim(m_cpu);
            m_ship->SetupSystems();
        }
        m_cpu->SetProperty("programs", KcValue(static_cast<int>(programs)));
        return m_cpu;
    }
    void RemoveCPU()
    {
        m_ship->RemoveSubsim(m_cpu);
        delete m_cpu;
        m_cpu = nullptr;
        m_ship->SetupSystems();
    }
    // Off, as the player switches a system off.
    static void SwitchOff(qiShipSystem* system)
    {
        system->SetSwitchable(true);
        system->TurnOff();
    }

    GameClock m_clock;
    GameSession m_session;
    GameWorld m_world;
    qcShip* m_ship = nullptr;
    qcCPU* m_cpu = nullptr;
};
