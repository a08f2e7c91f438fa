// Seeded soak of the lateral laws: ships of random finite limits chase random
// targets and fly by their own yoke; the yoke stays finite and in range.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "game/ai/SteeringLaws.h"

namespace
{
typedef qcSteeringLaws::tVector tVector;

struct sShip
{
    qcSteeringLaws::sLateral lateral;
    tVector position{0, 0, 0};
    tVector target{0, 0, 0};
    float max_ai_accel = 0;
    bool assisted = false;
};

class Soak
{
public:
    explicit Soak(unsigned seed) : m_random(seed) {}

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_random); }
    tVector Vector(float size) { return tVector(Uniform(-size, size), Uniform(-size, size), Uniform(-size, size)); }
    bool Chance(float p) { return Uniform(0, 1) < p; }

    sShip Ship()
    {
        sShip ship;
        qcSteeringLaws::sLateral& l = ship.lateral;
        // Limits of any finite size and sign, sometimes zero.
        l.limits.max_positive = Chance(0.1f) ? tVector(0, 0, 0) : Vector(200);
        l.limits.max_negative = Chance(0.1f) ? tVector(0, 0, 0) : Vector(200);
        l.limits.max_speed = Vector(1000);
        l.completion_radius = Uniform(-10, 500);
        l.completion_velocity = Uniform(-1, 50);
        l.damping_distance = Chance(0.5f) ? 0.0f : Uniform(0, 2000);
        l.tick = Chance(0.05f) ? 0.0f : Uniform(0.001f, 0.2f);
        l.efficiency = Uniform(0, 1);
        l.skill = Uniform(0, 1);
        l.avoiding = Chance(0.2f);
        l.velocity = Vector(300);
        ship.position = Vector(50000);
        ship.target = Vector(50000);
        ship.max_ai_accel = Chance(0.05f) ? 0.0f : Uniform(1, 200);
        ship.assisted = Chance(0.3f);
        return ship;
    }

private:
    std::mt19937 m_random;
};

TEST(SteeringSoakTest, YokeStaysFiniteAndInRange)
{
    Soak soak(57);
    std::vector<sShip> ships;
    for (int i = 0; i < 200; ++i)
        ships.push_back(soak.Ship());
    int bad = 0;
    for (int tick = 0; tick < 6000 && bad < 10; ++tick) {
        for (sShip& ship : ships) {
            qcSteeringLaws::sLateral& l = ship.lateral;
            if (tick % 500 == 0)
                ship.target = soak.Vector(50000);
            l.distance = ship.target - ship.position;
            l.scalar_distance = l.distance.Length();
            l.target_velocity = soak.Vector(100);
            const qcSteeringLaws::sLateralPlan plan = qcSteeringLaws::PlanLateral(l);
            const tVector yoke = qcSteeringLaws::ComputeLateralYoke(plan.request, l.velocity, l.limits.max_speed,
                                                                    l.tick, ship.max_ai_accel, ship.assisted, false);
            for (unsigned i = 0; i < 3; ++i) {
                const bool fine = std::isfinite(yoke[i]) && std::isfinite(plan.request[i]) && std::fabs(yoke[i]) <= 1;
                bad += !fine;
                EXPECT_TRUE(fine) << "tick " << tick << " axis " << i << " yoke " << yoke[i] << " request "
                                  << plan.request[i];
            }
            // Fly by the yoke at a bounded acceleration.
            const float dt = 0.05f;
            l.velocity = l.velocity + (ship.assisted ? yoke * 0.0f : yoke * (ship.max_ai_accel * dt));
            ship.position = ship.position + l.velocity * dt;
        }
    }
}
}  // namespace
