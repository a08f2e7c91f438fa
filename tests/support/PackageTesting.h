#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptTask.h"

// Calls a package library's natives the way the interpreter does: a fresh
// argument block, the arguments in call order, a task of the caller's own.
// String, list and set arguments are script objects the caller keeps, and
// the script objects CallForObject receives are freed with it.
class cNativeCaller
{
public:
    // Loads the package by name; Package() is null when it does not load.
    explicit cNativeCaller(const char* package_name);
    cNativeCaller(const cNativeCaller&) = delete;
    cNativeCaller& operator=(const cNativeCaller&) = delete;
    ~cNativeCaller();

    KcPackage* Package() const { return m_p_package; }
    // The native's result; a name the package lacks fails the test.
    KtQuillValue Call(const char* native, std::initializer_list<KtQuillValue> args = {});
    // For a native that returns a new script object: the object, or null
    // when the result names none of the type.
    const KcScriptString* CallForString(const char* native, std::initializer_list<KtQuillValue> args = {});
    const KcScriptList* CallForList(const char* native, std::initializer_list<KtQuillValue> args = {});
    const KcScriptSet* CallForSet(const char* native, std::initializer_list<KtQuillValue> args = {});

    // Cells holding new script objects that live as long as the caller: a
    // string, a set of ids and a list of ids.
    KtQuillValue Text(const char* value);
    KtQuillValue Ids(std::initializer_list<unsigned> ids);
    KtQuillValue List(std::initializer_list<unsigned> ids);

    static KtQuillValue Int(int value) { return KtQuillValue::FromInt(value); }
    static KtQuillValue Float(float value) { return KtQuillValue::FromFloat(value); }
    static KtQuillValue Id(unsigned value) { return KtQuillValue::FromUnsigned(value); }

private:
    KiScriptObject* CallForObject(const char* native, std::initializer_list<KtQuillValue> args,
                                  KiScriptObject::eType type);

    KcPackage* m_p_package;
    KcScriptTask m_task;
    std::vector<std::unique_ptr<KiScriptObject>> m_objects;
};
