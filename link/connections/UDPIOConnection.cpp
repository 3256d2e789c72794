/*
 * Moves bytes over one IPv4 datagram socket. Open copies the settings and lets the helper of their
 * mode bind the socket and fix m_destination, where Write then sends. Input takes two ways: Read
 * receives straight into the caller's buffer, while ReadByte parks a whole datagram in m_pending
 * and deals it out, so Read and BytesAvailable look at that remainder first. Failures are stored
 * as errno-like codes, which the tables at the end turn into text by way of Winsock numbers.
 * Locking methods call one another, as Reconnect calls Close and Open, so m_lock has to be
 * re-entrant.
 */
#include "link/connections/UDPIOConnection.h"

#include "platform/Sockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>

namespace {

// What m_handle holds while there is no socket.
constexpr intptr_t kNoHandle = -1;
// More than the largest UDP payload over IPv4 (65507 bytes), so FetchDatagram never cuts a
// datagram.
constexpr size_t kLargestDatagram = 65536;
// Empty datagrams skipped by one BytesAvailable before it gives up for this poll.
constexpr int kEmptyDatagramsPerPoll = 64;
// On Linux EAGAIN is 11 too, so WinsockCodeOf has one label for both; a second one for EAGAIN
// would be a duplicate case.
constexpr int kWouldBlockCode = UDPIOConnection::kWouldBlock;

} // namespace

// The result of Open is not passed on: after a failure the object exists without a socket, and
// IsValid returns false.
UDPIOConnection::UDPIOConnection(const IOConnectionSettings* settings) : IOConnection(kNoHandle)
{
    Open(settings);
}

UDPIOConnection::~UDPIOConnection()
{
    // CloseSocket rather than Close, as it accepts a missing socket without recording an error.
    rzMutexLocker lock(m_lock);
    CloseSocket();
}

// Folds the three codes into one, so a timeout (110 on Linux) is stored as 11. Both EAGAIN and
// EWOULDBLOCK are tested because POSIX lets them differ.
void UDPIOConnection::RecordError(int errorNumber)
{
    SetError(errorNumber == EAGAIN || errorNumber == EWOULDBLOCK || errorNumber == ETIMEDOUT
                 ? kWouldBlock
                 : errorNumber);
}

void UDPIOConnection::RecordTransferError(int errorNumber)
{
    if (errorNumber == EAGAIN || errorNumber == EWOULDBLOCK || errorNumber == ETIMEDOUT)
        SetLastErrorCode(kWouldBlock); // nothing to read now is no error
    else
        RecordError(errorNumber);
}

// Not a plain query: without a socket it records -1, which GetErrorText shows as "Invalid Socket".
// IsValid tests m_socket itself and so leaves the last error alone.
bool UDPIOConnection::HasSocket()
{
    if (m_socket >= 0)
        return true;
    SetError(-1);
    return false;
}

// Brings the object back to the state without a socket, also when there is none. The caller holds
// m_lock. The stored error code is not touched here, which lets Open clean up after a failed step
// and still report it.
void UDPIOConnection::CloseSocket()
{
    // Comes while the descriptor is still open: once it is closed, the system may give the same
    // number to another file or socket.
    ReleaseInputWaiter();
    if (m_socket >= 0) {
        int ignored = 0;
        SocketClose(m_socket, ignored);
    }
    m_socket = -1;
    m_handle.store(kNoHandle);
    SetOpenState(false);
    // Bytes left over from the old socket must not turn up in reads from the next one.
    m_pending.clear();
    m_pendingOffset = 0;
}

