/*
 * Routes the cues the world raises to their listeners through a table of lookup functions, one for
 * each kind of listener. A raising method picks the kind and wraps the matching virtual call in a
 * lambda; Tell finds the listener and runs the lambda at once, or drops the cue. Because a
 * function is subscribed and not an object, a listener can come and go between cues without the
 * table being changed.
 */
#include "game/core/WorldCues.h"

namespace
{
// Starts out null, so a cue raised before a floor has subscribed is dropped.
qcWorldCues::tLookup g_lookups[qcWorldCues::listener_count] = {};

template<class F>
void Tell(qcWorldCues::eListener kind, F&& tell)
{
    // The listener is looked up afresh for each cue and never kept. The lambda runs before Tell
    // returns, so it may capture the caller's arguments by reference.
    if (qiWorldCueListener* listener = qcWorldCues::Listener(kind))
        tell(*listener);
}
}  // namespace

void qcWorldCues::Subscribe(eListener listener, tLookup lookup)
{
    // One lookup per kind: a later subscription replaces the earlier one, and a null one silences
    // the kind.
    g_lookups[listener] = lookup;
}

qcWorldCues::tLookup qcWorldCues::Lookup(eListener listener)
{
    return g_lookups[listener];
}

qiWorldCueListener* qcWorldCues::Listener(eListener listener)
{
    // Null either when nothing is subscribed or when the lookup itself returns null; callers need
    // one test for both.
    return g_lookups[listener] ? g_lookups[listener]() : nullptr;
}

void qcWorldCues::DirectorCue(unsigned event, const qiSim* focus, const qiSim* secondary)
{
    Tell(L_Director, [&](qiWorldCueListener& l) { l.OnDirectorCue(event, focus, secondary); });
}

void qcWorldCues::ShakeCamera(float strength, float duration, const KcGenericVector<double>& position, float radius)
{
    Tell(L_Director, [&](qiWorldCueListener& l) { l.OnCameraShake(strength, duration, position, radius); });
}

void qcWorldCues::ShakePlayerShip(unsigned camera, float amount)
{
    Tell(L_Director, [&](qiWorldCueListener& l) { l.OnPlayerShipShaken(camera, amount); });
}

void qcWorldCues::PlayerJumpFinished()
{
    Tell(L_Director, [](qiWorldCueListener& l) { l.OnPlayerJumpFinished(); });
}

void qcWorldCues::HitDirection(const KcGenericVector<float>& direction)
{
    Tell(L_HUD, [&](qiWorldCueListener& l) { l.OnHitDirection(direction); });
}

void qcWorldCues::HUDMode(unsigned mode)
{
    Tell(L_HUD, [&](qiWorldCueListener& l) { l.OnHUDMode(mode); });
}

void qcWorldCues::HUDMenuLocked(bool locked)
{
    Tell(L_HUD, [&](qiWorldCueListener& l) { l.OnHUDMenuLocked(locked); });
}

void qcWorldCues::VisualEffect(unsigned kind, qiSim& sim, const KcGenericVector<float>& offset,
                               const KcGenericUnitQuaternion<float>& rotation, float scale)
{
    Tell(L_VisualEffects, [&](qiWorldCueListener& l) { l.OnVisualEffect(kind, sim, offset, rotation, scale); });
}

void qcWorldCues::Log(unsigned event)
{
    Tell(L_Log, [&](qiWorldCueListener& l) { l.OnLogEvent(event); });
}

void qcWorldCues::Log(unsigned event, const KcString& key, int value)
{
    Tell(L_Log, [&](qiWorldCueListener& l) { l.OnLogKeyEvent(event, key, value); });
}

void qcWorldCues::Log(unsigned event, const qiSim& sim, int value)
{
    Tell(L_Log, [&](qiWorldCueListener& l) { l.OnLogSimEvent(event, sim, value); });
}

void qcWorldCues::ShotFired(unsigned shooter, bool missile)
{
    Tell(L_Scores, [&](qiWorldCueListener& l) { l.OnShotFired(shooter, missile); });
}

void qcWorldCues::ShotHit(unsigned aggressor, bool missile)
{
    Tell(L_Scores, [&](qiWorldCueListener& l) { l.OnShotHit(aggressor, missile); });
}

void qcWorldCues::KillCredited(unsigned aggressor, unsigned type)
{
    Tell(L_Scores, [&](qiWorldCueListener& l) { l.OnKillCredited(aggressor, type); });
}
