/*
 * Draws a flat glowing disc as separate triangles around a shared centre, taking the rim from a
 * table that is filled on the first call and kept.
 */
#include "game/visuals/GlowDisc.h"

#include <cmath>
#include <numbers>

#include "engine/render/GraphicsEngine.h"

const sDiscTable& QDiscTable()
{
    static const sDiscTable table = [] {
        sDiscTable made{};
        // Runs one past the last segment, so that drawing can read entry i + 1 without wrapping.
        for (unsigned i = 0; i <= sDiscTable::segments; ++i) {
            const double angle = i * 2 * std::numbers::pi / sDiscTable::segments;
            made.m_cos[i] = static_cast<float>(std::cos(angle));
            made.m_sin[i] = static_cast<float>(std::sin(angle));
        }
        return made;
    }();
    return table;
}

void QDrawGlowDisc(KcGraphicsEngine& engine, float t, float radius)
{
    const sDiscTable& table = QDiscTable();
    // 0 at t = 0 and t = 1, 0.25 at t = 0.5, while the centre's v falls from 0 to -1.
    const float rim_v = t * (1 - t);
    engine.Begin(KcGraphicsEngine::PT_TriangleList);
    for (unsigned i = 0; i < sDiscTable::segments; ++i) {
        engine.SetColour(1, 1, 1);
        engine.SetAlpha(1);  // the engine scales by the global alpha
        engine.SetTexCoord(0.5f, -t * t);
        engine.AddVertex(0, 0, 0);
        engine.SetColour(0, 0, 0);
        engine.SetAlpha(0);
        engine.SetTexCoord(0, rim_v);
        engine.AddVertex(radius * table.m_cos[i], radius * table.m_sin[i], 0);
        // Keeps the black and zero alpha set for the previous corner.
        engine.SetTexCoord(1, rim_v);
        engine.AddVertex(radius * table.m_cos[i + 1], radius * table.m_sin[i + 1], 0);
    }
    engine.End();
}
