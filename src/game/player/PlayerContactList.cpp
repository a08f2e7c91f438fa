/*
 * Rebuilds the contacts around the player's ship on each refresh and keeps the player's target and
 * sub-target through it. Records are stored in m_records, while m_sorted and the nearest Lagrange
 * point are pointers into that array, so they hold only as long as the records stay in place. What
 * lasts from one refresh to the next is ids: PreProcess empties the arrays, contacts come in
 * through Process, and PostProcess sorts them and finds the ids again. Between refreshes the
 * targeting commands pick a place in m_sorted and pass it to SetTarget.
 */
#include "game/player/PlayerContactList.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/net/NetworkDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/CPU.h"
#include "game/systems/Sensor.h"
#include "game/systems/ShipSystem.h"
#include "game/universe/Geography.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/Station.h"

template<>
qcPlayerContactList* qcSingleton<qcPlayerContactList>::m_p_instance = nullptr;

namespace
{
KcStatisticTimer g_update_timer("Player contact list update", KcStatisticRegistry::Instance().UserTimer());
KcStatisticTimer g_sort_timer("Player contact list sort", KcStatisticRegistry::Instance().UserTimer());

// Sub-targets are kept and cycled only this close to the target.
const float sub_target_range = 8000.0f;
// Pressing for the same contact again this close picks its next part.
const float sub_target_cycle_range = 5000.0f;
// Dispositions 0 and 1 make an enemy. Navigation records get 2, the first value that does not, so
// the hostile searches that go by disposition pass them over.
const unsigned enemy_disposition = 2;
const unsigned navigation_flags = qcContact::CF_Navigation | qcContact::CF_Neutral;

qiSim* FindSim(unsigned id)
{
    return dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(id));
}

bool IsLiveSim(unsigned id)
{
    const qiSim* sim = FindSim(id);
    return sim && !sim->IsKilled();
}

bool IsEnemy(const qcContact& contact)
{
    return contact.m_disposition < enemy_disposition;
}

// A record for an object the list adds itself, such as the navigation target.
qcContact NavigationRecord(unsigned id)
{
    qcContact contact;
    contact.m_id = id;
    contact.m_signal = 1.0f;
    contact.m_flags = navigation_flags;
    contact.m_disposition = 2;
    contact.m_level = 2;
    return contact;
}

// The world below reaches the player's contacts through the seat's lookup.
qiPlayerContacts* PlayerContacts()
{
    return qcPlayerContactList::Instance();
}

// The comma expression registers the lookup while the program's static objects are initialised;
// the constant itself just gives that call a place to run.
const bool contacts_lookup_set = (qiPlayerSeat::SetContactsLookup(&PlayerContacts), true);
}  // namespace

// Estimates a length without a square root, and not evenly over the axes: (300, 400, 0) gives 400
// + 0.25 * 300 = 475, while (0, 300, 400) gives 400 + 0.34375 * 300 = 503.125, both for a true
// 500.
float QApproximateDistance(const KcGenericVector<float>& v)
{
    const float a = std::fabs(v.x);
    const float b = std::fabs(v.y);
    const float c = std::fabs(v.z);
    const float m = std::min(b, c);
    const float n = std::max(b, c);
    const float largest = a > n ? a : n;
    const float other = a > n ? n : a;
    return largest + 0.34375f * m + 0.25f * other;
}

qcPlayerContactList::qcPlayerContactList() : m_explicit_hostiles(17) {}

void qcPlayerContactList::Update(float /*seconds*/)
{
    g_update_timer.Start();
    if (m_changed_target != 0)
        --m_changed_target;
    const qcShip* owner = Owner();
    // Without a sensor the list is still emptied and finished, which leaves at most the navigation
    // target in it.
    if (qcSensor* sensor = owner ? owner->Sensor() : nullptr)
        sensor->UpdateContacts();
    else {
        PreProcess();
        PostProcess();
    }
    g_update_timer.Stop();
}

// Both arrays go together, as the sorted one points into the records. The ids of target and
// sub-target stay, so FindTarget can pick them up again; until then Target() is null.
void qcPlayerContactList::PreProcess()
{
    m_records.Clear(false);
    m_sorted.Clear(false);
    m_target_index = -1;
    m_p_nearest_lagrange_point = nullptr;
}

