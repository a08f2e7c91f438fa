/*
 * Shows a sun as a body avatar plus a flare node with a halo as its child, and heats the player's
 * ship on each Think. CreateAvatar builds the nodes and the sphere collider, and DestroyAvatar
 * takes them down. UpdateAvatar turns the sun's position into a vector from the world's graphics
 * focus, then uses it to place the flare near the camera and to set brightness from the distance
 * in sun radii. It skips a flare or body avatar that does not exist.
 */
#include "game/universe/Sun.h"

#include <algorithm>
#include <cmath>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/LensFlareNode.h"
#include "engine/utils/Random.h"
#include "engine/world/SphereCollider.h"
#include "engine/world/World.h"
#include "game/universe/Planet.h"
#include "game/visuals/SceneryAvatars.h"

KM_DEFINE_CLASS(qcSun, qcGeography);

// Row n holds the two end colours of class n, so the rows must stay in step with C_Count.
const KcColour qcSun::m_colours[C_Count][2] = {
    {{0.05f, 0.05f, 1.0f}, {0.4f, 0.5f, 1.0f}},   {{0.3f, 0.35f, 1.0f}, {0.7f, 0.8f, 1.0f}},
    {{0.4f, 0.6f, 1.0f}, {1.0f, 1.0f, 1.0f}},     {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.15f}},
    {{1.0f, 1.0f, 0.9f}, {1.0f, 0.8f, 0.05f}},    {{1.0f, 0.9f, 0.9f}, {0.9f, 0.8f, 0.05f}},
    {{1.0f, 0.9f, 0.8f}, {0.85f, 0.9f, 0.15f}},   {{1.0f, 0.9f, 0.4f}, {1.0f, 0.4f, 0.15f}},
    {{1.0f, 0.7f, 0.3f}, {1.0f, 0.3f, 0.05f}},    {{1.0f, 0.5f, 0.2f}, {1.0f, 0.1f, 0.05f}},
    {{1.0f, 0.3f, 0.05f}, {1.0f, 0.05f, 0.05f}},  {{1.0f, 0.3f, 0.05f}, {1.0f, 0.05f, 0.05f}},
    {{1.0f, 0.3f, 0.05f}, {0.9f, 0.05f, 0.05f}},  {{0.8f, 0.15f, 0.05f}, {0.8f, 0.05f, 0.05f}},
    {{0.6f, 0.05f, 0.05f}, {0.7f, 0.05f, 0.05f}}, {{0.5f, 0.05f, 0.05f}, {0.6f, 0.05f, 0.05f}}};

namespace
{
constexpr int flare_style = 0;
constexpr int halo_style = 2;
constexpr unsigned flare_render_position = 3;
// Hot classes get the halo's white centre and streak.
constexpr unsigned last_hot_class = 2;
// Both option sets keep the white centre; the streak is all that sets classes 0 to 2 apart.
constexpr unsigned hot_halo_options = KcLensFlareNode::O_WhiteCentre | KcLensFlareNode::O_Streak;
constexpr unsigned halo_options = KcLensFlareNode::O_WhiteCentre;
// The flares sit this far in front of the camera, towards the sun.
constexpr float flare_distance = 20.0f;
constexpr float shortest_direction = 1e-6f;

KcLensFlareNode* NewFlare(int style, const KcColour& colour)
{
    auto* flare = new KcLensFlareNode;
    flare->SetStyle(style);
    flare->SetColour(colour);
    flare->SetRenderPosition(flare_render_position);
    return flare;
}
}  // namespace

qcSun::qcSun()
{
    SetType(T_Star);
    SetSimFlag(sim_never_out_of_range);
}

// The body avatar pointer stays null here, because copying it would make both destructors delete
// the same object.
qcSun::qcSun(const qcSun& other) : qcGeography(other), m_class(other.m_class) {}

qcSun::~qcSun()
{
    delete m_p_sun_avatar;
}

KcColour qcSun::PickColour(eClass sun_class)
{
    const KcColour* colours = m_colours[std::min<unsigned>(sun_class, C_Count - 1)];
    // Halfway between its two colours, class 6 gives (0.925, 0.9, 0.475).
    return KcColour::LERP(colours[0], colours[1], static_cast<float>(KRand()) / 32767.0f);
}

