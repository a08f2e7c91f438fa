/*
 * Decodes IFF ILBM and PBM pictures and 24-bit BMP files into packed RGB rows, and draws a
 * checkerboard as the default picture. Load picks the reader by the first two bytes; the reader
 * checks the header and the sizes it states, then decodes into a local block that Adopt hands to
 * the bitmap once it is complete. The readers set m_width and m_height before that, because the
 * row helpers work from them, so LoadIFF and LoadBMP call Release when a reader fails.
 */
#include "engine/resources/Bitmap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <utility>

#include "engine/resources/File.h"
#include "engine/resources/IFFFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Colour.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/ScratchMemory.h"
#include "engine/utils/Statistic.h"

// BMP numbers are read straight into little-endian variables.
static_assert(std::endian::native == std::endian::little, "BMP numbers assume a little-endian machine");

KM_DEFINE_CLASS(KcBitmap, KiResource);

// After the class registrar above, which gives the class its id.
static KcResourceManager::Registrar bitmap_registrar(KcBitmap::StaticClassID(), "bitmap", "iff;lbm");

namespace
{
const std::uint32_t id_ilbm = KcIFFFile::MakeID("ILBM");
// The trailing space fills the identifier up to four characters.
const std::uint32_t id_pbm = KcIFFFile::MakeID("PBM ");
const std::uint32_t id_bmhd = KcIFFFile::MakeID("BMHD");
const std::uint32_t id_cmap = KcIFFFile::MakeID("CMAP");
const std::uint32_t id_body = KcIFFFile::MakeID("BODY");

constexpr unsigned bmhd_read_size = 11;  // width to compression
constexpr unsigned palette_size = 256 * 3;
constexpr unsigned bmp_header_size = 54;
constexpr unsigned run_limit = 128;  // the most bytes one ByteRun1 code gives

constexpr unsigned default_side = 32;
constexpr unsigned default_cell = 4;

KcStatisticTimer load_timer("Bitmap load time", KcStatisticRegistry::Instance().LoadTimer());

// Scratch memory at a level of its own for as long as the object lives.
class cScratch
{
public:
    // Levels nest: ReadBody's object holds the body while DecodeImage opens another for the row
    // buffer, and the inner one ends first.
    cScratch() { KcScratchMemory::Instance().Begin(); }
    ~cScratch() { KcScratchMemory::Instance().End(); }
    cScratch(const cScratch&) = delete;
    cScratch& operator=(const cScratch&) = delete;

