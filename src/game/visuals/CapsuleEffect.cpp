/*
 * Cuts a jumping ship away at a glowing disc that sweeps along it. Attach puts the sim's avatar
 * under a clip plane inside a wrapper and adds the disc; Detach and Unwrap undo this. The disc's
 * Ratio, taken from the distance the sim has travelled, drives it all: Update uses it to end the
 * entry, Prepare to place disc and plane, Render to pick the brightness. SetState starts a state
 * and measures from the sim's position at that moment. Wrappers of subsims copy the plane of the
 * jumping sim's wrapper, and the discs hold textures, sounds and feedback in common by a count of
 * users.
 */
#include "game/visuals/CapsuleEffect.h"

#include <algorithm>

#include "engine/app/ForceFeedback.h"
#include "engine/render/ClipPlaneNode.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/LensFlareNode.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/SoundNode.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/world/Subsim.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/core/ThrusterSim.h"
#include "game/universe/CapsuleSpace.h"
#include "game/visuals/GlowDisc.h"
#include "game/visuals/SharedTextures.h"

KM_DEFINE_CLASS(qcCapsuleEffectNode, KiSceneNode);
KM_DEFINE_CLASS(qcCapsuleEntryBlankAvatar, KiSceneNode);

KcString qcCapsuleEntryBlankAvatar::m_sound_url("ini:/audio/sfx/capsule_entry");
KcString qcCapsuleEntryBlankAvatar::m_sound_tunnel_url("ini:/audio/sfx/capsule_tunnel");
KcString qcCapsuleEntryBlankAvatar::m_feedback_url("ini:/forcefeedback/capsule_entry");

KM_BEGIN_PROPERTIES(qcCapsuleEntryBlankAvatar)
KM_STATIC_PROPERTY(qcCapsuleEntryBlankAvatar::m_sound_url, "sound_url", KtString),
    KM_STATIC_PROPERTY(qcCapsuleEntryBlankAvatar::m_sound_tunnel_url, "sound_tunnel_url", KtString),
    KM_STATIC_PROPERTY(qcCapsuleEntryBlankAvatar::m_feedback_url, "feedback_url", KtString),
    KM_END_PROPERTIES(qcCapsuleEntryBlankAvatar, KiSceneNode);

namespace
{
typedef KcGraphicsEngine E;
using tVector = KiSceneNode::tVector;
using tMatrix = KiSceneNode::tMatrix;

const KcString hide_channel("hide");

// What every disc shares: the glow's texture, the two sound templates and
// the force feedback, made with the first disc and let go with the last.
struct sShared
{
    qcSharedTextures<1> m_textures{{qcCapsuleEntryBlankAvatar::texture_url}};
    KiSceneNode* m_p_entry_sound = nullptr;
    KiSceneNode* m_p_tunnel_sound = nullptr;
    KcForceFeedback* m_p_feedback = nullptr;

