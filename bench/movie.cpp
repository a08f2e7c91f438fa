// Decoding and copying a 640 x 480 movie frame, whole and as a difference,
// against a plain memcpy of the frame into the surface.
#include "platform/movie/Movie.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace
{

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(uint8_t(v >> shift));
    }
}

// The size field holds the unpadded length; an odd body is followed by a zero byte that is not
// counted.
void PutChunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), tag, tag + 4);
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2) {
        out.push_back(0);
    }
}

// A gradient with a moving square: the difference frame changes a small part.
std::vector<uint8_t> Picture(uint32_t k)
{
    std::vector<uint8_t> rows(size_t(kWidth) * kHeight * 3);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint8_t* p = &rows[(size_t(y) * kWidth + x) * 3];
            // The subtraction is unsigned, so pixels left of the square wrap to huge values and
            // one comparison checks both edges. For k = 1 the square covers x from 100 to 163.
            const bool square = x - 100 * k < 64 && y < 64;
            p[0] = square ? 255 : uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x ^ y);
        }
    }
    return rows;
}

std::vector<uint8_t> Frame(uint8_t kind, const std::vector<uint8_t>& rows)
{
    // compress() takes the room available in size and replaces it with the length used, hence the
    // worst-case buffer first and the cut afterwards. The extra byte holds the frame kind.
    uLongf size = compressBound(uLong(rows.size()));
    std::vector<uint8_t> body(size + 1);
    body[0] = kind;
    compress(body.data() + 1, &size, rows.data(), uLong(rows.size()));
    body.resize(size + 1);
    return body;
}

// Frame 1 whole, frame 2 the difference from it.
std::vector<uint8_t> TwoFrameMovie()
{
    // Width and height are 16-bit, high byte first: 640 becomes 2, 128 and 480 becomes 1, 224.
    std::vector<uint8_t> header = {uint8_t(kWidth >> 8), uint8_t(kWidth), uint8_t(kHeight >> 8), uint8_t(kHeight)};
    for (uint32_t v : {2u, 30u, 1u, 0u}) {
        Put32(header, v);
    }
    header.insert(header.end(), 4, 0);
    std::vector<uint8_t> body = {'M', 'O', 'V', 'I'};
    PutChunk(body, "MHDR", header);
    const std::vector<uint8_t> first = Picture(0);
    std::vector<uint8_t> second = Picture(1);
    // XOR with the first frame leaves zeros wherever the pictures agree, which is everywhere
    // outside the two squares. Applying it to the first frame again gives the second.
    for (size_t i = 0; i < second.size(); ++i) {
        second[i] ^= first[i];
    }
    PutChunk(body, "FRAM", Frame(0, first));
    PutChunk(body, "FRAM", Frame(1, second));
    std::vector<uint8_t> form = {'F', 'O', 'R', 'M'};
    Put32(form, uint32_t(body.size()));
    form.insert(form.end(), body.begin(), body.end());
    return form;
}

// Shared target of all the benchmarks here, at 4 bytes a pixel.
std::vector<uint8_t> g_surface(size_t(kWidth) * kHeight * 4);

void BM_MemcpyFrame(benchmark::State& state)
{
    const std::vector<uint8_t> frame(g_surface.size(), 0x55);
    for (auto _ : state) {
        std::memcpy(g_surface.data(), frame.data(), frame.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame);

// Decodes and copies frame `which` (0 whole, 1 difference) each iteration.
void DecodeAndCopy(benchmark::State& state, uint32_t which, uint32_t copy)
{
    auto m = movie::Movie::FromBytes(TwoFrameMovie(), 0);
    for (auto _ : state) {
        state.PauseTiming();
        // Each timed step moves on to the other frame, so that one is decoded untimed to come
        // round again. This relies on NextFrame() going from the last frame back to the first. For
        // the difference frame the step also supplies the whole frame that it builds on.
        if (m->CurrentFrame() != which + 1) {
            m->DoFrame();
            m->NextFrame();
        }
        state.ResumeTiming();
        m->DoFrame();
        m->CopyToBuffer(g_surface.data(), kWidth * 4, kHeight, 0, 0, movie::kSurface32 | copy);
        m->NextFrame();
        benchmark::ClobberMemory();
    }
}

void BM_DecodeWholeFrame(benchmark::State& state)
{
    DecodeAndCopy(state, 0, movie::kCopyAll);
}
BENCHMARK(BM_DecodeWholeFrame);

// Passes no extra copy flag, where the whole frame asks for kCopyAll.
void BM_DecodeDifferenceFrame(benchmark::State& state)
{
    DecodeAndCopy(state, 1, 0);
}
BENCHMARK(BM_DecodeDifferenceFrame);

}
