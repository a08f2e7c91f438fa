#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "engine/resources/MemoryFile.h"
#include "engine/utils/Debug.h"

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

// A fresh folder under the system's temporary folder, removed with all it
// holds at the end of the test.
class KcTempFolder
{
public:
    KcTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarn-files-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        m_path = pattern;
    }
    ~KcTempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    std::string Path(const std::string& relative) const { return (m_path / relative).string(); }

    void WriteBytes(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path path = m_path / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string ReadBytes(const std::string& relative) const
    {
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool Exists(const std::string& relative) const { return std::filesystem::exists(m_path / relative); }

private:
    std::filesystem::path m_path;
};
