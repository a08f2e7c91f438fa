#include "engine/world/BroadPhase.h"

#include "engine/utils/Random.h"
#include "engine/world/SphereCollider.h"
#include "support/SimTesting.h"
#include "support/WorldTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using tPosition = KcGenericVector<double>;
using tVector = KcGenericVector<float>;
using tQuaternion = KcGenericUnitQuaternion<float>;

// One seeded world, built identically twice, whose sims write every question
// the collision pass asks them into the world's log, naming sims by the order
// they were made in (ids differ between the two worlds).
struct sLoggedWorld;

class KcLoggingSim : public KcTestSim
{
public:
    KcLoggingSim(sLoggedWorld& owner, unsigned tag, float radius) : m_owner(owner), m_tag(tag)
    {
        SetSimFlag(sim_keep_position);
        AttachCollider(new KcSphereCollider(radius));
        SetRadius(radius);
    }

    bool CanCollideWith(const KiSim& other) const override;
    bool IsCollidingWith(const KiSim& other, tPosition& point, tVector& normal) const override;
    void OnPotentialCollision(const KiSim& other, const tVector& offset) override;
    void OnCollision(KiSim& other, const tPosition& point, const tVector& normal) override;

    sLoggedWorld& m_owner;
    unsigned m_tag;
    // On its first potential collision this sim moves another by this much.
    KcLoggingSim* m_p_mover_target = nullptr;
    tPosition m_move{KZero};
};

struct sLoggedWorld
{
    KcWorld m_world;
    std::vector<KcLoggingSim*> m_sims;
    std::vector<std::string> m_log;

    void Log(const char* what, const KiSim& a, const KiSim& b)
    {
        m_log.push_back(std::string(what) + " " + std::to_string(static_cast<const KcLoggingSim&>(a).m_tag) + " " +
                        std::to_string(static_cast<const KcLoggingSim&>(b).m_tag));
    }
};

bool KcLoggingSim::CanCollideWith(const KiSim& other) const
{
    m_owner.Log("can", *this, other);
    return (m_tag + static_cast<const KcLoggingSim&>(other).m_tag) % 7 != 0;
}

bool KcLoggingSim::IsCollidingWith(const KiSim& other, tPosition& point, tVector& normal) const
{
    m_owner.Log("test", *this, other);
    return KcTestSim::IsCollidingWith(other, point, normal);
}

void KcLoggingSim::OnPotentialCollision(const KiSim& other, const tVector& offset)
{
    m_owner.Log("near", *this, other);
    if (m_p_mover_target) {
        KcLoggingSim* target = m_p_mover_target;
        m_p_mover_target = nullptr;
        target->SetPosition(target->Position() + m_move);
    }
    (void)offset;
}

void KcLoggingSim::OnCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    m_owner.Log("hit", *this, other);
    (void)point;
    (void)normal;
}

// How a world's sims are sized and placed.
enum class eLayout
{
    // Mostly small radii with a few large ones.
    mixed,
    // One sim in five far larger than the rest, many of them overlapping.
    giants,
    // Sims of no radius at a handful of points, some of them apart by less
    // than single precision can tell.
    points,
    // Mixed, far from the origin.
    far,
    // Mostly small radii with one in a hundred reaching many bands.
    towers,
    // Three small clusters of equal sims, each a large power of two times
    // their (slightly widened) diameter from the next along x.
    aliased,
};

struct sCase
{
    unsigned m_seed;
    unsigned m_count;
    float m_range;
    bool m_movers;
    eLayout m_layout = eLayout::mixed;
};

float Radius(KcRandom& random, eLayout layout)
{
    switch (layout) {
    case eLayout::giants: return random.Int(0, 4) == 0 ? random.Float(60, 300) : random.Float(0.5f, 4);
    case eLayout::points: return 0;
    case eLayout::aliased: return 1;
    case eLayout::towers: return random.Int(0, 99) == 0 ? random.Float(100, 200) : random.Float(0.5f, 4);
    default: return random.Int(0, 19) == 0 ? random.Float(10, 25) : random.Float(0.5f, 4);
    }
}

