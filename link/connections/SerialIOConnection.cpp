/*
 * Drives one serial port through the SerialPort functions and keeps two records of it: m_settings,
 * what was asked for, and m_state, the line state last read or written. Open stores the settings,
 * opens the descriptor, then reads, changes and writes back the state; the setters repeat that
 * read-change-write for a single value. Public operations check the handle first, and a failing
 * system call leads to FailPort, which closes the port but leaves m_settings for Reconnect.
 * Methods call each other with m_lock already held, so the lock has to be recursive. The end of
 * the file orders port names for lists.
 */
#include "link/connections/SerialIOConnection.h"

#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sys/ioctl.h>
#include <tuple>

namespace {

constexpr intptr_t kNoHandle = -1;

} // namespace

SerialIOConnection::SerialIOConnection(const IOConnectionSettings* settings)
    : IOConnection(kNoHandle)
{
    // The result is dropped here, so the creator has to ask IsOpen. In a constructor the virtual
    // call reaches this class's Open, even when a derived class overrides it.
    Open(settings);
}

SerialIOConnection::~SerialIOConnection()
{
    Close();
}

bool SerialIOConnection::CheckHandle()
{
    if (m_handle.load() >= 0)
        return true;
    // This replaces an errno value left by FailPort, so the cause of a failure has to be read
    // before the next operation on the closed port.
    SetError(-1);
    return false;
}

// Needs a valid handle and the lock held. Callers return right after it, since the handle is gone.
void SerialIOConnection::FailPort(int errorCode)
{
    SetError(errorCode);
    // The waiter is released while the descriptor is still open: once closed, its number can be
    // given to another file.
    ReleaseInputWaiter();
    SerialPortClose(static_cast<int>(m_handle.load()));
    m_handle.store(kNoHandle);
    SetOpenState(false);
}

// On false the port is already closed and the error recorded, so callers only have to return.
// WriteState keeps the same rule.
bool SerialIOConnection::ReadState(SerialPortState& state)
{
    int error = 0;
    if (SerialPortGetState(static_cast<int>(m_handle.load()), state, error))
        return true;
    FailPort(error);
    return false;
}

bool SerialIOConnection::WriteState(const SerialPortState& state)
{
    int error = 0;
    if (SerialPortSetState(static_cast<int>(m_handle.load()), state, error))
        return true;
    FailPort(error);
    return false;
}

void SerialIOConnection::ApplyStopBits(SerialPortState& state, uint8_t stopBitsCode)
{
    // The state counts differently from the settings codes: 0 means one stop bit and 2 means two.
    if (stopBitsCode == SerialStopBits_One)
        state.stopBits = 0;
    else if (stopBitsCode == SerialStopBits_Two)
        state.stopBits = 2;
    // any other code leaves the port's stop bits as they were
}

void SerialIOConnection::ApplyParity(SerialPortState& state, uint8_t parityCode)
{
    // Checking is on just for odd and even. With any other code it goes off, and the parity number
    // below changes only for the three known codes.
    state.parityCheck = parityCode == SerialParity_Odd || parityCode == SerialParity_Even;
    if (parityCode == SerialParity_None)
        state.parity = 0;
    else if (parityCode == SerialParity_Odd)
        state.parity = 1;
    else if (parityCode == SerialParity_Even)
        state.parity = 2;
}

void SerialIOConnection::ApplyFlowControl(SerialPortState& state, uint8_t flowCode)
{
    switch (flowCode) {
    case SerialFlowControl_None:
        // The CTS handshake goes off too: termios has one bit for both directions, and
        // a port left in hardware flow by an earlier program would stall every write.
        state.outX = state.inX = false;
        state.ctsOutputFlow = state.rtsHandshake = false;
        break;
    case SerialFlowControl_XonXoff:
        state.ctsOutputFlow = state.rtsHandshake = false;
        state.outX = state.inX = true;
        break;
    case SerialFlowControl_Hardware:
        state.outX = state.inX = false;
        state.ctsOutputFlow = state.rtsHandshake = true;
        break;
    default:
        break; // leaves the flow settings as read
    }
}

void SerialIOConnection::ApplyLineCodes(SerialPortState& state, uint8_t stopBitsCode,
                                        uint8_t parityCode, uint8_t flowCode)
{
    ApplyStopBits(state, stopBitsCode);
    ApplyParity(state, parityCode);
    ApplyFlowControl(state, flowCode);
}

