#pragma once

#include <array>

#include "engine/utils/Object.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/Random.h"
#include "engine/utils/Vector.h"
#include "game/core/Singleton.h"
#include "game/core/WorldCues.h"

#include "engine/render/SceneNode.h"

class qiSim;

// The root of a spawned effect: it ages with the game and, once its scene
// has run its length and nothing in it still shows or sounds, leaves the
// avatar it joined, so that a sim hit often gathers no played effects. As a
// sim's own avatar it stays: the sim owns it.
class qcEffectSceneNode : public KiSceneNode
{
    KM_DECLARE_CLASS(qcEffectSceneNode);

public:
    qcEffectSceneNode() = default;
    explicit qcEffectSceneNode(float length) : m_length(length) {}
    // The copy starts at age 0, staying until it joins an avatar.
    qcEffectSceneNode(const qcEffectSceneNode& other) : KiSceneNode(other), m_length(other.m_length) {}

    qcEffectSceneNode* Clone() const override { return new qcEffectSceneNode(*this); }
    void Prepare() override;

    float Length() const { return m_length; }
    float Age() const { return m_age; }
    // Set once it has joined an avatar as a child of its own.
    void SetLeavesWhenPlayed(bool leaves) { m_leaves = leaves; }
    // A flip book with frames to come or a sound still playing below it.
    bool IsPlaying() const;

private:
    float m_length = 0;
    float m_age = 0;
    bool m_leaves = false;
};

// The effects manager: a library of short-lived effect scenes (explosions,
// hits, fires), one copy of which joins the avatar of the sim that asks,
// in high or low detail by its size on screen, or none when too small to
// see. Only a client world makes one: without a graphics device nothing is
// loaded and nothing spawns.
class qcVisualEffects : public KcObject, public qcSingleton<qcVisualEffects>, public qiWorldCueListener
{
    KM_DECLARE_CLASS(qcVisualEffects);
    KM_DECLARE_PROPERTIES();

public:
    using qcSingleton::Create;

    enum eEffect : unsigned
    {
        VE_Explosion,
        VE_SmallExplosion,
        VE_BulletHit,
        VE_AsteroidHit,
        VE_BeamHit,
        VE_PointDefenceImpact,
        VE_SystemDamage,
        VE_Shockwave,
        VE_AntimatterShockwave,
        VE_Count
    };
    static constexpr unsigned max_high_variants = 3;

    // The scene base of each kind ("lws:/sfx/explosion_") and its radius.
    struct sKind
    {
        const char* m_base;
        float m_radius;
    };
    static const std::array<sKind, VE_Count> kinds;

    static float m_cull_detail;
    static float m_low_detail;

    qcVisualEffects();
    qcVisualEffects(const qcVisualEffects&) = delete;
    qcVisualEffects& operator=(const qcVisualEffects&) = delete;
    ~qcVisualEffects() override;

    // Only for a sim of the active world that would show the effect at a
    // visible size: the copy joins the sim's avatar, or becomes it when the
    // sim has none. Returns the copy, null when nothing spawned.
    KiSceneNode* AddEffect(unsigned kind, qiSim& sim, const KcGenericVector<float>& position,
                           const KcGenericUnitQuaternion<float>& rotation, float scale);

    void OnVisualEffect(unsigned kind, qiSim& sim, const KcGenericVector<float>& offset,
                        const KcGenericUnitQuaternion<float>& rotation, float scale) override
    {
        AddEffect(kind, sim, offset, rotation, scale);
    }

    unsigned HighVariants(unsigned kind) const { return m_library[kind].m_high_count; }
    qcEffectSceneNode* HighTemplate(unsigned kind, unsigned variant) const { return m_library[kind].m_high[variant]; }
    qcEffectSceneNode* LowTemplate(unsigned kind) const { return m_library[kind].m_low; }

private:
    struct sTemplates
    {
        unsigned m_high_count = 0;
        std::array<qcEffectSceneNode*, max_high_variants> m_high{};
        qcEffectSceneNode* m_low = nullptr;
    };
    const qcEffectSceneNode* Choose(unsigned kind, bool high);

    std::array<sTemplates, VE_Count> m_library{};
    // The variants are the manager's own draws: spawning leaves the game's
    // random sequence where it was.
    KcRandom m_random;
};

template<>
qcVisualEffects* qcSingleton<qcVisualEffects>::m_p_instance;
