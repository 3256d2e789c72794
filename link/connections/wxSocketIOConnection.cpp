/*
 * Moves bytes over one IPv4 TCP socket, opened here or handed in through Attach. Open connects to
 * the host, or listens when m_server is set; a listening socket carries no data, so the transfer
 * methods turn it away. Reading, peeking and counting go through Receive. When Receive or Write
 * finds the link broken, m_connected is cleared but the descriptor stays until Close. Socket
 * errors are translated to the class's own codes before they are stored. Locking methods call one
 * another, so m_lock has to be re-entrant.
 */
#include "link/connections/wxSocketIOConnection.h"

#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <sys/socket.h>

namespace {

constexpr intptr_t kNoHandle = -1;

// Several errno values share one code, and those without a case become IOError, among them
// ECONNREFUSED and ECONNRESET.
int ToolkitSocketError(int errorNumber)
{
    switch (errorNumber) {
    case EAGAIN:
        return wxSocketIOConnection::WouldBlock;
    case ETIMEDOUT:
        return wxSocketIOConnection::TimedOut;
    case ENOMEM:
    case ENOBUFS:
        return wxSocketIOConnection::MemoryExhausted;
    case EBADF:
    case ENOTSOCK:
        return wxSocketIOConnection::InvalidSocket;
    case EINVAL:
    case EOPNOTSUPP:
    case ENOTCONN:
        return wxSocketIOConnection::InvalidOperation;
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
        return wxSocketIOConnection::InvalidAddress;
    case kSocketHostNotFound:
    case kSocketHostTryAgain:
    case kSocketHostNoRecovery:
    case kSocketHostNoAddress:
        return wxSocketIOConnection::NoHost;
    default:
        return wxSocketIOConnection::IOError;
    }
}

// The code is the index, so the order of the texts must follow the numbers of the codes: 7 gives
// "Operation would block", while 10 or a negative code gives "Unknown Error".
const char* SocketErrorText(int code)
{
    static const char* const kTexts[] = {
        "NULL socket",
        "Invalid operation",
        "I/O error",
        "Invalid address",
        "Invalid socket (uninitialized)",
        "No corressponding host",
        "Invalid port",
        "Operation would block",
        "Operation timed out",
        "Memory exhausted",
    };
    return code >= 0 && code < 10 ? kTexts[code] : "Unknown Error";
}

} // namespace

wxSocketIOConnection::wxSocketIOConnection(const IOConnectionSettings* settings)
    : IOConnection(kNoHandle)
{
    Open(settings);
}

wxSocketIOConnection::~wxSocketIOConnection()
{
    Close();
}

bool wxSocketIOConnection::HasSocket()
{
    if (m_socket >= 0)
        return true;
    SetError(NoSocket);
    return false;
}

// Only WouldBlock leaves the error flag alone; a timeout does raise an error here.
void wxSocketIOConnection::RecordSocketError(int errorNumber)
{
    int code = ToolkitSocketError(errorNumber);
    if (code == WouldBlock)
        SetLastErrorCode(code); // an empty socket is not an error
    else
        SetError(code);
}

// Leaves m_socket in place, so later calls still find a socket but move no data until Close or
// Open. An error number of 0 keeps the last stored error.
void wxSocketIOConnection::LoseConnection(int errorNumber)
{
    if (errorNumber != 0)
        RecordSocketError(errorNumber);
    m_connected = false;
    SetOpenState(false);
}

bool wxSocketIOConnection::Open(const IOConnectionSettings* settings)
{
    if (!settings || settings->GetType() != IOConnectionType_TCP)
        return false;
    const auto* tcp = static_cast<const wxSocketIOConnectionSettings*>(settings);
    // Checked before the lock and before the old socket goes, so unusable settings leave a running
    // connection as it was.
    if (tcp->GetHost().empty() || tcp->GetPort() == 0)
        return false;

    rzMutexLocker lock(m_lock);
    StoreSettingsClone(settings);
    if (tcp != &m_settings)
        m_settings = *tcp;
    // Any earlier socket goes, also one whose connect failed.
    if (m_socket >= 0)
        Close();

    in_addr address{};
    int error = 0;
    // A server listens on all local interfaces; the host is not looked up, though it may not be
    // empty.
    if (m_server) {
        address.s_addr = htonl(INADDR_ANY);
    } else if (!SocketResolveIPv4(m_settings.GetHost(), address, error)) {
        RecordSocketError(error);
        return false;
    }
    sockaddr_in peer = SocketAddress(address, m_settings.GetPort());
    // Runs with m_lock held, so calls from other threads that need the lock wait until the attempt
    // ends; kConnectTimeoutMs is the limit given for connecting.
    int fd = m_server ? TcpListen(peer, 4, error) : TcpConnect(peer, kConnectTimeoutMs, error);
    if (fd < 0) {
        RecordSocketError(error);
        return false;
    }
    m_socket = fd;
    m_ownsSocket = true;
    // Set for a listening socket as well, which is why the transfer methods test m_server
    // separately.
    m_connected = true;
    m_handle.store(fd);
    SetOpenState(true);
    return true;
}

