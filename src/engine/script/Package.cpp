/*
 * Finds a package in a native library or reads it from an IFF file of bytecode, links it to its
 * imports and verifies the result. Load returns a live package when there is one; otherwise the
 * chunks are read, Link loads each dependency through Load again and patches the code, and
 * VerifyCode checks what the patches left. A package joins a shared live set when constructed, so
 * that a dying one can be unlinked from the others. A second shared list holds the names being
 * loaded and makes a cycle of imports fail instead of recursing.
 */
#include "engine/script/Package.h"

#include <cctype>
#include <vector>

#include "engine/resources/File.h"
#include "engine/resources/IFFFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptTask.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Set.h"
#include "engine/utils/Statistic.h"

KM_DEFINE_CLASS(KcPackage, KcObject);

// The package StaticRegisterNative adds to; while it is null, those registrations are dropped.
KcPackage* KcPackage::m_p_native_registree = nullptr;

namespace
{
const std::uint32_t form_pkg = KcIFFFile::MakeID("PKG ");
const std::uint32_t chunk_pkhd = KcIFFFile::MakeID("PKHD");
const std::uint32_t chunk_itab = KcIFFFile::MakeID("ITAB");
const std::uint32_t chunk_pimp = KcIFFFile::MakeID("PIMP");
const std::uint32_t chunk_fimp = KcIFFFile::MakeID("FIMP");
const std::uint32_t chunk_oimp = KcIFFFile::MakeID("OIMP");
const std::uint32_t chunk_etab = KcIFFFile::MakeID("ETAB");
const std::uint32_t chunk_fexp = KcIFFFile::MakeID("FEXP");
const std::uint32_t chunk_stab = KcIFFFile::MakeID("STAB");
const std::uint32_t chunk_code = KcIFFFile::MakeID("CODE");

const std::uint32_t oldest_version = 2;
const std::uint32_t newest_version = 3;

// Opcode byte, dependency index, function value, argument count.
const std::uint32_t call_site_size = 13;
// An object site is the four-byte type word itself, whereas a call site begins at its opcode.
const std::uint32_t object_site_size = 4;

const char* const system_package = "__system";

// Little-endian, the reverse of WriteWord. Each byte is widened first so that the shift by 24
// stays unsigned.
std::uint32_t ReadWord(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

// Outlives every package it can: packages the holders own and nobody holds
// any more are deleted when it goes at process exit.
struct cLivePackages
{
    ~cLivePackages();
    KcPackage* FindUnheld();

    KcSet<KcPackage*> m_set;
};

// A plain bool has no destructor, so it can still be read after the set itself is destroyed.
bool live_set_gone = false;

cLivePackages& LivePackages()
{
    static cLivePackages live;
    return live;
}

// Made while the library loads, right after the registry, so that the set
// outlives the script engine and every other holder made on first use: the
// packages they give back at exit are still deleted.
const cLivePackages& live_packages_made_early = LivePackages();

// Names of the packages whose files are being read and linked: asking for
// one of them again is a cycle of imports.
KcArray<KcString>& PackagesInProgress()
{
    static KcArray<KcString> names;
    return names;
}

bool IsInProgress(const KcString& name)
{
    const KcArray<KcString>& names = PackagesInProgress();
    for (unsigned i = 0; i < names.Count(); ++i) {
        if (names[i] == name)
            return true;
    }
    return false;
}

// Scopes nest as Load recurses through Link, so the last name in the list is the one this scope
// added.
class cProgressScope
{
public:
    explicit cProgressScope(const KcString& name) { PackagesInProgress().Add(name); }
    ~cProgressScope()
    {
        KcArray<KcString>& names = PackagesInProgress();
        names.SetSize(names.Count() - 1);
    }
    cProgressScope(const cProgressScope&) = delete;
    cProgressScope& operator=(const cProgressScope&) = delete;
};

KcNestedStatisticTimer& LoadTimer()
{
    static KcNestedStatisticTimer timer("Package load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

KcPackage* FindLivePackage(const KcString& name)
{
    KcClass* c = KcPackage::StaticClass();
    return c ? static_cast<KcPackage*>(c->FindInstance(name, false)) : nullptr;
}

// Gives back false so that a failing step can signal its error and return in one statement.
bool Refuse(unsigned code)
{
    KDebugSignalError(code);
    return false;
}

// Bytes left in the file: a count of things read from it must fit in them.
unsigned Remaining(const KcIFFFile& iff)
{
    const unsigned size = iff.Size();
    const unsigned where = iff.Where();
    // A position at or past the end gives 0; the bare subtraction would wrap to a huge count and
    // let any size through.
    return where < size ? size - where : 0;
}
}  // namespace

// A package with holders is passed over: it becomes eligible once they are deleted and give up
// their references.
KcPackage* cLivePackages::FindUnheld()
{
    KcSetIterator<KcPackage*> it(m_set);
    for (it.First(); !it.IsDone(); it.Next()) {
        KcPackage* package = it.Current();
        if (package->RefCount() == 0 && package->IsOwnedByHolders())
            return package;
    }
    return nullptr;
}

cLivePackages::~cLivePackages()
{
    // Deleting one package may delete others it held, so search afresh.
    while (KcPackage* package = FindUnheld())
        delete package;
    live_set_gone = true;
}

KcPackage::KcPackage() : m_bytecode_size(0), m_p_bytecode(nullptr), m_owned_by_holders(false)
{
    LivePackages().m_set.Add(this);
}

// The order matters. Releasing dependencies may delete some of them, which changes the live set,
// so it must be finished before the loop below iterates over that set. Unlink deletes nothing, so
// the set stays unchanged during the walk.
KcPackage::~KcPackage()
{
    ReleaseDependencies();
    delete[] m_p_bytecode;
    // A native package's library may unload after the set is gone at exit.
    if (live_set_gone)
        return;
    KcSet<KcPackage*>& live = LivePackages().m_set;
    KcSetIterator<KcPackage*> it(live);
    for (it.First(); !it.IsDone(); it.Next()) {
        if (it.Current() != this)
            it.Current()->Unlink(this);
    }
    live.Remove(this);
}

// Only packages read from files are deleted by their last holder.
void KcPackage::ReleaseDependencies()
{
    for (unsigned i = 0; i < m_dependencies.Count(); ++i) {
        KcPackage* dependency = m_dependencies[i];
        // Emptied before the reference is given back: if that deletes the dependency, its
        // destructor calls Unlink on this package, which is still in the live set, and must not
        // find the pointer and drop the count twice.
        m_dependencies[i] = nullptr;
        if (!dependency || dependency->RefCount() == 0)
            continue;
        if (dependency->m_owned_by_holders)
            dependency->DecRef();
        else
            dependency->DecRefNoDelete();
    }
    m_dependencies.Clear(true);
}

// Called by a package being destroyed on each other live one. The slot is set to null, not
// removed, because linked code holds dependency indexes and the later slots must not shift.
void KcPackage::Unlink(KcPackage* package)
{
    for (unsigned i = 0; i < m_dependencies.Count(); ++i) {
        if (m_dependencies[i] != package)
            continue;
        // The package is already in its destructor, so the count must drop without triggering a
        // second delete.
        if (package->RefCount() != 0)
            package->DecRefNoDelete();
        m_dependencies[i] = nullptr;
    }
}

// Accepts letters, digits and underscores only, so a name put into a resource path in LoadScript
// adds no separator or dot.
bool KcPackage::IsValidName(const KcString& name)
{
    if (name.IsEmpty())
        return false;
    for (unsigned i = 0; i < name.Length(); ++i) {
        // isalnum is undefined for negative values, which a plain char above 127 may give.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '_')
            return false;
    }
    return true;
}

// Tries three sources in turn: a live package, a native library, then a package file. Success adds
// one reference that the caller must give back; failure returns null and leaves no half-built
// package behind.
KcPackage* KcPackage::Load(const KcString& name)
{
    KcNestedTimerScope timed(LoadTimer());
    if (!IsValidName(name))
        return nullptr;
    KcString lower(name);
    lower.MakeLowerCase();
    KcPackage* package = FindLivePackage(lower);
    bool loaded_library = false;
    if (!package) {
        // A missing library is an ordinary outcome here, since the package may exist as a file, so
        // its errors are silenced.
        KDebugSuppressErrors(true);
        loaded_library = KcRegistry::Instance().LoadExtension(name);
        KDebugSuppressErrors(false);
        package = FindLivePackage(lower);
    }
    if (!package) {
        // The library loaded but no package of this name appeared, so it is of no use here and is
        // unloaded again.
        if (loaded_library)
            KcRegistry::Instance().UnloadExtension(name);
        // If a imports b and b imports a, the inner request for a stops here. It was not found
        // live, because DoLoad names a package only when it is complete. The null makes b fail to
        // link, and then a.
        if (IsInProgress(lower))
            return nullptr;
        package = new KcPackage;
        package->m_owned_by_holders = true;
        if (!package->DoLoad(name)) {
            delete package;
            return nullptr;
        }
    }
    package->IncRef();
    return package;
}

void KcPackage::Clear()
{
    m_exports.RemoveAll();
    m_dependencies.Clear(true);
    // The pointer is nulled at once, so a load that fails before ReadCode still leaves an object
    // the destructor can delete.
    delete[] m_p_bytecode;
    m_p_bytecode = nullptr;
    m_bytecode_size = 0;
    m_dispatch.clear();
    m_literals.Clear(true);
    m_natives.Clear(true);
}

bool KcPackage::DoLoad(const KcString& name)
{
    Clear();
    KcString lower(name);
    lower.MakeLowerCase();
    cProgressScope in_progress(lower);
    if (!LoadScript(lower))
        return false;
    // Set last: lookups go by name, so a package still being read or linked cannot be handed out.
    SetName(lower);
    return true;
}

// Runs the stages in a fixed order: read, link, verify, then build the dispatch codes. The file is
// closed and deleted before linking, so loading a chain of dependencies does not keep the
// importers' files open.
bool KcPackage::LoadScript(const KcString& name)
{
    KcResourceManager& resources = KcResourceManager::Instance();
    KiFile* file = resources.FindFile("pkg:/packages/" + name);
    if (!file)
        file = resources.FindFile("pkg:/" + name);
    if (!file)
        return false;
    ImportList imports;
    bool read = false;
    {
        KcIFFFile iff(file);
        // A form without chunks fails to open too; the form, open all the
        // same, is closed by its destructor before the file goes.
        if (iff.Open(0)) {
            read = ReadForm(iff, name, imports);
            iff.Close();
        }
    }
    delete file;
    if (!read || !Link(name, imports) || !VerifyCode())
        return false;
    // Must follow Link, which rewrites opcodes: codes built earlier would still route a patched
    // native call as a compiled one.
    m_dispatch = KcScriptTask::DispatchCodes(m_p_bytecode, m_bytecode_size);
    return true;
}

// Only the header chunk is required. The other readers succeed when their leading chunk is absent
// and leave their part empty.
bool KcPackage::ReadForm(KcIFFFile& iff, const KcString& name, ImportList& imports)
{
    if (iff.Format() != form_pkg)
        return Refuse(error_package_not_a_package);
    return ReadHeader(iff, name) && ReadImports(iff, imports) && ReadExports(iff) && ReadLiterals(iff) && ReadCode(iff);
}

bool KcPackage::ReadHeader(KcIFFFile& iff, const KcString& name)
{
    if (!iff.SeekFirstChunk(chunk_pkhd))
        return Refuse(error_package_malformed);
    const unsigned start = iff.Where();
    if (iff.ReadString() != name)
        return Refuse(error_package_wrong_name);
    const unsigned name_bytes = iff.Where() - start;
    // Rounds the name's length up to even, so 5 bytes count as 6 and 4 stay 4. A chunk no longer
    // than that has no room for a version word and is refused as too old.
    if (((name_bytes + 1) & ~1u) >= iff.ChunkSize())
        return Refuse(error_package_version_too_old);
    const std::uint32_t version = iff.ReadNat32();
    if (version > newest_version)
        return Refuse(error_package_version_too_new);
    if (version < oldest_version)
        return Refuse(error_package_version_too_old);
    return true;
}

// One record can yield two imports, functions first and then objects, each linked on its own. A
// record with neither is dropped, so its package is not loaded.
bool KcPackage::ReadImports(KcIFFFile& iff, ImportList& imports)
{
    if (!iff.SeekFirstChunk(chunk_itab))
        return true;
    const std::uint32_t count = iff.ReadNat32();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!iff.SeekNextChunk(chunk_pimp))
            return Refuse(error_package_malformed);
        sImport import;
        import.m_package = iff.ReadString();
        if (import.m_package.IsEmpty())
            return Refuse(error_package_malformed);
        const std::uint32_t functions = iff.ReadNat32();
        const std::uint32_t objects = iff.ReadNat32();
        if (functions != 0) {
            if (!ReadImportItems(iff, functions, chunk_fimp, import))
                return false;
            imports.Add(import);
        }
        // The same sImport is reused for the objects, so the function items must be cleared first;
        // the copy added above keeps its own.
        if (objects != 0) {
            import.m_objects = true;
            import.m_items.Clear(true);
            if (!ReadImportItems(iff, objects, chunk_oimp, import))
                return false;
            imports.Add(import);
        }
    }
    return true;
}

// Items without sites are dropped: nothing refers to them.
bool KcPackage::ReadImportItems(KcIFFFile& iff, std::uint32_t count, std::uint32_t chunk, sImport& import)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!iff.SeekNextChunk(chunk))
            return Refuse(error_package_malformed);
        sImportItem item;
        item.m_name = iff.ReadString();
        const std::uint32_t sites = iff.ReadNat32();
        if (sites == 0)
            continue;
        // Each site takes four bytes, so with 10 bytes left at most 2 can follow. Checking before
        // SetCapacity keeps a corrupt count from reserving a huge block.
        if (sites > Remaining(iff) / 4)
            return Refuse(error_package_malformed);
        item.m_sites.SetCapacity(sites);
        for (std::uint32_t k = 0; k < sites; ++k)
            item.m_sites.Add(iff.ReadNat32());
        import.m_items.Add(item);
    }
    return true;
}

