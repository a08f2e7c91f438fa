/*
 * Writes and reads GUIDs field by field, so their integers are little-endian like the other
 * fields, and resets a writer for reuse.
 */
#include "drivers/netudp/Datagram.h"

#include <cstring>

namespace netudp
{

void cWriter::GUID(const KcGUID& guid)
{
    U32(guid.m_data1);
    U16(guid.m_data2);
    U16(guid.m_data3);
    Bytes(guid.m_data4, sizeof(guid.m_data4));
}

void cWriter::Clear()
{
    m_size = 0;
    m_fits = true;
}

KcGUID cReader::GUID()
{
    KcGUID guid;
    guid.m_data1 = U32();
    guid.m_data2 = U16();
    guid.m_data3 = U16();
    // A short read gives null, so the copy is skipped and Ok turns false.
    if (const unsigned char* bytes = Bytes(sizeof(guid.m_data4))) {
        std::memcpy(guid.m_data4, bytes, sizeof(guid.m_data4));
    }
    return guid;
}

}  // namespace netudp
