/*
 * Owns the sims of a world, steps them, finds and resolves their collisions and hands their
 * avatars to the scene graph. Tick turns the gathered time into one step: CullSims deletes sims
 * and lists the interesting ones, the think and simulate passes move them, and in the active world
 * the interesting sims are then sorted into mobile and static collidees, tested in pairs and
 * resolved. Rendering runs apart from Tick and places things relative to the graphics focus. A
 * sim's World() pointer and its place in m_sims must agree, so both are changed together.
 */
#include "engine/world/World.h"

#include <algorithm>

#include "engine/render/SceneNode.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "engine/world/Sim.h"
#include "engine/world/Subsim.h"

KM_DEFINE_CLASS(KcWorld, KcObject);

// Not an owning pointer: SetAsActiveWorld sets it, and the destructor of that world clears it.
KcWorld* KcWorld::m_p_active_world = nullptr;

namespace
{

typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// Defined before the counters that take its address, since objects at this level are constructed
// in the order they stand in the file.
KcStatisticComposite g_gameplay("Gameplay", KcStatisticRegistry::Instance().UserStatistics());
KcStatistic g_total_collisions("Total collisions", &g_gameplay);
KcStatistic g_sim_count("Sim count", &g_gameplay);
KcStatistic g_interesting_sim_count("Interesting sim count", &g_gameplay);
KcStatistic g_static_collidees("Static collidees", &g_gameplay);
KcStatistic g_mobile_collidees("Mobile collidees", &g_gameplay);
KcStatistic g_pair_checks("Collision pair checks", &g_gameplay);
KcStatistic g_collider_checks("Collider-collider checks", &g_gameplay);
KcStatistic g_rendered_sim_count("Rendered sim count", &g_gameplay);

KcStatisticTimer g_thinking_timer("Gameplay: Thinking", KcStatisticRegistry::Instance().UserTimer());
KcStatisticTimer g_simulation_timer("Gameplay: Simulation", KcStatisticRegistry::Instance().UserTimer());
KcStatisticTimer g_setup_timer("Gameplay: Collision setup", KcStatisticRegistry::Instance().UserTimer());
KcStatisticTimer g_loop_timer("Gameplay: Collider loop", KcStatisticRegistry::Instance().UserTimer());
KcStatisticTimer g_checks_timer("Gameplay: Collider checks", KcStatisticRegistry::Instance().UserTimer());
KcStatisticTimer g_reaction_timer("Gameplay: Collision reaction", KcStatisticRegistry::Instance().UserTimer());
KcStatisticTimer g_housekeeping_timer("Gameplay: Housekeeping", KcStatisticRegistry::Instance().UserTimer());

// Runs a timer for as long as the scope lasts, so an early return stops it too. Copying is ruled
// out because a copy would stop the same timer a second time.
class cTimerScope
{
public:
    explicit cTimerScope(KcStatisticTimer& timer) : m_timer(timer) { m_timer.Start(); }
    ~cTimerScope() { m_timer.Stop(); }
    cTimerScope(const cTimerScope&) = delete;
    cTimerScope& operator=(const cTimerScope&) = delete;

private:
    KcStatisticTimer& m_timer;
};

// Values smaller than this count as zero. For a time step that means nothing to do, for a squared
// range it means no limit.
constexpr float tolerance = 1e-6f;
// Beyond this squared distance from the graphics focus subsims are not drawn.
constexpr float subsim_detail_range_squared = 3000.0f * 3000.0f;
// Keeps the step in MakeSimPositionSafe from shrinking to almost nothing for tiny sims.
constexpr float smallest_safe_radius = 5.0f;
constexpr unsigned safe_position_attempts = 16;
// The collision mask of sims that are never moved out of the way.
constexpr unsigned unmovable_collision_mask = 2;

// The box encloses the sphere of radius extent, so a point outside it is outside the sphere too,
// and no multiplication is needed to find out. The boundary counts as inside.
bool IsWithinBox(const tVector& d, float extent)
{
    return KAbs(d.x) <= extent && KAbs(d.y) <= extent && KAbs(d.z) <= extent;
}

// Compares with exact zero, so the slightest drift or spin makes a sim mobile.
bool IsMoving(const KiSim& sim)
{
    const tVector& v = sim.Velocity();
    const tVector& w = sim.AngularVelocity();
    return v.x != 0 || v.y != 0 || v.z != 0 || w.x != 0 || w.y != 0 || w.z != 0;
}

// A KRand() of 0 gives -1 and one of 32767 gives about 1.
float SignedRandom()
{
    return static_cast<float>(KRand()) * (1.0f / 32767.0f) * 2.0f - 1.0f;
}

tVector RandomDirection()
{
    // Three separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in any order.
    const float x = SignedRandom();
    const float y = SignedRandom();
    // The shift moves the range of z to about -0.9 to 1.1, so directions lean slightly towards
    // positive z.
    const float z = SignedRandom() + 0.1f;
    tVector direction(x, y, z);
    direction.Normalise();
    return direction;
}

}  // namespace

