/*
 * Builds a file under a temporary name and renames it over the target only once the data is
 * written, synced and closed, so until then the old file stays as it was. Begin opens the
 * temporary, Append gathers bytes in a buffer, WriteAt patches at an offset and Commit finishes
 * the job. The first failure sticks in m_failed and m_error: later writes are refused and Commit
 * discards the temporary, as the destructor does for an export never committed.
 */
#include "storage/files/ReplacingFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace fscv::files {
namespace {

constexpr size_t kBufferLimit = 1 << 20;

// A replaced file keeps its permissions; a new one gets what fopen would give.
mode_t ModeFor(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    return DefaultFileMode();
}

} // namespace

ReplacingFileWriter::~ReplacingFileWriter()
{
    Abandon();
}

bool ReplacingFileWriter::FailWith(const std::string& action)
{
    if (!m_failed) {
        m_failed = true;
        m_error =
            action + ": " + (m_file.LastError() ? m_file.LastErrorText() : std::string("failed"));
    }
    return false;
}

bool ReplacingFileWriter::Begin(const std::string& path)
{
    // Drops an unfinished earlier export, whose temporary would be left behind once
    // m_temporaryPath is overwritten.
    Abandon();
    m_path = path;
    m_failed = false;
    m_error.clear();
    m_buffer.clear();
    m_appendOffset = 0;
    if (path.empty()) {
        m_failed = true;
        m_error = "no file name given";
        return false;
    }
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        m_failed = true;
        m_error = "\"" + path + "\" is a folder";
        return false;
    }
    const std::string name = MakeFileBeside(path, ModeFor(path));
    if (name.empty()) {
        m_failed = true;
        m_error = "cannot create \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    m_temporaryPath = name;
    if (!m_file.OpenReadWrite(m_temporaryPath, false)) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
        return FailWith("cannot create \"" + path + "\"");
    }
    return true;
}

bool ReplacingFileWriter::Flush()
{
    if (m_buffer.empty())
        return true;
    if (!m_file.WriteAt(m_appendOffset, m_buffer.data(), m_buffer.size()))
        return FailWith("cannot write \"" + m_path + "\"");
    m_appendOffset += m_buffer.size();
    m_buffer.clear();
    return true;
}

bool ReplacingFileWriter::Append(const void* data, size_t n)
{
    if (m_failed || !m_file.IsOpen())
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_buffer.insert(m_buffer.end(), bytes, bytes + n);
    // Checked after the insert, so one large Append goes out whole. Below 1 MiB the bytes only
    // wait here, and a full disk shows at a later flush.
    if (m_buffer.size() >= kBufferLimit)
        return Flush();
    return true;
}

bool ReplacingFileWriter::WriteAt(uint64_t offset, const void* data, size_t n)
{
    // Buffered bytes go first, or a later flush could write them over this patch.
    if (m_failed || !m_file.IsOpen() || !Flush())
        return false;
    if (!m_file.WriteAt(offset, data, n))
        return FailWith("cannot write \"" + m_path + "\"");
    // After 1000 appended bytes, 4 bytes at 0 leave the append position at 1000; 100 bytes at 950
    // move it to 1050.
    if (offset + n > m_appendOffset)
        m_appendOffset = offset + n;
    return true;
}

bool ReplacingFileWriter::Commit()
{
    if (!m_file.IsOpen()) {
        Abandon();
        return false;
    }
    // The sync comes before the rename, so that a power cut does not leave the final name on data
    // that never reached the disk. A failed Flush has already recorded its own error.
    if (!m_failed && Flush() && !m_file.Sync())
        FailWith("cannot flush \"" + m_path + "\" to disk");
    if (!m_failed && !m_file.Close())
        FailWith("cannot close \"" + m_path + "\"");
    if (m_failed) {
        Abandon();
        return false;
    }
    if (::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
        m_failed = true;
        m_error = "cannot put \"" + m_path + "\" in place: " + std::strerror(errno);
        Abandon();
        return false;
    }
    // The temporary name is gone after the rename; clearing it keeps Abandon from trying to unlink
    // it.
    m_temporaryPath.clear();
    SyncParentFolder(m_path);
    return true;
}

// Leaves m_failed and m_error alone, so the reason outlasts a failed Commit.
void ReplacingFileWriter::Abandon()
{
    m_file.Close();
    m_buffer.clear();
    if (!m_temporaryPath.empty()) {
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}

bool ReplaceFileWith(const std::string& path, const void* data, size_t n, std::string* error)
{
    ReplacingFileWriter writer;
    if (writer.Begin(path) && writer.Append(data, n) && writer.Commit())
        return true;
    if (error != nullptr)
        *error = writer.GetError();
    return false;
}

} // namespace fscv::files
