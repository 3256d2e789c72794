/*
 * Plays the pump on a thread of its own: Serve reads the port, TakeBytes cuts the bytes into lines
 * at CR, Answer carries out each line and builds its reply, and SendDueReplies writes queued
 * replies once they are due. Tests steer and watch it through fields shared under m_mutex, while
 * the stop and unplug flags are atomics. Reads, writes and the closing of the port on Unplug
 * happen on the pump's thread alone.
 */
#include "tests/support/SyringePumpSimulator.h"

#include <charconv>
#include <sstream>

namespace fscv::test {

namespace {

constexpr char kStartOfText = 0x02;
constexpr char kEndOfText = 0x03;

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// A whole decimal number, read in the C locale like the pump's firmware does.
bool ParseNumber(const std::string& text, double& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes no leading plus sign, so it is stepped over here. The fixed format and the
    // check that the whole text was used refuse "1e3" and "2.5MH", where parsing stops at the
    // letter.
    if (begin < end && *begin == '+')
        ++begin;
    auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool IsNumber(const std::string& text)
{
    double value;
    return ParseNumber(text, value);
}

bool IsRateUnit(const std::string& word)
{
    return word == "UM" || word == "MM" || word == "UH" || word == "MH";
}

} // namespace

SyringePumpSimulator::SyringePumpSimulator(const std::string& linkName) : m_pty(linkName)
{
    // The thread starts in the body, once the members it uses are constructed. Without a valid
    // pseudo-terminal no thread runs, which is why the destructor and Unplug test joinable().
    if (m_pty.IsValid())
        m_thread = std::thread([this] { Serve(); });
}

SyringePumpSimulator::~SyringePumpSimulator()
{
    // Serve has to finish before the members it uses are destroyed, so the thread is stopped and
    // joined here.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void SyringePumpSimulator::SetDiameter(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_diameter = text;
}

void SyringePumpSimulator::SetRate(const std::string& text, const std::string& units)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rate = text;
    m_rateUnits = units;
}

void SyringePumpSimulator::SetVolume(const std::string& text, const std::string& units)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_volume = text;
    m_volumeUnits = units;
}

std::string SyringePumpSimulator::Rate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rate;
}

std::string SyringePumpSimulator::RateUnits() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rateUnits;
}

std::string SyringePumpSimulator::Volume() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volume;
}

std::string SyringePumpSimulator::Direction() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_direction;
}

bool SyringePumpSimulator::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

void SyringePumpSimulator::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent = silent;
}

void SyringePumpSimulator::SetReplyDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delay = delay;
}

void SyringePumpSimulator::OverrideReply(const std::string& command, const std::string& rawBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_overrides[command] = rawBytes;
}

void SyringePumpSimulator::Inject(const std::string& rawBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.push_back({Clock::now(), rawBytes});
}

std::string SyringePumpSimulator::ReceivedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

