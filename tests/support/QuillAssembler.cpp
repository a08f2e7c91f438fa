/*
 * Turns Quill assembly text into package data and lays that data out as an IFF file. AssembleQuill
 * feeds the source line by line to a cAssembler, which appends code bytes, imports, exports and
 * literals to the package and notes where labels are used; Finish then writes the label offsets
 * in, so jumps may go forward. QuillChunks converts the finished package to a chunk list, and
 * QuillForm joins such a list into one string. Operands inside the code are little-endian, while
 * the numbers in chunk fields and size fields are big-endian.
 */
#include "support/QuillAssembler.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace
{
// Operand layout per opcode: 'b' one byte, 'h' two, 'w' four, 'f' a float.
struct sOpcode
{
    const char* name;
    const char* operands;
};

// An entry's position is the byte emitted for it, NoOp being 0 and GoNotDeveloper 69, so an entry
// put in or moved renumbers others. The assertion below checks only the count, not the order.
const sOpcode opcodes[] = {
    {"NoOp", ""},
    {"Pop", ""},
    {"PopN", "b"},
    {"Copy", ""},
    {"LoadZero", ""},
    {"LoadOne", ""},
    {"LoadImmediate8I", "b"},
    {"LoadImmediate16I", "h"},
    {"LoadImmediate32I", "w"},
    {"LoadImmediate8U", "b"},
    {"LoadImmediate16U", "h"},
    {"LoadImmediate32U", "w"},
    {"Load", "w"},
    {"Store", "w"},
    {"Reserve", "w"},
    {"Goto", "w"},
    {"GoFalse", "w"},
    {"GoTrue", "w"},
    {"Halt", ""},
    {"Return", ""},
    {"InternalCall", "www"},
    {"Call", "www"},
    {"NativeCall", "www"},
    {"InternalStart", "www"},
    {"Start", "www"},
    {"NativeStart", "www"},
    {"AddI", ""},
    {"SubtractI", ""},
    {"MultiplyI", ""},
    {"DivideI", ""},
    {"ModulusI", ""},
    {"NegateI", ""},
    {"Equal", ""},
    {"NotEqual", ""},
    {"GreaterI", ""},
    {"LessI", ""},
    {"GreaterEqualI", ""},
    {"LessEqualI", ""},
    {"AddF", ""},
    {"SubtractF", ""},
    {"MultiplyF", ""},
    {"DivideF", ""},
    {"ModulusF", ""},
    {"NegateF", ""},
    {"GreaterF", ""},
    {"LessF", ""},
    {"GreaterEqualF", ""},
    {"LessEqualF", ""},
    {"LogicalAnd", ""},
    {"LogicalOr", ""},
    {"LogicalNot", ""},
    {"BitwiseAnd", ""},
    {"BitwiseOr", ""},
    {"BitwiseXor", ""},
    {"BitwiseNot", ""},
    {"IntToFloat", ""},
    {"FloatToInt", ""},
    {"ToBoolean", ""},
    {"NewObject", "w"},
    {"MarkObject", ""},
    {"DeleteMarkedObjects", ""},
    {"StoreObject", "w"},
    {"LoadString", "w"},
    {"EqualObjects", ""},
    {"CloneObject", ""},
    {"EndTimeslice", ""},
    {"TimedJump", "wwf"},
    {"EnterAtomic", ""},
    {"LeaveAtomic", ""},
    {"GoNotDeveloper", "w"},
};
const unsigned opcode_count = sizeof(opcodes) / sizeof(opcodes[0]);
static_assert(sizeof(opcodes) / sizeof(opcodes[0]) == 70, "Quill has 70 opcodes");

// These three must match the positions of Call, Start and NewObject in the table; no assertion
// ties them together.
const std::uint8_t call_opcode = 21;
const std::uint8_t start_opcode = 24;
const std::uint8_t new_object_opcode = 58;

unsigned OperandWidth(char kind)
{
    return kind == 'b' ? 1 : kind == 'h' ? 2 : 4;
}

bool IsLabel(const std::string& token)
{
    return !token.empty() && (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_');
}

bool ParseInteger(const std::string& token, std::int64_t& value)
{
    char* end = nullptr;
    // Base 0 takes 0x for hex and a leading 0 for octal, so 010 is 8. The end check refuses
    // trailing characters, as in 12ab.
    value = std::strtoll(token.c_str(), &end, 0);
    return !token.empty() && *end == 0;
}

bool ParseFloat(std::string token, float& value)
{
    // strtof would stop at the suffix and the end check below would fail, so 1.5f is read as 1.5.
    if (!token.empty() && token.back() == 'f')
        token.pop_back();
    char* end = nullptr;
    value = std::strtof(token.c_str(), &end);
    return !token.empty() && *end == 0;
}

bool IsFloatText(const std::string& token)
{
    // Hex is ruled out first because a number such as 0x0f also ends in f.
    const bool hex = token.size() > 1 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
    return !hex && (token.find('.') != std::string::npos || (!token.empty() && token.back() == 'f'));
}

std::vector<std::string> Tokens(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> tokens;
    std::string token;
    while (stream >> token)
        tokens.push_back(token);
    return tokens;
}

// Assembler state for one source text. Line is called for the lines in order, then Finish once;
// until then label operands in the code are zero. The package is held by reference and must
// outlive the assembler. A failed line may leave part of an instruction behind, so assembly has to
// stop at the first error.
class cAssembler
{
public:
    explicit cAssembler(QuillPackage& package) : m_package(package) {}

    bool Line(const std::string& raw, std::string& error);
    bool Finish(std::string& error);

private:
    struct sLabelUse
    {
        std::uint32_t at;
        std::string label;
        unsigned line;
    };

    bool Statement(const std::vector<std::string>& tokens, const std::string& raw);
    bool Instruction(int opcode, const std::vector<std::string>& tokens);
    bool Operand(char kind, const std::string& token);
    bool Site(std::uint8_t opcode, const std::vector<std::string>& tokens);
    bool NewObject(const std::vector<std::string>& tokens);
    bool Literal(const std::string& raw);
    bool Define(const std::string& label);

    // The reference points into a vector that may move when another import is added, so it must be
    // used before the next call of Import.
    QuillImport& Import(const std::string& package);
    static QuillImportItem& Item(std::vector<QuillImportItem>& items, const std::string& name);

    void Byte(std::uint8_t value) { m_package.code.push_back(value); }
    void Word(std::uint32_t value)
    {
        for (unsigned i = 0; i < 4; ++i)
            Byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    std::uint32_t Here() const { return static_cast<std::uint32_t>(m_package.code.size()); }
    bool Fail(const std::string& message)
    {
        m_message = message;
        return false;
    }

    QuillPackage& m_package;
    std::map<std::string, std::uint32_t> m_labels;
    std::vector<sLabelUse> m_uses;
    unsigned m_line = 0;
    std::string m_message;
};

bool cAssembler::Line(const std::string& raw, std::string& error)
{
    ++m_line;
    std::string line = raw;
    // A string line keeps its semicolons, as they may be part of the text; on other lines the
    // first one starts a comment.
    const bool literal = Tokens(line).size() > 0 && Tokens(line)[0] == "string";
    if (!literal && line.find(';') != std::string::npos)
        line.erase(line.find(';'));
    const std::vector<std::string> tokens = Tokens(line);
    if (tokens.empty() || Statement(tokens, line))
        return true;
    error = "line " + std::to_string(m_line) + ": " + m_message;
    return false;
}

bool cAssembler::Statement(const std::vector<std::string>& tokens, const std::string& raw)
{
    const std::string& head = tokens[0];
    // A label has to stand alone on its line; with an instruction after it, the line is reported
    // as an unknown statement.
    if (tokens.size() == 1 && head.size() > 1 && head.back() == ':')
        return Define(head.substr(0, head.size() - 1));
    if (head == "package") {
        if (tokens.size() < 2 || tokens.size() > 3)
            return Fail("package NAME [VERSION]");
        m_package.name = tokens[1];
        std::int64_t version = 3;
        if (tokens.size() == 3 && !ParseInteger(tokens[2], version))
            return Fail("bad version");
        m_package.version = static_cast<std::uint32_t>(version);
        return true;
    }
    if (head == "import") {
        if (tokens.size() < 2 || tokens.size() > 3)
            return Fail("import PACKAGE [FUNCTION]");
        QuillImport& import = Import(tokens[1]);
        if (tokens.size() == 3)
            Item(import.functions, tokens[2]);
        return true;
    }
    if (head == "export") {
        if (tokens.size() != 2)
            return Fail("export NAME");
        // The offset is that of the next byte emitted. The name goes into the same map as the
        // labels, so an export and a label of one name clash.
        m_package.exports.push_back({tokens[1], Here()});
        m_package.has_exports = true;
        return Define(tokens[1]);
    }
    if (head == "string")
        return Literal(raw);
    // Case matters: these lowercase words record a site for linking, while Call and Start are
    // plain instructions that take three operands and record none.
    if (head == "call" || head == "start")
        return Site(head == "call" ? call_opcode : start_opcode, tokens);
    if (head == "newobject")
        return NewObject(tokens);
    if (head == "byte") {
        for (size_t i = 1; i < tokens.size(); ++i) {
            if (!Operand('b', tokens[i]))
                return false;
        }
        return true;
    }
    const int opcode = QuillOpcode(head);
    if (opcode < 0)
        return Fail("unknown statement " + head);
    return Instruction(opcode, tokens);
}

bool cAssembler::Instruction(int opcode, const std::vector<std::string>& tokens)
{
    const std::string operands = opcodes[opcode].operands;
    if (tokens.size() != operands.size() + 1)
        return Fail(std::string(opcodes[opcode].name) + " takes " + std::to_string(operands.size()) + " operands");
    Byte(static_cast<std::uint8_t>(opcode));
    for (size_t i = 0; i < operands.size(); ++i) {
        if (!Operand(operands[i], tokens[i + 1]))
            return false;
    }
    return true;
}

bool cAssembler::Operand(char kind, const std::string& token)
{
    // Only 32-bit operands may name a label. Zero holds the place until Finish, as the label may
    // be defined further down.
    if (kind == 'w' && IsLabel(token)) {
        m_uses.push_back({Here(), token, m_line});
        Word(0);
        return true;
    }
    std::uint32_t bits = 0;
    if (kind == 'f' || (kind == 'w' && IsFloatText(token))) {
        float value = 0;
        if (!ParseFloat(token, value))
            return Fail("bad float " + token);
        std::memcpy(&bits, &value, 4);
    } else {
        std::int64_t value = 0;
        if (!ParseInteger(token, value))
            return Fail("bad number " + token);
        // Only the low bytes are emitted below, so for a one-byte operand -3 gives FD and 300
        // gives 2C, without an error.
        bits = static_cast<std::uint32_t>(value);
    }
    for (unsigned i = 0; i < OperandWidth(kind); ++i)
        Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    return true;
}

bool cAssembler::Site(std::uint8_t opcode, const std::vector<std::string>& tokens)
{
    const size_t dot = tokens.size() == 3 ? tokens[1].find('.') : std::string::npos;
    std::int64_t arguments = 0;
    if (dot == std::string::npos || !ParseInteger(tokens[2], arguments))
        return Fail("call|start PACKAGE.FUNCTION ARGUMENTS");
    QuillImport& import = Import(tokens[1].substr(0, dot));
    // The site is the offset of the opcode itself, so it is taken before the opcode is emitted.
    Item(import.functions, tokens[1].substr(dot + 1)).sites.push_back(Here());
    Byte(opcode);
    Word(0);
    Word(0);
    Word(static_cast<std::uint32_t>(arguments));
    return true;
}

bool cAssembler::NewObject(const std::vector<std::string>& tokens)
{
    if (tokens.size() != 3)
        return Fail("newobject PACKAGE TYPE");
    Byte(new_object_opcode);
    // Unlike a call site, an object site is the offset of the operand, one byte past the opcode,
    // so it must be taken after the opcode is emitted.
    Item(Import(tokens[1]).objects, tokens[2]).sites.push_back(Here());
    Word(0);
    return true;
}

// Works on the raw line because splitting it into tokens would lose the spacing inside the text.
// The text runs from the first quote to the last one on the line, and what follows is ignored.
bool cAssembler::Literal(const std::string& raw)
{
    const size_t open = raw.find('"');
    const size_t close = raw.rfind('"');
    if (open == std::string::npos || close == open)
        return Fail("string \"TEXT\"");
    std::string text;
    for (size_t i = open + 1; i < close; ++i) {
        char c = raw[i];
        // An escape counts only when its second character lies before the closing quote.
        // Characters other than n, t and 0 stand for themselves, which covers quotes and
        // backslashes.
        if (c == '\\' && i + 1 < close) {
            const char next = raw[++i];
            c = next == 'n' ? '\n' : next == 't' ? '\t' : next == '0' ? '\0' : next;
        }
        text.push_back(c);
    }
    m_package.literals.push_back(text);
    m_package.has_literals = true;
    return true;
}

bool cAssembler::Define(const std::string& label)
{
    if (!m_labels.emplace(label, Here()).second)
        return Fail("label defined twice: " + label);
    return true;
}

QuillImport& cAssembler::Import(const std::string& package)
{
    m_package.has_imports = true;
    for (QuillImport& import : m_package.imports) {
        if (import.package == package)
            return import;
    }
    m_package.imports.push_back({package, {}, {}});
    return m_package.imports.back();
}

QuillImportItem& cAssembler::Item(std::vector<QuillImportItem>& items, const std::string& name)
{
    // One item gathers the sites of a name: two calls of math.Max give one function with two
    // sites.
    for (QuillImportItem& item : items) {
        if (item.name == name)
            return item;
    }
    items.push_back({name, {}});
    return items.back();
}

bool cAssembler::Finish(std::string& error)
{
    // The message names the line that used the label, kept with the use because the whole source
    // has been read by now.
    for (const sLabelUse& use : m_uses) {
        const auto found = m_labels.find(use.label);
        if (found == m_labels.end()) {
            error = "line " + std::to_string(use.line) + ": unknown label " + use.label;
            return false;
        }
        // Overwrites the zero word in place, low byte first, so the code keeps its length and the
        // offsets already recorded stay right.
        for (unsigned i = 0; i < 4; ++i)
            m_package.code[use.at + i] = static_cast<std::uint8_t>(found->second >> (8 * i));
    }
    m_package.has_code = !m_package.code.empty();
    return true;
}

QuillChunk ItemChunk(const char* id, const QuillImportItem& item)
{
    QuillChunk chunk{id, {}};
    chunk.String(item.name).U32(static_cast<std::uint32_t>(item.sites.size()));
    for (std::uint32_t site : item.sites)
        chunk.U32(site);
    return chunk;
}

void PutU32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>(value >> shift));
}
}  // namespace

