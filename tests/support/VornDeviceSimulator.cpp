/*
 * Plays the device side of a serial link on a thread that lives as long as the object. Run reads
 * bytes into m_pending, Consume cuts them into frames and records them, Handle decides whether and
 * how to reply, and Answer supplies the payload from the device state. m_fdLock is held from the
 * read until the last reply is written, so attaching and sending from a test wait for that.
 * m_stateLock guards the record and most device state; it is taken inside m_fdLock and never the
 * other way round, which rules out a deadlock between the two.
 */
#include "tests/support/VornDeviceSimulator.h"

#include <cerrno>
#include <chrono>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fscv::test {

namespace {

constexpr uint8_t kSTX = 0x02;
constexpr uint8_t kETX = 0x03;

// Fills from the right, so short values get leading zeros and digits that do not fit are dropped:
// Hex(10, 4) is "000A", Hex(0x1234, 2) is "34".
std::string Hex(unsigned value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int k = digits - 1; k >= 0; --k, value >>= 4)
        text[static_cast<size_t>(k)] = kDigits[value & 0xF];
    return text;
}

// -1 when a character is not an uppercase hex digit.
long ReadHex(const std::string& text, size_t at, size_t digits)
{
    if (at + digits > text.size())
        return -1;
    long value = 0;
    for (size_t k = 0; k < digits; ++k) {
        const char c = text[at + k];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return -1;
        // "03E8" goes 0, 3, 62, 1000.
        value = value * 16 + digit;
    }
    return value;
}

// Inverts the low byte of the sum. For the characters "0002" the sum is 0x30 * 3 + 0x32 = 0xC2, so
// the result is 0x3D.
uint8_t SumComplement(const uint8_t* bytes, size_t count)
{
    unsigned sum = 0;
    for (size_t k = 0; k < count; ++k)
        sum += bytes[k];
    return static_cast<uint8_t>(~sum);
}

} // namespace

VornDeviceSimulator::VornDeviceSimulator(VornProtocolVariant variant) : m_variant(variant)
{
    // Started in the body, when the members that Run uses are already initialised.
    m_thread = std::thread([this] { Run(); });
}

VornDeviceSimulator::~VornDeviceSimulator()
{
    // Run looks at the flag once per round, so the join lasts a few milliseconds when idle, but as
    // long as the reply takes when one is being delayed or written.
    m_running.store(false);
    m_thread.join();
}

void VornDeviceSimulator::Attach(int fd)
{
    std::lock_guard<std::mutex> lock(m_fdLock);
    m_fd = fd;
    // Half a frame from the previous descriptor must not be joined to the first bytes of the new
    // one.
    m_pending.clear();
}

void VornDeviceSimulator::Detach()
{
    // With -1 the thread idles and WriteAll returns false.
    Attach(-1);
}

void VornDeviceSimulator::IgnoreNext(uint16_t code, int count)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    // Replaces what is left of an earlier count; 0 makes the code answered again.
    m_ignore[code] = count;
}

void VornDeviceSimulator::SetFirmware(uint8_t major, uint8_t minor, uint16_t build)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_major = major;
    m_minor = minor;
    m_build = build;
}

VornDeviceSimulator::Stim VornDeviceSimulator::GetStim() const
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_stim;
}

std::vector<SimulatedVornFrame> VornDeviceSimulator::Frames() const
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_frames;
}

size_t VornDeviceSimulator::CountFrames(uint16_t code) const
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    size_t count = 0;
    for (const auto& frame : m_frames)
        count += frame.command == code;
    return count;
}

size_t VornDeviceSimulator::CountDamagedFrames() const
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_damaged;
}

std::vector<uint8_t> VornDeviceSimulator::ReceivedBytes() const
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_received;
}

bool VornDeviceSimulator::WaitForFrames(uint16_t code, size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_stateLock);
    // Frames already recorded since the last ClearRecord count too, so this can return at once. A
    // frame is recorded before it is answered, so true does not mean that the reply has been sent.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        size_t seen = 0;
        for (const auto& frame : m_frames)
            seen += frame.command == code;
        return seen >= count;
    });
}

void VornDeviceSimulator::ClearRecord()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_frames.clear();
    m_received.clear();
    m_damaged = 0;
}

