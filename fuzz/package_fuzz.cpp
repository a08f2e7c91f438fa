// Loads and links arbitrary bytes as the package "fuzzed". Beside it lie a
// compiled package "fuzzdep" (exports "f" at 0 and "g" at 1) and a native
// package "fuzznative" (native "n"), so that inputs can link against both.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/resources/ResourceManager.h"
#include "engine/script/Package.h"

namespace fs = std::filesystem;

namespace
{
const unsigned char dependency_form[] = {
    'F', 'O', 'R', 'M', 0, 0, 0, 78, 'P', 'K', 'G', ' ',
    'P', 'K', 'H', 'D', 0, 0, 0, 12, 'f', 'u', 'z', 'z', 'd', 'e', 'p', 0, 0, 0, 0, 3,
    'E', 'T', 'A', 'B', 0, 0, 0, 4, 0, 0, 0, 2,
    'F', 'E', 'X', 'P', 0, 0, 0, 6, 'f', 0, 0, 0, 0, 0,
    'F', 'E', 'X', 'P', 0, 0, 0, 6, 'g', 0, 0, 0, 0, 1,
    'C', 'O', 'D', 'E', 0, 0, 0, 6, 0, 0, 0, 2, 19, 19};

void Native(KcArgs&, KcScriptTask&) {}

class cFolder
{
public:
    cFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "tarn-package-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_base = pattern;
        fs::create_directories(m_base / "packages");
        Write("fuzzdep", std::string(reinterpret_cast<const char*>(dependency_form), sizeof dependency_form));
        KcResourceManager::Instance().AddSearchPath(KcString(m_base.string().c_str()));
        m_native.SetName(KcString("fuzznative"));
        m_native.RegisterNative("n", Native);
    }

    ~cFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_base, ignored);
    }

    void Write(const std::string& name, const std::string& content) const
    {
        std::ofstream(m_base / "packages" / (name + ".pkg"), std::ios::binary) << content;
    }

private:
    fs::path m_base;
    KcPackage m_native;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cFolder folder;
    if (size > 65536)
        return 0;
    folder.Write("fuzzed", std::string(reinterpret_cast<const char*>(data), size));
    KcPackage* package = KcPackage::Load(KcString("fuzzed"));
    if (package)
        package->DecRef();
    return 0;
}
