/*
 * Gives each TempDir a uniquely named folder under the system's temporary directory and deletes it
 * with its contents when the object dies; small file, text and folder helpers for fixtures sit
 * beside it. A failed creation throws, while clean-up errors go into an ignored error code,
 * because an exception leaving the destructor would end the process.
 */
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fscv::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "fscv-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The program makes the folder of a file it opened its current one; a process left
    // in a removed folder fails every later look at it (the program's own at its exit).
    const std::string current = std::filesystem::current_path(ignored).string();
    // The test for '/' after the prefix keeps siblings out: for /tmp/fscv-test-a, the folder
    // /tmp/fscv-test-ab does not match.
    if (current.compare(0, m_path.size(), m_path) == 0
        && (current.size() == m_path.size() || current[m_path.size()] == '/'))
        std::filesystem::current_path(std::filesystem::path(m_path).parent_path(), ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace fscv::test
