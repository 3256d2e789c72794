#pragma once
// An IOConnection over one end of a Unix socket pair, for link tests: the far end goes
// to a simulated device (VornDeviceSimulator). Writes and Reconnect calls are counted,
// and Reconnect asks the test for a fresh pair (or fails when the test says so).
// GetDescription of its settings is the name given ("socketpair" by default).
//
// Thread safety: as every IOConnection, each operation runs under the connection's lock.

#include "link/connections/IOConnection.h"

#include <atomic>
#include <functional>
#include <string>

namespace fscv::test {

// A connected pair of stream sockets; false when it could not be made.
bool MakeSocketPair(int* nearEnd, int* farEnd);

class SocketPairConnection : public IOConnection
{
public:
    // Takes ownership of `nearEnd` (open when it is >= 0).
    explicit SocketPairConnection(int nearEnd, const std::string& name = "socketpair");
    ~SocketPairConnection() override;

    bool Open(const IOConnectionSettings* settings) override; // false: reopen through Reconnect
    bool IsOpen() override;
    uint32_t BytesAvailable() override;
    int16_t ReadByte() override;
    uint32_t Read(uint8_t* buffer, uint32_t max) override;
    bool IsValid() override;
    bool WriteByte(uint8_t byte) override;
    uint32_t Write(const void* data, uint32_t count) override;
    bool Close() override;
    // Closes, then takes the descriptor that `reopen` returns (-1: stays closed, false).
    bool Reconnect() override;
    std::string GetErrorText() override;

    // Gives the near end of a new pair, or -1 to make the reconnect fail.
    std::function<int()> reopen;
    std::atomic<int> reconnectCount{0};
    std::atomic<int> writeCount{0};

private:
    int m_fd = -1;
};

} // namespace fscv::test
