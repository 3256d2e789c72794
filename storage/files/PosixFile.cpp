/*
 * Wraps the POSIX calls that read, write, resize and flush regular files, and stores errno as the
 * object's last error. The open methods go through OpenWith, which first closes whatever the
 * object held; reads, writes and syncs on a closed object fail with EBADF. Both flush helpers
 * announce themselves to a process-wide listener, guarded by a mutex, before they sync. The
 * remaining functions serve files written under a temporary name: their mode, their creation and
 * the folder flush after a rename.
 */
#include "storage/files/PosixFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace fscv::files {

namespace {

std::mutex g_syncListenerMutex;
SyncListener g_syncListener;

void TellSyncListener(const SyncEvent& event)
{
    // The copy lets the listener run outside the lock, so it may itself call SetSyncListener
    // without a deadlock.
    SyncListener listener;
    {
        std::lock_guard<std::mutex> lock(g_syncListenerMutex);
        listener = g_syncListener;
    }
    if (listener)
        listener(event);
}

} // namespace

void SetSyncListener(SyncListener listener)
{
    std::lock_guard<std::mutex> lock(g_syncListenerMutex);
    g_syncListener = std::move(listener);
}

bool SyncFileData(int fd)
{
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    TellSyncListener(SyncEvent{fd, std::string()});
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

PosixFile::~PosixFile()
{
    Close();
}

bool PosixFile::OpenWith(const std::string& path, int flags, mode_t mode)
{
    Close();
    if (path.empty()) {
        m_lastError = ENOENT;
        return false;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        m_lastError = errno;
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        // Directories and devices are not data files.
        m_lastError = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return false;
    }
    // Reached only by a regular file. Each failure above leaves the object closed, since the old
    // descriptor was given up first.
    m_fd = fd;
    m_readOnly = (flags & O_ACCMODE) == O_RDONLY;
    m_lastError = 0;
    return true;
}

bool PosixFile::OpenReadWrite(const std::string& path, bool readOnlyFallback)
{
    if (OpenWith(path, O_RDWR, 0))
        return true;
    // Only a refusal over permissions or a read-only file system falls back; a missing file
    // (ENOENT) stays an error.
    const int error = m_lastError;
    if (readOnlyFallback && (error == EACCES || error == EROFS || error == EPERM))
        return OpenReadOnly(path);
    return false;
}

bool PosixFile::OpenReadOnly(const std::string& path)
{
    return OpenWith(path, O_RDONLY, 0);
}

bool PosixFile::Create(const std::string& path, mode_t mode)
{
    return OpenWith(path, O_RDWR | O_CREAT | O_TRUNC, mode);
}

bool PosixFile::Close()
{
    if (m_fd < 0)
        return true;
    // Not retried on EINTR: Linux frees the descriptor even then, and a second close could hit one
    // that another thread has just opened.
    const int result = ::close(m_fd);
    m_fd = -1;
    m_readOnly = false;
    if (result != 0) {
        m_lastError = errno;
        return false;
    }
    return true;
}

std::string PosixFile::LastErrorText() const
{
    if (m_lastError == 0)
        return "no error";
    return std::strerror(m_lastError);
}

long long PosixFile::ReadSomeAt(uint64_t offset, void* buffer, size_t n)
{
    if (m_fd < 0) {
        m_lastError = EBADF;
        return -1;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(m_fd, out + done, n - done, off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            return -1;
        }
        // End of the file: 100 bytes asked for at offset 950 of a 1000-byte file give 50, then 0,
        // and 50 is returned.
        if (got == 0)
            break;
        done += size_t(got);
    }
    return (long long)done;
}

bool PosixFile::ReadAt(uint64_t offset, void* buffer, size_t n)
{
    const long long got = ReadSomeAt(offset, buffer, n);
    if (got < 0)
        return false;
    if (size_t(got) != n) {
        // Zero tells a file that ended early from a read error, which keeps its errno.
        m_lastError = 0;
        return false;
    }
    return true;
}

bool PosixFile::WriteAt(uint64_t offset, const void* buffer, size_t n)
{
    if (m_fd < 0) {
        m_lastError = EBADF;
        return false;
    }
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        const ssize_t put = ::pwrite(m_fd, in + done, n - done, off_t(offset + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            return false;
        }
        // No progress and no errno: reported as a full disk, which also keeps the loop from
        // spinning.
        if (put == 0) {
            m_lastError = ENOSPC;
            return false;
        }
        done += size_t(put);
    }
    return true;
}

bool PosixFile::Size(uint64_t* size)
{
    struct stat info;
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) {
        m_lastError = m_fd < 0 ? EBADF : errno;
        return false;
    }
    *size = uint64_t(info.st_size);
    return true;
}

bool PosixFile::Truncate(uint64_t size)
{
    if (m_fd < 0 || ::ftruncate(m_fd, off_t(size)) != 0) {
        m_lastError = m_fd < 0 ? EBADF : errno;
        return false;
    }
    return true;
}

bool PosixFile::Sync()
{
    if (m_fd < 0 || !SyncFileData(m_fd)) {
        m_lastError = m_fd < 0 ? EBADF : errno;
        return false;
    }
    return true;
}

bool SyncParentFolder(const std::string& path)
{
    // "/data/a.txt" gives "/data", "/a.txt" gives "/" and a bare "a.txt" gives ".".
    const size_t slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    TellSyncListener(SyncEvent{-1, folder});
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

mode_t DefaultFileMode()
{
    // The umask read without changing it (umask() would race with other threads
    // creating files).
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "Umask:", 6) == 0) {
                // The field is octal: 0027 gives 0666 & ~0027 = 0640. When the line cannot be
                // read, 022 stands and gives 0644.
                mask = mode_t(std::strtoul(line + 6, nullptr, 8) & 0777);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

std::string MakeFileBeside(const std::string& path, mode_t mode)
{
    // The name differs only in its suffix, so the file lands in the same folder and a later rename
    // need not cross file systems.
    std::string name = path + ".partial-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return std::string();
    // mkostemp creates the file as 0600; fchmod then sets the mode exactly, without the umask
    // being applied again.
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.c_str());
        errno = error;
        return std::string();
    }
    ::close(fd);
    return name;
}

} // namespace fscv::files
