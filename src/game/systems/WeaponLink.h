#pragma once

#include "engine/utils/Array.h"
#include "game/systems/Weapon.h"

// Weapons of one kind fired from one trigger, together or in turn. A linked
// weapon no longer fires by itself. Never offered as a sub-target.
class qcWeaponLink : public qiShipSystem
{
    KM_DECLARE_CLASS(qcWeaponLink);

public:
    enum eLinkType : unsigned
    {
        LT_Guns,
        LT_Beams,
        LT_Magazines
    };

    qcWeaponLink();
    qcWeaponLink(const qcWeaponLink& other) = default;
    qcWeaponLink& operator=(const qcWeaponLink& other) = default;
    // Hands every weapon back.
    ~qcWeaponLink() override;

    KcObject* Clone() const override { return new qcWeaponLink(*this); }
    void Simulate(float dt) override;

    // The first weapon gives the link its channel and name.
    void AddWeapon(qiWeapon& weapon);
    // The weapon forgets the link even when it was not in it; the count left.
    unsigned RemoveWeapon(qiWeapon& weapon);
    void Clear();
    // Null when empty or when the first id is no live weapon.
    qiWeapon* FirstWeapon() const;
    unsigned Count() const { return m_weapons.Count(); }
    qiWeapon* Weapon(unsigned index) const;

    eLinkType LinkType() const { return m_link_type; }
    void SetLinkType(eLinkType type) { m_link_type = type; }
    qiWeapon::eFireChannel FireChannel() const { return m_fire_channel; }
    bool FireMessageSent() const { return m_fire_message_sent; }
    void SetFireMessageSent(bool sent) { m_fire_message_sent = sent; }
    unsigned NextFireTime() const { return m_next_fire_time; }

    // In chain mode (linking mode 0) the weapons fire in turn at intervals
    // shortened by linking hardware; in salvo mode together. A long frame
    // fires as many rounds as fell due in it.
    qiWeapon::eFireResult FireGuns(float dt, unsigned linking_mode, bool trigger, bool hardware);
    qiWeapon::eFireResult FireMagazines(float dt, unsigned linking_mode, bool trigger, bool hardware);
    qiWeapon::eFireResult FireBeams(float dt, unsigned linking_mode, bool trigger);
    qiWeapon::eFireResult FireAll(float dt);

private:
    struct sTiming
    {
        // Milliseconds from one firing step to the next.
        unsigned m_step = 0;
        bool m_chain = true;
    };

    bool FiresAutomatically() const;
    void FireForPlayer(float dt);
    qiWeapon::eFireResult FireTimed(float dt, bool trigger, const sTiming& timing);
    // One weapon in turn after the last index; false when none fired.
    bool FireNext(float dt, qiWeapon::eFireResult& last);
    bool FireEvery(float dt, qiWeapon::eFireResult& last);
    bool KeepTurn(float dt, qiWeapon::eFireResult& last);
    // Beams that did not fire leave the world.
    void StopIdleBeams();
    // The shared ending of a player's or an automatic burst.
    void ReportResult(qiWeapon::eFireResult result);

    KcCompactArray<unsigned> m_weapons;
    qiWeapon::eFireChannel m_fire_channel = qiWeapon::FC_Primary;
    bool m_fire_message_sent = false;
    eLinkType m_link_type = LT_Guns;
    unsigned m_next_fire_time = 0;
    unsigned m_last_index = 0;
};
