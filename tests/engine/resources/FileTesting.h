#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/resources/MemoryFile.h"
#include "engine/utils/Debug.h"
#include "support/TempFolder.h"

// The open modes the file tests use.
inline constexpr unsigned read_mode = KiFile::mode_read;
inline constexpr unsigned write_mode = KiFile::mode_write;
inline constexpr unsigned append_mode = KiFile::mode_write | KiFile::mode_append;

// True when the shell command exits with status 0.
inline bool KShellSucceeds(const std::string& command)
{
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The text single-quoted for the shell.
inline std::string KShellQuoted(const std::string& text)
{
    return "'" + text + "'";
}

// Shows what a memory file opened for writing holds.
class KcInspectedMemoryFile : public KcMemoryFile
{
public:
    std::string Content() const
    {
        return IsOpen() ? std::string(reinterpret_cast<const char*>(Buffer()), Size()) : std::string();
    }
};

// A memory file opened for reading over bytes that it keeps alive.
class KcMemoryFileOver
{
public:
    explicit KcMemoryFileOver(std::string bytes) : m_bytes(std::move(bytes))
    {
        EXPECT_TRUE(m_file.Open(m_bytes.data(), KiFile::mode_read, static_cast<unsigned>(m_bytes.size()), false));
    }
    KcMemoryFile& File() { return m_file; }

private:
    std::string m_bytes;
    KcMemoryFile m_file;
};

// Clears the last error first, so that a test sees only what the call
// recorded.
template<class F>
unsigned ErrorOf(F&& call)
{
    KDebugLastError();
    call();
    return KDebugLastError();
}
