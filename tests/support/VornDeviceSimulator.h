#pragma once
// A simulated device of the Vorn family at the far end of a socket pair or a pseudo-
// terminal. It cuts frames out of what the program writes (with a parser of its own,
// so the program's parser is not tested against itself), records them byte for byte,
// and answers like a device: the generic commands (Ping, Reset, Error, Status, Stream,
// Get_Dev_Type, Get_Dev_Id, Sample_Rate, Firmware) and the stimulus controller's
// (Set DAC, Get DAC, Setup Stim, Get Stim, Do Stim). Unknown codes get a Nack (code 1).
// It can be made silent, garbled (answers with a wrong checksum), deaf to the next
// requests of one code, or slow; and it can send any bytes of its own.
//
// Thread safety: every operation may be called from the test thread while the
// simulator's own thread reads and answers.

#include "link/protocol/VornFraming.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fscv::test {

struct SimulatedVornFrame
{
    uint16_t command = 0;
    std::string payload;        // the hex characters between header and checksum
    std::vector<uint8_t> bytes; // the whole frame, STX to ETX
};

class VornDeviceSimulator
{
public:
    enum class Mode
    {
        Answer,
        Silent,
        Garbled
    };

    explicit VornDeviceSimulator(VornProtocolVariant variant = VornProtocol_Generic);
    ~VornDeviceSimulator();
    VornDeviceSimulator(const VornDeviceSimulator&) = delete;
    VornDeviceSimulator& operator=(const VornDeviceSimulator&) = delete;

    // Reads and answers on `fd` (not owned; it must stay open until Detach or a later
    // Attach). Waits for the current exchange on the previous descriptor to end.
    void Attach(int fd);
    void Detach();

    void SetMode(Mode mode) { m_mode.store(mode); }
    // The next `count` requests of `code` get no answer (they are still recorded).
    void IgnoreNext(uint16_t code, int count);
    // Waits this long before each answer.
    void SetReplyDelayMs(int milliseconds) { m_replyDelayMs.store(milliseconds); }

    // Device state that the answers carry.
    void SetFirmware(uint8_t major, uint8_t minor, uint16_t build);
    void SetDeviceId(uint16_t id) { m_deviceId.store(id); }
    uint16_t GetDac() const { return m_dac.load(); }
    struct Stim
    {
        uint16_t interval = 0, width = 0, numPulses = 0;
        uint8_t biphasic = 0;
    };
    Stim GetStim() const;
    int GetStimCount() const { return m_stimCount.load(); }

    // What the program wrote, as good frames in order, and every byte received.
    std::vector<SimulatedVornFrame> Frames() const;
    size_t CountFrames(uint16_t code) const;
    // Frames the simulator could not accept (bad checksum, bad header).
    size_t CountDamagedFrames() const;
    std::vector<uint8_t> ReceivedBytes() const;
    // Waits until `count` good frames of `code` came (true) or timeoutMs passed.
    bool WaitForFrames(uint16_t code, size_t count, int timeoutMs = 10000) const;
    void ClearRecord();

    // Sends bytes to the program: raw, a text frame of this variant, a binary data packet.
    bool SendRaw(const std::vector<uint8_t>& bytes);
    bool SendFrame(uint16_t code, const std::string& payload);
    bool SendBinary(const std::vector<uint8_t>& raw);

    // The frame of this variant, built here without the program's writer.
    std::vector<uint8_t> BuildFrame(uint16_t code, const std::string& payload,
                                    bool goodChecksum = true) const;

private:
    void Run();
    void Consume();
    void Handle(const SimulatedVornFrame& frame);
    std::string Answer(uint16_t code, const std::string& payload, bool* answer);
    bool WriteAll(int fd, const std::vector<uint8_t>& bytes);

    const VornProtocolVariant m_variant;
    std::atomic<bool> m_running{true};
    std::mutex m_fdLock; // held while the descriptor is read or written
    int m_fd = -1;
    std::vector<uint8_t> m_pending; // received, not yet framed (simulator thread only)

    std::atomic<Mode> m_mode{Mode::Answer};
    std::atomic<int> m_replyDelayMs{0};
    std::atomic<uint16_t> m_deviceId{1234};
    std::atomic<uint16_t> m_dac{0};
    std::atomic<int> m_stimCount{0};

    mutable std::mutex m_stateLock;
    mutable std::condition_variable m_changed;
    std::map<uint16_t, int> m_ignore;
    uint8_t m_major = 1, m_minor = 2;
    uint16_t m_build = 10;
    Stim m_stim;
    std::vector<SimulatedVornFrame> m_frames;
    std::vector<uint8_t> m_received;
    size_t m_damaged = 0;

    std::thread m_thread;
};

} // namespace fscv::test
