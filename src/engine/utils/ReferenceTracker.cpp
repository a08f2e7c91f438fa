#include "engine/utils/ReferenceTracker.h"

KcReferenceTracker::~KcReferenceTracker() = default;

// Out of line: inlined into callers, the delete below makes g++ report false
// use-after-free warnings on paths it cannot prove unreachable.
unsigned KcReferenceTracker::DecRef()
{
    if (--m_reference_count != 0)
        return m_reference_count;
    delete this;
    return 0;
}