    // The texture's user count serves for the sounds and the feedback too, so it is tested before
    // it is raised. The URLs are read only here: a changed one takes effect once the last disc has
    // gone and a new one is made.
    void Acquire()
    {
        if (m_textures.Users() == 0) {
            m_p_entry_sound = KiSceneNode::Create(qcCapsuleEntryBlankAvatar::m_sound_url);
            m_p_tunnel_sound = KiSceneNode::Create(qcCapsuleEntryBlankAvatar::m_sound_tunnel_url);
            m_p_feedback = KcForceFeedback::Create(qcCapsuleEntryBlankAvatar::m_feedback_url);
        }
        m_textures.Acquire();
    }
    void Release()
    {
        // The count drops first, so that the last user finds it at zero.
        m_textures.Release();
        if (m_textures.Users() == 0) {
            delete m_p_entry_sound;
            delete m_p_tunnel_sound;
            delete m_p_feedback;
            // Cleared so that EntrySound and TunnelSound return null between the last disc and the
            // next first one, not a deleted node.
            m_p_entry_sound = m_p_tunnel_sound = nullptr;
            m_p_feedback = nullptr;
        }
    }
};

sShared& Shared()
{
    // Empty once the last node has gone, so that nothing is left to free
    // when the game library is unloaded.
    static sShared shared;
    return shared;
}

// The template stays with the shared set and the parent gets a copy of its own; without a template
// nothing is added.
void AddClone(KiSceneNode& parent, const KiSceneNode* sound)
{
    if (sound) {
        parent.AddChild(sound->Clone());
    }
}

void PlayFeedback()
{
    if (KcForceFeedback* feedback = Shared().m_p_feedback) {
        feedback->Play(1, 1, KcGenericVector<float>(0, 0, 0));
    }
}

// Linear keys at times from the first in single-precision steps of 0.1,
// with values drawn between the bounds; the time of the step after them.
float AddRandomKeys(KcEnvelope& envelope, float first, unsigned count, float low, float high)
{
    float t = first;
    for (unsigned i = 0; i < count; ++i, t += 0.1f) {
        envelope.AddKeyframe(t, KRandomRange(low, high), false);
    }
    return t;
}

template<class T>
T* ChildOf(const KiSceneNode& parent)
{
    // Looks at direct children only, and the first match in their order wins.
    for (KiSceneNode* child = parent.FirstChildNode(); child; child = child->NextSiblingNode()) {
        if (auto* found = dynamic_cast<T*>(child)) {
            return found;
        }
    }
    return nullptr;
}

KcClipPlaneNode* ClipOf(const KiSceneNode* wrapper)
{
    // Accepts null, because EnableClip passes on whatever Wrapper returns.
    return wrapper ? ChildOf<KcClipPlaneNode>(*wrapper) : nullptr;
}
}  // namespace

// ---- The wrapper ----

KcClipPlaneNode* qcCapsuleEffectNode::ClipPlane() const
{
    return ClipOf(this);
}

qcCapsuleEffectNode* qcCapsuleEffectNode::Attach(qiSim& sim)
{
    KiSceneNode* avatar = sim.Avatar();
    if (!avatar) {
        return nullptr;
    }
    // The channel moves up a level: it leaves the avatar here, goes onto the wrapper at the end,
    // and Detach puts it back on the avatar.
    avatar->RemoveChannel(hide_channel);
    auto* wrapper = new qcCapsuleEffectNode();
    // The wrapper takes over the avatar's transform before the avatar's is reset, so the ship
    // stays where it was and the disc shares its frame.
    wrapper->SetTransform(avatar->Position(), avatar->Orientation(), avatar->Scale());
    avatar->SetTransform(tVector(0, 0, 0), tMatrix(KIdentity), tVector(1, 1, 1));
    auto* clip = new KcClipPlaneNode();
    clip->Enable(true);
    clip->AddChild(avatar);

    auto* disc = new qcCapsuleEntryBlankAvatar(sim);
    KcEnvelope brightness;
    // Render reads these keys at the disc's Ratio, so the glow grows from nothing, flickers, and
    // is gone again after one length of travel.
    brightness.AddKeyframe(0, 0, false);
    // 0.2 to 0.8: seven steps of 0.1 pass 0.9 in single precision.
    AddRandomKeys(brightness, 0.2f, 7, 0.7f, 1.0f);
    brightness.AddKeyframe(1, 0, false);
    disc->SetBrightness(brightness);

    wrapper->AddChild(clip);
    wrapper->AddChild(disc);
    // SetState plays nothing when an entry begins, so the entry's feedback and sound are started
    // here; for the exit SetState does both.
    if (qiPlayerSeat::FlownShip() == static_cast<KiSim*>(&sim)) {
        PlayFeedback();
    }
    AddClone(*wrapper, Shared().m_p_entry_sound);
    disc->SetState(qcCapsuleEntryBlankAvatar::S_Entry);
    wrapper->AddChannel(hide_channel, 0);
    return wrapper;
}

