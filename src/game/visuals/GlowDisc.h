#pragma once

#include <array>

class KcGraphicsEngine;

// Cosines and sines of i × 2π/16 for i = 0 … 16: the rims of the flashes
// and of the capsule-jump glow.
struct sDiscTable
{
    static constexpr unsigned segments = 16;
    std::array<float, segments + 1> m_cos;
    std::array<float, segments + 1> m_sin;
};
const sDiscTable& QDiscTable();

// 16 triangles about the origin in the z = 0 plane: a white centre at the
// engine's global alpha fading to a black, transparent rim of the radius,
// the texture's v coordinate set by t.
void QDrawGlowDisc(KcGraphicsEngine& engine, float t, float radius);
