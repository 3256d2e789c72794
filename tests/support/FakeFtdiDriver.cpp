/*
 * Simulates FTDI bridges in memory, so that connection code can be tested without hardware. The
 * driver keeps the simulated devices in a Core, and Open hands out a handle that shares this Core
 * and acts on one device. Bytes queued by Receive are taken out by the handle's Read, and bytes
 * passed to its Write collect for Sent. One mutex in the Core guards the devices and settings,
 * while CallScope counts and delays the device-list, open and close calls. CallScope takes this
 * mutex for a moment too, so it has to be built before the caller locks it.
 */
#include "tests/support/FakeFtdiDriver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace fscv::test {

namespace {

struct SimulatedDevice
{
    std::string description;
    std::string serialNumber;
    bool plugged = true;
    bool openedElsewhere = false;
    bool refuseOpen = false;
    bool openByHost = false;
    int openCount = 0;
    // Used up by one SetBaudRate call, which puts it back to Ok.
    int32_t nextBaudStatus = FtdiStatus_Ok;
    uint32_t baud = 0;
    // SetFlowControl refuses this value, so reading it back means that no flow control was set
    // yet.
    uint16_t flow = 0xFFFF;
    uint8_t stopBits = 0xFF;
    uint32_t writeTimeout = 0;
    std::string received; // device -> host, not yet read
    std::string sent;     // host -> device
};

} // namespace

// Owned jointly by the driver and its open handles. The mutex guards the devices, the list status
// and the delay; inFlight is atomic because CallScope changes it without the lock.
struct FakeFtdiDriver::Core
{
    mutable std::mutex mutex;
    std::vector<SimulatedDevice> devices;
    int32_t listStatus = FtdiStatus_Ok;
    int callDelayMs = 0;
    std::atomic<int> inFlight{0};
};

namespace {

// Counts overlapping driver calls and stretches each by the configured delay.
class CallScope
{
public:
    CallScope(FakeFtdiDriver::Core& core, std::atomic<int>& maxOverlap) : m_core(core)
    {
        const int now = ++m_core.inFlight;
        int seen = maxOverlap.load();
        // Raises the recorded maximum to `now`. A failed exchange reloads `seen`, so the loop ends
        // once another thread has stored an equal or higher count: with 2 calls running and 1
        // recorded, 2 is stored.
        while (now > seen && !maxOverlap.compare_exchange_weak(seen, now)) {}
        int delay;
        {
            // The delay is copied so that the sleep happens without the mutex; otherwise a delayed
            // call would also hold up reads, writes and the tests' own calls.
            std::lock_guard<std::mutex> lock(m_core.mutex);
            delay = m_core.callDelayMs;
        }
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    ~CallScope() { --m_core.inFlight; }

private:
    FakeFtdiDriver::Core& m_core;
};

// Indexes of the plugged devices, in the driver's order.
std::vector<size_t> PluggedDevices(const std::vector<SimulatedDevice>& devices)
{
    std::vector<size_t> plugged;
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].plugged)
            plugged.push_back(i);
    return plugged;
}

class FakeFtdiDevice : public FtdiDevice
{
public:
    FakeFtdiDevice(std::shared_ptr<FakeFtdiDriver::Core> core, size_t device,
                   std::atomic<int>& maxOverlap)
        : m_core(std::move(core)),
          m_device(device),
          m_maxOverlap(maxOverlap)
    {}
    ~FakeFtdiDevice() override
    {
        // A handle dropped without Close still frees its device for the next Open, but this path
        // is neither delayed nor counted as an overlapping call.
        if (m_open)
            Release();
    }

    int32_t Close() override
    {
        CallScope scope(*m_core, m_maxOverlap);
        // A second Close reports an invalid handle and changes nothing, though it still counts as
        // a driver call.
        if (!m_open)
            return FtdiStatus_InvalidHandle;
        Release();
        return FtdiStatus_Ok;
    }

    int32_t GetQueueStatus(uint32_t& received) override
    {
        received = 0;
        std::lock_guard<std::mutex> lock(m_core->mutex);
        SimulatedDevice* device = Usable();
        if (!device)
            return FtdiStatus_IoError;
        received = static_cast<uint32_t>(device->received.size());
        return FtdiStatus_Ok;
    }