bool KcPackage::ReadExports(KcIFFFile& iff)
{
    if (!iff.SeekFirstChunk(chunk_etab))
        return true;
    const std::uint32_t count = iff.ReadNat32();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!iff.SeekNextChunk(chunk_fexp))
            return Refuse(error_package_malformed);
        const KcString name = iff.ReadString();
        // The value is a bytecode offset, taken unchecked here because the code has not been read
        // yet; VerifyCode checks it.
        m_exports[name] = sExport{iff.ReadNat32(), false};
    }
    return true;
}

// Every literal takes at least its zero byte.
bool KcPackage::ReadLiterals(KcIFFFile& iff)
{
    if (!iff.SeekFirstChunk(chunk_stab))
        return true;
    const std::uint32_t count = iff.ReadNat32();
    // Checked before SetSize, which would otherwise create as many strings as the file claims.
    if (count > Remaining(iff))
        return Refuse(error_package_malformed);
    m_literals.SetSize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        m_literals[i] = iff.ReadString();
    return true;
}

bool KcPackage::ReadCode(KcIFFFile& iff)
{
    if (!iff.SeekFirstChunk(chunk_code))
        return true;
    const std::uint32_t size = iff.ReadNat32();
    // Empty code is accepted, but VerifyCode then refuses the package if it exports anything,
    // since no offset lies below a size of 0.
    if (size == 0)
        return true;
    if (size > Remaining(iff))
        return Refuse(error_package_malformed);
    // The package owns the buffer from here on; if the read fails, the destructor frees it.
    m_p_bytecode = new std::uint8_t[size];
    m_bytecode_size = size;
    if (!iff.Read(m_p_bytecode, size))
        return Refuse(error_package_malformed);
    return true;
}

