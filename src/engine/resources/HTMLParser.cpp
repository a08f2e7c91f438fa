/*
 * Splits a page into elements one at a time: Advance reads a tag or a run of text at m_offset,
 * moves past it and records open tags in m_state. The page comes from a file, a resource request
 * or a string, and setting one starts again at offset 0 with an empty state. Tag text is
 * lower-cased and cut into a type and parameters, while text has its entities decoded and its
 * whitespace folded. GetTextBetweenTags drives Advance itself, so it moves the same position.
 */
#include "engine/resources/HTMLParser.h"

#include <string>

#include "engine/resources/File.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextFile.h"

namespace
{

// Indexed by eTagType; tag_other has no name.
const char* const tag_names[] = {
    "html",      "/html",      "head", "/head", "title", "/title", "body",        "/body",        "b",      "/b",
    "i",         "/i",         "font", "/font", "a",     "/a",     "tarn_filter", "/tarn_filter", "center", "/center",
    "hide_act0", "/hide_act0", "p",    "br",    "hr",    "li",     "tab",         "img"};
constexpr unsigned tag_name_count = sizeof(tag_names) / sizeof(tag_names[0]);
// A name's index is its tag type. Up to /hide_act0 the names must also stay in pairs with the
// opening tag at an even index, because StateBit and GetOppositeTag calculate with that.
static_assert(tag_name_count == KcHTMLParser::tag_other, "one name per tag type");

struct sEntity
{
    const char* name;
    int code;
};

// nbsp is a plain blank here: the text windows break lines only at blanks.
const sEntity markup_entities[] = {{"quot", 34}, {"amp", 38}, {"lt", 60}, {"gt", 62}, {"nbsp", 32}};

// HTML 4's Latin-1 entities without nbsp, for the codes 161 to 255 in order.
const char* const latin1_entities[] = {
    "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",   "laquo",
    "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",
    "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute",
    "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",
    "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute",
    "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash",
    "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
constexpr int first_latin1_code = 161;
static_assert(sizeof(latin1_entities) / sizeof(latin1_entities[0]) == 256 - first_latin1_code,
              "one name per code up to 255");

// Engine strings end at a 0 character, so one can never be part of a text.
void AppendCharacter(std::string& text, char character)
{
    if (character != 0) {
        text += character;
    }
}

KcString ToEngineString(const std::string& text)
{
    return KcString(text.data(), static_cast<unsigned>(text.size()));
}

// The state bit of an opening tag up to hide_act0 or of its closing tag.
uint32_t StateBit(KcHTMLParser::eTagType type)
{
    // Both tags of a pair halve to the same number: b is 8 and /b is 9, so each gives bit 4.
    return 1u << (type / 2);
}

// A value in double quotes loses its first and last characters.
KcString Unquoted(const KcString& word)
{
    const unsigned length = word.Length();
    if (word.GetAt(0) != '"' && word.GetAt(length - 1) != '"') {
        return word;
    }
    return length < 2 ? KcString() : word.Mid(1, length - 2);
}

}  // namespace

// Shared by all parsers; each constructor writes the same entries again.
KcMap<KcString, int> KcHTMLParser::m_special_char_map(17);

void KcHTMLParser::KsHTMLElement::SetTag(std::unique_ptr<KsHTMLTag> tag)
{
    m_kind = kind_tag;
    m_p_tag = std::move(tag);
    m_text.MakeEmpty();
}

void KcHTMLParser::KsHTMLElement::SetText(const KcString& text)
{
    m_kind = kind_text;
    m_p_tag.reset();
    m_text = text;
}

void KcHTMLParser::KsHTMLElement::SetNothing()
{
    m_kind = kind_nothing;
    m_p_tag.reset();
    m_text.MakeEmpty();
}

KcHTMLParser::KcHTMLParser() : m_offset(0), m_state(0)
{
    Reset();
    IntialiseSpecialCharMap();
}

KcHTMLParser::KcHTMLParser(const KcString& request) : KcHTMLParser()
{
    SetHTMLFromFileRequest(request);
}

KcHTMLParser::KcHTMLParser(KiFile* file) : KcHTMLParser()
{
    SetHTMLFromFile(file);
}

bool KcHTMLParser::SetHTMLFromFileRequest(const KcString& request)
{
    KiFile* file = KcResourceManager::Instance().FindFile(request);
    if (!file) {
        Reset();
        m_text.MakeEmpty();
        return false;
    }
    SetHTMLFromFile(file);
    // FindFile hands the file over: it is closed and deleted here once its text has been copied.
    file->Close();
    delete file;
    return true;
}

bool KcHTMLParser::SetHTMLFromFile(KiFile* file)
{
    Reset();
    m_text.MakeEmpty();
    if (!file || !file->IsOpen()) {
        return false;
    }
    KcTextFile text_file(file);
    std::string text;
    char character = 0;
    while (!text_file.Eof() && text_file.ReadChar(character)) {
        AppendCharacter(text, character);
    }
    m_text = ToEngineString(text);
    return true;
}

bool KcHTMLParser::SetHTML(const KcString& text)
{
    Reset();
    m_text = text;
    return true;
}

bool KcHTMLParser::Advance(KsHTMLElement& element)
{
    char character = 0;
    if (!PeekNextChar(character)) {
        element.SetNothing();
        return false;
    }
    if (character != '<') {
        element.SetText(ReadTextRun());
        return true;
    }
    // The '<' was only peeked at. ReadTagText takes everything from here to the '>' as the tag's
    // text, so the '<' must be consumed first.
    GetNextChar(character);
    auto tag = std::make_unique<KsHTMLTag>();
    FillTagStructure(ReadTagText(), *tag);
    // Must come before SetTag, which takes the tag away.
    UpdateState(tag->m_type);
    element.SetTag(std::move(tag));
    return true;
}

// Searches from the current position and joins the content into one string, with inner tags
// written out again. Finding the closing tag resets the parser, so the next Advance or search
// begins at the top of the page; without one, the rest of the page is returned and the position
// stays at the end. A type with no closing tag, such as br, gives an empty string.
KcString KcHTMLParser::GetTextBetweenTags(const eTagType& type)
{
    KsHTMLElement element;
    if (!AdvanceToTag(type, element)) {
        return KcString();
    }
    const eTagType opposite = GetOppositeTag(type);
    if (opposite == tag_other) {
        return KcString();
    }
    std::string collected;
    while (Advance(element)) {
        if (element.Kind() == KsHTMLElement::kind_text) {
            collected += element.Text().CString();
        } else if (element.Tag()->m_type == opposite) {
            Reset();
            break;
        } else {
            collected += StringFromTagStructure(*element.Tag()).CString();
        }
    }
    return ToEngineString(collected);
}

void KcHTMLParser::Reset()
{
    SetOffset(0, position_start);
    m_state = 0;
}

KcColour KcHTMLParser::DetermineColour(const KcString& value)
{
    KcString lowered = value;
    lowered.MakeLowerCase();
    if (lowered.Length() != 7 || lowered.GetAt(0) != '#') {
        return KcColour::White();
    }
    float components[3];
    for (unsigned i = 0; i < 3; ++i) {
        // Two digits make a byte, and dividing by 256 keeps each component below 1: #ff8000 gives
        // 255/256, 128/256 = 0.5 and 0. A character that is no hex digit counts as 0.
        const int byte = HexCharToInt(lowered.GetAt(1 + 2 * i)) * 16 + HexCharToInt(lowered.GetAt(2 + 2 * i));
        components[i] = static_cast<float>(byte) / 256.0f;
    }
    return KcColour(components[0], components[1], components[2]);
}

// Builds a resource request and looks nothing up: face times, bold and italic at 12 points, gives
// Font:/fonts/times_12pt_b_i. The order of the suffixes is part of the name.
KcString KcHTMLParser::GetClosestFont(const KcString& face, bool italic, bool bold, uint32_t points)
{
    KcString size;
    size.Format("_%upt", points);
    KcString request = "Font:/fonts/" + face + size;
    if (bold) {
        request += "_b";
    }
    if (italic) {
        request += "_i";
    }
    return request;
}

KcString KcHTMLParser::HTMLiseString(const KcString& text)
{
    std::string page = "<HTML>\n<BODY>\n";
    for (unsigned i = 0; i < text.Length(); ++i) {
        const char character = text.GetAt(i);
        if (character == '\n') {
            // ReadTextRun would fold a plain newline into a blank, so the break is written as a
            // tag. Other characters go in unchanged, and markup in the text still acts as markup.
            page += "<BR>\n";
        } else {
            AppendCharacter(page, character);
        }
    }
    page += "</BODY>\n</HTML>\n";
    return ToEngineString(page);
}

void KcHTMLParser::SetOffset(const int32_t& n, const ePosition& from)
{
    int64_t target = n;
    if (from == position_current) {
        target += m_offset;
    }
    if (target < 0) {
        target = 0;
    }
    if (!m_text.IsEmpty() && target >= m_text.Length()) {
        // In a text that is not empty the furthest target is the last character, not the end: with
        // 10 characters, 50 becomes 9. Reading on with GetNextChar is what reaches the end.
        target = m_text.Length() - 1;
    }
    m_offset = static_cast<uint32_t>(target);
}

bool KcHTMLParser::GetNextChar(char& character)
{
    if (!PeekNextChar(character)) {
        return false;
    }
    ++m_offset;
    return true;
}

bool KcHTMLParser::PeekNextChar(char& character) const
{
    if (EndOfHTML()) {
        return false;
    }
    character = m_text.CString()[m_offset];
    return true;
}

// Past the end counts as the end, so no offset can ever read beyond the text.
bool KcHTMLParser::EndOfHTML() const
{
    return m_offset >= m_text.Length();
}

// Applies a tag to the open-tag bits and closes by recursion what the tag brings to an end: /html
// also ends head and body, and head and body end each other. The recursion stops because closing
// tags lead only to further closing tags.
void KcHTMLParser::UpdateState(eTagType type)
{
    switch (type) {
    case tag_html: m_state |= state_html; break;
    case tag_html_end:
        m_state &= ~state_html;
        UpdateState(tag_head_end);
        UpdateState(tag_body_end);
        break;
    case tag_head:
        if (m_state & state_html) {
            m_state |= state_head;
        }
        UpdateState(tag_body_end);
        break;
    case tag_head_end:
        m_state &= ~state_head;
        UpdateState(tag_title_end);
        break;
    case tag_title:
        if (m_state & state_head) {
            m_state |= state_title;
        }
        break;
    case tag_body:
        // Body needs no html tag before it, unlike head, so a page that leaves html out still gets
        // its styles.
        m_state |= state_body;
        UpdateState(tag_head_end);
        break;
    case tag_body_end:
        m_state &= ~state_body;
        // Ends these tags with the body, so that an unclosed one does not carry over into a later
        // body.
        for (eTagType style : {tag_b_end, tag_i_end, tag_font_end, tag_a_end, tag_tarn_filter_end, tag_center_end}) {
            UpdateState(style);
        }
        break;
    case tag_b:
    case tag_i:
    case tag_font:
    case tag_a:
    case tag_tarn_filter:
    case tag_center:
    case tag_hide_act0:
        if (m_state & state_body) {
            m_state |= StateBit(type);
        }
        break;
    case tag_title_end:
    case tag_b_end:
    case tag_i_end:
    case tag_font_end:
    case tag_a_end:
    case tag_tarn_filter_end:
    case tag_center_end:
    // The title bit is set through state_title but cleared through StateBit, so the constant has
    // to equal StateBit(tag_title).
    case tag_hide_act0_end: m_state &= ~StateBit(type); break;
    case tag_p:
        if (m_state & state_body) {
            UpdateState(tag_center_end);
        }
        break;
    default: break;
    }
}

// Everything up to the next '>' or the end; the '>' is consumed.
KcString KcHTMLParser::ReadTagText()
{
    std::string text;
    char character = 0;
    while (GetNextChar(character) && character != '>') {
        AppendCharacter(text, character);
    }
    return ToEngineString(text);
}

// Text up to the next '<', which is left for the next element.
KcString KcHTMLParser::ReadTextRun()
{
    std::string run;
    char character = 0;
    while (PeekNextChar(character) && character != '<') {
        GetNextChar(character);
        if (character == '&') {
            // The decoded character goes straight into the run, so &lt; gives a '<' that is not
            // taken for the start of a tag.
            AppendCharacter(run, GetSpecialChar(TrimWhitespace(ReadEntityText())));
        } else {
            AppendCharacter(run, character);
        }
    }
    // Folding comes after decoding, so blanks from &nbsp; merge with their neighbours too. A run
    // of newlines alone becomes an empty text, which Advance still returns as an element.
    return TrimWhitespace(ToEngineString(run));
}

// After an '&': the entity with its '&', up to the next ';' (consumed) or the
// end. A '<' does not end it.
KcString KcHTMLParser::ReadEntityText()
{
    std::string text = "&";
    char character = 0;
    while (GetNextChar(character) && character != ';') {
        AppendCharacter(text, character);
    }
    return ToEngineString(text);
}

bool KcHTMLParser::AdvanceToTag(eTagType type, KsHTMLElement& element)
{
    while (Advance(element)) {
        if (element.Kind() == KsHTMLElement::kind_tag && element.Tag()->m_type == type) {
            return true;
        }
    }
    return false;
}

void KcHTMLParser::IntialiseSpecialCharMap()
{
    for (const sEntity& entity : markup_entities) {
        m_special_char_map[KcString(entity.name)] = entity.code;
    }
    int code = first_latin1_code;
    for (const char* name : latin1_entities) {
        // Codes follow from the place in the list: iexcl gets 161, Agrave 192 and yuml 255.
        m_special_char_map[KcString(name)] = code++;
    }
}

void KcHTMLParser::FillTagStructure(const KcString& tag_text, KsHTMLTag& tag)
{
    KcString lowered = tag_text;
    // Lower case makes tag and parameter names match however they were written; values are lowered
    // with them, quoted ones included.
    lowered.MakeLowerCase();
    unsigned position = 0;
    tag.m_type = TagTypeFromName(GetNextWord(lowered, position));
    // The added blanks let GetNextWord see '=' as a word of its own, so size=3 and size = 3 read
    // alike.
    const KcString parameters = InsertSpacesAroundEquals(lowered.Mid(position, lowered.Length()));
    tag.m_parameters.RemoveAll();
    GetParameterValuePairs(parameters, tag.m_parameters);
}

// Expects words in the order name, '=', value. A '=' where a name or value is due stops with
// false, and the pairs stored before it remain.
bool KcHTMLParser::GetParameterValuePairs(const KcString& text, Parameters& parameters)
{
    enum eReading
    {
        reading_name,
        reading_equals,
        reading_value
    };
    eReading reading = reading_name;
    KcString name;
    unsigned position = 0;
    for (KcString word = GetNextWord(text, position); !word.IsEmpty(); word = GetNextWord(text, position)) {
        const bool equals = word == "=";
        switch (reading) {
        case reading_name:
            if (equals) {
                return false;
            }
            name = word;
            reading = reading_equals;
            break;
        case reading_equals:
            if (equals) {
                reading = reading_value;
            } else {
                // The waiting name had no value, so it is stored with an empty one and this word
                // becomes the next name: in noshade color = red, noshade gets an empty string and
                // color gets red.
                parameters[name] = KcString();
                name = word;
            }
            break;
        case reading_value:
            if (equals) {
                return false;
            }
            parameters[name] = Unquoted(word);
            reading = reading_name;
            break;
        }
    }
    return true;
}

int KcHTMLParser::HexCharToInt(char character)
{
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return 0;
}

// Rebuilt from the parsed tag, not from the page: the name comes out in capitals, the parameters
// in lower case and quoted values without their quotes.
KcString KcHTMLParser::StringFromTagStructure(const KsHTMLTag& tag)
{
    KcString name = TagNameFromType(tag.m_type);
    name.MakeUpperCase();
    std::string text = "<";
    text += name.CString();
    KcMapIterator<KcString, KcString> parameter(tag.m_parameters);
    for (parameter.First(); !parameter.IsDone(); parameter.Next()) {
        // A blank, then " name=value".
        text += "  ";
        text += parameter.Key().CString();
        text += '=';
        text += parameter.Current().CString();
    }
    text += '>';
    return ToEngineString(text);
}

KcHTMLParser::eTagType KcHTMLParser::TagTypeFromName(const KcString& name)
{
    for (unsigned type = 0; type < tag_name_count; ++type) {
        if (name == tag_names[type]) {
            return static_cast<eTagType>(type);
        }
    }
    return tag_other;
}

KcString KcHTMLParser::TagNameFromType(eTagType type)
{
    return static_cast<unsigned>(type) < tag_name_count ? KcString(tag_names[type]) : KcString();
}

KcHTMLParser::eTagType KcHTMLParser::GetOppositeTag(eTagType type)
{
    // Opening tags have even numbers up to hide_act0 (20): b (8) gives /b (9). The tags behind the
    // pairs, p to img, have no opposite.
    if (type <= tag_hide_act0 && type % 2 == 0) {
        return static_cast<eTagType>(type + 1);
    }
    return tag_other;
}

KcString KcHTMLParser::InsertSpacesAroundEquals(const KcString& text)
{
    std::string spaced;
    for (unsigned i = 0; i < text.Length(); ++i) {
        const char character = text.GetAt(i);
        if (character == '=') {
            spaced += " = ";
        } else {
            AppendCharacter(spaced, character);
        }
    }
    return ToEngineString(spaced);
}

// Returns the next word and leaves position just behind it; an empty result means the text is used
// up. Whitespace inside double quotes does not end a word, the quotes stay part of it, and an
// unclosed quote runs to the end of the text.
KcString KcHTMLParser::GetNextWord(const KcString& text, unsigned& position)
{
    GobbleWhitespace(text, position);
    const unsigned start = position;
    bool quoted = false;
    for (; position < text.Length(); ++position) {
        const char character = text.GetAt(position);
        if (character == '"') {
            quoted = !quoted;
        } else if (!quoted && IsWhitespace(character)) {
            break;
        }
    }
    return text.Mid(start, position - start);
}

void KcHTMLParser::GobbleWhitespace(const KcString& text, unsigned& position)
{
    while (position < text.Length() && IsWhitespace(text.GetAt(position))) {
        ++position;
    }
}

KcString KcHTMLParser::TrimWhitespace(const KcString& text)
{
    std::string trimmed;
    for (unsigned i = 0; i < text.Length(); ++i) {
        const char character = text.GetAt(i);
        if (!IsWhitespace(character)) {
            AppendCharacter(trimmed, character);
        } else if (trimmed.empty() ? character == ' ' : !IsWhitespace(trimmed.back())) {
            // A run of whitespace becomes one blank, also at the end of the text. At the start
            // only a real blank counts, while newlines and tabs are dropped: a newline followed by
            // "a", two blanks and "b" gives "a b".
            trimmed += ' ';
        }
    }
    return ToEngineString(trimmed);
}

bool KcHTMLParser::IsWhitespace(char character)
{
    return character == '\t' || character == '\n' || character == ' ';
}

char KcHTMLParser::GetSpecialChar(const KcString& entity)
{
    const KcString name = entity.Mid(1, entity.Length());
    if (name.GetAt(0) == '#') {
        return static_cast<char>(name.Mid(1, name.Length()).ToInt());
    }
    int code = 0;
    // The name is looked up as written, since case tells Agrave (192) from agrave (224). An
    // unknown name gives a blank.
    return m_special_char_map.Find(name, code) ? static_cast<char>(code) : ' ';
}
