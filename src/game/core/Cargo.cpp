#include "game/core/Cargo.h"

KM_DEFINE_CLASS(qcCargo, KcObject);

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
    KM_RW_PROPERTY(qcCargo, m_player_system, "player_system", KtBool), KM_END_PROPERTIES(qcCargo, KcObject);