// Records for "__system" and for the package itself load nothing; object
// sites are patched whatever the record names.
bool KcPackage::Link(const KcString& name, const ImportList& imports)
{
    for (unsigned i = 0; i < imports.Count(); ++i) {
        const sImport& import = imports[i];
        const bool own = import.m_package == name;
        // "__system" and the package's own name must not reach Load: the latter is in progress and
        // would be refused as a cycle.
        const bool external = import.m_package != system_package && !own;
        if (external && !LinkDependency(name, import))
            return false;
        if (own && !import.m_objects && !CheckOwnCalls(name, import))
            return false;
        if (import.m_objects && !LinkObjects(import))
            return false;
    }
    return true;
}

bool KcPackage::LinkDependency(const KcString& name, const sImport& import)
{
    KcPackage* dependency = Load(import.m_package);
    if (!dependency) {
        KTrace(2, "LINKER: The package \"%s\" is dependent on package \"%s\", which failed to load or link\n",
               name.CString(), import.m_package.CString());
        return Refuse(error_package_dependency_failed);
    }
    // Added before linking, so the reference from Load is given back by the destructor even if a
    // later step fails. A package imported for both functions and objects takes two slots and two
    // references.
    m_dependencies.Add(dependency);
    // The slot just added is the index written into the call sites. Object imports need no more
    // here, as Link passes them on to LinkObjects.
    return import.m_objects || LinkFunctions(*dependency, m_dependencies.Count() - 1, import);
}

