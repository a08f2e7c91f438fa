// Contrails: which contacts get trails and keep them, the fade, the floating
// origin, LDS dashes and the target's ribbon, drawn by a HUD on the
// recording device.
#include "HUDKitTesting.h"
#include "HUDTesting.h"

#include <cmath>
#include <set>
#include <vector>

#include "game/core/CoreTesting.h"
#include "game/hud/HUDContrails.h"
#include "game/systems/LDSDrive.h"

namespace
{
// Flies sims in a straight line frame by frame and checks which of them hold a trail slot, how a
// slot fades and is reused, and what lines and dots come out on a recording device. Move advances
// the sims and sends a fresh contact list, then a HUD frame updates the trails; FlyDrawn also
// renders the contrails once and returns their primitives. Tests read slot state through TrailOf
// and steer by changing a sim's velocity, its place in the contact list or the target. Time passes
// only in whole frames, so the expected durations are frame counts times the step.
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;
typedef qcHUDContrails ContrailsHUD;

// Seconds per frame, used both to move the sims and to work out expected clocks; it has to match
// the time a HUD frame takes.
constexpr float step = 0.07f;

// Movers fly straight on, the contact list following them, in a HUD of
// contrails with thin lines.
class HUDContrailsTest : public HUDTest
{
protected:
    HUDContrailsTest()
    {
        KiSim::CreateCache();
        RemakeHUD({"qcHUDContrails"});
        qcHUD::m_use_thick_lines = false;
        m_engine.SetClipPlanes(1, 1e6f);
    }
    ~HUDContrailsTest() override
    {
        // The test created these drives and deletes them itself. Each is detached from its ship
        // first, so that no ship is left holding a deleted subsim.
        for (qcShip* ship : m_lds_ships) {
            qcLDSDrive* drive = ship->LDSDrive();
            ship->RemoveSubsim(drive);
            delete drive;
        }
        qcHUD::m_use_thick_lines = true;
        m_engine.SetClipPlanes(E::sClipPlanes());
        KiSim::DestroyCache();
    }

    const ContrailsHUD& Contrails() { return *static_cast<ContrailsHUD*>(*HUD().Underlays().begin()); }

