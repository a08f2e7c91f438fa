/*
 * Builds a shot record, which has no setters and afterwards changes only by whole assignment.
 */
#include "engine/net/MultiplayFire.h"

KcMultiplayFire::KcMultiplayFire(unsigned sender_id, const KcString& weapon_name, unsigned target_id,
                                 const KcString& target_name)
    : m_sender_id(sender_id), m_weapon_name(weapon_name), m_target_id(target_id), m_target_name(target_name)
{}
