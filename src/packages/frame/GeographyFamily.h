#pragma once

#include "engine/script/Args.h"
#include "engine/script/ScriptTask.h"
#include "engine/utils/Object.h"

// The query natives that the typed geography packages share: a cast, a
// lookup by name in the active world, the nearest and a random member of a
// set, and a filter of a set. A package describes its members once.
struct sGeographyFamily
{
    // The class, or a base of the class, every member derives from.
    unsigned m_class_id;
    // The distance the nearest search starts from: a member farther off is
    // never found.
    double m_farthest;
    // The filter's test of a member of the class, with the native's cells.
    bool (*m_keeps)(const KcObject& member, const KcArgs& args);
};

// The argument when it names a member, else 0.
void QFamilyCast(KcArgs& args, const sGeographyFamily& family);
// The first member of the active world with the name, else 0.
void QFamilyFindByName(KcArgs& args, const sGeographyFamily& family);
// The member of the set (argument 0) nearest to the sim (argument 1), the
// first met of equals; 0 when the set has none. A bad sim writes nothing.
void QFamilyNearest(KcArgs& args, const sGeographyFamily& family);
// Any id of the set, members or not; 0 for an empty set. One id draws no
// number.
void QFamilyRandom(KcArgs& args, const sGeographyFamily& family);
// A new set of the members of the set (argument 0) that the test keeps.
void QFamilyFilter(KcArgs& args, const sGeographyFamily& family);

// One of the above as the native of a family.
template<const sGeographyFamily& family, void (*query)(KcArgs& args, const sGeographyFamily& members)>
void QFamilyNative(KcArgs& args, KcScriptTask&)
{
    query(args, family);
}