    int32_t Read(void* buffer, uint32_t count, uint32_t& read) override
    {
        read = 0;
        std::lock_guard<std::mutex> lock(m_core->mutex);
        SimulatedDevice* device = Usable();
        if (!device)
            return FtdiStatus_IoError;
        // Returns what is there and never waits: with 4 bytes queued, a request for 10 gives 4,
        // and an empty queue gives 0 with an Ok status.
        const size_t n = std::min<size_t>(count, device->received.size());
        std::memcpy(buffer, device->received.data(), n);
        device->received.erase(0, n);
        read = static_cast<uint32_t>(n);
        return FtdiStatus_Ok;
    }

    int32_t Write(const void* data, uint32_t count, uint32_t& written) override
    {
        written = 0;
        std::lock_guard<std::mutex> lock(m_core->mutex);
        SimulatedDevice* device = Usable();
        if (!device)
            return FtdiStatus_IoError;
        device->sent.append(static_cast<const char*>(data), count);
        written = count;
        return FtdiStatus_Ok;
    }

    int32_t SetBaudRate(uint32_t baud) override
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        SimulatedDevice* device = Usable();
        if (!device)
            return FtdiStatus_IoError;
        // The prepared status answers this one call. When it is an error the old baud rate stays,
        // and a retry succeeds.
        const int32_t status = device->nextBaudStatus;
        device->nextBaudStatus = FtdiStatus_Ok;
        if (status == FtdiStatus_Ok)
            device->baud = baud;
        return status;
    }

    int32_t SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) override
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        SimulatedDevice* device = Usable();
        if (!device)
            return FtdiStatus_IoError;
        // Accepts 8 data bits without parity and nothing else; a refused call leaves the stored
        // stop bits as they were.
        if (wordLength != 8 || parity != FtdiParity_None)
            return FtdiStatus_InvalidParameter;
        device->stopBits = stopBits;
        return FtdiStatus_Ok;
    }

    int32_t SetFlowControl(uint16_t flow, uint8_t, uint8_t) override
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        SimulatedDevice* device = Usable();
        if (!device)
            return FtdiStatus_IoError;
        // Only these four modes are accepted, and the two character arguments are ignored.
        if (flow != 0x0000 && flow != 0x0100 && flow != 0x0200 && flow != 0x0400)
            return FtdiStatus_InvalidParameter;
        device->flow = flow;
        return FtdiStatus_Ok;
    }

    int32_t SetTimeouts(uint32_t, uint32_t writeMs) override
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        SimulatedDevice* device = Usable();
        if (!device)
            return FtdiStatus_IoError;
        device->writeTimeout = writeMs;
        return FtdiStatus_Ok;
    }

private:
    // The simulated device while this handle may use it (caller holds the mutex).
    SimulatedDevice* Usable()
    {
        // A closed handle and an unplugged device look the same to the callers: both end in
        // IoError.
        if (!m_open)
            return nullptr;
        SimulatedDevice& device = m_core->devices[m_device];
        return device.plugged ? &device : nullptr;
    }

    // Locks the mutex itself, so the caller must not hold it. m_open changes under the same lock
    // under which Usable reads it.
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        m_core->devices[m_device].openByHost = false;
        m_open = false;
    }

    std::shared_ptr<FakeFtdiDriver::Core> m_core;
    // Position in Core::devices, not in the driver's list. It stays valid because devices are only
    // ever appended; unplugging just clears a flag.
    size_t m_device;
    std::atomic<int>& m_maxOverlap;
    bool m_open = true;
};

} // namespace

// Installs itself and remembers the driver it replaces. Nested fakes have to be destroyed in
// reverse order, or the wrong driver is put back.
FakeFtdiDriver::FakeFtdiDriver() : m_core(std::make_shared<Core>())
{
    m_previous = FtdiSetDriver(this);
}

FakeFtdiDriver::~FakeFtdiDriver()
{
    FtdiSetDriver(m_previous);
}

// The returned number counts unplugged devices too, so it differs from the index that Open takes:
// once device 0 of three is unplugged, index 0 means device 1.
int FakeFtdiDriver::AddDevice(const std::string& description, const std::string& serialNumber)
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    SimulatedDevice device;
    device.description = description;
    device.serialNumber = serialNumber;
    m_core->devices.push_back(device);
    return static_cast<int>(m_core->devices.size() - 1);
}

void FakeFtdiDriver::Unplug(int device)
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    // Like the other members that take a device number, this throws std::out_of_range for a number
    // AddDevice never returned.
    m_core->devices.at(device).plugged = false;
}

void FakeFtdiDriver::SetOpenedElsewhere(int device, bool opened)
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->devices.at(device).openedElsewhere = opened;
}

