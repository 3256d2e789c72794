/*
 * Drives a serial line through a plain file descriptor: it opens and locks the port, translates
 * between termios and SerialPortState, moves bytes, switches control lines and lists usable device
 * nodes. Nothing is remembered here between calls; the line settings live in the kernel, so
 * changing them starts from reading what is there. Calls with an error parameter fill it with an
 * errno value on failure and leave it alone on success. Descriptors are opened non-blocking, so
 * waiting for output room is done with poll against a deadline.
 */
#include "platform/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// Rates without a B-constant go through termios2 (SerialCustomBaud.cpp).
bool SerialPortSetCustomBaud(int fd, uint32_t baud, int& error);
bool SerialPortGetCustomBaud(int fd, uint32_t& baud, int& error);

namespace {

// How long closing a port waits for its unsent output to leave.
constexpr int kCloseDrainMs = 500;

struct BaudConstant
{
    uint32_t rate;
    speed_t constant;
};

// Searched in both directions, so a rate and a constant may each appear only once. B0, which asks
// for a hang-up, is not a rate and has no entry.
const BaudConstant kBaudConstants[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {3000000, B3000000}, {4000000, B4000000},
};

// On false the constant keeps the caller's value, which SerialPortSetState relies on.
bool BaudToConstant(uint32_t rate, speed_t& constant)
{
    for (const auto& entry : kBaudConstants)
        if (entry.rate == rate) {
            constant = entry.constant;
            return true;
        }
    return false;
}

// 0 means no match and makes SerialPortGetState ask termios2 for the rate.
uint32_t ConstantToBaud(speed_t constant)
{
    for (const auto& entry : kBaudConstants)
        if (entry.constant == constant)
            return entry.rate;
    return 0;
}

// Sizes other than 5, 6 and 7 become CS8; SerialPortSetState refuses those outside 5 to 8 before
// they get here.
tcflag_t ByteSizeFlag(uint8_t byteSize)
{
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

uint8_t ByteSizeOf(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

// A text shorter than the prefix compares unequal, since compare uses only the characters there
// are.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// ttyS3, ttyUSB0, ttyACM1, rfcomm0: a known family followed by digits only.
bool IsSerialDeviceName(const std::string& name)
{
    static const char* const kFamilies[] = {"ttyS", "ttyUSB", "ttyACM", "rfcomm"};
    for (const char* family : kFamilies) {
        size_t length = std::strlen(family);
        // The size check demands at least one digit, because all_of is true for an empty range:
        // "ttyS3" passes, while "ttyS" and "ttyS3a" do not.
        if (name.size() > length && StartsWith(name, family)
            && std::all_of(name.begin() + static_cast<long>(length), name.end(),
                           [](char c) { return c >= '0' && c <= '9'; }))
            return true;
    }
    return false;
}

// A device node that opens as a terminal. Legacy UART slots (ttyS*) exist as nodes
// whether or not there is a UART behind them; those report the type "unknown".
bool IsUsableSerialDevice(const std::string& path, bool legacyUart)
{
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY; // held exclusively by another program: it exists
    termios attributes{};
    bool usable = tcgetattr(fd, &attributes) == 0;
    if (usable && legacyUart) {
        serial_struct info{};
        // Only a definite "unknown" drops the port; a driver that does not answer the query keeps
        // it in the list.
        if (ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN)
            usable = false;
    }
    close(fd);
    return usable;
}

} // namespace

int SerialPortOpen(const std::string& path, int& error)
{
    // O_NOCTTY keeps the port from becoming the process's controlling terminal, and O_NONBLOCK
    // keeps open from waiting for a carrier signal.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // The lock is advisory and belongs to this open descriptor, so it also refuses a second
    // SerialPortOpen of the same port within this process.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A lock held elsewhere is reported as EBUSY, the same value an open gives when TIOCEXCL
        // refuses it, so callers see one code for a port in use. The error is taken before close
        // can change errno.
        error = (errno == EWOULDBLOCK) ? EBUSY : errno;
        close(fd);
        return -1;
    }
    ioctl(fd, TIOCEXCL); // keeps out other openers that are not privileged
    return fd;
}

void SerialPortClose(int fd)
{
    if (fd < 0)
        return;
    // close() waits for unsent output for the driver's closing time (30 s on most serial
    // drivers), and a line stalled by flow control never drains: give the output a
    // moment, then discard the rest, so that closing never holds its caller for long.
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(kCloseDrainMs);
    int pending = 0;
    // Ends when the queue is empty, the query fails or the time is up. At 9600 baud with 10 bits
    // per byte, 960 bytes leave per second, so 500 ms lets about 480 go.
    while (ioctl(fd, TIOCOUTQ, &pending) == 0 && pending > 0 && Clock::now() < deadline)
        usleep(2000);
    tcflush(fd, TCOFLUSH);
    close(fd); // the flock goes with the descriptor
}

bool SerialPortGetState(int fd, SerialPortState& state, int& error)
{
    termios attributes{};
    if (tcgetattr(fd, &attributes) != 0) {
        error = errno;
        return false;
    }
    speed_t speed = cfgetospeed(&attributes);
    state.baudRate = ConstantToBaud(speed);
    // A failed termios2 query is not an error here: the rate stays 0 and the other settings are
    // still reported. SerialPortSetState refuses such a state until a rate is filled in.
    if (state.baudRate == 0) {
        uint32_t custom = 0;
        int ignored = 0;
        if (SerialPortGetCustomBaud(fd, custom, ignored))
            state.baudRate = custom;
    }
    state.byteSize = ByteSizeOf(attributes.c_cflag);
    // Stop bits are coded 0 for one and 2 for two, parity 0 for none, 1 for odd and 2 for even;
    // SerialPortApplyState reads the same codes.
    state.stopBits = (attributes.c_cflag & CSTOPB) ? 2 : 0;
    state.parity = !(attributes.c_cflag & PARENB) ? 0 : ((attributes.c_cflag & PARODD) ? 1 : 2);
    state.parityCheck = (attributes.c_iflag & INPCK) != 0;
    // IXON lets a received XOFF pause our output; IXOFF sends XOFF to the other side when our
    // input fills up.
    state.outX = (attributes.c_iflag & IXON) != 0;
    state.inX = (attributes.c_iflag & IXOFF) != 0;
    // One termios flag covers both directions, so a state applied with only one of the two set
    // reads back with both.
    state.ctsOutputFlow = state.rtsHandshake = (attributes.c_cflag & CRTSCTS) != 0;
    state.xonChar = attributes.c_cc[VSTART];
    state.xoffChar = attributes.c_cc[VSTOP];
    return true;
}

void SerialPortApplyState(const SerialPortState& state, termios& attributes)
{
    // Must come first: it resets character size, parity and IXON, which the lines below then set
    // from the state.
    cfmakeraw(&attributes);
    // CLOCAL ignores the carrier line, so a device that does not drive it causes no hang-up; CREAD
    // switches the receiver on.
    attributes.c_cflag |= CLOCAL | CREAD;
    attributes.c_cflag = (attributes.c_cflag & ~CSIZE) | ByteSizeFlag(state.byteSize);
    attributes.c_cflag =
        state.stopBits == 2 ? (attributes.c_cflag | CSTOPB) : (attributes.c_cflag & ~CSTOPB);
    // Both bits are cleared first because odd parity needs both and even needs PARENB alone; a
    // leftover PARODD would turn even into odd.
    attributes.c_cflag &= ~(PARENB | PARODD);
    if (state.parity == 1)
        attributes.c_cflag |= PARENB | PARODD;
    else if (state.parity == 2)
        attributes.c_cflag |= PARENB;
    attributes.c_iflag =
        state.parityCheck ? (attributes.c_iflag | INPCK) : (attributes.c_iflag & ~INPCK);
    attributes.c_iflag = state.outX ? (attributes.c_iflag | IXON) : (attributes.c_iflag & ~IXON);
    attributes.c_iflag = state.inX ? (attributes.c_iflag | IXOFF) : (attributes.c_iflag & ~IXOFF);
    bool hardwareFlow = state.ctsOutputFlow || state.rtsHandshake;
    attributes.c_cflag =
        hardwareFlow ? (attributes.c_cflag | CRTSCTS) : (attributes.c_cflag & ~CRTSCTS);
    attributes.c_cc[VSTART] = state.xonChar;
    attributes.c_cc[VSTOP] = state.xoffChar;
    attributes.c_cc[VMIN] = 0; // reads never wait: the descriptor is non-blocking
    attributes.c_cc[VTIME] = 0;
}

bool SerialPortSetState(int fd, const SerialPortState& state, int& error)
{
    if (state.byteSize < 5 || state.byteSize > 8 || state.baudRate == 0) {
        error = EINVAL;
        return false;
    }
    termios attributes{};
    if (tcgetattr(fd, &attributes) != 0) {
        error = errno;
        return false;
    }
    SerialPortApplyState(state, attributes);

    speed_t constant = B38400;
    bool standardRate = BaudToConstant(state.baudRate, constant);
    // Input speed 0 means "as the output speed"; it also drops a custom input rate an
    // earlier termios2 call left in CIBAUD, which the plain interface refuses.
    attributes.c_cflag &= ~CIBAUD;
    cfsetospeed(&attributes, constant);
    cfsetispeed(&attributes, 0);
    if (tcsetattr(fd, TCSANOW, &attributes) != 0) {
        error = errno;
        return false;
    }
    // Has to follow tcsetattr, which would otherwise overwrite the custom rate with the constant.
    if (!standardRate && !SerialPortSetCustomBaud(fd, state.baudRate, error))
        return false;
    return true;
}

bool SerialPortBytesAvailable(int fd, uint32_t& count, int& error)
{
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) {
        error = errno;
        return false;
    }
    if (waiting > 0) {
        count = static_cast<uint32_t>(waiting);
        return true;
    }
    // Nothing queued: tell an idle line from one that hung up (unplugged adapter).
    pollfd line{fd, POLLIN, 0};
    // poll does not wait here, and it reports the three failure flags without their being
    // requested. Bytes arriving just now are left for the next call to count.
    if (poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        error = (line.revents & POLLNVAL) ? EBADF : EIO;
        return false;
    }
    count = 0;
    return true;
}

