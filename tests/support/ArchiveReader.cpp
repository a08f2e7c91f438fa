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
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

std::string DecodeFileArchive(const std::string& bytes, const std::string& items)
{
    std::string path = (std::filesystem::temp_directory_path() / "tarn-archive-XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        return "cannot make a temporary file";
    }
    const bool written = WriteAll(fd, bytes);
    close(fd);
    const std::string output =
        written ? RunSupportScript("archive_reader.py", "'" + path + "' " + items) : "cannot write " + path;
    unlink(path.c_str());
    return output;
}