qcCapsuleEffectNode* qcCapsuleEffectNode::AttachToSubsim(const KiSim& sim, KiSceneNode* node, const KcSubsim* subsim)
{
    if (!node) {
        return nullptr;
    }
    auto* wrapper = new qcCapsuleEffectNode();
    wrapper->m_owner_sim = sim.ID();
    wrapper->m_p_subsim = subsim;
    auto* clip = new KcClipPlaneNode();
    // The node's scale is kept on the clip plane, but its position and orientation are dropped:
    // Unwrap later gives it those the wrapper has by then.
    clip->SetTransform(tVector(0, 0, 0), tMatrix(KIdentity), node->Scale());
    node->SetTransform(tVector(0, 0, 0), tMatrix(KIdentity), tVector(1, 1, 1));
    wrapper->AddChild(clip);
    clip->AddChild(node);
    return wrapper;
}

void qcCapsuleEffectNode::Detach(KiSim& sim)
{
    KiSceneNode* wrapper = sim.Avatar();
    if (!dynamic_cast<qcCapsuleEffectNode*>(wrapper) || !ClipOf(wrapper)) {
        return;
    }
    // The sim must let go first, since Unwrap deletes the wrapper it points to.
    sim.DetachAvatar();
    if (KiSceneNode* avatar = Unwrap(wrapper)) {
        avatar->AddChannel(hide_channel, 0);
        sim.AttachAvatar(avatar);
    }
}

KiSceneNode* qcCapsuleEffectNode::Unwrap(KiSceneNode* node)
{
    KcClipPlaneNode* clip = dynamic_cast<qcCapsuleEffectNode*>(node) ? ClipOf(node) : nullptr;
    if (!clip) {
        return nullptr;
    }
    // The wrapped node takes back the place its wrapper and clip plane held.
    KiSceneNode* wrapped = clip->FirstChildNode();
    if (wrapped) {
        // Taken out of the tree before the wrapper is deleted, so that the node outlives it.
        clip->RemoveChild(wrapped);
        const tVector& scale = node->Scale();
        const tVector& clip_scale = clip->Scale();
        // Attach leaves the scale on the wrapper and AttachToSubsim on the clip plane; the product
        // restores it in both cases. A node scaled by 2 comes back as 2 * 1 or 1 * 2.
        wrapped->SetTransform(node->Position(), node->Orientation(),
                              tVector(scale.x * clip_scale.x, scale.y * clip_scale.y, scale.z * clip_scale.z));
    }
    delete node;
    return wrapped;
}

qcCapsuleEntryBlankAvatar* qcCapsuleEffectNode::EntryBlank(KiSceneNode* node)
{
    // Null for a subsim's wrapper, which has no disc, so SetEntryBlankState does nothing there and
    // IsRunning is false.
    return dynamic_cast<qcCapsuleEffectNode*>(node) ? ChildOf<qcCapsuleEntryBlankAvatar>(*node) : nullptr;
}

void qcCapsuleEffectNode::SetEntryBlankState(KiSceneNode* node, unsigned state)
{
    if (qcCapsuleEntryBlankAvatar* disc = EntryBlank(node)) {
        disc->SetState(state);
    }
}

bool qcCapsuleEffectNode::IsRunning(KiSceneNode* node)
{
    qcCapsuleEntryBlankAvatar* disc = EntryBlank(node);
    if (!disc || disc->State() == qcCapsuleEntryBlankAvatar::S_Transit) {
        return false;
    }
    // On exit SetState hangs the sound on the disc, where this finds it; on entry the sound hangs
    // on the wrapper, and only the Ratio below counts.
    auto* sound = dynamic_cast<KcSoundNode*>(disc->FirstChildNode());
    if (sound && sound->IsPlaying()) {
        return true;
    }
    const float r = disc->Ratio();
    if (r >= 0 && r <= 1) {
        return true;
    }
    // The effect is over, so asking also clears away the finished sound.
    delete sound;
    return false;
}