// A package is never its own dependency, so a call of its own function
// written as a call into another package reaches none: only an internal call
// reaches it.
bool KcPackage::CheckOwnCalls(const KcString& name, const sImport& import) const
{
    for (unsigned i = 0; i < import.m_items.Count(); ++i) {
        const sImportItem& function = import.m_items[i];
        // Must come before the loop, which reads the bytecode at each site.
        if (!SitesFit(function, call_site_size))
            return Refuse(error_package_malformed);
        for (unsigned k = 0; k < function.m_sites.Count(); ++k) {
            switch (m_p_bytecode[function.m_sites[k]]) {
            case KcScriptTask::op_call:
            case KcScriptTask::op_start:
            case KcScriptTask::op_native_call:
            case KcScriptTask::op_native_start:
                KTrace(
                    2,
                    "LINKER: The package \"%s\" imports its own function \"%s\", which only an internal call reaches\n",
                    name.CString(), function.m_name.CString());
                return Refuse(error_package_malformed);
            default: break;
            }
        }
    }
    return true;
}

// Resolves each function by name and writes its location into every site. The sites are checked
// for a whole call instruction first, as PatchCall writes without checks.
bool KcPackage::LinkFunctions(const KcPackage& dependency, std::uint32_t index, const sImport& import)
{
    for (unsigned i = 0; i < import.m_items.Count(); ++i) {
        const sImportItem& function = import.m_items[i];
        sExport target{0, false};
        if (!dependency.LookupFunction(function.m_name, target.m_value, target.m_native)) {
            KTrace(2, "LINKER: The package \"%s\" does not export the function \"%s\"\n", import.m_package.CString(),
                   function.m_name.CString());
            return Refuse(error_package_function_not_exported);
        }
        if (!SitesFit(function, call_site_size))
            return Refuse(error_package_malformed);
        for (unsigned k = 0; k < function.m_sites.Count(); ++k)
            PatchCall(function.m_sites[k], index, target);
    }
    return true;
}

