#pragma once

#include <cstdint>
#include <vector>

#include "engine/utils/Array.h"
#include "engine/utils/Map.h"
#include "engine/utils/Object.h"
#include "engine/utils/ReferenceTracker.h"
#include "engine/utils/String.h"

class KcArgs;
class KcIFFFile;
class KcScriptTask;

// Module 6: script packages.
enum ePackageError : unsigned
{
    error_package_not_a_package = 0x60001,
    error_package_wrong_name = 0x60002,
    // Also bytecode that would reach outside itself: a fix-up site, jump
    // target or call that does not land on the code it names.
    error_package_malformed = 0x60003,
    error_package_version_too_new = 0x60004,
    error_package_version_too_old = 0x60005,
    error_package_dependency_failed = 0x60065,
    error_package_function_not_exported = 0x60066,
    error_package_not_script_object = 0x60067
};

// One package of Quill code: its bytecode, string literals, exported
// functions, the packages it was linked against and, for a native package,
// its native functions. Compiled packages come from "PKG " forms and are
// linked while they load, so that calls across packages are an index into
// the dependencies at run time. Every constructed package is in the live
// package set.
class KcPackage : public KcObject, public KcReferenceTracker
{
    KM_DECLARE_CLASS(KcPackage);

public:
    typedef void (*NativeFunction)(KcArgs& args, KcScriptTask& task);

    // Registers a native at static-initialisation time.
    class cNativeRegistrar
    {
    public:
        cNativeRegistrar(const char* name, NativeFunction function);
        cNativeRegistrar(KcPackage& package, const char* name, NativeFunction function);
        cNativeRegistrar(const cNativeRegistrar&) = default;
        cNativeRegistrar& operator=(const cNativeRegistrar&) { return *this; }
    };

    KcPackage();
    KcPackage(const KcPackage&) = delete;
    KcPackage& operator=(const KcPackage&) = delete;
    ~KcPackage() override;

    // The live or newly loaded package of that name (any letter case) with
    // its count raised by one, or null.
    static KcPackage* Load(const KcString& name);
    // Packages stay loaded with no holders until the process ends.
    static void PurgeUnreferenced() {}
    // Only names of letters, digits and underscores: a package name comes
    // from data and becomes a library and a file name.
    static bool IsValidName(const KcString& name);

    // False, outputs untouched, when the name is not exported.
    bool LookupFunction(const KcString& name, std::uint32_t& value, bool& native) const;
    // The first export, in table order, with that value, native or not.
    bool LookupFunction(std::uint32_t value, KcString& name) const;

    // The empty string for an index past the literals.
    const KcString& StringLiteral(unsigned index) const;
    unsigned StringLiteralCount() const { return m_literals.Count(); }
    // Null for an index past the dependencies and for an entry whose
    // package has been destroyed (see Unlink).
    KcPackage* Dependency(unsigned index) const
    {
        return index < m_dependencies.Count() ? m_dependencies[index] : nullptr;
    }
    unsigned DependencyCount() const { return m_dependencies.Count(); }
    const std::uint8_t* Bytecode() const { return m_p_bytecode; }
    std::uint32_t BytecodeSize() const { return m_bytecode_size; }
    // The interpreter's dispatch code for each byte of the linked code.
    const std::uint8_t* DispatchCodes() const { return m_dispatch.empty() ? nullptr : m_dispatch.data(); }
    unsigned NativeCount() const { return m_natives.Count(); }
    // Packages read from files; a native package belongs to its library and
    // no holder ever deletes it.
    bool IsOwnedByHolders() const { return m_owned_by_holders; }

    // The package is going away: its entries here lose their count without
    // deleting it and are emptied, so that nothing reaches it later; their
    // positions, which linked code indexes, stay.
    void Unlink(KcPackage* package);

    // Defined with the package; the native half of the script interface.
    void RegisterNative(const char* name, NativeFunction function);
    static void StaticRegisterNative(const char* name, NativeFunction function);
    // False for an index past the native table.
    bool CallNative(unsigned index, KcArgs& args, KcScriptTask* task) const
    {
        if (index >= m_natives.Count() || !m_natives[index] || !task) {
            return false;
        }
        m_natives[index](args, *task);
        return true;
    }

    // The package StaticRegisterNative fills; nothing in the engine sets it.
    static KcPackage* m_p_native_registree;

private:
    struct sExport
    {
        std::uint32_t m_value;
        bool m_native;
    };

    // One "PIMP" half: the functions or the object types it imports, each
    // with the bytecode offsets of its sites.
    struct sImportItem
    {
        KcString m_name;
        KcArray<std::uint32_t> m_sites;
    };
    struct sImport
    {
        KcString m_package;
        bool m_objects = false;
        KcArray<sImportItem> m_items;
    };
    typedef KcArray<sImport> ImportList;

    bool DoLoad(const KcString& name);
    bool LoadScript(const KcString& name);
    void Clear();

    bool ReadForm(KcIFFFile& iff, const KcString& name, ImportList& imports);
    bool ReadHeader(KcIFFFile& iff, const KcString& name);
    bool ReadImports(KcIFFFile& iff, ImportList& imports);
    bool ReadImportItems(KcIFFFile& iff, std::uint32_t count, std::uint32_t chunk, sImport& import);
    bool ReadExports(KcIFFFile& iff);
    bool ReadLiterals(KcIFFFile& iff);
    bool ReadCode(KcIFFFile& iff);

    bool Link(const KcString& name, const ImportList& imports);
    bool LinkDependency(const KcString& name, const sImport& import);
    bool LinkFunctions(const KcPackage& dependency, std::uint32_t index, const sImport& import);
    bool LinkObjects(const sImport& import);
    bool CheckOwnCalls(const KcString& name, const sImport& import) const;
    void PatchCall(std::uint32_t site, std::uint32_t dependency, const sExport& target);
    bool SitesFit(const sImportItem& item, std::uint32_t width) const;
    void WriteWord(std::uint32_t at, std::uint32_t value);

    // After linking: every instruction whole, every jump and call landing
    // on an instruction of the code it names.
    bool VerifyCode() const;
    bool IsSoundInstruction(std::uint32_t at, const std::vector<bool>& starts) const;
    bool IsCompiledExport(std::uint32_t value) const;

    void ReleaseDependencies();

    KcArray<KcPackage*> m_dependencies;
    KcMap<KcString, sExport> m_exports;
    std::uint32_t m_bytecode_size;
    std::uint8_t* m_p_bytecode;
    std::vector<std::uint8_t> m_dispatch;
    KcArray<NativeFunction> m_natives;
    KcArray<KcString> m_literals;
    KcString m_empty;
    bool m_owned_by_holders;
};