long SerialPortRead(int fd, void* buffer, size_t max, int& error)
{
    // A read of zero bytes would return 0, which the loop below takes for a hang-up.
    if (max == 0)
        return 0;
    for (;;) {
        ssize_t n = read(fd, buffer, max);
        if (n > 0)
            return static_cast<long>(n);
        if (n == 0) { // end of file on a terminal: the line hung up
            error = EIO;
            return -1;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return 0;
        error = errno;
        return -1;
    }
}

bool SerialPortWrite(int fd, const void* data, size_t count, int timeoutMs, size_t& written,
                     int& error)
{
    using Clock = std::chrono::steady_clock;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // One deadline covers the whole call, not each piece. It is checked only when a write makes no
    // progress, so a time-out of 0 still sends what fits at once.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    written = 0;
    while (written < count) {
        // The driver may take only part: if 4 of 10 bytes went in, the next round offers the 6
        // from offset 4. On failure, written still tells how many were accepted.
        ssize_t n = write(fd, bytes + written, count - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            error = errno;
            return false;
        }
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // The remainder is cut to whole milliseconds, so less than 1 ms left already counts as
        // timed out.
        if (left <= 0) {
            error = ETIMEDOUT;
            return false;
        }
        pollfd room{fd, POLLOUT, 0};
        // A poll that times out or is interrupted just goes round again, where one more write is
        // tried before the deadline is checked.
        if (poll(&room, 1, static_cast<int>(left)) > 0
            && (room.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            error = (room.revents & POLLNVAL) ? EBADF : EIO;
            return false;
        }
    }
    return true;
}

bool SerialPortSetModemLine(int fd, int line, bool on, int& error)
{
    // These requests set or clear only the bits in the mask, so switching RTS leaves DTR as it is.
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) != 0) {
        error = errno;
        return false;
    }
    return true;
}

