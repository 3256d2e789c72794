#pragma once
// UDPIOConnection: the byte connection over a non-blocking datagram socket, in one of
// three modes: unicast with a named host (datagrams from other hosts are dropped), broadcast (to the settings' address, or
// 255.255.255.255 when it is 0), or membership of a multicast group (the host text is
// the group, the settings' address the local interface). Writes send one datagram
// each; reads return one datagram each (whatever ReadByte left of it first).
//
// Error codes are errno values, -1 without a socket, and 11 for "would block" and
// "timed out"; in reads and writes code 11 leaves the error flag clear, so an empty
// socket is not an error.
// GetErrorText: "Socket: Address = <host>, port = <port>, type = <mode>: Error #<code>: "
// followed by "Invalid Socket" without a socket (code -1), else by UDPErrorText(code).
//
// Thread safety: every operation runs under the connection's lock.

#include "link/connections/IOConnection.h"

#include <netinet/in.h>
#include <string>
#include <vector>

// The text GetErrorText gives for an error code (an errno value, 11 for "would block",
// or a host code of platform/Sockets.h): the socket error text of the code's Winsock
// counterpart ("Connection refused", "Host not found" ...), "Undocumented Socket Error"
// for a code without one.
std::string UDPErrorText(int32_t code);

class UDPIOConnection : public IOConnection
{
public:
    explicit UDPIOConnection(const IOConnectionSettings* settings);
    ~UDPIOConnection() override;

    bool Open(const IOConnectionSettings* settings) override;
    bool IsOpen() override { return m_open.load(); }
    // Size of the next datagram (or of what ReadByte left of one); 0 when none.
    uint32_t BytesAvailable() override;
    int16_t ReadByte() override;
    // One datagram of up to max bytes (a longer one is cut); 0 when none.
    uint32_t Read(uint8_t* buffer, uint32_t max) override;
    bool IsValid() override;
    bool WriteByte(uint8_t byte) override;
    uint32_t Write(const void* data, uint32_t count) override;
    bool Close() override; // false, code -1, without a socket
    bool Reconnect() override;
    std::string GetErrorText() override;

    // Where writes go, and who sent the last datagram read.
    sockaddr_in GetDestination();
    sockaddr_in GetSender();

    static constexpr int32_t kWouldBlock = 11;

protected:
    int InputDescriptor() override; // the socket while open

private:
    bool OpenUnicast();
    bool OpenBroadcast();
    bool OpenMulticast();
    bool HasSocket();
    // Stores the code of a failed call: errno, with "would block" and "timed out" as 11.
    void RecordError(int errorNumber);
    // After a read or write: code 11 clears the flag again.
    void RecordTransferError(int errorNumber);
    void CloseSocket();
    // Takes the next datagram into the pending buffer; false when none waits.
    bool FetchDatagram();
    // Unicast takes datagrams from the destination's address only.
    bool IsFromPeer(const sockaddr_in& sender) const;
    // Discards the next datagram when another host sent it; false when none
    // waits or the next one is the peer's.
    bool DropForeignDatagram();

    int m_socket = -1;
    sockaddr_in m_destination{};
    sockaddr_in m_sender{};
    UDPIOConnectionSettings m_settings;
    bool m_bind = true;
    bool m_onlyFromDestination = false;
    std::vector<uint8_t> m_pending; // rest of a datagram that ReadByte began
    size_t m_pendingOffset = 0;
    std::vector<uint8_t> m_datagram; // receive buffer of one whole datagram
};
