#pragma once

#include "engine/utils/String.h"

// Takes the next field off the front of a delimited line; the line loses the
// field and its delimiter. The delimiter is the first character of the given
// text. A field that starts with a double quote may hold the delimiter: it
// runs to the closing quote, and whatever follows that quote up to the next
// delimiter is dropped. A quoted field with no delimiter after it comes back
// whole, quotes included.
KcString KExtractDelimitedField(KcString& line, const KcString& delimiter);
