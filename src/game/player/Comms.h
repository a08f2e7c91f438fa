#pragma once

#include "engine/utils/Message.h"
#include "engine/utils/ReferenceTracker.h"
#include "game/core/Singleton.h"

class qiSim;

// Comms as flight reaches it: phrases with speech and heads, responses the
// player chooses. While the player's input is off, comms alone hears it.
class qcComms : public qcSingleton<qcComms>
{
public:
    virtual ~qcComms() = default;

    // A response choice is waiting for the player; nothing offers one yet.
    virtual bool IsResponding() const { return false; }
    // Nobody speaks yet.
    virtual const qiSim* SpeakerShip() const { return nullptr; }
    // No conversation runs yet, so none ends or blocks.
    virtual void Abort(bool /*keep*/) {}
    virtual void AbortEnd() {}
    // No comms command is taken yet.
    void OnMessage(const KcPtr<KmBase>& /*message*/) {}
};
