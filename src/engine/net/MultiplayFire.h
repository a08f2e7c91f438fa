#pragma once

#include "engine/utils/String.h"

// A weapon shot waiting to be told to the other players: the firing sim, the
// weapon and what it was fired at.
class KcMultiplayFire
{
public:
    KcMultiplayFire() = default;
    KcMultiplayFire(unsigned sender_id, const KcString& weapon_name, unsigned target_id, const KcString& target_name);
    KcMultiplayFire(const KcMultiplayFire& other) = default;
    KcMultiplayFire& operator=(const KcMultiplayFire& other) = default;
    ~KcMultiplayFire() = default;

    unsigned SenderID() const { return m_sender_id; }
    const KcString& WeaponName() const { return m_weapon_name; }
    unsigned TargetID() const { return m_target_id; }
    const KcString& TargetName() const { return m_target_name; }

private:
    // Ids are 0 until set: a record never carries an unread value.
    unsigned m_sender_id = 0;
    KcString m_weapon_name;
    unsigned m_target_id = 0;
    KcString m_target_name;
};
