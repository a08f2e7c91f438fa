/*
 * Keeps the count and owns the library, deleted while the class list still exists.
 */
#include "engine/utils/Extension.h"

KcExtension::KcExtension() : m_reference_count(0), m_p_library(new KcDynamicLibrary) {}

KcExtension::~KcExtension()
{
    delete m_p_library;
}

void KcExtension::ReleaseReference()
{
    if (m_reference_count > 0) {
        --m_reference_count;
    }
}