void qcPlayerContactList::Add(const qcContact& contact)
{
    m_records.Add(contact);
    qcContact& added = m_records[m_records.Count() - 1];
    // Marks set by SetSimAsHostile are applied to the stored copy, but not while the contact is
    // unidentified. A disposition of 3 or more cancels the mark for good; a lower one, say 2,
    // becomes 0 and the friendly flag gives way to the hostile one.
    if (!(added.m_flags & qcContact::CF_NotIdentified) && m_explicit_hostiles.Contains(added.m_id)) {
        if (added.m_disposition >= 3)
            m_explicit_hostiles.Remove(added.m_id);
        else {
            added.m_disposition = 0;
            added.m_flags = (added.m_flags & ~qcContact::CF_Friendly) | qcContact::CF_Hostile;
        }
    }
    // The station the player's ship is docked at comes first.
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* ship = pilot ? pilot->Ship() : nullptr;
    const KiSim* parent = ship ? ship->Parent() : nullptr;
    if (parent && parent->ID() == added.m_id)
        added.m_range = 0;
}

// The order matters: the navigation record must be in before sorting, because adding one later
// could move the records the sorted pointers refer to. The target is then looked up in the sorted
// list, and the sub-target is checked against the target just settled.
void qcPlayerContactList::PostProcess()
{
    AddNavigationRecord();
    SortByRange();
    FindTarget();
    CheckSubTarget();
    FindNearestLagrangePoint();
}

