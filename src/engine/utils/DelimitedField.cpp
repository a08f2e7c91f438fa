#include "engine/utils/DelimitedField.h"

namespace
{
// An empty delimiter is never found, rather than matching the terminator.
int FindDelimiter(const KcString& text, const KcString& delimiter)
{
    return delimiter.IsEmpty() ? -1 : text.Find(delimiter.GetAt(0));
}

// Everything before position; the line keeps what follows it, or nothing when
// position is -1.
KcString TakeUpTo(KcString& line, int position)
{
    if (position < 0) {
        KcString field = line;
        line.MakeEmpty();
        return field;
    }
    KcString field = line.Left(static_cast<unsigned>(position));
    line.TrimLeft(static_cast<unsigned>(position) + 1);
    return field;
}
}  // namespace

KcString KExtractDelimitedField(KcString& line, const KcString& delimiter)
{
    if (line.IsEmpty()) {
        return KcString();
    }
    const int quote = line.Find('"');
    const int end = FindDelimiter(line, delimiter);
    if (quote < 0 || quote >= end) {
        return TakeUpTo(line, end);
    }
    line.TrimLeft(static_cast<unsigned>(quote) + 1);
    KcString field = TakeUpTo(line, line.Find('"'));
    TakeUpTo(line, FindDelimiter(line, delimiter));
    return field;
}
