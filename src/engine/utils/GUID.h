#pragma once

#include "engine/utils/String.h"

class KcArchive;

// A 128-bit identifier; the network device is given the application's.
class KcGUID
{
public:
    // All zero.
    KcGUID();
    KcGUID(unsigned data1, unsigned short data2, unsigned short data3, const unsigned char (&data4)[8]);

    // Upper-case hexadecimal fields without leading zeros, the first two
    // bytes of data4 together and then the other six:
    // 1020304-506-708-9A-BCDEF10.
    KcString String() const;

    bool operator==(const KcGUID& other) const;

    unsigned m_data1;
    unsigned short m_data2;
    unsigned short m_data3;
    unsigned char m_data4[8];
};

static_assert(sizeof(KcGUID) == 16, "a GUID is 16 bytes with no padding");

// The fields in order, data4 byte by byte.
KcArchive& operator<<(KcArchive& archive, KcGUID& guid);