// Null settings or settings of another type are refused before anything changes, so a socket
// already open stays in use. Past that check the old socket is given up, even if the new one then
// fails.
bool UDPIOConnection::Open(const IOConnectionSettings* settings)
{
    if (!settings || settings->GetType() != IOConnectionType_UDP)
        return false;
    const auto* udp = static_cast<const UDPIOConnectionSettings*>(settings);

    rzMutexLocker lock(m_lock);
    StoreSettingsClone(settings);
    // Reconnect passes m_settings itself, which needs no copy.
    if (udp != &m_settings)
        m_settings = *udp;
    CloseSocket(); // a second Open must not leak the first socket
    ClearError();

    int error = 0;
    int fd = UdpSocket(error);
    if (fd < 0) {
        // With m_socket still at -1, this code makes GetErrorText say "Invalid Socket".
        SetError(-1);
        return false;
    }
    m_socket = fd;
    m_handle.store(fd);
    m_bind = m_settings.GetBind();
    m_destination = sockaddr_in{};
    // Only OpenUnicast turns the sender filter on again. Left set from an earlier unicast open, it
    // would drop datagrams in the broadcast and multicast modes.
    m_onlyFromDestination = false;

    bool opened = false;
    switch (m_settings.GetMode()) {
    case UDPMode_Unicast:
        opened = OpenUnicast();
        break;
    case UDPMode_Broadcast:
        opened = OpenBroadcast();
        break;
    case UDPMode_Multicast:
        opened = OpenMulticast();
        break;
    default:
        RecordError(EINVAL);
        break;
    }
    if (!opened) {
        CloseSocket(); // keeps the error code of the failed step for GetErrorText
        return false;
    }
    // Set only after the mode's helper has succeeded, so IsOpen never reports a half-prepared
    // socket as open.
    SetOpenState(true);
    return true;
}

bool UDPIOConnection::OpenUnicast()
{
    int error = 0;
    // Has to come before the bind to have an effect. A failure is passed over here; if the port
    // cannot be had, the bind reports it.
    SocketSetIntOption(m_socket, SOL_SOCKET, SO_REUSEADDR, 1, error);
    in_addr host{};
    if (!SocketResolveIPv4(m_settings.GetHost(), host, error)) {
        // The code may be one of the resolver's own instead of an errno value; WinsockCodeOf knows
        // both kinds.
        RecordError(error);
        return false;
    }
    // The local port is the same number as the peer's. Without the bind the system picks a local
    // port at the first send, and a peer can only answer to that one.
    if (m_bind
        && !SocketBind(m_socket,
                       SocketAddress(static_cast<uint32_t>(INADDR_ANY), m_settings.GetPort()),
                       error)) {
        RecordError(error);
        return false;
    }
    m_destination = SocketAddress(host, m_settings.GetPort());
    // Only the peer may feed the instrument's stream: a datagram from any
    // other host on the network is dropped unread. Its source port is not
    // checked, as instruments answer from ports of their own.
    m_onlyFromDestination = true;
    return true;
}

// Compares the IPv4 addresses only, both in network byte order. With destination port 4001, a
// datagram the same host sends from port 50000 still passes. With the filter off every sender
// passes.
bool UDPIOConnection::IsFromPeer(const sockaddr_in& sender) const
{
    return !m_onlyFromDestination || sender.sin_addr.s_addr == m_destination.sin_addr.s_addr;
}

// Peeks first, so the sender is known before anything is taken from the queue and the peer's own
// datagram stays there. A failed peek also gives false and records nothing.
bool UDPIOConnection::DropForeignDatagram()
{
    int error = 0;
    sockaddr_in sender{};
    if (UdpPeekSize(m_socket, error, &sender) < 0 || IsFromPeer(sender))
        return false;
    uint8_t ignored;
    // Receiving with length 0 still removes the whole datagram, since a datagram socket discards
    // what does not fit. The one-byte variable only supplies a valid pointer.
    UdpReceive(m_socket, &ignored, 0, sender, error);
    return true;
}

bool UDPIOConnection::OpenBroadcast()
{
    int error = 0;
    if (m_bind
        && !SocketBind(m_socket,
                       SocketAddress(static_cast<uint32_t>(INADDR_ANY), m_settings.GetPort()),
                       error)) {
        RecordError(error);
        return false;
    }
    uint32_t target = m_settings.GetAddress() != 0 ? m_settings.GetAddress() : INADDR_BROADCAST;
    m_destination = SocketAddress(target, m_settings.GetPort());
    // Without this option the system refuses to send to a broadcast address.
    if (!SocketSetIntOption(m_socket, SOL_SOCKET, SO_BROADCAST, 1, error)) {
        RecordError(error);
        return false;
    }
    return true;
}

