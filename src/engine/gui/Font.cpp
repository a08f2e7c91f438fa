#include "engine/gui/Font.h"

#include "engine/utils/String.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
struct sKerningPair
{
    unsigned char m_second;
    signed char m_adjustment;
};

typedef std::array<std::vector<sKerningPair>, 256> tKerningTable;

struct sKerningRow
{
    std::vector<unsigned char> m_firsts;
    std::vector<sKerningPair> m_pairs;
};

// Pairs that an italic font draws closer (or, at 0, not closer) than the
// general italic tightening.
const tKerningTable& ItalicKerning()
{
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
                built[first] = row.m_pairs;
            }
        }
        return built;
    }();
    return table;
}

const sKerningPair* FindPair(const tKerningTable& table, unsigned char a, unsigned char b)
{
    const std::vector<sKerningPair>& pairs = table[a];
    const auto found = std::find_if(pairs.begin(), pairs.end(), [b](const sKerningPair& p) { return p.m_second == b; });
    return found == pairs.end() ? nullptr : &*found;
}

constexpr int italic_tightening = -3;
}  // namespace

KcGlyph::KcGlyph(KcFont* font) : m_p_font(font) {}

KcFont::KcFont() = default;

KcFont::~KcFont()
{
    for (unsigned i = 0; i < m_glyphs.Count(); ++i) {
        delete m_glyphs[i];
    }
}

void KcFont::AddGlyph(KcGlyph* glyph, unsigned code)
{
    // A code below the first character has no slot.
    if (code < m_first_char) {
        delete glyph;
        return;
    }
    const KcRect<int>& box = glyph->BlackBox();
    const float w = static_cast<float>(m_texture_width), h = static_cast<float>(m_texture_height);
    const float x = static_cast<float>(glyph->OffsetX()), y = static_cast<float>(glyph->OffsetY());
    glyph->SetTextureArea(KcRect<float>(x / w, y / h, (x + static_cast<float>(box.Width())) / w,
                                        (y + static_cast<float>(box.bottom - box.top)) / h));
    const unsigned slot = code - m_first_char;
    while (m_glyphs.Count() <= slot) {
        m_glyphs.Add(nullptr);
    }
    if (m_glyphs[slot]) {
        delete m_glyphs[slot];
    } else {
        ++m_num_glyphs;
    }
    m_glyphs[slot] = glyph;
    UpdateFixedWidth();
}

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

KcGlyph* KcFont::Slot(unsigned code) const
{
    const unsigned slot = code - m_first_char;
    return code >= m_first_char && slot < m_glyphs.Count() ? m_glyphs[slot] : nullptr;
}

KcGlyph* KcFont::GetGlyph(char c) const
{
    unsigned code = static_cast<unsigned char>(c);
    if (code < m_first_char || code > m_last_char) {
        code = m_default_char;
    }
    if (code >= m_first_char && code - m_first_char >= m_glyphs.Count()) {
        return nullptr;
    }
    KcGlyph* glyph = Slot(code);
    return glyph ? glyph : Slot(m_default_char);
}

int KcFont::Kern(char a, char b) const
{
    if (a == '\0' || b == '\0') {
        return 0;
    }
    const int k = m_additional_kern;
    if (m_fixed_width || b == ' ') {
        return k;
    }
    if (m_italic) {
        if (const sKerningPair* pair =
                FindPair(ItalicKerning(), static_cast<unsigned char>(a), static_cast<unsigned char>(b))) {
            return k + pair->m_adjustment;
        }
        return k + italic_tightening;
    }
    return k;
}

void KcFont::GetTextSize(const KcString& text, float& width, float& ascent_extent, float& descent_extent) const
{
    width = ascent_extent = descent_extent = 0.0f;
    const unsigned n = text.Length();
    for (unsigned i = 0; i < n; ++i) {
        const KcGlyph* glyph = GetGlyph(text.GetAt(i));
        if (!glyph) {
            continue;
        }
        const KcRect<int>& cell = glyph->CharacterCell();
        const KcRect<int>& box = glyph->BlackBox();
        int advance = cell.Width();
        if (i == 0) {
            advance -= box.left - cell.left;
        }
        if (i + 1 < n) {
            advance += Kern(text.GetAt(i), text.GetAt(i + 1));
        } else {
            advance -= cell.right - box.right;
        }
        width += static_cast<float>(advance);
        ascent_extent = std::max(ascent_extent, static_cast<float>(-box.top));
        descent_extent = std::max(descent_extent, static_cast<float>(box.bottom));
    }
}

void KcFont::GetTextSize(const KcString& text, float& width, float& height) const
{
    float ascent_extent, descent_extent;
    GetTextSize(text, width, ascent_extent, descent_extent);
    height = ascent_extent + descent_extent;
}
