// Reads the world's cue table from a library of its own and subscribes a
// listener there, as a script package loaded after the game would.
#include "game/core/WorldCues.h"

namespace
{
class cShotsHeard : public qiWorldCueListener
{
public:
    void OnShotFired(unsigned shooter, bool /*missile*/) override { m_shooter = shooter; }

    unsigned m_shooter = 0;
};

cShotsHeard g_heard;

qiWorldCueListener* Heard()
{
    return &g_heard;
}
}  // namespace

// The kinds of listener with a lookup subscribed, as this library sees them.
extern "C" unsigned QCueRelaySubscribedKinds()
{
    unsigned kinds = 0;
    for (unsigned kind = 0; kind < qcWorldCues::listener_count; ++kind) {
        kinds += qcWorldCues::Lookup(static_cast<qcWorldCues::eListener>(kind)) ? 1 : 0;
    }
    return kinds;
}

// This library's listener stands in for the scores while the game raises a
// shot by the shooter; the shooter it heard, or 0.
extern "C" unsigned QCueRelayHearShot(unsigned shooter)
{
    const qcWorldCues::tLookup games = qcWorldCues::Lookup(qcWorldCues::L_Scores);
    g_heard.m_shooter = 0;
    qcWorldCues::Subscribe(qcWorldCues::L_Scores, &Heard);
    qcWorldCues::ShotFired(shooter, false);
    qcWorldCues::Subscribe(qcWorldCues::L_Scores, games);
    return g_heard.m_shooter;
}
