// Ten thousand random cues, commands and calls on a director with its real
// cameras, with sims made and destroyed between frames.
#include "DirectorTesting.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/app/InputMapper.h"
#include "engine/utils/Registry.h"
#include "game/core/Dolly.h"

namespace
{
typedef qcDirector D;
}  // namespace

TEST_F(DirectorTest, TenThousandRandomCuesAndCommandsWithSimsComingAndGoing)
{
    // Swaps the fixture's director for one made by a plain Create(), which brings its own cameras.
    qcDirector::Destroy();
    qcDirector::Create();
    // A fixed seed makes a failure repeatable with the same build. Another compiler may evaluate
    // the arguments of a call in another order, or draw its floats differently, and so take
    // another path.
    std::mt19937 random(59);
    // Gives 0 to n - 1, and n must not be zero.
    const auto draw = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    const float odd_values[] = {0.0f,
                                -1.0f,
                                1.0f,
                                1e30f,
                                -1e30f,
                                std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(),
                                1e-7f};
    // One draw in four takes an extreme from the table, among them infinity and a value that is
    // not a number. The rest lie between -3 and 3.
    const auto value = [&]() {
        return draw(4) == 0 ? odd_values[draw(8)] : std::uniform_real_distribution<float>(-3, 3)(random);
    };
    // Holds the living sims only. A sim has to leave this list when it is deleted, or a later cue
    // would be given a dangling pointer.
    std::vector<qiSim*> sims = {m_ship, m_a, m_b};
    // The empty list is tested first, which also keeps draw() from dividing by zero.
    const auto some_sim = [&]() -> qiSim* { return sims.empty() || draw(8) == 0 ? nullptr : sims[draw(sims.size())]; };

    for (unsigned step = 0; step < 10000; ++step) {
        switch (draw(16)) {
        case 0:
        case 1:
        case 2: Director().Cue(draw(20), some_sim(), some_sim()); break;
        // Goes up to 29, past the rows a camera change accepts.
        case 3: Director().ChangeCamera(draw(30)); break;
        case 4: Director().ChangeMode(draw(5) % 4, false); break;
        case 5: Press(draw(20), draw(4)); break;
        case 6: Director().OnMessage(KcPtr<KmBase>(new KmInputAxis(draw(20), value()))); break;
        case 7: Director().OnMessage(KcPtr<KmBase>(new KmInputPosition(draw(20), static_cast<int>(random())))); break;
        case 8:
            Director().ShakeCamera(value(), value(), tVector(value(), value(), value()) * 100.0f, value() * 1000);
            break;
        case 9: Director().ShakeCameraAmbient(value()); break;
        case 10:
            if (draw(2)) {
                Director().BeginCutscene();
            } else {
                Director().EndCutscene();
            }
            break;
        case 11:
            if (draw(2)) {
                Director().FadeIn(value(), KcColour(0.0f, 0.0f, 0.0f));
            } else {
                Director().FadeOut(value(), KcColour(1.0f, 1.0f, 1.0f));
            }
            break;
        case 12: Director().SetFieldOfView(value(), value(), value()); break;
        case 13:
            if (draw(2)) {
                Director().SetFocus(some_sim());
            } else {
                Director().SetSecondaryFocus(some_sim());
            }
            break;
        // Two draws in sixteen end here, about 1250 frames in all, so several cues and commands
        // usually pile up between ticks.
        default: {
            // A frame: sims come and go between frames, and move.
            if (!sims.empty() && draw(3) == 0) {
                const unsigned gone = draw(sims.size());
                qiSim* sim = sims[gone];
                // The pilot has to let go of its ship before the ship is deleted.
                if (sim == m_ship) {
                    qcPlayerPilot::Instance()->SetShip(nullptr);
                }
                // Out of the world first, then deleted. The director is not told, so it has to
                // notice by itself that a focus has gone.
                m_world.World().RemoveSim(sim);
                delete sim;
                sims.erase(sims.begin() + gone);
            }
            if (draw(3) == 0) {
                qiSim* sim = draw(4) == 0 ? static_cast<qiSim*>(new qcDolly) : new qcShip;
                // The odd values get through here as well, so sims can have an infinite radius,
                // velocity or position.
                sim->SetRadius(std::fabs(value()) * 10);
                sim->SetVelocity(tVector(value(), value(), value()) * 50.0f);
                sims.push_back(m_world.Add(sim, tPosition(value(), value(), value()) * 1000.0));
            }
            for (qiSim* sim : sims) {
                // Moves each coordinate by -100 to 99 units.
                sim->SetPosition(sim->Position() + tPosition(draw(200), draw(200), draw(200)) -
                                 tPosition(100, 100, 100));
            }
            m_clock.Advance();
            Director().Tick();
            Director().RenderOverlay();
            break;
        }
        }
        // Checked after every step, not only after frames. The two fade bounds also fail on a
        // value that is not a number, since it compares false with everything.
        ASSERT_LT(Director().Camera(), D::camera_count);
        ASSERT_LE(Director().Mode(), D::M_Obituary);
        ASSERT_LT(Director().Event(), D::event_count);
        ASSERT_GE(Director().FadeAmount(), 0.0f);
        ASSERT_LE(Director().FadeAmount(), 1.0f);
    }
    // The last steps may have left a ship with the pilot or a cut-scene running, so both are
    // undone before the sims go.
    qcPlayerPilot::Instance()->SetShip(nullptr);
    qcPlayerPilot::Instance()->DisableInput(false);
    // The loop below deletes what is left of these three, and some may be gone already. Null keeps
    // the fixture from using them.
    m_ship = m_a = m_b = nullptr;
    for (qiSim* sim : sims) {
        m_world.World().RemoveSim(sim);
        delete sim;
    }
}
