#pragma once

#include "engine/utils/Set.h"
#include "game/core/Sim.h"

class qcSolarSystem;

// A fixed object of a star system. It never moves, knows its place in the
// system's geography tree through the indexes of its own record and of its
// parent's in the system's packed file (-1 when it comes from no file), and
// keeps its hidden, map, destroyed and known state in the saved game under
// (system, geography index), so that a reloaded system finds it again.
class qcGeography : public qiSim
{
    KM_DECLARE_ABSTRACT_CLASS(qcGeography);

public:
    qcGeography();
    qcGeography(const qcGeography& other) = default;
    qcGeography& operator=(const qcGeography& other) = default;

    // A plain geography object with no place in any file.
    KcObject* Clone() const override;
    // Geography is never deleted by the game: it goes out of sight instead.
    void Destroy() override;
    bool CanCollideWith(const KiSim& other) const override;

    virtual void CreateAvatar() {}
    virtual void DestroyAvatar() {}

    short GeographyIndex() const { return m_geography_index; }
    void SetGeographyIndex(short index) { m_geography_index = index; }
    short GeographyParentIndex() const { return m_geography_parent_index; }
    void SetGeographyParentIndex(short index) { m_geography_parent_index = index; }

    // Nothing when the object already is so. The saved game keeps the flag
    // while the object is in a star system.
    void SetHidden(bool hidden, bool keep_sensor_visibility);
    // True outside a star system.
    bool IsHidden() const;
    // Hides the sim as the saved game already says it is, without writing
    // the saved game: what a system does for objects hidden in a saved game.
    void RestoreHidden() { ApplyHidden(true, false); }
    void SetMapVisibility(bool visible);
    bool IsVisibleOnMap() const;
    void SetDestroyed(bool destroyed);
    bool IsDestroyed() const;

    // The system centre for objects directly below it; null for the centre
    // itself, outside a star system, for an object from no file and when no
    // object has the index.
    qcGeography* GeogParent() const;
    // The object ids of the direct children, leaving out the objects of the
    // excluded class and its subclasses (0 leaves none out). Empty outside a
    // star system and for an object from no file.
    void GeogChildren(unsigned excluded_class, KcSet<unsigned int>& out) const;

protected:
    void Integrate(float) override {}

    // The star system the object is in; null in no world or another kind.
    qcSolarSystem* System() const;
    // Detaches and deletes the avatar; the collider is replaced, the old one
    // deleted.
    void DeleteAvatar();
    void ReplaceCollider(KiCollider* collider);
    // The direct children of the class or its subclasses.
    void GeogChildrenOfClass(unsigned included_class, KcSet<unsigned int>& out) const;

private:
    // The sim's side of hiding: flags, sensor visibility and avatar.
    void ApplyHidden(bool hidden, bool keep_sensor_visibility);
    // The direct children for which the test holds, as GeogChildren.
    template<class Test>
    void CollectChildren(Test test, KcSet<unsigned int>& out) const;
    unsigned SavedFlags() const;

    short m_geography_index = -1;
    short m_geography_parent_index = -1;
};