// Binds whatever m_bind says, because group datagrams reach a socket by its local port. Address
// reuse is set before the bind so that several sockets on the machine can share the group's port,
// and here a failure of it ends the open.
bool UDPIOConnection::OpenMulticast()
{
    int error = 0;
    if (!SocketSetIntOption(m_socket, SOL_SOCKET, SO_REUSEADDR, 1, error)
        || !SocketBind(m_socket,
                       SocketAddress(static_cast<uint32_t>(INADDR_ANY), m_settings.GetPort()),
                       error)) {
        RecordError(error);
        return false;
    }
    ip_mreq membership{};
    // The group is parsed, not looked up as in unicast: host text that does not parse as an IPv4
    // address ends in EINVAL.
    if (!SocketParseIPv4(m_settings.GetHost(), membership.imr_multiaddr)) {
        RecordError(EINVAL);
        return false;
    }
    // The settings hold the address in host byte order, the membership needs network order. An
    // address of 0 leaves the choice of interface to the system.
    membership.imr_interface.s_addr = htonl(m_settings.GetAddress());
    if (setsockopt(m_socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
        RecordError(errno);
        return false;
    }
    // Writes go to the group, through the membership's interface.
    if (m_settings.GetAddress() != 0
        && setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_IF, &membership.imr_interface,
                      sizeof membership.imr_interface)
               != 0) {
        RecordError(errno);
        return false;
    }
    m_destination = SocketAddress(membership.imr_multiaddr, m_settings.GetPort());
    return true;
}

// Pending bytes have already left the system's queue, so a wait on the socket could block although
// ReadByte still has data to give.
int UDPIOConnection::InputDescriptor()
{
    if (m_socket < 0 || !m_open.load())
        return kNoInput;
    // Bytes of a datagram taken but not yet read: nothing to wait for.
    return m_pendingOffset < m_pending.size() ? kPolledInput : m_socket;
}

// Counts one datagram, not everything queued: after ReadByte took 1 byte of 10 the answer is 9,
// however many datagrams wait behind it.
uint32_t UDPIOConnection::BytesAvailable()
{
    rzMutexLocker lock(m_lock);
    if (!HasSocket())
        return 0;
    if (m_pendingOffset < m_pending.size())
        return static_cast<uint32_t>(m_pending.size() - m_pendingOffset);
    // Foreign and empty datagrams share the 64 rounds, so a flood of them cannot keep the lock
    // held without end. The answer is then 0 although more may wait, and the next poll goes on
    // from there.
    for (int skipped = 0; skipped < kEmptyDatagramsPerPoll; ++skipped) {
        if (DropForeignDatagram())
            continue;
        int error = 0;
        long size = UdpPeekSize(m_socket, error);
        if (size > 0)
            return static_cast<uint32_t>(size);
        if (size < 0) {
            RecordTransferError(error);
            return 0;
        }
        // An empty datagram would hide every datagram behind it: take it away.
        uint8_t ignored;
        UdpReceive(m_socket, &ignored, 0, m_sender, error);
    }
    return 0;
}

bool UDPIOConnection::FetchDatagram()
{
    // Grown at the first fetch and kept, so a connection read only through Read never needs the 64
    // KiB.
    if (m_datagram.size() < kLargestDatagram)
        m_datagram.resize(kLargestDatagram);
    for (int dropped = 0; dropped < kEmptyDatagramsPerPoll && DropForeignDatagram(); ++dropped) {}
    int error = 0;
    sockaddr_in sender{};
    long size = UdpReceive(m_socket, m_datagram.data(), m_datagram.size(), sender, error);
    if (size < 0) {
        RecordTransferError(error);
        return false;
    }
    if (!IsFromPeer(sender))
        return false; // more foreign datagrams than one poll drops: the next poll goes on
    m_sender = sender;
    // Copies only the received bytes. An empty datagram leaves m_pending empty and still counts as
    // fetched, so ReadByte has to test the size again.
    m_pending.assign(m_datagram.begin(), m_datagram.begin() + size);
    m_pendingOffset = 0;
    return true;
}

// The wider return type keeps the byte 255 apart from -1, which stands for no byte: no socket,
// nothing waiting, an empty datagram or a failure.
int16_t UDPIOConnection::ReadByte()
{
    rzMutexLocker lock(m_lock);
    if (!HasSocket())
        return -1;
    if (m_pendingOffset >= m_pending.size() && !FetchDatagram())
        return -1;
    if (m_pendingOffset >= m_pending.size())
        return -1; // an empty datagram
    return static_cast<int16_t>(m_pending[m_pendingOffset++]);
}

