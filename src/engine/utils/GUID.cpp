/*
 * Stores, prints, compares and archives a 128-bit identifier field by field.
 */
#include "engine/utils/GUID.h"

#include <cstring>

#include "engine/utils/Archive.h"

KcGUID::KcGUID() : m_data1(0), m_data2(0), m_data3(0), m_data4{} {}

KcGUID::KcGUID(unsigned data1, unsigned short data2, unsigned short data3, const unsigned char (&data4)[8])
    : m_data1(data1), m_data2(data2), m_data3(data3)
{
    std::memcpy(m_data4, data4, sizeof(m_data4));
}

KcString KcGUID::String() const
{
    KcString text;
    // Bytes below 0x10 print as one digit, so 0x01, 0x23 and 0x12, 0x03 both give 123; compare
    // with operator==, not by text.
    text.Format("%X-%X-%X-%X%X-%X%X%X%X%X%X", m_data1, m_data2, m_data3, m_data4[0], m_data4[1], m_data4[2], m_data4[3],
                m_data4[4], m_data4[5], m_data4[6], m_data4[7]);
    return text;
}

bool KcGUID::operator==(const KcGUID& other) const
{
    return m_data1 == other.m_data1 && m_data2 == other.m_data2 && m_data3 == other.m_data3 &&
           std::memcmp(m_data4, other.m_data4, sizeof(m_data4)) == 0;
}

KcArchive& operator<<(KcArchive& archive, KcGUID& guid)
{
    // This order is the archive form; changing it would make identifiers already stored load
    // differently.
    archive << guid.m_data1 << guid.m_data2 << guid.m_data3;
    for (unsigned char& byte : guid.m_data4) {
        archive << byte;
    }
    return archive;
}
