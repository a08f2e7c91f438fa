/*
 * Checks through the instance pointer that a network device starts with a default GUID and then
 * holds the one set.
 */
#include "engine/net/NetworkDevice.h"

#include <gtest/gtest.h>

#include "support/CaptureNetworkDevice.h"

TEST(NetworkDevice, HoldsTheApplicationGUIDItIsGiven)
{
    KcCaptureNetworkDevice device;
    KiNetworkDevice* instance = KiNetworkDevice::Instance();
    ASSERT_EQ(instance, &device);
    EXPECT_TRUE(instance->ApplicationGUID() == KcGUID());

    const KcGUID guid(0x5A1C3E02, 0x7B44, 0x4D19, {0x9E, 0x6A, 0x3F, 0x08, 0xC2, 0xD7, 0x1B, 0x55});
    instance->SetApplicationGUID(guid);
    EXPECT_TRUE(device.ApplicationGUID() == guid);
    // Bytes are written without a leading zero: 3F 08 C2 comes out as 3F8C2.
    EXPECT_EQ(device.ApplicationGUID().String(), KcString("5A1C3E02-7B44-4D19-9E6A-3F8C2D71B55"));
}