bool SerialPortEscape(int fd, int code, int& error)
{
    int result = 0;
    switch (code) {
    case SerialEscape_SetXoff:
        // Suspends our own output as if an XOFF had arrived; TCOON below resumes it.
        result = tcflow(fd, TCOOFF);
        break;
    case SerialEscape_SetXon:
        result = tcflow(fd, TCOON);
        break;
    case SerialEscape_SetRts:
        return SerialPortSetModemLine(fd, TIOCM_RTS, true, error);
    case SerialEscape_ClearRts:
        return SerialPortSetModemLine(fd, TIOCM_RTS, false, error);
    case SerialEscape_SetDtr:
        return SerialPortSetModemLine(fd, TIOCM_DTR, true, error);
    case SerialEscape_ClearDtr:
        return SerialPortSetModemLine(fd, TIOCM_DTR, false, error);
    case SerialEscape_SetBreak:
        // The break condition lasts until SerialEscape_ClearBreak ends it.
        result = ioctl(fd, TIOCSBRK);
        break;
    case SerialEscape_ClearBreak:
        result = ioctl(fd, TIOCCBRK);
        break;
    default:
        error = EINVAL;
        return false;
    }
    if (result != 0) {
        error = errno;
        return false;
    }
    return true;
}

// A folder that cannot be opened gives an empty list, the same as one without ports.
std::vector<std::string> ListSerialPorts(const std::string& folder)
{
    std::vector<std::string> ports;
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return ports;
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (!IsSerialDeviceName(name))
            continue;
        std::string path = folder + "/" + name;
        if (IsUsableSerialDevice(path, StartsWith(name, "ttyS")))
            ports.push_back(path);
    }
    closedir(directory);
    // readdir promises no order. Sorting is by text, so ttyS10 comes before ttyS2.
    std::sort(ports.begin(), ports.end());
    return ports;
}