uint32_t UDPIOConnection::Read(uint8_t* buffer, uint32_t max)
{
    rzMutexLocker lock(m_lock);
    // A max of 0 must stop here: a receive of length 0 would throw the next datagram away.
    if (!HasSocket() || !buffer || max == 0)
        return 0;
    // The remainder is handed out alone, never joined with the next datagram. With 9 bytes left
    // and a max of 4, this call gives 4 and the next can give 5.
    if (m_pendingOffset < m_pending.size()) {
        size_t count = std::min<size_t>(max, m_pending.size() - m_pendingOffset);
        std::memcpy(buffer, m_pending.data() + m_pendingOffset, count);
        m_pendingOffset += count;
        return static_cast<uint32_t>(count);
    }
    for (int dropped = 0; dropped < kEmptyDatagramsPerPoll && DropForeignDatagram(); ++dropped) {}
    int error = 0;
    sockaddr_in sender{};
    // Bypasses m_pending, so what exceeds max is lost: a 100-byte datagram read with a max of 40
    // gives 40 bytes and the other 60 are gone. Ask BytesAvailable for the size first.
    long size = UdpReceive(m_socket, buffer, max, sender, error);
    if (size < 0) {
        RecordTransferError(error);
        return 0;
    }
    // The caller's buffer has been written by now; only the returned 0 says that its contents do
    // not count.
    if (!IsFromPeer(sender))
        return 0;
    m_sender = sender;
    return static_cast<uint32_t>(size);
}

bool UDPIOConnection::IsValid()
{
    rzMutexLocker lock(m_lock);
    return m_socket >= 0 && m_open.load();
}

uint32_t UDPIOConnection::Write(const void* data, uint32_t count)
{
    rzMutexLocker lock(m_lock);
    if (!HasSocket() || !data)
        return 0;
    int error = 0;
    long sent = UdpSend(m_socket, data, count, m_destination, error);
    // Code 11 here returns 0 with the error flag clear, so the caller can try the same data again.
    if (sent < 0) {
        RecordTransferError(error);
        return 0;
    }
    return static_cast<uint32_t>(sent);
}

// Ten calls send ten datagrams of one byte. A message that must arrive as one belongs in a single
// Write.
bool UDPIOConnection::WriteByte(uint8_t byte)
{
    return Write(&byte, 1) == 1;
}

// Closes the socket itself to learn whether that worked, then sets m_socket to -1 so that
// CloseSocket resets the rest without closing the descriptor twice. Even when the close fails, the
// object ends up without a socket.
bool UDPIOConnection::Close()
{
    rzMutexLocker lock(m_lock);
    if (m_socket < 0) {
        SetError(-1);
        return false;
    }
    int error = 0;
    ReleaseInputWaiter();
    bool closed = SocketClose(m_socket, error);
    m_socket = -1;
    CloseSocket();
    if (!closed) {
        SetError(-1);
        return false;
    }
    return true;
}

// The lock is held across both steps, so no other thread's read or write falls between them.
// Without a socket at the start Close gives false, and so does this method, even if the new socket
// opened; IsOpen tells the state.
bool UDPIOConnection::Reconnect()
{
    rzMutexLocker lock(m_lock);
    bool closed = Close();
    bool opened = Open(&m_settings);
    return closed && opened;
}

// The number shown is the stored code, the text comes through its Winsock counterpart: on Linux a
// refused connection prints "Error #111: " and then the text of 10061, "Connection refused". The
// host is joined as a string because its length has no bound that would suit the fixed buffer.
std::string UDPIOConnection::GetErrorText()
{
    rzMutexLocker lock(m_lock);
    int code = m_lastError.load();
    char head[160];
    std::snprintf(head, sizeof head, ", port = %d, type = %s: Error #%d: ", m_settings.GetPort(),
                  UDPModeText(m_settings.GetMode()).c_str(), code);
    std::string reason = (m_socket < 0 && code == -1) ? "Invalid Socket" : UDPErrorText(code);
    return "Socket: Address = " + m_settings.GetHost() + head + reason;
}