std::vector<uint8_t> VornDeviceSimulator::BuildFrame(uint16_t code, const std::string& payload,
                                                     bool goodChecksum) const
{
    // Both headers are four characters long. The sensor one has two digits of code and two of
    // payload length, so code 5 with payload "0000" gives "0504"; the other is the code alone,
    // "0005".
    std::string header = m_variant == VornProtocol_Sensor
                           ? Hex(code, 2) + Hex(static_cast<unsigned>(payload.size()), 2)
                           : Hex(code, 4);
    std::vector<uint8_t> frame;
    frame.push_back(kSTX);
    frame.insert(frame.end(), header.begin(), header.end());
    frame.insert(frame.end(), payload.begin(), payload.end());
    // Covers header and payload; the STX is skipped and the ETX not yet added.
    uint8_t checksum = SumComplement(frame.data() + 1, frame.size() - 1);
    // Adding one within a byte always gives a different value, 0xFF wrapping to 0x00.
    if (!goodChecksum)
        checksum = static_cast<uint8_t>(checksum + 1);
    const std::string digits = Hex(checksum, 2);
    frame.insert(frame.end(), digits.begin(), digits.end());
    frame.push_back(kETX);
    return frame;
}

bool VornDeviceSimulator::SendRaw(const std::vector<uint8_t>& bytes)
{
    // Held for the whole write, so these bytes cannot land in the middle of a reply from the
    // simulator's thread.
    std::lock_guard<std::mutex> lock(m_fdLock);
    return WriteAll(m_fd, bytes);
}

bool VornDeviceSimulator::SendFrame(uint16_t code, const std::string& payload)
{
    return SendRaw(BuildFrame(code, payload));
}

bool VornDeviceSimulator::SendBinary(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> frame{kSTX};
    // Header and data each carry their own checksum and ETX. Three raw bytes give the header
    // "000B0003", whose eight characters are summed below; the raw bytes are sent as they are, not
    // as hex.
    const std::string header = Hex(11, 4) + Hex(static_cast<unsigned>(raw.size()), 4);
    frame.insert(frame.end(), header.begin(), header.end());
    const std::string headerSum = Hex(SumComplement(frame.data() + 1, 8), 2);
    frame.insert(frame.end(), headerSum.begin(), headerSum.end());
    frame.push_back(kETX);
    frame.insert(frame.end(), raw.begin(), raw.end());
    const std::string rawSum = Hex(SumComplement(raw.data(), raw.size()), 2);
    frame.insert(frame.end(), rawSum.begin(), rawSum.end());
    frame.push_back(kETX);
    return SendRaw(frame);
}

bool VornDeviceSimulator::WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    if (fd < 0)
        return false;
    size_t written = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (written < bytes.size()) {
        // send without SIGPIPE when the program has closed its end of a socket pair.
        ssize_t n =
            ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        // A pseudo-terminal is not a socket, so send fails on it and plain write takes over.
        if (n < 0 && errno == ENOTSOCK)
            n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // Reached only when a try wrote nothing; as long as bytes keep moving, the two seconds are
        // not checked.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pollfd room{fd, POLLOUT, 0};
        poll(&room, 1, 10);
    }
    return true;
}

void VornDeviceSimulator::Run()
{
    uint8_t chunk[4096];
    while (m_running.load()) {
        int fd;
        {
            // Only copies the descriptor: polling under the lock would hold up Attach and SendRaw
            // for the whole wait.
            std::lock_guard<std::mutex> lock(m_fdLock);
            fd = m_fd;
        }
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 5) <= 0 || !(readable.revents & POLLIN)) {
            // A hung-up descriptor makes poll return immediately, so without this pause the loop
            // would spin.
            if (readable.revents & (POLLHUP | POLLERR | POLLNVAL))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        std::lock_guard<std::mutex> lock(m_fdLock);
        // Attach or Detach may have run during the poll; the old descriptor may then be closed
        // already and must not be read.
        if (m_fd != fd)
            continue;
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        m_pending.insert(m_pending.end(), chunk, chunk + got);
        {
            std::lock_guard<std::mutex> state(m_stateLock);
            m_received.insert(m_received.end(), chunk, chunk + got);
        }
        Consume();
    }
}

