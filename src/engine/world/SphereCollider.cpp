/*
 * Keeps a sphere radius together with its square and can draw the sphere as a screen overlay.
 * Every way of setting a bare radius goes through SetRadius, so both values stay in step, while
 * copies take both fields over from a collider that already holds them. DebugRender projects the
 * sim's position once and draws two circles there, one for this collider and one for the sim's own
 * bounds.
 */
#include "engine/world/SphereCollider.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/world/Sim.h"
#include "engine/world/World.h"

#include <algorithm>

KM_DEFINE_CLASS(KcSphereCollider, KiCollider);

KcSphereCollider::KcSphereCollider() : m_radius(0), m_radius_squared(0) {}

KcSphereCollider::KcSphereCollider(float radius) : KcSphereCollider()
{
    // The qualified name fixes the call to this class's version, as virtual dispatch would not
    // reach an override from a constructor anyway.
    KcSphereCollider::SetRadius(radius);
}

KcSphereCollider::KcSphereCollider(const KiSim* sim) : KcSphereCollider(sim ? sim->Radius() : 0.0f) {}

KcSphereCollider::KcSphereCollider(const KcSphereCollider& other)
    : KiCollider(other), m_radius(other.m_radius), m_radius_squared(other.m_radius_squared)
{}

KcSphereCollider& KcSphereCollider::operator=(const KcSphereCollider& other)
{
    KiCollider::operator=(other);
    m_radius = other.m_radius;
    m_radius_squared = other.m_radius_squared;
    return *this;
}

KcSphereCollider::~KcSphereCollider() = default;

KcSphereCollider* KcSphereCollider::Clone() const
{
    return new KcSphereCollider(*this);
}

void KcSphereCollider::SetRadius(float radius)
{
    // The negated test also catches NaN.
    if (!(radius >= 0))
        radius = 0;
    m_radius = radius;
    // Stored at once so that RadiusSquared never lags behind: radius 3 gives 9.
    m_radius_squared = radius * radius;
}

namespace
{

// A circle of the world radius around the projected point, drawn only when
// it can reach into the viewport and the point is not behind the camera.
void DrawScreenCircle(KcGraphicsEngine& engine, const KcGenericVector<float>& screen, float scale, float radius)
{
    const KcGraphicsEngine::sViewport& viewport = engine.Viewport();
    // With a scale of 2 and a world radius of 5, r is 10 pixels, so on a viewport 800 wide the
    // centre may lie anywhere from -10 to 810.
    const float r = radius * scale;
    if (screen.z < 0 || screen.x < -r || screen.x > viewport.m_width + r || screen.y < -r ||
        screen.y > viewport.m_height + r)
        return;
    engine.DrawCircle(screen.x, screen.y, r);
}

}  // namespace

void KcSphereCollider::DebugRender()
{
    const KiSim* sim = Sim();
    if (!sim)
        return;
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    // Paired with the Pop at the end; the return for a missing sim comes before it, so the two
    // stay balanced.
    engine.Push(127);

    const KcWorld* world = KcWorld::ActiveWorld();
    tVector relative;
    // The camera's eye is subtracted from this below, so both must be relative to the graphics
    // focus.
    KPositionSubtract(sim->Position(), world ? world->GraphicsFocus() : tPosition(KZero), relative);
    const float distance = (relative - engine.Camera().m_eye).Length();
    tVector screen = relative;
    engine.TransformToViewport(engine.WorldToScreen(), screen);
    const KcGraphicsEngine::sViewport& viewport = engine.Viewport();
    // Pixels per world unit at the sim's distance.
    const float scale = distance > 0 ? static_cast<float>(std::max(viewport.m_width, viewport.m_height)) / distance : 0;

    engine.SetPixelCamera();
    engine.SetLineWidth(1);
    engine.SetLineFadeWidth(0);
    // The engine scales vertex alpha by its global opacity itself.
    engine.SetAlpha(0.4f);
    engine.SetColour(0, 1, 1);
    DrawScreenCircle(engine, screen, scale, m_radius);
    engine.SetColour(1, 0, 1);
    DrawScreenCircle(engine, screen, scale, sim->BoundsRadius());
    engine.Pop();
}
