#pragma once

#include <cstdint>
#include <string>

#include "engine/utils/Array.h"
#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/Object.h"
#include "engine/utils/String.h"

class KiFile;
class KiResource;
class KcZipFile;

// Module 8: resources.
enum eResourceManagerError : unsigned
{
    error_resource_bad_request = 0x80004,
    error_resource_type_not_registered = 0x80005,
    error_resource_class_not_resource = 0x80006
};

// The single gateway to game data. A request ("texture:/images/gui/gui",
// type, path and optional parameters) becomes a file found along the search
// directories, as a loose file, its ".lzo" sibling or a member of a ZIP
// archive further up the directory chain, or a loaded resource of the class
// registered for the type. Resources are cached by request and freed only by
// a purge; the locations of purged ones are remembered for their next load.
//
// A request's path is joined to each search directory and must stay below
// it: every name the manager opens or tests, once its extension, its type or
// a wildcard pick is added and inside archives too, must start a new
// component and hold no empty, "." or ".." one; a request that breaks this
// finds nothing, as a missing file does.
class KcResourceManager : public KcObject
{
    KM_DECLARE_CLASS(KcResourceManager);
    KM_DECLARE_PROPERTIES()

    // The static object beside each resource class that binds its type name
    // for as long as its library is loaded. The type text is kept, not
    // copied.
    class Registrar
    {
    public:
        Registrar(const unsigned& class_id, const char* type, const char* extensions);
        ~Registrar();
        Registrar(const Registrar&) = delete;
        Registrar& operator=(const Registrar&) = delete;

    private:
        const char* m_p_type;
    };

    static KcResourceManager& Instance();

    KcResourceManager(const KcResourceManager&) = delete;
    KcResourceManager& operator=(const KcResourceManager&) = delete;
    // Cached resources are not deleted here: Terminate and the purges do it.
    ~KcResourceManager() override;

    bool Initialise();
    bool Terminate();
    bool IsInitialised() const { return m_initialised; }

    // Rebuilds the search list: "search_paths", ".", then the CD roots.
    void OnPropertiesChanged() override;
    // Searched last, until the search list is next rebuilt.
    void AddSearchPath(const KcString& directory);

    // The type (lower case, as requests reach it) must live as long as the
    // registration; extensions are ';'-separated. A second registration of a
    // type replaces the first.
    void RegisterResourceClass(const unsigned& class_id, const char* type, const char* extensions);
    void UnregisterResourceClass(const char* type);

    // The cached or newly loaded resource, its count untouched; null on
    // failure. A missing file falls back to the directory's "default" and
    // then to the class's built-in default.
    KiResource* Load(const KcString& request);
    void Preload(const KcString& request);
    // An open file the caller deletes, or null.
    KiFile* FindFile(const KcString& request);
    // Some loose file path.* under a search directory; archives are not
    // searched.
    bool Exists(const KcString& request);
    // The normalised request when a file is found, else empty.
    KcString FindWildcard(const KcString& request);
    // The first search directory + name that exists, else empty; a name
    // that would leave the directory finds nothing.
    KcString FindFullFilename(const KcString& name) const;
    // Empty when the request does not normalise.
    KcString Type(const KcString& request) const;
    // Lower case, '/' for '\', blanks out of the type; false without a type
    // or a path.
    static bool NormaliseRequest(KcString request, KcString& normalised);

    // Only a resource nothing counts.
    bool PurgeResource(const KcString& request);
    // Repeats until nothing more is freed, since freeing one resource may
    // release the last reference to another.
    void PurgeUnreferencedResources();
    // Also closes the open archive; the out-of-memory handler calls this.
    void Purge();
    // Loads again, into the same objects, the resources whose file is now
    // found elsewhere or no longer found.
    void ReloadModifiedResources();

private:
    struct sClassBinding
    {
        unsigned m_class_id = 0;
        KcList<KcString> m_extensions;
    };

