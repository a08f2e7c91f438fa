// The teleprinter: the phrase typed out at the speech's pace into up to four
// lines of the text area, words wrapped by pixels.
#include <algorithm>

#include "engine/gui/Font.h"
#include "game/player/Comms.h"

// The cost of one character in time units: one, plus an extra from the delay table for codes below
// 128. The table is only indexed in that range, so any higher code costs exactly one.
float qcComms::CharTime(unsigned char c)
{
    return c < 128 ? 1.0f + m_char_delay[c] : 1.0f;
}

// Adds up the cost of the first n characters. Zero stands for the whole text, and so does any n
// beyond its end.
float qcComms::CharTime(const KcString& text, unsigned n)
{
    const unsigned length = text.Length();
    const unsigned count = n == 0 || n > length ? length : n;
    float total = 0;
    for (unsigned i = 0; i < count; ++i) {
        total += CharTime(static_cast<unsigned char>(text[i]));
    }
    return total;
}

// Zero without a font, outside the font's range or for a missing glyph, so such characters fill a
// column but add no pixels.
int qcComms::CharWidth(unsigned char c) const
{
    KcFont* font = m_p_font.Get();
    if (!font || c < font->FirstChar() || c > font->LastChar()) {
        return 0;
    }
    const KcGlyph* glyph = font->GetGlyph(static_cast<char>(c));
    return glyph ? glyph->CharacterCell().Width() : 0;
}

// The pixels of the characters from the position up to the next space; end
// becomes that space's position (or the text's end).
int qcComms::WordWidth(const KcString& text, unsigned from, unsigned& end) const
{
    int width = 0;
    end = from;
    while (end < text.Length() && text[end] != ' ') {
        width += CharWidth(static_cast<unsigned char>(text[end]));
        ++end;
    }
    return width;
}

void qcComms::Print(const KcString& prefix, const KcString& body)
{
    for (char* line : m_lines) {
        line[0] = '\0';
    }
    m_current_line = 0;
    m_time_budget = 0;
    m_breaking_word = false;
    m_prefix = prefix;
    m_body = body;
    m_text = prefix + body;
    m_column = 0;
    m_line_width = 0;
    // The prefix appears at once, cut to leave room for the terminator. Typing starts after the
    // whole prefix, so characters cut off here are not typed later.
    const unsigned length = std::min(prefix.Length(), static_cast<unsigned>(line_capacity - 1));
    for (unsigned i = 0; i < length; ++i) {
        m_lines[0][i] = prefix[i];
        m_line_width += CharWidth(static_cast<unsigned char>(prefix[i]));
    }
    m_lines[0][length] = '\0';
    m_column = static_cast<int>(length);
    m_position = prefix.Length();
    m_teleprinter_active = true;
}

// Nothing is written past the line buffer.
void qcComms::PutChar(char c)
{
    if (m_column >= line_capacity - 1) {
        return;
    }
    m_lines[m_current_line][m_column++] = c;
    m_lines[m_current_line][m_column] = '\0';
    m_line_width += CharWidth(static_cast<unsigned char>(c));
}

void qcComms::Newline()
{
    m_column = 0;
    m_line_width = 0;
    m_breaking_word = false;
    m_current_line = (m_current_line + 1) % std::clamp(m_num_lines, 1, static_cast<int>(line_count));
    m_lines[m_current_line][0] = '\0';
}

// Types the characters that are due. The call that types the last one still returns true; the next
// call finds nothing left, clears the active flag and returns false. Skipping outranks a forced
// count, and a forced count outranks the time budget.
bool qcComms::UpdateTeleprinter(unsigned forced_due)
{
    const unsigned length = m_text.Length();
    if (m_position >= length) {
        m_teleprinter_active = false;
        return false;
    }
    unsigned due = 0;
    if (m_skipping) {
        due = length - m_position;
    } else if (forced_due) {
        due = std::min(forced_due, length - m_position);
    } else {
        // Only whole characters are bought and the rest of the budget is kept: 2.5 against
        // characters costing 1 each gives two now and leaves 0.5 for the next call.
        for (unsigned i = m_position; i < length; ++i) {
            const float cost = CharTime(static_cast<unsigned char>(m_text[i])) * m_time_per_unit;
            if (cost > m_time_budget) {
                break;
            }
            m_time_budget -= cost;
            ++due;
        }
    }
    const int area_width = m_text_area.Width();
    while (due > 0) {
        if (m_column == 0) {
            // Spaces at the start of a line are dropped. They use up the due count, but their cost
            // goes back to the budget.
            while (due > 0 && m_text[m_position] == ' ') {
                m_time_budget += CharTime(' ') * m_time_per_unit;
                ++m_position;
                --due;
            }
            if (due == 0) {
                break;
            }
        }
        // The position may lie inside a word begun by an earlier call. Its typed part is already
        // in the line width, so the sum tested below stays that of the whole word.
        unsigned word_end = m_position;
        const int word_width = WordWidth(m_text, m_position, word_end);
        // A word wider than the area fits on no line, so it starts where the line stands and is
        // split with a hyphen instead of being moved down.
        if (word_width > area_width) {
            m_breaking_word = true;
        } else if (word_width + m_line_width >= area_width) {
            Newline();
        }
        // The word and its trailing space.
        const unsigned copy_end = std::min(word_end < length ? word_end + 1 : word_end, m_position + due);
        while (m_position < copy_end) {
            // A line also breaks at its column capacity, so that a run of
            // glyphless characters cannot overrun it.
            if (m_line_width >= area_width || m_column >= m_column_capacity) {
                if (m_breaking_word) {
                    PutChar('-');
                    m_breaking_word = false;
                }
                Newline();
            }
            PutChar(m_text[m_position]);
            ++m_position;
            --due;
        }
    }
    return true;
}
