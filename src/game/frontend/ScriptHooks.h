#pragma once

#include "engine/utils/String.h"

// Calls, in order, the script functions that "ini:/scripts" lists as the
// numbered values of the key in the section, up to the first empty one. A
// missing or unreadable file runs nothing.
void QRunScriptHooks(const KcString& section, const KcString& key);