tPosition Place(KcRandom& random, eLayout layout, float side)
{
    switch (layout) {
    case eLayout::points: {
        const auto coordinate = [&] { return random.Int(0, 1) * 5.0 + random.Int(0, 2) * 1e-300; };
        const double x = coordinate();
        const double y = coordinate();
        return tPosition(x, y, coordinate());
    }
    case eLayout::far:
        return tPosition(1e12 + random.Float(0, side), -3e11 - random.Float(0, side), 7e13 + random.Float(0, side));
    case eLayout::aliased: {
        const double shift = random.Int(0, 2) * std::ldexp(2.00002, 21);
        const double x = shift + random.Float(0, 15);
        const double y = random.Float(0, 15);
        return tPosition(x, y, random.Float(0, 15));
    }
    default: {
        const double x = random.Float(0, side);
        const double y = random.Float(0, side);
        return tPosition(x, y, random.Float(0, side));
    }
    }
}

// Sims laid out as the case says, a third static, some masked, some children
// of others, and (in some cases) sims that move another sim when they first
// hear of a potential collision.
void Build(sLoggedWorld& w, const sCase& c)
{
    w.m_world.SetAsActiveWorld();
    w.m_world.SetPotentialCollisionRange(c.m_range);
    KcRandom random(c.m_seed);
    const float side = 12.0f * std::cbrt(static_cast<float>(c.m_count));
    for (unsigned i = 0; i < c.m_count; ++i) {
        KcLoggingSim* sim = new KcLoggingSim(w, i, Radius(random, c.m_layout));
        w.m_sims.push_back(sim);
        const tPosition position = Place(random, c.m_layout, side);
        if (i > 0 && random.Int(0, 9) == 0) {
            w.m_sims[random.Int(0, static_cast<int>(i) - 1)]->AttachChild(
                sim, tVector(random.Float(-3, 3), random.Float(-3, 3), 0), tQuaternion());
        } else {
            w.m_world.PlaceSim(sim, position);
        }
        if (random.Int(0, 2) != 0) {
            sim->SetVelocity(tVector(1, 0, 0));
        }
        if (random.Int(0, 7) == 0) {
            sim->SetCollisionMask(static_cast<KiSim::eCollisionMask>(1u << random.Int(0, 1)));
        }
    }
    if (c.m_movers) {
        for (unsigned k = 0; k < c.m_count / 10; ++k) {
            KcLoggingSim* mover = w.m_sims[random.Int(0, static_cast<int>(c.m_count) - 1)];
            mover->m_p_mover_target = w.m_sims[random.Int(0, static_cast<int>(c.m_count) - 1)];
            mover->m_move = tPosition(random.Float(-side, side), random.Float(-side, side), 0);
        }
    }
    KcWorldTestAccess::CullSims(w.m_world);
    KcWorldTestAccess::BuildCollideeLists(w.m_world);
}

std::vector<std::string> Records(const sLoggedWorld& w)
{
    std::vector<std::string> records;
    const KcArray<KcWorld::sCollision>& collisions = KcWorldTestAccess::Collisions(w.m_world);
    for (unsigned i = 0; i < collisions.Count(); ++i) {
        const KcWorld::sCollision& r = collisions[i];
        records.push_back(std::to_string(static_cast<const KcLoggingSim*>(r.m_p_first)->m_tag) + " " +
                          std::to_string(static_cast<const KcLoggingSim*>(r.m_p_second)->m_tag) + " " +
                          std::to_string(r.m_point.x) + " " + std::to_string(r.m_normal.x));
    }
    return records;
}

// One static and one mobile sim, listed as the world lists its collidees.
struct sTwoSims
{
    sTwoSims(float fixed_radius, float mobile_radius)
    {
        m_fixed_sim.SetRadius(fixed_radius);
        m_mobile_sim.SetRadius(mobile_radius);
        m_fixed.Add(&m_fixed_sim);
        m_mobile.Add(&m_mobile_sim);
    }

    bool Build(float range) { return m_phase.Build(m_fixed, m_mobile, range); }

