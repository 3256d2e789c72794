#pragma once
// The FTDI USB bridge driver, shaped like the vendor's D2XX interface: a device list of
// records (opened flag, description, serial number), opening by index into the last
// list, and per-device queue status, read, write and line configuration, every call
// returning a D2XX status value (FtdiStatus).
//
// The process-wide driver is libftdi1 unless a test installs another one (FtdiSetDriver):
// that seam lets tests run the connection's matching, skipping and error texts against
// a fake device list.
//
// libftdi1 behaviour behind the D2XX shape:
//   - The list holds every USB device with an FTDI vendor and default product id, in
//     bus order. A device counts as opened when this process has it open, when the
//     kernel's serial driver (ftdi_sio) is bound to it, or when another program has
//     claimed it. The kernel driver is never detached: a bridge that serves as a tty
//     (a pump or servo on /dev/ttyUSBn) is not taken over by a wildcard match.
//   - There is no receive-queue count in libftdi: GetQueueStatus reads what the chip
//     has sent (a short USB read, latency timer 1 ms) into a private buffer and reports
//     that buffer's size; Read takes from it and never waits.
//   - Writes wait up to the write time-out (SetTimeouts).
//
// Thread safety: a driver's listing and opening calls must be serialised by the caller
// (the connection layer holds one process-wide mutex around them); they are also safe
// to call concurrently. An opened FtdiDevice is used by one thread at a time (its
// connection's lock); different devices may be used by different threads at once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// D2XX status values.
enum FtdiStatus : int32_t
{
    FtdiStatus_Ok = 0,
    FtdiStatus_InvalidHandle = 1,
    FtdiStatus_DeviceNotFound = 2,
    FtdiStatus_DeviceNotOpened = 3,
    FtdiStatus_IoError = 4,
    FtdiStatus_InsufficientResources = 5,
    FtdiStatus_InvalidParameter = 6,
    FtdiStatus_InvalidBaudRate = 7,
    FtdiStatus_NotSupported = 17,
};

// Line codes of SetDataCharacteristics (D2XX values).
enum FtdiWordLength : uint8_t
{
    FtdiWordLength_7 = 7,
    FtdiWordLength_8 = 8
};
enum FtdiStopBits : uint8_t
{
    FtdiStopBits_One = 0,
    FtdiStopBits_Two = 2
};
enum FtdiParity : uint8_t
{
    FtdiParity_None = 0,
    FtdiParity_Odd = 1,
    FtdiParity_Even = 2
};

// Flag bit of a device record: the device is open (in this or another program).
constexpr uint32_t kFtdiDeviceOpenedFlag = 0x1;

struct FtdiDeviceInfo
{
    uint32_t flags = 0;
    std::string description;
    std::string serialNumber;
};

// One opened device. The destructor closes it if Close was not called.
class FtdiDevice
{
public:
    virtual ~FtdiDevice() = default;
    // Releases the device; after success the object does nothing more.
    virtual int32_t Close() = 0;
    // Bytes received and not yet read.
    virtual int32_t GetQueueStatus(uint32_t& received) = 0;
    // Takes up to `count` received bytes without waiting.
    virtual int32_t Read(void* buffer, uint32_t count, uint32_t& read) = 0;
    virtual int32_t Write(const void* data, uint32_t count, uint32_t& written) = 0;
    virtual int32_t SetBaudRate(uint32_t baud) = 0;
    virtual int32_t SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits,
                                           uint8_t parity) = 0;
    // Flow values 0x0000 none, 0x0100 RTS/CTS, 0x0200 DTR/DSR, 0x0400 XON/XOFF.
    virtual int32_t SetFlowControl(uint16_t flow, uint8_t xon, uint8_t xoff) = 0;
    virtual int32_t SetTimeouts(uint32_t readMs, uint32_t writeMs) = 0;
};

class FtdiDriver
{
public:
    virtual ~FtdiDriver() = default;
    // Builds the device list and returns its records, in the driver's order.
    virtual int32_t GetDeviceInfoList(std::vector<FtdiDeviceInfo>& devices) = 0;
    // Opens the device at `index` of the last list.
    virtual int32_t Open(uint32_t index, std::unique_ptr<FtdiDevice>& device) = 0;

    // The older listing by index (D2XX FT_ListDevices), which cannot tell opened
    // devices apart. Drivers without it answer NotSupported.
    virtual int32_t ListDeviceCount(uint32_t& count);
    virtual int32_t ListDescription(uint32_t index, std::string& description);
    virtual int32_t ListSerialNumber(uint32_t index, std::string& serialNumber);
};

// The driver in use: the libftdi1 driver unless a test installed another.
FtdiDriver& FtdiGetDriver();
// Installs `driver` (borrowed; null restores libftdi1) and returns the previous one.
// For tests: call it while no FTDI connection is opening, closing or listing.
FtdiDriver* FtdiSetDriver(FtdiDriver* driver);

// The libftdi1 driver object itself (lives until exit).
FtdiDriver& FtdiLibraryDriver();
