/*
 * Creates the effect when the user count leaves zero and deletes it when the count returns there.
 */
#include "game/core/CountedFeedback.h"

#include "engine/app/ForceFeedback.h"

void qcCountedFeedback::Acquire()
{
    if (m_users++ == 0)
        m_p_effect = KcForceFeedback::Create(m_url);
}

void qcCountedFeedback::Release()
{
    if (m_users == 0)
        return;
    if (--m_users == 0) {
        delete m_p_effect;
        m_p_effect = nullptr;
    }
}