    // A sensor-type-2 sim 100 m right of the view's axis, flying away.
    template<class T = qiSim>
    T* Mover(float speed, float z = 1000, T* sim = nullptr)
    {
        // Without a sim of its own the caller gets a plain target cast to T, which is right only
        // for the default type. For any other T the sim must be passed in, as LDSShip does.
        sim = sim ? sim : static_cast<T*>(MakeTarget());
        m_world.Add(sim, tPosition(100, 0, z));
        sim->SetSensorType(static_cast<qiSim::eSensorType>(2));
        sim->SetVelocity(tVector(0, 0, speed));
        m_movers.push_back(sim);
        return sim;
    }
    qcShip* LDSShip(float speed)
    {
        qcShip* ship = Mover<qcShip>(speed, 1000, new qcShip());
        qcLDSDrive* drive = new qcLDSDrive();
        ship->AddSubsim(drive);
        drive->SetState(qcLDSDrive::S_Running);
        m_lds_ships.push_back(ship);
        return ship;
    }
    // One frame of flight: the movers move, the listed ones are sent.
    void Fly(unsigned frames = 1)
    {
        for (unsigned i = 0; i < frames; ++i) {
            // Moving comes first, so the frame works on the positions and contacts of the same
            // instant.
            Move();
            Frame();
        }
    }
    // A frame of flight, and what the contrails alone drew in it.
    std::vector<tPrimitive> FlyDrawn()
    {
        // Counts as a full frame of flight: fade, growth and sampling go on here just as in Fly.
        Move();
        HUD().SetMode(4);
        Frame();
        HUD().SetMode(1);
        m_device->Forget();
        const_cast<ContrailsHUD&>(Contrails()).Render();
        return m_device->Primitives();
    }
    void Move()
    {
        std::vector<qcContact> contacts;
        for (qiSim* sim : m_movers) {
            const tVector v = sim->Velocity();
            // At 100 m/s this is 7 m a frame. Sums are done in double and narrowed to float only
            // for the offset from the ship.
            const tPosition at = sim->Position() + tPosition(v.x, v.y, v.z) * static_cast<double>(step);
            sim->SetPosition(at);
            // Being in m_listed means being left out of the contact list. Such a sim keeps moving,
            // and only its contact is missing.
            if (m_listed.count(sim) == 0) {
                const tPosition d = at - m_ship->Position();
                contacts.push_back(ContactOf(
                    *sim, tVector(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z))));
            }
        }
        Contacts(contacts, m_target ? m_target->ID() : 0);
    }
    static unsigned LineEnds(const std::vector<tPrimitive>& primitives)
    {
        unsigned n = 0;
        for (const tPrimitive& p : primitives) {
            n += p.m_type == E::PT_LineList ? static_cast<unsigned>(p.m_vertices.size()) : 0;
        }
        return n;
    }
    // The sprites drawn: with thin lines, every triangle list is sprites.
    static std::vector<sDrawnSprite> Dots(const std::vector<tPrimitive>& primitives)
    {
        std::vector<sDrawnSprite> dots;
        for (const tPrimitive& p : primitives) {
            if (p.m_type == E::PT_TriangleList) {
                const std::vector<sDrawnSprite> sprites = SpritesOf(p);
                dots.insert(dots.end(), sprites.begin(), sprites.end());
            }
        }
        return dots;
    }
    // How far apart the end dots of a ribbon were drawn.
    static float EndSpread(const std::vector<tPrimitive>& primitives)
    {
        const std::vector<sDrawnSprite> dots = Dots(primitives);
        EXPECT_EQ(dots.size(), 2u);
        // A value-returning function can't use ASSERT, so a wrong number of dots gives -1 instead
        // of indexing past the end.
        return dots.size() == 2 ? std::hypot(dots[0].m_x - dots[1].m_x, dots[0].m_y - dots[1].m_y) : -1;
    }
    // Finds the slot by sim id, or null when the sim holds none. The pointer refers to the live
    // slot, which later frames change or hand to another sim, so tests copy the values they want
    // to compare.
    const ContrailsHUD::sTrail* TrailOf(const qiSim* sim)
    {
        for (unsigned i = 0; i < ContrailsHUD::trail_count; ++i) {
            if (Contrails().Trail(i).m_sim_id == sim->ID()) {
                return &Contrails().Trail(i);
            }
        }
        return nullptr;
    }

    std::vector<qiSim*> m_movers;
    // Movers left out of the contact list.
    std::set<qiSim*> m_listed;
    std::vector<qcShip*> m_lds_ships;
    qiSim* m_target = nullptr;
};
}  // namespace

// The limit is inclusive: 49 m/s gets no slot, 50 m/s gets one, with its first sample taken in
// that same frame.
TEST_F(HUDContrailsTest, FiftyMetresASecondMakesATrail)
{
    qiSim* slow = Mover(49);
    qiSim* fast = Mover(50);
    Fly();
    EXPECT_EQ(TrailOf(slow), nullptr);
    ASSERT_NE(TrailOf(fast), nullptr);
    EXPECT_EQ(TrailOf(fast)->m_count, 1u) << "sampled at once";
    EXPECT_FLOAT_EQ(TrailOf(fast)->m_width, fast->Radius());
}

TEST_F(HUDContrailsTest, OnlySensorTypeTwoWithinReachIsTrailed)
{
    qiSim* plain = Mover(100);
    plain->SetSensorType(qiSim::ST_Default);
    qiSim* far = Mover(100, 50100);
    qcShip* lds = LDSShip(100);
    // Moved out after LDSShip placed it at 1 km. At 120 km it is more than twice as far as the
    // plain sim that is refused, so only the longer LDS reach can give it a trail.
    lds->SetPosition(tPosition(100, 0, 120000));
    Fly();
    EXPECT_EQ(TrailOf(plain), nullptr);
    EXPECT_EQ(TrailOf(far), nullptr);
    EXPECT_NE(TrailOf(lds), nullptr) << "150 km for a ship in LDS";
}

