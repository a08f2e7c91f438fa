#include "game/player/PlayerContactList.h"

const qcContact* qcPlayerContactList::Find(unsigned id) const
{
    for (unsigned i = 0; i < m_records.Count(); ++i) {
        if (m_records[i].m_id == id)
            return &m_records[i];
    }
    return nullptr;
}
