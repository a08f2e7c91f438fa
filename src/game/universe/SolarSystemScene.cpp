// The star system while it is the active world: its backdrop scene, the
// lights its suns set, nebula fog, and what it keeps when it goes quiet.
#include "game/core/PlayerSeat.h"
#include "game/universe/SolarSystem.h"

#include <cmath>

#include "engine/net/NetworkDevice.h"
#include "engine/render/AvatarLoader.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/LightNode.h"
#include "engine/utils/Registry.h"
#include "game/core/Ship.h"
#include "game/frontend/ScriptHooks.h"
#include "game/universe/Geography.h"
#include "game/universe/SimField.h"
#include "game/universe/Station.h"
#include "game/visuals/SceneryAvatars.h"

struct qcSolarSystem::sLighting
{
    KcColour m_light;
    KcColour m_fill;
    KcGenericVector<float> m_direction;
};

namespace
{
using tVector = KcGenericVector<float>;
using tPosition = KcGenericVector<double>;
using tMatrix = KcGenericMatrix3x3<float>;

constexpr unsigned backdrop_render_position = 3;
constexpr float near_plane = 0.1f;
constexpr float fog_start = 100.0f;
constexpr float far_per_fog_end = 1.1f;
// Distances from a sun in its radii: its own colour within the first, its
// light alone within the second, a share of the light up to the third.
constexpr double sun_colour_distance = 5;
constexpr double nearest_sun_distance = 50;
constexpr double farthest_sun_distance = 5000;

bool IsNetworkSession(bool server_only)
{
    const KiNetworkDevice* network = KiNetworkDevice::Instance();
    return network && (server_only ? network->IsServerSession() : network->IsInSession());
}

KcEnvelope Constant(float value)
{
    KcEnvelope envelope;
    envelope.AddKeyframe(0, value, false);
    return envelope;
}

KcLightNode* NewLight(const KcColour& colour, KcLightNode::sLight::eType type)
{
    auto* light = new KcLightNode;
    light->SetColour(colour);
    light->SetType(type);
    light->SetIntensity(Constant(1));
    return light;
}

// The light node named so below the root, when it is one.
KcLightNode* FindLight(const KiSceneNode& root, const char* name)
{
    const KiSceneNode* first = root.FirstChildNode();
    return first ? dynamic_cast<KcLightNode*>(first->FindChild(name)) : nullptr;
}

// Nebulae and the starfield keep the places their scenes give them.
void SetBackdropRenderPositions(KiSceneNode* root)
{
    KcArray<KiSceneNode*> pending;
    pending.Add(root);
    while (pending.Count() > 0) {
        KiSceneNode* node = pending[pending.Count() - 1];
        pending.SetSize(pending.Count() - 1);
        if (!dynamic_cast<qcNebulaAvatar*>(node) && !dynamic_cast<qcStarfieldAvatar*>(node)) {
            node->SetRenderPosition(backdrop_render_position);
        }
        for (KiSceneNode* child = node->FirstChildNode(); child; child = child->NextSiblingNode()) {
            pending.Add(child);
        }
    }
}

float Sum(const KcColour& colour)
{
    return colour.r + colour.g + colour.b;
}

KcColour Scaled(const KcColour& colour, float scale)
{
    return KcColour(colour.r * scale, colour.g * scale, colour.b * scale);
}

// 0 up to from, rising to 1 at to.
double Ramp(double d, double from, double to)
{
    return d <= from ? 0 : (d <= to ? (d - from) / (to - from) : 1);
}

// The direction as floats; (0, 0, 1) for none.
tVector Unit(const tPosition& v)
{
    const double length = v.Length();
    if (!(length > 0)) {
        return tVector(0, 0, 1);
    }
    return tVector(static_cast<float>(v.x / length), static_cast<float>(v.y / length),
                   static_cast<float>(v.z / length));
}

// A rotation whose z axis is the unit direction.
tMatrix AxisAlong(const tVector& z)
{
    const tVector up = std::fabs(z.y) < 0.9f ? tVector(0, 1, 0) : tVector(1, 0, 0);
    tVector x = up.Cross(z);
    x.Normalise();
    const tVector y = z.Cross(x);
    return tMatrix(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z);
}
}  // namespace

void qcSolarSystem::OnBecomeActive()
{
    const bool server = IsNetworkSession(true);
    if (!server) {
        BuildScene();
    }
    for (KcCompactArrayIterator<KiSim*> it = Sims(); !it.IsDone() && !server; it.Next()) {
        auto* geography = dynamic_cast<qcGeography*>(it.Current());
        if (geography && !dynamic_cast<qcStation*>(geography)) {
            geography->CreateAvatar();
        }
    }
    if (!IsNetworkSession(false)) {
        QRunScriptHooks("System", "enter");
    }
}

