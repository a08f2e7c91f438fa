/*
 * Registers the two test classes and supplies the fixture's set-up, templates and explosion
 * search. SetUp has to run before a system is fitted, since it makes the ship, and TearDown undoes
 * what would outlast the test: the log, the pilot and the class-wide power balance.
 */
#include "SystemsTesting.h"

KM_DEFINE_CLASS(qcTestSystem, qiShipSystem);
KM_DEFINE_CLASS(qcTestWeapon, qiWeapon);

void ShipSystemTest::SetUp()
{
    qcLog::Create();
    qcPlayerPilot::Create();
    m_world.SetAsActiveWorld();
    m_ship = new qcShip();
    m_world.PlaceSim(m_ship, KcGenericVector<double>(0, 0, 0));
}

void ShipSystemTest::TearDown()
{
    qcPlayerPilot::Destroy();
    qcLog::Destroy();
    qiShipSystem::SetTRIPosition(1.0f / 3, 1.0f / 3, 1.0f / 3);
    // The weight limits are class-wide but reached as properties, so any instance will do to
    // restore them. The position is set again once they are back.
    qcTestSystem system;
    system.SetProperty("min_tri_weight", KcValue(0.5f));
    system.SetProperty("max_tri_weight", KcValue(1.5f));
    qiShipSystem::SetTRIPosition(1.0f / 3, 1.0f / 3, 1.0f / 3);
}

KcString ShipSystemTest::WriteTemplate(const std::string& class_name, const std::string& properties)
{
    return m_templates.WriteTemplate("subsims/test" + std::to_string(m_next++),
                                     KcTemplateFolder::ClassSection(class_name) + "[Properties]\n" + properties);
}

KcString ShipSystemTest::WriteSimTemplate(const std::string& class_name, const std::string& properties)
{
    // Static, so the number runs on from test to test; a repeated name could bring back a
    // prototype kept from an earlier one.
    static unsigned next_sim = 0;
    return m_templates.WriteTemplate("sims/test" + std::to_string(next_sim++),
                                     KcTemplateFolder::ClassSection(class_name) + "[Properties]\n" + properties);
}

KcArray<const qcExplosion*> ShipSystemTest::Explosions()
{
    KcArray<const qcExplosion*> found;
    for (KcCompactArrayIterator<KiSim*> it = m_world.Sims(); !it.IsDone(); it.Next()) {
        if (const qcExplosion* explosion = dynamic_cast<const qcExplosion*>(it.Current()))
            found.Add(explosion);
    }
    return found;
}
