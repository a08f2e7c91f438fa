/*
 * Loads the effect scenes once as templates, then answers each request by cloning one under the
 * sim's avatar. A request must come from the active world; its distance from the graphics focus
 * then decides between nothing, the low template and a random high one. The templates stay with
 * the manager, which deletes them at its end. A clone ages in Prepare and, when marked to leave,
 * deletes itself once played out.
 */
#include "game/visuals/VisualEffects.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/AvatarLoader.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "engine/render/SoundNode.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/World.h"
#include "game/core/Sim.h"
#include "game/visuals/MovieAvatar.h"

template<>
qcVisualEffects* qcSingleton<qcVisualEffects>::m_p_instance = nullptr;

float qcVisualEffects::m_cull_detail = 0.005f;
float qcVisualEffects::m_low_detail = 0.04f;

KM_DEFINE_CLASS(qcVisualEffects, KcObject);
KM_DEFINE_CLASS(qcEffectSceneNode, KiSceneNode);
KM_BEGIN_PROPERTIES(qcVisualEffects)
KM_STATIC_PROPERTY(qcVisualEffects::m_cull_detail, "cull_detail", KtFloat),
    KM_STATIC_PROPERTY(qcVisualEffects::m_low_detail, "low_detail", KtFloat),
    KM_END_PROPERTIES(qcVisualEffects, KcObject);

// Indexed by eEffect, so the rows must keep the order of that enum.
const std::array<qcVisualEffects::sKind, qcVisualEffects::VE_Count> qcVisualEffects::kinds = {{
    {"lws:/sfx/explosion_", 20},
    {"lws:/sfx/small_explosion_", 20},
    {"lws:/sfx/hull_impact_", 15},
    {"lws:/sfx/asteroid_impact_", 15},
    {"lws:/sfx/beam_impact_", 15},
    {"lws:/sfx/lda_impact_", 35},
    {"lws:/sfx/plasma_fire_", 20},
    {"lws:/sfx/reactor_explosion_", 30},
    {"lws:/sfx/antimatter_explosion_", 30},
}};

namespace
{
qiWorldCueListener* EffectsListener()
{
    return qcVisualEffects::Instance();
}

// Subscribes during static initialisation, before a manager need exist, which is why a function is
// handed over and not an instance. The comma expression only gives the call a constant to
// initialise.
const bool cues_subscribed = (qcWorldCues::Subscribe(qcWorldCues::L_VisualEffects, &EffectsListener), true);

// The scene's roots under an effect root that knows the scene's length.
qcEffectSceneNode* LoadScene(KcAvatarLoader& loader, const char* base, const char* suffix)
{
    char url[96];
    std::snprintf(url, sizeof(url), "%s%s", base, suffix);
    KiSceneNode* group = loader.Load(url, false, false, true);
    if (!group) {
        return nullptr;
    }
    // A spawn places the root; below it the scene keeps its own placing,
    // which sizes the effect to its kind.
    auto* root = new qcEffectSceneNode(loader.EndTime());
    if (group->DynamicClass() != KcSceneNode::StaticClass()) {
        // A scene of one root yields that root itself.
        root->AddChild(group);
        return root;
    }
    // Children join at the front: the last first keeps their order.
    while (KiSceneNode* child = group->FirstChildNode()) {
        // Children A, B, C are taken as C, B, A, and joining at the front makes them A, B, C
        // again.
        while (child->NextSiblingNode()) {
            child = child->NextSiblingNode();
        }
        group->RemoveChild(child);
        root->AddChild(child);
    }
    delete group;
    return root;
}

// The next node after this one in a walk of the subtree under the root,
// each node before its children.
const KiSceneNode* NextInSubtree(const KiSceneNode* node, const KiSceneNode* root)
{
    if (const KiSceneNode* child = node->FirstChildNode()) {
        return child;
    }
    // Without a child, climb until some ancestor has a next sibling. Stopping at the root keeps
    // the walk from straying into the root's own siblings.
    for (; node && node != root; node = node->ParentNode()) {
        if (const KiSceneNode* sibling = node->NextSiblingNode()) {
            return sibling;
        }
    }
    return nullptr;
}
}  // namespace

bool qcEffectSceneNode::IsPlaying() const
{
    for (const KiSceneNode* node = FirstChildNode(); node; node = NextInSubtree(node, this)) {
        const auto* movie = dynamic_cast<const qcMovieAvatar*>(node);
        const auto* sound = dynamic_cast<const KcSoundNode*>(node);
        if ((movie && !movie->HasPlayed()) || (sound && sound->IsPlaying())) {
            return true;
        }
    }
    return false;
}