// The backdrop is the system's path under the scheme "lws"; without one, an
// empty scene lit by a white star light and a magenta fill.
void qcSolarSystem::BuildScene()
{
    DeleteScene();
    const KcString path = Name();
    KcAvatarLoader loader;
    m_p_scene_root =
        path.Length() > 3 ? loader.Load("lws" + path.Right(path.Length() - 3), false, true, true) : nullptr;
    if (m_p_scene_root) {
        m_p_star_light = FindLight(*m_p_scene_root, "<star>");
        m_p_fill_light = FindLight(*m_p_scene_root, "<fill>");
    } else {
        m_p_scene_root = new KcSceneNode;
        m_p_star_light = NewLight(KcColour(1.0f, 1.0f, 1.0f), KcLightNode::sLight::LT_Directional2);
        m_p_fill_light = NewLight(KcColour(1.0f, 0.0f, 1.0f), KcLightNode::sLight::LT_Directional);
        m_p_scene_root->AddChild(m_p_star_light);
        m_p_scene_root->AddChild(m_p_fill_light);
    }
    if (m_p_star_light) {
        m_p_star_light->SetType(KcLightNode::sLight::LT_Directional2);
    }
    TakeLight(m_p_star_light, m_star_colour);
    TakeLight(m_p_fill_light, m_fill_colour);
    SetBackdropRenderPositions(m_p_scene_root);
    LeaveNebula();
}

// The light leaves the scene, its children staying in its place, and gives
// the system its colour at full intensity.
void qcSolarSystem::TakeLight(KcLightNode* light, KcColour& colour)
{
    if (!light) {
        return;
    }
    KcTree* parent = light->Parent();
    while (KcTree* child = light->FirstChild()) {
        child->AttachToParent(parent);
    }
    light->AttachToParent(nullptr);
    colour = Scaled(light->Colour(), light->Intensity().GetValue(0));
    light->SetIntensity(Constant(1));
    light->SetColour(colour);
}

void qcSolarSystem::ResetFields()
{
    if (qcAsteroidField* asteroids = qcAsteroidField::Instance()) {
        asteroids->Reset();
    }
    if (qcDebrisField* debris = qcDebrisField::Instance()) {
        debris->Reset();
    }
}

namespace
{
// The player's ship and sims never culled leave the tree of a sim that is
// deleted with what it carries; they stay where they are.
void ReleaseKept(KiSim& sim, const KiSim* player_ship)
{
    const KiSim::tChildArray& children = sim.Children();
    for (unsigned i = children.Count(); i-- > 0;) {
        KiSim* child = children[i];
        if (child->IsWeaklyParented()) {
            continue;
        }
        if (child == player_ship || child->IsSimFlagSet(KiSim::sim_non_cullable)) {
            child->DetachFromParent();
        } else {
            ReleaseKept(*child, player_ship);
        }
    }
}
}  // namespace

void qcSolarSystem::OnBecomeInactive()
{
    if (!IsNetworkSession(false)) {
        QRunScriptHooks("System", "exit");
    }
    DeleteRegions();
    ResetFields();
    const KiSim* player_ship = qiPlayerSeat::FlownShip();
    // By id: a sim deleted with the root that carried it is looked up no more.
    KcArray<unsigned> ids;
    for (KcCompactArrayIterator<KiSim*> it = Sims(); !it.IsDone(); it.Next()) {
        ids.Add(it.Current()->ID());
    }
    for (const unsigned id : ids) {
        auto* sim = dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(id));
        // A sim removed with its root is no longer here.
        if (!sim || !ContainsSim(sim)) {
            continue;
        }
        if (auto* geography = dynamic_cast<qcGeography*>(sim)) {
            geography->DestroyAvatar();
        } else if (!sim->IsSimFlagSet(KiSim::sim_non_cullable) && !sim->Root()->IsSimFlagSet(KiSim::sim_non_cullable)) {
            if (sim == player_ship) {
                RemoveSim(sim);
                continue;
            }
            ReleaseKept(*sim, player_ship);
            RemoveSim(sim);
            // As the world's cull does: what the sim carries goes with it.
            sim->SetSimFlag(KiSim::sim_culled);
            delete sim;
        }
    }
    LeaveNebula();
    DeleteScene();
}

void qcSolarSystem::DeleteScene()
{
    delete m_p_scene_root;
    delete m_p_star_light;
    delete m_p_fill_light;
    m_p_scene_root = nullptr;
    m_p_star_light = nullptr;
    m_p_fill_light = nullptr;
}

void qcSolarSystem::Render(KiSim* /*viewpoint*/)
{
    SetFogAndClip();
    const tVector eye = KcGraphicsEngine::Instance().Camera().m_eye;
    if (m_p_scene_root) {
        m_p_scene_root->SetPosition(eye);
    }
    if (qcCloudAvatar* cloud = qcCloudAvatar::Instance()) {
        cloud->SetPosition(eye);
    }
    PlaceLights(Lighting(eye));
    FillSceneGraph(eye);
}

