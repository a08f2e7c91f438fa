#pragma once

#include "engine/utils/Array.h"
#include "game/player/Log.h"
#include "game/systems/Weapon.h"

class qcShip;
class qiGun;

// The weapons of the flown ship that the player can select, primary channel
// first, with the selection, the remembered entry of each fire channel and
// a short history of selections that outlives changes of ship. Entries are
// weapons or weapon link groups, by object id.
class qcPlayerWeaponSelection
{
public:
    // Rebuilds the list from the ship's systems; the most recently stored
    // entry found is selected again. No ship leaves it empty.
    void RecacheWeapons(qcShip* ship);
    // Remembers the selection, before the pilot leaves a ship.
    void StoreWeapon();
    // The next entry, whatever its channel.
    void CycleWeapon() { GetNextWeapon(qiWeapon::FC_Primary, true); }
    // From the other channel: back to this channel's remembered entry; on
    // it: to the channel's next entry.
    void CyclePrimaryWeapon() { CycleChannel(qiWeapon::FC_Primary); }
    void CycleSecondaryWeapon() { CycleChannel(qiWeapon::FC_Secondary); }
    // Steps through the primary entries until a gun is selected.
    void CycleToBestWeapon();
    // Steps from the selection to the next entry of the channel (any entry
    // with any); no entry of it leaves the selection.
    void GetNextWeapon(qiWeapon::eFireChannel channel, bool any);

    // The selection as a gun; null for a link group or another weapon.
    qiGun* CurrentGun() const;
    // Whether the selection lets the view zoom; a damaged sniper weapon
    // sets event 30.
    bool GotSniperWeapon(qcLog::eEvent& event) const;
    // Chain or salvo firing of linked weapons, told in the log.
    static void ToggleWeaponLinking(qcShip* ship);

    const KcArray<unsigned>& Weapons() const { return m_weapons; }
    bool HasSelectedWeapon() const { return m_current != -1; }
    // The selected entry's id, 0 for none.
    unsigned CurrentWeapon() const { return m_current >= 0 ? m_weapons[static_cast<unsigned>(m_current)] : 0; }
    int CurrentIndex() const { return m_current; }
    int PrimaryIndex() const { return m_primary; }
    int SecondaryIndex() const { return m_secondary; }

private:
    static const unsigned history_size = 4;

    void Append(unsigned id, unsigned& search_limit);
    void CycleChannel(qiWeapon::eFireChannel channel);

    KcArray<unsigned> m_weapons;
    int m_current = -1;
    int m_primary = -1;
    int m_secondary = -1;
    unsigned m_history[history_size] = {};
    unsigned m_history_position = 0;
};