void qcCapsuleEffectNode::UpdatePlane()
{
    KcClipPlaneNode* clip = ClipPlane();
    qcCapsuleEntryBlankAvatar* disc = clip ? EntryBlank(this) : nullptr;
    if (!disc) {
        return;
    }
    // Recomputed here, not cached: a subsim's wrapper asks before this
    // wrapper's own pass has run.
    tVector position;
    tMatrix orientation;
    FindWorldPosition(position);
    FindWorldOrientation(orientation);
    // With a length of 200 the plane starts 100 ahead of the wrapper's origin, reaches it at Ratio
    // 0.5 and ends 100 behind at Ratio 1. The disc's Prepare uses the same formula; change both
    // together, or the cut and the glow drift apart.
    tVector offset(0, 0, disc->Length() * (0.5f - disc->Ratio()));
    offset *= orientation;
    // The inverse of a rotation is its transpose, so the third column here holds the wrapper's z
    // axis. Negating that column turns the plane round, so that an entry cuts the opposite side
    // from an exit.
    tMatrix normal = orientation.Inverse();
    if (disc->State() == qcCapsuleEntryBlankAvatar::S_Entry) {
        normal.m02 = -normal.m02;
        normal.m12 = -normal.m12;
        normal.m22 = -normal.m22;
    }
    clip->SetPlane(position + offset, normal);
}

void qcCapsuleEffectNode::Prepare()
{
    KiSceneNode::Prepare();
    KcClipPlaneNode* clip = ClipPlane();
    // An owner id of 0 marks the sim's own wrapper, which works out its plane from its disc.
    if (!m_owner_sim) {
        UpdatePlane();
        return;
    }
    auto* sim = dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(m_owner_sim));
    auto* main = sim ? dynamic_cast<qcCapsuleEffectNode*>(sim->Avatar()) : nullptr;
    KcClipPlaneNode* main_clip = main ? main->ClipPlane() : nullptr;
    // If the sim has gone or no longer wears a wrapper, the plane stays as it was last set.
    if (!main_clip || !clip) {
        return;
    }
    // Only the plane: preparing the whole avatar again would age its
    // animations twice in the frame.
    main->UpdatePlane();
    // Copied as well as the plane, since the disc switches only the clip plane of its own wrapper.
    clip->Enable(main_clip->Enabled());
    clip->SetPlane(main_clip->Plane());
}

// ---- The disc ----

qcCapsuleEntryBlankAvatar::qcCapsuleEntryBlankAvatar()
{
    SetRenderPosition(disc_render_position);
    SetRadius(1);
    Shared().Acquire();
}

// Delegating takes the share of the common resources exactly once, to match the one Release in the
// destructor.
qcCapsuleEntryBlankAvatar::qcCapsuleEntryBlankAvatar(qiSim& sim) : qcCapsuleEntryBlankAvatar()
{
    m_sim = sim.ID();
    SetRadius(sim.Radius());
    MakeFlare();
    if (const auto* thruster = dynamic_cast<const qiThrusterSim*>(&sim)) {
        m_width = thruster->Width();
        m_height = thruster->Height();
        // This length is the distance the sim must travel for a full sweep, and is never less than
        // the bounds radius.
        m_length = std::max(sim.BoundsRadius(), thruster->Length());
    } else {
        m_width = m_height = m_length = sim.BoundsRadius();
    }
    m_jump_point = sim.Position();
    m_p_world = sim.World();
}

qcCapsuleEntryBlankAvatar::qcCapsuleEntryBlankAvatar(const qcCapsuleEntryBlankAvatar& other)
    : KiSceneNode(other), m_state(other.m_state), m_brightness(other.m_brightness), m_width(other.m_width),
      m_height(other.m_height), m_length(other.m_length)
{
    // The copy counts as a user of its own, because its destructor releases one.
    Shared().Acquire();
}

qcCapsuleEntryBlankAvatar::~qcCapsuleEntryBlankAvatar()
{
    // The flare is no child of the disc, so it has to be deleted by hand.
    delete m_p_flare;
    Shared().Release();
}

