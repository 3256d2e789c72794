/*
 * Carries bytes over one end of a Unix stream socket pair through the IOConnection interface.
 * Reads return at once with what has arrived, while writes block until the data is taken or
 * sending fails. m_fd is mirrored in m_handle and the open state, so code that opens or closes
 * must change the three together. A hang-up by the far end is noticed in BytesAvailable, not in
 * Read.
 */
#include "tests/support/SocketPairConnection.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fscv::test {

bool MakeSocketPair(int* nearEnd, int* farEnd)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    *nearEnd = fds[0];
    *farEnd = fds[1];
    return true;
}

SocketPairConnection::SocketPairConnection(int nearEnd, const std::string& name)
    : IOConnection(-1),
      m_fd(nearEnd)
{
    SerialIOConnectionSettings settings(name);
    StoreSettingsClone(&settings);
    m_handle.store(m_fd);
    SetOpenState(m_fd >= 0);
}

SocketPairConnection::~SocketPairConnection()
{
    Close();
}

bool SocketPairConnection::Open(const IOConnectionSettings*)
{
    return false;
}

bool SocketPairConnection::IsOpen()
{
    return m_open.load();
}

uint32_t SocketPairConnection::BytesAvailable()
{
    rzMutexLocker lock(m_lock);
    if (m_fd < 0)
        return 0;
    int count = 0;
    if (ioctl(m_fd, FIONREAD, &count) != 0) {
        SetError(errno);
        return 0;
    }
    // No waiting bytes means an idle peer or a closed one: recv gives -1 for the idle one and 0
    // for the closed one. Peeking leaves a byte that arrives in between for the next Read.
    if (count == 0) {
        // A closed peer reads as end of file.
        char probe;
        if (recv(m_fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
            ::close(m_fd);
            m_fd = -1;
            m_handle.store(-1);
            SetOpenState(false);
        }
    }
    return count > 0 ? static_cast<uint32_t>(count) : 0;
}

int16_t SocketPairConnection::ReadByte()
{
    uint8_t byte;
    // The wider result type keeps data apart from no data: byte 0xFF returns 255, while -1 means
    // nothing was read.
    return Read(&byte, 1) == 1 ? byte : -1;
}

uint32_t SocketPairConnection::Read(uint8_t* buffer, uint32_t max)
{
    rzMutexLocker lock(m_lock);
    if (m_fd < 0 || !buffer || max == 0)
        return 0;
    ssize_t got = recv(m_fd, buffer, max, MSG_DONTWAIT);
    if (got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            SetError(errno);
        return 0;
    }
    return static_cast<uint32_t>(got);
}

bool SocketPairConnection::IsValid()
{
    rzMutexLocker lock(m_lock);
    return m_fd >= 0;
}

bool SocketPairConnection::WriteByte(uint8_t byte)
{
    return Write(&byte, 1) == 1;
}

uint32_t SocketPairConnection::Write(const void* data, uint32_t count)
{
    rzMutexLocker lock(m_lock);
    ++writeCount;
    if (m_fd < 0) {
        SetError(-1);
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t written = 0;
    while (written < count) {
        // A send may take only part of the data: after 4 of 10 bytes, the next pass sends 6 from
        // offset 4. MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that
        // could end the process.
        ssize_t sent = send(m_fd, bytes + written, count - written, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            SetError(errno);
            break;
        }
        written += static_cast<uint32_t>(sent);
    }
    return written;
}

bool SocketPairConnection::Close()
{
    rzMutexLocker lock(m_lock);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_handle.store(-1);
    SetOpenState(false);
    return true;
}

bool SocketPairConnection::Reconnect()
{
    rzMutexLocker lock(m_lock);
    ++reconnectCount;
    // Close takes m_lock again on this thread, so the lock has to be recursive. reopen runs with
    // it held too.
    Close();
    const int fd = reopen ? reopen() : -1;
    if (fd < 0)
        return false;
    m_fd = fd;
    m_handle.store(fd);
    SetOpenState(true);
    return true;
}

std::string SocketPairConnection::GetErrorText()
{
    const int32_t code = GetLastErrorCode();
    return code == -1 ? std::string("Invalid Handle") : std::string(std::strerror(code));
}

} // namespace fscv::test
