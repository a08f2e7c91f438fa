/*
 * Passes archive bytes to the support script through a temporary file and returns the script's
 * output. The two public functions prepare the options and items, and Decode handles the file and
 * the run. Its own failures come back as text in the same string.
 */
#include "ArchiveReader.h"

#include "SupportScript.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    // write may take fewer bytes than asked, so each turn continues after those already written.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Decode(const std::string& bytes, const std::string& options, const std::string& items)
{
    // Not const, because mkstemp replaces the X's in place with the name it chose.
    std::string path = (std::filesystem::temp_directory_path() / "tarn-archive-XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        return "cannot make a temporary file";
    }
    const bool written = WriteAll(fd, bytes);
    close(fd);
    // Options must end in a space, as "--wire " does, since the quoted path follows directly.
    const std::string output =
        written ? RunSupportScript("archive_reader.py", options + "'" + path + "' " + items) : "cannot write " + path;
    unlink(path.c_str());
    return output;
}
}  // namespace

std::string DecodeFileArchive(const std::string& bytes, const std::string& items)
{
    return Decode(bytes, "", items);
}

std::string DecodeWireMessages(const std::vector<std::pair<unsigned, std::string>>& messages)
{
    std::string bytes;
    std::string items;
    for (const auto& [id, stored] : messages) {
        char item[32];
        std::snprintf(item, sizeof item, " message:0x%X", id);
        items += item;
        bytes += stored;
    }
    return Decode(bytes, "--wire ", items);
}
