#pragma once

#include "engine/net/ControlMessages.h"
#include "engine/net/NetworkDevice.h"
#include "engine/utils/BitArchive.h"
#include "engine/world/MultiplayMessages.h"

// Streams of labelled game messages for network device tests, shared by the
// tests and the session program they run. A message's label is its sender id.

// 10 bytes of packet.
inline KcBitArchive TestPacket()
{
    KcBitArchive packet(KcArchive::Store);
    unsigned char bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    packet.SerialiseBytes(bytes, sizeof(bytes));
    return packet;
}

// count messages labelled first, first + 1 ...: a label of 1 modulo 3 for a
// ClientReady on the control channel, 2 for a guaranteed CreateSim and 0 for
// an unguaranteed UpdateSim.
inline void SendMix(KiNetworkDevice& device, unsigned char player, unsigned first, unsigned count)
{
    const KcBitArchive packet = TestPacket();
    for (unsigned label = first; label < first + count; ++label) {
        switch (label % 3) {
        case 1:
            device.SendControlMessage(player, new KmMultiplayCreateSim(label, 0.0f, "control", false, packet));
            break;
        case 2:
            device.SendMessage(player, 0, new KmMultiplayCreateSim(label, 0.0f, "sim", true, packet), true, 0);
            break;
        default: device.SendMessage(player, 0, new KmMultiplayUpdateSim(label, 0.0f, 0.5f, false, packet), false, 0);
        }
    }
}