KcWorld::KcWorld() = default;

// The target keeps its own sims and the lists made from them: a sim lives in
// one world only, and both worlds would otherwise delete it.
KcWorld& KcWorld::operator=(const KcWorld& other)
{
    if (this == &other) {
        return *this;
    }
    KcObject::operator=(other);
    KsWorldState::operator=(other);
    return *this;
}

KcWorld::~KcWorld()
{
    if (m_p_active_world == this) {
        m_p_active_world = nullptr;
    }
    while (m_sims.Count() > 0) {
        KiSim* sim = m_sims[0];
        // Off the list before the delete, and the count is read afresh on each round, so the loop
        // does not come back to a sim that is gone.
        m_sims.RemoveAt(0);
        sim->SetWorld(nullptr);
        sim->ClearSimFlag(KiSim::sim_culled);
        delete sim;
    }
}

// Archives that exchange no class map load the sims as null; those are left
// out, so the list never holds a null sim.
void KcWorld::Serialise(KcArchive& archive)
{
    KcObject::Serialise(archive);
    if (archive.IsLoading()) {
        // The loaded list replaces the sims held now; they leave the world
        // rather than staying behind with a world that no longer lists them.
        while (m_sims.Count() > 0) {
            // One call can take several sims off the list, as strongly parented children go with
            // their parent. The loop therefore reads the count again each time.
            RemoveSim(m_sims[m_sims.Count() - 1]);
        }
    }
    archive << m_sims;
    if (archive.IsLoading()) {
        // Runs backwards so that removing entry i does not shift entries still to be visited.
        for (unsigned i = m_sims.Count(); i-- > 0;) {
            if (!m_sims[i]) {
                m_sims.RemoveAt(i);
            } else {
                m_sims[i]->SetWorld(this);
            }
        }
    }
}

void KcWorld::OnMessage(KcPtr<KmBase> message)
{
    KcObject::OnMessage(message);
}

bool KcWorld::Load(const KcString& name)
{
    SetName(name);
    return true;
}

void KcWorld::SetAsActiveWorld()
{
    // Without this the first focus after activation would be compared with one left from an
    // earlier spell. The delta is worked out from the second call on.
    m_player_focus_set = false;
    m_graphics_focus_set = false;
    m_p_active_world = this;
}

void KcWorld::Start()
{
    m_running = true;
}

void KcWorld::Stop()
{
    if (m_running) {
        // Time gathered but not yet used is dropped, so it does not turn up in the first step
        // after a restart.
        m_delta_time = 0;
        m_accumulated_time = 0;
        m_running = false;
    }
}

// Adds to the total instead of replacing it, so several calls between two ticks add up. Tick calls
// it too, then uses up the whole total.
void KcWorld::MarkTime()
{
    if (m_running) {
        m_accumulated_time += KnTimeWin32::GameDeltaTime();
    }
}

void KcWorld::SetPlayerFocus(const tPosition& focus)
{
    if (m_player_focus_set) {
        // Has to run before the old focus is overwritten; the old position is passed first and the
        // new one second.
        KPositionSubtract(m_player_focus, focus, m_player_delta_focus);
    }
    m_player_focus = focus;
    m_player_focus_set = true;
}

void KcWorld::SetGraphicsFocus(const tPosition& focus)
{
    if (m_graphics_focus_set) {
        KPositionSubtract(m_graphics_focus, focus, m_graphics_delta_focus);
    }
    m_graphics_focus = focus;
    m_graphics_focus_set = true;
}

// The range is kept squared so that the distance tests need no root; only this getter takes one.
float KcWorld::RenderingRange() const
{
    return KSqrt(m_rendering_range_squared);
}

