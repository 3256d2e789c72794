#pragma once
// Serial ports through termios: the small layer the serial connection stands on.
//
// A port is a descriptor opened read-write, non-blocking, without becoming the
// controlling terminal, and exclusively (TIOCEXCL plus an flock, so a second opener in
// this or another process fails with EBUSY). Its line settings are exchanged as a
// SerialPortState, the termios-expressible part of a Windows device control block.
//
// Every function returns false / -1 on failure and stores the errno value in `error`.
// Thread safety: no shared state; one descriptor must not be used by two threads at
// once without the caller's own lock.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SerialPortState
{
    uint32_t baudRate = 9600;
    uint8_t byteSize = 8;       // 5..8
    uint8_t stopBits = 0;       // 0 one stop bit, 2 two stop bits
    uint8_t parity = 0;         // 0 none, 1 odd, 2 even
    bool parityCheck = false;   // check parity of received bytes
    bool outX = false;          // XON/XOFF on output
    bool inX = false;           // XON/XOFF on input
    bool ctsOutputFlow = false; // CTS handshake on output
    bool rtsHandshake = false;  // RTS handshake on input
    uint8_t xonChar = 0x11;
    uint8_t xoffChar = 0x13;
};

// Fills termios attributes for the state: raw mode, receiver on, modem status lines
// ignored, reads that never wait (VMIN = VTIME = 0), and the state's line settings.
// The baud rate is left to SerialPortSetState.
void SerialPortApplyState(const SerialPortState& state, struct termios& attributes);

// Opens the device; the descriptor, or -1. Busy ports give EBUSY, missing ones ENOENT.
int SerialPortOpen(const std::string& path, int& error);
// Closes the port after letting unsent output drain for at most half a second (the
// rest is discarded), so a port stalled by flow control closes at once.
void SerialPortClose(int fd);

bool SerialPortGetState(int fd, SerialPortState& state, int& error);
// Puts the port in raw mode with the state's settings. A byte size outside 5..8 or a
// baud rate the system cannot set gives EINVAL.
bool SerialPortSetState(int fd, const SerialPortState& state, int& error);

// Bytes in the input queue. A hung-up or vanished line is an error (EIO), so a
// caller polling an unplugged port learns it at once.
bool SerialPortBytesAvailable(int fd, uint32_t& count, int& error);
// Reads up to `max` bytes without waiting: the count (0 when none), or -1.
long SerialPortRead(int fd, void* buffer, size_t max, int& error);
// Writes every byte, waiting for room up to timeoutMs in total. `written` tells how
// many went out; false with ETIMEDOUT when the time ran out first.
bool SerialPortWrite(int fd, const void* data, size_t count, int timeoutMs, size_t& written,
                     int& error);

// Raises or drops a modem-control line (TIOCM_RTS, TIOCM_DTR, ...).
bool SerialPortSetModemLine(int fd, int line, bool on, int& error);

// The serial escape functions by their Windows codes.
enum SerialEscapeCode : int
{
    SerialEscape_SetXoff = 1, // act as if XOFF was received (suspend output)
    SerialEscape_SetXon = 2,  // act as if XON was received (resume output)
    SerialEscape_SetRts = 3,
    SerialEscape_ClearRts = 4,
    SerialEscape_SetDtr = 5,
    SerialEscape_ClearDtr = 6,
    SerialEscape_SetBreak = 8,
    SerialEscape_ClearBreak = 9,
};
// Performs one escape function; an unknown code gives EINVAL.
bool SerialPortEscape(int fd, int code, int& error);

// Device paths of the serial ports in `folder` (ttyS*, ttyUSB*, ttyACM*, rfcomm*)
// that exist and can be opened as a terminal; unused legacy UART slots are left out.
std::vector<std::string> ListSerialPorts(const std::string& folder = "/dev");
