#pragma once
// A simulated syringe pump at the far end of a pseudo-terminal, speaking the pump's
// text protocol byte for byte.
//
// The program opens PortName() as its serial port. Each command arrives as
// "<address> <command> [<values>]" ended by CR (an LF after it is ignored); the pump
// answers STX, its address as two digits, a status letter ('S' stopped, 'I' infusing,
// 'W' withdrawing) and the data, then ETX:
//   DIA            -> the diameter ("12.45")
//   RAT [v] [unit] -> query: the rate and its units ("2.500MH"); setting: no data
//   VOL [v|unit]   -> query: the volume and its units ("1.000ML"); setting: no data
//   DIR [INF|WDR|REV] -> query: "INF" or "WDR"; setting: no data
//   RUN, STP       -> start / stop pumping, no data
//   anything else  -> "?"; a value that is not a number -> "?OOR"
// Tests can silence it, delay its replies, replace the reply to a command with raw
// bytes, and inject raw bytes.
//
// Thread safety: every member may be called from the test thread while the pump's own
// thread serves the port.

#include "tests/support/PtyPair.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fscv::test {

class SyringePumpSimulator
{
public:
    explicit SyringePumpSimulator(const std::string& linkName = "ttyUSB0");
    ~SyringePumpSimulator();
    SyringePumpSimulator(const SyringePumpSimulator&) = delete;
    SyringePumpSimulator& operator=(const SyringePumpSimulator&) = delete;

    bool IsValid() const { return m_pty.IsValid(); }
    const std::string& PortName() const { return m_pty.PortName(); }

    // The pump's state, as texts the replies carry.
    void SetDiameter(const std::string& text);
    void SetRate(const std::string& text, const std::string& units);
    void SetVolume(const std::string& text, const std::string& units);
    std::string Rate() const;
    std::string RateUnits() const;
    std::string Volume() const;
    std::string Direction() const;
    bool IsRunning() const;

    // No replies at all while set.
    void SetSilent(bool silent);
    // Each reply leaves this long after its command arrived.
    void SetReplyDelay(std::chrono::milliseconds delay);
    // The reply to every later `command` (the word, such as "RAT") is these raw bytes.
    void OverrideReply(const std::string& command, const std::string& rawBytes);
    // Sends raw bytes now, as if the pump had said them.
    void Inject(const std::string& rawBytes);
    // Pulls the cable: the program's port sees a hang-up from now on.
    void Unplug();

    // Every byte the program sent, in order.
    std::string ReceivedBytes() const;
    // Waits until the program has sent `count` bytes in all; what it sent by then.
    std::string WaitForReceivedBytes(size_t count, int timeoutMs = 10000) const;
    // The command lines received (without CR and LF), in order.
    std::vector<std::string> Commands() const;
    // Waits until `count` command lines have arrived.
    bool WaitForCommands(size_t count, int timeoutMs = 10000) const;

private:
    using Clock = std::chrono::steady_clock;
    struct PendingReply
    {
        Clock::time_point due;
        std::string bytes;
    };

    void Serve();
    void TakeBytes(const std::vector<uint8_t>& bytes);
    // The reply bytes for one command line (empty when silent).
    std::string Answer(const std::string& line);
    std::string Frame(const std::string& data) const;
    char StatusLetter() const;
    void SendDueReplies();

    PtyPair m_pty;
    mutable std::mutex m_mutex;
    std::string m_received;
    std::string m_line;
    std::vector<std::string> m_commands;
    std::deque<PendingReply> m_pending;
    std::map<std::string, std::string> m_overrides;
    bool m_silent = false;
    std::chrono::milliseconds m_delay{0};

    std::string m_diameter = "12.45";
    std::string m_rate = "2.500";
    std::string m_rateUnits = "MH";
    std::string m_volume = "1.000";
    std::string m_volumeUnits = "ML";
    std::string m_direction = "INF";
    bool m_running = false;

    std::atomic<bool> m_unplug{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace fscv::test