// Takes the sim and its strongly parented children into this world. ContainsSim looks at the sim's
// world pointer, so a child that is already here ends the recursion without a search of the list.
void KcWorld::AddSim(KiSim* sim)
{
    if (!sim || ContainsSim(sim)) {
        return;
    }
    if (KcWorld* other = sim->World()) {
        // Leaving the old world first keeps a sim from being listed, and later deleted, by two
        // worlds.
        other->RemoveSim(sim);
    }
    m_sims.Add(sim);
    sim->SetWorld(this);
    const KiSim::tChildArray& children = sim->Children();
    for (unsigned i = 0; i < children.Count(); ++i) {
        if (!children[i]->IsWeaklyParented()) {
            AddSim(children[i]);
        }
    }
}

// Takes the sim and its strongly parented children out of the world without deleting them, so
// whoever calls this is left with the sim; CullSims deletes it right afterwards. A sim that is not
// listed does no harm, since RemoveFirst then finds nothing.
void KcWorld::RemoveSim(KiSim* sim)
{
    if (!sim) {
        return;
    }
    RemoveFirst(m_sims, sim);
    RemoveFirst(m_interesting_sims, sim);
    // A sim of another world stays in it: that world still lists the sim.
    if (sim->World() == this) {
        sim->SetWorld(nullptr);
    }
    const KiSim::tChildArray& children = sim->Children();
    for (unsigned i = 0; i < children.Count(); ++i) {
        if (!children[i]->IsWeaklyParented()) {
            RemoveSim(children[i]);
        }
    }
}

void KcWorld::RemoveFirst(KcCompactArray<KiSim*>& array, const KiSim* sim)
{
    for (unsigned i = 0; i < array.Count(); ++i) {
        if (array[i] == sim) {
            array.RemoveAt(i);
            return;
        }
    }
}

// Answers from the sim's own pointer in constant time, which is right only while the pointer and
// the list are changed together.
bool KcWorld::ContainsSim(const KiSim* sim) const
{
    return sim && sim->World() == this;
}

void KcWorld::PlaceSim(KiSim* sim, const tPosition& position)
{
    if (!sim) {
        return;
    }
    // The position is set first, so a new sim is already in place when it enters the world.
    sim->SetPosition(position);
    if (!ContainsSim(sim)) {
        AddSim(sim);
    }
}

// Returns ids instead of pointers, so a caller can look a sim up again later and find out that it
// has been deleted in the meantime.
KcSet<unsigned> KcWorld::FindSimsByWildcard(const KcString& pattern) const
{
    KcSet<unsigned> ids;
    for (unsigned i = 0; i < m_sims.Count(); ++i) {
        if (m_sims[i]->Name().MatchWithWildcards(pattern)) {
            ids.Add(m_sims[i]->ID());
        }
    }
    return ids;
}

KiSim* KcWorld::FindFirstSimWithNameAndClass(const KcString& name, unsigned class_id) const
{
    const KcRegistry& registry = KcRegistry::Instance();
    for (unsigned i = 0; i < m_sims.Count(); ++i) {
        KiSim* sim = m_sims[i];
        // A class id of 0 accepts any class, and an empty name below accepts any name; with both,
        // the first sim in the list is returned.
        const bool class_matches =
            class_id == 0 || sim->ClassID() == class_id || registry.IsDerivedFrom(sim->ClassID(), class_id);
        if (class_matches && (name.IsEmpty() || sim->Name() == name)) {
            return sim;
        }
    }
    return nullptr;
}

// Sims are filed under their own classes, so the walk covers the whole class
// tree below the sim base. Deleting by id afterwards skips every sim that an
// earlier deletion took with it (ids are never reused).
bool KcWorld::DeleteWorldlessSims()
{
    KcClass* sim_class = KiSim::StaticClass();
    if (!sim_class) {
        return false;
    }
    KcCompactArray<unsigned> ids;
    // The ids are gathered before anything is deleted, because a deletion would change the
    // instance maps while they are being walked.
    CollectWorldlessSims(*sim_class, ids);
    bool deleted = false;
    KcRegistry& registry = KcRegistry::Instance();
    for (unsigned i = 0; i < ids.Count(); ++i) {
        if (KcObject* sim = registry.FindInstance(ids[i])) {
            delete sim;
            deleted = true;
        }
    }
    return deleted;
}

