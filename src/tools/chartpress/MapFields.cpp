/*
 * Cuts a database line into fields from the left, each read consuming its field and delimiter, so
 * callers must read columns in order.
 */
#include "tools/chartpress/MapFields.h"

#include <cstdio>
#include <string>

KcString cMapFields::Text()
{
    // TABs win over commas: "a,b<TAB>c,d" gives "a,b", then "c", and then an empty field, with "d"
    // left over.
    int end = m_rest.Find('\t');
    if (end < 0) {
        end = m_rest.Find(',');
    }
    if (end < 0) {
        std::printf("No delimiter found for next element in %s\n", m_rest.CString());
        return KcString();
    }
    const KcString field = m_rest.Left(unsigned(end));
    m_rest = m_rest.Mid(unsigned(end) + 1, m_rest.Length() - unsigned(end) - 1);
    std::string unquoted(field.CString(), field.Length());
    std::erase(unquoted, '"');
    return KcString(unquoted.c_str(), unsigned(unquoted.size()));
}

void cMapFields::Skip(unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        Text();
    }
}
