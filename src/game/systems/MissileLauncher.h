#pragma once

#include "engine/utils/List.h"
#include "game/systems/Weapon.h"

class qcMagazine;

// A mount that holds magazines. It never fires itself; its magazines
// launch from its pose and muzzle. Its capacity and whether its magazine
// is built in are for the loadout.
class qcMissileLauncher : public qiWeapon
{
    KM_DECLARE_CLASS(qcMissileLauncher);
    KM_DECLARE_PROPERTIES()

public:
    using tMagazineList = KcList<qcMagazine*>;

    qcMissileLauncher() = default;
    // The capacity and the built-in flag; the copy holds no magazines.
    qcMissileLauncher(const qcMissileLauncher& other);
    // Keeps its own magazines: each magazine knows one launcher, and a
    // second list of it would outlive its removal from the first.
    qcMissileLauncher& operator=(const qcMissileLauncher& other);
    ~qcMissileLauncher() override;

    KcObject* Clone() const override { return new qcMissileLauncher(*this); }
    eFireResult IsReadyToFire() const override;
    float Range() const override { return 0; }
    void GetHUDInfo(bool& /*is_percentage*/, unsigned& /*value*/) const override {}
    void Fire(const tVector& /*direction*/, const unsigned& /*target*/) override {}
    bool ComputeFiringSolution(const KcObject* target, tVector& direction) const override;

    // A magazine already held, or null, is not added again; one held by
    // another launcher leaves it, for a magazine knows one launcher only.
    void AddMagazine(qcMagazine* magazine);
    // The magazine leaves the launcher even when this one did not hold it.
    void RemoveMagazine(qcMagazine* magazine);
    void RemoveAllMagazines();
    const tMagazineList& Magazines() const { return m_magazines; }
    unsigned Capacity() const { return static_cast<unsigned>(m_missile_capacity); }
    bool InternalMagazine() const { return m_internal_magazine; }

private:
    int m_missile_capacity = 0;
    tMagazineList m_magazines;
    bool m_internal_magazine = false;
};
