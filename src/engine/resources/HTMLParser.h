#pragma once

#include <cstdint>
#include <memory>

#include "engine/utils/Colour.h"
#include "engine/utils/Map.h"
#include "engine/utils/String.h"

class KiFile;

// Pull parser for the small HTML dialect of the GUI's text pages (briefings,
// e-mails, credits, help). Each Advance hands out the next tag or run of text
// and keeps track of which structural and style tags are open; what the
// elements mean is up to the text windows.
class KcHTMLParser
{
public:
    // The name is the tag text after lower-casing; every opening tag up to
    // hide_act0 is followed by its closing one.
    enum eTagType
    {
        tag_html = 0,
        tag_html_end,
        tag_head,
        tag_head_end,
        tag_title,
        tag_title_end,
        tag_body,
        tag_body_end,
        tag_b,
        tag_b_end,
        tag_i,
        tag_i_end,
        tag_font,
        tag_font_end,
        tag_a,
        tag_a_end,
        tag_tarn_filter,
        tag_tarn_filter_end,
        tag_center,
        tag_center_end,
        tag_hide_act0,
        tag_hide_act0_end,
        tag_p,
        tag_br,
        tag_hr,
        tag_li,
        tag_tab,
        tag_img,
        tag_other
    };

    using Parameters = KcMap<KcString, KcString>;

    struct KsHTMLTag
    {
        eTagType m_type = tag_other;
        Parameters m_parameters{17};  // name to value, both lower case
    };

    struct KsHTMLElement
    {
        enum eKind
        {
            kind_tag = 0,
            kind_text = 1,
            kind_nothing = 2
        };

        eKind Kind() const { return m_kind; }
        // Null unless the element is a tag.
        const KsHTMLTag* Tag() const { return m_p_tag.get(); }
        // Empty unless the element is text.
        const KcString& Text() const { return m_text; }

    private:
        friend class KcHTMLParser;

        void SetTag(std::unique_ptr<KsHTMLTag> tag);
        void SetText(const KcString& text);
        void SetNothing();

        eKind m_kind = kind_nothing;
        std::unique_ptr<KsHTMLTag> m_p_tag;
        KcString m_text;
    };

    KcHTMLParser();
    // A resource request, as for SetHTMLFromFileRequest.
    explicit KcHTMLParser(const KcString& request);
    // The file stays the caller's, open.
    explicit KcHTMLParser(KiFile* file);

    // False, with an empty text, when the resource manager finds no file.
    bool SetHTMLFromFileRequest(const KcString& request);
    // False, with an empty text, for a missing or closed file. A CR, alone or
    // before an LF, becomes one LF.
    bool SetHTMLFromFile(KiFile* file);
    bool SetHTML(const KcString& text);

    // False, with an element of kind nothing, at the end of the text.
    bool Advance(KsHTMLElement& element);

    // Skips to the next tag of the type and gathers everything up to its
    // closing tag, other tags written back in upper case. Finding the
    // closing tag resets the parser to the start of the text.
    KcString GetTextBetweenTags(const eTagType& type);

    void Reset();

    bool InHTMLTag() const { return (m_state & state_html) != 0; }
    bool InHEADTag() const { return (m_state & state_head) != 0; }
    bool InTITLETag() const { return (m_state & state_title) != 0; }
    bool InBODYTag() const { return (m_state & state_body) != 0; }
    bool InBTag() const { return (m_state & state_b) != 0; }
    bool InITag() const { return (m_state & state_i) != 0; }
    bool InFONTTag() const { return (m_state & state_font) != 0; }
    bool InATag() const { return (m_state & state_a) != 0; }
    bool InTARN_FILTERTag() const { return (m_state & state_tarn_filter) != 0; }
    bool InCENTERTag() const { return (m_state & state_center) != 0; }
    bool InHIDEACT0Tag() const { return (m_state & state_hide_act0) != 0; }

    // "#rrggbb" in any case; anything else is white. Each component is the
    // byte over 256, so ff gives just under 1.
    static KcColour DetermineColour(const KcString& value);
    // The font resource request for a face, style and size.
    static KcString GetClosestFont(const KcString& face, bool italic, bool bold, uint32_t points);
    // Wraps plain text into a page, one <BR> per line feed.
    static KcString HTMLiseString(const KcString& text);

private:
    enum ePosition
    {
        position_current = 0,
        position_start = 1
    };

    // One bit per opening tag up to hide_act0, in the order of eTagType.
    enum eState : uint32_t
    {
        state_html = 0x1,
        state_head = 0x2,
        state_title = 0x4,
        state_body = 0x8,
        state_b = 0x10,
        state_i = 0x20,
        state_font = 0x40,
        state_a = 0x80,
        state_tarn_filter = 0x100,
        state_center = 0x200,
        state_hide_act0 = 0x400
    };

    uint32_t Offset() const { return m_offset; }
    void SetOffset(const int32_t& n, const ePosition& from);
    bool GetNextChar(char& character);
    bool PeekNextChar(char& character) const;
    bool EndOfHTML() const;
    void UpdateState(eTagType type);

    KcString ReadTagText();
    KcString ReadTextRun();
    KcString ReadEntityText();
    bool AdvanceToTag(eTagType type, KsHTMLElement& element);

    static void IntialiseSpecialCharMap();

    static void FillTagStructure(const KcString& tag_text, KsHTMLTag& tag);
    // False when an '=' stands where a name or a value should; the pairs read
    // before it stay in the map.
    static bool GetParameterValuePairs(const KcString& text, Parameters& parameters);
    static int HexCharToInt(char character);
    static KcString StringFromTagStructure(const KsHTMLTag& tag);
    static eTagType TagTypeFromName(const KcString& name);
    static KcString TagNameFromType(eTagType type);
    static eTagType GetOppositeTag(eTagType type);
    static KcString InsertSpacesAroundEquals(const KcString& text);
    // The next word from position on, double-quoted parts kept whole with
    // their quotes; position moves past it.
    static KcString GetNextWord(const KcString& text, unsigned& position);
    static void GobbleWhitespace(const KcString& text, unsigned& position);
    static KcString TrimWhitespace(const KcString& text);
    static bool IsWhitespace(char character);
    static char GetSpecialChar(const KcString& entity);

    KcString m_text;
    uint32_t m_offset;
    uint32_t m_state;

    // Entity name to character code, shared by every parser.
    static KcMap<KcString, int> m_special_char_map;
};
