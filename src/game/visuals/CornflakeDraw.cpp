/*
 * Draws each particle as two triangles, placed in world coordinates under an identity transform.
 * The rotation table and the picture are shared: each constructor counts a user and each
 * destructor takes one away, the first user making both and the last letting the picture go.
 * OnDisplay picks a rotation by the particle's index and spin, and takes from it the flake's
 * edges, its fold and its shade.
 */
#include "game/visuals/CornflakeDraw.h"

#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/Random.h"
#include "engine/utils/ReferenceTracker.h"
#include "engine/world/World.h"
#include "game/universe/SolarSystem.h"

#include <algorithm>
#include <cmath>

KM_DEFINE_CLASS(qcCornflakeDraw, KiParticleDraw);

namespace
{
typedef KcGraphicsEngine E;
typedef qcCornflakeDraw::tVector tVector;
typedef qcCornflakeDraw::tMatrix tMatrix;

constexpr float cell_size = 0.25f;
constexpr unsigned atlas_columns = 4;

// What every flake draw shares: made with the first, the picture let go
// with the last.
struct sFlakeShared
{
    unsigned m_users = 0;
    KcPtr<KiTextureImage> m_image;
    tMatrix m_rotations[qcCornflakeDraw::axes][qcCornflakeDraw::steps];
};

sFlakeShared& FlakeShared()
{
    static sFlakeShared shared;
    return shared;
}

void Acquire()
{
    sFlakeShared& shared = FlakeShared();
    // Only the step from no users to one goes on. If the count falls to 0 and rises again, new
    // random axes are drawn and the picture is created anew.
    if (shared.m_users++ > 0) {
        return;
    }
    for (auto& turns : shared.m_rotations) {
        const tVector axis = KnRandom::UnitVector();
        for (unsigned k = 0; k < qcCornflakeDraw::steps; ++k) {
            // Step k turns by k/256 of a circle, so step 64 is a quarter turn; the minimum keeps
            // rounding from passing a full one.
            turns[k].SetAxisAngle(axis,
                                  std::min(static_cast<float>(k) * KMathTwoPi / qcCornflakeDraw::steps, KMathTwoPi));
        }
    }
    if (KiGraphicsDevice* device = KiGraphicsDevice::Instance()) {
        shared.m_image = device->CreateTextureImage(qcCornflakeDraw::texture_url, qcCornflakeDraw::mask_url,
                                                    E::TT_ColourAlpha, E::TQ_Normal, false);
    }
}

void Release()
{
    sFlakeShared& shared = FlakeShared();
    // The test for 0 keeps the unsigned count from wrapping round. The rotations stay in place;
    // only the picture is let go.
    if (shared.m_users > 0 && --shared.m_users == 0) {
        shared.m_image = nullptr;
    }
}

// Towards the active system's sun; without one the light falls along +z.
tVector TowardsSun()
{
    const auto* system = dynamic_cast<const qcSolarSystem*>(KcWorld::ActiveWorld());
    return system ? -system->SunDirection() : tVector(0, 0, -1);
}

tVector Row(const tMatrix& m, unsigned row)
{
    switch (row) {
    case 0: return tVector(m.m00, m.m01, m.m02);
    case 1: return tVector(m.m10, m.m11, m.m12);
    default: return tVector(m.m20, m.m21, m.m22);
    }
}

void Corner(KcGraphicsEngine& engine, const tVector& p, float u, float v)
{
    engine.SetTexCoord(u, v);
    engine.AddVertex(p);
}
}  // namespace

qcCornflakeDraw::qcCornflakeDraw()
{
    Acquire();
}

qcCornflakeDraw::qcCornflakeDraw(const qcCornflakeDraw& other) : KiParticleDraw(other)
{
    Acquire();
}

qcCornflakeDraw::~qcCornflakeDraw()
{
    Release();
}

KiTextureImage* qcCornflakeDraw::Texture()
{
    return FlakeShared().m_image.Get();
}

// A spin that is no number, or too large to tell its turn, is no turn.
unsigned qcCornflakeDraw::Step(float spin)
{
    // One step is 2π/256, about 0.0245 radians. A spin of 1.6 gives 65.2 and so step 65; -0.01
    // gives -0.4, floored to -1, which becomes 255 below. The finite test must precede the cast,
    // which has no defined result for other values.
    const float step = std::fmod(std::floor(spin * steps / KMathTwoPi), static_cast<float>(steps));
    if (!std::isfinite(step)) {
        return 0;
    }
    return static_cast<unsigned>(step < 0 ? step + steps : step) % steps;
}

const qcCornflakeDraw::tMatrix& qcCornflakeDraw::Rotation(unsigned axis, float spin)
{
    return FlakeShared().m_rotations[axis % axes][Step(spin)];
}

void qcCornflakeDraw::OnDisplay(const void* particles, unsigned count) const
{
    static const E::sPolygonState state(E::C_None, E::B_AlphaPlusInvAlpha, E::ZT_LessEqual, true, true,
                                        E::sTexture(nullptr, E::TA_Tile, E::TA_Tile, E::TF_Linear));
    const auto* records = static_cast<const KcParticleBasic*>(particles);
    const KiParticleEmitter* emitter = Emitter();
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    E::sPolygonState polygon = state;
    polygon.m_texture.SetImage(Texture());
    engine.SetPolygonState(polygon);
    engine.SetColour(0, 0, 0);
    engine.SetIdentityTransform();
    engine.Begin(E::PT_TriangleList);
    const float size = (emitter ? emitter->Scale().z : 1.0f) * size_per_scale;
    const tVector sun = TowardsSun();
    for (unsigned i = 0; i < count; ++i) {
        const KcParticleBasic& particle = records[i];
        // Axis and picture follow the particle's place in the array. As 4 divides 16, the axis
        // equals the atlas column, so the pictures of one column share an axis.
        const tMatrix& rotation = Rotation(i % axes, particle.m_angle);
        const tVector normal = Row(rotation, 2);
        const float life = particle.m_age;
        // Opaque until the age is 1 or less, then as opaque as the age: 0.3 gives an alpha of 0.3.
        // An age of 0 or below counts as opaque.
        engine.SetAlpha(life > 0 && life <= 1 ? life : 1.0f);
        const float m = normal.Dot(sun);
        // Squaring lights both faces alike: -0.5 and 0.5 both give 0.25, and a flake edge-on to
        // the sun is black.
        engine.SetColour(m * m, m * m, m * m);
        const tVector c = emitter ? emitter->Transform(particle.m_position) : particle.m_position;
        const tVector a = Row(rotation, 0) * size;
        const tVector b = Row(rotation, 1) * size;
        // Lifts only the left bottom corner, so the second triangle bends about the diagonal it
        // shares with the first. Both take the one shade.
        const tVector fold = normal * (size * 0.5f);
        // The particle's position becomes the right bottom corner, since p + a + b = c.
        const tVector p = c - (a + b);
        const unsigned cell = i % cells;
        const float left = cell_size * static_cast<float>(cell % atlas_columns);
        // Cell 6, for example, is column 2 of row 1: left 0.5, top 0.25.
        const float top = cell_size * static_cast<float>(cell / atlas_columns);
        const float right = left + cell_size;
        const float bottom = top + cell_size;
        Corner(engine, p, left, top);
        Corner(engine, p + a, right, top);
        Corner(engine, p + a + b, right, bottom);
        Corner(engine, p, left, top);
        Corner(engine, p + a + b, right, bottom);
        Corner(engine, p + b + fold, left, bottom);
    }
    engine.End();
}
