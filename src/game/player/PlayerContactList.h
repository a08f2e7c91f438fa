#pragma once

#include "game/core/ContactList.h"
#include "game/core/Singleton.h"

#include "engine/utils/Array.h"
#include "engine/utils/Set.h"
#include "engine/utils/Vector.h"

// The contacts of the ship the player flies, nearest first, with the
// player's target and its sub-target kept by id across refreshes.
class qcPlayerContactList : public qiPlayerContacts, public qcSingleton<qcPlayerContactList>
{
public:
    qcPlayerContactList();
    ~qcPlayerContactList() override = default;
    qcPlayerContactList(const qcPlayerContactList&) = delete;
    qcPlayerContactList& operator=(const qcPlayerContactList&) = delete;

    // One refresh, through the owner's sensor when it has one.
    void Update(float seconds);

    const qcContact* Target() const override
    {
        return m_target_index >= 0 ? m_sorted[static_cast<unsigned>(m_target_index)] : nullptr;
    }
    void PreProcess() override;
    void Process(const qcContact& contact) override { Add(contact); }
    void PostProcess() override;

    // The object id of the selected part of the target, 0 for none.
    unsigned SubTarget() const override { return m_sub_target; }
    unsigned Count() const { return m_sorted.Count(); }
    int TargetIndex() const { return m_target_index; }
    // The contact at a place in range order; null past the end.
    const qcContact* Contact(unsigned index) const { return index < m_sorted.Count() ? m_sorted[index] : nullptr; }
    bool Contains(unsigned id) const { return Find(id) != nullptr; }
    // The contact of that object, or null.
    const qcContact* Find(unsigned id) const override;
    // True for two refreshes after a targeting command of the player.
    bool PlayerChangedTarget() const { return m_changed_target != 0; }
    const qcContact* NearestLagrangePoint() const { return m_p_nearest_lagrange_point; }
    unsigned UserNavTarget() const { return m_user_nav_target; }
    bool IsExplicitHostile(unsigned id) const override { return m_explicit_hostiles.Contains(id); }

    void TargetPreviousContact();
    void TargetNextContact();
    void TargetNearestHostile();
    // The contact nearest the middle of the view, among hostile ones only
    // when asked; the same one again within 5 km cycles its sub-target.
    void TargetNearestCentre(bool hostile);
    void TargetNextHostile();
    void TargetPlayerShip();
    void TargetLastAggressor();
    void CycleSubTarget();
    // An object that is not listed clears the target.
    void TargetSim(unsigned id) { SetTarget(FindIndex(id)); }
    void TargetUserNavTarget() { TargetSim(m_user_nav_target); }
    // Listed even where the sensor does not see it; anything but a sim
    // clears it.
    void SetUserNavTarget(unsigned id);
    void SetSimAsHostile(unsigned id) override { m_explicit_hostiles.Add(id); }
    void RemoveSimAsHostile(unsigned id) { m_explicit_hostiles.Remove(id); }

    // Aims at one part of the target directly, as a script may.
    void SelectSubTarget(unsigned id) { m_sub_target = id; }
    // The sims that attacked the player's ship.
    void AddAttacker(unsigned id) override { m_attackers.Add(id); }
    bool IsAttacker(unsigned id) const { return m_attackers.Contains(id); }

private:
    void Add(const qcContact& contact);
    int FindIndex(unsigned id) const;
    void SetTarget(int index);
    void AddNavigationRecord();
    void SortByRange();
    void FindTarget();
    void CheckSubTarget();
    void FindNearestLagrangePoint();
    // Appends a record the sorted array points at as well, keeping the
    // array's pointers valid when the records move.
    qcContact& AppendListedRecord();
    void Changed() { m_changed_target = 2; }

    KcArray<qcContact> m_records;
    const qcContact* m_p_nearest_lagrange_point = nullptr;
    KcArray<const qcContact*> m_sorted;
    KcSet<unsigned> m_explicit_hostiles;
    KcSet<unsigned> m_attackers;
    unsigned m_target = 0;
    unsigned m_sub_target = 0;
    unsigned m_user_nav_target = 0;
    int m_target_index = -1;
    int m_sub_target_index = -1;
    bool m_target_hostile = false;
    unsigned m_changed_target = 0;
};

template<>
qcPlayerContactList* qcSingleton<qcPlayerContactList>::m_p_instance;