void FakeFtdiDriver::SetRefuseOpen(int device, bool refuse)
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->devices.at(device).refuseOpen = refuse;
}

void FakeFtdiDriver::SetBaudRateStatus(int device, int32_t status)
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->devices.at(device).nextBaudStatus = status;
}

void FakeFtdiDriver::SetListStatus(int32_t status)
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->listStatus = status;
}

void FakeFtdiDriver::SetCallDelay(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->callDelayMs = milliseconds;
}

void FakeFtdiDriver::Receive(int device, const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->devices.at(device).received += bytes;
}

std::string FakeFtdiDriver::Sent(int device) const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->devices.at(device).sent;
}

bool FakeFtdiDriver::IsOpenByHost(int device) const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->devices.at(device).openByHost;
}

int FakeFtdiDriver::OpenCount(int device) const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->devices.at(device).openCount;
}

uint32_t FakeFtdiDriver::BaudRate(int device) const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->devices.at(device).baud;
}

uint16_t FakeFtdiDriver::FlowControl(int device) const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->devices.at(device).flow;
}

uint8_t FakeFtdiDriver::StopBits(int device) const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->devices.at(device).stopBits;
}

uint32_t FakeFtdiDriver::WriteTimeout(int device) const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->devices.at(device).writeTimeout;
}

int32_t FakeFtdiDriver::GetDeviceInfoList(std::vector<FtdiDeviceInfo>& devices)
{
    CallScope scope(*m_core, m_maxOverlap);
    // Cleared before the status is looked at, so a failed listing leaves no stale entries with the
    // caller.
    devices.clear();
    std::lock_guard<std::mutex> lock(m_core->mutex);
    if (m_core->listStatus != FtdiStatus_Ok)
        return m_core->listStatus;
    for (size_t i : PluggedDevices(m_core->devices)) {
        const SimulatedDevice& device = m_core->devices[i];
        FtdiDeviceInfo info;
        info.description = device.description;
        info.serialNumber = device.serialNumber;
        if (device.openByHost || device.openedElsewhere)
            info.flags |= kFtdiDeviceOpenedFlag;
        devices.push_back(info);
    }
    return FtdiStatus_Ok;
}

int32_t FakeFtdiDriver::Open(uint32_t index, std::unique_ptr<FtdiDevice>& device)
{
    CallScope scope(*m_core, m_maxOverlap);
    // Has to come before the lock: destroying a handle of this driver that is still open runs
    // Release, which takes the same mutex and would deadlock.
    device.reset();
    std::lock_guard<std::mutex> lock(m_core->mutex);
    // The index counts plugged devices only, so it can point to another device if one is unplugged
    // between listing and opening.
    const std::vector<size_t> plugged = PluggedDevices(m_core->devices);
    if (index >= plugged.size())
        return FtdiStatus_DeviceNotFound;
    SimulatedDevice& simulated = m_core->devices[plugged[index]];
    if (simulated.openByHost || simulated.openedElsewhere || simulated.refuseOpen)
        return FtdiStatus_DeviceNotOpened;
    simulated.openByHost = true;
    // Counts successful opens and is not lowered on close, so a test can see a reopening.
    ++simulated.openCount;
    device = std::make_unique<FakeFtdiDevice>(m_core, plugged[index], m_maxOverlap);
    return FtdiStatus_Ok;
}

// The older listing calls ignore the list status, which lets them work while GetDeviceInfoList
// fails. They are also not delayed or counted by CallScope.
int32_t FakeFtdiDriver::ListDeviceCount(uint32_t& count)
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    count = static_cast<uint32_t>(PluggedDevices(m_core->devices).size());
    return FtdiStatus_Ok;
}

int32_t FakeFtdiDriver::ListDescription(uint32_t index, std::string& description)
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    const std::vector<size_t> plugged = PluggedDevices(m_core->devices);
    if (index >= plugged.size())
        return FtdiStatus_DeviceNotFound;
    description = m_core->devices[plugged[index]].description;
    return FtdiStatus_Ok;
}

int32_t FakeFtdiDriver::ListSerialNumber(uint32_t index, std::string& serialNumber)
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    const std::vector<size_t> plugged = PluggedDevices(m_core->devices);
    if (index >= plugged.size())
        return FtdiStatus_DeviceNotFound;
    serialNumber = m_core->devices[plugged[index]].serialNumber;
    return FtdiStatus_Ok;
}

} // namespace fscv::test
