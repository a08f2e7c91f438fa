#pragma once

#include "game/core/Singleton.h"

#include "engine/utils/Array.h"
#include "engine/utils/Set.h"
#include "engine/utils/Vector.h"

class qcShip;

// One sensed object as a sensor hands it to a contact list.
struct qcContact
{
    unsigned m_id = 0;
    KcGenericVector<float> m_relative_position{0, 0, 0};
    float m_range = 0;
    float m_signal = 0;
    float m_threat = 0;
    unsigned m_flags = 0;
    unsigned m_disposition = 0;
    // 2 marks a contact for navigation only.
    unsigned m_level = 0;

    // Weighs the contact as a target by the criteria of the mask, nearer
    // being better under 0x400 (range); a better score than the best so far
    // takes its place, with this contact's id. The mask's kind bits (0-2 and
    // 4-7) pass only contacts of one of those kinds.
    void ScoreAsTarget(unsigned mask, float& best_score, unsigned& best_id) const;
};

// What a sensor fills on each refresh.
class qiContactList
{
public:
    virtual ~qiContactList() = default;
    virtual const qcContact* Target() const = 0;
    virtual void PreProcess() = 0;
    virtual void Process(const qcContact& contact) = 0;
    virtual void PostProcess() = 0;

    qcShip* Owner() const { return m_p_owner; }
    void SetOwner(qcShip* owner) { m_p_owner = owner; }

private:
    qcShip* m_p_owner = nullptr;
};

// The contacts of the ship the player flies; one at a time.
class qcPlayerContactList : public qiContactList, public qcSingleton<qcPlayerContactList>
{
public:
    // The contact of the selected target, or null.
    const qcContact* Target() const override { return Find(m_target); }
    void PreProcess() override { m_records.Clear(false); }
    void Process(const qcContact& contact) override { m_records.Add(contact); }
    void PostProcess() override {}

    unsigned Count() const { return m_records.Count(); }
    void SelectTarget(unsigned id) { m_target = id; }
    // The object id of the selected part of the target, 0 for none.
    unsigned SubTarget() const { return m_sub_target; }
    void SelectSubTarget(unsigned id) { m_sub_target = id; }
    // The contact of that object, or null.
    const qcContact* Find(unsigned id) const;

    // The sims that attacked the player's ship.
    void AddAttacker(unsigned id) { m_attackers.Add(id); }
    bool IsAttacker(unsigned id) const { return m_attackers.Contains(id); }
    // Sims the player marked hostile.
    void MarkExplicitHostile(unsigned id) { m_explicit_hostiles.Add(id); }
    bool IsExplicitHostile(unsigned id) const { return m_explicit_hostiles.Contains(id); }

private:
    KcArray<qcContact> m_records;
    KcSet<unsigned> m_attackers;
    KcSet<unsigned> m_explicit_hostiles;
    unsigned m_target = 0;
    unsigned m_sub_target = 0;
};
