#pragma once
// A file descriptor owned by one object, with whole-buffer positional reads and
// writes. Short transfers and interrupted calls are retried; a transfer that
// cannot complete reports false and keeps errno in LastError().
//
// Thread safety: NOT thread safe; one owner uses it at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace fscv::files {

class PosixFile
{
public:
    PosixFile() = default;
    ~PosixFile();
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    // Opens for reading and writing; when that is refused and readOnlyFallback is
    // set, opens for reading only (review of files on read-only media).
    bool OpenReadWrite(const std::string& path, bool readOnlyFallback);
    bool OpenReadOnly(const std::string& path);
    // Creates or truncates, then keeps the file open for reading and writing.
    bool Create(const std::string& path, mode_t mode);
    bool Close();

    bool IsOpen() const { return m_fd >= 0; }
    bool IsReadOnly() const { return m_readOnly; }
    int Descriptor() const { return m_fd; }
    int LastError() const { return m_lastError; }
    std::string LastErrorText() const;

    // Reads exactly n bytes at offset; false on an error or the end of the file.
    bool ReadAt(uint64_t offset, void* buffer, size_t n);
    // Reads up to n bytes at offset; the count read, or -1 on an error.
    long long ReadSomeAt(uint64_t offset, void* buffer, size_t n);
    // Writes exactly n bytes at offset; false when any byte could not be written.
    bool WriteAt(uint64_t offset, const void* buffer, size_t n);
    bool Size(uint64_t* size);
    bool Truncate(uint64_t size);
    bool Sync();

private:
    bool OpenWith(const std::string& path, int flags, mode_t mode);

    int m_fd = -1;
    bool m_readOnly = false;
    int m_lastError = 0;
};

// Forces what was written to a file to the disk (fdatasync: its bytes and the
// size that reaches them). False with errno when the disk did not take them.
bool SyncFileData(int fd);
// Flushes the folder entry of a file that was just created or renamed, so that
// the name survives a power loss too. False when the folder cannot be flushed.
bool SyncParentFolder(const std::string& path);

// A sync about to run: the descriptor of a data sync (-1 for a folder) or the
// path of the folder. Tests watch the syncs through a listener, since their
// effect shows only after a power cut.
struct SyncEvent
{
    int fd = -1;
    std::string folder;
};
using SyncListener = std::function<void(const SyncEvent&)>;
// Called (from the syncing thread) before every sync; null for none.
void SetSyncListener(SyncListener listener);

// The permissions open() gives a new file: 0666 less the process umask.
mode_t DefaultFileMode();
// Makes a new, empty file beside path ("<path>.partial-XXXXXX") with the mode, for
// a file that takes the path only once it is whole. Its name, or empty (errno
// says why).
std::string MakeFileBeside(const std::string& path, mode_t mode);

} // namespace fscv::files
