#include "engine/resources/ResourceManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/resources/CachedFile.h"
#include "engine/resources/DiskFile.h"
#include "engine/resources/LZOFile.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ZipFile.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeFileSystem.h"
#include "engine/utils/Pool.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"

KcArray<KcString> KcResourceManager::m_search_paths;
bool KcResourceManager::m_search_cd = true;

KM_DEFINE_CLASS(KcResourceManager, KcObject);
KM_BEGIN_PROPERTIES(KcResourceManager)
KM_STATIC_PROPERTY(KcResourceManager::m_search_paths, "search_paths", KtStringArray),
    KM_STATIC_PROPERTY(KcResourceManager::m_search_cd, "search_cd", KtBool),
    KM_END_PROPERTIES(KcResourceManager, KcObject);

namespace
{
// The order drops its oldest entry once it reaches this many plus one.
constexpr unsigned remembered_locations = 31;

class cBusyScope
{
public:
    explicit cBusyScope(unsigned& depth) : m_depth(depth) { ++m_depth; }
    ~cBusyScope() { --m_depth; }
    cBusyScope(const cBusyScope&) = delete;
    cBusyScope& operator=(const cBusyScope&) = delete;

private:
    unsigned& m_depth;
};

KcNestedStatisticTimer& ResourceLoadTimer()
{
    static KcNestedStatisticTimer timer("Overall resource load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

KcNestedStatisticTimer& NormaliseTimer()
{
    static KcNestedStatisticTimer timer("Resource URL normalise", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

KcNestedStatisticTimer& FindTimer()
{
    static KcNestedStatisticTimer timer("Resource find", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

KcNestedStatisticTimer& FileLoadTimer()
{
    static KcNestedStatisticTimer timer("Resource file load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

// What successive GetToken(":") calls give, without copying the rest of the
// text each time.
KcString NextToken(const KcString& text, unsigned& at)
{
    const char* characters = text.CString();
    const unsigned length = text.Length();
    while (at < length && characters[at] == ':')
        ++at;
    const unsigned start = at;
    while (at < length && characters[at] != ':')
        ++at;
    return text.Mid(start, at - start);
}

bool HasWildcard(const KcString& text)
{
    return text.Contains('*') || text.Contains('?');
}

// '\' separates like '/'; the first '|' stands for the type's ':' and every
// later one for '/'.
void ConvertSeparators(KcString& request)
{
    const char* text = request.CString();
    if (!std::memchr(text, '\\', request.Length()) && !std::memchr(text, '|', request.Length()))
        return;
    bool type_seen = false;
    for (unsigned i = 0; i < request.Length(); ++i) {
        const char c = request.GetAt(i);
        if (c == '\\') {
            request.SetAt(i, '/');
        } else if (c == '|') {
            request.SetAt(i, type_seen ? '/' : ':');
            type_seen = true;
        }
    }
}

// At the last '/', else the last '\'; npos when there is neither.
size_t LastSeparator(const std::string& path)
{
    const size_t at = path.rfind('/');
    return at != std::string::npos ? at : path.rfind('\\');
}

// The one guard of every name the manager opens or tests on disk: the name
// is a directory of the search (a search directory, or one below it that
// holds an archive) followed by what a request, its type, an extension or a
// wildcard pick made of it, and must stay below that directory.
bool StaysBelow(const KcString& directory, const char* name, size_t name_length)
{
    const unsigned length = directory.Length();
    return length > 0 && name_length >= length && std::strncmp(name, directory.CString(), length) == 0 &&
           KnFileSystemWin32::IsBelowDirectory(name + length);
}

bool StaysBelow(const KcString& directory, const KcString& name)
{
    return StaysBelow(directory, name.CString(), name.Length());
}

bool StaysBelow(const KcString& directory, const std::string& name)
{
    return StaysBelow(directory, name.c_str(), name.size());
}

// The index of the match a draw from 0 to 32767 picks among count: the two
// ends half as likely as the others. The scale is 1/32767 as the nearest
// float, applied in double precision.
unsigned PickIndex(unsigned count, int draw)
{
    const double scale = static_cast<float>(1.0 / 32767.0);
    const unsigned index = static_cast<unsigned>((count - 1) * (draw * scale) + 0.5);
    return std::min(index, count - 1);
}

template<class F>
KiFile* OpenForReading(const KcString& name)
{
    F* file = new F;
    file->Open(name, KiFile::mode_read);
    return file;
}
}  // namespace

KcResourceManager::Registrar::Registrar(const unsigned& class_id, const char* type, const char* extensions)
    : m_p_type(type)
{
    Instance().RegisterResourceClass(class_id, type, extensions);
}

KcResourceManager::Registrar::~Registrar()
{
    Instance().UnregisterResourceClass(m_p_type);
}

KcResourceManager& KcResourceManager::Instance()
{
    static KcResourceManager manager;
    return manager;
}

KcResourceManager::KcResourceManager() : m_p_archive(nullptr), m_initialised(false), m_busy(0) {}

KcResourceManager::~KcResourceManager()
{
    delete m_p_archive;
}

bool KcResourceManager::Initialise()
{
    if (m_initialised)
        return false;
    OnPropertiesChanged();
    m_initialised = true;
    return true;
}

bool KcResourceManager::Terminate()
{
    if (!m_initialised)
        return false;
    FreeAllUnreferenced(true);
    Purge();
    m_initialised = false;
    return true;
}

void KcResourceManager::OnPropertiesChanged()
{
    m_search_list.Clear(true);
    for (unsigned i = 0; i < m_search_paths.Count(); ++i)
        AddPath(m_search_paths[i]);
    AddPath(".");
    if (m_search_cd) {
        const KcList<KcString> drives = KnFileSystemWin32::FindCDDrives();
        for (KcList<KcString>::sNode* node = drives.Head(); node; node = KcList<KcString>::Next(node))
            AddPath(node->m_value);
    }
}

void KcResourceManager::AddSearchPath(const KcString& directory)
{
    AddPath(directory);
}

void KcResourceManager::AddPath(const KcString& directory)
{
    m_search_list.Add(directory);
}

// The entry is made anew so that its key is the newest registrar's text.
void KcResourceManager::RegisterResourceClass(const unsigned& class_id, const char* type, const char* extensions)
{
    if (!type)
        return;
    m_classes.Remove(type);
    sClassBinding& binding = m_classes[type];
    binding.m_class_id = class_id;
    KcString list(extensions);
    list.MakeLowerCase();
    for (KcString extension = list.GetToken(";"); !extension.IsEmpty(); extension = list.GetToken(";"))
        binding.m_extensions.AddTail(extension);
}

void KcResourceManager::UnregisterResourceClass(const char* type)
{
    if (type)
        m_classes.Remove(type);
}

const KcResourceManager::sClassBinding* KcResourceManager::FindBinding(const KcString& type) const
{
    return m_classes.FindValue(type.CString());
}

bool KcResourceManager::NormaliseRequest(KcString request, KcString& normalised)
{
    sRequest parsed;
    if (!ParseRequest(request, parsed))
        return false;
    normalised = parsed.m_text;
    return true;
}

bool KcResourceManager::ParseRequest(KcString request, sRequest& parsed)
{
    KcNestedTimerScope timed(NormaliseTimer());
    ConvertSeparators(request);
    request.MakeLowerCase();
    KcString type, path, parameters;
    if (!SplitRequest(request, type, path, parameters))
        return false;
    if (type.Contains(' '))
        type.Strip(" ");
    parsed.m_text = type + ":" + path;
    if (!parameters.IsEmpty())
        parsed.m_text += ":" + parameters;
    // A type of blanks alone leaves a text that starts with ':', whose parts
    // are those of the text, not the ones read here.
    if (type.IsEmpty()) {
        parsed.m_has_path = SplitRequest(parsed.m_text, parsed.m_type, parsed.m_path, parsed.m_parameters);
        return true;
    }
    parsed.m_type = type;
    parsed.m_path = path;
    parsed.m_parameters = parameters;
    parsed.m_has_path = true;
    return true;
}

// Runs of ':' separate like one; anything after a third ':' is dropped.
bool KcResourceManager::SplitRequest(KcString request, KcString& type, KcString& path, KcString& parameters)
{
    unsigned at = 0;
    type = NextToken(request, at);
    path = NextToken(request, at);
    parameters = NextToken(request, at);
    return !type.IsEmpty() && !path.IsEmpty();
}

bool KcResourceManager::ParseOrSignal(const KcString& request, sRequest& parsed)
{
    if (ParseRequest(request, parsed))
        return true;
    KDebugSignalError(error_resource_bad_request);
    return false;
}

KcResourceManager::sRequest KcResourceManager::DefaultRequest(const sRequest& request)
{
    sRequest fallback = request;
    fallback.m_path = request.m_path.Left(static_cast<unsigned>(request.m_path.ReverseFind('/') + 1)) + "default";
    fallback.m_text = fallback.m_type + ":" + fallback.m_path;
    if (!fallback.m_parameters.IsEmpty())
        fallback.m_text += ":" + fallback.m_parameters;
    return fallback;
}

KcString KcResourceManager::Type(const KcString& request) const
{
    sRequest parsed;
    return ParseRequest(request, parsed) && parsed.m_has_path ? parsed.m_type : KcString();
}

KiResource* KcResourceManager::Load(const KcString& request)
{
    KcNestedTimerScope timed(ResourceLoadTimer());
    return LoadResource(request);
}

void KcResourceManager::Preload(const KcString& request)
{
    LoadResource(request);
}

// The request is looked up as it is first: every key is a normalised request,
// which normalising leaves as it is, so a request spelt as normalised skips
// the work, and one that normalises to itself is looked up once.
KiResource* KcResourceManager::LoadResource(const KcString& request)
{
    if (const sCacheEntry* cached = m_resources.FindValue(request))
        return cached->m_p_resource;
    sRequest parsed;
    if (!ParseOrSignal(request, parsed))
        return nullptr;
    const sCacheEntry* cached = parsed.m_text == request ? nullptr : m_resources.FindValue(parsed.m_text);
    if (cached)
        return cached->m_p_resource;
    if (!parsed.m_has_path) {
        KDebugSignalError(error_resource_bad_request);
        return nullptr;
    }
    KiResource* resource = CreateResource(parsed.m_type);
    if (!resource)
        return nullptr;
    sCacheEntry entry;
    entry.m_p_resource = resource;
    KiFile* file = nullptr;
    FindWithDefault(parsed, entry, file);
    resource->SetName(parsed.m_text);
    if (!resource->Load(file))
        resource->Default();
    delete file;
    m_resources[parsed.m_text] = entry;
    return resource;
}

// A class the registry cannot make (an abstract one) gives null.
KiResource* KcResourceManager::CreateResource(const KcString& type)
{
    const sClassBinding* binding = FindBinding(type);
    if (!binding) {
        KDebugSignalError(error_resource_type_not_registered);
        return nullptr;
    }
    KcRegistry& registry = KcRegistry::Instance();
    if (!registry.IsDerivedFrom(binding->m_class_id, KiResource::StaticClassID())) {
        KDebugSignalError(error_resource_class_not_resource);
        return nullptr;
    }
    KcObject* object = registry.CreateInstance(binding->m_class_id);
    KiResource* resource = dynamic_cast<KiResource*>(object);
    if (!resource)
        delete object;
    return resource;
}

KiFile* KcResourceManager::FindFile(const KcString& request)
{
    sRequest parsed;
    if (!ParseOrSignal(request, parsed))
        return nullptr;
    KcString archive, file;
    std::uint64_t stamp = 0;
    KiFile* file_object = nullptr;
    GetFile(parsed, archive, file, stamp, file_object);
    if (file_object && !file_object->IsOpen()) {
        delete file_object;
        return nullptr;
    }
    return file_object;
}

bool KcResourceManager::Exists(const KcString& request)
{
    sRequest parsed;
    if (!ParseOrSignal(request, parsed))
        return false;
    // The path is held to the rule itself, as a lookup holds it before adding
    // an extension.
    if (!parsed.m_has_path || !KnFileSystemWin32::IsBelowDirectory(parsed.m_path))
        return false;
    return !FindFullFilename(parsed.m_path + ".*").IsEmpty();
}

KcString KcResourceManager::FindWildcard(const KcString& request)
{
    sRequest parsed;
    if (!ParseOrSignal(request, parsed))
        return KcString();
    KcString archive, file;
    std::uint64_t stamp = 0;
    KiFile* file_object = nullptr;
    const bool found = GetFile(parsed, archive, file, stamp, file_object);
    delete file_object;
    return found ? parsed.m_text : KcString();
}

KcString KcResourceManager::FindFullFilename(const KcString& name) const
{
    for (unsigned i = 0; i < m_search_list.Count(); ++i) {
        const KcString full = m_search_list[i] + name;
        if (StaysBelow(m_search_list[i], full) && KnFileSystemWin32::Exists(full))
            return full;
    }
    return KcString();
}

// A remembered location is reported found even when its file no longer
// opens. The stamp is 0 for every file.
bool KcResourceManager::GetFile(const sRequest& request, KcString& archive, KcString& file, std::uint64_t& stamp,
                                KiFile*& file_object)
{
    KcNestedTimerScope timed(FindTimer());
    cBusyScope busy(m_busy);
    // One search tries a few dozen names in a handful of folders.
    const KnFileSystemWin32::KcLookupScope lookup;
    stamp = 0;
    file_object = nullptr;
    archive.MakeEmpty();
    file.MakeEmpty();
    sLocation location;
    if (m_locations.Find(request.m_text, location)) {
        archive = location.m_archive;
        file = location.m_file;
        file_object = OpenLocation(archive, file);
        return true;
    }
    if (!request.m_has_path)
        return false;
    const sClassBinding* binding = FindBinding(request.m_type);
    KcList<KcString> own_name;
    if (!binding)
        own_name.AddTail(request.m_type);
    const KcList<KcString>& extensions = binding ? binding->m_extensions : own_name;
    for (unsigned i = 0; i < m_search_list.Count(); ++i) {
        const eSearch result =
            SearchDirectory(m_search_list[i], request.m_path, extensions, archive, file, file_object);
        if (result != search_missed)
            return result == search_found;
    }
    return false;
}

bool KcResourceManager::FindWithDefault(const sRequest& request, sCacheEntry& entry, KiFile*& file_object)
{
    if (GetFile(request, entry.m_archive, entry.m_file, entry.m_stamp, file_object))
        return true;
    return request.m_has_path &&
           GetFile(DefaultRequest(request), entry.m_archive, entry.m_file, entry.m_stamp, file_object);
}

KiFile* KcResourceManager::OpenLocation(const KcString& archive, const KcString& file)
{
    KiFile* file_object = nullptr;
    if (archive.IsEmpty())
        LoadFile(file, file_object);
    else
        file_object = OpenZip(archive)->CreateFile(file);
    return file_object;
}

// The candidate is checked whole before the archive walk, whose archive
// names are its leading components.
KcResourceManager::eSearch KcResourceManager::SearchDirectory(const KcString& search_directory, const KcString& path,
                                                              const KcList<KcString>& extensions, KcString& archive,
                                                              KcString& file, KiFile*& file_object)
{
    std::string& candidate = m_candidate;
    candidate.assign(search_directory.CString(), search_directory.Length());
    candidate.append(path.CString(), path.Length());
    if (!StaysBelow(search_directory, candidate))
        return search_missed;
    const size_t separator = LastSeparator(candidate);
    if (separator == std::string::npos)
        return search_failed;
    m_directory.assign(candidate, 0, separator);
    if (KnFileSystemWin32::Exists(m_directory.c_str()) &&
        FindLooseFile(search_directory, extensions, file, file_object))
        return search_found;
    m_relative.assign(candidate, separator + 1);
    return FindInArchives(m_directory, m_relative, extensions, archive, file, file_object) ? search_found
                                                                                           : search_missed;
}

bool KcResourceManager::FindLooseFile(const KcString& search_directory, const KcList<KcString>& extensions,
                                      KcString& file, KiFile*& file_object)
{
    std::string& name = m_candidate;
    const size_t length = name.size();
    const bool wild = std::strpbrk(name.c_str(), "*?") != nullptr;
    for (KcList<KcString>::sNode* node = extensions.Head(); node; node = KcList<KcString>::Next(node)) {
        name.resize(length);
        name += '.';
        name.append(node->m_value.CString(), node->m_value.Length());
        if (wild || HasWildcard(node->m_value)) {
            const KcString picked = PickWildcard(nullptr, name.c_str());
            if (StaysBelow(search_directory, picked) && LoadFile(picked, file_object)) {
                file = picked;
                return true;
            }
        } else if (StaysBelow(search_directory, name) && LoadFile(name, file, file_object)) {
            return true;
        }
    }
    name.resize(length);
    return false;
}

// Up the directory chain, past the search directory itself: for "data/a/b"
// member "b.ext" of "data/a.zip", then "a/b.ext" of "data.zip".
bool KcResourceManager::FindInArchives(std::string& directory, std::string& relative,
                                       const KcList<KcString>& extensions, KcString& archive, KcString& file,
                                       KiFile*& file_object)
{
    while (!directory.empty()) {
        const size_t length = directory.size();
        directory += ".zip";
        const bool zipped = KnFileSystemWin32::Exists(directory.c_str());
        directory.resize(length);
        if (zipped && FindMember(directory.c_str(), relative.c_str(), extensions, file, file_object)) {
            archive = KcString(directory.c_str()) + ".zip";
            return true;
        }
        const size_t separator = LastSeparator(directory);
        if (separator == std::string::npos)
            return false;
        relative.insert(0, 1, '/');
        relative.insert(0, directory, separator + 1);
        directory.resize(separator);
    }
    return false;
}

// A member's name is held to the rule of loose files, as though the archive
// were its directory.
bool KcResourceManager::FindMember(const KcString& directory, const KcString& relative,
                                   const KcList<KcString>& extensions, KcString& file, KiFile*& file_object)
{
    KcZipFile* zip = OpenZip(directory + ".zip");
    for (KcList<KcString>::sNode* node = extensions.Head(); node; node = KcList<KcString>::Next(node)) {
        KcString member = relative + "." + node->m_value;
        if (HasWildcard(member))
            member = PickWildcard(zip, member);
        if (!StaysBelow(directory, directory + "/" + member))
            continue;
        file_object = zip->CreateFile(member);
        if (file_object) {
            file = member;
            return true;
        }
    }
    return false;
}

// Found means that the file exists: the object is handed out even when it
// did not open.
bool KcResourceManager::LoadFile(const KcString& name, KiFile*& file_object)
{
    std::string tried(name.CString(), name.Length());
    KcString file;
    return LoadFile(tried, file, file_object);
}

bool KcResourceManager::LoadFile(std::string& name, KcString& file, KiFile*& file_object)
{
    KcNestedTimerScope timed(FileLoadTimer());
    file_object = nullptr;
    const size_t length = name.size();
    name += ".lzo";
    const bool packed = KnFileSystemWin32::Exists(name.c_str());
    if (packed)
        file_object = OpenForReading<KcLZOFile>(name.c_str());
    name.resize(length);
    if (!packed && !KnFileSystemWin32::Exists(name.c_str()))
        return false;
    file = name.c_str();
    if (!packed)
        file_object = OpenForReading<KcCachedFile>(file);
    return true;
}

// One archive stays open; one that fails to open stays open as one without
// members until another replaces it.
KcZipFile* KcResourceManager::OpenZip(const KcString& name)
{
    if (m_p_archive && name == m_archive_name)
        return m_p_archive;
    m_archive_name = name;
    KcDiskFile* disk = new KcDiskFile;
    disk->Open(name, KiFile::mode_read);
    if (!m_p_archive)
        m_p_archive = new KcZipFile;
    m_p_archive->BindToFile(disk);
    m_p_archive->OpenZip();
    return m_p_archive;
}

KcString KcResourceManager::PickWildcard(KcZipFile* archive, const KcString& pattern)
{
    const KcList<KcString> matches =
        archive ? archive->FindFiles(pattern) : KnFileSystemWin32::FindFiles(pattern, false);
    if (matches.Count() == 0)
        return KcString();
    KcList<KcString>::sNode* node = matches.Head();
    for (unsigned index = PickIndex(matches.Count(), KRand()); index > 0; --index)
        node = KcList<KcString>::Next(node);
    return node->m_value;
}

bool KcResourceManager::PurgeResource(const KcString& request)
{
    sRequest parsed;
    if (!ParseOrSignal(request, parsed) || m_busy)
        return false;
    const KcString& normalised = parsed.m_text;
    sCacheEntry entry;
    if (!m_resources.Find(normalised, entry) || !entry.m_p_resource || entry.m_p_resource->RefCount() != 0)
        return false;
    m_resources.Remove(normalised);
    if (!entry.m_file.IsEmpty())
        RememberLocation(normalised, entry);
    delete entry.m_p_resource;
    return true;
}

// Idle string chunks go back to the global pool first, so that its own purge
// returns them to the heap as well.
void KcResourceManager::PurgeUnreferencedResources()
{
    FreeAllUnreferenced(false);
    KcString::Purge();
    KcAllocatorGlobalPool::Instance().Purge();
}

void KcResourceManager::Purge()
{
    if (!m_busy) {
        delete m_p_archive;
        m_p_archive = nullptr;
        m_archive_name.MakeEmpty();
    }
    PurgeUnreferencedResources();
}

void KcResourceManager::FreeAllUnreferenced(bool keep_entries)
{
    if (m_busy)
        return;
    cBusyScope busy(m_busy);
    while (FreeUnreferenced(keep_entries)) {
    }
}

// The requests are gathered first: deleting a resource runs its own code,
// which must find the cache whole.
bool KcResourceManager::FreeUnreferenced(bool keep_entries)
{
    KcList<KcString> unreferenced;
    KcMapIterator<KcString, sCacheEntry> entries(m_resources);
    for (entries.First(); !entries.IsDone(); entries.Next()) {
        const KiResource* resource = entries.Current().m_p_resource;
        if (resource && resource->RefCount() == 0)
            unreferenced.AddTail(entries.Key());
    }
    for (KcList<KcString>::sNode* node = unreferenced.Head(); node; node = KcList<KcString>::Next(node)) {
        const KcString& request = node->m_value;
        sCacheEntry& entry = m_resources.Lookup(request);
        KiResource* resource = entry.m_p_resource;
        if (keep_entries) {
            entry.m_p_resource = nullptr;
        } else {
            if (!HasWildcard(request) && !entry.m_file.IsEmpty())
                RememberLocation(request, entry);
            m_resources.Remove(request);
        }
        delete resource;
    }
    return unreferenced.Count() != 0;
}

// A request purged twice stands twice in the order; its location leaves with
// the older entry.
void KcResourceManager::RememberLocation(const KcString& request, const sCacheEntry& entry)
{
    sLocation& location = m_locations[request];
    location.m_archive = entry.m_archive;
    location.m_file = entry.m_file;
    m_location_order.AddTail(request);
    if (m_location_order.Count() > remembered_locations) {
        m_locations.Remove(KcList<KcString>::Value(m_location_order.Head()));
        m_location_order.RemoveHead();
    }
}

void KcResourceManager::ReloadModifiedResources()
{
    if (m_busy)
        return;
    cBusyScope busy(m_busy);
    KnFileSystemWin32::ForgetFolderListings();
    KcList<KcString> loaded;
    KcMapIterator<KcString, sCacheEntry> entries(m_resources);
    for (entries.First(); !entries.IsDone(); entries.Next()) {
        if (entries.Current().m_p_resource)
            loaded.AddTail(entries.Key());
    }
    for (KcList<KcString>::sNode* node = loaded.Head(); node; node = KcList<KcString>::Next(node))
        ReloadResource(node->m_value);
}

// The resource keeps its identity, so its holders see the new content. A
// resource's Load may load others, so the entry is looked up again after it.
void KcResourceManager::ReloadResource(const KcString& request)
{
    const sCacheEntry stored = m_resources.Lookup(request);
    // The key is a normalised text already: only its parts are read.
    sRequest parsed;
    parsed.m_text = request;
    parsed.m_has_path = SplitRequest(request, parsed.m_type, parsed.m_path, parsed.m_parameters);
    sCacheEntry found;
    KiFile* file = nullptr;
    const bool unchanged = FindWithDefault(parsed, found, file) && found.m_archive == stored.m_archive &&
                           found.m_file == stored.m_file && found.m_stamp == stored.m_stamp;
    if (!unchanged) {
        if (!stored.m_p_resource->Load(file))
            stored.m_p_resource->Default();
        found.m_p_resource = stored.m_p_resource;
        m_resources[request] = found;
    }
    delete file;
}
