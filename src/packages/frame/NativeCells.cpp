/*
 * Copies strings, lists and sets out of the script objects that argument handles name, and wraps
 * results in new script objects through ReturnNew. A handle that finds no object gives an empty
 * value.
 */
#include "packages/frame/NativeCells.h"

#include <new>

#include "engine/script/ScriptObject.h"

namespace
{
// An object the handle table had no room for could never be reached by the
// script engine, so it goes at once.
template<class Object, class Value>
void ReturnNew(KcArgs& args, const Value& value)
{
    // Plain new would throw when memory runs out; this form gives null, and the result is then the
    // same as for a full handle table.
    Object* p_object = new (std::nothrow) Object(value);
    if (p_object && !p_object->Handle()) {
        delete p_object;
        p_object = nullptr;
    }
    // The cast keeps null as null, so one call serves both outcomes.
    args.SetReturnValue(static_cast<KiScriptObject*>(p_object));
}
}  // namespace

KcString QArgString(const KcArgs& args, unsigned index)
{
    const KcScriptString* p_string = KcScriptString::Find(args.Arg(index).m_handle);
    return p_string ? p_string->String() : KcString();
}

KcList<unsigned> QArgList(const KcArgs& args, unsigned index)
{
    const KcScriptList* p_list = KcScriptList::Find(args.Arg(index).m_handle);
    return p_list ? p_list->List() : KcList<unsigned>();
}

KcSet<unsigned> QArgSet(const KcArgs& args, unsigned index)
{
    const KcScriptSet* p_set = KcScriptSet::Find(args.Arg(index).m_handle);
    return p_set ? p_set->Set() : KcSet<unsigned>();
}

void QReturnString(KcArgs& args, const KcString& value)
{
    ReturnNew<KcScriptString>(args, value);
}

void QReturnList(KcArgs& args, const KcList<unsigned>& value)
{
    ReturnNew<KcScriptList>(args, value);
}

void QReturnSet(KcArgs& args, const KcSet<unsigned>& value)
{
    ReturnNew<KcScriptSet>(args, value);
}
