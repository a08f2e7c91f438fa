#pragma once

#include "engine/utils/String.h"

// Whether a sim template that another machine names may be loaded here: an
// INI request, with no parameters, no wildcard and no ".." in its path, so
// that it can only name a template file and only by its exact name.
bool KIsPlainINITemplate(const KcString& url);