bool KcPackage::LinkObjects(const sImport& import)
{
    for (unsigned i = 0; i < import.m_items.Count(); ++i) {
        const sImportItem& object = import.m_items[i];
        const int dot = object.m_name.Find('.');
        // Keeps what follows the dot: for "ui.Panel" the dot is at 2 and the length is 8, so
        // Mid(3, 5) gives "Panel". A name without a dot is used whole.
        const KcString type_name =
            dot < 0 ? object.m_name : object.m_name.Mid(dot + 1, object.m_name.Length() - dot - 1);
        // A type of 0 means the name is not known as a script object.
        const unsigned type = KiScriptObject::TypeFromName(type_name);
        if (type == 0) {
            KTrace(2, "LINKER: The imported object \"%s\" is not a script object\n", type_name.CString());
            return Refuse(error_package_not_script_object);
        }
        if (!SitesFit(object, object_site_size))
            return Refuse(error_package_malformed);
        for (unsigned k = 0; k < object.m_sites.Count(); ++k)
            WriteWord(object.m_sites[k], type);
    }
    return true;
}

bool KcPackage::SitesFit(const sImportItem& item, std::uint32_t width) const
{
    for (unsigned k = 0; k < item.m_sites.Count(); ++k) {
        // The size is compared with the width first so that the subtraction cannot wrap. With 20
        // bytes of code and a width of 13, the last site that fits is 7, covering bytes 7 to 19.
        if (m_bytecode_size < width || item.m_sites[k] > m_bytecode_size - width)
            return false;
    }
    return true;
}

