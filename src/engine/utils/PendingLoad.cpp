/*
 * Settles queued records: TakeAll applies them, and the destructor drops those still queued.
 */
#include "engine/utils/PendingLoad.h"

KcPendingLoad::~KcPendingLoad()
{
    for (const std::unique_ptr<iItem>& item : m_items) {
        item->Drop();
    }
}

void KcPendingLoad::TakeAll()
{
    // Emptying m_items first leaves the destructor nothing to drop twice.
    std::vector<std::unique_ptr<iItem>> items;
    items.swap(m_items);
    for (const std::unique_ptr<iItem>& item : items) {
        item->Take();
    }
}
