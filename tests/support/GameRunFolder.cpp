/*
 * Prepares a folder for a run of the game, then builds and executes the shell command for it.
 * CopyUniverse has to come before UseAct, which overwrites a package inside the copied tree.
 * Failed copies throw from std::filesystem, while a failed run shows only in the number Run
 * returns.
 */
#include "support/GameRunFolder.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace gamerun
{
void CopyUniverse(const std::string& universe, const KcTempFolder& folder)
{
    namespace fs = std::filesystem;
    fs::copy(universe, folder.Path(), fs::copy_options::recursive);
    // Empties the saves folder but keeps the folder itself.
    for (const auto& entry : fs::directory_iterator(folder.Path("saves"))) {
        fs::remove_all(entry.path());
    }
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        if (entry.path().filename().string().rfind("shot", 0) == 0) {
            fs::remove(entry.path());
        }
    }
}

void UseAct(const KcTempFolder& folder, const std::string& act, const std::string& events_folder,
            std::initializer_list<const char*> events)
{
    namespace fs = std::filesystem;
    fs::copy_file(act, folder.Path("resource/packages/qsampleact.pkg"), fs::copy_options::overwrite_existing);
    for (const char* script : events) {
        fs::copy_file(fs::path(events_folder) / script, folder.Path(script), fs::copy_options::overwrite_existing);
    }
}

std::string Command(const std::string& loader, const KcTempFolder& folder, const std::string& events, unsigned frames,
                    const std::string& prefix)
{
    // The quotes keep paths with spaces whole. The prefix stays unquoted so that it can be several
    // words, and env accepts an empty one.
    return "cd '" + folder.Path().string() + "' && exec env " + prefix + " '" + loader +
           "' -ac orrery2.qcGame --headless --step 33 --seed 1 --frames " + std::to_string(frames) + " --events " +
           events;
}

int Run(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // A game ended by a signal gives -1, because with Command's exec no shell remains to turn the
    // signal into an exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShotName(unsigned shot)
{
    char name[16];
    std::snprintf(name, sizeof name, "shot%04u.bmp", shot);
    return name;
}
}  // namespace gamerun