    std::uint8_t* Allocate(unsigned n) { return static_cast<std::uint8_t*>(KcScratchMemory::Instance().Allocate(n)); }
};

// The bytes 0x01 0x40 give 320.
unsigned BigEndian16(const std::uint8_t* bytes)
{
    return unsigned(bytes[0]) << 8 | bytes[1];
}

// in and out must not be the same pixel: out[0] is written before in[0] is read. ReadBody
// therefore swaps in place with std::swap instead.
void SwapRedBlue(std::uint8_t* out, const std::uint8_t* in)
{
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
}

// An ILBM plane row covers whole 16-pixel words.
unsigned PlaneRowBytes(unsigned width)
{
    // A width of 17 takes two words, so (17 + 15) / 16 * 2 = 4 bytes.
    return (width + 15) / 16 * 2;
}

// The fewest body bytes that can hold rows of length bytes: ByteRun1 gives
// at most run_limit bytes for every two it reads.
std::uint64_t LeastBodySize(unsigned rows, unsigned length, bool compressed)
{
    // A compressed row of 129 bytes needs at least two codes, (129 + 127) / 128 * 2 = 4 bytes.
    // This is only a lower bound, so UnpackRow still checks every code it reads.
    const std::uint64_t per_row = compressed ? (length + run_limit - 1) / run_limit * 2 : length;
    return per_row * rows;
}

// One ByteRun1 row; false when the body ends first or a code would run past
// the row.
bool UnpackRow(const std::uint8_t*& in, const std::uint8_t* end, std::uint8_t* row, unsigned length)
{
    // in is a reference, so the next row goes on from the byte where this one stopped.
    unsigned filled = 0;
    while (filled < length) {
        if (in == end)
            return false;
        const int code = static_cast<std::int8_t>(*in++);
        // -128 is a code that gives nothing. It has to be skipped before the count is worked out,
        // since 1 - code would make it a run of 129.
        if (code == -128)
            continue;
        // A code of -3 repeats the next byte 4 times; a code of 2 copies the next 3 bytes as they
        // are.
        const unsigned count = code < 0 ? unsigned(1 - code) : unsigned(code + 1);
        const unsigned needed = code < 0 ? 1 : count;
        // filled is below length here, so the subtraction cannot wrap. The second test also covers
        // a repeat code that is the last byte of the body, with no byte left to repeat.
        if (count > length - filled || unsigned(end - in) < needed)
            return false;
        if (code < 0)
            std::memset(row + filled, *in, count);
        else
            std::memcpy(row + filled, in, count);
        in += needed;
        filled += count;
    }
    return true;
}

// Bytes 0 to 7: the byte at planes of each of eight planes, a plane row
// apart; bytes 8 to 15: the byte after each. Sixteen pixels start at an even
// byte and a plane's row has an even number of bytes, so both are there.
__m128i PlaneBytes(const std::uint8_t* planes, unsigned plane_bytes)
{
    // On a little-endian machine the low half of each word is the plane's first byte and the high
    // half the byte after it.
    std::uint16_t words[8];
    for (unsigned j = 0; j < 8; ++j)
        std::memcpy(&words[j], planes + std::size_t(j) * plane_bytes, 2);
    const __m128i both =
        _mm_set_epi16(static_cast<short>(words[7]), static_cast<short>(words[6]), static_cast<short>(words[5]),
                      static_cast<short>(words[4]), static_cast<short>(words[3]), static_cast<short>(words[2]),
                      static_cast<short>(words[1]), static_cast<short>(words[0]));
    // Both halves are masked or shifted down to 0 to 255, so the saturating pack leaves their
    // values alone. The low halves become bytes 0 to 7 and the high halves bytes 8 to 15.
    return _mm_packus_epi16(_mm_and_si128(both, _mm_set1_epi16(0xFF)), _mm_srli_epi16(both, 8));
}

// A row of interleaved planes made chunky, sixteen pixels at a time: the top
// bit of every plane byte is the leftmost pixel, and one mask of the bytes'
// top bits gives that pixel's component byte for two groups of eight. Bits
// past the width are dropped.
template<unsigned bytes_per_pixel>
void GatherRow(const std::uint8_t* row, unsigned plane_bytes, unsigned width, std::uint8_t* out)
{
    // Every pass writes sixteen whole pixels. When fewer remain in the row they go here first, so
    // that the last pass does not write past the end of out.
    std::uint8_t part[16 * bytes_per_pixel];
    for (unsigned x = 0; x < width; x += 16) {
        const unsigned pixels = std::min(16u, width - x);
        std::uint8_t* chunky = pixels == 16 ? out + std::size_t(x) * bytes_per_pixel : part;
        for (unsigned component = 0; component < bytes_per_pixel; ++component) {
            // Each component has eight planes in a row, so with 24 planes component 1 starts at
            // plane 8. x is a multiple of 16, which makes x / 8 the even byte that PlaneBytes
            // needs.
            __m128i bits = PlaneBytes(row + std::size_t(component) * 8 * plane_bytes + x / 8, plane_bytes);
            for (unsigned i = 0; i < 8; ++i) {
                // Bit j of the low byte comes from plane j, so plane 0 is the lowest bit of the
                // component. If only planes 0 and 2 have their top bit set, pixel i gets 5. The
                // high byte does the same for pixel 8 + i.
                const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(bits));
                chunky[i * bytes_per_pixel + component] = static_cast<std::uint8_t>(mask);
                chunky[(8 + i) * bytes_per_pixel + component] = static_cast<std::uint8_t>(mask >> 8);
                // Adding each byte to itself shifts it left by one with no carry into its
                // neighbour, which brings the next pixel's bit to the top.
                bits = _mm_add_epi8(bits, bits);
            }
        }
        if (pixels < 16)
            std::memcpy(out + std::size_t(x) * bytes_per_pixel, part, pixels * bytes_per_pixel);
    }
}

