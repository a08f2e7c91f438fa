/*
 * Makes a uniquely named folder, offers file operations relative to it, and on destruction first
 * leaves it and then deletes it.
 */
#include "support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

KcTempFolder::KcTempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "tarn-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, so the pattern becomes the path. On failure m_path stays
    // empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

KcTempFolder::~KcTempFolder()
{
    // The overloads that take an error code keep the destructor from throwing.
    std::error_code ignored;
    if (!m_previous.empty())
        fs::current_path(m_previous, ignored);
    if (!m_path.empty())
        fs::remove_all(m_path, ignored);
}

void KcTempFolder::Enter()
{
    // Recorded once: a second call would otherwise store the temporary folder itself as the place
    // to return to.
    if (m_previous.empty())
        m_previous = fs::current_path();
    fs::current_path(m_path);
}

void KcTempFolder::Write(const fs::path& relative, const std::string& content) const
{
    fs::path file = m_path / relative;
    fs::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so the file is complete on return.
    std::ofstream(file, std::ios::binary) << content;
}

void KcTempFolder::MakeFolder(const fs::path& relative) const
{
    fs::create_directories(m_path / relative);
}

std::string KcTempFolder::ReadBytes(const std::string& relative) const
{
    std::ifstream in(m_path / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