bool wxSocketIOConnection::Attach(int socket, bool server)
{
    if (socket < 0)
        return false;
    rzMutexLocker lock(m_lock);
    // Must come before m_server changes, because Close decides by the old value whether to shut
    // the stream down.
    if (m_socket >= 0)
        Close();
    m_socket = socket;
    m_server = server;
    m_ownsSocket = false;
    m_connected = true;
    m_handle.store(socket);
    SetOpenState(true);

    sockaddr_in address{};
    socklen_t length = sizeof address;
    // A listening socket has no peer, so its own address is taken. The settings then describe the
    // attached socket for GetErrorText and Reconnect; if the query fails they stay as they were
    // and the attach still succeeds.
    int found = server ? getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length)
                       : getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length);
    if (found == 0) {
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        m_settings = wxSocketIOConnectionSettings(text, ntohs(address.sin_port));
    }
    return true;
}

uint32_t wxSocketIOConnection::Receive(uint8_t* buffer, uint32_t max, bool peek)
{
    rzMutexLocker lock(m_lock);
    // A max of 0 must stop here: a receive of no bytes returns 0, which would be taken below for
    // the end of the stream.
    if (!HasSocket() || m_server || !m_connected || !buffer || max == 0)
        return 0;
    int error = 0;
    long n = SocketReceive(m_socket, buffer, max, peek, error);
    if (n > 0)
        return static_cast<uint32_t>(n);
    if (n == 0)
        LoseConnection(0); // the end of the peer's stream: an orderly close, no error
    else if (error == EAGAIN)
        RecordSocketError(error);
    else
        LoseConnection(error);
    return 0;
}

// After the peer has closed, a socket stays readable for good, so a wait on it would return at
// once each time; a lost connection therefore offers no descriptor.
int wxSocketIOConnection::InputDescriptor()
{
    if (m_socket < 0 || m_server || !m_connected)
        return kNoInput;
    return m_socket;
}

// Peeks into m_peekBuffer, so the answer never exceeds kPeekCapacity, and a full buffer means at
// least that many bytes. Such a poll also notices that the peer has closed.
uint32_t wxSocketIOConnection::BytesAvailable()
{
    return Receive(m_peekBuffer, kPeekCapacity, true);
}

uint32_t wxSocketIOConnection::Read(uint8_t* buffer, uint32_t max)
{
    return Receive(buffer, max, false);
}

int16_t wxSocketIOConnection::ReadByte()
{
    uint8_t byte = 0;
    return Read(&byte, 1) == 1 ? static_cast<int16_t>(byte) : static_cast<int16_t>(-1);
}

uint32_t wxSocketIOConnection::Write(const void* data, uint32_t count)
{
    rzMutexLocker lock(m_lock);
    if (!HasSocket())
        return 0;
    if (m_server || !m_connected) {
        // Both errno values become InvalidOperation.
        RecordSocketError(m_server ? EOPNOTSUPP : ENOTCONN);
        return 0;
    }
    // Tested after the state of the link, so an empty write on a lost connection still records an
    // error.
    if (!data || count == 0)
        return 0;
    size_t written = 0;
    int error = 0;
    // Part of the data may have gone out before the failure: if 60 of 100 bytes were sent when the
    // time ran out, 60 is returned and the connection stays up, so the caller can send the rest.
    // Other errors end the connection.
    if (!SocketSendAll(m_socket, data, count, m_writeTimeout, written, error)) {
        if (error == ETIMEDOUT)
            RecordSocketError(error);
        else
            LoseConnection(error);
    }
    return static_cast<uint32_t>(written);
}

bool wxSocketIOConnection::WriteByte(uint8_t byte)
{
    return Write(&byte, 1) == 1;
}

bool wxSocketIOConnection::Close()
{
    rzMutexLocker lock(m_lock);
    if (m_socket < 0)
        return false;
    int ignored = 0;
    ReleaseInputWaiter();
    // Ends the stream in both directions; a listening socket has none to end.
    if (!m_server)
        shutdown(m_socket, SHUT_RDWR);
    SocketClose(m_socket, ignored);
    m_socket = -1;
    m_connected = false;
    m_handle.store(kNoHandle);
    SetOpenState(false);
    return true;
}

// m_server is kept, so a server listens again instead of connecting. With no socket at the start
// the result is false even if the new one opened.
bool wxSocketIOConnection::Reconnect()
{
    rzMutexLocker lock(m_lock);
    bool closed = Close();
    bool opened = Open(&m_settings);
    return closed && opened;
}

std::string wxSocketIOConnection::GetErrorText()
{
    rzMutexLocker lock(m_lock);
    // A stored WouldBlock does not raise the flag, so an empty socket reads "No Error". Otherwise
    // code 8 on port 4001 ends in " 4001: Error #8: Operation timed out".
    if (!HasError())
        return "No Error";
    char prefix[64];
    int code = m_lastError.load();
    std::snprintf(prefix, sizeof prefix, " %d: Error #%d: ", m_settings.GetPort(), code);
    return "wxSocket " + m_settings.GetHost() + prefix + SocketErrorText(code);
}
