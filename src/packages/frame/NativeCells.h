#pragma once

#include <type_traits>

#include "engine/script/Args.h"
#include "engine/utils/List.h"
#include "engine/utils/Object.h"
#include "engine/utils/Set.h"
#include "engine/utils/String.h"

class KcScriptTask;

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

// A result written as its type reads: a bool as 0 or 1, a string as a new
// script string, any integer or enumeration as an int.
template<class T>
void QReturnValue(KcArgs& args, const T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        QReturnBool(args, value);
    } else if constexpr (std::is_same_v<T, KcString>) {
        QReturnString(args, value);
    } else {
        args.SetReturnValue(static_cast<int>(value));
    }
}

// Makes the call and writes its result, when it has one.
template<class Call>
void QReturnResult(KcArgs& args, Call call)
{
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
    } else {
        QReturnValue(args, call());
    }
}

// The body of a native that calls one member of no arguments on the object.
template<class T, auto member>
void QMemberOf(KcArgs& args, T& object)
{
    QReturnResult(args, [&] { return (object.*member)(); });
}

// A native that runs the operation on the game singleton T when there is
// one; without it the native does nothing and gives no result.
template<class T, void (*operation)(KcArgs& args, T& instance)>
void QWithInstance(KcArgs& args, KcScriptTask&)
{
    if (T* p_instance = T::Instance()) {
        operation(args, *p_instance);
    }
}

// The same for one member of no arguments.
template<class T, auto member>
void QInstanceMemberOf(KcArgs& args, KcScriptTask& task)
{
    QWithInstance<T, &QMemberOf<T, member>>(args, task);
}

// Natives over the object the first argument names. Cast gives the handle
// back when it names a T; a member reads nothing for a handle that names
// none, a text reads as an empty string then.
template<class T>
void QCastOf(KcArgs& args, KcScriptTask&)
{
    QReturnObject(args, QArgObject<T>(args, 0));
}
template<class T, auto member>
void QObjectMemberOf(KcArgs& args, KcScriptTask&)
{
    if (T* p_object = QArgObject<T>(args, 0)) {
        QMemberOf<T, member>(args, *p_object);
    }
}
template<class T, auto member>
void QObjectTextOf(KcArgs& args, KcScriptTask&)
{
    const T* p_object = QArgObject<T>(args, 0);
    QReturnString(args, p_object ? KcString((p_object->*member)()) : KcString());
}
