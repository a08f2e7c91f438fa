#pragma once

#include "game/core/ContactList.h"
#include "game/systems/ShipSystem.h"

class qcActiveSensor;
class qiSim;

// The ship's passive sensor: fills the ship's contact list with the sims
// it senses in the ship's world, by brightness and range.
class qcSensor : public qiShipSystem
{
    KM_DECLARE_CLASS(qcSensor);
    KM_DECLARE_PROPERTIES()

    enum eContactFlag : unsigned
    {
        CF_Friendly = 0x1,
        CF_Neutral = 0x2,
        CF_Hostile = 0x4,
        CF_NotIdentified = 0x8,
        CF_Vessel = 0x10,
        CF_Missile = 0x20,
        CF_Navigation = 0x80
    };

    qcSensor();
    // The properties; no overrides and no active sensor until the ship links one.
    qcSensor(const qcSensor& other);
    qcSensor& operator=(const qcSensor& other) = delete;

    KcObject* Clone() const override { return new qcSensor(*this); }
    void Simulate(float dt) override;
    // One refresh of the ship's list.
    virtual void Scan();

    // A sensor that does not work leaves the list empty.
    void UpdateContacts();
    // Overridden sims are reported even when too faint.
    void SetOverride(qiSim* sim, bool overridden);
    bool IsOverridden(const qiSim* sim) const { return m_overrides.Count() != 0 && IsListed(sim); }
    // Object ids, in list order.
    const KcArray<unsigned>& Overrides() const { return m_overrides; }
    void SetActiveSensor(qcActiveSensor* sensor) { m_p_active_sensor = sensor; }
    qcActiveSensor* ActiveSensor() const { return m_p_active_sensor; }

    float Range() const { return m_range; }
    float IdentificationRange() const { return m_identification_range; }
    float SensedBrightness() const { return m_sensed_brightness; }

    // The quick range of a navigation object at that offset: the longest
    // axis plus shares of the others.
    static float EstimateRange(const KcGenericVector<float>& offset);

private:
    // Squared effective range, squared range within which all count, the
    // least signal, the squared range past which nothing reaches it, and
    // the greatest of the three squared ranges.
    struct sThresholds
    {
        float m_range_squared;
        float m_close_squared;
        float m_brightness;
        float m_faint_squared;
        float m_reach_squared;
    };

    float FaintSquared(float least_signal) const;

    bool IsListed(const qiSim* sim) const;
    void Sense(qiContactList& list, const qcShip& ship, qiSim& sim, const sThresholds& thresholds);
    bool IsOutOfReach(const qiSim& sim, const KcGenericVector<double>& offset, const sThresholds& thresholds) const;
    void SenseByBrightness(qiContactList& list, const qcShip& ship, qiSim& sim, const KcGenericVector<double>& offset,
                           const sThresholds& thresholds);
    void ReportNavigation(qiContactList& list, const qcShip& ship, const qiSim& sim,
                          const KcGenericVector<float>& offset);
    // Sims visible to sensor are always identified.
    void FillContact(const qcShip& ship, const qiSim& sim, float signal, const KcGenericVector<float>& offset,
                     float range, bool visible);
    // The signal of that brightness at that range; the most there is for a
    // sim of negative brightness.
    float Signal(float brightness, float range) const;
    // The developer's view of the flown ship: every sim of the world.
    bool IsSeeingAll(const qcShip& ship) const;
    void SeeAll(qiContactList& list, const qcShip& ship);
    void ReportAsSeen(qiContactList& list, const qcShip& ship, const qiSim& sim);
    float ThreatRatio(const qcShip& ship, const qiSim& sim, float range) const;
    // Overrides in other worlds, for the player's list only.
    void SenseOverridesElsewhere(qiContactList& list, const qcShip& ship, const sThresholds& thresholds);

    float m_range = 0;
    float m_identification_range = 0;
    float m_sensed_brightness = 0;
    qcActiveSensor* m_p_active_sensor = nullptr;
    qcContact m_contact;
    // By object id, so a sim that dies while listed leaves nothing dangling.
    KcArray<unsigned> m_overrides;
};

// Lengthens the identification range and brightens the ship while on.
class qcActiveSensor : public qiShipSystem
{
    KM_DECLARE_CLASS(qcActiveSensor);
    KM_DECLARE_PROPERTIES()

    qcActiveSensor();

    KcObject* Clone() const override { return new qcActiveSensor(*this); }
    void Simulate(float dt) override;
    void ResetOnOff() override { TurnOff(); }

    float IdRangeIncrease() const { return m_id_range_increase; }
    // What the pulses add to the ship's brightness.
    float Brightness() const;

private:
    float m_id_range_increase = 0;
    float m_brightness_mod = 0;
};

// Changes the ship's brightness while on.
class qcSensorDisruptor : public qiShipSystem
{
    KM_DECLARE_CLASS(qcSensorDisruptor);
    KM_DECLARE_PROPERTIES()

    qcSensorDisruptor();

    KcObject* Clone() const override { return new qcSensorDisruptor(*this); }
    void ResetOnOff() override { TurnOff(); }

    float Brightness() const { return IsOn() ? m_brightness_mod : 0.0f; }

private:
    float m_brightness_mod = 0;
};
