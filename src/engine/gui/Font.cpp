/*
 * Loads, saves, edits and measures a bitmap font whose glyphs sit in a table of slots, slot i
 * standing for character code m_first_char + i. Load() checks a header chunk, copies it into the
 * font and names the texture page; ReadGlyphs() then passes one chunk per slot to AddGlyph(),
 * which works out the glyph's area on the page. AddGlyph() therefore needs the first code and the
 * page size set beforehand. Write() produces the same chunk order that Load() reads. GetTextSize()
 * measures text from the glyphs' cells and black boxes, with kerning between neighbours.
 */
#include "engine/gui/Font.h"

#include "engine/render/TextureImage.h"
#include "engine/resources/DiskFile.h"
#include "engine/resources/IFFFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Statistic.h"
#include "engine/utils/String.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace
{
struct sKerningPair
{
    unsigned char m_second;
    signed char m_adjustment;
};

// Indexed by the byte of the left-hand character; the entry lists the right-hand characters that
// have an adjustment of their own after it.
typedef std::array<std::vector<sKerningPair>, 256> tKerningTable;

// Source form of the table: every code in m_firsts gets its own copy of the same pairs, so 'A' and
// 142 kern alike.
struct sKerningRow
{
    std::vector<unsigned char> m_firsts;
    std::vector<sKerningPair> m_pairs;
};

// Pairs that an italic font draws closer (or, at 0, not closer) than the
// general italic tightening.
const tKerningTable& ItalicKerning()
{
    // Built on the first call and kept for the rest of the program, so the pointers FindPair()
    // returns into it stay valid.
    static const tKerningTable table = [] {
        const std::vector<sKerningRow> rows = {
            {{'-'}, {{'C', -2}, {'L', -2}, {'b', -2}}},
            {{'3'}, {{'8', -4}}},
            {{'8'}, {{'7', -2}}},
            {{'?'}, {{'"', -1}}},
            {{'A', 142}, {{'B', -1}, {'c', -2}, {'d', -2}, {'l', -2}, {'m', -2}, {'n', -2}, {'z', -2}}},
            {{'C'}, {{'a', -5}, {'l', -4}}},
            {{'D'}, {{'e', -2}, {'o', -2}}},
            {{'I'}, {{'\'', -2}}},
            {{'L'}, {{'Y', -2}, {'e', -2}, {'o', -2}}},
            {{'O', 153}, {{'K', -2}, {'N', -2}, {'f', -2}, {'w', -1}, {'\'', -1}}},
            {{'R'}, {{'V', -2}}},
            {{'S'}, {{'T', -2}, {'p', -4}}},
            {{'T'}, {{'a', -5}}},
            {{'U', 154}, {{'C', -2}}},
            {{'a', 131, 132, 133},
             {{'b', -1},
              {'c', 0},
              {'d', 0},
              {'e', 0},
              {'f', -1},
              {'g', -1},
              {'h', -1},
              {'i', -2},
              {'k', -1},
              {'l', -1},
              {'m', -1},
              {'n', -1},
              {'o', -1},
              {'r', 0},
              {'s', -1},
              {'t', -1},
              {'u', -2},
              {'v', 0},
              {'y', -1}}},
            {{'b'}, {{'e', -2}}},
            {{'c', 135}, {{'u', -4}}},
            {{'d'}, {{'v', -2}}},
            {{'e', 130, 136, 137, 138}, {{'a', -5}, {'p', -4}, {'w', -2}, {'y', -4}, {'\'', -1}}},
            {{'f'}, {{'i', -4}, {'t', -4}, {'u', -4}}},
            {{'g'}, {{'u', -4}}},
            {{'h'}, {{'e', -2}, {'t', -4}}},
            {{'i', 139, 140}, {{'v', -1}}},
            {{'k'}, {{'a', -5}}},
            {{'l'}, {{'a', -4}}},
            {{'m'}, {{'-', -2}, {'e', -2}}},
            {{'n'}, {{'a', -4}, {'e', -2}, {'j', -4}, {'\'', -2}}},
            {{'o', 147, 148}, {{'c', -2}, {'o', -2}, {'v', -1}, {'w', -1}}},
            {{'p'}, {{'o', -2}, {'a', -4}, {'-', -2}}},
            {{'r'}, {{'e', -2}, {'o', -2}}},
            {{'t'}, {{'e', -1}, {'h', -1}, {'i', -2}, {'l', -1}, {'o', -1}, {'r', 0}, {'t', -2}, {'\'', 0}, {'?', -2}}},
            {{'u', 150, 151, 129},
             {{'b', -1},
              {'c', 0},
              {'d', -1},
              {'e', 0},
              {'g', -2},
              {'n', -2},
              {'r', -1},
              {'s', -1},
              {'t', -2},
              {'.', -1}}},
            {{'w'}, {{'a', -4}}},
            {{'y'}, {{'e', -2}, {'o', -2}}},
        };
        tKerningTable built;
        for (const sKerningRow& row : rows) {
            for (unsigned char first : row.m_firsts) {
                // Assignment, not appending: if two rows named the same first character, the later
                // row would replace the earlier one's pairs.
                built[first] = row.m_pairs;
            }
        }
        return built;
    }();
    return table;
}

// Null means that the pair isn't listed, which differs from a listed pair whose adjustment is 0;
// ItalicKern() relies on the distinction.
const sKerningPair* FindPair(const tKerningTable& table, unsigned char a, unsigned char b)
{
    const std::vector<sKerningPair>& pairs = table[a];
    const auto found = std::find_if(pairs.begin(), pairs.end(), [b](const sKerningPair& p) { return p.m_second == b; });
    return found == pairs.end() ? nullptr : &*found;
}

constexpr int italic_tightening = -3;

constexpr std::uint32_t form_font = KcIFFFile::MakeID("FONT");
constexpr std::uint32_t id_fhdr = KcIFFFile::MakeID("FHDR");
constexpr std::uint32_t id_glyp = KcIFFFile::MakeID("GLYP");

// Nine numbers and two flags, before the strings.
constexpr unsigned header_fixed_size = 9 * 4 + 2;
// The present flag, two rectangles and two offsets.
constexpr unsigned glyph_record_size = 1 + 8 * 4 + 2 * 4;
constexpr unsigned max_code = 255;
// Far beyond any glyph, and small enough that widths, advances and sums of
// them stay well inside an int.
constexpr int max_glyph_coordinate = 32767;

// A function-local static, so the timer is created at the first load, under the registry's load
// timer, and not during static initialisation.
KcNestedStatisticTimer& LoadTimer()
{
    static KcNestedStatisticTimer timer("Font load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

// The current chunk, whose data starts at chunk_start, holds that many bytes,
// and so does the file.
bool ChunkHolds(const KcIFFFile& iff, unsigned chunk_start, unsigned bytes)
{
    // Added in 64 bits because a size near the 32-bit limit would wrap round and make a short
    // chunk appear to hold the bytes.
    const std::uint64_t end = std::uint64_t(chunk_start) + bytes;
    return end <= std::uint64_t(chunk_start) + iff.ChunkSize() && end <= iff.Size();
}

// Applied both when reading and when writing, so a string beyond the limit is reported and
// shortened instead of failing the font.
KcString CutString(KcString text)
{
    if (text.Length() > KcFont::max_string_length) {
        KDebugSignalError(error_font_string_too_long);
        text = text.Left(KcFont::max_string_length);
    }
    return text;
}

// "font:/fonts/ocrb_8pt" with page "ocrb.lbm" gives "Texture:/fonts/ocrb".
KcString TexturePageRequest(const KcString& font_request, const KcString& page)
{
    const int colon = font_request.Find(':');
    KcString folder =
        colon < 0 ? ":" + font_request : font_request.Mid(static_cast<unsigned>(colon), font_request.Length());
    // Keeps everything up to and including the last slash. Without a slash the length is 0 + 1,
    // which leaves just the colon.
    folder = folder.Left(static_cast<unsigned>(std::max(folder.ReverseFind('/'), 0) + 1));
    // Only a dot in the page's own name starts an extension.
    const int dot = page.ReverseFind('.');
    const KcString stem = dot > page.ReverseFind('/') ? page.Left(static_cast<unsigned>(dot)) : page;
    return "Texture" + folder + stem;
}

bool WithinGlyphRange(const KcRect<int>& rect)
{
    for (int v : {rect.left, rect.top, rect.right, rect.bottom}) {
        if (v < -max_glyph_coordinate || v > max_glyph_coordinate) {
            return false;
        }
    }
    return true;
}

void ReadRect(KcIFFFile& iff, KcRect<int>& rect)
{
    rect.left = iff.ReadInt32();
    rect.top = iff.ReadInt32();
    rect.right = iff.ReadInt32();
    rect.bottom = iff.ReadInt32();
}

bool WriteRect(KcIFFFile& iff, const KcRect<int>& rect)
{
    return iff.WriteInt32(rect.left) && iff.WriteInt32(rect.top) && iff.WriteInt32(rect.right) &&
           iff.WriteInt32(rect.bottom);
}
}  // namespace

// The header's fields in file order, read before any is trusted.
struct KcFont::sHeader
{
    unsigned m_first_char, m_last_char, m_default_char, m_ascent, m_descent;
    unsigned m_texture_width, m_texture_height, m_glyph_count, m_point_size;
    bool m_bold, m_italic;
    KcString m_texture_page, m_font_name;

    // Codes are bytes, the page has a size and every counted glyph has a slot.
    bool Read(KcIFFFile& iff)
    {
        const unsigned start = iff.Where();
        if (!ChunkHolds(iff, start, header_fixed_size)) {
            return false;
        }
        // The file order of the numbers. Write() lists the same nine in the same order, so a
        // change here needs the same change there.
        unsigned* const numbers[] = {&m_first_char,    &m_last_char,      &m_default_char, &m_ascent,    &m_descent,
                                     &m_texture_width, &m_texture_height, &m_glyph_count,  &m_point_size};
        for (unsigned* number : numbers) {
            *number = iff.ReadNat32();
        }
        m_bold = iff.ReadBool();
        m_italic = iff.ReadBool();
        m_texture_page = CutString(iff.ReadString());
        m_font_name = CutString(iff.ReadString());
        // The strings have no fixed size, so only the position after reading them shows whether
        // they stayed inside the chunk. The order of the tests matters: once first <= last <= 255
        // holds, the subtraction can't wrap. Codes 32 to 126, for example, allow at most 95
        // glyphs.
        return iff.Where() <= start + iff.ChunkSize() && m_first_char <= m_last_char && m_last_char <= max_code &&
               m_texture_width > 0 && m_texture_height > 0 && m_glyph_count <= m_last_char - m_first_char + 1;
    }
};

KM_DEFINE_CLASS(KcFont, KiResource);

// After the class registrar above, which gives the class its id.
static KcResourceManager::Registrar font_registrar(KcFont::StaticClassID(), "font", "frf");

KcGlyph::KcGlyph(KcFont* font) : m_p_font(font) {}

// Reads the part of the record after the present flag, in the order WriteToFile() writes it.
// Nothing is checked here: the caller has already made sure that the chunk holds a whole record,
// and checks the rectangles afterwards.
KcGlyph::KcGlyph(KcFont* font, KcIFFFile& file) : m_p_font(font)
{
    ReadRect(file, m_cell);
    ReadRect(file, m_black_box);
    m_offset_x = file.ReadNat32();
    m_offset_y = file.ReadNat32();
}

bool KcGlyph::WriteToFile(KcIFFFile& file) const
{
    return WriteRect(file, m_cell) && WriteRect(file, m_black_box) && file.WriteNat32(m_offset_x) &&
           file.WriteNat32(m_offset_y);
}

KcFont::KcFont() = default;

KcFont::~KcFont()
{
    DeleteContents();
}

// The font owns its glyphs through raw pointers, and slots without a glyph hold null, which delete
// ignores. The count must return to 0 along with the table, since ReadGlyphs() uses it to tell
// when it has finished. Metrics and names are left as they are.
void KcFont::DeleteContents()
{
    for (unsigned i = 0; i < m_glyphs.Count(); ++i) {
        delete m_glyphs[i];
    }
    m_glyphs.Clear(true);
    m_num_glyphs = 0;
    m_texture.SetImage(nullptr);
}

bool KcFont::Load(KiFile* file)
{
    KcNestedTimerScope scope(LoadTimer());
    // The old glyphs go before anything is checked, so a failed load leaves a font without glyphs,
    // even when the file is null.
    DeleteContents();
    if (!file) {
        return false;
    }
    KcIFFFile iff(file);
    iff.Open(0);
    // Read into a local first, so that a bad header doesn't overwrite the font's metrics.
    sHeader header;
    if (!iff.IsOpen() || iff.Format() != form_font || !iff.SeekFirstChunk(id_fhdr) || !header.Read(iff)) {
        return false;
    }
    // These must be set before ReadGlyphs(): AddGlyph() takes the slot from m_first_char and
    // divides by the texture size.
    m_first_char = header.m_first_char;
    m_last_char = header.m_last_char;
    m_default_char = header.m_default_char;
    m_ascent = header.m_ascent;
    m_descent = header.m_descent;
    m_texture_width = header.m_texture_width;
    m_texture_height = header.m_texture_height;
    m_point_size = header.m_point_size;
    m_bold = header.m_bold;
    m_italic = header.m_italic;
    m_texture_page = header.m_texture_page;
    m_font_name = header.m_font_name;
    m_texture_page_request = TexturePageRequest(FontRequest(), m_texture_page);
    m_texture = KcGraphicsEngine::sTexture(m_texture_page_request, "", KcGraphicsEngine::TA_Tile,
                                           KcGraphicsEngine::TA_Tile, KcGraphicsEngine::TT_ColourAlpha,
                                           KcGraphicsEngine::TF_None, KcGraphicsEngine::TQ_High, false);
    if (!ReadGlyphs(iff, header.m_glyph_count)) {
        DeleteContents();
        return false;
    }
    // AddGlyph() has already done this for each glyph, but a font with a count of 0 never gets
    // there.
    UpdateFixedWidth();
    return true;
}

// The count covers present glyphs only, while the slot advances on every chunk, absent ones
// included. With first code 32, a count of 2 and present flags 1, 0, 1, the glyphs get codes 32
// and 34. Running out of chunks or slots before the count is reached fails the load. The caller
// deletes whatever was added by then.
bool KcFont::ReadGlyphs(KcIFFFile& iff, unsigned count)
{
    bool found = count > 0 && iff.SeekFirstChunk(id_glyp);
    for (unsigned slot = 0; m_num_glyphs < count; ++slot, found = iff.SeekNextChunk(id_glyp)) {
        if (!found || slot > m_last_char - m_first_char) {
            return false;
        }
        const unsigned start = iff.Where();
        // An absent glyph's chunk needs to hold only its flag, so the full record size is tested
        // after the flag has been read.
        if (!ChunkHolds(iff, start, 1)) {
            return false;
        }
        if (!iff.ReadBool()) {
            continue;
        }
        if (!ChunkHolds(iff, start, glyph_record_size)) {
            return false;
        }
        auto* glyph = new KcGlyph(this, iff);
        // Tested before AddGlyph(), which already does arithmetic on the box; until it is added,
        // the glyph still has to be deleted here.
        if (!WithinGlyphRange(glyph->CharacterCell()) || !WithinGlyphRange(glyph->BlackBox())) {
            delete glyph;
            return false;
        }
        AddGlyph(glyph, m_first_char + slot);
    }
    return true;
}

// Turns the font into a single glyph for code 0 on the default texture. The first code and the 32
// by 32 page size come before AddGlyph(), which uses both.
void KcFont::Default()
{
    DeleteContents();
    m_ascent = 10;
    m_descent = 0;
    m_point_size = 10;
    m_first_char = m_last_char = m_default_char = 0;
    m_texture_width = m_texture_height = 32;
    m_texture =
        KcGraphicsEngine::sTexture("Texture:/default", "", m_texture.m_address_u, m_texture.m_address_v,
                                   KcGraphicsEngine::TT_Colour, m_texture.m_filter, KcGraphicsEngine::TQ_High, false);
    AddGlyph(new KcGlyph(this), 0);
}

bool KcFont::WriteToFile(const KcString& file_name) const
{
    KcDiskFile file;
    if (!file.Open(file_name, KiFile::mode_write)) {
        return false;
    }
    KcIFFFile iff(&file);
    const bool written = Write(iff);
    // Close() stands first so that the file is closed even when writing failed; its own failure
    // counts as well.
    return file.Close() && written;
}

// Each step runs only if all before it succeeded. The header stores the number of glyphs present,
// yet every slot gets a chunk, an empty one holding just a false flag, because a reader derives
// the code from the chunk's position.
bool KcFont::Write(KcIFFFile& iff) const
{
    bool written = iff.Open(form_font) && iff.WriteChunkStart(id_fhdr);
    const unsigned numbers[] = {m_first_char,    m_last_char,      m_default_char, m_ascent,    m_descent,
                                m_texture_width, m_texture_height, m_num_glyphs,   m_point_size};
    for (unsigned number : numbers) {
        written = written && iff.WriteNat32(number);
    }
    written = written && iff.WriteBool(m_bold) && iff.WriteBool(m_italic) &&
              iff.WriteString(CutString(m_texture_page)) && iff.WriteString(CutString(FontRequest())) &&
              iff.WriteChunkEnd();
    for (unsigned i = 0; written && i < m_glyphs.Count(); ++i) {
        const KcGlyph* glyph = m_glyphs[i];
        written = iff.WriteChunkStart(id_glyp) && iff.WriteBool(glyph != nullptr) &&
                  (!glyph || glyph->WriteToFile(iff)) && iff.WriteChunkEnd();
    }
    return iff.Close() && written;
}

// Appends after the last slot, empty slots included, so the first glyph added to an empty table
// gets m_first_char.
void KcFont::AddGlyph(KcGlyph* glyph)
{
    AddGlyph(glyph, m_first_char + m_glyphs.Count());
}

// Takes ownership of the glyph, which must not be null. A refused glyph is deleted, so the caller
// can't go on using the pointer without knowing that the code was accepted.
void KcFont::AddGlyph(KcGlyph* glyph, unsigned code)
{
    // Codes are bytes; anything else has no slot.
    if (code < m_first_char || code > max_code) {
        delete glyph;
        return;
    }
    const KcRect<int>& box = glyph->BlackBox();
    const float w = static_cast<float>(m_texture_width), h = static_cast<float>(m_texture_height);
    const float x = static_cast<float>(glyph->OffsetX()), y = static_cast<float>(glyph->OffsetY());
    // Pixels on the page become fractions of its size. On a page 256 wide, an offset of 64 and a
    // box 16 wide give 64 / 256 = 0.25 to 80 / 256 = 0.3125. The position comes from the offsets
    // and only the size from the black box.
    glyph->SetTextureArea(KcRect<float>(x / w, y / h, (x + static_cast<float>(box.Width())) / w,
                                        (y + static_cast<float>(box.bottom - box.top)) / h));
    const unsigned slot = code - m_first_char;
    // Codes skipped over get null slots: with first code 32, adding code 65 to an empty table
    // makes 34 slots, of which only slot 33 is filled.
    while (m_glyphs.Count() <= slot) {
        m_glyphs.Add(nullptr);
    }
    // Replacing a glyph leaves the count alone; only filling an empty slot raises it.
    if (m_glyphs[slot]) {
        delete m_glyphs[slot];
    } else {
        ++m_num_glyphs;
    }
    m_glyphs[slot] = glyph;
    UpdateFixedWidth();
}

void KcFont::RemoveGlyph(unsigned code)
{
    // Wraps round when the code is below m_first_char, so that case is tested before the slot is
    // used.
    const unsigned slot = code - m_first_char;
    if (code < m_first_char || slot >= m_glyphs.Count() || !m_glyphs[slot]) {
        return;
    }
    delete m_glyphs[slot];
    // The slot is emptied rather than taken out, since closing the gap would shift every later
    // glyph to another code.
    m_glyphs[slot] = nullptr;
    --m_num_glyphs;
    UpdateFixedWidth();
}

// Widens every cell to the width of the union of all cells and gives them its top and bottom. The
// union starts from an empty rectangle at the origin, so it always includes that point. Left edges
// stay where they were.
void KcFont::ForceMonospace()
{
    KcRect<int> u(0, 0, 0, 0);
    for (unsigned i = 0; i < m_glyphs.Count(); ++i) {
        if (const KcGlyph* glyph = m_glyphs[i]) {
            const KcRect<int>& cell = glyph->CharacterCell();
            u = KcRect<int>(std::min(u.left, cell.left), std::min(u.top, cell.top), std::max(u.right, cell.right),
                            std::max(u.bottom, cell.bottom));
        }
    }
    for (unsigned i = 0; i < m_glyphs.Count(); ++i) {
        KcGlyph* glyph = m_glyphs[i];
        if (!glyph) {
            continue;
        }
        KcRect<int> cell = glyph->CharacterCell();
        const int extra = u.Width() - cell.Width();
        if (extra > 0) {
            cell.right += extra;
            KcRect<int> box = glyph->BlackBox();
            // Half the extra width goes on the left, centring the added space. With a union 10
            // wide, a cell from 0 to 6 and a box from 1 to 5, the extra is 4: the cell becomes 0
            // to 10 and the box 3 to 7. An odd extra leaves the spare pixel on the right. The box
            // keeps its size, so its texture area still fits.
            box.left += extra / 2;
            box.right += extra / 2;
            glyph->SetBlackBox(box);
        }
        cell.top = u.top;
        cell.bottom = u.bottom;
        glyph->SetCharacterCell(cell);
    }
    UpdateFixedWidth();
}

// Compares whole cells, not just widths, against the first glyph present. A font with no glyphs or
// a single one counts as fixed width.
void KcFont::UpdateFixedWidth()
{
    const KcGlyph* first = nullptr;
    m_fixed_width = true;
    for (unsigned i = 0; i < m_glyphs.Count(); ++i) {
        const KcGlyph* glyph = m_glyphs[i];
        if (!glyph) {
            continue;
        }
        if (!first) {
            first = glyph;
        } else if (!(glyph->CharacterCell() == first->CharacterCell())) {
            m_fixed_width = false;
        }
    }
}

// A listed adjustment replaces the general tightening instead of adding to it. Before
// m_additional_kern, 'C' then 'a' gives -5, 'a' then 'c' gives 0, and an unlisted pair gives -3.
// The casts keep codes above 127 from becoming negative table indices where char is signed.
int KcFont::ItalicKern(char a, char b) const
{
    const sKerningPair* pair = FindPair(ItalicKerning(), static_cast<unsigned char>(a), static_cast<unsigned char>(b));
    return m_additional_kern + (pair ? pair->m_adjustment : italic_tightening);
}

// Measures the ink rather than the cells: the blank margin before the first character and after
// the last is taken off. Two glyphs with cells 0 to 10 and boxes 2 to 8, without kerning, give 20
// - 2 - 2 = 16. Empty text gives zero for all three results.
void KcFont::GetTextSize(const KcString& text, float& width, float& ascent_extent, float& descent_extent) const
{
    // Summed whole, and in 64 bits so that no length of text overflows.
    std::int64_t sum = 0;
    int ascent = 0, descent = 0;
    const unsigned n = text.Length();
    const char* const s = text.CString();
    for (unsigned i = 0; i < n; ++i) {
        const KcGlyph* glyph = GetGlyph(s[i]);
        // A character without a glyph adds neither width nor the kerning towards its successor.
        if (!glyph) {
            continue;
        }
        const KcRect<int>& cell = glyph->CharacterCell();
        const KcRect<int>& box = glyph->BlackBox();
        sum += cell.Width();
        if (i == 0) {
            sum -= box.left - cell.left;
        }
        // Kerning lies between two characters, so the last one has none and loses its right margin
        // instead. A single character loses both margins, leaving the width of its box.
        if (i + 1 < n) {
            sum += Kern(s[i], s[i + 1]);
        } else {
            sum -= cell.right - box.right;
        }
        // Box coordinates grow downwards from the baseline, so a top of -8 is an ascent of 8. Both
        // extents start at 0 and so can't become negative.
        ascent = std::max(ascent, -box.top);
        descent = std::max(descent, box.bottom);
    }
    width = static_cast<float>(sum);
    ascent_extent = static_cast<float>(ascent);
    descent_extent = static_cast<float>(descent);
}

// The height is that of this text's own glyphs, not the font's m_ascent and m_descent, so it
// varies with the characters.
void KcFont::GetTextSize(const KcString& text, float& width, float& height) const
{
    float ascent_extent, descent_extent;
    GetTextSize(text, width, ascent_extent, descent_extent);
    height = ascent_extent + descent_extent;
}
