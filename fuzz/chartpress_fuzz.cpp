// Packs arbitrary bytes as a geography database: the map packer reads,
// checks, places and writes them. Inputs of more than a few hundred lines
// are cut, as placement compares every pair of entities.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "engine/utils/Debug.h"
#include "tools/chartpress/Chartpress.h"

namespace
{
constexpr std::size_t most_lines = 300;

// The process's own folder for the database and the map, removed at exit.
class cFolder
{
public:
    cFolder() : m_path(std::filesystem::temp_directory_path() / ("tarn_chartpress_fuzz_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_path);
        KDebugSuppressErrors(true);
        // The packer reports every check on its output; only crashes matter here.
        if (!std::freopen("/dev/null", "w", stdout)) {
            std::perror("stdout");
        }
    }
    ~cFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    cFolder(const cFolder&) = delete;
    cFolder& operator=(const cFolder&) = delete;

    std::string Path(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static cFolder folder;
    std::size_t length = 0, lines = 0;
    while (length < size && lines < most_lines) {
        lines += data[length++] == '\n';
    }
    const std::string database = folder.Path("db.txt");
    const std::string map = folder.Path("out.map");
    {
        std::ofstream out(database, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(length));
    }
    const char* const arguments[] = {"chartpress", database.c_str(), map.c_str()};
    KChartpressMain(3, arguments);
    return 0;
}
