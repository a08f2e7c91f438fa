#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Object.h"
#include "engine/utils/Vector.h"
#include "game/core/Singleton.h"
#include "game/universe/SolarSystem.h"

class qiSim;
class qcShip;

// Carries sims from one place to another, usually a Lagrange point in
// another system. Each registered jump runs through its states once per
// client tick; the player's ship rides the tunnel of capsule space on the
// way.
class qcCapsuleSpace : public KcObject, public qcSingleton<qcCapsuleSpace>
{
    KM_DECLARE_CLASS(qcCapsuleSpace);

public:
    using qcSingleton::Create;

    // The player's tunnel effect.
    enum eEffectState : unsigned
    {
        ES_None = 0,
        ES_Entered = 1,
        ES_Left = 3
    };

    struct sJump
    {
        unsigned m_sim = 0;
        unsigned m_destination = 0;
        unsigned m_state = 0;
        // Counts down by the game's time every tick.
        float m_timer = 0;
        // 0 picks a speed by the sim's size.
        float m_exit_speed = 0;
        // In the destination's axes.
        KcGenericVector<float> m_lateral_offset{0, 0, 0};
        bool m_no_tunnel = false;
        // The sim collided before the jump and does so again afterwards.
        bool m_collides = false;
    };

    void RegisterJump(qiSim& sim, const qiSim& destination);
    // A random offset lies in a random direction across the destination.
    void RegisterJump(qiSim& sim, const qiSim& destination, bool random_offset, float exit_speed);
    // A sim that already jumps only changes its destination. (x, y) is the
    // direction of the offset, whose length is drawn up to max_offset.
    void RegisterJump(qiSim& sim, const qiSim& destination, float x, float y, float exit_speed, bool no_tunnel);
    bool IsJumping(const qiSim* sim) const;
    // Once per client tick.
    void PerformJumps();
    // For the player's ship only: it crossed into, or out of, the tunnel.
    bool OnEffectEnter();
    bool OnEffectExit();
    // The tunnel ride ends at the next tick.
    void Skip();

    const KcArray<sJump>& Jumps() const { return m_jumps; }
    unsigned EffectState() const { return m_effect_state; }

    static constexpr float max_offset = 375.0f;
    // Slower ships are sped up to this when their jump is registered.
    static constexpr float min_entry_speed = 50.0f;
    static constexpr float min_exit_speed = 100.0f;
    static constexpr float max_exit_speed = 1000.0f;
    static constexpr float tunnel_speed = 500.0f;

private:
    // Whether the jump at the index is done with and was removed.
    bool Advance(unsigned index);
    void Remove(unsigned index);
    void MakeEffect(sJump& jump, qiSim& sim, const qiSim& destination);
    void FullEffect(sJump& jump, qiSim& sim);
    void EnterTunnel(sJump& jump, qiSim& sim);
    void RideTunnel(sJump& jump, qiSim& sim, const qiSim& destination);
    void FinishJump(const qiSim& sim) const;
    // Whether the sim's capsule effect still plays, its disc updated first.
    static bool EffectRunning(qiSim& sim);
    void TrackJump(qiSim& sim, const qiSim& destination) const;

    KcArray<sJump> m_jumps;
    unsigned m_effect_state = ES_None;
    // The sim of the jump being worked on; null between ticks.
    qiSim* m_p_current_sim = nullptr;
};

template<>
qcCapsuleSpace* qcSingleton<qcCapsuleSpace>::m_p_instance;

// The system in which the player's ship rides the jump tunnel. It loads
// nothing of its own; every other sim sent here goes to the system the
// player's ship left.
class qcCapsuleSpaceSystem : public qcSolarSystem
{
    KM_DECLARE_CLASS(qcCapsuleSpaceSystem);

public:
    // The tunnel is drawn only where there is someone to see it: a server
    // session has none.
    qcCapsuleSpaceSystem();
    ~qcCapsuleSpaceSystem() override;
    qcCapsuleSpaceSystem(const qcCapsuleSpaceSystem&) = delete;
    qcCapsuleSpaceSystem& operator=(const qcCapsuleSpaceSystem&) = delete;

    void AddSim(KiSim* sim) override;
    void RemoveSim(KiSim* sim) override;
    void Render(KiSim* viewpoint) override;

    void SetNonPlayerWorld(KcWorld* world) { m_p_non_player_world = world; }
    KcWorld* NonPlayerWorld() const { return m_p_non_player_world; }
    KiSceneNode* TunnelAvatar() const { return m_p_tunnel; }

    static constexpr float near_plane = 0.1f;
    static constexpr float far_plane = 100000.0f;

private:
    KiSceneNode* m_p_tunnel = nullptr;
    KcWorld* m_p_non_player_world = nullptr;
};