// Returns true only with the port open and configured. Null settings or settings of another kind
// are refused before anything changes, so a port already open stays open.
bool SerialIOConnection::Open(const IOConnectionSettings* settings)
{
    if (!settings || settings->GetType() != IOConnectionType_Serial)
        return false;
    const auto* serial = static_cast<const SerialIOConnectionSettings*>(settings);

    rzMutexLocker lock(m_lock);
    StoreSettingsClone(settings); // clones before releasing, so the clone itself may be passed
    // The settings are recorded before the port is tried, so Reconnect can try them again after a
    // failed open. Reconnect passes m_settings itself, which needs no copy.
    if (serial != &m_settings)
        m_settings = *serial;
    // The old descriptor goes first: the port is opened exclusively, so reopening the same one
    // would otherwise meet our own hold on it.
    if (m_handle.load() >= 0)
        Close();
    ClearError();

    int error = 0;
    int fd = SerialPortOpen(m_settings.GetPortName(), error);
    if (fd < 0) {
        SetError(error);
        m_handle.store(kNoHandle);
        SetOpenState(false);
        return false;
    }
    // The handle is stored before the first state call because ReadState, WriteState and FailPort
    // all take the descriptor from m_handle.
    m_handle.store(fd);
    if (!ReadState(m_state))
        return false;

    // Checked before the cast to unsigned below, where -1 would turn into 4294967295.
    if (m_settings.GetBaudRate() <= 0) {
        FailPort(EINVAL);
        return false;
    }
    m_state.byteSize = m_settings.GetDataBits();
    m_state.baudRate = static_cast<uint32_t>(m_settings.GetBaudRate());
    // Set whatever the flow code is; ApplyFlowControl only turns their use on or off.
    m_state.xonChar = 0x11;
    m_state.xoffChar = 0x13;
    ApplyLineCodes(m_state, m_settings.GetStopBits(), m_settings.GetParity(),
                   m_settings.GetFlowControl());
    if (!WriteState(m_state))
        return false;

    // DTR is not driven by the connection; drop it (lines a pty does not have are ignored).
    int dtr = TIOCM_DTR;
    ioctl(fd, TIOCMBIC, &dtr);
    SetOpenState(true);

    // Its result is not needed: a failure inside runs FailPort, which takes back the open state,
    // and the flag returned below shows that.
    SetReadTimeout(m_settings.GetReadTimeout());
    return m_open.load();
}

bool SerialIOConnection::OpenWithValues(const std::string& portName, int32_t baud, uint8_t dataBits,
                                        uint8_t stopBits, uint8_t parity, uint8_t flow,
                                        int32_t readTimeout)
{
    SerialIOConnectionSettings settings(portName, baud, dataBits, stopBits, parity, flow,
                                        readTimeout);
    return Open(&settings);
}

int SerialIOConnection::InputDescriptor()
{
    // Runs without the lock. Both checks are needed because Open stores the handle before it has
    // configured the port, and until then there is nothing to wait on.
    const intptr_t fd = m_handle.load();
    return m_open.load() && fd >= 0 ? static_cast<int>(fd) : kNoInput;
}

// 0 means either an empty queue or a failure; the error flag and the open state tell them apart.
uint32_t SerialIOConnection::BytesAvailable()
{
    rzMutexLocker lock(m_lock);
    if (!CheckHandle())
        return 0;
    uint32_t count = 0;
    int error = 0;
    if (!SerialPortBytesAvailable(static_cast<int>(m_handle.load()), count, error)) {
        FailPort(error);
        return 0;
    }
    return count;
}

int16_t SerialIOConnection::ReadByte()
{
    rzMutexLocker lock(m_lock);
    uint8_t byte = 0;
    // Asking for the queue first also checks the handle, and a port that fails the question is
    // closed there.
    if (BytesAvailable() == 0)
        return -1;
    int error = 0;
    long n = SerialPortRead(static_cast<int>(m_handle.load()), &byte, 1, error);
    if (n < 0) {
        FailPort(error);
        return -1;
    }
    // The 16-bit result keeps data apart from "nothing": the byte 0xFF comes back as 255, not as
    // -1.
    return n == 1 ? static_cast<int16_t>(byte) : static_cast<int16_t>(-1);
}

uint32_t SerialIOConnection::Read(uint8_t* buffer, uint32_t max)
{
    rzMutexLocker lock(m_lock);
    // The queue is asked before the arguments are looked at, so even a call with a null buffer
    // notices a port that has gone.
    if (BytesAvailable() == 0 || !buffer || max == 0)
        return 0;
    int error = 0;
    long n = SerialPortRead(static_cast<int>(m_handle.load()), buffer, max, error);
    if (n < 0) {
        FailPort(error);
        return 0;
    }
    return static_cast<uint32_t>(n);
}