std::uint8_t ColourByte(float component)
{
    // Values outside 0 to 1 are clamped first so the result fits a byte; 0.5 gives 127.5, which
    // rounds to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(component, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

// What ReadHeader learns and the later steps need. The palette is filled only for pictures of 8
// planes, as red, green and blue for each index.
struct KcBitmap::sHeader
{
    std::uint32_t m_format = 0;
    unsigned m_planes = 0;
    unsigned m_compression = 0;
    std::uint8_t m_palette[palette_size] = {};
};

KcBitmap::KcBitmap() : m_width(0), m_height(0) {}

KcBitmap::KcBitmap(const KcBitmap&) : KiResource(), m_width(0), m_height(0) {}

KcBitmap::~KcBitmap()
{
    Release();
}

// The old picture goes before the copy is tried, so a failed copy leaves the bitmap empty. The
// self test matters because Release would otherwise drop the very pixels to be copied. The largest
// size and m_too_large are not copied.
KcBitmap& KcBitmap::operator=(const KcBitmap& other)
{
    if (this == &other)
        return *this;
    Release();
    if (m_pixels.CopyFrom(other.m_pixels)) {
        m_width = other.m_width;
        m_height = other.m_height;
    }
    return *this;
}

// m_too_large is left as it is, so TooLarge still answers after a failed load has emptied the
// bitmap.
void KcBitmap::Release()
{
    m_pixels.Release();
    m_width = 0;
    m_height = 0;
}

// The sizes are passed by value, so a caller may hand in m_width and m_height themselves although
// Release zeroes both first.
void KcBitmap::Adopt(unsigned width, unsigned height, KcMemoryBlock& pixels)
{
    Release();
    m_width = width;
    m_height = height;
    m_pixels = std::move(pixels);
}

KcBitmap::tProgressHook KcBitmap::m_p_progress_hook = nullptr;

// Limits above max_dimension are cut down to it. A picture already held is not checked again; the
// new limits count from the next load.
void KcBitmap::SetLargestSize(unsigned width, unsigned height)
{
    m_largest_width = std::min(width, max_dimension);
    m_largest_height = std::min(height, max_dimension);
}

// A picture exactly as large as the limits is accepted. Both readers call this before they
// allocate memory for pixels.
bool KcBitmap::WithinLargestSize()
{
    m_too_large = m_width > m_largest_width || m_height > m_largest_height;
    if (m_too_large)
        KDebugSignalError(error_bitmap_unsupported);
    return !m_too_large;
}

bool KcBitmap::Load(KiFile* file)
{
    // Cleared before anything can fail, so a refusal from an earlier load does not show through.
    m_too_large = false;
    if (!file)
        return false;
    if (m_p_progress_hook)
        m_p_progress_hook();
    load_timer.Start();
    char magic[2] = {0, 0};
    ReadNumeric(file, magic, sizeof magic);
    bool loaded;
    if (magic[0] == 'B' && magic[1] == 'M') {
        loaded = LoadBMP(file);
    } else {
        // The two bytes read for the test are given back, since the IFF reader starts from the top
        // of the file. The BMP reader goes on behind them instead.
        file->Seek(0, KiFile::FromStart);
        loaded = LoadIFF(file);
    }
    // Reached on success and failure alike, which keeps each Start paired with a Stop.
    load_timer.Stop();
    return loaded;
}

void KcBitmap::Default()
{
    const bool developer = KcDeveloperMode::IsEnabled();
    const KcColour first = developer ? KcColour::Green() : KcColour::Grey();
    const KcColour second = developer ? KcColour::Blue() : KcColour::Grey();
    KcMemoryBlock pixels;
    // The block is allocated before the old picture is dropped; if that fails the bitmap ends up
    // empty.
    if (!pixels.Allocate(default_side * default_side * 3)) {
        Release();
        return;
    }
    for (unsigned y = 0; y < default_side; ++y) {
        for (unsigned x = 0; x < default_side; ++x) {
            // The parity of the cell's column plus row picks the colour: pixel (5, 0) lies in cell
            // (1, 0), which is odd, and pixel (5, 4) in cell (1, 1), which is even. Outside
            // developer mode both colours are grey and no pattern shows.
            const bool odd = (x / default_cell + y / default_cell) & 1;
            SetPixel(pixels.Data() + (y * default_side + x) * 3, odd ? second : first);
        }
    }
    Adopt(default_side, default_side, pixels);
}

void KcBitmap::SetPixel(std::uint8_t* pixel, const KcColour& colour)
{
    pixel[0] = ColourByte(colour.r);
    pixel[1] = ColourByte(colour.g);
    pixel[2] = ColourByte(colour.b);
}

bool KcBitmap::ReadNumeric(KiFile* file, void* destination, unsigned count)
{
    if (!file || !file->IsOpen())
        return false;
    file->Read(destination, count);
    return true;
}

bool KcBitmap::LoadIFF(KiFile* file)
{
    Release();
    if (!file)
        return false;
    const bool loaded = ReadIFF(file);
    if (!loaded)
        Release();
    return loaded;
}

// Width and height are kept as soon as they are read: DecodeImage works
// from them.
bool KcBitmap::ReadIFF(KiFile* file)
{
    KcIFFFile iff(file);
    iff.Open(0);
    sHeader header;
    if (!ReadHeader(iff, header))
        return false;
    const unsigned bytes_per_pixel = header.m_planes / 8;
    // The bytes of the decoded body: palette indices for 8 planes, finished RGB for 24.
    const std::uint64_t block_size = std::uint64_t(m_width) * m_height * bytes_per_pixel;
    KcMemoryBlock pixels;
    // A width or height of zero counts as a successful load of a picture without pixels, and the
    // body is not read.
    if (!block_size) {
        Adopt(m_width, m_height, pixels);
        return true;
    }
    if (!pixels.Allocate(block_size) || !ReadBody(iff, header, pixels.Data()))
        return false;
    if (bytes_per_pixel == 3) {
        Adopt(m_width, m_height, pixels);
        return true;
    }
    KcMemoryBlock rgb;
    if (!rgb.Allocate(block_size * 3))
        return false;
    // Each index becomes its three palette bytes. The largest index, 255, reads bytes 765 to 767,
    // the last of the palette.
    for (std::uint64_t i = 0; i < block_size; ++i)
        std::memcpy(rgb.Data() + i * 3, header.m_palette + pixels.Data()[i] * 3, 3);
    Adopt(m_width, m_height, rgb);
    return true;
}

// Leaves the form at its BODY chunk.
bool KcBitmap::ReadHeader(KcIFFFile& iff, sHeader& header)
{
    header.m_format = iff.IsOpen() ? iff.Format() : 0;
    if ((header.m_format != id_ilbm && header.m_format != id_pbm) || !iff.SeekFirstChunk(id_bmhd) ||
        iff.ChunkSize() < bmhd_read_size) {
        KDebugSignalError(error_bitmap_unreadable);
        return false;
    }
    std::uint8_t bmhd[bmhd_read_size];
    if (!iff.Read(bmhd, bmhd_read_size))
        return false;
    // Width is at bytes 0 and 1, height at 2 and 3, the plane count at 8 and the compression at
    // 10.
    m_width = BigEndian16(bmhd);
    m_height = BigEndian16(bmhd + 2);
    header.m_planes = bmhd[8];
    header.m_compression = bmhd[10];
    if (header.m_planes == 8) {
        if (!iff.SeekFirstChunk(id_cmap)) {
            KDebugSignalError(error_bitmap_unreadable);
            return false;
        }
        // A short map leaves the missing entries black; bytes past the
        // chunk belong to the next one.
        if (!iff.Read(header.m_palette, std::min(iff.ChunkSize(), palette_size)))
            return false;
    } else if (header.m_planes != 24) {
        KDebugSignalError(error_bitmap_unsupported);
        return false;
    }
    if (!iff.SeekFirstChunk(id_body)) {
        KDebugSignalError(error_bitmap_unreadable);
        return false;
    }
    // Compression 0 is plain and 1 is ByteRun1. The size limit must be tested before ReadBody,
    // whose 32-bit products rely on it: 16384 * 16384 * 3 is 805306368, which still fits.
    if (header.m_compression > 1 || m_width > max_dimension || m_height > max_dimension) {
        KDebugSignalError(error_bitmap_unsupported);
        return false;
    }
    return WithinLargestSize();
}

bool KcBitmap::ReadBody(KcIFFFile& iff, const sHeader& header, std::uint8_t* pixels) const
{
    const bool interleaved = header.m_format == id_ilbm;
    const bool compressed = header.m_compression == 1;
    const unsigned planes = header.m_planes;
    const unsigned row_length = StoredRowLength(interleaved, planes);
    const unsigned body_size = iff.ChunkSize();
    // Refuses a body too short for its rows, or one that claims more bytes than are left, before
    // scratch memory is taken for it.
    if (body_size < LeastBodySize(m_height, row_length, compressed) || body_size > iff.Size() - iff.Where())
        return false;
    // Plain PBM rows already have the output's layout, so they are read straight into pixels
    // without a scratch copy. Only the red and blue of 24-bit pixels must change places.
    if (!interleaved && !compressed) {
        const unsigned block_size = m_width * m_height * (planes / 8);
        if (!iff.Read(pixels, block_size))
            return false;
        if (planes == 24) {
            for (unsigned i = 0; i < block_size; i += 3)
                std::swap(pixels[i], pixels[i + 2]);
        }
        return true;
    }
    cScratch scratch;
    std::uint8_t* body = scratch.Allocate(body_size);
    if ((body_size && !body) || !iff.Read(body, body_size))
        return false;
    return DecodeImage(body, body_size, pixels, compressed, interleaved, planes);
}

// For a width of 17 and 24 planes, an interleaved row takes 24 * 4 = 96 bytes and a chunky one 17
// * 3 = 51.
unsigned KcBitmap::StoredRowLength(bool interleaved, unsigned planes) const
{
    return interleaved ? planes * PlaneRowBytes(m_width) : m_width * (planes / 8);
}

bool KcBitmap::DecodeImage(const std::uint8_t* body, unsigned body_size, std::uint8_t* pixels, bool compressed,
                           bool interleaved, unsigned planes) const
{
    if (!compressed)
        return DecodeRows(body, body_size, pixels, nullptr, false, interleaved, planes);
    const unsigned row_length = StoredRowLength(interleaved, planes);
    // Only compressed rows need a buffer. One row is enough, as DecodeRows stores each row before
    // it unpacks the next.
    cScratch scratch;
    std::uint8_t* row = scratch.Allocate(row_length);
    if (row_length && !row)
        return false;
    return DecodeRows(body, body_size, pixels, row, true, interleaved, planes);
}

// row is the buffer for unpacked rows; uncompressed rows are used in place.
bool KcBitmap::DecodeRows(const std::uint8_t* body, unsigned body_size, std::uint8_t* pixels, std::uint8_t* row,
                          bool compressed, bool interleaved, unsigned planes) const
{
    const unsigned row_length = StoredRowLength(interleaved, planes);
    const unsigned out_length = m_width * (planes / 8);
    const std::uint8_t* in = body;
    const std::uint8_t* end = body + body_size;
    // in moves by what a row takes in the body, pixels by the unpadded output row; the two lengths
    // differ for interleaved pictures whose width is not a multiple of 16.
    for (unsigned y = 0; y < m_height; ++y, pixels += out_length) {
        const std::uint8_t* stored = in;
        if (compressed) {
            if (!UnpackRow(in, end, row, row_length))
                return false;
            stored = row;
        } else {
            if (unsigned(end - in) < row_length)
                return false;
            in += row_length;
        }
        StoreRow(stored, pixels, interleaved, planes);
    }
    // Body bytes left over after the last row are ignored.
    return true;
}

void KcBitmap::StoreRow(const std::uint8_t* row, std::uint8_t* out, bool interleaved, unsigned planes) const
{
    const unsigned bytes_per_pixel = planes / 8;
    if (interleaved && bytes_per_pixel == 3) {
        GatherRow<3>(row, PlaneRowBytes(m_width), m_width, out);
    } else if (interleaved) {
        GatherRow<1>(row, PlaneRowBytes(m_width), m_width, out);
    } else if (bytes_per_pixel == 3) {
        for (unsigned x = 0; x < m_width; ++x)
            SwapRedBlue(out + x * 3, row + x * 3);
    } else {
        // These are palette indices, which ReadIFF turns into colours once all rows are decoded.
        std::memcpy(out, row, m_width);
    }
}

bool KcBitmap::LoadBMP(KiFile* file)
{
    Release();
    if (!file)
        return false;
    const bool loaded = ReadBMP(file);
    if (!loaded)
        Release();
    return loaded;
}

// The "BM" is already read; the header's other 52 bytes follow.
bool KcBitmap::ReadBMP(KiFile* file)
{
    // The zeros matter when the file is not open: ReadNumeric then leaves the variables alone, and
    // a bit_count of 0 is refused below.
    std::uint32_t file_size = 0, reserved = 0, pixel_offset = 0, header_size = 0, width = 0, height = 0;
    std::uint16_t planes = 0, bit_count = 0;
    std::uint32_t compression = 0, image_size = 0;
    std::uint8_t unused[16];
    ReadNumeric(file, &file_size, 4);
    ReadNumeric(file, &reserved, 4);
    ReadNumeric(file, &pixel_offset, 4);
    ReadNumeric(file, &header_size, 4);
    ReadNumeric(file, &width, 4);
    ReadNumeric(file, &height, 4);
    ReadNumeric(file, &planes, 2);
    ReadNumeric(file, &bit_count, 2);
    ReadNumeric(file, &compression, 4);
    ReadNumeric(file, &image_size, 4);
    ReadNumeric(file, unused, sizeof unused);
    // The height is read as unsigned, so a negative one, such as -1 read as 4294967295, is refused
    // here too.
    if (bit_count != 24 || width > max_dimension || height > max_dimension) {
        KDebugSignalError(error_bitmap_unsupported);
        return false;
    }
    // The stated size must cover every padded row and lie inside the file.
    const std::uint64_t stride = (std::uint64_t(width) * 3 + 3) & ~std::uint64_t(3);
    // A width of 5 gives 15 bytes padded to a stride of 16, so two rows take 32 bytes.
    const std::uint64_t rows_size = stride * height;
    // file_size is compared with the header size before the subtractions, which would wrap for a
    // smaller value. The std::min keeps the count of remaining bytes from going below zero.
    if (!file->IsOpen() || file_size < bmp_header_size || file_size - bmp_header_size < rows_size ||
        file_size - bmp_header_size > std::uint64_t(file->Size()) - std::min(file->Where(), file->Size()))
        return false;
    // Set before the call because WithinLargestSize reads the members, as FlipBMPRows does later.
    m_width = width;
    m_height = height;
    if (!WithinLargestSize())
        return false;
    cScratch scratch;
    const unsigned rest = file_size - bmp_header_size;
    std::uint8_t* rows = scratch.Allocate(rest);
    if (rest && (!rows || !file->Read(rows, rest)))
        return false;
    KcMemoryBlock pixels;
    if (!pixels.Allocate(std::uint64_t(width) * height * 3))
        return false;
    FlipBMPRows(rows, pixels.Data());
    Adopt(width, height, pixels);
    return true;
}

// Rows are stored bottom-up, blue first, each padded to four bytes.
void KcBitmap::FlipBMPRows(const std::uint8_t* rows, std::uint8_t* pixels) const
{
    const unsigned out_length = m_width * 3;
    const unsigned stride = (out_length + 3) & ~3u;
    for (unsigned y = 0; y < m_height; ++y) {
        const std::uint8_t* in = rows + std::size_t(y) * stride;
        // With a height of 3, stored rows 0, 1 and 2 go to output rows 2, 1 and 0. Only in steps
        // by the stride, which leaves the padding behind.
        std::uint8_t* out = pixels + std::size_t(m_height - 1 - y) * out_length;
        for (unsigned x = 0; x < m_width; ++x)
            SwapRedBlue(out + x * 3, in + x * 3);
    }
}