QuillChunk& QuillChunk::U32(std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<std::uint8_t>(value >> shift));
    return *this;
}

QuillChunk& QuillChunk::String(const std::string& value)
{
    data.insert(data.end(), value.begin(), value.end());
    data.push_back(0);
    return *this;
}

int QuillOpcode(const std::string& name)
{
    for (unsigned i = 0; i < opcode_count; ++i) {
        if (name == opcodes[i].name)
            return static_cast<int>(i);
    }
    return -1;
}

unsigned QuillOperandBytes(std::uint8_t opcode)
{
    // An opcode beyond the table gives 0, the same as one without operands. TimedJump, with two
    // words and a float, gives 12.
    if (opcode >= opcode_count)
        return 0;
    unsigned bytes = 0;
    for (const char* kind = opcodes[opcode].operands; *kind; ++kind)
        bytes += OperandWidth(*kind);
    return bytes;
}

bool AssembleQuill(const std::string& source, QuillPackage& package, std::string& error)
{
    package = QuillPackage();
    cAssembler assembler(package);
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
        if (!assembler.Line(line, error))
            return false;
    }
    return assembler.Finish(error);
}

std::vector<QuillChunk> QuillChunks(const QuillPackage& package)
{
    std::vector<QuillChunk> chunks;
    chunks.push_back(QuillChunk{"PKHD", {}}.String(package.name).U32(package.version));
    if (package.has_imports) {
        chunks.push_back(QuillChunk{"ITAB", {}}.U32(static_cast<std::uint32_t>(package.imports.size())));
        // An import's record carries both counts and is followed by its functions, then its
        // objects, so a reader can tell which records belong to it.
        for (const QuillImport& import : package.imports) {
            chunks.push_back(QuillChunk{"PIMP", {}}
                                 .String(import.package)
                                 .U32(static_cast<std::uint32_t>(import.functions.size()))
                                 .U32(static_cast<std::uint32_t>(import.objects.size())));
            for (const QuillImportItem& function : import.functions)
                chunks.push_back(ItemChunk("FIMP", function));
            for (const QuillImportItem& object : import.objects)
                chunks.push_back(ItemChunk("OIMP", object));
        }
    }
    if (package.has_exports) {
        chunks.push_back(QuillChunk{"ETAB", {}}.U32(static_cast<std::uint32_t>(package.exports.size())));
        for (const QuillExport& entry : package.exports)
            chunks.push_back(QuillChunk{"FEXP", {}}.String(entry.name).U32(entry.offset));
    }
    if (package.has_literals) {
        QuillChunk table{"STAB", {}};
        table.U32(static_cast<std::uint32_t>(package.literals.size()));
        for (const std::string& literal : package.literals)
            table.String(literal);
        chunks.push_back(table);
    }
    if (package.has_code) {
        QuillChunk code{"CODE", {}};
        code.U32(static_cast<std::uint32_t>(package.code.size()));
        code.data.insert(code.data.end(), package.code.begin(), package.code.end());
        chunks.push_back(code);
    }
    return chunks;
}

std::string QuillForm(const std::vector<QuillChunk>& chunks, const std::string& form_type)
{
    std::string body = form_type;
    for (const QuillChunk& chunk : chunks) {
        body += chunk.id;
        // The size field keeps the unpadded length; the zero byte added after an odd chunk counts
        // only in the form's size.
        PutU32(body, static_cast<std::uint32_t>(chunk.data.size()));
        body.append(chunk.data.begin(), chunk.data.end());
        if (chunk.data.size() & 1)
            body.push_back(0);
    }
    std::string form = "FORM";
    // The size covers the form type, chunk headers, data and padding, but not these first eight
    // bytes. With a four-character type, one chunk of 3 data bytes gives 4 + 8 + 3 + 1 = 16, in a
    // string of 24 bytes.
    PutU32(form, static_cast<std::uint32_t>(body.size()));
    return form + body;
}