// Only the dependency's export table knows whether the target is native, so the opcode is settled
// here. The argument count at site + 9 is left as it was.
void KcPackage::PatchCall(std::uint32_t site, std::uint32_t dependency, const sExport& target)
{
    std::uint8_t& opcode = m_p_bytecode[site];
    // A start remains a start; any other opcode becomes a call.
    if (opcode == KcScriptTask::op_start)
        opcode = target.m_native ? KcScriptTask::op_native_start : KcScriptTask::op_start;
    else
        opcode = target.m_native ? KcScriptTask::op_native_call : KcScriptTask::op_call;
    WriteWord(site + 1, dependency);
    WriteWord(site + 5, target.m_value);
}

// Checks no bounds: callers must have passed the site through SitesFit. The low byte goes first,
// so 0x0102 is stored as 02 01 00 00.
void KcPackage::WriteWord(std::uint32_t at, std::uint32_t value)
{
    for (unsigned i = 0; i < 4; ++i)
        m_p_bytecode[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Runs after linking, since patches change both opcodes and operands. The first pass marks where
// instructions begin; the second needs the finished marks because a jump may lead forward.
bool KcPackage::VerifyCode() const
{
    std::vector<bool> starts(m_bytecode_size, false);
    for (std::uint32_t at = 0; at < m_bytecode_size;) {
        starts[at] = true;
        const std::uint32_t size = 1 + KQuillOperandBytes(m_p_bytecode[at]);
        // Refuses an instruction cut off by the end of the code, so the second pass can read
        // operands without checking bounds.
        if (size > m_bytecode_size - at)
            return Refuse(error_package_malformed);
        at += size;
    }
    for (std::uint32_t at = 0; at < m_bytecode_size; at += 1 + KQuillOperandBytes(m_p_bytecode[at])) {
        if (!IsSoundInstruction(at, starts))
            return Refuse(error_package_malformed);
    }
    KcMapIterator<KcString, sExport> exports(m_exports);
    for (exports.First(); !exports.IsDone(); exports.Next()) {
        const sExport& entry = exports.Current();
        // A compiled export must point at the start of an instruction. Native values are indexes
        // into m_natives, not offsets, so they are exempt.
        if (!entry.m_native && (entry.m_value >= m_bytecode_size || !starts[entry.m_value]))
            return Refuse(error_package_malformed);
    }
    return true;
}

bool KcPackage::IsSoundInstruction(std::uint32_t at, const std::vector<bool>& starts) const
{
    const std::uint8_t* instruction = m_p_bytecode + at;
    // Reads the target at the given distance from the opcode and requires an instruction to begin
    // there. A goto at 0 covers bytes 0 to 4, so a jump to 3 would run operand bytes as opcodes
    // and is refused.
    const auto lands = [&](unsigned operand) {
        const std::uint32_t target = ReadWord(instruction + operand);
        return target < m_bytecode_size && starts[target];
    };
    switch (instruction[0]) {
    case KcScriptTask::op_goto:
    case KcScriptTask::op_go_false:
    case KcScriptTask::op_go_true:
    case KcScriptTask::op_timed_jump:
    case KcScriptTask::op_go_not_developer: return lands(1);
    case KcScriptTask::op_internal_call:
    // The target is the second operand word, after the opcode byte and the dependency index.
    case KcScriptTask::op_internal_start: return lands(5);
    case KcScriptTask::op_call:
    case KcScriptTask::op_start: {
        // The value must match a compiled export of the other package, which verified its own
        // exports when it was loaded.
        const KcPackage* dependency = Dependency(ReadWord(instruction + 1));
        return dependency && dependency->IsCompiledExport(ReadWord(instruction + 5));
    }
    case KcScriptTask::op_native_call:
    case KcScriptTask::op_native_start: return Dependency(ReadWord(instruction + 1)) != nullptr;
    default: return true;
    }
}

// Searches every entry, because the map is keyed by name and not by value.
bool KcPackage::IsCompiledExport(std::uint32_t value) const
{
    KcMapIterator<KcString, sExport> exports(m_exports);
    for (exports.First(); !exports.IsDone(); exports.Next()) {
        if (!exports.Current().m_native && exports.Current().m_value == value)
            return true;
    }
    return false;
}

// On failure both outputs keep what they held.
bool KcPackage::LookupFunction(const KcString& name, std::uint32_t& value, bool& native) const
{
    sExport entry{0, false};
    if (!m_exports.Find(name, entry))
        return false;
    value = entry.m_value;
    native = entry.m_native;
    return true;
}

// The reverse lookup; when several names share a value, the first the iterator reaches is given.
bool KcPackage::LookupFunction(std::uint32_t value, KcString& name) const
{
    KcMapIterator<KcString, sExport> exports(m_exports);
    for (exports.First(); !exports.IsDone(); exports.Next()) {
        if (exports.Current().m_value == value) {
            name = exports.Key();
            return true;
        }
    }
    return false;
}

// Returns a reference, so an index out of range needs the member m_empty, which lives as long as
// the package; a temporary would dangle.
const KcString& KcPackage::StringLiteral(unsigned index) const
{
    return index < m_literals.Count() ? m_literals[index] : m_empty;
}

void KcPackage::RegisterNative(const char* name, NativeFunction function)
{
    // The index is taken before the function is added, so it names the slot the next line fills:
    // the first native gets 0.
    m_exports[KcString(name)] = sExport{m_natives.Count(), true};
    m_natives.Add(function);
}

void KcPackage::StaticRegisterNative(const char* name, NativeFunction function)
{
    if (m_p_native_registree)
        m_p_native_registree->RegisterNative(name, function);
}

// Lets a static object register a native from its constructor, with whichever package is the
// registree at that moment.
KcPackage::cNativeRegistrar::cNativeRegistrar(const char* name, NativeFunction function)
{
    StaticRegisterNative(name, function);
}

KcPackage::cNativeRegistrar::cNativeRegistrar(KcPackage& package, const char* name, NativeFunction function)
{
    package.RegisterNative(name, function);
}