TEST_F(HUDContrailsTest, TheFirstEightGetTrailsAndTheNinthWaitsForAFreedSlot)
{
    for (unsigned i = 0; i < 9; ++i) {
        Mover(100, 1000 + 100 * static_cast<float>(i));
    }
    Fly();
    const auto& listed = HUD().Contacts();
    ASSERT_EQ(listed.Count(), 9u);
    for (unsigned i = 0; i < ContrailsHUD::trail_count; ++i) {
        EXPECT_EQ(Contrails().Trail(i).m_sim_id, listed[i].m_p_contact->m_id) << i;
    }
    // Kept as an id because the list is rebuilt on each of the frames that follow.
    const unsigned ninth = listed[8].m_p_contact->m_id;
    qiSim* slowed = listed[2].m_p_sim;
    EXPECT_EQ(TrailOf(slowed), &Contrails().Trail(2));
    slowed->SetVelocity(tVector(0, 0, 0));
    Fly();
    EXPECT_TRUE(Contrails().Trail(2).m_fading);
    // Two seconds of fade, then the slot goes to the next eligible contact.
    Fly(28);
    // 28 frames are 1.96 s, just short of the two-second fade, so the slot is still taken. Two
    // more make 2.10 s, and the waiting ninth contact moves in.
    EXPECT_EQ(Contrails().Trail(2).m_sim_id, slowed->ID());
    Fly(2);
    EXPECT_EQ(Contrails().Trail(2).m_sim_id, ninth);
    EXPECT_FALSE(Contrails().Trail(2).m_fading);
}

TEST_F(HUDContrailsTest, ATrailThatQualifiesAgainWithinItsFadeGoesOn)
{
    qiSim* mover = Mover(100);
    Fly(20);
    const unsigned samples = TrailOf(mover)->m_count;
    ASSERT_GE(samples, 3u);
    mover->SetVelocity(tVector(0, 0, 10));
    Fly();
    EXPECT_TRUE(TrailOf(mover)->m_fading);
    // The frame that starts the fade takes nothing off the clock, so the ten frames after it leave
    // 2 - 0.7 = 1.3 s.
    EXPECT_FLOAT_EQ(TrailOf(mover)->m_fade_time, ContrailsHUD::fade_duration);
    Fly(10);
    const float left = TrailOf(mover)->m_fade_time;
    EXPECT_NEAR(left, ContrailsHUD::fade_duration - 10 * step, 1e-3f);
    mover->SetVelocity(tVector(0, 0, 100));
    Fly();
    const ContrailsHUD::sTrail* trail = TrailOf(mover);
    ASSERT_NE(trail, nullptr);
    EXPECT_FALSE(trail->m_fading);
    EXPECT_FLOAT_EQ(trail->m_fade_time, left) << "the fade clock is kept";
    EXPECT_GE(trail->m_count, samples) << "the same trail";
}

TEST_F(HUDContrailsTest, AnOriginShiftLeavesEveryHeldTrailInPlace)
{
    qiSim* steady = Mover(100);
    qiSim* fading = Mover(100, 1500);
    Fly(8);
    fading->SetVelocity(tVector(0, 0, 0));
    Fly();
    ASSERT_TRUE(TrailOf(fading)->m_fading);
    // One steady and one fading trail, since both kinds have to follow the shift. The samples are
    // copied because the slots change with the next frame.
    const ContrailsHUD::sSample before[2] = {TrailOf(steady)->m_samples[0], TrailOf(fading)->m_samples[0]};
    KcWorld& world = m_world.World();
    world.SetGraphicsFocus(world.GraphicsFocus() + tPosition(1e6, -2e5, 0));
    Fly();
    const ContrailsHUD::sSample after[2] = {TrailOf(steady)->m_samples[0], TrailOf(fading)->m_samples[0]};
    for (unsigned i = 0; i < 2; ++i) {
        // Positions are relative to the graphics focus, so moving it by 1e6 in x takes 1e6 off
        // each sample, and -2e5 in y adds 2e5. Floats near 1e6 are 0.0625 apart, hence the loose
        // tolerance; z is not shifted and is held tightly.
        EXPECT_NEAR(after[i].m_position.x, before[i].m_position.x - 1e6f, 1) << i;
        EXPECT_NEAR(after[i].m_position.y, before[i].m_position.y + 2e5f, 1) << i;
        EXPECT_NEAR(after[i].m_position.z, before[i].m_position.z, 1e-3f) << i;
    }
}

