#pragma once
// A stand-in for the FTDI driver: a list of simulated bridges that tests plug in,
// mark as opened by another program, feed with received bytes and read back.
//
// Constructing one installs it as the process's FTDI driver; destroying it puts the
// previous driver back. Devices opened through it behave like the vendor driver's: a
// device can be open once, an unplugged one fails its I/O with "IO Error", and listing,
// opening and closing record how many of those calls overlapped in time (the
// connection layer must serialise them).
//
// Thread safety: every member may be called from any thread.

#include "platform/FtdiDriver.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fscv::test {

class FakeFtdiDriver : public FtdiDriver
{
public:
    FakeFtdiDriver();
    ~FakeFtdiDriver() override;
    FakeFtdiDriver(const FakeFtdiDriver&) = delete;
    FakeFtdiDriver& operator=(const FakeFtdiDriver&) = delete;

    // Plugs in a device at the end of the driver's order; returns its number.
    int AddDevice(const std::string& description, const std::string& serialNumber);
    // Removes it from the list; an open handle to it fails from now on.
    void Unplug(int device);
    void SetOpenedElsewhere(int device, bool opened);
    // The driver refuses to open the device (FT_Open fails with "Device Not Opened").
    void SetRefuseOpen(int device, bool refuse);
    // The status the device answers to its next baud-rate setting (0 = accept).
    void SetBaudRateStatus(int device, int32_t status);

    // The status of the device list (0 normally; 5 makes the connection use the older
    // listing by index, any other value means no list).
    void SetListStatus(int32_t status);
    // Milliseconds each listing, opening and closing call takes (to widen races).
    void SetCallDelay(int milliseconds);

    // Bytes the device sends to the host.
    void Receive(int device, const std::string& bytes);
    // Bytes the host wrote to the device.
    std::string Sent(int device) const;
    bool IsOpenByHost(int device) const;
    int OpenCount(int device) const;
    uint32_t BaudRate(int device) const;
    uint16_t FlowControl(int device) const;
    uint8_t StopBits(int device) const;
    uint32_t WriteTimeout(int device) const;
    // The most listing/opening/closing calls seen running at the same moment.
    int MaxOverlappingCalls() const { return m_maxOverlap.load(); }

    int32_t GetDeviceInfoList(std::vector<FtdiDeviceInfo>& devices) override;
    int32_t Open(uint32_t index, std::unique_ptr<FtdiDevice>& device) override;
    int32_t ListDeviceCount(uint32_t& count) override;
    int32_t ListDescription(uint32_t index, std::string& description) override;
    int32_t ListSerialNumber(uint32_t index, std::string& serialNumber) override;

    struct Core; // the devices, shared with the open handles

private:
    std::shared_ptr<Core> m_core;
    FtdiDriver* m_previous;
    std::atomic<int> m_maxOverlap{0};
};

} // namespace fscv::test
