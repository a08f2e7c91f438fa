#pragma once

#include "engine/utils/Object.h"
#include "engine/utils/String.h"

// One cargo type of the game: its number in the inventory's table, its trade,
// manufacture and recycle values, and what it is (plain goods, a ship system,
// a system fitted to the player's ship). Its name is the display text of the
// name key it was made with.
class qcCargo : public KcObject
{
    KM_DECLARE_CLASS(qcCargo);
    KM_DECLARE_PROPERTIES()

public:
    // Made by name: no type number yet (-1), nothing known, no values.
    qcCargo();
    qcCargo(int type, const KcString& name_key, bool player_knows_about, int value, bool can_manufacture,
            int manufacture_value, bool can_recycle, int recycle_value, const KcString& ship_system_template,
            const KcString& encyclopedia_entry, bool player_system);
    qcCargo(const qcCargo& other);
    qcCargo& operator=(const qcCargo& other);

    KcObject* Clone() const override { return new qcCargo(*this); }

    int Type() const { return m_type; }
    bool PlayerKnowsAbout() const { return m_player_knows_about; }
    int Value() const { return m_value; }
    bool CanManufacture() const { return m_can_manufacture; }
    int ManufactureValue() const { return m_manufacture_value; }
    bool CanRecycle() const { return m_can_recycle; }
    int RecycleValue() const { return m_recycle_value; }
    const KcString& ShipSystemTemplate() const { return m_ship_system_template; }
    const KcString& EncyclopediaEntry() const { return m_encyclopedia_entry; }
    bool Significant() const { return m_significant; }
    bool PlayerSystem() const { return m_player_system; }

    void SetPlayerKnowsAbout(bool knows) { m_player_knows_about = knows; }
    void SetValue(int value) { m_value = value; }
    void SetCanManufacture(bool can) { m_can_manufacture = can; }
    void SetManufactureValue(int value) { m_manufacture_value = value; }
    void SetCanRecycle(bool can) { m_can_recycle = can; }
    void SetRecycleValue(int value) { m_recycle_value = value; }
    // Hides the type from the inventory's list boxes.
    void MarkInsignificant() { m_significant = false; }

private:
    int m_type = -1;
    bool m_player_knows_about = false;
    int m_value = 0;
    bool m_can_manufacture = false;
    int m_manufacture_value = 0;
    bool m_can_recycle = false;
    int m_recycle_value = 0;
    KcString m_ship_system_template;
    KcString m_encyclopedia_entry;
    bool m_significant = true;
    bool m_player_system = false;
};
