/*
 * Plays the instrument's side of a pseudo-terminal or TCP link for tests. One thread runs the loop
 * in Run: it reads bytes, cuts them into packets, records and answers commands, and sends sweep
 * frames when they fall due. Tests steer it from other threads through the controls at the end,
 * which change state under m_mutex, and they wait on m_changed for commands or frames. Replies and
 * frames share one output queue, so they leave in the order they were queued. Dropping or plugging
 * the link is handed to the thread, as it alone uses the descriptors while it runs.
 */
#include "tests/support/InstrumentSimulator.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fscv::test {

namespace {

constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;
// 12 header bytes, the cycle id, 2000 sample bytes, 2 checksum digits and the end byte.
constexpr size_t kFrameSize = 2016;
// Limits how much HandleInput collects when the end byte never comes.
constexpr size_t kMaxPacket = 4200;

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Field
{
    const char* name;
    // Size in binary bytes; the payload spends two hex digits on each.
    int bytes;
};

struct Layout
{
    uint16_t id;
    const char* name;
    std::vector<Field> fields;
};

// The fields stand in payload order, and their sizes fix the exact payload length: Setup has 10
// bytes, so 20 hex digits. ApplyCommand looks the names up as text and reads 0 for one it cannot
// find, so a renamed field must be changed there too.
const std::vector<Layout>& Layouts()
{
    static const std::vector<Layout> layouts = {
        {0, "Ack", {}},
        {1, "Nack", {}},
        {2, "Ping", {}},
        {3, "Reset", {}},
        {5, "Status", {}},
        {8, "DevType", {}},
        {100,
         "Setup",
         {{"dac_start", 2},
          {"dac_end", 2},
          {"dac_step", 1},
          {"ad_step", 1},
          {"sweep_trigger", 1},
          {"sweep_trigger_10us", 1},
          {"sweep_width_cf", 1},
          {"sweep_width_cf_10us", 1}}},
        {101,
         "Stim",
         {{"trigger", 1},
          {"trigger_10us", 1},
          {"width_count", 2},
          {"width_mult", 1},
          {"interval", 1},
          {"interval_10us", 1},
          {"dac", 2}}},
        {102, "Cycle", {{"count", 1}}},
        {103, "Begin", {}},
        {104, "Condition", {}},
        {105, "Idle", {}},
        {106, "Continuous", {}},
        {107, "SetGain", {{"gain", 1}}},
        {108, "DoStim", {{"sweep1", 1}, {"stim", 1}, {"sweep2", 1}}},
    };
    return layouts;
}

const Layout* FindLayout(uint16_t id)
{
    for (const Layout& layout : Layouts())
        if (layout.id == id)
            return &layout;
    return nullptr;
}

// Accepts upper-case digits only; a packet with lower-case hex is answered with a Nack.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the most significant digit first, so "01F4" gives 500. Text that is too short or holds
// another character fails, and `value` is then not to be used.
bool ParseHex(const std::string& text, size_t offset, size_t digits, uint32_t& value)
{
    value = 0;
    if (offset + digits > text.size())
        return false;
    for (size_t i = 0; i < digits; ++i) {
        int digit = HexValue(text[offset + i]);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

// Each half of the byte is one decimal digit: 0x25 means 25, not 37.
int FromBcd(uint32_t bcd)
{
    return static_cast<int>((bcd >> 4) * 10 + (bcd & 0x0F));
}

} // namespace

// --- Pure helpers ------------------------------------------------------------------

int32_t InstrumentSimulator::SampleCode(uint8_t cycleId, int sample)
{
    const double pi = 3.14159265358979323846;
    // One sine period spans 1000 samples and moves on by 7 samples per cycle id, so neighbouring
    // frames differ. The peak of 120000 fits the signed 18 bits a frame can express.
    int32_t code = static_cast<int32_t>(
        std::lround(120000.0 * std::sin(2.0 * pi * (sample + 7.0 * cycleId) / 1000.0)));
    // The low word 0x3030 is the text "00", which also fills the unused sample words. Moving the
    // code by one keeps a real sample from looking like filler.
    if ((code & 0xFFFF) == 0x3030)
        code += 1;
    return code;
}

std::vector<uint8_t> InstrumentSimulator::BuildFrame(uint8_t cycleId, int samplesPerSweep)
{
    // One word more than the samples, because the last word is the one the reference repeats. The
    // limit of 999 words leaves the final 2 of the 2000 sample bytes for that reference.
    const int words = std::clamp(samplesPerSweep + 1, 1, 999);
    std::vector<int32_t> codes(static_cast<size_t>(words));
    for (int k = 0; k < words; ++k)
        codes[static_cast<size_t>(k)] = SampleCode(cycleId, k);
    return BuildFrameOfCodes(cycleId, std::move(codes));
}

std::vector<uint8_t> InstrumentSimulator::BuildFrameOfCodes(uint8_t cycleId,
                                                            std::vector<int32_t> codes)
{
    static const uint8_t header[12] = {kStx, '0', '0', '0', 'B', '0',
                                       '7',  'D', '1', '5', '1', kEtx};
    // Filling with the character '0' marks the words after the last sample as unused.
    std::vector<uint8_t> frame(kFrameSize, '0');
    std::memcpy(frame.data(), header, sizeof header);
    frame[12] = cycleId;
    // A frame needs at least one word, since the reference is taken from the last code.
    if (codes.empty())
        codes.push_back(0);
    if (codes.size() > 999)
        codes.resize(999);
    const int words = static_cast<int>(codes.size());
    uint8_t* samples = frame.data() + 13;
    for (int k = 0; k < words; ++k) {
        int32_t& code = codes[static_cast<size_t>(k)];
        if ((code & 0xFFFF) == 0x3030)
            code += 1;
        // A word carries just the low 16 bits of a code, high byte first; the bits above them are
        // lost here.
        const uint32_t low = static_cast<uint32_t>(code) & 0xFFFF;
        samples[2 * k] = static_cast<uint8_t>(low >> 8);
        samples[2 * k + 1] = static_cast<uint8_t>(low & 0xFF);
    }
    // Gives the upper two of the last code's 18 bits, which its word could not hold. For 120000,
    // or 0x1D4C0, the word is D4 C0 and the reference digits are "01"; for -1 they are "03".
    const uint32_t reference = static_cast<uint32_t>(codes.back()) & 0x3FFFF;
    samples[1998] = '0';
    samples[1999] = static_cast<uint8_t>('0' | (reference >> 16));
    // The sum covers the cycle id and the 2000 sample bytes but not the header, so it must come
    // after the reference has been written.
    unsigned sum = 0;
    for (size_t i = 12; i < 13 + 2000; ++i)
        sum += frame[i];
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X",
                  static_cast<unsigned>(static_cast<uint8_t>(~sum)));
    frame[2013] = static_cast<uint8_t>(checksum[0]);
    frame[2014] = static_cast<uint8_t>(checksum[1]);
    frame[2015] = kEtx;
    return frame;
}

// Inverts the low byte of the character sum. An Ack has the body "0000": four times 0x30 is 0xC0,
// so its checksum is 0x3F.
uint8_t InstrumentSimulator::PacketChecksum(const std::string& idAndPayload)
{
    unsigned sum = 0;
    for (char c : idAndPayload)
        sum += static_cast<uint8_t>(c);
    return static_cast<uint8_t>(~sum);
}

std::string InstrumentSimulator::BuildPacket(uint16_t id, const std::string& payloadHex)
{
    char idText[5];
    std::snprintf(idText, sizeof idText, "%04X", static_cast<unsigned>(id));
    const std::string body = std::string(idText) + payloadHex;
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", static_cast<unsigned>(PacketChecksum(body)));
    return std::string(1, static_cast<char>(kStx)) + body + checksum
         + std::string(1, static_cast<char>(kEtx));
}

const char* InstrumentSimulator::CommandName(uint16_t id)
{
    const Layout* layout = FindLayout(id);
    return layout ? layout->name : "Unknown";
}

int InstrumentSimulator::SamplesFromSetup(uint16_t dacStart, uint16_t dacEnd, uint8_t dacStep,
                                          uint8_t adStep)
{
    // Setups that would divide by zero or do not sweep downwards from the start give no samples.
    if (dacStep == 0 || adStep == 0 || dacStart <= dacEnd)
        return 0;
    // Counts the steps down and back up. From 3000 to 1000 with steps 2 and 4 it is 4000 / 8 - 1 =
    // 499 samples. The upper limit of 998 leaves room for the extra word that BuildFrame adds.
    const double n = std::trunc(2.0 * (dacStart - dacEnd) / (adStep * dacStep) - 1.0);
    return static_cast<int>(std::clamp(n, 0.0, 998.0));
}

// --- Running simulator -------------------------------------------------------------

InstrumentSimulator::InstrumentSimulator(PtyPair& pty) : InstrumentSimulator(Transport::Pty, &pty)
{}

InstrumentSimulator::InstrumentSimulator(Transport transport, PtyPair* pty)
    : m_transport(transport),
      m_pty(pty)
{
    if (m_transport == Transport::Tcp) {
        m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        int yes = 1;
        setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, which getsockname reads back, so tests
        // running in parallel do not collide. m_port is set only if each step worked.
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (m_listenFd >= 0
            && bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && listen(m_listenFd, 4) == 0
            && getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    // Started last, because Run uses the listening socket at once.
    m_thread = std::thread([this] { Run(); });
}

std::unique_ptr<InstrumentSimulator> InstrumentSimulator::ListenOnLoopback()
{
    return std::unique_ptr<InstrumentSimulator>(new InstrumentSimulator(Transport::Tcp, nullptr));
}

InstrumentSimulator::~InstrumentSimulator()
{
    m_running = false;
    m_changed.notify_all();
    // The thread has to end before the descriptors are closed, or it could go on using a number
    // that the system has already given to something else.
    if (m_thread.joinable())
        m_thread.join();
    if (m_clientFd >= 0)
        close(m_clientFd);
    if (m_listenFd >= 0)
        close(m_listenFd);
}

// Serves one TCP client at a time: a further one waits in the listen queue until the current one
// is closed. Returns -1 while nobody is connected.
int InstrumentSimulator::CurrentFd()
{
    if (m_transport == Transport::Pty)
        return m_pty->MasterFd();
    if (m_clientFd < 0 && m_listenFd >= 0) {
        int client = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client >= 0)
            m_clientFd = client;
    }
    return m_clientFd;
}

void InstrumentSimulator::Run()
{
    while (m_running) {
        // Done here between two turns, so that no poll or read is running on the link being
        // changed. The request is cleared only after the work, as that is what RequestLink waits
        // for.
        if (const int request = m_linkRequest.load(); request != kNoRequest) {
            DoDrop(LinkRequest(request));
            m_linkRequest = kNoRequest;
            m_changed.notify_all();
        }
        const int fd = CurrentFd();
        if (fd < 0) {
            pollfd waitFor{m_listenFd, POLLIN, 0};
            // Wakes early for a new client; without a listening socket it is just a pause of 2 ms.
            poll(&waitFor, m_listenFd >= 0 ? 1 : 0, 2);
            std::lock_guard<std::mutex> lock(m_mutex);
            SendFrameIfDue(); // the instrument sweeps on whether anyone listens
            // Thrown away so that a client connecting later starts with current data and not with
            // a backlog.
            m_output.clear();
            continue;
        }
        bool wantWrite;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            wantWrite = !m_output.empty();
        }
        // Asks for write readiness only when something is queued; otherwise a writable link would
        // end each poll at once and keep the loop spinning.
        pollfd waitFor{fd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
        poll(&waitFor, 1, 1);
        // Input is looked at before a hang-up, so commands sent just before the other end closed
        // are still handled.
        if (waitFor.revents & POLLIN) {
            uint8_t buffer[4096];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                HandleInput(buffer, static_cast<size_t>(n));
            } else if (n == 0 && m_transport == Transport::Tcp) {
                close(m_clientFd);
                m_clientFd = -1;
                continue;
            }
        } else if (waitFor.revents & (POLLHUP | POLLERR)) {
            // The program has its end closed (pty) or the client went away.
            if (m_transport == Transport::Tcp) {
                close(m_clientFd);
                m_clientFd = -1;
                continue;
            }
            // On a pseudo-terminal with its other end closed, poll returns at once; the pause
            // keeps the loop from using a whole core until it is opened again.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        SendFrameIfDue();
        Flush(fd);
    }
}

// Keeps an unfinished packet in m_input between calls, so it may arrive in pieces. Finished
// packets are handled after the lock is released, because HandlePacket takes m_mutex itself.
void InstrumentSimulator::HandleInput(const uint8_t* data, size_t count)
{
    std::vector<std::string> packets;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < count; ++i) {
            const char c = static_cast<char>(data[i]);
            if (c == static_cast<char>(kStx)) {
                m_input.assign(1, c); // a new packet starts; a broken one is dropped
                continue;
            }
            if (m_input.empty())
                continue; // noise between packets
            m_input.push_back(c);
            if (c == static_cast<char>(kEtx)) {
                packets.push_back(m_input);
                m_input.clear();
            } else if (m_input.size() > kMaxPacket) {
                m_input.clear();
            }
        }
    }
    for (const std::string& packet : packets)
        HandlePacket(packet);
}

