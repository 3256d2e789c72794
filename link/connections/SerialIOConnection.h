#pragma once
// SerialIOConnection: the byte connection over a serial port (a tty device such as
// /dev/ttyUSB0, /dev/ttyACM0, /dev/ttyS0, or /dev/rfcomm0 for a Bluetooth serial link).
//
// The port is opened exclusively and non-blocking; reads never wait (they take what the
// input queue holds), writes wait for room up to the write time-out (1000 ms + 1 ms per
// byte) and a write that cannot finish is an error.
//
// Failures: an operation on a closed port sets the error flag with code -1. A failing
// system call on an open port (the device vanished, the line hung up) sets the error
// flag with the errno value and closes the port, so the asynchronous worker sees the
// state change and every later operation reports code -1.
// GetErrorText: "Serial Port <name> has Error #<code>: <system text>", or
// "... Error #-1: Invalid Handle".
//
// Thread safety: every operation runs under the connection's lock (IsOpen only reads
// the flag), so the worker's reads and the GUI thread's writes may run at once.

#include "link/connections/IOConnection.h"
#include "platform/SerialPort.h"

#include <string>
#include <vector>

class SerialIOConnection : public IOConnection
{
public:
    // Opens at once with the settings (a serial settings object is expected).
    explicit SerialIOConnection(const IOConnectionSettings* settings);
    ~SerialIOConnection() override;

    bool Open(const IOConnectionSettings* settings) override;
    bool IsOpen() override { return m_open.load(); }
    uint32_t BytesAvailable() override;
    int16_t ReadByte() override;
    uint32_t Read(uint8_t* buffer, uint32_t max) override;
    bool IsValid() override;
    bool WriteByte(uint8_t byte) override;
    uint32_t Write(const void* data, uint32_t count) override;
    bool Close() override; // always true, also for a port already closed
    bool Reconnect() override;
    std::string GetErrorText() override;

    // Builds settings from the values (data bits before stop bits) and opens with them.
    virtual bool OpenWithValues(const std::string& portName, int32_t baud, uint8_t dataBits,
                                uint8_t stopBits, uint8_t parity, uint8_t flow,
                                int32_t readTimeout);
    virtual bool SetBaudRate(int32_t baud);
    virtual bool SetStopBits(uint8_t stopBitsCode);
    virtual bool SetDataBits(uint8_t dataBits);
    virtual bool SetParity(uint8_t parityCode);
    virtual bool SetFlowControl(uint8_t flowCode);
    virtual bool SetReadTimeout(int32_t milliseconds);
    virtual bool SetRTS(bool on);
    virtual bool SetDTR(bool on);
    // The recorded values (after checking the port still answers; 0 when it does not).
    virtual int32_t GetBaudRate();
    virtual uint8_t GetStopBits();
    virtual uint8_t GetDataBits();
    virtual uint8_t GetParity();
    virtual uint8_t GetFlowControl();

    // Passes an escape function (SerialEscapeCode: RTS, DTR, XON/XOFF, break) to the
    // port; a failure, an unknown code included, takes the port-failure path.
    bool EscapeFunction(int escapeCode);

    // Puts the stop-bit, parity and flow codes into a port state the way Open does;
    // unknown codes leave their part of the state as it was.
    static void ApplyLineCodes(SerialPortState& state, uint8_t stopBitsCode, uint8_t parityCode,
                               uint8_t flowCode);

    // The settings of the last open.
    SerialIOConnectionSettings GetSettings();

    // Appends settings for every serial port of the machine that exists and can be
    // opened (ttyS*, ttyUSB*, ttyACM*, rfcomm* in `deviceFolder`), with 9600 baud,
    // 8 data bits, one stop bit, no parity, no flow control and a 100 ms read
    // time-out; returns the number appended. The caller owns them.
    static int EnumeratePorts(std::vector<SerialIOConnectionSettings*>& ports,
                              const std::string& deviceFolder = "/dev");

protected:
    int InputDescriptor() override; // the port while open

private:
    // Handle invalid on entry: flag with code -1.
    bool CheckHandle();
    // A system call failed on the open port: flag with the code, close the port.
    void FailPort(int errorCode);
    bool ReadState(SerialPortState& state);
    bool WriteState(const SerialPortState& state);
    static void ApplyFlowControl(SerialPortState& state, uint8_t flowCode);
    static void ApplyParity(SerialPortState& state, uint8_t parityCode);
    static void ApplyStopBits(SerialPortState& state, uint8_t stopBitsCode);

    SerialIOConnectionSettings m_settings;
    SerialPortState m_state;
    int32_t m_writeTimeoutConstant = 1000; // ms, plus 1 ms per byte
};

// The sort order of port lists: ports of one family (the name without its trailing
// number) sort by that number, so /dev/ttyS2 comes before /dev/ttyS10; families, and
// names without a number, sort by plain text. Negative, 0 or positive like strcmp;
// a strict weak order, safe for std::sort.
int CompareSerialPortNames(const SerialIOConnectionSettings* a,
                           const SerialIOConnectionSettings* b);