KiTextureImage* qcCapsuleEntryBlankAvatar::Texture()
{
    return Shared().m_textures.Image(0);
}

const KiSceneNode* qcCapsuleEntryBlankAvatar::EntrySound()
{
    return Shared().m_p_entry_sound;
}

const KiSceneNode* qcCapsuleEntryBlankAvatar::TunnelSound()
{
    return Shared().m_p_tunnel_sound;
}

void qcCapsuleEntryBlankAvatar::MakeFlare()
{
    m_p_flare = new KcLensFlareNode();
    m_p_flare->SetStyle(2);
    m_p_flare->SetOptions(11);
    m_p_flare->SetColour(KcColour(1.0f, 1.0f, 1.0f));
    m_p_flare->SetNominalDistance(100);
    m_p_flare->SetAnamorphicDistortion(5);
    KcEnvelope intensity;
    // The inner call runs first: it adds ten keys from 0 to about 0.9 and returns a time of about
    // 1, where this last key brings the intensity down to 0.
    intensity.AddKeyframe(AddRandomKeys(intensity, 0, 10, 0.8f, 1.2f), 0, false);
    m_p_flare->SetIntensity(intensity);
}

KiSim* qcCapsuleEntryBlankAvatar::Sim() const
{
    return m_sim ? dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(m_sim)) : nullptr;
}

bool qcCapsuleEntryBlankAvatar::IsPlayers() const
{
    const KiSim* sim = Sim();
    return sim && sim == qiPlayerSeat::FlownShip();
}

qcCapsuleEffectNode* qcCapsuleEntryBlankAvatar::Wrapper() const
{
    return dynamic_cast<qcCapsuleEffectNode*>(ParentNode());
}

void qcCapsuleEntryBlankAvatar::EnableClip(bool enable) const
{
    if (KcClipPlaneNode* clip = ClipOf(Wrapper())) {
        clip->Enable(enable);
    }
}

float qcCapsuleEntryBlankAvatar::Ratio()
{
    const KiSim* sim = Sim();
    if (!sim || m_length == 0) {
        return 0;
    }
    // Positions in two worlds cannot be compared, so a change of world starts the measurement
    // again from where the sim is now.
    if (sim->World() != m_p_world) {
        m_jump_point = sim->Position();
        m_p_world = sim->World();
    }
    // Both sides are squared, so the value grows slowly at first: with a length of 200, 100
    // travelled gives 10000 / 40000 = 0.25, not 0.5.
    return static_cast<float>((m_jump_point - sim->Position()).LengthSquared() / (double(m_length) * m_length));
}

void qcCapsuleEntryBlankAvatar::Update()
{
    if (m_done) {
        return;
    }
    switch (m_state) {
    case S_Entry:
        if (Ratio() > 1) {
            qcCapsuleSpace* space = qcCapsuleSpace::Instance();
            // The capsule space may refuse; the disc then stays in the entry state, and since
            // m_done is set either way it does not ask again until the next SetState.
            if (space && space->OnEffectEnter()) {
                EnableClip(false);
                SetState(S_Transit);
            }
            m_done = true;
        }
        break;
    case S_Exit:
        EnableClip(true);
        if (qcCapsuleSpace* space = qcCapsuleSpace::Instance()) {
            space->OnEffectExit();
        }
        m_done = true;
        break;
    default:
        EnableClip(false);
        m_done = true;
        break;
    }
}

void qcCapsuleEntryBlankAvatar::SetState(unsigned state)
{
    qcCapsuleEffectNode* wrapper = Wrapper();
    // The tunnel sound goes on the wrapper, not the disc, and is found again by its type when the
    // exit begins.
    if (m_state == S_Entry && state == S_Transit && wrapper) {
        AddClone(*wrapper, Shared().m_p_tunnel_sound);
    } else if (m_state == S_Transit && state == S_Exit) {
        if (wrapper) {
            delete ChildOf<KcLoopSoundNode>(*wrapper);
        }
        if (IsPlayers()) {
            PlayFeedback();
        }
        AddClone(*this, Shared().m_p_entry_sound);
    }
    m_state = state;
    if (const KiSim* sim = Sim()) {
        // Must come before Update, which would otherwise test the entry against the distance
        // travelled in the former state.
        m_jump_point = sim->Position();
    }
    Update();
    m_done = false;
}