void InstrumentSimulator::HandlePacket(const std::string& packet)
{
    // STX id(4) payload checksum(2) ETX
    Command command;
    // The shortest packet has an empty payload: 1 + 4 + 2 + 1 characters.
    bool wellFormed = packet.size() >= 8;
    uint32_t id = 0, checksum = 0;
    std::string body;
    if (wellFormed) {
        // Drops the start byte, the checksum and the end byte, leaving id and payload. A Cycle
        // command with count 10 is 10 characters long, and its body is "00660A".
        body = packet.substr(1, packet.size() - 4);
        wellFormed = ParseHex(packet, 1, 4, id) && ParseHex(packet, packet.size() - 3, 2, checksum);
    }
    if (wellFormed) {
        command.id = static_cast<uint16_t>(id);
        command.name = CommandName(command.id);
        command.payload = body.substr(4);
        command.checksumOk = PacketChecksum(body) == checksum;
        const Layout* layout = FindLayout(command.id);
        wellFormed = command.checksumOk && layout != nullptr;
        if (wellFormed) {
            size_t expected = 0;
            for (const Field& field : layout->fields)
                expected += 2 * static_cast<size_t>(field.bytes);
            // The payload must have exactly the expected length; a longer one is refused as well
            // as a shorter one.
            wellFormed = expected == command.payload.size();
            size_t offset = 0;
            for (const Field& field : layout->fields) {
                uint32_t value = 0;
                if (!wellFormed || !ParseHex(command.payload, offset, 2 * field.bytes, value)) {
                    wellFormed = false;
                    break;
                }
                command.fields[field.name] = value;
                offset += 2 * field.bytes;
            }
        }
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded even if broken or refused, so a test sees what was sent; such a command is not
    // applied.
    m_commands.push_back(command);
    const bool accepted = wellFormed && !m_refuse && m_refusedIds.count(command.id) == 0;
    // Applied before the reply is queued, and under the same lock, so frames and state seen after
    // an Ack already reflect the command.
    if (accepted)
        ApplyCommand(command);
    // A silent instrument still obeys the command and just gives no answer.
    if (!m_silent)
        Queue(BuildPacket(accepted ? 0 : 1, ""));
    m_changed.notify_all();
}

// Called with m_mutex held.
void InstrumentSimulator::ApplyCommand(const Command& command)
{
    auto field = [&command](const char* name) {
        auto it = command.fields.find(name);
        return it == command.fields.end() ? 0u : it->second;
    };
    // A negative count streams without end and 0 means idle. The first frame comes one period
    // after the command.
    auto startStreaming = [this](long frames) {
        m_framesLeft = frames;
        m_nextFrameMs = NowMs() + FramePeriodMs();
    };
    switch (command.id) {
    case 100:
        m_dacStart = static_cast<uint16_t>(field("dac_start"));
        m_dacEnd = static_cast<uint16_t>(field("dac_end"));
        m_dacStep = static_cast<uint8_t>(field("dac_step"));
        m_adStep = static_cast<uint8_t>(field("ad_step"));
        m_sweepTrigger = static_cast<uint8_t>(field("sweep_trigger"));
        m_sweepTrigger10us = static_cast<uint8_t>(field("sweep_trigger_10us"));
        break;
    case 102:
        m_cycleCount = static_cast<uint8_t>(field("count"));
        break;
    case 103:
        startStreaming(m_cycleCount);
        break;
    case 104:
    case 105:
        m_framesLeft = 0;
        break;
    case 106:
        startStreaming(-1);
        break;
    case 107:
        m_gainValue = SimulatedElectrode::GainOfIndex(field("gain"));
        break;
    case 108:
        // With 5, 1 and 10 sweeps this sends 16 frames. At 100 ms per sweep the stimulation is set
        // 0.5 s after the present sweep time.
        startStreaming(static_cast<long>(field("sweep1") + field("stim") + field("sweep2")));
        // The stimulation starts once the first sweeps are done.
        m_electrode.Stimulate(m_sweepSeconds + field("sweep1") * FramePeriodMs() * 1e-3);
        break;
    default:
        break;
    }
}

double InstrumentSimulator::FramePeriodMs() const
{
    if (m_periodOverrideMs > 0.0)
        return m_periodOverrideMs;
    // Whole milliseconds plus a BCD count of 10 us steps: 100 and 0x25 give 100.25 ms. Before a
    // setup the sum may be 0, so 1 ms is used instead.
    const double period = m_sweepTrigger + FromBcd(m_sweepTrigger10us) * 0.01;
    return period > 0.0 ? period : 1.0;
}

// Called with m_mutex held.
void InstrumentSimulator::SendFrameIfDue()
{
    if (m_framesLeft == 0)
        return;
    const double now = NowMs();
    if (now < m_nextFrameMs)
        return;
    const double period = FramePeriodMs();
    // Counted from the planned time and not from now, so small delays even out. If the plan is
    // still more than ten periods behind, the missed frames are given up instead of being sent in
    // one burst.
    m_nextFrameMs += period;
    if (m_nextFrameMs < now - 10 * period)
        m_nextFrameMs = now + period;
    // An endless stream stays at -1 and is not counted down.
    if (m_framesLeft > 0)
        --m_framesLeft;

    // The gap shows in this very frame, and ids wrap at 256: skipping 10 from 250 sends 4.
    m_cycleId = static_cast<uint8_t>(m_cycleId + m_skip);
    m_skip = 0;
    std::vector<uint8_t> frame =
        BuildNextFrame(SamplesFromSetup(m_dacStart, m_dacEnd, m_dacStep, m_adStep));
    m_cycleId = static_cast<uint8_t>(m_cycleId + 1);
    m_sweepSeconds += period * 1e-3;
    // The sweep has taken place, so id and sweep time have moved on, but nothing is sent or
    // counted and a waiting garble stays queued for a later frame.
    if (m_silent)
        return;

    Garble garble = Garble::None;
    if (!m_garbles.empty()) {
        garble = m_garbles.front();
        m_garbles.pop_front();
    }
    switch (garble) {
    case Garble::None:
        break;
    case Garble::CorruptHeader:
        frame[4] = 'C';
        break;
    case Garble::CutShort:
        frame.resize(kFrameSize / 2);
        break;
    case Garble::WrongTrailer:
        frame[kFrameSize - 1] = 0x04;
        break;
    case Garble::CorruptSample:
        // Flips a bit in the low byte of word 50 and leaves the checksum alone, so the two no
        // longer agree.
        frame[13 + 101] ^= 0x01;
        break;
    case Garble::NoSamples:
        // Built anew and therefore well formed, with a matching checksum and the same cycle id,
        // but holding just the reference word.
        frame = BuildFrame(frame[12], 0);
        break;
    case Garble::GarbageBefore: {
        // The random bytes go into the queue ahead of the intact frame. They may contain start or
        // end bytes, so the receiver has to find the real header.
        std::vector<uint8_t> garbage(37);
        for (uint8_t& byte : garbage)
            byte = static_cast<uint8_t>(m_random() & 0xFF);
        Queue(garbage);
        break;
    }
    }
    Queue(frame);
    if (frame.size() > 12)
        m_lastSentCycleId = frame[12];
    ++m_framesSent;
    m_changed.notify_all();
}

// Called with m_mutex held.
std::vector<uint8_t> InstrumentSimulator::BuildNextFrame(int samples)
{
    // The sine depends only on cycle id and sample count. The electrode model also uses the sweep
    // settings, the sweep time and the gain, so a gain change shows in the next frame built.
    if (m_shape == SweepShape::TravellingSine)
        return BuildFrame(m_cycleId, samples);
    SimulatedElectrode::Sweep sweep;
    sweep.dacStart = m_dacStart;
    sweep.dacEnd = m_dacEnd;
    sweep.dacStep = m_dacStep;
    sweep.adStep = m_adStep;
    sweep.samples = samples;
    std::vector<double> currents;
    m_electrode.Currents(sweep, m_sweepSeconds, currents);
    std::vector<int32_t> codes(currents.size());
    for (size_t k = 0; k < currents.size(); ++k)
        codes[k] = SimulatedElectrode::CodeForCurrent(currents[k], m_gainValue);
    return BuildFrameOfCodes(m_cycleId, std::move(codes));
}

// Does not lock: both overloads expect the caller to hold m_mutex.
void InstrumentSimulator::Queue(const std::vector<uint8_t>& bytes)
{
    m_output.insert(m_output.end(), bytes.begin(), bytes.end());
}

void InstrumentSimulator::Queue(const std::string& bytes)
{
    m_output.insert(m_output.end(), bytes.begin(), bytes.end());
}

// Called with m_mutex held.
void InstrumentSimulator::Flush(int fd)
{
    uint8_t chunk[4096];
    while (!m_output.empty()) {
        size_t size = std::min(m_output.size(), sizeof chunk);
        // Cuts the output into pieces of random size: a maximum of 3 gives 1, 2 or 3 bytes, and 0
        // turns this off. The short pause after each piece helps the receiver see them apart.
        if (m_maxChunk > 0)
            size = std::min(size, 1 + static_cast<size_t>(m_random() % m_maxChunk));
        std::copy(m_output.begin(), m_output.begin() + static_cast<long>(size), chunk);
        ssize_t n = write(fd, chunk, size);
        if (n > 0) {
            // A write may accept less than offered; only the accepted bytes leave the queue.
            m_output.erase(m_output.begin(), m_output.begin() + n);
            if (m_maxChunk > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            continue;
        }
        // The link is full for now. The rest stays queued and goes out in a later turn of Run.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        m_output.clear(); // the line is dead: what was in flight is lost
        return;
    }
}

// Forgets unsent output and a half-read packet, so neither runs into the next connection. Over TCP
// each kind of request simply closes the client, which may then connect again.
void InstrumentSimulator::DoDrop(LinkRequest request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_output.clear();
    m_input.clear();
    if (m_transport == Transport::Pty) {
        if (request == kUnplug)
            m_pty->Unplug();
        else
            m_pty->Reopen();
    } else if (m_clientFd >= 0) {
        close(m_clientFd);
        m_clientFd = -1;
    }
}

// --- Controls ----------------------------------------------------------------------

void InstrumentSimulator::SetFramePeriodMs(double ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_periodOverrideMs = ms;
    // Brings the next frame forward when the new period is shorter, instead of waiting out the old
    // one.
    m_nextFrameMs = std::min(m_nextFrameMs, NowMs() + FramePeriodMs());
}

void InstrumentSimulator::SetRandomChunks(size_t maxChunk, uint32_t seed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxChunk = maxChunk;
    m_random.seed(seed);
}

void InstrumentSimulator::GarbleNextFrame(Garble garble)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Requests queue up, and each one spoils a single frame.
    m_garbles.push_back(garble);
}

void InstrumentSimulator::SkipCycleIds(int skipped)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Adds up until the next frame: two calls with 3 make one gap of 6.
    m_skip += skipped;
}

