#pragma once

#include <filesystem>
#include <string>

// A fresh folder under the system's temporary folder, removed with all its
// content when the object goes. Enter() makes it the current directory until
// then.
class KcTempFolder
{
public:
    KcTempFolder();
    ~KcTempFolder();
    KcTempFolder(const KcTempFolder&) = delete;
    KcTempFolder& operator=(const KcTempFolder&) = delete;

    void Enter();
    const std::filesystem::path& Path() const { return m_path; }
    std::string Path(const std::string& relative) const { return (m_path / relative).string(); }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(m_path / relative); }

    // Creates the file (and its folders) with the given content.
    void Write(const std::filesystem::path& relative, const std::string& content = "") const;
    void WriteBytes(const std::string& relative, const std::string& bytes) const { Write(relative, bytes); }
    std::string ReadBytes(const std::string& relative) const;
    // Creates the folder and its parents.
    void MakeFolder(const std::filesystem::path& relative) const;

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};