// Cached prototypes and their children are in no world either; they belong to
// the cache, which deletes them itself.
void KcWorld::CollectWorldlessSims(KcClass& c, KcCompactArray<unsigned>& ids)
{
    KcMapIterator<unsigned, KcObject*> it = c.InstanceIterator();
    for (it.First(); !it.IsDone(); it.Next()) {
        KiSim* sim = KObjectCast<KiSim>(it.Current());
        if (!sim) {
            continue;
        }
        // The root is tested instead of the sim itself, so the children of a cached prototype are
        // spared along with it.
        if (!sim->World() && !IsCachedPrototype(*sim->Root())) {
            ids.Add(sim->ID());
        }
    }
    for (KcCompactArrayIterator<KcClass*> derived = c.DerivedClasses(); !derived.IsDone(); derived.Next()) {
        CollectWorldlessSims(*derived.Current(), ids);
    }
}

bool KcWorld::IsCachedPrototype(KiSim& sim)
{
    if (!KiSim::m_p_prototypes) {
        return false;
    }
    KcMapIterator<KcString, const KiSim*> it(*KiSim::m_p_prototypes);
    for (it.First(); !it.IsDone(); it.Next()) {
        // Compares addresses, not names, so a sim that merely shares its name with a prototype is
        // not taken for one.
        if (it.Current() == &sim) {
            return true;
        }
    }
    return false;
}

void KcWorld::Tick()
{
    if (!m_running) {
        return;
    }
    MarkTime();
    // The total is read and cleared together, so each millisecond goes into one step only; 16
    // gathered milliseconds become a step of 0.016 seconds.
    const unsigned milliseconds = m_accumulated_time;
    m_accumulated_time = 0;
    m_delta_time = static_cast<float>(milliseconds * 0.001);
    // A step of zero skips the whole tick, culling and collisions included.
    if (KAbs(m_delta_time) < tolerance) {
        return;
    }
    {
        cTimerScope timing(g_housekeeping_timer);
        // Goes first: sims marked as destroyed since the last tick are deleted before anything
        // steps them, and the collidee lists are later built from the interesting sims found here.
        // A sim added while others think is therefore not tested for collisions until the next
        // tick.
        CullSims();
    }
    g_sim_count.SetValue(static_cast<int>(m_sims.Count()));
    g_interesting_sim_count.SetValue(static_cast<int>(m_interesting_sims.Count()));
    if (KnTimeWin32::IsGameTimerRunning()) {
        RunThinkPass();
        RunSimulatePass();
    }
    // Other worlds are stepped but not tested for collisions. The check follows the passes because
    // a sim may make another world active while it runs.
    if (m_p_active_world != this) {
        return;
    }
    {
        cTimerScope timing(g_setup_timer);
        BuildCollideeLists();
    }
    g_mobile_collidees.SetValue(static_cast<int>(m_mobile_collidees.Count()));
    g_static_collidees.SetValue(static_cast<int>(m_static_collidees.Count()));
    bool collided = false;
    {
        cTimerScope timing(g_loop_timer);
        collided = CheckCollisions();
    }
    cTimerScope timing(g_reaction_timer);
    if (collided) {
        RespondToCollisions();
    }
}

// Children are stepped by their roots' traversals. The count is read at each
// step: a sim may add sims while it thinks.
void KcWorld::RunThinkPass()
{
    cTimerScope timing(g_thinking_timer);
    for (unsigned i = 0; i < m_sims.Count(); ++i) {
        KiSim* sim = m_sims[i];
        sim->ClearSimFlag(KiSim::sim_collided);
        if (!sim->Parent()) {
            sim->ThinkTraversal(m_delta_time);
        }
    }
}

// A separate pass, so each root has finished thinking before the first one is simulated.
void KcWorld::RunSimulatePass()
{
    cTimerScope timing(g_simulation_timer);
    for (unsigned i = 0; i < m_sims.Count(); ++i) {
        KiSim* sim = m_sims[i];
        if (!sim->Parent()) {
            sim->SimulateTraversal(m_delta_time);
        }
    }
}