void qcCapsuleEntryBlankAvatar::Prepare()
{
    // Set before the base class's pass, so that the pass works with this frame's place.
    SetPosition(tVector(0, 0, m_length * (0.5f - Ratio())));
    KiSceneNode::Prepare();
}

void qcCapsuleEntryBlankAvatar::Build(KcSceneGraph& graph)
{
    // In transit the disc's children are left out of the graph as well.
    if (m_state == S_Transit) {
        return;
    }
    graph.PushOntoDisplayList(this);
    KiSceneNode::Build(graph);
}

void qcCapsuleEntryBlankAvatar::DrawFlareSprite(KcGraphicsEngine& engine, float half) const
{
    KiTextureImage* texture = nullptr;
    const KcLensFlareNode::sTexCoord* corners = nullptr;
    KcLensFlareNode::GetStyleTexture(3, texture, corners);
    static const E::sPolygonState state(E::C_None, E::B_OnePlusOne, E::ZT_LessEqual, false, false,
                                        E::sTexture(nullptr, E::TA_Clamp, E::TA_Clamp, E::TF_Linear));
    // The static state has no image; the texture goes into a copy, so the shared one stays as it
    // is.
    E::sPolygonState polygon = state;
    polygon.m_texture.SetImage(texture);
    engine.SetPolygonState(polygon);
    engine.SetColour(1, 1, 1);
    engine.SetAlpha(1);
    const float xs[] = {half, -half, half, -half};
    const float ys[] = {half, half, -half, -half};
    engine.Begin(E::PT_TriangleStrip);
    for (unsigned i = 0; i < 4; ++i) {
        engine.SetTexCoord(corners[i].m_u, corners[i].m_v);
        engine.AddVertex(xs[i], ys[i], 0);
    }
    engine.End();
}

void qcCapsuleEntryBlankAvatar::Render(KcGraphicsEngine& engine)
{
    const float r = Ratio();
    const float s = std::max(m_width, m_height);
    const float b = m_brightness.GetValue(r);
    engine.SetTransform(WorldTransform());
    // Only a disc made for a sim has a flare. As it has no parent, its transform, time and colour
    // are set by hand for each drawing.
    if (m_p_flare) {
        m_p_flare->SetOptions(11);
        m_p_flare->SetTransform(WorldPosition(), WorldOrientation(), tVector(s / 128, s / 128, s / 128));
        m_p_flare->SetAnamorphicDistortion(5 * b);
        m_p_flare->SetTime(r);
        m_p_flare->SetColour(KcColour(0.3f, 0.3f, 0.3f));
        m_p_flare->MarkTransformDirty();
        m_p_flare->Render(engine);
        // The sprite and the glow are laid out in the disc's own space, so its transform is set
        // again after the flare has drawn.
        engine.SetTransform(WorldTransform());
    }
    // Sizes follow the larger side and the brightness: a ship 64 by 32 at brightness 0.8 gets a
    // sprite reaching 10 * 0.8 * 64 = 512 each way and a glow size of 128. At brightness 0 both
    // shrink to nothing.
    DrawFlareSprite(engine, 10 * b * s);
    static const E::sPolygonState glow(E::C_None, E::B_AlphaPlusOne, E::ZT_Less, false, false,
                                       E::sTexture(nullptr, E::TA_Clamp, E::TA_Tile, E::TF_Linear));
    E::sPolygonState polygon = glow;
    polygon.m_texture.SetImage(Texture());
    engine.SetPolygonState(polygon);
    engine.SetColour(1, 1, 1);
    // The second argument runs from 0.5 to 1 as Ratio goes from 0 to 1.
    QDrawGlowDisc(engine, (r + 1) / 2, 2.5f * b * s);
}
