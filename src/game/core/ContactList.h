#pragma once

#include "engine/utils/Vector.h"

class qcShip;

// One sensed object as a sensor hands it to a contact list.
struct qcContact
{
    // Contact flags: the disposition's class, then what kind of object it is.
    enum eFlags : unsigned
    {
        CF_Friendly = 0x1,
        CF_Neutral = 0x2,
        CF_Hostile = 0x4,
        CF_NotIdentified = 0x8,
        CF_Vessel = 0x10,
        CF_SensorType1 = 0x20,
        CF_Navigation = 0x80
    };

    unsigned m_id = 0;
    KcGenericVector<float> m_relative_position{0, 0, 0};
    // The largest float for an object in another star system.
    float m_range = 0;
    float m_signal = 0;
    float m_threat = 0;
    unsigned m_flags = 0;
    // Feeling type of the owner's faction towards the object; below 2 an
    // enemy.
    unsigned m_disposition = 0;
    // 2 marks a contact for navigation only.
    unsigned m_level = 0;

    // Weighs the contact as a target by the criteria of the mask, nearer
    // being better under 0x400 (range); a better score than the best so far
    // takes its place, with this contact's id. The mask's kind bits (0-2 and
    // 4-7) pass only contacts of one of those kinds.
    void ScoreAsTarget(unsigned mask, float& best_score, unsigned& best_id) const;
};

// A cheap stand-in for a vector's length (never below it, at most about a
// third above): the largest component plus weighted shares of the others.
float QApproximateDistance(const KcGenericVector<float>& v);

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

// What the world asks of the player's contact list, which the player's floor
// keeps: the floors below reach it through qiPlayerSeat::Contacts.
class qiPlayerContacts : public qiContactList
{
public:
    virtual unsigned SubTarget() const = 0;
    virtual const qcContact* Find(unsigned id) const = 0;
    virtual bool IsExplicitHostile(unsigned id) const = 0;
    virtual void SetSimAsHostile(unsigned id) = 0;
    virtual void AddAttacker(unsigned id) = 0;
};
