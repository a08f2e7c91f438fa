/*
 * Registers the caller's variables under switch names, then fills them from a line of text.
 * Registration writes each default straight into its target, so it has to come before parsing, and
 * the targets must still exist when parsing happens. Parsing eats a private copy of the line from
 * the front: a token is matched against the registered names, and the value reader then takes what
 * it needs from the same remainder. Targets whose switch does not appear are left as they were.
 */
#include "engine/utils/CommandLineParser.h"

namespace
{
const char* const blank = " ";

bool EndsWith(const KcString& text, char c)
{
    return !text.IsEmpty() && text.GetAt(text.Length() - 1) == c;
}
}  // namespace

// Targets compare by address, not by the values they hold.
bool KcCommandLineParser::Param::operator==(const Param& other) const
{
    return m_kind == other.m_kind && m_p_target == other.m_p_target && m_long_name == other.m_long_name &&
           m_short_name == other.m_short_name;
}

void KcCommandLineParser::AddIntegerParam(const KcString& long_name, const KcString& short_name, int* target,
                                          int default_value)
{
    *target = default_value;
    Add(Param::kind_integer, long_name, short_name, target);
}

void KcCommandLineParser::AddBooleanParam(const KcString& long_name, const KcString& short_name, bool* target,
                                          bool default_value)
{
    *target = default_value;
    Add(Param::kind_boolean, long_name, short_name, target);
}

void KcCommandLineParser::AddStringParam(const KcString& long_name, const KcString& short_name, KcString* target,
                                         const KcString& default_value)
{
    *target = default_value;
    Add(Param::kind_string, long_name, short_name, target);
}

void KcCommandLineParser::AddStringListParam(const KcString& long_name, const KcString& short_name,
                                             KcList<KcString>* target)
{
    // Emptied here and not in Parse, so parsing a second line adds to the list.
    target->RemoveAll();
    Add(Param::kind_string_list, long_name, short_name, target);
}

void KcCommandLineParser::Add(Param::eKind kind, const KcString& long_name, const KcString& short_name, void* target)
{
    Param param{kind, target, long_name, short_name};
    // FindSwitch lowers the token too, which makes its plain comparison ignore case; values keep
    // theirs.
    param.m_long_name.MakeLowerCase();
    param.m_short_name.MakeLowerCase();
    m_params.AddTail(param);
}

void KcCommandLineParser::Parse(const KcString& line)
{
    KcString rest(line);
    for (KcString token = rest.GetToken(blank); !token.IsEmpty(); token = rest.GetToken(blank)) {
        const Param* param = FindSwitch(token);
        if (!param) {
            continue;
        }
        // A boolean consumes no value: in "-v 5" the 5 is read as the next token. The line can
        // only turn it on, so a default of true stays true.
        if (param->m_kind == Param::kind_boolean) {
            *static_cast<bool*>(param->m_p_target) = true;
            continue;
        }
        // The value is not checked for being a switch, so "-5" can be given to an integer.
        const KcString value = TakeValue(rest);
        if (!value.IsEmpty()) {
            Assign(*param, value);
        }
    }
}

void KcCommandLineParser::Parse(int count, const char* const* arguments)
{
    KcString line;
    for (int i = 0; i < count; ++i) {
        const KcString argument(arguments[i]);
        line += argument.Contains(' ') ? "\"" + argument + "\" " : argument + blank;
    }
    Parse(line);
}

KcList<KcString> KcCommandLineParser::Split(const KcString& line)
{
    KcList<KcString> words;
    KcString rest(line);
    for (KcString word = TakeValue(rest); !word.IsEmpty(); word = TakeValue(rest)) {
        words.AddTail(word);
    }
    return words;
}

// "--" names a long name, "-" a short one. A switch reduced to its hyphens
// would otherwise take the first parameter declared without that name.
const KcCommandLineParser::Param* KcCommandLineParser::FindSwitch(const KcString& token) const
{
    KcString name(token);
    name.MakeLowerCase();
    if (name.GetAt(0) != '-') {
        return nullptr;
    }
    // "--Width" has become "--width" here and loses two characters; "-w" loses one and is looked
    // up among the short names only.
    const bool long_form = name.GetAt(1) == '-';
    name.TrimLeft(long_form ? 2 : 1);
    if (name.IsEmpty()) {
        return nullptr;
    }
    // Searched in order of registration, so the first of two equal names wins.
    for (auto* node = m_params.Head(); node; node = node->m_p_next) {
        const Param& param = node->m_value;
        if ((long_form ? param.m_long_name : param.m_short_name) == name) {
            return &param;
        }
    }
    return nullptr;
}

// The next token; a quoted value runs to its closing quote, blanks included,
// and that quote leaves the line.
KcString KcCommandLineParser::TakeValue(KcString& line)
{
    KcString value = line.GetToken(blank);
    if (value.IsEmpty() || value.GetAt(0) != '"') {
        return value;
    }
    value.TrimLeft(1);
    // The quoted value was a single token, as in "abc" with its quotes, so the rest of the line
    // stays untouched.
    if (EndsWith(value, '"')) {
        value.TrimRight(1);
        return value;
    }
    const int close = line.Find('"');
    // Without a closing quote the whole remainder becomes the value, and emptying the line ends
    // the caller's loop.
    if (close < 0) {
        value += line;
        line.MakeEmpty();
        return value;
    }
    value += line.Left(static_cast<unsigned>(close));
    line.TrimLeft(static_cast<unsigned>(close) + 1);
    return value;
}

void KcCommandLineParser::Assign(const Param& param, const KcString& value)
{
    switch (param.m_kind) {
    case Param::kind_integer: *static_cast<int*>(param.m_p_target) = value.ToInt(); break;
    case Param::kind_string: *static_cast<KcString*>(param.m_p_target) = value; break;
    // A repeated switch adds to a list, whereas the other kinds keep the last value.
    case Param::kind_string_list: static_cast<KcList<KcString>*>(param.m_p_target)->AddTail(value); break;
    case Param::kind_boolean: break;
    }
}
