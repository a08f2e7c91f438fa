#pragma once

#include "engine/utils/List.h"
#include "engine/utils/String.h"

// Turns a command line into the caller's variables. Switches are "--long" or
// "-short", matched regardless of case; every parameter but a boolean takes
// the next token as its value, which may be quoted to hold blanks. Switches
// that match nothing, stray tokens and missing values are ignored.
class KcCommandLineParser
{
public:
    struct Param
    {
        enum eKind
        {
            kind_integer = 0,
            kind_boolean = 1,
            kind_string = 2,
            kind_string_list = 3
        };

        bool operator==(const Param& other) const;

        eKind m_kind;
        // An int, bool, KcString or KcList<KcString>, by kind; the caller's.
        void* m_p_target;
        KcString m_long_name;  // lower case
        KcString m_short_name;  // lower case
    };

    KcCommandLineParser() = default;

    // Each stores its default into the target at once; the list is emptied.
    void AddIntegerParam(const KcString& long_name, const KcString& short_name, int* target, int default_value);
    void AddBooleanParam(const KcString& long_name, const KcString& short_name, bool* target, bool default_value);
    void AddStringParam(const KcString& long_name, const KcString& short_name, KcString* target,
                        const KcString& default_value);
    void AddStringListParam(const KcString& long_name, const KcString& short_name, KcList<KcString>* target);

    void Parse(const KcString& line);
    // The arguments, the first one included, joined by blanks; one that holds
    // a blank is quoted.
    void Parse(int count, const char* const* arguments);
    // The words of a line as Parse reads them: blank-separated, a value in
    // double quotes one word without its quotes.
    static KcList<KcString> Split(const KcString& line);

private:
    void Add(Param::eKind kind, const KcString& long_name, const KcString& short_name, void* target);
    // Null for a switch without a name or one that matches no parameter.
    const Param* FindSwitch(const KcString& token) const;
    static KcString TakeValue(KcString& line);
    static void Assign(const Param& param, const KcString& value);

    KcList<Param> m_params;
};
