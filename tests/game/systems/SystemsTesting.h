#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/world/Subsim.h"
#include "engine/world/World.h"
#include "game/LogRecord.h"
#include "game/core/Explosion.h"
#include "game/core/Ship.h"
#include "game/player/Log.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/ShipSystem.h"
#include "game/systems/Weapon.h"
#include "support/SimTesting.h"

// The least concrete system, registered as "qcTestSystem".
class qcTestSystem : public qiShipSystem
{
    KM_DECLARE_CLASS(qcTestSystem);

    KcObject* Clone() const override { return new qcTestSystem(*this); }
    void SetSystemType(eType type) { SetType(type); }
};

// Fires nothing but notes each shot; its firing solution answers as told,
// aiming along a fixed slant.
class qcTestWeapon : public qiWeapon
{
    KM_DECLARE_CLASS(qcTestWeapon);

public:
    struct sShot
    {
        KcGenericVector<float> m_direction;
        unsigned m_target = 0;
    };

    KcObject* Clone() const override { return new qcTestWeapon(*this); }
    float Range() const override { return 1000; }
    void GetHUDInfo(bool& is_percentage, unsigned& value) const override
    {
        is_percentage = false;
        value = m_shots.Count();
    }
    void Fire(const KcGenericVector<float>& direction, const unsigned& target) override
    {
        m_shots.Add(sShot{direction, target});
    }
    bool ComputeFiringSolution(const KcObject* /*target*/, KcGenericVector<float>& direction) const override
    {
        direction = slant;
        return m_solution;
    }

    static inline const KcGenericVector<float> slant{0.6f, 0, 0.8f};
    bool m_solution = true;
    KcArray<sShot> m_shots;
};

// A ship in the active world, with the event log and the player's pilot,
// which flies nothing until a test says so. The class statics of the
// power balance are back at their defaults afterwards.
class ShipSystemTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Made from a template with the properties given, fitted and connected.
    template<class T = qcTestSystem>
    T* Fit(const std::string& class_name, const std::string& properties)
    {
        T* system = dynamic_cast<T*>(KcSubsim::Create(WriteTemplate(class_name, properties)));
        if (system) {
            m_ship->AddSubsim(system);
            system->Connect(m_ship);
        }
        return system;
    }
    qcTestSystem* Fit(const std::string& properties) { return Fit<qcTestSystem>("qcTestSystem", properties); }

    // A sim template of the class with the properties, under a name of its
    // own (prototypes are kept by name); its URL.
    KcString WriteSimTemplate(const std::string& class_name, const std::string& properties);

    // The explosions in the world, in its order.
    KcArray<const qcExplosion*> Explosions();
    static const KcArray<qcLog::sEntry>& Events() { return LogRecord::Entries(); }

    KcWorld m_world;
    qcShip* m_ship = nullptr;
    KcTemplateFolder m_templates;

private:
    LogRecord m_log_record;
    KcString WriteTemplate(const std::string& class_name, const std::string& properties);

    unsigned m_next = 0;
};
