/*
 * Keeps the player's selectable weapons as a flat list of object ids and moves an index over it.
 * RecacheWeapons fills the list channel by channel and lets Append choose the selection from the
 * history that StoreWeapon writes. The rebuild drops the old selection, so StoreWeapon has to run
 * first if that entry is to be found again. Objects are looked up by id at each use, so no pointer
 * to a weapon is kept between calls.
 */
#include "game/player/PlayerWeaponSelection.h"

#include "engine/utils/Registry.h"
#include "game/core/Ship.h"
#include "game/systems/Gun.h"
#include "game/systems/MissileLauncher.h"
#include "game/systems/WeaponLink.h"

namespace
{
// A link group that holds a weapon and fires on the channel.
bool IsLinkOn(const KcObject* object, qiWeapon::eFireChannel channel)
{
    const qcWeaponLink* link = dynamic_cast<const qcWeaponLink*>(object);
    return link && link->Count() != 0 && link->FireChannel() == channel;
}

bool IsEntryOn(const KcObject* object, qiWeapon::eFireChannel channel)
{
    const qiWeapon* weapon = dynamic_cast<const qiWeapon*>(object);
    return (weapon && weapon->FireChannel() == channel) || IsLinkOn(object, channel);
}

// A linked weapon is passed over because its link group takes its place in the list.
bool IsSelectable(const KcSubsim* subsim, qiWeapon::eFireChannel channel)
{
    const qiWeapon* weapon = dynamic_cast<const qiWeapon*>(subsim);
    if (weapon)
        return !dynamic_cast<const qcMissileLauncher*>(weapon) && weapon->FireChannel() == channel &&
               weapon->Mode() == qiWeapon::M_Player && !weapon->IsLinked();
    return IsLinkOn(subsim, channel);
}

bool IsGunEntry(const KcObject* object)
{
    if (const qcWeaponLink* link = dynamic_cast<const qcWeaponLink*>(object))
        return dynamic_cast<const qiGun*>(link->FirstWeapon()) != nullptr;
    return dynamic_cast<const qiGun*>(object) != nullptr;
}
}  // namespace

void qcPlayerWeaponSelection::RecacheWeapons(qcShip* ship)
{
    m_weapons.Clear(false);
    m_current = -1;
    m_primary = -1;
    m_secondary = -1;
    if (!ship)
        return;
    // Append lowers this limit to the age of each match, so a later entry wins only with a newer
    // one. With 10 stored and then 20, entry 10 matches at age 1 and is selected; entry 20 then
    // matches at age 0 and takes over, and no further entry can.
    unsigned search_limit = history_size;
    for (qiWeapon::eFireChannel channel : {qiWeapon::FC_Primary, qiWeapon::FC_Secondary}) {
        for (KcSubsim* subsim : ship->SubsimArray()) {
            if (IsSelectable(subsim, channel))
                Append(subsim->ID(), search_limit);
        }
        // Each channel starts with its last entry remembered. Two primaries and one secondary give
        // 1 and 2; without a secondary, last is still 1, not above m_primary, and m_secondary
        // stays -1.
        const int last = static_cast<int>(m_weapons.Count()) - 1;
        if (channel == qiWeapon::FC_Primary)
            m_primary = last;
        else if (last > m_primary)
            m_secondary = last;
    }
    if (m_current == -1)
        m_current = m_primary != -1 ? m_primary : m_secondary;
}

// An entry stored more recently than the selection so far takes it over.
void qcPlayerWeaponSelection::Append(unsigned id, unsigned& search_limit)
{
    m_weapons.Add(id);
    unsigned slot = m_history_position;
    for (unsigned examined = 0; examined < search_limit; ++examined) {
        // The position names the slot to be written next, so the walk begins one behind it, at the
        // newest. Adding 3 modulo 4 steps back round the ring: 0 leads to 3.
        slot = (slot + history_size - 1) % history_size;
        if (m_history[slot] == id) {
            m_current = static_cast<int>(m_weapons.Count()) - 1;
            search_limit = examined;
            return;
        }
    }
}

