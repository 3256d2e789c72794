#pragma once
// FTDI_IOConnection: the byte connection over an FTDI USB serial bridge.
//
// A device is chosen by two wildcard patterns ("*" any run, "?" one character,
// case-sensitive, whole text), one for its description and one for its serial number:
// the first free device, in the driver's order, whose description and serial number
// both match and that the driver lets open. "*" and "*" take the first free device.
//
// Failures: operations return false, 0 or -1 and set the error flag with the driver's
// status (code 1 "Invalid Handle" without a device). Unlike the serial port, a failing
// operation does not close the device. A search that finds no device leaves the error
// flag as it was, so it reports "No Error": callers check IsOpen. Opening fails (and
// closes the device again) when the line configuration after opening fails.
// GetErrorText: "FTDI [<description pattern>:<serial pattern>] Error #<code>: <text>".
//
// The driver (libftdi over libusb) offers no descriptor to wait on, so the asynchronous
// worker polls an open FTDI connection every millisecond (the only kind it polls).
//
// Thread safety: every operation runs under the connection's lock (IsOpen, IsValid and
// GetErrorText only read). All device listing, opening and closing in the process is
// serialised by the FTDI device mutex, taken after a connection's own lock, or alone by
// the listing; so two connections opening at once never get the same device.

#include "link/connections/IOConnection.h"
#include "platform/FtdiDriver.h"

#include <memory>
#include <string>
#include <vector>

class FTDI_IOConnection : public IOConnection
{
public:
    // Opens at once unless `settings` is null.
    explicit FTDI_IOConnection(const IOConnectionSettings* settings);
    ~FTDI_IOConnection() override;

    // FTDI settings only (anything else: false, nothing happens). Keeps a clone.
    bool Open(const IOConnectionSettings* settings) override;
    bool IsOpen() override { return m_open.load(); }
    uint32_t BytesAvailable() override;
    int16_t ReadByte() override;
    // Reads at most what is queued now: never waits for the rest of `max`.
    uint32_t Read(uint8_t* buffer, uint32_t max) override;
    bool IsValid() override { return m_handle.load() != 0; }
    bool WriteByte(uint8_t byte) override;
    uint32_t Write(const void* data, uint32_t count) override;
    // Closes the device and releases the settings clone. False (code 1) without device.
    bool Close() override;
    // Close, then Open with a copy of the settings clone; false without one.
    bool Reconnect() override;
    std::string GetErrorText() override;

    // Line configuration; each returns the driver status (1 without a device) and sets
    // the error flag on a non-zero status.
    int32_t SetBaudRate(int32_t baud);
    // 8 data bits, one stop bit, no parity.
    int32_t SetDataCharacteristics();
    // The flow value (0x0000, 0x0100, 0x0200, 0x0400) with XON 0x00 and XOFF 0xFF.
    int32_t SetFlowControl(uint16_t flow);
    // Read and write time-outs of 2000 ms.
    int32_t SetTimeouts();

    // Opens the first free device matching both patterns (see the class comment).
    bool OpenMatching(const std::string& descriptionPattern, const std::string& serialPattern,
                      int32_t baud, uint16_t flow);

    // Appends settings for every free device whose description matches the pattern,
    // with its description and serial number as patterns, 9600 baud and no flow
    // control; returns the number appended, or -1 when the list cannot be read.
    // The caller owns the appended settings.
    static int EnumerateDevices(std::vector<FTDI_ConnectionSettings*>& devices,
                                const std::string& descriptionPattern = "*");

    // The process-wide FTDI device mutex (lives until exit).
    static rzMutex& DeviceMutex();
    // The text of a driver status: "OK" ... "Not Supported", "Unknown Error" from 18 on.
    static const char* StatusText(int32_t status);
    // The toolkit's wildcard match ("*", "?", case-sensitive, whole text).
    static bool MatchesPattern(const std::string& text, const std::string& pattern);

    const std::string& GetDescriptionPattern() const { return m_descriptionPattern; }
    const std::string& GetSerialNumberPattern() const { return m_serialPattern; }

private:
    // Flags code 1 and returns false when there is no device.
    bool CheckDevice();
    // Records a non-zero status as the error; returns the status.
    int32_t Check(int32_t status);
    // Releases the device, keeping the settings clone. Under both locks.
    int32_t CloseDevice();
    // The older listing's search (when the device list lacks resources).
    bool OpenFirstMatchByIndex(FtdiDriver& driver, const std::string& descriptionPattern,
                               const std::string& serialPattern);
    bool Configure(int32_t baud, uint16_t flow);

    std::string m_descriptionPattern;
    std::string m_serialPattern;
    std::unique_ptr<FtdiDevice> m_device;
};