    struct sCacheEntry
    {
        KiResource* m_p_resource = nullptr;
        KcString m_archive;  // empty for a loose file
        KcString m_file;  // empty when nothing was found
        std::uint64_t m_stamp = 0;
    };

    struct sLocation
    {
        KcString m_archive;
        KcString m_file;
    };

    enum eSearch
    {
        search_found,
        search_missed,
        search_failed
    };

    // A request parsed once for every step that needs it: its normalised
    // text and, when that text has them, its type, path and parameters.
    struct sRequest
    {
        KcString m_text;
        KcString m_type;
        KcString m_path;
        KcString m_parameters;
        bool m_has_path = false;  // a type and a path
    };

    KcResourceManager();

    static bool SplitRequest(KcString request, KcString& type, KcString& path, KcString& parameters);
    // False, as NormaliseRequest, when the request does not normalise.
    static bool ParseRequest(KcString request, sRequest& parsed);
    static bool ParseOrSignal(const KcString& request, sRequest& parsed);
    // Where the directory's default stands in for a missing file.
    static sRequest DefaultRequest(const sRequest& request);

    bool GetFile(const sRequest& request, KcString& archive, KcString& file, std::uint64_t& stamp,
                 KiFile*& file_object);
    // The request's own file, else its directory's default.
    bool FindWithDefault(const sRequest& request, sCacheEntry& entry, KiFile*& file_object);
    KiFile* OpenLocation(const KcString& archive, const KcString& file);
    eSearch SearchDirectory(const KcString& search_directory, const KcString& path, const KcList<KcString>& extensions,
                            KcString& archive, KcString& file, KiFile*& file_object);
    // The candidate is m_candidate.
    bool FindLooseFile(const KcString& search_directory, const KcList<KcString>& extensions, KcString& file,
                       KiFile*& file_object);
    // directory and relative are worked on in place.
    bool FindInArchives(std::string& directory, std::string& relative, const KcList<KcString>& extensions,
                        KcString& archive, KcString& file, KiFile*& file_object);
    // directory: the archive's name without ".zip".
    bool FindMember(const KcString& directory, const KcString& relative, const KcList<KcString>& extensions,
                    KcString& file, KiFile*& file_object);
    const sClassBinding* FindBinding(const KcString& type) const;

    KiResource* LoadResource(const KcString& request);
    KiResource* CreateResource(const KcString& type);
    bool LoadFile(const KcString& name, KiFile*& file_object);
    // name is as it was on return; file is the name found.
    bool LoadFile(std::string& name, KcString& file, KiFile*& file_object);
    KcZipFile* OpenZip(const KcString& name);
    // One match of pattern on disk (archive null) or in the archive, drawn
    // with KRand; empty when nothing matches.
    KcString PickWildcard(KcZipFile* archive, const KcString& pattern);
    void AddPath(const KcString& directory);

    void RememberLocation(const KcString& request, const sCacheEntry& entry);
    // One pass: frees every resource nothing counts. Terminate keeps the
    // entries, emptied; a purge removes them. True when anything was freed.
    bool FreeUnreferenced(bool keep_entries);
    void FreeAllUnreferenced(bool keep_entries);
    void ReloadResource(const KcString& request);

    static KcArray<KcString> m_search_paths;
    static bool m_search_cd;

    KcArray<KcString> m_search_list;
    KcMap<const char*, sClassBinding> m_classes;
    KcMap<KcString, sCacheEntry> m_resources;
    KcMap<KcString, sLocation> m_locations;
    // The newest at the tail, so that the oldest leaves from the head.
    KcList<KcString> m_location_order;
    // The names a search tries, built in place: a search tries a dozen
    // names and keeps the one it finds. A search never starts another.
    std::string m_candidate;
    std::string m_directory;
    std::string m_relative;
    KcZipFile* m_p_archive;
    KcString m_archive_name;
    bool m_initialised;
    // Above 0 while the manager walks its cache or uses the open archive: a
    // purge from inside (the out-of-memory handler, a resource's own code)
    // must not free what the walk still uses.
    unsigned m_busy;
};
