#include "game/core/Cargo.h"

KM_DEFINE_CLASS(qcCargo, KcObject);

namespace
{
constexpr unsigned rw = KcClass::property_readable | KcClass::property_writable;
}  // namespace

KM_BEGIN_PROPERTIES(qcCargo)
KM_PROPERTY(qcCargo, m_type, "type", KtInt, rw),
    KM_PROPERTY(qcCargo, m_player_knows_about, "player_knows_about", KtBool, rw),
    KM_PROPERTY(qcCargo, m_value, "value", KtInt, rw),
    KM_PROPERTY(qcCargo, m_can_manufacture, "can_manufacture", KtBool, rw),
    KM_PROPERTY(qcCargo, m_manufacture_value, "manufacture_value", KtInt, rw),
    KM_PROPERTY(qcCargo, m_can_recycle, "can_recycle", KtBool, rw),
    KM_PROPERTY(qcCargo, m_recycle_value, "recycle_value", KtInt, rw),
    KM_PROPERTY(qcCargo, m_ship_system_template, "ship_system_template", KtString, rw),
    KM_PROPERTY(qcCargo, m_encyclopedia_entry, "encyclopedia_entry", KtString, rw),
    KM_PROPERTY(qcCargo, m_player_system, "player_system", KtBool, rw), KM_END_PROPERTIES(qcCargo, KcObject);