bool SerialIOConnection::IsValid()
{
    rzMutexLocker lock(m_lock);
    return CheckHandle();
}

bool SerialIOConnection::WriteByte(uint8_t byte)
{
    return Write(&byte, 1) == 1;
}

// Returns the number of bytes written, which can be below count after a time-out or failure. The
// lock is held throughout, so reads from another thread wait for the write to end.
uint32_t SerialIOConnection::Write(const void* data, uint32_t count)
{
    rzMutexLocker lock(m_lock);
    if (!CheckHandle())
        return 0;
    if (!data || count == 0)
        return 0;
    size_t written = 0;
    int error = 0;
    // 1000 ms plus 1 ms per byte, kept within an int for a huge count.
    int timeoutMs =
        static_cast<int>(std::min<int64_t>(int64_t{m_writeTimeoutConstant} + count, INT32_MAX));
    if (!SerialPortWrite(static_cast<int>(m_handle.load()), data, count, timeoutMs, written,
                         error)) {
        if (error == ETIMEDOUT)
            SetError(error); // the line is stalled (flow control), not gone
        else
            FailPort(error);
    }
    return static_cast<uint32_t>(written);
}

bool SerialIOConnection::Close()
{
    rzMutexLocker lock(m_lock);
    ReleaseInputWaiter();
    // Taking the handle and marking it invalid in one step means a second Close finds -1 and
    // closes nothing.
    intptr_t fd = m_handle.exchange(kNoHandle);
    if (fd >= 0)
        SerialPortClose(static_cast<int>(fd));
    SetOpenState(false);
    return true;
}

bool SerialIOConnection::Reconnect()
{
    rzMutexLocker lock(m_lock);
    Close();
    // The setters record their values in m_settings, so the port comes back with the latest ones,
    // not those of the first open.
    return Open(&m_settings);
}

std::string SerialIOConnection::GetErrorText()
{
    rzMutexLocker lock(m_lock);
    int32_t code = m_lastError.load();
    // -1 is this class's own code for a closed port and not an errno value, so the system has no
    // text for it.
    std::string reason = code == -1 ? std::string("Invalid Handle") : SystemErrorText(code);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, " has Error #%d: ", static_cast<int>(code));
    return "Serial Port " + m_settings.GetPortName() + prefix + reason;
}

bool SerialIOConnection::SetBaudRate(int32_t baud)
{
    rzMutexLocker lock(m_lock);
    // Reading the state first means that only the baud rate differs in what is written back.
    if (!CheckHandle() || !ReadState(m_state))
        return false;
    if (baud <= 0) {
        // A rate of zero or less is handled like a port failure: the port is closed, not left at
        // its old rate.
        FailPort(EINVAL);
        return false;
    }
    m_state.baudRate = static_cast<uint32_t>(baud);
    if (!WriteState(m_state))
        return false;
    // Recorded only once the port has taken it, so after a refused rate Reconnect uses the
    // previous one. SetDataBits does the same.
    m_settings.SetBaudRate(baud);
    return true;
}

bool SerialIOConnection::SetStopBits(uint8_t stopBitsCode)
{
    rzMutexLocker lock(m_lock);
    if (!CheckHandle() || !ReadState(m_state))
        return false;
    // Recorded before the write, unlike the baud rate: if the write fails, Reconnect tries the new
    // code. SetParity and SetFlowControl follow this order too.
    m_settings.SetStopBits(stopBitsCode);
    ApplyStopBits(m_state, stopBitsCode);
    return WriteState(m_state);
}

bool SerialIOConnection::SetDataBits(uint8_t dataBits)
{
    rzMutexLocker lock(m_lock);
    if (!CheckHandle() || !ReadState(m_state))
        return false;
    m_state.byteSize = dataBits;
    if (!WriteState(m_state))
        return false;
    m_settings.SetDataBits(dataBits);
    return true;
}

bool SerialIOConnection::SetParity(uint8_t parityCode)
{
    rzMutexLocker lock(m_lock);
    if (!CheckHandle() || !ReadState(m_state))
        return false;
    m_settings.SetParity(parityCode);
    ApplyParity(m_state, parityCode);
    return WriteState(m_state);
}

bool SerialIOConnection::SetFlowControl(uint8_t flowCode)
{
    rzMutexLocker lock(m_lock);
    if (!CheckHandle() || !ReadState(m_state))
        return false;
    m_settings.SetFlowControl(flowCode);
    ApplyFlowControl(m_state, flowCode);
    return WriteState(m_state);
}