    KcTestSim m_fixed_sim;
    KcTestSim m_mobile_sim;
    KcCompactArray<KiSim*> m_fixed;
    KcArray<KiSim*> m_mobile;
    KcBroadPhase m_phase;
};

// The farthest coordinate from a at which the world's box test, which rounds
// the offset to single precision, still finds the sims touching.
double FarthestTouching(double a, float reach)
{
    const auto touching = [&](double x) { return static_cast<float>(x - a) <= reach; };
    double near = a;
    double far = a + 2.0 * reach + 1;
    for (double mid = near + (far - near) / 2; mid != near && mid != far; mid = near + (far - near) / 2) {
        (touching(mid) ? near : far) = mid;
    }
    return near;
}

}  // namespace

TEST(BroadPhaseTest, ThePassMakesTheCallsOfTheAllPairsPassInTheSameOrder)
{
    const unsigned many = 875;
    const sCase cases[] = {
        {1, 60, 0, false},
        {2, 300, 0, false},
        {3, 300, 15, false},
        {4, 300, -2, false},
        {5, 300, 8, true},
        {6, 500, 30, true},
        {7, 120, 2, true},
        {8, 400, 0, true},
        {9, 300, 0, false, eLayout::giants},
        {10, 300, 20, true, eLayout::giants},
        {11, 200, 0, false, eLayout::points},
        {12, 200, 0.5f, true, eLayout::points},
        {13, 300, 0, false, eLayout::far},
        {14, 300, 6, true, eLayout::far},
        {15, 300, 0, false, eLayout::aliased},
        {16, 300, 3, true, eLayout::aliased},
        {23, 300, 0, false, eLayout::towers},
        {24, 300, 4, true, eLayout::towers},
        // More sims: the bands of most layouts are then split along z too.
        {17, many, 0, false},
        {18, many, 5, true},
        {19, many, 10, true, eLayout::giants},
        {20, many, 0, false, eLayout::points},
        {21, many, 2, true, eLayout::far},
        {22, many, 0, false, eLayout::aliased},
        {25, many, 1, true, eLayout::towers},
    };
    for (const sCase& c : cases) {
        sLoggedWorld swept;
        sLoggedWorld every;
        Build(swept, c);
        Build(every, c);
        const bool swept_recorded = KcWorldTestAccess::CheckCollisions(swept.m_world);
        const bool every_recorded = KcWorldTestAccess::CheckEveryPair(every.m_world);
        SCOPED_TRACE("seed " + std::to_string(c.m_seed));
        EXPECT_EQ(swept_recorded, every_recorded);
        EXPECT_GT(every.m_log.size(), 10u);
        EXPECT_EQ(swept.m_log, every.m_log);
        EXPECT_EQ(Records(swept), Records(every));
    }
}

// A moved sim makes the rest of the pass test every pair, including pairs the
// candidates computed before the move would have missed.
TEST(BroadPhaseTest, ASimMovedByACallbackIsTestedWhereItNowIs)
{
    sLoggedWorld w;
    w.m_world.SetAsActiveWorld();
    const float radius = 1;
    for (unsigned i = 0; i < 3; ++i) {
        KcLoggingSim* sim = new KcLoggingSim(w, i + 1, radius);
        w.m_sims.push_back(sim);
        sim->SetVelocity(tVector(1, 0, 0));
    }
    w.m_world.PlaceSim(w.m_sims[0], tPosition(0, 0, 0));
    w.m_world.PlaceSim(w.m_sims[1], tPosition(1, 0, 0));
    w.m_world.PlaceSim(w.m_sims[2], tPosition(100, 0, 0));
    // Sim 2 hears of sim 1 and moves sim 3 onto them.
    w.m_sims[1]->m_p_mover_target = w.m_sims[2];
    w.m_sims[1]->m_move = tPosition(-99.5, 0, 0);
    KcWorldTestAccess::CullSims(w.m_world);
    KcWorldTestAccess::BuildCollideeLists(w.m_world);
    KcWorldTestAccess::CheckCollisions(w.m_world);
    EXPECT_EQ(KcWorldTestAccess::Collisions(w.m_world).Count(), 3u);
}

