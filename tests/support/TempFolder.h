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

    // Creates the file (and its folders) with the given content.
    void Write(const std::filesystem::path& relative, const std::string& content = "") const;
    // Creates the folder and its parents.
    void MakeFolder(const std::filesystem::path& relative) const;

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};
