/*
 * Carries a disk flush from the code that asks for it to the code that can wait for it.
 * Construction duplicates the descriptor, a move hands over that duplicate together with the due
 * flag, and Run flushes the file and then its folder. A run, an overwrite and destruction all end
 * in Release, so an object dropped before Run closes its duplicate without syncing.
 */
#include "storage/files/PendingSync.h"

#include "storage/files/PosixFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace fscv::files {

PendingSync::PendingSync(int fd, std::string folderOf)
    : m_folderOf(std::move(folderOf)),
      m_due(true)
{
    if (fd < 0)
        return;
    m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0)
        m_dupError = errno;
}

PendingSync::~PendingSync()
{
    Release();
}

// The source is left with -1 and not due, so the duplicate is closed only once.
PendingSync::PendingSync(PendingSync&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_dupError(other.m_dupError),
      m_folderOf(std::move(other.m_folderOf)),
      m_due(std::exchange(other.m_due, false))
{}

PendingSync& PendingSync::operator=(PendingSync&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = std::exchange(other.m_fd, -1);
        m_dupError = other.m_dupError;
        m_folderOf = std::move(other.m_folderOf);
        m_due = std::exchange(other.m_due, false);
    }
    return *this;
}

void PendingSync::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_due = false;
}

bool PendingSync::Run(std::string* errorText)
{
    if (!m_due)
        return true;
    // A failed duplication surfaces here, and it also skips the folder step.
    int error = m_dupError;
    if (m_fd >= 0 && !SyncFileData(m_fd))
        error = errno;
    // The data before the name that reaches it.
    if (error == 0 && !m_folderOf.empty() && !SyncParentFolder(m_folderOf))
        error = errno ? errno : EIO;
    Release();
    if (error != 0 && errorText)
        *errorText = std::string("cannot flush to the disk: ") + std::strerror(error);
    return error == 0;
}

} // namespace fscv::files
