/*
 * Keeps one effect alive by counting users; a Release() at zero does nothing, so the count cannot
 * wrap.
 */
#include "game/systems/SharedRumble.h"

#include "engine/app/ForceFeedback.h"

void qcSharedRumble::Acquire()
{
    if (m_users++ == 0) {
        m_p_effect = KcForceFeedback::Create(m_url);
    }
}

void qcSharedRumble::Release()
{
    if (m_users > 0 && --m_users == 0) {
        delete m_p_effect;
        m_p_effect = nullptr;
    }
}
