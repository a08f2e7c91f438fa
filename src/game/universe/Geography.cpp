/*
 * Gives the fixed objects of a star system their visibility, saved state and family links. Flags
 * such as hidden and destroyed are not members of the object; they are read from and written to
 * qiSavedGeography through the current system. System() is therefore asked first almost
 * everywhere, and outside a star system the setters record nothing. Parents and children are
 * worked out on demand by comparing indexes, with no pointers stored between the objects.
 */
#include "game/universe/Geography.h"

#include "engine/render/SceneNode.h"
#include "engine/world/Collider.h"
#include "engine/world/World.h"
#include "game/core/SavedGeography.h"
#include "game/universe/SolarSystem.h"

KM_DEFINE_ABSTRACT_CLASS(qcGeography, qiSim);

qcGeography::qcGeography()
{
    SetSensorType(ST_Default);
    SetBrightness(-1);
    SetSensorVisibility(false);
    SetSimFlag(sim_non_cullable);
    ClearSimFlag(sim_transmit | sim_update);
}

// The object leaves its system while it is still geography, so that the
// system forgets it wherever it keeps it.
qcGeography::~qcGeography()
{
    if (qcSolarSystem* system = System()) {
        system->RemoveSim(this);
    }
}

KcObject* qcGeography::Clone() const
{
    auto* copy = new qcGeography(*this);
    // The copy constructor brings the indexes along; left in place, they would tie the clone to
    // the original's saved flags.
    copy->m_geography_index = -1;
    copy->m_geography_parent_index = -1;
    return copy;
}

void qcGeography::Destroy()
{
    SetHidden(true, false);
    SetMapVisibility(false);
}

bool qcGeography::CanCollideWith(const KiSim& other) const
{
    // Two geography objects are never matched for collision with each other.
    return !other.IsKindOf(StaticClass());
}

void qcGeography::DeleteAvatar()
{
    KiSceneNode* avatar = Avatar();
    DetachAvatar();
    delete avatar;
}

// The argument must not be the collider already attached, because that one is deleted before the
// new one is attached.
void qcGeography::ReplaceCollider(KiCollider* collider)
{
    KiCollider* old = Collider();
    DetachCollider();
    delete old;
    AttachCollider(collider);
}

qcSolarSystem* qcGeography::System() const
{
    return dynamic_cast<qcSolarSystem*>(World());
}

unsigned qcGeography::SavedFlags() const
{
    const qcSolarSystem* system = System();
    return system ? qiSavedGeography::Current().Flags(*system, static_cast<unsigned>(int{m_geography_index})) : 0;
}

void qcGeography::SetHidden(bool hidden, bool keep_sensor_visibility)
{
    // IsHidden reads the saved flag, so this test has to come before the write below; afterwards
    // the two would agree and ApplyHidden would be skipped.
    if (IsHidden() == hidden) {
        return;
    }
    if (const qcSolarSystem* system = System()) {
        qiSavedGeography::Current().SetHidden(*system, *this, hidden);
    }
    ApplyHidden(hidden, keep_sensor_visibility);
}

void qcGeography::ApplyHidden(bool hidden, bool keep_sensor_visibility)
{
    if (hidden) {
        SetSimFlag(sim_hidden | sim_no_collision);
        if (!keep_sensor_visibility) {
            SetSensorVisibility(false);
        }
        DestroyAvatar();
        return;
    }
    ClearSimFlag(sim_hidden | sim_no_collision);
    if (!keep_sensor_visibility) {
        SetSensorVisibility(true);
    }
    // An avatar that is still there is kept, so showing the object does not create a second one.
    if (!Avatar()) {
        CreateAvatar();
    }
}

bool qcGeography::IsHidden() const
{
    return !System() || (SavedFlags() & qiSavedGeography::F_Hidden);
}

void qcGeography::SetMapVisibility(bool visible)
{
    if (const qcSolarSystem* system = System()) {
        // Stored inverted, so an object with no saved flags counts as visible on the map.
        qiSavedGeography::Current().SetMapHidden(*system, *this, !visible);
    }
}

bool qcGeography::IsVisibleOnMap() const
{
    return System() && !(SavedFlags() & qiSavedGeography::F_MapHidden);
}

void qcGeography::SetDestroyed(bool destroyed)
{
    if (const qcSolarSystem* system = System()) {
        qiSavedGeography::Current().SetDestroyed(*system, *this, destroyed);
    }
}

bool qcGeography::IsDestroyed() const
{
    return SavedFlags() & qiSavedGeography::F_Destroyed;
}

qcGeography* qcGeography::GeogParent() const
{
    qcSolarSystem* system = System();
    // The centre is ruled out by its own index, or it would be returned as its own parent.
    if (!system || m_geography_index == 0 || m_geography_parent_index < 0) {
        return nullptr;
    }
    if (m_geography_parent_index == 0) {
        return system->SystemCentre();
    }
    return system->GeographyAtIndex(m_geography_parent_index);
}

// The object itself is left out: the centre's parent index names it too.
template<class Test>
void qcGeography::CollectChildren(Test test, KcSet<unsigned int>& out) const
{
    // Emptied before any early return, so the caller is not left with ids from an earlier call.
    out.RemoveAll();
    qcSolarSystem* system = System();
    // Without the index test, an object from no file would collect the others whose parent index
    // is also -1.
    if (!system || m_geography_index < 0) {
        return;
    }
    for (KcCompactArrayIterator<KiSim*> it = system->Sims(); !it.IsDone(); it.Next()) {
        const auto* child = dynamic_cast<const qcGeography*>(it.Current());
        if (child && child != this && child->m_geography_parent_index == m_geography_index && test(*child)) {
            out.Add(child->ID());
        }
    }
}

void qcGeography::GeogChildren(unsigned excluded_class, KcSet<unsigned int>& out) const
{
    CollectChildren(
        [excluded_class](const qcGeography& child) { return !excluded_class || !child.IsKindOf(excluded_class); }, out);
}

void qcGeography::GeogChildrenOfClass(unsigned included_class, KcSet<unsigned int>& out) const
{
    CollectChildren([included_class](const qcGeography& child) { return child.IsKindOf(included_class); }, out);
}
