/*
 * Keeps the record of one cargo type, filled either through its properties or by the long
 * constructor. Apart from the display name, it stores the values as given and checks none of them
 * against each other. Copying and assignment go member by member, so a copy can be changed through
 * its setters without touching the source.
 */
#include "game/core/Cargo.h"

#include "engine/resources/LocalisedText.h"

KM_DEFINE_CLASS(qcCargo, KcObject);

// m_significant is left out of this table and of the constructor's arguments. It starts true, and
// MarkInsignificant is what clears it.
KM_BEGIN_PROPERTIES(qcCargo)
KM_RW_PROPERTY(qcCargo, m_type, "type", KtInt),
    KM_RW_PROPERTY(qcCargo, m_player_knows_about, "player_knows_about", KtBool),
    KM_RW_PROPERTY(qcCargo, m_value, "value", KtInt),
    KM_RW_PROPERTY(qcCargo, m_can_manufacture, "can_manufacture", KtBool),
    KM_RW_PROPERTY(qcCargo, m_manufacture_value, "manufacture_value", KtInt),
    KM_RW_PROPERTY(qcCargo, m_can_recycle, "can_recycle", KtBool),
    KM_RW_PROPERTY(qcCargo, m_recycle_value, "recycle_value", KtInt),
    KM_RW_PROPERTY(qcCargo, m_ship_system_template, "ship_system_template", KtString),
    KM_RW_PROPERTY(qcCargo, m_encyclopedia_entry, "encyclopedia_entry", KtString),
    KM_RW_PROPERTY(qcCargo, m_player_system, "player_system", KtBool) KM_END_PROPERTIES(qcCargo, KcObject);

qcCargo::qcCargo() = default;

qcCargo::qcCargo(int type, const KcString& name_key, bool player_knows_about, int value, bool can_manufacture,
                 int manufacture_value, bool can_recycle, int recycle_value, const KcString& ship_system_template,
                 const KcString& encyclopedia_entry, bool player_system)
    : m_type(type), m_player_knows_about(player_knows_about), m_value(value), m_can_manufacture(can_manufacture),
      m_manufacture_value(manufacture_value), m_can_recycle(can_recycle), m_recycle_value(recycle_value),
      m_ship_system_template(ship_system_template), m_encyclopedia_entry(encyclopedia_entry),
      m_player_system(player_system)
{
    // The key is looked up once, here, and is not kept. The object holds only the resulting text,
    // so the key cannot be recovered from it later.
    SetName(KcLocalisedText::Instance().Field(name_key, 0));
}

// The members are listed by hand, here and in operator=. A new field has to be added to both, or
// clones and assigned objects silently keep its default or old value.
qcCargo::qcCargo(const qcCargo& other)
    : KcObject(other), m_type(other.m_type), m_player_knows_about(other.m_player_knows_about), m_value(other.m_value),
      m_can_manufacture(other.m_can_manufacture), m_manufacture_value(other.m_manufacture_value),
      m_can_recycle(other.m_can_recycle), m_recycle_value(other.m_recycle_value),
      m_ship_system_template(other.m_ship_system_template), m_encyclopedia_entry(other.m_encyclopedia_entry),
      m_significant(other.m_significant), m_player_system(other.m_player_system)
{}

qcCargo& qcCargo::operator=(const qcCargo& other)
{
    // Assigning an object to itself changes nothing and skips the base class as well.
    if (this != &other) {
        KcObject::operator=(other);
        m_type = other.m_type;
        m_player_knows_about = other.m_player_knows_about;
        m_value = other.m_value;
        m_can_manufacture = other.m_can_manufacture;
        m_manufacture_value = other.m_manufacture_value;
        m_can_recycle = other.m_can_recycle;
        m_recycle_value = other.m_recycle_value;
        m_ship_system_template = other.m_ship_system_template;
        m_encyclopedia_entry = other.m_encyclopedia_entry;
        // The hidden state travels with the assignment, so a type marked insignificant makes its
        // target insignificant too.
        m_significant = other.m_significant;
        m_player_system = other.m_player_system;
    }
    return *this;
}