std::vector<std::string> SyringePumpSimulator::Commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::string SyringePumpSimulator::WaitForReceivedBytes(size_t count, int timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            // The lock is dropped before each sleep so that the pump's thread can add bytes. At
            // the deadline the text is returned even if it is shorter than count.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_received.size() >= count || Clock::now() >= deadline)
                return m_received;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool SyringePumpSimulator::WaitForCommands(size_t count, int timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_commands.size() >= count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void SyringePumpSimulator::Unplug()
{
    m_unplug = true;
    // Serve clears the flag after closing the master, so its return to false shows that the
    // hang-up has happened.
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (m_unplug && m_thread.joinable() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SyringePumpSimulator::Serve()
{
    while (!m_stop) {
        if (m_unplug) {
            m_pty.CloseMaster(); // on this thread, so it never races a read or write
            m_unplug = false;
        }
        std::vector<uint8_t> bytes = m_pty.ReadAvailable(4096, 5);
        if (bytes.empty())
            std::this_thread::sleep_for(
                std::chrono::milliseconds(1)); // a closed slave polls at once
        else
            TakeBytes(bytes);
        SendDueReplies();
    }
}

void SyringePumpSimulator::TakeBytes(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_line outlives the call, so a command split over two reads, such as "RA" then "T" and CR,
    // is still answered as one.
    for (uint8_t byte : bytes) {
        m_received.push_back(static_cast<char>(byte));
        if (byte == '\n')
            continue;
        if (byte != '\r') {
            m_line.push_back(static_cast<char>(byte));
            continue;
        }
        m_commands.push_back(m_line);
        // Answer runs with m_mutex held, and std::mutex is not recursive: Answer, Frame and
        // StatusLetter must use the fields directly, since a getter such as Rate() would lock
        // again.
        std::string reply = Answer(m_line);
        m_line.clear();
        if (!reply.empty())
            m_pending.push_back({Clock::now() + m_delay, reply});
    }
}

void SyringePumpSimulator::SendDueReplies()
{
    std::string due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the front is looked at, so replies leave in the order they were queued even if the
        // delay was shortened in between. The write waits until the lock is released, so a slow
        // one does not hold up calls from the test thread.
        while (!m_pending.empty() && m_pending.front().due <= Clock::now()) {
            due += m_pending.front().bytes;
            m_pending.pop_front();
        }
    }
    if (!due.empty())
        m_pty.Write(due);
}

char SyringePumpSimulator::StatusLetter() const
{
    if (!m_running)
        return 'S';
    return m_direction == "WDR" ? 'W' : 'I';
}

std::string SyringePumpSimulator::Frame(const std::string& data) const
{
    // The status letter is read as the frame is built, so a reply shows its command's own effect:
    // with direction INF, RUN answers 00I between STX and ETX, and STP then answers 00S.
    return std::string(1, kStartOfText) + "00" + StatusLetter() + data + kEndOfText;
}

std::string SyringePumpSimulator::Answer(const std::string& line)
{
    if (m_silent)
        return {};
    std::vector<std::string> words = Words(line);
    // The address comes first; a line without one is for pump 0 as well.
    if (!words.empty() && IsNumber(words.front()) && words.front().find('.') == std::string::npos)
        words.erase(words.begin());
    if (words.empty())
        return Frame("?");
    const std::string command = words.front();
    const std::vector<std::string> values(words.begin() + 1, words.end());
    // Overrides are looked up before the command is carried out, so an overridden RUN leaves a
    // stopped pump stopped. Silence is checked earlier still and also leaves the state unchanged.
    auto overridden = m_overrides.find(command);
    if (overridden != m_overrides.end())
        return overridden->second;

    if (command == "DIA") {
        if (values.empty())
            return Frame(m_diameter);
        if (!IsNumber(values[0]))
            return Frame("?OOR");
        // The text is kept as received, so "DIA 8.60" is later reported as "8.60", not "8.6".
        m_diameter = values[0];
        return Frame("");
    }
    if (command == "RAT") {
        if (values.empty())
            return Frame(m_rate + m_rateUnits);
        // Number and unit are told apart by content, not place: "RAT 2.5 MH" and "RAT MH 2.5" do
        // the same, and either may come alone. A negative rate is refused.
        for (const std::string& value : values) {
            if (IsRateUnit(value))
                m_rateUnits = value;
            else if (double rate; ParseNumber(value, rate) && rate >= 0)
                m_rate = value;
            else
                return Frame("?OOR");
        }
        return Frame("");
    }
    if (command == "VOL") {
        if (values.empty())
            return Frame(m_volume + m_volumeUnits);
        // Only the first value is used, so setting number and unit takes two commands. A new unit
        // does not convert the number: "1.000ML" becomes "1.000UL".
        if (values[0] == "ML" || values[0] == "UL")
            m_volumeUnits = values[0];
        else if (IsNumber(values[0]))
            m_volume = values[0];
        else
            return Frame("?OOR");
        return Frame("");
    }
    if (command == "DIR") {
        if (values.empty())
            return Frame(m_direction);
        // REV flips the stored direction; on a running, infusing pump this very reply already
        // carries W.
        if (values[0] == "INF" || values[0] == "WDR")
            m_direction = values[0];
        else if (values[0] == "REV")
            m_direction = m_direction == "INF" ? "WDR" : "INF";
        else
            return Frame("?");
        return Frame("");
    }
    if (command == "RUN") {
        m_running = true;
        return Frame("");
    }
    if (command == "STP") {
        m_running = false;
        return Frame("");
    }
    return Frame("?");
}

} // namespace fscv::test