TEST_F(HUDContrailsTest, ATrailSampledInLDSIsDashed)
{
    qiSim* plain = Mover(2000);
    Fly(30);
    const unsigned n = TrailOf(plain)->m_count;
    ASSERT_GE(n, 5u);
    // The samples and the live end make n segments, with two line ends each.
    EXPECT_EQ(LineEnds(FlyDrawn()), 2 * n) << "every segment";

    m_listed.insert(plain);
    // 40 frames are 2.8 s, longer than the fade, so the first trail is gone before the LDS ship's
    // lines are counted.
    Fly(40);
    qcShip* lds = LDSShip(2000);
    Fly(30);
    ASSERT_EQ(TrailOf(lds)->m_count, n);
    EXPECT_TRUE(TrailOf(lds)->m_samples[0].m_in_lds);
    // The integer division matters for an odd n: five segments leave two drawn, which is four line
    // ends.
    EXPECT_EQ(LineEnds(FlyDrawn()), 2 * (n / 2)) << "every other segment";
}

TEST_F(HUDContrailsTest, TheTargetsRibbonWidensOverAThirdOfASecond)
{
    qiSim* mover = Mover(100);
    mover->SetRadius(20);
    Fly(20);
    const unsigned n = TrailOf(mover)->m_count;
    ASSERT_GE(n, 2u);
    EXPECT_FLOAT_EQ(TrailOf(mover)->m_width, 20);
    m_target = mover;
    // Both rails on one line, and no rungs, at first.
    const auto first = FlyDrawn();
    // Two rails of n segments at two ends each. A rung would add two more for each sample.
    EXPECT_EQ(LineEnds(first), 4 * n);
    EXPECT_EQ(Contrails().RibbonGrowth(), 0);
    EXPECT_EQ(EndSpread(first), 0);
    Fly(3);
    const float growing = EndSpread(FlyDrawn());
    // The first frame with the target set leaves the growth at zero; the four since then add up to
    // 0.28 s. One more reaches 0.35 s, the full growth time.
    EXPECT_NEAR(Contrails().RibbonGrowth(), 4 * step, 1e-4f);
    const auto drawn = FlyDrawn();
    EXPECT_EQ(Contrails().RibbonGrowth(), ContrailsHUD::ribbon_growth_time);
    EXPECT_EQ(LineEnds(drawn), 6 * TrailOf(mover)->m_count) << "two rails and a rung a sample";
    // The live end's two dots, a full width apart, were 0.8 of it.
    EXPECT_GT(EndSpread(drawn), 1);
    // 0.28 / 0.35 = 0.8. The mover gets 7 m further away between the two drawings, which shrinks
    // the later one slightly, so the ratio is given some room.
    EXPECT_NEAR(growing / EndSpread(drawn), 0.8f, 0.02f);
}

TEST_F(HUDContrailsTest, AContactLeavingTheListVanishesAtOnceAndFreesItsSlotLater)
{
    qiSim* mover = Mover(100);
    Fly(10);
    const auto drawn = FlyDrawn();
    EXPECT_GT(LineEnds(drawn), 0u);
    // A steady line trail's end dot shows at the fade clock's 0.3.
    const std::vector<sDrawnSprite> dots = Dots(drawn);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].m_sprite, 5);
    EXPECT_NEAR(dots[0].m_alpha, 0.3f, 1e-5f);
    m_listed.insert(mover);
    // Lines stop in the first frame without the contact, although the slot stays held and fading
    // until its two seconds are up.
    EXPECT_EQ(LineEnds(FlyDrawn()), 0u);
    const ContrailsHUD::sTrail* trail = TrailOf(mover);
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->m_p_entry, nullptr);
    EXPECT_TRUE(trail->m_fading);
    // 30 frames are 2.1 s, enough to end the fade. With no other contact waiting, the slot is left
    // empty.
    Fly(30);
    EXPECT_EQ(TrailOf(mover), nullptr);
    EXPECT_EQ(Contrails().Trail(0).m_count, 0u);
}