namespace {

// The socket error texts by their Winsock numbers.
const char* WinsockErrorText(int winsockCode)
{
    switch (winsockCode) {
    case 6:
        return "Specified event object handle is invalid";
    case 8:
        return "Insufficient memory available";
    case 87:
        return "One or more parameters are invalid";
    case 995:
        return "Overlapped operation aborted";
    case 996:
        return "Overlapped I/O event object not in signaled state";
    case 997:
        return "Overlapped operations will complete later";
    case 10004:
        return "Interrupted Function Call";
    case 10013:
        return "Permission Denied";
    case 10014:
        return "Bad Address";
    case 10022:
        return "Invalid Argument";
    case 10024:
        return "Too many open files";
    case 10035:
        return "Resource temporarily unavailable";
    case 10036:
        return "Operation now in progress";
    case 10037:
        return "Operation already in progress";
    case 10038:
        return "Socket operation on nonsocket";
    case 10039:
        return "Destination address required";
    case 10040:
        return "Message too long";
    case 10041:
        return "Protocol wrong type for socket";
    case 10042:
        return "Bad protocol Option";
    case 10043:
        return "Protocol not supported";
    case 10044:
        return "Socket type not supported";
    case 10045:
        return "Operation not supported";
    case 10046:
        return "Protocol family not supported";
    case 10047:
        return "Address family not supported by protocol family";
    case 10048:
        return "Address already in use";
    case 10049:
        return "Address not available";
    case 10050:
        return "Network is down";
    case 10051:
        return "Network is unreachable";
    case 10052:
        return "Network dropped connection on reset";
    case 10053:
        return "Software caused connection abort";
    case 10054:
        return "Connection reset by peer";
    case 10055:
        return "No buffer space available";
    case 10056:
        return "Socket is already connected";
    case 10057:
        return "Socket is not connected";
    case 10058:
        return "Cannot send afater socket shutdown";
    case 10060:
        return "Connection timed out";
    case 10061:
        return "Connection refused";
    case 10064:
        return "Host down";
    case 10065:
        return "Host unreachable";
    case 10067:
        return "Too many processes";
    case 10091:
        return "Network subsystem is unavailable";
    case 10092:
        return "Winsock.dll version out of range";
    case 10093:
        return "Need to call WSAStartup";
    case 10101:
        return "Graceful shutdown in progress";
    case 10107:
        return "System call failure";
    case 10109:
        return "Class type not found";
    case 11001:
        return "Host not found";
    case 11002:
        return "Nonauthoritative host not found";
    case 11003:
        return "Non recoverable Error";
    case 11004:
        return "Valid name, no data record of requested type";
    default:
        // Also the answer for 0, which WinsockCodeOf gives for -1 and for errno values it does not
        // list.
        return "Undocumented Socket Error";
    }
}

// The Winsock number of an errno value (the codes the connection stores); the
// resolver's codes already are Winsock numbers. 0 for a value Winsock has no number for.
int WinsockCodeOf(int code)
{
    switch (code) {
    case kWouldBlockCode:
        return 10035;
    case ENOMEM:
        return 8;
    case EINTR:
        return 10004;
    case EACCES:
    case EPERM:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
    case ENFILE:
        return 10024;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
        return 10054;
    case ENOBUFS:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
    case EPIPE:
        return 10058;
    // RecordError already stores a timeout as 11, so this case serves codes given to UDPErrorText
    // directly.
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    case kSocketHostNotFound:
    case kSocketHostTryAgain:
    case kSocketHostNoRecovery:
    case kSocketHostNoAddress:
        return code;
    default:
        return 0;
    }
}

} // namespace

std::string UDPErrorText(int32_t code)
{
    return WinsockErrorText(WinsockCodeOf(code));
}

sockaddr_in UDPIOConnection::GetDestination()
{
    rzMutexLocker lock(m_lock);
    return m_destination;
}

// Neither closing nor reopening clears the sender, so it still names the last one after Close. An
// empty datagram skipped by BytesAvailable sets it too.
sockaddr_in UDPIOConnection::GetSender()
{
    rzMutexLocker lock(m_lock);
    return m_sender;
}
