/*
 * Builds the sims and template text that the tests of this folder share.
 */
#include "CoreTesting.h"

#include "engine/world/SphereCollider.h"

KM_DEFINE_CLASS(qcTestShip, qcShip);

std::string SimTemplate(const std::string& class_name, const std::string& properties)
{
    return KcTemplateFolder::ClassSection(class_name) + "[Properties]\n" + properties;
}

qiSim* MakeTarget(qiSim::eType type)
{
    qiSim* sim = new qiSim();
    sim->SetType(type);
    sim->SetMass(1);
    sim->SetMaxHitPoints(1000);
    sim->SetHitPoints(1000);
    return sim;
}

// The child offsets agree with the places given: the carrier at -50 plus 40 is the firer's -10.
// The turret is not placed in the world itself and comes in as the firer's child. Colliders are
// needed for any of them to be touchable.
FirerFamily::FirerFamily(GameWorld& world)
    : m_firer(world.Add(MakeTarget(), KcGenericVector<double>(0, 0, -10))),
      m_carrier(world.Add(MakeTarget(), KcGenericVector<double>(0, 0, -50))), m_turret(MakeTarget()),
      m_stranger(world.Add(MakeTarget(), KcGenericVector<double>(0, 0, 50)))
{
    for (qiSim* sim : {m_firer, m_carrier, m_turret, m_stranger})
        sim->AttachCollider(new KcSphereCollider(1.0f));
    const KcGenericUnitQuaternion<float> level(1, 0, 0, 0);
    m_carrier->AttachChild(m_firer, KcGenericVector<float>(0, 0, 40), level);
    m_firer->AttachChild(m_turret, KcGenericVector<float>(0, 1, 0), level);
}
