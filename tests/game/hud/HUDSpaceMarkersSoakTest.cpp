// The radar, contrails, brackets, navigation markers and reference grid
// together over a long seeded run of contacts appearing, vanishing,
// jumping systems and crossing the floating origin.
#include "HUDTesting.h"

#include <random>
#include <vector>

#include "game/core/CoreTesting.h"
#include "game/hud/HUDContrails.h"
#include "game/systems/LDSDrive.h"
#include "game/universe/LagrangePoint.h"

namespace
{
// Six HUD elements share one contact list here. The second world is a member and so exists before
// the constructor body runs, which then makes m_world the active one.
class HUDSpaceMarkersSoakTest : public HUDTest
{
protected:
    HUDSpaceMarkersSoakTest()
    {
        KiSim::CreateCache();
        RemakeHUD({"qcHUDOrbRadar", "qcHUDContrails", "qcHUDBrackets", "qcHUDWaypointIcon", "qcHUDLagrangeIcon",
                   "qcHUDReferenceGrid"});
        m_world.World().SetAsActiveWorld();
    }
    ~HUDSpaceMarkersSoakTest() override { KiSim::DestroyCache(); }

    // Sims are moved here to play contacts in another system. They stay in the contact list but
    // are no longer in the ship's world.
    GameWorld m_other;
};
}  // namespace

TEST_F(HUDSpaceMarkersSoakTest, FiveThousandFramesOfChangingContactsDoNotCrash)
{
    m_world.World().SetAsActiveWorld();
    // A fixed seed lets a failure be repeated with the same build. The distributions, and the
    // order of draws within one argument list, are left to the implementation, so another compiler
    // may produce a different run.
    std::mt19937 random(67);
    const auto uniform = [&random](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    const auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };

    std::vector<qiSim*> sims;
    std::vector<qcShip*> lds_ships;
    // Gives 4 ships with LDS drives, 2 Lagrange points (1 and 8, as 15 is already a ship), 4
    // waypoints and 10 probes. Radii start from 0, so contacts without any size can occur as well.
    for (unsigned i = 0; i < 20; ++i) {
        qiSim* sim = nullptr;
        if (i % 5 == 0) {
            qcShip* ship = new qcShip();
            qcLDSDrive* drive = new qcLDSDrive();
            ship->AddSubsim(drive);
            lds_ships.push_back(ship);
            sim = ship;
        } else if (i % 7 == 1) {
            sim = new qcLagrangePointWaypoint();
        } else {
            sim = MakeTarget(i % 4 == 3 ? qiSim::T_Waypoint : qiSim::T_Probe);
            sim->SetRadius(uniform(0, 50));
        }
        sim->SetSensorType(static_cast<qiSim::eSensorType>(i % 3 == 0 ? 4 : 2));
        m_world.Add(sim, tPosition(uniform(-1e4f, 1e4f), uniform(-1e4f, 1e4f), uniform(-1e4f, 1e4f)));
        sims.push_back(sim);
    }
    // The sims out of every world.
    std::vector<qiSim*> limbo;
    for (unsigned frame = 0; frame < 5000; ++frame) {
        for (qiSim* sim : sims) {
            if (chance(0.05)) {
                sim->SetVelocity(tVector(uniform(-200, 200), uniform(-200, 200), uniform(-3000, 3000)));
            }
            // With 20 sims this comes to a jump about every five frames, some 1000 in the run.
            if (chance(0.01)) {
                sim->SetPosition(tPosition(uniform(-2e5f, 2e5f), uniform(-100, 100), uniform(-1e3f, 2e5f)));
            }
        }
        for (qcShip* ship : lds_ships) {
            if (chance(0.02)) {
                ship->LDSDrive()->SetState(static_cast<qcLDSDrive::eState>(random() % 3));
            }
        }
        // About 50 times in the run a sim changes worlds. One that is in a world leaves it for
        // limbo or for the other world with equal chance, and one in limbo returns to m_world.
        if (chance(0.01)) {
            qiSim* sim = sims[random() % sims.size()];
            KcWorld* from = sim->World();
            if (from) {
                from->RemoveSim(sim);
                if (chance(0.5)) {
                    limbo.push_back(sim);
                } else {
                    (from == &m_world.World() ? m_other : m_world).Add(sim, sim->Position());
                }
            } else {
                // Has to come out of the list when it gets a world again, or the loop after the
                // run would add it a second time.
                std::erase(limbo, sim);
                m_world.Add(sim, sim->Position());
            }
        }
        if (chance(0.02)) {
            KcWorld& world = m_world.World();
            // The shifts add up, so the origin wanders far from where the sims were placed.
            world.SetGraphicsFocus(world.GraphicsFocus() + tPosition(uniform(-1e7f, 1e7f), 0, uniform(-1e5f, 1e5f)));
        }
        if (chance(0.05)) {
            // One change in five stops the ship, which takes the reference grid through its empty
            // state.
            m_ship->SetVelocity(tVector(0, 0, chance(0.2) ? 0 : uniform(-1e4f, 1e5f)));
        }
        std::vector<qcContact> contacts;
        for (qiSim* sim : sims) {
            // Leaving out a fifth of the sims at random makes contacts vanish and return from one
            // frame to the next.
            if (chance(0.8)) {
                // Also false for a sim in limbo, whose world is null. Such contacts get an offset
                // just under the largest float, whose square overflows to infinity.
                const bool here = sim->World() == m_ship->World();
                const tPosition d = sim->Position() - m_ship->Position();
                qcContact contact = ContactOf(
                    *sim, here ? tVector(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z))
                               : tVector(0, 3.4e38f, 0));
                contact.m_flags =
                    (chance(0.2) ? unsigned(qcContact::CF_NotIdentified) : 0u) |
                    (dynamic_cast<qcLagrangePointWaypoint*>(sim) ? unsigned(qcContact::CF_Navigation) : 0u);
                contacts.push_back(contact);
            }
        }
        // The empty list is tested first, because the index is taken modulo its size. An id of 0
        // means no target.
        const unsigned target = contacts.empty() || chance(0.3) ? 0 : contacts[random() % contacts.size()].m_id;
        Contacts(contacts, target);
        Frame();
    }
    // Puts the sims still in limbo back into a world, so that none is without one when the fixture
    // is torn down.
    for (qiSim* sim : limbo) {
        m_world.Add(sim, sim->Position());
    }
    for (qcShip* ship : lds_ships) {
        qcLDSDrive* drive = ship->LDSDrive();
        ship->RemoveSubsim(drive);
        delete drive;
    }
    // The trails still name only listed or fading sims.
    const auto* contrails = static_cast<const qcHUDContrails*>(HUD().FindElement(qcHUDContrails::StaticClass()->ID()));
    ASSERT_NE(contrails, nullptr);
    for (unsigned i = 0; i < qcHUDContrails::trail_count; ++i) {
        const qcHUDContrails::sTrail& trail = contrails->Trail(i);
        EXPECT_LE(trail.m_count, qcHUDContrails::sample_count);
        // A slot with id 0 is free. One that names a sim must either have a contact entry or be
        // fading out, otherwise it would hold on to a contact that has gone.
        EXPECT_TRUE(trail.m_sim_id == 0 || trail.m_p_entry || trail.m_fading) << i;
    }
}