void qcSolarSystem::SetFogAndClip() const
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    float far_plane = m_far_clip;
    if (m_nebula_opacity > 0) {
        const float o = m_nebula_opacity;
        KcGraphicsEngine::sFogParameters fog;
        fog.m_r = m_nebula_colour.r;
        fog.m_g = m_nebula_colour.g;
        fog.m_b = m_nebula_colour.b;
        fog.m_start = fog_start;
        fog.m_end = (1 - o) * far_plane + o * m_nebula_fog_distance;
        engine.SetFogParameters(fog);
        engine.EnableFog(true);
        far_plane = far_per_fog_end * fog.m_end;
    } else {
        engine.EnableFog(false);
    }
    engine.SetClipPlanes(near_plane, far_plane);
}

// The nearest sun within 50 radii lights the system alone, in its own
// colour from 5 radii in; otherwise every sun within 5000 radii has a share
// of the direction and the centre of the system takes the rest.
qcSolarSystem::sLighting qcSolarSystem::Lighting(const tVector& eye) const
{
    const tPosition camera = GraphicsFocus() + tPosition(eye.x, eye.y, eye.z);
    const sSun* nearest = nullptr;
    double nearest_distance = nearest_sun_distance;
    for (const sSun& sun : m_suns) {
        const double d = (sun.m_position - camera).Length() / sun.m_radius;
        if (d < nearest_distance) {
            nearest = &sun;
            nearest_distance = d;
        }
    }
    sLighting lighting{m_star_colour, m_fill_colour, tVector(0, 0, 1)};
    float target = Sum(m_star_colour);
    if (nearest) {
        if (nearest_distance > 1) {
            lighting.m_direction = Unit(nearest->m_position - camera);
        }
        const double u = Ramp(nearest_distance, sun_colour_distance, nearest_sun_distance);
        const auto w = static_cast<float>((1 - u) * (1 - u));
        lighting.m_light = KcColour::LERP(m_star_colour, nearest->m_colour, w);
        lighting.m_fill = Scaled(m_fill_colour, 1 - w);
        target += 1 - w;
    } else {
        lighting.m_direction = SharedDirection(camera);
    }
    if (Sum(lighting.m_light) > 0) {
        lighting.m_light = Scaled(lighting.m_light, target / Sum(lighting.m_light));
    }
    lighting.m_light = KcColour::LERP(lighting.m_light, m_nebula_colour, m_nebula_opacity);
    lighting.m_fill = KcColour::LERP(lighting.m_fill, m_nebula_colour, m_nebula_opacity);
    return lighting;
}

// Each sun's direction weighted by how near it is, the centre's taking what
// the suns leave of a whole.
KcGenericVector<float> qcSolarSystem::SharedDirection(const tPosition& camera) const
{
    tPosition sum(KZero);
    double weights = 0;
    for (const sSun& sun : m_suns) {
        const tPosition offset = sun.m_position - camera;
        const double weight = 1 - Ramp(offset.Length() / sun.m_radius, nearest_sun_distance, farthest_sun_distance);
        sum += offset * (weight / offset.Length());
        weights += weight;
    }
    if (weights < 1) {
        const tPosition centre = m_p_system_centre ? m_p_system_centre->Position() : tPosition(KZero);
        const tPosition towards = centre - camera;
        const double length = towards.Length();
        if (length > 0) {
            sum += towards * ((1 - weights) / length);
        }
    }
    return Unit(sum);
}

void qcSolarSystem::PlaceLights(const sLighting& lighting)
{
    m_sun_direction = -lighting.m_direction;
    if (m_p_star_light) {
        m_p_star_light->SetOrientation(AxisAlong(m_sun_direction));
        m_p_star_light->SetColour(lighting.m_light);
    }
    if (m_p_fill_light) {
        m_p_fill_light->SetOrientation(AxisAlong(lighting.m_direction));
        m_p_fill_light->SetColour(lighting.m_fill);
    }
}

void qcSolarSystem::FillSceneGraph(const tVector& eye)
{
    KcSceneGraph& graph = SceneGraph();
    graph.Begin();
    graph.Add(m_p_fill_light);
    graph.Add(m_p_star_light);
    if (m_nebula_opacity < 1) {
        graph.Add(m_p_scene_root);
        graph.Add(qcPlanetsAvatar::Instance());
    }
    qcCloudAvatar* cloud = qcCloudAvatar::Instance();
    if (m_nebula_opacity > 0 && cloud) {
        cloud->SetDensity(m_nebula_opacity);
        graph.Add(cloud);
    }
    graph.Add(qcCockpitAvatar::Instance());
    for (KiSceneNode* field : m_particle_fields) {
        field->SetPosition(eye);
        graph.Add(field);
    }
    KcWorld::Render(nullptr);
    graph.End();
}