void KcWorld::CullSims()
{
    m_interesting_sims.Clear(false);
    const float range_squared = m_interesting_range * m_interesting_range;
    // Removal waits until the loop is over, because RemoveSim shortens m_sims and would upset the
    // index.
    KcCompactArray<KiSim*> removals;
    for (unsigned i = 0; i < m_sims.Count(); ++i) {
        KiSim* sim = m_sims[i];
        sim->ClearSimFlag(KiSim::sim_collided);
        const bool interesting = IsInteresting(*sim, range_squared);
        UpdateInterest(*sim, interesting);
        // Two kinds of sim get past this chain to be removed: roots that are neither interesting
        // nor marked non-cullable, and sims marked as destroyed, children included. A destroyed
        // sim that is still interesting goes without the culled flag. Everything else stays, and
        // the interesting ones are listed.
        if (!sim->Parent() && !interesting && !sim->IsSimFlagSet(KiSim::sim_non_cullable)) {
            sim->SetSimFlag(KiSim::sim_culled);
        } else if (!sim->IsSimFlagSet(KiSim::sim_destroyed)) {
            if (interesting) {
                m_interesting_sims.Add(sim);
            }
            continue;
        } else if (!interesting) {
            sim->SetSimFlag(KiSim::sim_culled);
        }
        // Detached before any deletion starts, so a destroyed child is not still hanging on a
        // parent that is deleted in the same round.
        sim->DetachFromParent();
        removals.Add(sim);
    }
    for (unsigned i = 0; i < removals.Count(); ++i) {
        RemoveSim(removals[i]);
        delete removals[i];
    }
}

// Tells whether a sim is worth keeping and testing. A range of zero makes every sim interesting.
// Otherwise the flagged sims qualify anywhere, and the rest need the active world, since the
// player focus is compared only there. With a range of 100 a sim at distance 100 is already
// outside, as 10000 is not below 10000.
bool KcWorld::IsInteresting(const KiSim& sim, float range_squared) const
{
    if (KAbs(range_squared) < tolerance) {
        return true;
    }
    if (sim.IsAnySimFlagSet(KiSim::sim_networked | KiSim::sim_always_interesting)) {
        return true;
    }
    return m_p_active_world == this && (sim.Position() - m_player_focus).LengthSquared() < range_squared;
}

// The callbacks run only on a change, and before the flag is switched, so inside them the flag
// still shows the old state.
void KcWorld::UpdateInterest(KiSim& sim, bool interesting)
{
    const bool was_interesting = sim.IsSimFlagSet(KiSim::sim_interesting);
    if (interesting && !was_interesting) {
        sim.OnBecomeInteresting();
        sim.SetSimFlag(KiSim::sim_interesting);
    } else if (!interesting && was_interesting) {
        sim.OnBecomeUninteresting();
        sim.ClearSimFlag(KiSim::sim_interesting);
    }
}

// Splits the interesting sims in two so that pairs of static sims need not be tested at all. A sim
// at rest still counts as mobile when it carries the always-mobile flag.
void KcWorld::BuildCollideeLists()
{
    m_mobile_collidees.Clear(false);
    m_static_collidees.Clear(false);
    for (unsigned i = 0; i < m_interesting_sims.Count(); ++i) {
        KiSim* sim = m_interesting_sims[i];
        if (!sim->CanCollide()) {
            continue;
        }
        if (IsMoving(*sim) || sim->IsSimFlagSet(KiSim::sim_always_mobile)) {
            m_mobile_collidees.Add(sim);
        } else {
            m_static_collidees.Add(sim);
        }
        sim->OnBecomeCollidee();
    }
}

// How many pairs ahead the pass asks for the sims' memory.
constexpr std::size_t pairs_ahead = 4;

// Only the pairs the broad phase finds can pass TestPair's box test; they are
// tested in the order of the all-pairs loops. A callback that moves a sim
// makes the candidates stale: the rest of the pass then tests every pair.
bool KcWorld::CheckCollisions()
{
    const unsigned mobile = m_mobile_collidees.Count();
    const unsigned fixed = m_static_collidees.Count();
    g_pair_checks.Reset();
    g_collider_checks.Reset();
    // An estimate for the full loops, not a count of the tests made: 10 mobile and 20 static sims
    // give 200 + 50 = 250, where the exact number of pairs is 245.
    g_pair_checks.SetValue(static_cast<int>(mobile * fixed + mobile * mobile / 2));
    m_collisions.Clear(false);
    // Without a broad phase, both loops run in full from the first pair.
    if (!m_broad_phase.Build(m_static_collidees, m_mobile_collidees, m_potential_collision_range)) {
        return CheckAllPairsFrom(0, 0, 0, fixed, mobile);
    }
    // Static pairs first, then mobile ones, as the all-pairs loops go.
    const std::vector<KcBroadPhase::sPair>* candidates[2] = {&m_broad_phase.StaticPairs(),
                                                             &m_broad_phase.MobilePairs()};
    // The first sim of a pair comes from the list of its phase; the second is taken from the
    // mobile list in both phases.
    const KcArray<KiSim*>* firsts[2] = {&m_static_collidees, &m_mobile_collidees};
    bool recorded = false;
    for (unsigned phase = 0; phase < 2; ++phase) {
        const std::vector<KcBroadPhase::sPair>& pairs = *candidates[phase];
        const std::size_t tested = TestCandidates(pairs, *firsts[phase], recorded);
        if (tested < pairs.size()) {
            const KcBroadPhase::sPair& last = pairs[tested];
            // The pair at tested has already been done, so the loops go on one column after it.
            // The call stands left of the || so that it runs even when something was recorded
            // before.
            return CheckAllPairsFrom(phase, last.m_first, last.m_second + 1, fixed, mobile) || recorded;
        }
    }
    return recorded;
}

