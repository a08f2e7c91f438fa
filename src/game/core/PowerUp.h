#pragma once

#include "game/core/InertSim.h"

// A pick-up of the network game. It floats until a ship flies through it or,
// when it is not fly-through, until it is shot to pieces; the receiver then
// gets its effect, a script of the network game's package, and when the
// feature time is over a reset script runs and the power-up goes.
class qcPowerUp : public qcInertSim
{
    KM_DECLARE_CLASS(qcPowerUp);
    KM_DECLARE_PROPERTIES()

    qcPowerUp();
    qcPowerUp(const qcPowerUp& other) = default;
    qcPowerUp& operator=(const qcPowerUp& other) = default;

    KcObject* Clone() const override { return new qcPowerUp(*this); }
    void Think(float) override {}
    void Simulate(float dt) override;
    void OnCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    void OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    void WriteCreatePacket(KcBitArchive& archive) override;
    void ReadCreatePacket(KcBitArchive& archive) override;
    float ApplyWeaponDamage(float damage, float penetration, const tPosition& point, const tVector& direction,
                            const qiSim& weapon, unsigned attacker, eDamageSource source) override;

    // Once, when a ship collects the power-up.
    virtual void ApplyPowerUp(qiSim& receiver);
    // Once, when the feature time of a collected power-up is over.
    virtual void ResetPowerUp();

    bool IsFlyThrough() const { return m_fly_through; }
    float Lifetime() const { return m_life_time; }
    float FeatureLifetime() const { return m_feature_life_time; }
    unsigned AppliedSim() const { return m_applied_sim; }
    const KcString& Resource() const { return m_resource; }
    const KcString& ApplyScript() const { return m_apply_script; }
    const KcString& ResetScript() const { return m_reset_script; }

protected:
    // Starts the package's function of that name with the power-up's id and
    // the sim's; a script that started is emptied, so it runs once.
    void RunScript(KcString& script, unsigned sim);

private:
    void Collect(qiSim& receiver);

    bool m_fly_through = true;
    float m_life_time = 0;
    float m_feature_life_time = 0.1f;
    float m_power_up_factor = 0;
    KcString m_resource;
    KcString m_apply_script;
    KcString m_reset_script;
    unsigned m_applied_sim = 0;
};

// A power-up whose effect is a bomb planted on a random player: every client
// is warned, and when the feature time is over the victim explodes and the
// collector scores a frag.
class qcPowerUpBomb : public qcPowerUp
{
    KM_DECLARE_CLASS(qcPowerUpBomb);

    qcPowerUpBomb();
    qcPowerUpBomb(const qcPowerUpBomb& other) = default;
    qcPowerUpBomb& operator=(const qcPowerUpBomb& other) = default;

    KcObject* Clone() const override { return new qcPowerUpBomb(*this); }
    unsigned WriteUpdatePacket(KcBitArchive& archive, KiSimMemento& sent, bool& complete) const override;
    void ReadUpdatePacket(KcBitArchive& archive, float time) override;
    void ApplyPowerUp(qiSim& receiver) override;
    void ResetPowerUp() override;

    unsigned Victim() const { return m_victim; }

    static const char* const m_text_table;
    static const char* const m_warning_key;
    static const char* const m_kill_keys[2];

private:
    unsigned m_victim = 0;
};
