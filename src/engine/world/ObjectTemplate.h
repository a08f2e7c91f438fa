#pragma once

class KcINIFile;
class KcObject;
class KcString;

// Object templates are INI resources addressed by URL; sims and subsims are
// made from them.

// The template's INI; false when the file is missing (found is then false)
// or cannot be read.
bool KLoadObjectTemplate(const KcString& url, KcINIFile& ini, bool& found);

// Applies the "Modifiers" section of every template listed under key
// "template" of the "Modifiers" section; one that cannot be read is skipped.
void KApplyModifierTemplates(KcObject& object, const KcINIFile& ini);