void qcSun::Think(float dt)
{
    qcGeography::Think(dt);
    qcPlanet::HeatPlayerShip(*this, dt, heat_scale);
}

void qcSun::CreateAvatar()
{
    ReplaceCollider(new KcSphereCollider(Radius()));
    delete m_p_sun_avatar;
    m_p_sun_avatar = new qcSunAvatar(this);
    // Flare and halo pick their random colours separately, so the two can differ within one class.
    KcLensFlareNode* flare = NewFlare(flare_style, PickColour(m_class));
    flare->SetNominalDistance(Radius());
    KcLensFlareNode* halo = NewFlare(halo_style, PickColour(m_class));
    halo->SetOptions(m_class <= last_hot_class ? hot_halo_options : halo_options);
    flare->AddChild(halo);
    AttachAvatar(flare);
}

void qcSun::DestroyAvatar()
{
    DeleteAvatar();
    delete m_p_sun_avatar;
    m_p_sun_avatar = nullptr;
    // The pointer is fetched before detaching so that the collider can still be deleted
    // afterwards.
    KiCollider* collider = Collider();
    DetachCollider();
    delete collider;
}

float qcSun::DistanceInRadii(const KcGenericVector<float>& v) const
{
    // Estimates the length without a square root: (300, 0, 400) sorts to 0, 300, 400 and gives 400
    // + 103.125 = 503.125, against a true 500.
    float c[3] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
    std::sort(c, c + 3);
    return (c[2] + 0.34375f * c[1] + 0.25f * c[0]) / Radius();
}

float qcSun::FlareIntensity(float d)
{
    // The pieces meet at their limits, 1 at 5 radii, 0.5 at 25, 0.15 at 75 and 0 at 125, so the
    // flare fades without a jump.
    if (d < 5) {
        return 1;
    }
    if (d <= 25) {
        return 0.5f + 0.025f * (25 - d);
    }
    if (d <= 75) {
        return 0.15f + 0.007f * (75 - d);
    }
    if (d <= 125) {
        return 0.003f * (125 - d);
    }
    return 0;
}

float qcSun::HaloAlpha(float d)
{
    // The halo becomes opaque at 125 radii, just where the flare's intensity reaches 0; at 50
    // radii its alpha is 0.4.
    if (d <= 0) {
        return 0;
    }
    return d > 125 ? 1.0f : 0.008f * d;
}

float qcSun::HaloIntensity(float d)
{
    // Falls in a straight line from 0.05 at no distance to 0 at 50000 radii, with 0.025 at 25000.
    const float a = d > 50000 ? 1.0f : 0.00002f * d;
    return 0.05f * (1 - a);
}

void qcSun::PlaceFlare(KcLensFlareNode& flare, const KcGenericVector<float>& v) const
{
    const KcGenericVector<float>& eye = KcGraphicsEngine::Instance().Camera().m_eye;
    KcGenericVector<float> u = v - eye;
    const float length = u.Length();
    // A sun practically at the eye has no usable direction; skipping the division avoids dividing
    // by zero and leaves the flare at the eye.
    if (length >= shortest_direction) {
        u = u / length;
    }
    flare.SetPosition(eye + u * flare_distance);
}

void qcSun::UpdateAvatar()
{
    KcGenericVector<float> v;
    // The subtraction runs in double precision and only the difference is narrowed to float, since
    // narrowing large coordinates first would lose detail.
    KMathChangePrecision(Position() - (World() ? World()->GraphicsFocus() : KcGenericVector<double>(KZero)), v);
    if (auto* flare = dynamic_cast<KcLensFlareNode*>(Avatar())) {
        PlaceFlare(*flare, v);
        const float d = DistanceInRadii(v);
        flare->SetIntensity(FlareIntensity(d));
        if (auto* halo = dynamic_cast<KcLensFlareNode*>(flare->FirstChildNode())) {
            halo->SetAlpha(HaloAlpha(d));
            halo->SetIntensity(HaloIntensity(d));
        }
    }
    if (m_p_sun_avatar) {
        m_p_sun_avatar->SetPosition(v);
    }
}
