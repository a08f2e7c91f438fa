#pragma once

#include "engine/utils/Object.h"
#include "engine/utils/Vector.h"

class KcINIFile;
class KiSim;

// The shape with which a sim takes part in exact collision tests. It also
// keeps the sim's displacement over the last step, so that the tests can
// sweep fast movers instead of letting them pass through.
class KiCollider : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiCollider);

public:
    using tVector = KcGenericVector<float>;
    using tPosition = KcGenericVector<double>;

    ~KiCollider() override;
    KiCollider* Clone() const override = 0;

    virtual float Radius() const = 0;
    virtual void SetRadius(float radius);
    // A root sim's position becomes the start of the displacement bookkeeping.
    virtual void SetSim(KiSim* sim);
    virtual void DebugRender();

    // The hull named by "name" of the template's "CollisionHull" section, or
    // a sphere of the sim's radius when none is named. The scale is unused.
    static KiCollider* Create(KiSim* sim, const KcINIFile& ini, float scale);
    static KiCollider* Create(KiSim* sim, const KcString& name, float scale);

    KiSim* Sim() const { return m_p_sim; }
    const tPosition& PreviousPosition() const { return m_previous_position; }

    // Before the sim's position moves; the step is not used. Colliders of
    // child sims keep no displacement of their own.
    void Update(float step);
    // The last step's displacement (a child's is its root's); true when it
    // is longer than the sim's radius.
    bool FastMoving(tVector& displacement) const;
    // The contact of a hit, its normal pointing from the sim with the greater
    // object id towards the other.
    bool CheckCollision(const KiCollider* other, tPosition& point, tVector& normal) const;

protected:
    KiCollider();
    // The copy belongs to no sim until SetSim.
    KiCollider(const KiCollider& other);
    KiCollider& operator=(const KiCollider& other);

private:
    KiSim* m_p_sim;
    tPosition m_previous_position;
    tVector m_motion;
};