// Returns how many pairs were tested up to the one after which a callback made
// the candidates stale (all of them when none did). The sims of a pair a few
// ahead are asked for while one is tested.
std::size_t KcWorld::TestCandidates(const std::vector<KcBroadPhase::sPair>& pairs, const KcArray<KiSim*>& firsts,
                                    bool& recorded)
{
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (k + pairs_ahead < pairs.size()) {
            firsts[pairs[k + pairs_ahead].m_first]->Prefetch();
            m_mobile_collidees[pairs[k + pairs_ahead].m_second]->Prefetch();
        }
        // Uses |= because || would skip TestPair once a collision had been recorded.
        recorded |= TestPair(*firsts[pairs[k].m_first], *m_mobile_collidees[pairs[k].m_second]);
        // Asked after the last pair as well: if that one moved a sim, k is still below the size,
        // and the caller goes on with the full loops.
        if (IsBroadPhaseStale()) {
            return k;
        }
    }
    return pairs.size();
}

// Only a pair that reached the sims' callbacks can have moved anything.
bool KcWorld::IsBroadPhaseStale()
{
    const bool called_out = m_pair_called_out;
    // Cleared on each reading, so a callback counts only for the pair that made it. The broad
    // phase is asked only after a pair that called out.
    m_pair_called_out = false;
    return called_out && !m_broad_phase.IsCurrent(m_potential_collision_range);
}

// Goes on with the all-pairs loops from a given place. Phase 0 finishes the static pairs and then
// does the mobile ones; phase 1 starts among the mobile ones.
bool KcWorld::CheckAllPairsFrom(unsigned phase, unsigned first, unsigned second, unsigned fixed, unsigned mobile)
{
    bool recorded = false;
    if (phase == 0) {
        for (unsigned i = first; i < fixed; ++i) {
            // Only the row being resumed starts in the middle: from first 2 and second 5, row 2
            // begins at column 5 and row 3 at column 0.
            for (unsigned j = i == first ? second : 0; j < mobile; ++j) {
                recorded |= TestPair(*m_static_collidees[i], *m_mobile_collidees[j]);
            }
        }
        first = 0;
        second = 1;
    }
    for (unsigned i = first; i < mobile; ++i) {
        // Starting above i tests each mobile pair once and no sim against itself. Resumed at first
        // 3 and second 7, row 3 begins at column 7 and row 4 at column 5.
        for (unsigned j = i == first ? std::max(second, i + 1) : i + 1; j < mobile; ++j) {
            recorded |= TestPair(*m_mobile_collidees[i], *m_mobile_collidees[j]);
        }
    }
    return recorded;
}

