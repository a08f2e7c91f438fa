#pragma once

#include "engine/script/Args.h"
#include "engine/utils/List.h"
#include "engine/utils/Object.h"
#include "engine/utils/Set.h"
#include "engine/utils/String.h"

// How natives read their arguments and write their results. An argument past
// the count reads as 0. String, list and set cells hold handles into the
// script engine's table of live script objects: a cell naming no live object
// of the type (0, a stale or a forged handle) reads as an empty value, and
// what is read is copied out, the script object staying the caller's.

inline int QArgInt(const KcArgs& args, unsigned index)
{
    return args.Arg(index).m_int;
}
inline float QArgFloat(const KcArgs& args, unsigned index)
{
    return args.Arg(index).m_float;
}
// Only the low byte counts.
inline bool QArgBool(const KcArgs& args, unsigned index)
{
    return args.Arg(index).Bool();
}
inline unsigned QArgID(const KcArgs& args, unsigned index)
{
    return args.Arg(index).m_id;
}
// The registered object of the id when its class is T or derives from it.
template<class T>
T* QArgObject(const KcArgs& args, unsigned index)
{
    return KObjectCast<T>(QArgID(args, index));
}
KcString QArgString(const KcArgs& args, unsigned index);
KcList<unsigned> QArgList(const KcArgs& args, unsigned index);
KcSet<unsigned> QArgSet(const KcArgs& args, unsigned index);

// A bool result is exactly 0 or 1.
inline void QReturnBool(KcArgs& args, bool value)
{
    args.SetReturnValue(KtQuillValue::FromBool(value));
}
inline void QReturnID(KcArgs& args, unsigned id)
{
    args.SetReturnValue(id);
}
inline void QReturnObject(KcArgs& args, const KcObject* object)
{
    QReturnID(args, object ? object->ID() : 0u);
}
// A new script object that the script engine owns from then on; when none
// can be made the result is 0.
void QReturnString(KcArgs& args, const KcString& value);
void QReturnList(KcArgs& args, const KcList<unsigned>& value);
void QReturnSet(KcArgs& args, const KcSet<unsigned>& value);
