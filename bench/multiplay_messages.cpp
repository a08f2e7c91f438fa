// Encoding and decoding of one typical message of each class of the
// multiplayer message set, beside a copy of the same bytes with memcpy.
// Decoding goes the whole way a receiving device goes: the message made from
// its id, read, and checked whole.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/ControlMessages.h"
#include "engine/net/GameMessages.h"
#include "engine/net/MessageWire.h"
#include "engine/utils/BitArchive.h"

namespace
{
// Stands in for a packed simulation state of the given length. The bytes wrap at 256, so byte 7 is
// 259 - 256 = 3.
KcBitArchive Packet(unsigned bytes)
{
    KcBitArchive packet(KcArchive::Store);
    for (unsigned i = 0; i < bytes; ++i) {
        unsigned char byte = static_cast<unsigned char>(i * 37);
        packet << byte;
    }
    return packet;
}

// Rows differ in team and in their third value: row 0 is blue with 0, row 1 red with 3, row 2 blue
// with 6.
KcList<KcMultiplayGameInfo> Rows(unsigned count)
{
    KcList<KcMultiplayGameInfo> rows;
    for (unsigned i = 0; i < count; ++i)
        rows.AddTail(KcMultiplayGameInfo("Pilot", i % 2 ? "red" : "blue", short(i * 3), 1, 2));
    return rows;
}

const auto chat = static_cast<KmMultiplayBroadcastPlayer::eBcastMessageType>(1);

// The position in this list is the benchmark argument. There are 21 entries, numbered 0 to 20, and
// the ranges registered at the end must be kept in step when one is added or removed.
std::vector<KcPtr<KmBase>> Samples()
{
    return {
        new KmMultiplaySendClientInfo(1),
        new KmMultiplayClientInfo(0x02000001, 17, "Archer"),
        new KmMultiplayRejected(1, "The server is full"),
        new KmMultiplayClientReady(0x02000001),
        new KmMultiplayWorldInfo(1, 17, "Tau Ceti", "deathmatch", false),
        new KmMultiplayControlPing(1, 123456, 0, 7),
        new KmMultiplayClientReply(0x02000001),
        new KmMultiplayEndGame(1, Rows(8), "red", "ctf", "canyon"),
        new KmMultiplayCreateSim(0x01000010, 12.5f, "ini:/sims/ships/wasp", true, Packet(120)),
        new KmMultiplayDestroySim(0x01000010, 12.5f),
        new KmMultiplayUpdateSim(0x01000010, 12.5f, 0.1f, false, Packet(100)),
        new KmMultiplayCollisionSim(0x01000010, 12.5f, Packet(80)),
        new KmMultiplayDestroyPlayer(0x01000010, 12.5f, 0x02000020),
        new KmMultiplayBroadcastPlayer(0x02000020, 12.5f, "good game", chat),
        new KmMultiplayRespawnSim(0x01000010, 12.5f, KcGenericVector<double>(1e6, 2.5, -3)),
        new KmMultiplayUser(0x01000010, 12.5f, 4, "dock:station"),
        new KmMultiplayBroadcastTeam(0x02000020, 12.5f, "cover me", "red", chat),
        new KmMultiplayFire(0x02000020, 12.5f, "laser_1", 0x01000010, "Wasp"),
        new KmMultiplayResendRequest(0x02000020, 12.5f, 0x01000010),
        new KmMultiplayServerPlayerID(0x01000030, 12.5f),
        new KmMultiplayScores(1, 12.5f, Rows(8), "red"),
    };
}

// Picks the message by the benchmark's argument and labels the result with its name, since the
// report would otherwise show a bare number. The list is static, so the returned reference stays
// valid and all three benchmarks work on the same objects.
KmBase& Sample(benchmark::State& state)
{
    static const std::vector<KcPtr<KmBase>> samples = Samples();
    KmBase& message = *samples[state.range(0)];
    state.SetLabel(message.Name());
    return message;
}

// Encodes the message once and copies the bytes out, because the archive that holds them ends with
// this function.
std::string Stored(KmBase& message)
{
    KcBitArchive archive(KcArchive::Store);
    message.Serialise(archive);
    return std::string(reinterpret_cast<const char*>(archive.Bytes()), archive.ByteCount());
}

void Finish(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_Encode(benchmark::State& state)
{
    KmBase& message = Sample(state);
    KcBitArchive archive(KcArchive::Store);
    for (auto _ : state) {
        // Rewinds the one archive for each message. Without this the messages would pile up, and
        // the byte count taken after the loop would cover all of them instead of one.
        archive.Reset();
        message.Serialise(archive);
        benchmark::DoNotOptimize(archive.Bytes());
    }
    Finish(state, archive.ByteCount());
}

// Encoding happens once, outside the timed loop. The bytes alone do not choose the class to build,
// so the id is passed beside them.
void BM_Decode(benchmark::State& state)
{
    KmBase& message = Sample(state);
    const std::string bytes = Stored(message);
    for (auto _ : state) {
        // A new message is made in every iteration, so its creation is part of the measured time.
        KcPtr<KmBase> read = KReadWireMessage(message.ID(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                              unsigned(bytes.size()));
        benchmark::DoNotOptimize(read.Get());
    }
    Finish(state, bytes.size());
}

// The reference: the same bytes moved by memcpy.
void BM_Memcpy(benchmark::State& state)
{
    const std::string bytes = Stored(Sample(state));
    std::string target(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        // Makes the compiler assume that the copied bytes are read, so it cannot drop the copy.
        benchmark::ClobberMemory();
    }
    Finish(state, bytes.size());
}
}  // namespace

// Both ends of the range are included, which gives 21 runs, one per sample.
BENCHMARK(BM_Memcpy)->DenseRange(0, 20);
BENCHMARK(BM_Encode)->DenseRange(0, 20);
BENCHMARK(BM_Decode)->DenseRange(0, 20);
