/*
 * Runs a package's native functions from a test and holds the script objects that pass in and out
 * of them. The constructor loads the package; Call looks a native up by name, packs the arguments
 * into a block and hands back the block's return value. The argument makers and the
 * object-returning calls share one list of owned objects, which is freed when the caller is
 * destroyed.
 */
#include "support/PackageTesting.h"

#include <gtest/gtest.h>

cNativeCaller::cNativeCaller(const char* package_name) : m_p_package(KcPackage::Load(KcString(package_name))) {}

cNativeCaller::~cNativeCaller()
{
    if (m_p_package) {
        m_p_package->DecRefNoDelete();
    }
}

KtQuillValue cNativeCaller::Call(const char* native, std::initializer_list<KtQuillValue> args)
{
    std::uint32_t index = 0;
    bool is_native = false;
    // A function that exists but is not native is refused like an unknown name. ADD_FAILURE does
    // not leave the function, so the test goes on with a default value.
    if (!m_p_package || !m_p_package->LookupFunction(KcString(native), index, is_native) || !is_native) {
        ADD_FAILURE() << "no native " << native;
        return KtQuillValue();
    }
    KcArgs block;
    for (KtQuillValue arg : args) {
        block.Add(arg.m_unsigned);
    }
    m_p_package->CallNative(index, block, &m_task);
    return block.ReturnValue();
}

KiScriptObject* cNativeCaller::CallForObject(const char* native, std::initializer_list<KtQuillValue> args,
                                             KiScriptObject::eType type)
{
    KiScriptObject* p_object = KiScriptObject::Find(Call(native, args).m_handle, type);
    if (p_object) {
        // Ownership is taken here, so the native must hand over an object that nobody else
        // deletes; one returned twice would get two owners.
        m_objects.emplace_back(p_object);
    }
    return p_object;
}

const KcScriptString* cNativeCaller::CallForString(const char* native, std::initializer_list<KtQuillValue> args)
{
    // The cast holds because Find was asked for this type, and a null result stays null.
    return static_cast<const KcScriptString*>(CallForObject(native, args, KiScriptObject::type_string));
}

const KcScriptList* cNativeCaller::CallForList(const char* native, std::initializer_list<KtQuillValue> args)
{
    return static_cast<const KcScriptList*>(CallForObject(native, args, KiScriptObject::type_list));
}

const KcScriptSet* cNativeCaller::CallForSet(const char* native, std::initializer_list<KtQuillValue> args)
{
    return static_cast<const KcScriptSet*>(CallForObject(native, args, KiScriptObject::type_set));
}

KtQuillValue cNativeCaller::Text(const char* value)
{
    m_objects.emplace_back(new KcScriptString(KcString(value)));
    return Id(m_objects.back()->Handle());
}

KtQuillValue cNativeCaller::List(std::initializer_list<unsigned> ids)
{
    KcList<unsigned> list;
    for (unsigned id : ids) {
        list.AddTail(id);
    }
    m_objects.push_back(std::make_unique<KcScriptList>(list));
    return Id(m_objects.back()->Handle());
}

KtQuillValue cNativeCaller::Ids(std::initializer_list<unsigned> ids)
{
    auto p_set = std::make_unique<KcScriptSet>();
    for (unsigned id : ids) {
        p_set->Set().Add(id);
    }
    m_objects.push_back(std::move(p_set));
    return Id(m_objects.back()->Handle());
}
