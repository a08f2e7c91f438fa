/*
 * Ages a two-quad billboard effect and draws it at a strength that falls with age.
 * OnPropertiesChanged turns the texture name into an image, Prepare adds the frame's game time to
 * the age, Build queues the node if it is in view, and Render derives the alpha from age and
 * lifetime. The random axis picked at construction gives each instance a starting angle of its
 * own.
 */
#include "game/visuals/ShockwaveAvatar.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/BillBoard.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneGraph.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "game/visuals/SfxTexture.h"

KM_DEFINE_CLASS(qcShockwaveAvatar, KiSceneNode);

KM_BEGIN_PROPERTIES(qcShockwaveAvatar)
KM_RW_PROPERTY(qcShockwaveAvatar, m_texture, "texture", KtString),
    KM_RW_PROPERTY(qcShockwaveAvatar, m_lifetime, "lifetime", KtFloat),
    KM_END_PROPERTIES(qcShockwaveAvatar, KiSceneNode);

namespace
{
typedef KcGraphicsEngine E;

// One turn of the two quads every 100 seconds of game time.
float Spin()
{
    // Game time is in milliseconds, and only the fraction of a turn is kept: 250000 ms is 2.5
    // turns, which returns pi. The double holds the precision until the whole turns are gone.
    const double turns = KnTimeWin32::GameTime() * 0.00001;
    return static_cast<float>((turns - std::floor(turns)) * 2 * std::numbers::pi);
}
}  // namespace

qcShockwaveAvatar::qcShockwaveAvatar() : m_axis(KnRandom::UnitVector())
{
    SetRenderPosition(shockwave_render_position);
    SetRadius(1);
}

qcShockwaveAvatar::qcShockwaveAvatar(const qcShockwaveAvatar& other)
    : KiSceneNode(other), m_texture(other.m_texture), m_lifetime(other.m_lifetime), m_image(other.m_image),
      m_axis(KnRandom::UnitVector())
{}

qcShockwaveAvatar::~qcShockwaveAvatar() = default;

void qcShockwaveAvatar::OnPropertiesChanged()
{
    m_image = QSfxTexture(m_texture);
}

float qcShockwaveAvatar::Intensity() const
{
    // Written so that a lifetime that is not a number gives 0 too.
    if (!(m_lifetime > 0)) {
        return 0;
    }
    // With a lifetime of 2 and an age of 0.5 this is 0.75 * 0.6 = 0.45. Past the lifetime the
    // product is negative, and the clamp holds it at 0.
    return std::clamp((1 - m_age / m_lifetime) * birth_intensity, 0.0f, 1.0f);
}

void qcShockwaveAvatar::Prepare()
{
    m_age += KnTimeWin32::GameDeltaTimeSeconds();
    KiSceneNode::Prepare();
}

void qcShockwaveAvatar::Build(KcSceneGraph& graph)
{
    if (DoIsVisible(WorldRadius())) {
        graph.PushOntoDisplayList(this);
    }
    KiSceneNode::Build(graph);
}

void qcShockwaveAvatar::Render(KcGraphicsEngine& engine)
{
    static const E::sPolygonState state(E::C_None, E::B_AlphaPlusOne, E::ZT_Less, false, false,
                                        E::sTexture(nullptr, E::TA_Clamp, E::TA_Clamp, E::TF_Linear));
    // What draws next finds the polygon state and transform it left.
    engine.Push(E::D_PolygonGroup | E::D_LocalToWorld);
    engine.SetPolygonState(state);
    // The static state is shared by all instances and carries a null texture, so each node's own
    // image has to be set after it.
    engine.SetTextureImage(m_image.Get());
    const float spin = Spin();
    const E::sCamera& camera = engine.Camera();
    const float angle = -std::atan2(m_axis.Dot(camera.m_up), m_axis.Dot(camera.m_right));
    const float intensity = Intensity();
    const float radius = WorldRadius();
    const tVector size(radius, radius, radius);
    const tVector position = WorldPosition();
    const KcColour white(1.0f, 1.0f, 1.0f);
    KcBillBoard::Draw4x4(position, angle + spin, size, intensity, white, true, true);
    KcBillBoard::Draw4x4(position, angle - spin, size, intensity, white, true, true);
    engine.Pop();
}