// The cheap rejections come first, so that the exact collider test runs only
// for pairs whose bounding spheres meet.
bool KcWorld::TestPair(KiSim& a, KiSim& b)
{
    // A shared mask bit rules a collision out: masks 2 and 6 share a bit and are skipped, masks 1
    // and 2 are tested. Sims under one root never collide with each other.
    if ((a.CollisionMask() & b.CollisionMask()) != 0 || a.Root() == b.Root()) {
        return false;
    }
    tVector d;
    KPositionSubtract(a.Position(), b.Position(), d);
    const float reach = b.BoundsRadius() + a.BoundsRadius();
    const float potential_reach = reach + m_potential_collision_range;
    if (KAbs(d.x) < potential_reach && KAbs(d.y) < potential_reach && KAbs(d.z) < potential_reach) {
        // Set before the callbacks, since either of them may move a sim; IsBroadPhaseStale reads
        // it once the pair is done.
        m_pair_called_out = true;
        b.OnPotentialCollision(a, d);
        a.OnPotentialCollision(b, -d);
    } else if (m_potential_collision_range > reach) {
        return false;
    }
    // The box goes first because it is cheaper. With a reach of 5, an offset of (4, 4, 0) lies
    // inside the box but is rejected by the sphere, as 32 is more than 25.
    if (!IsWithinBox(d, reach) || reach * reach < d.LengthSquared()) {
        return false;
    }
    m_pair_called_out = true;
    // Both sims must agree; the second is not asked when the first refuses.
    if (!b.CanCollideWith(a) || !a.CanCollideWith(b)) {
        return false;
    }
    g_collider_checks.IncrementValue(1);
    g_loop_timer.HandOver(g_checks_timer);
    tPosition point(KZero);
    tVector normal(KZero);
    const bool colliding = a.IsCollidingWith(b, point, normal);
    // Handed back before the result is looked at, so on either way out the loop timer is the one
    // running when the scope in Tick stops it.
    g_checks_timer.HandOver(g_loop_timer);
    if (!colliding) {
        return false;
    }
    b.OnCollision(a, point, normal);
    // Each sim gets the normal with the opposite sign. The flags are read only after both
    // callbacks, as these may mark a sim as destroyed; the pair is dropped only if both are.
    a.OnCollision(b, point, -normal);
    if (a.IsSimFlagSet(KiSim::sim_destroyed) && b.IsSimFlagSet(KiSim::sim_destroyed)) {
        return false;
    }
    m_collisions.Add(sCollision{&a, &b, point, normal});
    return true;
}

// Contacts are resolved by repeated passes, at most one per record, until the
// last record reports that it needs no more.
void KcWorld::RespondToCollisions()
{
    // Fixed before the first pass, so contacts that keep asking for more cannot hold the loop
    // forever: 3 records mean at most 3 passes over the list.
    const unsigned passes = m_collisions.Count();
    g_total_collisions.IncrementValue(static_cast<int>(passes));
    for (unsigned pass = 0; pass < passes; ++pass) {
        bool again = false;
        for (unsigned i = 0; i < m_collisions.Count(); ++i) {
            const sCollision& c = m_collisions[i];
            // The sim with the lower id makes the call, whichever place it has in the record, so
            // the roles do not depend on the order in which the pair was tested.
            KiSim& caller = c.m_p_first->ID() <= c.m_p_second->ID() ? *c.m_p_first : *c.m_p_second;
            KiSim& other = &caller == c.m_p_first ? *c.m_p_second : *c.m_p_first;
            again = caller.ProcessContact(other, c.m_point, c.m_normal);
        }
        if (!again) {
            return;
        }
    }
}

void KcWorld::MakeSimPositionSafe(KiSim& sim)
{
    if (!sim.CanCollide() || sim.CollisionMask() == unmovable_collision_mask) {
        return;
    }
    // Drawn once for all attempts, so the sim keeps moving along one line instead of wandering
    // back to where it was.
    const tVector direction = RandomDirection();
    const float radius = std::max(sim.BoundsRadius(), smallest_safe_radius);
    // The limit ends the search in a crowded place; the sim then stays where the last attempt put
    // it, with no word to the caller.
    for (unsigned attempt = 0; attempt < safe_position_attempts; ++attempt) {
        const tPosition start = sim.Position();
        const KiSim* other = FindOverlappingSim(sim, radius);
        if (!other) {
            return;
        }
        tPosition moved;
        // One and a half times the distance at which the spheres touch: radii 10 and 5 give a step
        // of 22.5, where 15 is the touching distance. That clears a sim with the same centre at
        // once; one that lies ahead in the direction of the move can need a second step.
        KPositionAdd(start, direction * ((other->BoundsRadius() + radius) * 1.5f), moved);
        sim.SetPosition(moved);
    }
}

// Returns the first sim in the list that overlaps, not the nearest. The given radius stands in for
// the sim's own, so the minimum set by the caller counts here, and spheres that just touch count
// as overlapping. It goes through the whole list, not only the interesting sims.
KiSim* KcWorld::FindOverlappingSim(KiSim& sim, float radius) const
{
    KiSim* root = sim.Root();
    for (unsigned i = 0; i < m_sims.Count(); ++i) {
        KiSim* other = m_sims[i];
        if (other == &sim || !other->CanCollide() || other->Root() == root) {
            continue;
        }
        tVector d;
        KPositionSubtract(other->Position(), sim.Position(), d);
        const float reach = other->BoundsRadius() + radius;
        if (IsWithinBox(d, reach) && d.LengthSquared() <= reach * reach && other->CanCollideWith(sim) &&
            sim.CanCollideWith(*other)) {
            return other;
        }
    }
    return nullptr;
}

