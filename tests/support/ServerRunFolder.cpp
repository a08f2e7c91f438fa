/*
 * Prepares a folder in which a dedicated server can run, and finds out which port it took. The
 * settings file is read from the universe, edited as text and written into the folder, so the
 * universe's own copy stays unchanged. Ports are set by inserting lines after known address
 * settings, and the hosted port is read back from the server's log.
 */
#include "support/ServerRunFolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/UdpTestSocket.h"

namespace
{
// The line after the setting's, ended as the file's lines are.
void AddAfter(std::string& config, const std::string& setting, const std::string& line)
{
    // A missing setting makes the inner find return npos, from which no line end is found either,
    // so the text stays as it is.
    const std::size_t end = config.find('\n', config.find(setting));
    if (end != std::string::npos) {
        config.insert(end + 1, line + (end > 0 && config[end - 1] == '\r' ? "\r\n" : "\n"));
    }
}
}  // namespace

void KMakeServerRunFolder(const KcTempFolder& folder, const std::string& universe, const std::string& replaced,
                          const std::string& replacement, const std::string& extra)
{
    // The resources are linked, not copied, so the server reads the universe's own files.
    std::filesystem::create_directory_symlink(std::filesystem::path(universe) / "resource", folder.Path() / "resource");
    std::ifstream file(std::filesystem::path(universe) / "tarn.ini");
    std::stringstream text;
    text << file.rdbuf();
    std::string config = text.str();
    if (!replaced.empty()) {
        const std::size_t at = config.find(replaced);
        if (at != std::string::npos) {
            config.replace(at, replaced.size(), replacement);
        }
    }
    AddAfter(config, "bind_address = 127.0.0.1", "game_port = 0");
    AddAfter(config, "query_address = 127.0.0.1", "query_port = 0");
    folder.Write("tarn.ini", config + extra);
}

unsigned KHostedPort(const KcTempFolder& folder, const std::string& session)
{
    const std::string log = folder.Exists("tarn.log") ? folder.ReadBytes("tarn.log") : std::string();
    const std::string marker = "Hosting \"" + session + "\" on port ";
    // The search runs from the end, so after several hostings the latest port counts; stoul stops
    // at the first character after the digits.
    const std::size_t at = log.rfind(marker);
    return at == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(log.substr(at + marker.size())));
}

int KFreeGamePort()
{
    // The probe holds the port only until this function returns, which leaves it free for the game
    // to bind.
    const KcUdpTestSocket probe;
    return probe.Port();
}

void KSetGamePort(const KcTempFolder& folder, int port)
{
    std::string config = folder.ReadBytes("tarn.ini");
    AddAfter(config, "bind_address = 127.0.0.1", "game_port = " + std::to_string(port));
    folder.Write("tarn.ini", config);
}