void VornDeviceSimulator::Consume()
{
    for (;;) {
        // Bytes ahead of an STX are dropped without being counted as damage. From here on
        // m_pending is empty or starts with an STX.
        size_t stx = 0;
        while (stx < m_pending.size() && m_pending[stx] != kSTX)
            ++stx;
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(stx));
        if (m_pending.empty())
            return;
        size_t end = 1;
        while (end < m_pending.size() && m_pending[end] != kETX && m_pending[end] != kSTX)
            ++end;
        if (end == m_pending.size())
            return; // the rest has not come yet
        // A second STX before any ETX means the first frame was cut short. It counts as damaged,
        // and parsing starts again at the new STX.
        if (m_pending[end] == kSTX) {
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(end));
            std::lock_guard<std::mutex> state(m_stateLock);
            ++m_damaged;
            continue;
        }
        std::vector<uint8_t> bytes(m_pending.begin(),
                                   m_pending.begin() + static_cast<long>(end) + 1);
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(end) + 1);

        const std::string text(bytes.begin(), bytes.end());
        SimulatedVornFrame frame;
        frame.bytes = bytes;
        // The shortest frame is STX, four header characters, two checksum digits and ETX, as in
        // "0002" followed by "3D".
        bool good = bytes.size() >= 8;
        if (good) {
            const bool sensor = m_variant == VornProtocol_Sensor;
            const long code = ReadHex(text, 1, sensor ? 2 : 4);
            const long length = sensor ? ReadHex(text, 3, 2) : 0;
            // The checksum digits stand just before the ETX. The sum leaves out four bytes: STX,
            // both digits and ETX.
            const long checksum = ReadHex(text, bytes.size() - 3, 2);
            good = code >= 0 && length >= 0 && checksum >= 0
                && SumComplement(bytes.data() + 1, bytes.size() - 4) == checksum;
            frame.command = static_cast<uint16_t>(code);
            // A 12-byte frame has 12 - 8 = 4 payload characters, starting after the STX and the
            // header.
            if (good)
                frame.payload = text.substr(5, bytes.size() - 8);
        }
        {
            std::lock_guard<std::mutex> state(m_stateLock);
            if (good)
                m_frames.push_back(frame);
            else
                ++m_damaged;
        }
        m_changed.notify_all();
        // Called after the state lock is released, because Handle and Answer take it themselves
        // and the mutex is not recursive.
        if (good)
            Handle(frame);
    }
}

void VornDeviceSimulator::Handle(const SimulatedVornFrame& frame)
{
    // Read once, so a change of mode during the reply delay does not affect this reply. Silent
    // returns before the ignore counts are touched and uses none of them up.
    const Mode mode = m_mode.load();
    if (mode == Mode::Silent)
        return;
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        auto ignored = m_ignore.find(frame.command);
        if (ignored != m_ignore.end() && ignored->second > 0) {
            --ignored->second;
            return;
        }
    }
    bool known = true;
    // Worked out before the delay, so a slow reply carries the state at the time of the request.
    const std::string payload = Answer(frame.command, frame.payload, &known);
    if (const int delay = m_replyDelayMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    const uint16_t code = known ? frame.command : 1; // Nack
    // Run already holds m_fdLock here; going through SendRaw would lock it a second time and hang.
    WriteAll(m_fd, BuildFrame(code, payload, mode != Mode::Garbled));
}

std::string VornDeviceSimulator::Answer(uint16_t code, const std::string& payload, bool* known)
{
    *known = true;
    // In this variant each code is acknowledged with an empty payload, so there is never a Nack.
    if (m_variant == VornProtocol_Sensor)
        return "";
    std::lock_guard<std::mutex> state(m_stateLock);
    switch (code) {
    case 2: // Ping
    case 3: // Reset
    case 5: // Status
    case 6: // Stream
        return "";
    case 4: // Error
        return "0000";
    case 8: // Get_Dev_Type
        return "0001";
    case 9: // Get_Dev_Id
        return Hex(m_deviceId.load(), 4);
    case 10: // Sample_Rate
        return "03E8";
    case 12: // Firmware
        // The initial values 1, 2 and 10 give "0102000A".
        return Hex(m_major, 2) + Hex(m_minor, 2) + Hex(m_build, 4);
    case 0x80: // Set DAC
        // A payload that is too short or not hex reads as -1 and leaves the DAC value alone, yet
        // the request is still acknowledged.
        if (ReadHex(payload, 0, 4) >= 0)
            m_dac.store(static_cast<uint16_t>(ReadHex(payload, 0, 4)));
        return "";
    case 0x81: // Get DAC
        return Hex(m_dac.load(), 4);
    case 0x82: // Setup Stim
        // The fields take 4 + 4 + 4 + 2 = 14 digits. All are checked before the first is stored,
        // so a bad payload never leaves a half-changed setup.
        if (payload.size() == 14 && ReadHex(payload, 0, 14 - 6) >= 0
            && ReadHex(payload, 8, 6) >= 0) {
            m_stim.interval = static_cast<uint16_t>(ReadHex(payload, 0, 4));
            m_stim.width = static_cast<uint16_t>(ReadHex(payload, 4, 4));
            m_stim.numPulses = static_cast<uint16_t>(ReadHex(payload, 8, 4));
            m_stim.biphasic = static_cast<uint8_t>(ReadHex(payload, 12, 2));
        }
        return "";
    case 0x83: // Get Stim
        return Hex(m_stim.interval, 4) + Hex(m_stim.width, 4) + Hex(m_stim.numPulses, 4)
             + Hex(m_stim.biphasic, 2);
    case 0x84: // Do Stim
        ++m_stimCount;
        return "";
    default:
        *known = false;
        return "";
    }
}

} // namespace fscv::test
