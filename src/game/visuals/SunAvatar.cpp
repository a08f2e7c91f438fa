/*
 * Draws a sun as two counter-turning halo billboards followed by a shared planet model under a
 * shader of the sun's own. The constructors all end in Construct, which takes size, shader and
 * flare colour from the sun and registers the node with the planets avatar; the destructor undoes
 * this. Prepare turns the flares, and Build lets the node through only while planets are being
 * drawn.
 */
#include "game/visuals/SunAvatar.h"

#include <algorithm>
#include <cmath>

#include "engine/render/BillBoard.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Model.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/Shader.h"
#include "engine/render/Surface.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "game/universe/Sun.h"
#include "game/visuals/PlanetAvatar.h"
#include "game/visuals/PlanetProperties.h"
#include "game/visuals/PlanetsAvatar.h"

KM_DEFINE_CLASS(qcSunAvatar, KiSceneNode);

namespace
{
using E = KcGraphicsEngine;
using tVector = KiSceneNode::tVector;

// In units of the node's scale. It exceeds the larger flare's size factor, 1.3 * 1.05 = 1.365, so
// raising the flare constants means raising this too.
constexpr float bounding_radius = 1.4f;

// Between the class's two colours, as the sun's own colour is, but drawn from
// a generator of the class's own: drawing a sun must not move the game's
// random sequence, which a machine without a display would not move.
KcColour PickFlareColour(qcSun::eClass sun_class)
{
    // A class beyond the last one uses the last one's colours instead of reading past the table.
    const KcColour* colours = qcSun::m_colours[std::min<unsigned>(sun_class, qcSun::C_Count - 1)];
    KcRandom random(sun_class);
    return KcColour::LERP(colours[0], colours[1], random.Float(0.0f, 1.0f));
}

KiShader* MakeShader(qcSun::eClass sun_class)
{
    KiShader* shader = KiShader::Create();
    if (!shader) {
        return nullptr;
    }
    const qcPlanetProperties* properties = qcPlanetProperties::Instance();
    auto* layer = new KiShader::cLayer(KiShader::cLayer::O_R);
    layer->SetTint(KcColour(1.0f, 1.0f, 1.0f));
    layer->SetAlpha(1.0f);
    layer->Flags().Set(KiShader::cLayer::F_SelfIlluminated);
    layer->SetTexture(E::sTexture(properties ? properties->SunTexture(static_cast<int>(sun_class)) : nullptr,
                                  E::TA_Tile, E::TA_Tile, E::TF_Linear));
    shader->AddLayer(layer);
    return shader;
}
}  // namespace

qcSunAvatar::qcSunAvatar() : m_p_sun(new qcSun), m_owns_sun(true)
{
    Construct();
}

qcSunAvatar::qcSunAvatar(qcSun* sun) : m_p_sun(sun)
{
    Construct();
}

// m_owns_sun keeps its default of false, so the copy never deletes the shared sun; that sun has to
// stay alive for as long as the copy is in use.
qcSunAvatar::qcSunAvatar(const qcSunAvatar& other) : KiSceneNode(other), m_p_sun(other.m_p_sun)
{
    Construct();
}

qcSunAvatar::~qcSunAvatar()
{
    delete m_p_shader;
    if (qcPlanetsAvatar* planets = qcPlanetsAvatar::Instance()) {
        planets->RemovePlanet(this);
    }
    if (m_owns_sun) {
        delete m_p_sun;
    }
}

void qcSunAvatar::Construct()
{
    // A null sun is allowed and gives a unit scale and the default class.
    const float r = m_p_sun ? m_p_sun->Radius() : 1.0f;
    SetScale(tVector(r, r, r));
    SetRadius(bounding_radius);
    const qcSun::eClass sun_class = m_p_sun ? m_p_sun->Class() : qcSun::C_Default;
    m_p_shader = MakeShader(sun_class);
    m_flare_colours[0] = m_flare_colours[1] = PickFlareColour(sun_class);
    if (qcPlanetsAvatar* planets = qcPlanetsAvatar::Instance()) {
        planets->AddPlanet(this);
    }
}

void qcSunAvatar::Prepare()
{
    // Game time drives the angle; at this rate a full turn takes 600 seconds.
    m_flare_angle += KnTimeWin32::GameDeltaTimeSeconds() * flare_rate;
    if (m_p_sun) {
        m_p_sun->UpdateAvatar();
    }
    KiSceneNode::Prepare();
}

void qcSunAvatar::Build(KcSceneGraph& graph)
{
    // Outside the planets' own drawing the children are held back as well, not just this node.
    if (qcPlanetsAvatar::IsDrawingPlanets()) {
        graph.PushOntoDisplayList(this);
        KiSceneNode::Build(graph);
    }
}

void qcSunAvatar::DrawFlares(KcGraphicsEngine& engine)
{
    const qcPlanetProperties* properties = qcPlanetProperties::Instance();
    engine.Push(E::D_LocalToWorld);
    engine.SetTexture(E::sTexture(properties ? properties->SunHalo() : nullptr, E::TA_Tile, E::TA_Tile, E::TF_Linear));
    // Construct scales all three axes alike, so x stands for the sun's radius: a radius of 2 gives
    // flares of 2.6 and 2.73.
    const float s = flare_size * Scale().x;
    MarkTransformDirty();
    const tMatrix& orientation = WorldOrientation();
    const tVector y(orientation.m10, orientation.m11, orientation.m12);
    const E::sCamera& camera = engine.Camera();
    // The angle on screen of the node's y axis, measured from the camera's right. Both flares
    // start from it, and the flare angle is added to one and subtracted from the other.
    const float b = -std::atan2(y.Dot(camera.m_up), y.Dot(camera.m_right));
    const tVector& position = WorldPosition();
    KcBillBoard::Draw4x4(position, b + m_flare_angle, tVector(s, s, s), 1.0f, m_flare_colours[0], false, false);
    const float s2 = second_flare_scale * s;
    KcBillBoard::Draw4x4(position, b - m_flare_angle, tVector(s2, s2, s2), 1.0f, m_flare_colours[1], false, false);
    engine.Pop();
}

void qcSunAvatar::Render(KcGraphicsEngine& engine)
{
    // The flares come first and do not depend on the model: without properties or a KcModel for
    // this detail level, they are all that is drawn.
    DrawFlares(engine);
    const qcPlanetProperties* properties = qcPlanetProperties::Instance();
    auto* model = properties ? dynamic_cast<KcModel*>(properties->Model(QPlanetDetailLevel(this))) : nullptr;
    if (!model) {
        return;
    }
    // The global shader reaches beyond this node, so it is set just around the model's drawing and
    // cleared at once; left in place, it would carry over to surfaces drawn later.
    KiSurface::SetGlobalShader(m_p_shader);
    model->Render(engine);
    KiSurface::SetGlobalShader(nullptr);
}