// With a viewpoint only that sim and its direct children are drawn, otherwise the whole list. Both
// ways fill the scene graph first and render it once at the end.
void KcWorld::Render(KiSim* viewpoint)
{
    if (viewpoint) {
        RenderBuildSim(*viewpoint);
        // A copy: rendering may change the viewpoint's children.
        const KiSim::tChildArray children(viewpoint->Children());
        for (unsigned i = 0; i < children.Count(); ++i) {
            RenderBuildSim(*children[i]);
        }
    } else {
        BuildRenderList();
    }
    m_scene_graph.Render();
}

void KcWorld::BuildRenderList()
{
    g_rendered_sim_count.SetValue(0);
    for (unsigned i = 0; i < m_sims.Count(); ++i) {
        if (RenderBuildSim(*m_sims[i])) {
            g_rendered_sim_count.IncrementValue(1);
        }
    }
}

// A squared range of about zero means no limit. The distance is taken as a double so that
// BuildSimList can pass its value unrounded.
bool KcWorld::IsBeyondRenderingRange(double distance_squared) const
{
    return KAbs(m_rendering_range_squared) >= tolerance && distance_squared > m_rendering_range_squared;
}

bool KcWorld::RenderBuildSim(KiSim& sim)
{
    if (!sim.Avatar() || sim.IsSimFlagSet(KiSim::sim_hidden)) {
        return false;
    }
    tVector d;
    // The offset from the graphics focus serves twice, for the range tests and as the base for
    // placing the subsim avatars.
    KPositionSubtract(sim.Position(), m_graphics_focus, d);
    const float distance_squared = d.LengthSquared();
    const bool out_of_range =
        !sim.IsSimFlagSet(KiSim::sim_never_out_of_range) && IsBeyondRenderingRange(distance_squared);
    // The flag tells how things stood before, out_of_range how they stand now, and the two select
    // the callback: still outside, coming in or going out. A sim that stays in range gets none.
    // This method only reads the flag and does not set it.
    if (sim.IsSimFlagSet(KiSim::sim_out_of_range)) {
        if (out_of_range) {
            sim.OnOutOfRange();
            return false;
        }
        sim.OnMovingIntoRange();
    } else if (out_of_range) {
        sim.OnMovingOutOfRange();
        return false;
    }
    sim.UpdateAvatar();
    m_scene_graph.Add(sim.Avatar());
    if (distance_squared <= subsim_detail_range_squared) {
        PlaceSubsimAvatars(sim, d);
    }
    return true;
}

void KcWorld::PlaceSubsimAvatars(KiSim& sim, const tVector& offset)
{
    const KiSim::tMatrix& rotation = sim.OrientationMatrix();
    for (KiSim::tSubsimIterator it = sim.Subsims(); !it.IsDone(); it.Next()) {
        const KcSubsim& subsim = *it.Current();
        KiSceneNode* avatar = subsim.Avatar();
        if (!avatar) {
            continue;
        }
        tVector position = subsim.Position();
        // Turns the subsim's place, given relative to its sim, into the directions of the world.
        // With no rotation, an offset of (100, 0, 0) and a subsim at (0, 0, 5) put the avatar at
        // (100, 0, 5).
        position *= rotation;
        // The subsim's own turn stands on the left and the sim's on the right, the same side from
        // which the position above is rotated.
        avatar->SetOrientation(KiSim::tMatrix(subsim.Orientation()) * rotation);
        avatar->SetPosition(offset + position);
        avatar->SetVelocity(sim.Velocity());
        m_scene_graph.Add(avatar);
    }
}

// Appends to the list without emptying it first. No range callbacks are made and no avatar is
// updated, so the sims themselves are left as they were.
void KcWorld::BuildSimList(KcArray<KiSim*>& list)
{
    g_rendered_sim_count.SetValue(0);
    for (unsigned i = 0; i < m_sims.Count(); ++i) {
        KiSim* sim = m_sims[i];
        if (!sim->Avatar() || sim->IsSimFlagSet(KiSim::sim_hidden)) {
            continue;
        }
        // Unlike the render pass, the unrounded offset and no exception for
        // sims that are never out of range.
        if (!IsBeyondRenderingRange((sim->Position() - m_graphics_focus).LengthSquared())) {
            list.Add(sim);
        }
    }
}