void InstrumentSimulator::RefuseCommands(bool refuse)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuse = refuse;
}

void InstrumentSimulator::RefuseCommand(uint16_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusedIds.insert(id);
}

void InstrumentSimulator::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent = silent;
}

// Waits up to 2 seconds for the thread to carry out the request and returns either way. The caller
// must not hold m_mutex, which DoDrop needs.
void InstrumentSimulator::RequestLink(LinkRequest request)
{
    m_linkRequest = request;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(2),
                       [this] { return m_linkRequest.load() == kNoRequest; });
}

void InstrumentSimulator::DropLink()
{
    RequestLink(kDrop);
}

void InstrumentSimulator::Unplug()
{
    RequestLink(kUnplug);
}

void InstrumentSimulator::PlugIn()
{
    RequestLink(kPlugIn);
}

void InstrumentSimulator::StartStreaming()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_framesLeft = -1;
    // Due at once, unlike the first frame after a streaming command.
    m_nextFrameMs = NowMs();
}

void InstrumentSimulator::SetSweepShape(SweepShape shape)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shape = shape;
}

std::vector<InstrumentSimulator::Command> InstrumentSimulator::Commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

void InstrumentSimulator::ClearCommands()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
}

bool InstrumentSimulator::WaitForCommands(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts from the last ClearCommands, and broken or refused commands count too.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_commands.size() >= count; });
}

bool InstrumentSimulator::WaitForFrames(uint64_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Frames count when they are queued, also with no client connected, so reaching the number
    // does not prove that the other end received them.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_framesSent.load() >= count; });
}

uint8_t InstrumentSimulator::NextCycleId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Does not include ids still waiting to be skipped.
    return m_cycleId;
}

int InstrumentSimulator::SamplesPerSweep() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return SamplesFromSetup(m_dacStart, m_dacEnd, m_dacStep, m_adStep);
}

bool InstrumentSimulator::IsStreaming() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_framesLeft != 0;
}

} // namespace fscv::test