bool SerialIOConnection::SetReadTimeout(int32_t milliseconds)
{
    rzMutexLocker lock(m_lock);
    if (!CheckHandle() || !ReadState(m_state))
        return false;
    // Reads never wait here (they take only what is queued), so the time-out is recorded
    // for the settings; the port stays in its non-blocking raw mode (VMIN = VTIME = 0).
    m_settings.SetReadTimeout(milliseconds);
    return WriteState(m_state);
}

bool SerialIOConnection::EscapeFunction(int escapeCode)
{
    rzMutexLocker lock(m_lock);
    if (!CheckHandle())
        return false;
    int error = 0;
    if (!SerialPortEscape(static_cast<int>(m_handle.load()), escapeCode, error)) {
        FailPort(error);
        return false;
    }
    return true;
}

bool SerialIOConnection::SetRTS(bool on)
{
    return EscapeFunction(on ? SerialEscape_SetRts : SerialEscape_ClearRts);
}

bool SerialIOConnection::SetDTR(bool on)
{
    return EscapeFunction(on ? SerialEscape_SetDtr : SerialEscape_ClearDtr);
}

int32_t SerialIOConnection::GetBaudRate()
{
    rzMutexLocker lock(m_lock);
    // The state read is only a test that the port answers; the value comes from m_settings. A port
    // that fails the test is closed.
    return CheckHandle() && ReadState(m_state) ? m_settings.GetBaudRate() : 0;
}

uint8_t SerialIOConnection::GetStopBits()
{
    rzMutexLocker lock(m_lock);
    return CheckHandle() && ReadState(m_state) ? m_settings.GetStopBits() : 0;
}

uint8_t SerialIOConnection::GetDataBits()
{
    rzMutexLocker lock(m_lock);
    return CheckHandle() && ReadState(m_state) ? m_settings.GetDataBits() : 0;
}

uint8_t SerialIOConnection::GetParity()
{
    rzMutexLocker lock(m_lock);
    return CheckHandle() && ReadState(m_state) ? m_settings.GetParity() : 0;
}

uint8_t SerialIOConnection::GetFlowControl()
{
    rzMutexLocker lock(m_lock);
    return CheckHandle() && ReadState(m_state) ? m_settings.GetFlowControl() : 0;
}

SerialIOConnectionSettings SerialIOConnection::GetSettings()
{
    rzMutexLocker lock(m_lock);
    // A copy made under the lock, available with the port closed as well, unlike the single
    // getters.
    return m_settings;
}

int SerialIOConnection::EnumeratePorts(std::vector<SerialIOConnectionSettings*>& ports,
                                       const std::string& deviceFolder)
{
    int appended = 0;
    for (const std::string& path : ListSerialPorts(deviceFolder)) {
        // Entries are added behind what the vector already holds, so a caller wanting a fresh list
        // has to delete and clear the old one first.
        ports.push_back(new SerialIOConnectionSettings(
            path, 9600, 8, SerialStopBits_One, SerialParity_None, SerialFlowControl_None, 100));
        ++appended;
    }
    return appended;
}

namespace {

// (family, has a number, number, whole name): a total order on port names.
std::tuple<std::string, bool, unsigned long long, std::string> PortSortKey(const std::string& name)
{
    // Walks back over the trailing digits: "/dev/ttyS10" gives the family "/dev/ttyS" and the
    // number 10.
    size_t digitsStart = name.size();
    while (digitsStart > 0 && name[digitsStart - 1] >= '0' && name[digitsStart - 1] <= '9')
        --digitsStart;
    bool hasNumber = digitsStart < name.size();
    unsigned long long number = 0;
    for (size_t i = digitsStart; i < name.size(); ++i) {
        unsigned digit = static_cast<unsigned>(name[i] - '0');
        // A number too large for 64 bits stays at the maximum instead of wrapping to a small one.
        number = number > (~0ULL - digit) / 10 ? ~0ULL : number * 10 + digit;
    }
    // The whole name settles ties: "ttyS01" and "ttyS1" share family and number, and the text puts
    // "ttyS01" first. A bare "ttyS" precedes "ttyS0" because false sorts before true.
    return {name.substr(0, digitsStart), hasNumber, number, name};
}

} // namespace

int CompareSerialPortNames(const SerialIOConnectionSettings* a, const SerialIOConnectionSettings* b)
{
    // Neither pointer may be null. For /dev/ttyS2 and /dev/ttyS10 the families are equal and 2 <
    // 10 gives -1; 0 comes back only for identical names.
    auto keyA = PortSortKey(a->GetPortName());
    auto keyB = PortSortKey(b->GetPortName());
    if (keyA < keyB)
        return -1;
    return keyB < keyA ? 1 : 0;
}
