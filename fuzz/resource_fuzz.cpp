// Looks arbitrary requests up, and loads them, in a small tree of loose files,
// an LZO-named sibling and ZIP archives. Files beside the search directories
// hold "SECRET": a request that reaches one has left its search directory.
// The input is a list of requests, one a line, looked up in turn.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/resources/File.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceManager.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadAll(KiFile* file)
{
    if (!file || !file->IsOpen() || file->Size() > 4096)
        return std::string();
    std::string content(file->Size(), '\0');
    file->Read(content.data(), static_cast<unsigned>(content.size()));
    return content;
}

void Check(const std::string& content)
{
    if (content.find("SECRET") != std::string::npos)
        std::abort();
}

class FuzzResource : public KiResource
{
    KM_DECLARE_CLASS(FuzzResource);

    bool Load(KiFile* file) override
    {
        Check(ReadAll(file));
        return file && file->IsOpen();
    }
    void Default() override {}
};

KM_DEFINE_CLASS(FuzzResource, KiResource);

KcResourceManager::Registrar registrar(FuzzResource::StaticClassID(), "fuzz", "ini;txt");

// The tree, made once under the temporary folder and removed at exit. The
// search directories are "." (the folder "root") and "other" beside it;
// only the secrets lie outside both.
class cTree
{
public:
    cTree()
    {
        std::string pattern = (fs::temp_directory_path() / "tarn-resource-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_base = pattern;
        m_root = m_base / "root";
        Write(m_base / "secret.ini", "SECRET");
        Write(m_base / "secret.txt", "SECRET");
        Write(m_base / "other2" / "secret.ini", "SECRET");
        Write(m_root / "a" / "b.ini", "a/b");
        Write(m_root / "a" / "default.txt", "a/default");
        Write(m_root / "pick" / "x.txt", "x");
        Write(m_root / "pick" / "y.txt", "y");
        Write(m_root / "pick" / "Z.TXT", "z");
        Write(m_root / "p" / "q.ini.lzo", "not really packed");
        Write(m_base / "other" / "s" / "t.ini", "other/s/t");
        Write(m_root / "stage" / "m" / "n.ini", "m/n member");
        Write(m_root / "stage" / "n.txt", "n member");
        // Without zip on the machine the archives are simply missing.
        const std::string stage = (m_root / "stage").string();
        const int zipped = std::system(("cd '" + stage +
                                        "' && zip -q -X -D ../..zip m/n.ini n.txt >/dev/null 2>&1 && "
                                        "zip -q -X -D ../m.zip n.txt >/dev/null 2>&1")
                                           .c_str());
        (void)zipped;
        Enter();
        KcResourceManager& manager = KcResourceManager::Instance();
        manager.Initialise();
        manager.AddSearchPath(KcString((m_base / "other").string().c_str()));
        Leave();
    }

    ~cTree()
    {
        std::error_code ignored;
        fs::remove_all(m_base, ignored);
    }

    void Enter()
    {
        m_previous = fs::current_path();
        fs::current_path(m_root);
    }

    void Leave() { fs::current_path(m_previous); }

private:
    static void Write(const fs::path& path, const std::string& content)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    fs::path m_base;
    fs::path m_root;
    fs::path m_previous;
};

void LookUp(KcResourceManager& manager, const KcString& request)
{
    KcString normalised;
    KcResourceManager::NormaliseRequest(request, normalised);
    manager.Type(request);
    KiFile* file = manager.FindFile(request);
    Check(ReadAll(file));
    delete file;
    manager.Exists(request);
    manager.FindWildcard(request);
    manager.Load(request);
    manager.PurgeResource(request);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cTree tree;
    if (size > 1u << 20)
        return 0;
    tree.Enter();
    KcResourceManager& manager = KcResourceManager::Instance();
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (unsigned line = 1; start <= size; ++line) {
        const void* newline = std::memchr(text + start, '\n', size - start);
        const size_t end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text) : size;
        LookUp(manager, KcString(text + start, static_cast<unsigned>(end - start)));
        if (line % 16 == 0)
            manager.Purge();
        start = end + 1;
    }
    tree.Leave();
    return 0;
}