void qcEffectSceneNode::Prepare()
{
    m_age += KnTimeWin32::GameDeltaTimeSeconds();
    KiSceneNode::Prepare();
    // The subtree is walked only once the length has passed, so a young effect costs one
    // comparison.
    if (m_leaves && m_age >= m_length && !IsPlaying()) {
        // Must stay the last statement: no member may be touched after it.
        delete this;
    }
}

qcVisualEffects::qcVisualEffects()
{
    // A dedicated server draws nothing: no scene is loaded and nothing spawns.
    if (!KiGraphicsDevice::Instance()) {
        return;
    }
    KcAvatarLoader loader;
    for (unsigned kind = 0; kind < VE_Count; ++kind) {
        sTemplates& templates = m_library[kind];
        // Variants must be numbered from 0 without a gap: if high_1 is missing, high_2 is never
        // tried.
        for (unsigned variant = 0; variant < max_high_variants; ++variant) {
            char suffix[16];
            std::snprintf(suffix, sizeof(suffix), "high_%u", variant);
            templates.m_high[variant] = LoadScene(loader, kinds[kind].m_base, suffix);
            if (!templates.m_high[variant]) {
                break;
            }
            templates.m_high_count = variant + 1;
        }
        templates.m_low = LoadScene(loader, kinds[kind].m_base, "low");
    }
}

qcVisualEffects::~qcVisualEffects()
{
    for (sTemplates& templates : m_library) {
        delete templates.m_low;
        for (unsigned variant = 0; variant < templates.m_high_count; ++variant) {
            delete templates.m_high[variant];
        }
    }
}

const qcEffectSceneNode* qcVisualEffects::Choose(unsigned kind, bool high)
{
    const sTemplates& templates = m_library[kind];
    // A kind without high scenes falls back to low, but one without a low scene gives null there,
    // and nothing spawns.
    if (!high || templates.m_high_count == 0) {
        return templates.m_low;
    }
    if (templates.m_high_count == 1) {
        return templates.m_high[0];
    }
    const auto variant = static_cast<unsigned>(m_random.Float() * static_cast<float>(templates.m_high_count));
    // Holds the index in range should the product reach the count: with 3 variants, 0.5 gives 1,
    // while a draw of 1.0 would give 3 and is held to 2.
    return templates.m_high[std::min(variant, templates.m_high_count - 1)];
}

KiSceneNode* qcVisualEffects::AddEffect(unsigned kind, qiSim& sim, const KcGenericVector<float>& position,
                                        const KcGenericUnitQuaternion<float>& rotation, float scale)
{
    KcWorld* world = sim.World();
    // The kind is checked here because it indexes both the table and the library below.
    if (!world || world != KcWorld::ActiveWorld() || kind >= VE_Count) {
        return nullptr;
    }
    KcGenericVector<float> offset = position;
    // Turns the offset from the sim's frame into the world's for the distance alone; the clone is
    // placed with the unturned position, as a child of the avatar.
    offset *= KcGenericMatrix3x3<float>(sim.Orientation());
    const KcGenericVector<double> at =
        sim.Position() + KcGenericVector<double>(offset.x, offset.y, offset.z) - world->GraphicsFocus();
    // Radius over distance, compared with thresholds scaled by the view's half-angle tangent, so
    // zooming in raises the detail. With radius 20, scale 1, a tangent of 1 and the default
    // thresholds, distance 400 gives 0.05 and high, 1000 gives 0.02 and low, 5000 gives 0.004 and
    // nothing.
    const double size = scale * kinds[kind].m_radius / at.Length();
    const double t = KcGraphicsEngine::Instance().Camera().m_tan_half_fov;
    if (size < m_cull_detail * t) {
        return nullptr;
    }
    const qcEffectSceneNode* chosen = Choose(kind, size >= m_low_detail * t);
    if (!chosen) {
        return nullptr;
    }
    qcEffectSceneNode* effect = chosen->Clone();
    effect->SetTransform(position, rotation, KcGenericVector<float>(scale, scale, scale));
    if (sim.Avatar()) {
        effect->SetLeavesWhenPlayed(true);
        sim.Avatar()->AddChild(effect);
    } else {
        // The leave mark stays false here, so Prepare never deletes an avatar the sim owns.
        sim.AttachAvatar(effect);
    }
    return effect;
}