void qcPlayerContactList::AddNavigationRecord()
{
    const qcShip* owner = Owner();
    const qcGeography* target = dynamic_cast<const qcGeography*>(FindSim(m_user_nav_target));
    if (!target || !owner)
        return;
    for (const qcContact& record : m_records) {
        if (record.m_id == m_user_nav_target)
            return;
    }
    // Reached when the sensor has not listed the target. One that is destroyed, hidden or of a
    // kind the sensor can see is given up rather than added by hand.
    if (target->IsDestroyed() || target->VisibleToSensor() || target->IsSimFlagSet(KiSim::sim_hidden)) {
        m_user_nav_target = 0;
        return;
    }
    qcContact contact = NavigationRecord(m_user_nav_target);
    if (target->World() == owner->World()) {
        const KiSim::tPosition d = target->Position() - owner->Position();
        contact.m_relative_position =
            KcGenericVector<float>(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
        contact.m_range = QApproximateDistance(contact.m_relative_position);
    } else {
        // Positions in different worlds cannot be compared, so the record takes the largest range.
        // It sorts to the end, and TargetNearestHostile and TargetNearestCentre skip that value.
        contact.m_relative_position = KcGenericVector<float>(0, FLT_MAX, 0);
        contact.m_range = FLT_MAX;
    }
    m_records.Add(contact);
}

// Plain less-than on range: equal ranges come in any order.
void qcPlayerContactList::SortByRange()
{
    g_sort_timer.Start();
    const unsigned count = m_records.Count();
    m_sorted.SetSize(count);
    for (unsigned i = 0; i < count; ++i)
        m_sorted[i] = &m_records[i];
    std::sort(m_sorted.begin(), m_sorted.end(),
              [](const qcContact* a, const qcContact* b) { return a->m_range < b->m_range; });
    g_sort_timer.Stop();
}

void qcPlayerContactList::FindTarget()
{
    if (m_target != 0) {
        const int index = FindIndex(m_target);
        // Clears the id directly instead of through SetTarget(-1), which would also reset
        // m_target_hostile; the replacement below depends on that flag.
        if (index < 0)
            m_target = 0;
        else {
            const qcShip* owner = Owner();
            const qcShip* ship = dynamic_cast<const qcShip*>(FindSim(m_target));
            const qcSensor* sensor = owner ? owner->Sensor() : nullptr;
            const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
            // A target ship that has gone to another world is kept only if a sensor override, the
            // developer view or the contact list program still shows it.
            const bool elsewhere = ship && owner && ship->World() != owner->World();
            const bool shown = (sensor && sensor->IsOverridden(ship)) ||
                               (KcDeveloperMode::IsEnabled() && pilot && pilot->ShowAllContacts()) ||
                               (owner && owner->HasProgram(qcCPU::P_ContactList));
            if (elsewhere && !shown)
                m_target = 0;
            else
                SetTarget(index);
        }
    }
    // A lost hostile is replaced by another hostile. If there is none, the flag stays set and the
    // next refresh tries again; in other cases the nearest contact is taken.
    if (m_target == 0) {
        if (m_target_hostile)
            TargetNearestCentre(true);
        else if (m_sorted.Count() != 0)
            SetTarget(0);
    }
}

void qcPlayerContactList::CheckSubTarget()
{
    if (m_sub_target == 0 || m_target == 0)
        return;
    const qcShip* owner = Owner();
    const qiSim* target = FindSim(m_target);
    if (owner && target) {
        const KiSim::tPosition d = target->Position() - owner->Position();
        // An offset of (7000, 7000, 0) passes the test on each axis, but its square, 98000000, is
        // over 64000000, so the sub-target is dropped.
        if (std::fabs(d.x) > sub_target_range || std::fabs(d.y) > sub_target_range ||
            std::fabs(d.z) > sub_target_range || d.LengthSquared() > sub_target_range * sub_target_range) {
            m_sub_target = 0;
            m_sub_target_index = -1;
            return;
        }
    }
    KcObject* part = KcRegistry::Instance().FindInstance(m_sub_target);
    const qiShipSystem* system = dynamic_cast<const qiShipSystem*>(part);
    const qiSim* sim = dynamic_cast<const qiSim*>(part);
    // A sub-target may be a ship system or a sim of its own. A destroyed system, a killed sim or
    // an id that leads to neither moves the choice on.
    if (system ? system->IsDestroyed() : !(sim && !sim->IsKilled()))
        CycleSubTarget();
}

void qcPlayerContactList::FindNearestLagrangePoint()
{
    for (const qcContact* contact : m_sorted) {
        if ((contact->m_flags & qcContact::CF_Navigation) &&
            dynamic_cast<const qcLagrangePointWaypoint*>(FindSim(contact->m_id))) {
            m_p_nearest_lagrange_point = contact;
            return;
        }
    }
}

const qcContact* qcPlayerContactList::Find(unsigned id) const
{
    const int index = FindIndex(id);
    return index >= 0 ? m_sorted[static_cast<unsigned>(index)] : nullptr;
}

int qcPlayerContactList::FindIndex(unsigned id) const
{
    for (unsigned i = 0; i < m_sorted.Count(); ++i) {
        if (m_sorted[i]->m_id == id)
            return static_cast<int>(i);
    }
    return -1;
}

void qcPlayerContactList::SetTarget(int index)
{
    if (index >= static_cast<int>(m_sorted.Count()))
        index = -1;
    m_target_index = index;
    if (index < 0) {
        m_target = 0;
        m_target_hostile = false;
    } else {
        const qcContact& contact = *m_sorted[static_cast<unsigned>(index)];
        // The same contact at a new place, as after a refresh, changes the index alone and keeps
        // the sub-target; for another contact the part chosen on the old one means nothing.
        if (contact.m_id == m_target)
            return;
        m_target = contact.m_id;
        m_target_hostile = (contact.m_flags & qcContact::CF_Hostile) != 0;
    }
    m_sub_target = 0;
    m_sub_target_index = -1;
}

void qcPlayerContactList::TargetNextContact()
{
    if (m_target_index < 0) {
        if (m_sorted.Count() != 0)
            SetTarget(0);
        return;
    }
    // The list does not wrap: at the last contact the command does nothing.
    if (m_target_index + 1 >= static_cast<int>(m_sorted.Count()))
        return;
    SetTarget(m_target_index + 1);
    Changed();
}

void qcPlayerContactList::TargetPreviousContact()
{
    if (m_target_index < 0) {
        TargetNextContact();
        return;
    }
    if (m_target_index == 0)
        return;
    SetTarget(m_target_index - 1);
    Changed();
}

void qcPlayerContactList::TargetNearestHostile()
{
    for (unsigned i = 0; i < m_sorted.Count(); ++i) {
        const qcContact& contact = *m_sorted[i];
        // Places run from near to far, so the first enemy that passes is the nearest; contacts in
        // other worlds and stations are passed over.
        if (contact.m_range == FLT_MAX || !IsEnemy(contact))
            continue;
        if (dynamic_cast<const qcStation*>(KcRegistry::Instance().FindInstance(contact.m_id)))
            continue;
        SetTarget(static_cast<int>(i));
        Changed();
        return;
    }
}

void qcPlayerContactList::TargetNearestCentre(bool hostile)
{
    const qcShip* owner = Owner();
    if (!owner)
        return;
    KcGenericVector<float> forward(0, 0, 1);
    forward *= KcGenericMatrix3x3<float>(owner->Orientation());
    if (forward.Length() >= 1e-6f)
        forward.Normalise();
    // Sets a cone of a quarter of the field of view to each side of the nose: a view of 1.2
    // radians gives cos(0.3), about 0.955. A larger dot product means a smaller angle, so a
    // contact must beat this value and then the best so far.
    const float limit = std::cos(KcGraphicsEngine::Instance().Camera().m_field_of_view * 0.25f);
    int best = -1;
    float best_dot = limit;
    for (unsigned i = 0; i < m_sorted.Count(); ++i) {
        const qcContact& contact = *m_sorted[i];
        if (contact.m_range == FLT_MAX || (hostile && !(contact.m_flags & qcContact::CF_Hostile)))
            continue;
        KcGenericVector<float> direction = contact.m_relative_position;
        if (direction.Length() < 1e-6f)
            continue;
        direction.Normalise();
        const float dot = direction.Dot(forward);
        if (dot > best_dot) {
            best_dot = dot;
            best = static_cast<int>(i);
        }
    }
    // With nothing in the cone the choice falls to TargetNextHostile, even when contacts of all
    // kinds were asked for.
    if (best < 0) {
        TargetNextHostile();
        return;
    }
    const qcContact& winner = *m_sorted[static_cast<unsigned>(best)];
    // Must be read before SetTarget, which overwrites m_target.
    const bool again = winner.m_id == m_target;
    SetTarget(best);
    if (again) {
        const qiSim* sim = FindSim(winner.m_id);
        if (sim && sim->DistanceBetweenCentres(owner) < sub_target_cycle_range)
            CycleSubTarget();
    }
    Changed();
}

void qcPlayerContactList::TargetNextHostile()
{
    const unsigned count = m_sorted.Count();
    if (count == 0)
        return;
    auto qualifies = [this](unsigned i) { return IsEnemy(*m_sorted[i]) && IsLiveSim(m_sorted[i]->m_id); };
    const unsigned stop = m_target_index >= 0 && qualifies(static_cast<unsigned>(m_target_index))
                              ? static_cast<unsigned>(m_target_index)
                              : 0;
    // The search begins just after the current target and wraps round. With five contacts and a
    // live enemy targeted at place 3, it looks at 4, 0, 1 and 2 and then stops, keeping the target
    // if none qualifies.
    unsigned i = m_target_index >= 0 ? (static_cast<unsigned>(m_target_index) + 1) % count : 0;
    for (unsigned examined = 0; examined < count; ++examined) {
        if (qualifies(i)) {
            SetTarget(static_cast<int>(i));
            Changed();
            return;
        }
        i = (i + 1) % count;
        if (i == stop)
            return;
    }
}

void qcPlayerContactList::TargetPlayerShip()
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    if (const qcShip* ship = pilot ? pilot->Ship() : nullptr) {
        // Sets the id alone; FindTarget gives it a place at the next refresh, or drops it if the
        // ship is not listed.
        m_target = ship->ID();
        Changed();
    }
}

