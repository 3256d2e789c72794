#pragma once
// A scoped temporary folder: made fresh for a test, removed with everything in it.

#include <string>
#include <vector>

namespace fscv::test {

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // The full path of a file inside the folder.
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Whole-file helpers for fixtures.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
// The names in a folder, sorted; empty for a folder that cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);

} // namespace fscv::test
