/*
 * Specialises a ship into a pod that hands over its own behaviour while it has a parent. Thinking
 * and simulation pass to qcShip only without one, and the avatar's moving channel is refreshed in
 * that same free state.
 */
#include "game/core/CargoPod.h"

#include "engine/render/SceneNode.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "game/core/InertSim.h"

KM_DEFINE_CLASS(qcCargoPod, qcShip);
KM_BEGIN_PROPERTIES(qcCargoPod)
KM_RW_PROPERTY(qcCargoPod, m_cargo_type, "cargo", KtInt), KM_END_PROPERTIES(qcCargoPod, qcShip);

const char* const qcCargoPod::m_moving_channel = "moving";
const char* const qcCargoPod::m_tag_toggle_function = "qRuskScript.PodTagToggle";

qcCargoPod::qcCargoPod()
{
    SetSensorType(qcInertSim::sensor_type);
    SetType(T_CargoPod);
}

// m_on_spewer is left to its initialiser, false, so a clone made from a pod on a spewer can
// collide.
qcCargoPod::qcCargoPod(const qcCargoPod& other) : qcShip(other), m_cargo_type(other.m_cargo_type) {}

bool qcCargoPod::Load(const KcINIFile& ini)
{
    if (!qcShip::Load(ini))
        return false;
    // Simulate later writes to this channel by name.
    if (Avatar())
        Avatar()->AddChannel(m_moving_channel, 0);
    return true;
}

void qcCargoPod::Think(float dt)
{
    if (!Parent())
        qcShip::Think(dt);
}

void qcCargoPod::Simulate(float dt)
{
    if (Parent())
        return;
    qcShip::Simulate(dt);
    // The channel shows whether a pilot is present, not the actual speed.
    if (Avatar())
        Avatar()->SetChannelValue(m_moving_channel, Pilot() ? 1.0f : 0.0f);
}

bool qcCargoPod::CanCollide() const
{
    return !m_on_spewer && KiSim::CanCollide();
}

unsigned qcCargoPod::CycleSubTarget(int& index)
{
    KcArgs args;
    args.AddInt(static_cast<int>(ID()));
    KcScriptEngine::Instance().CallFunction(m_tag_toggle_function, args);
    index = -1;
    return 0;
}