void qcPlayerContactList::TargetLastAggressor()
{
    qcShip* owner = Owner();
    const unsigned aggressor = owner ? owner->LastAggressor(false) : 0;
    const int index = aggressor ? FindIndex(aggressor) : -1;
    // An aggressor that is unknown or no longer listed leaves the current target as it is.
    if (index < 0)
        return;
    SetTarget(index);
    Changed();
}

void qcPlayerContactList::CycleSubTarget()
{
    // In a network session the sub-target is left untouched. Otherwise an unidentified or missing
    // target, or one beyond 8000, clears it.
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    if (device && device->IsInSession())
        return;
    const qcContact* target = Target();
    qiSim* sim = target && !(target->m_flags & qcContact::CF_NotIdentified) ? FindSim(target->m_id) : nullptr;
    const qcShip* owner = Owner();
    if (sim && owner && sim->DistanceBetweenCentres(owner) <= sub_target_range)
        m_sub_target = sim->CycleSubTarget(m_sub_target_index);
    else {
        m_sub_target = 0;
        m_sub_target_index = -1;
    }
}

void qcPlayerContactList::SetUserNavTarget(unsigned id)
{
    if (!FindSim(id)) {
        m_user_nav_target = 0;
        return;
    }
    // The record of the previous navigation target is overwritten in place, so changing the choice
    // does not add a record each time.
    qcContact* record = nullptr;
    for (qcContact& listed : m_records) {
        if (m_user_nav_target != 0 && listed.m_id == m_user_nav_target)
            record = &listed;
    }
    if (!record)
        record = &AppendListedRecord();
    *record = NavigationRecord(id);
    // The record has to carry the new id by now, because TargetSim searches the sorted list for
    // it.
    m_user_nav_target = id;
    TargetSim(id);
}

qcContact& qcPlayerContactList::AppendListedRecord()
{
    const qcContact* old_base = m_records.begin();
    m_records.Add(qcContact());
    const qcContact* new_base = m_records.begin();
    if (new_base != old_base) {
        // Growing the array may move it. A pointer's distance from the old start is its index, so
        // one to the third record, at distance 2, becomes new_base + 2.
        for (const qcContact*& pointer : m_sorted)
            pointer = new_base + (pointer - old_base);
        if (m_p_nearest_lagrange_point)
            m_p_nearest_lagrange_point = new_base + (m_p_nearest_lagrange_point - old_base);
    }
    qcContact& record = m_records[m_records.Count() - 1];
    // Goes to the end whatever its range; the next refresh puts the list back in order.
    m_sorted.Add(&record);
    return record;
}