void qcPlayerWeaponSelection::StoreWeapon()
{
    if (!HasSelectedWeapon())
        return;
    m_history[m_history_position] = CurrentWeapon();
    m_history_position = (m_history_position + 1) % history_size;
}

void qcPlayerWeaponSelection::GetNextWeapon(qiWeapon::eFireChannel channel, bool any)
{
    const int count = static_cast<int>(m_weapons.Count());
    if (count == 0) {
        m_current = -1;
        return;
    }
    if (m_current < 0)
        return;
    const int start = m_current;
    // One lap at most: from index 2 of 3 entries it tries 0 and 1, then stops. A sole entry is its
    // own successor, so nothing is tried.
    for (int next = (start + 1) % count; next != start; next = (next + 1) % count) {
        if (any || IsEntryOn(KcRegistry::Instance().FindInstance(m_weapons[static_cast<unsigned>(next)]), channel)) {
            m_current = next;
            return;
        }
    }
}

void qcPlayerWeaponSelection::CycleChannel(qiWeapon::eFireChannel channel)
{
    const bool primary = channel == qiWeapon::FC_Primary;
    int& remembered = primary ? m_primary : m_secondary;
    const int other = primary ? m_secondary : m_primary;
    if (remembered == -1)
        return;
    const int previous = m_current;
    m_current = remembered;
    // Coming from the other channel's remembered entry, the first call only returns here. With
    // primaries 0 and 1, 1 remembered, and secondary 2 selected, one call selects 1; the next
    // skips 2 and selects 0.
    if (previous != other) {
        GetNextWeapon(channel, false);
        remembered = m_current;
    }
}

void qcPlayerWeaponSelection::CycleToBestWeapon()
{
    if (!HasSelectedWeapon())
        return;
    const int start = m_current;
    // Each step moves to another primary entry or stays; the list bounds it.
    for (unsigned steps = 0; steps <= m_weapons.Count(); ++steps) {
        if (IsGunEntry(KcRegistry::Instance().FindInstance(CurrentWeapon())))
            return;
        CyclePrimaryWeapon();
        if (m_current == start)
            return;
    }
}

qiGun* qcPlayerWeaponSelection::CurrentGun() const
{
    return HasSelectedWeapon() ? dynamic_cast<qiGun*>(KcRegistry::Instance().FindInstance(CurrentWeapon())) : nullptr;
}

bool qcPlayerWeaponSelection::GotSniperWeapon(qcLog::eEvent& event) const
{
    if (const qiGun* gun = CurrentGun()) {
        if (!gun->SniperZoom())
            return false;
        if (gun->IsWorking())
            return true;
        event = qcLog::E_WeaponDamaged;
        return false;
    }
    const qcWeaponLink* link =
        HasSelectedWeapon() ? dynamic_cast<const qcWeaponLink*>(KcRegistry::Instance().FindInstance(CurrentWeapon()))
                            : nullptr;
    if (!link)
        return false;
    // One working sniper gun is enough, so damage is reported only after the whole group has been
    // tried.
    bool sniper = false;
    for (unsigned i = 0; i < link->Count(); ++i) {
        const qiGun* gun = dynamic_cast<const qiGun*>(link->Weapon(i));
        if (!gun || !gun->SniperZoom())
            continue;
        if (gun->IsWorking())
            return true;
        sniper = true;
    }
    if (sniper)
        event = qcLog::E_WeaponDamaged;
    return false;
}

void qcPlayerWeaponSelection::ToggleWeaponLinking(qcShip* ship)
{
    qcLog* log = qcLog::Instance();
    if (!ship || !ship->WeaponLinkingHardware()) {
        if (log)
            log->LogEvent(qcLog::E_NoWeaponLink);
        return;
    }
    // Describes the mode being left, so the event logged below names the one just entered.
    const bool chain = ship->WeaponLinkingMode() == qcShip::LM_Unlinked;
    ship->SetWeaponLinkMode(chain ? qcShip::LM_Salvo : qcShip::LM_Unlinked);
    if (log)
        log->LogEvent(chain ? qcLog::E_SalvoFireMode : qcLog::E_ChainFireMode);
}