TEST(BroadPhaseTest, RadiiRangesOrPositionsThatAllowNoGridAreRefused)
{
    sTwoSims sims(1, 1);
    EXPECT_TRUE(sims.Build(5));
    EXPECT_FALSE(sims.Build(std::numeric_limits<float>::infinity()));
    // NaN compares as no range.
    EXPECT_TRUE(sims.Build(std::numeric_limits<float>::quiet_NaN()));
    // Bounds whose spread overflows, and radii whose sum could.
    sims.m_fixed_sim.SetPosition(tPosition(-1.7e308, 0, 0));
    sims.m_mobile_sim.SetPosition(tPosition(1.7e308, 0, 0));
    EXPECT_FALSE(sims.Build(0));
    sims.m_fixed_sim.SetPosition(tPosition(0, 0, 0));
    sims.m_mobile_sim.SetPosition(tPosition(0, 0, 0));
    sims.m_mobile_sim.SetRadius(3e38f);
    EXPECT_FALSE(sims.Build(0));
    sims.m_mobile_sim.SetRadius(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(sims.Build(0));
}

// With every sim at a position that is not finite, no sim is left to pair.
TEST(BroadPhaseTest, SimsAtPositionsThatAreNotFiniteTakeNoPart)
{
    sTwoSims sims(1, 1);
    sims.m_fixed_sim.SetPosition(tPosition(std::numeric_limits<double>::infinity(), 0, 0));
    sims.m_mobile_sim.SetPosition(tPosition(0, std::numeric_limits<double>::quiet_NaN(), 0));
    ASSERT_TRUE(sims.Build(3));
    EXPECT_TRUE(sims.m_phase.StaticPairs().empty());
    EXPECT_TRUE(sims.m_phase.MobilePairs().empty());
}

// Two sims that just touch along one axis, near and far from the origin:
// the pair is yielded whatever rounding the bounds went through.
TEST(BroadPhaseTest, SimsThatJustTouchArePairedAtAnyDistanceFromTheOrigin)
{
    const double origins[] = {0, 0.1, 1e6, 1e12 + 0.3, 1e15, -3e15};
    const float radii[][2] = {{0, 0}, {0.75f, 0.75f}, {0.3f, 0.0625f}, {1000, 3}};
    for (const double origin : origins) {
        for (const auto& r : radii) {
            for (unsigned axis = 0; axis < 3; ++axis) {
                sTwoSims sims(r[0], r[1]);
                tPosition p(origin, -origin, origin);
                sims.m_fixed_sim.SetPosition(p);
                p[axis] = FarthestTouching(p[axis], r[0] + r[1]);
                sims.m_mobile_sim.SetPosition(p);
                ASSERT_TRUE(sims.Build(0));
                EXPECT_EQ(sims.m_phase.StaticPairs().size(), 1u)
                    << "origin " << origin << " radii " << r[0] << " " << r[1] << " axis " << axis;
            }
        }
    }
}

// The broad phase trusts the epoch to notice any motion a callback makes.
TEST(BroadPhaseTest, EveryWayOfMovingOrResizingASimChangesTheMotionEpoch)
{
    KcTestSim parent;
    KcTestSim* child = new KcTestSim;
    parent.SetVelocity(tVector(1, 0, 0));
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"SetPosition", [&] { parent.SetPosition(tPosition(1, 2, 3)); }},
        {"SetRadius", [&] { parent.SetRadius(4); }},
        {"AttachChild", [&] { parent.AttachChild(child, tVector(2, 0, 0), tQuaternion()); }},
        {"Simulate", [&] { parent.Simulate(0.5f); }},
        {"DetachFromParent", [&] { child->DetachFromParent(); }},
        {"assignment", [&] { *child = parent; }},
    };
    for (const auto& [name, move] : moves) {
        const unsigned before = KiSim::MotionEpoch();
        move();
        EXPECT_NE(KiSim::MotionEpoch(), before) << name;
    }
    delete child;
}
