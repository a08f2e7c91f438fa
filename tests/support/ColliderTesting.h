#pragma once

// Sims with colliders for the collider tests, and collision hulls written
// into a template folder that the resource manager searches.

#include "engine/resources/ResourceManager.h"
#include "engine/utils/Quaternion.h"
#include "engine/world/Collider.h"
#include "engine/world/HullCollider.h"
#include "engine/world/LineCollider.h"
#include "engine/world/SphereCollider.h"

#include "support/HullTesting.h"
#include "support/SimTesting.h"

#include <memory>
#include <string>

namespace KnColliderTesting
{

using tVector = KcGenericVector<float>;
using tPosition = KcGenericVector<double>;
using tQuaternion = KcGenericUnitQuaternion<float>;

inline tQuaternion Turn(const tVector& axis, float angle)
{
    tQuaternion q;
    q.FromAxisAngle(axis, angle);
    return q;
}

inline const tQuaternion identity(1, 0, 0, 0);

// A test sim whose position can be moved behind the physics' back and whose
// answer to the collision tests' question is chosen by the test.
class KcPlacedSim : public KcTestSim
{
public:
    using KiSim::m_position;

    KcFlags OnCollider(KcFlags) const override { return m_collider_answer; }

    // Puts the sim there, then forgets the jump: the collider sees no motion.
    void Place(const tPosition& position, const tQuaternion& orientation = identity)
    {
        SetPosition(position);
        SetOrientation(orientation);
        if (Collider())
            Collider()->Update(0);
    }

    // The collider's last step ran from one position to the other.
    void Step(const tPosition& from, const tPosition& to)
    {
        m_position = from;
        Collider()->Update(0);
        m_position = to;
        Collider()->Update(0);
    }

    KcFlags m_collider_answer;
};

using tSim = std::unique_ptr<KcPlacedSim>;

inline tSim Sim(float radius)
{
    tSim sim = std::make_unique<KcPlacedSim>();
    sim->SetRadius(radius);
    return sim;
}

inline tSim SphereSim(const tPosition& position, float radius)
{
    tSim sim = Sim(radius);
    sim->AttachCollider(new KcSphereCollider(radius));
    sim->Place(position);
    return sim;
}

// The segment runs along the sim's local z axis.
inline tSim LineSim(const tPosition& position, const tQuaternion& orientation, float length)
{
    tSim sim = Sim(length * 0.5f);
    sim->AttachCollider(new KcLineCollider(length));
    sim->Place(position, orientation);
    return sim;
}

inline tSim HullSim(const tPosition& position, const tQuaternion& orientation, const KcString& url)
{
    tSim sim = Sim(1);
    sim->AttachCollider(new KcHullCollider(sim.get(), url));
    sim->Place(position, orientation);
    return sim;
}

// Hull files in a template folder; unreferenced hulls are purged at the end,
// so every collider must be gone by then.
class KcHullFolder
{
public:
    KcHullFolder() { KcResourceManager::Instance().Initialise(); }
    ~KcHullFolder() { KcResourceManager::Instance().PurgeUnreferencedResources(); }

    // The URL of the hull written from the object's bytes.
    KcString Write(const std::string& name, const std::string& bytes) const
    {
        m_templates.Folder().WriteBytes("hulls/" + name + ".lwo", bytes);
        return KcString(("collision_hull:/hulls/" + name).c_str());
    }

    const KcTemplateFolder& Templates() const { return m_templates; }

private:
    KcTemplateFolder m_templates;
};

}  // namespace KnColliderTesting
