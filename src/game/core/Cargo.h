#pragma once

#include "engine/utils/Object.h"
#include "engine/utils/String.h"

// A kind of cargo the inventory holds, as its template describes it: its
// value, whether it can be made or recycled and for how much, and the ship
// system it is when fitted.
class qcCargo : public KcObject
{
    KM_DECLARE_CLASS(qcCargo);
    KM_DECLARE_PROPERTIES()

    KcObject* Clone() const override { return new qcCargo(*this); }

    unsigned Type() const { return static_cast<unsigned>(m_type); }
    bool PlayerKnowsAbout() const { return m_player_knows_about; }
    unsigned Value() const { return static_cast<unsigned>(m_value); }
    bool CanManufacture() const { return m_can_manufacture; }
    unsigned ManufactureValue() const { return static_cast<unsigned>(m_manufacture_value); }
    bool CanRecycle() const { return m_can_recycle; }
    unsigned RecycleValue() const { return static_cast<unsigned>(m_recycle_value); }
    const KcString& ShipSystemTemplate() const { return m_ship_system_template; }
    const KcString& EncyclopediaEntry() const { return m_encyclopedia_entry; }
    bool IsPlayerSystem() const { return m_player_system; }

private:
    int m_type = 0;
    bool m_player_knows_about = false;
    int m_value = 0;
    bool m_can_manufacture = false;
    int m_manufacture_value = 0;
    bool m_can_recycle = false;
    int m_recycle_value = 0;
    KcString m_ship_system_template;
    KcString m_encyclopedia_entry;
    bool m_player_system = false;
};
