/*
 * Gives access to FTDI USB serial chips through libftdi and libusb, behind a driver object that
 * can be swapped. GetDeviceInfoList records the bus location of each device it lists, and Open
 * takes an index into that last list, so listing has to come first. Open reserves the location in
 * the process-wide OpenDevices set and passes it, with the libftdi context, to a LibFtdiDevice,
 * whose Close gives both back. Received bytes go through a pending buffer that Fill tops up, which
 * is how GetQueueStatus can count bytes before Read takes them.
 */
#include "platform/FtdiDriver.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>

// LibFtdiDriver overrides none of the three List calls, so with it they clear the output and
// report not supported.
int32_t FtdiDriver::ListDeviceCount(uint32_t& count)
{
    count = 0;
    return FtdiStatus_NotSupported;
}

int32_t FtdiDriver::ListDescription(uint32_t, std::string& description)
{
    description.clear();
    return FtdiStatus_NotSupported;
}

int32_t FtdiDriver::ListSerialNumber(uint32_t, std::string& serialNumber)
{
    serialNumber.clear();
    return FtdiStatus_NotSupported;
}

namespace {

// libftdi's code for "USB device unavailable" (no device handle).
constexpr int kLibFtdiNoDevice = -666;
// Short USB read of a queue poll; with a 1 ms latency timer the chip answers within it.
constexpr int kPollReadTimeoutMs = 50;
// Fill reads nothing more while this many bytes are waiting; Read makes room again.
constexpr size_t kPendingCapacity = 65536;

// A device's place on the bus (bus number and address), which names it while attached.
uint16_t LocationOf(libusb_device* device)
{
    // Bus 1, address 5 becomes 0x0105; Open splits it into the two bytes again.
    return static_cast<uint16_t>(libusb_get_bus_number(device) << 8
                                 | libusb_get_device_address(device));
}

// The devices this process holds open, so that listing marks them and a second open of
// one fails like the vendor driver does.
class OpenDevices
{
public:
    bool TryAdd(uint16_t location)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_locations.insert(location).second;
    }
    void Remove(uint16_t location)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_locations.erase(location);
    }
    bool Contains(uint16_t location)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_locations.count(location) != 0;
    }

private:
    std::mutex m_mutex;
    std::set<uint16_t> m_locations;
};

OpenDevices& OpenedByThisProcess()
{
    static OpenDevices* devices = new OpenDevices; // used until exit, never destroyed
    return *devices;
}

int32_t StatusOfTransferError(int code)
{
    return code == kLibFtdiNoDevice ? FtdiStatus_DeviceNotOpened : FtdiStatus_IoError;
}

int32_t StatusOfOpenError(int code)
{
    switch (code) {
    case -3:
        return FtdiStatus_DeviceNotFound; // usb device not found
    case -4:                              // unable to open device
    case -5:
        return FtdiStatus_DeviceNotOpened; // unable to claim device
    case -12:
        return FtdiStatus_InsufficientResources; // libusb_get_device_list failed
    default:
        return FtdiStatus_IoError;
    }
}

// True when another program (or the kernel's serial driver) has the device: it cannot
// be opened, or its first interface is bound or claimed.
bool InUseElsewhere(libusb_device* device)
{
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) != 0)
        return true;
    bool busy = false;
    if (libusb_kernel_driver_active(handle, 0) == 1) {
        busy = true;
    } else {
        // A claim that succeeds is released at once so the probe leaves the interface free; a
        // failure other than BUSY does not count as in use.
        int claim = libusb_claim_interface(handle, 0);
        if (claim == 0)
            libusb_release_interface(handle, 0);
        else
            busy = claim == LIBUSB_ERROR_BUSY;
    }
    libusb_close(handle);
    return busy;
}

// Owns one open libftdi context; a null m_context means closed. It has no lock of its own, so the
// calls on one device must not overlap.
class LibFtdiDevice : public FtdiDevice
{
public:
    LibFtdiDevice(ftdi_context* context, uint16_t location)
        : m_context(context),
          m_location(location)
    {}
    ~LibFtdiDevice() override { Close(); }

    int32_t Close() override
    {
        // Makes a second Close harmless, such as the destructor's after an explicit one.
        if (!m_context)
            return FtdiStatus_InvalidHandle;
        // A failing release only means the device is already gone: it is free either way.
        ftdi_usb_close(m_context);
        ftdi_free(m_context);
        m_context = nullptr;
        // Comes after the USB handle is closed, so an Open in this process cannot get past TryAdd
        // while the device is still held.
        OpenedByThisProcess().Remove(m_location);
        m_pending.clear();
        return FtdiStatus_Ok;
    }

    int32_t GetQueueStatus(uint32_t& received) override
    {
        received = 0;
        // This polls the USB device, so the call can last as long as the read time-out; bytes
        // already buffered are reported even when the poll fails.
        int32_t status = Fill();
        received = static_cast<uint32_t>(m_pending.size());
        return status;
    }

    int32_t Read(void* buffer, uint32_t count, uint32_t& read) override
    {
        read = 0;
        if (!m_context)
            return FtdiStatus_InvalidHandle;
        // One Fill at most: with 10 bytes pending and 16 asked for, the caller gets what is there
        // after it, so `read` may be less than `count`.
        if (m_pending.size() < count) {
            int32_t status = Fill();
            // An error is returned only when no byte is buffered; otherwise the bytes are handed
            // over first.
            if (status != FtdiStatus_Ok && m_pending.empty())
                return status;
        }
        const size_t n = std::min<size_t>(count, m_pending.size());
        std::memcpy(buffer, m_pending.data(), n);
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
        read = static_cast<uint32_t>(n);
        return FtdiStatus_Ok;
    }

    int32_t Write(const void* data, uint32_t count, uint32_t& written) override
    {
        written = 0;
        if (!m_context)
            return FtdiStatus_InvalidHandle;
        if (count > static_cast<uint32_t>(INT_MAX))
            return FtdiStatus_InvalidParameter;
        int result = ftdi_write_data(m_context, static_cast<const unsigned char*>(data),
                                     static_cast<int>(count));
        if (result < 0)
            return StatusOfTransferError(result);
        written = static_cast<uint32_t>(result);
        // A short write is an error too, but `written` still tells how many bytes were accepted.
        return written == count ? FtdiStatus_Ok : FtdiStatus_IoError;
    }

    int32_t SetBaudRate(uint32_t baud) override
    {
        if (!m_context)
            return FtdiStatus_InvalidHandle;
        if (baud == 0 || baud > static_cast<uint32_t>(INT_MAX))
            return FtdiStatus_InvalidBaudRate;
        switch (ftdi_set_baudrate(m_context, static_cast<int>(baud))) {
        case 0:
            return FtdiStatus_Ok;
        case -1:
            return FtdiStatus_InvalidBaudRate;
        case -3:
            return FtdiStatus_DeviceNotOpened;
        default:
            return FtdiStatus_IoError;
        }
    }

    int32_t SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) override
    {
        if (!m_context)
            return FtdiStatus_InvalidHandle;
        // The accepted values are those of libftdi's enums (7 or 8 data bits, stop bits 0 to 2,
        // parity 0 to 4), so the casts below need no translation.
        if ((wordLength != 7 && wordLength != 8) || stopBits > 2 || parity > 4)
            return FtdiStatus_InvalidParameter;
        int result = ftdi_set_line_property(m_context, static_cast<ftdi_bits_type>(wordLength),
                                            static_cast<ftdi_stopbits_type>(stopBits),
                                            static_cast<ftdi_parity_type>(parity));
        if (result == 0)
            return FtdiStatus_Ok;
        return result == -2 ? FtdiStatus_DeviceNotOpened : FtdiStatus_IoError;
    }

    int32_t SetFlowControl(uint16_t flow, uint8_t xon, uint8_t xoff) override
    {
        if (!m_context)
            return FtdiStatus_InvalidHandle;
        int result;
        // The first three values go to libftdi unchanged and ignore xon and xoff, which only
        // 0x0400 uses. Combinations such as 0x0300 are refused.
        switch (flow) {
        case 0x0000:
        case 0x0100:
        case 0x0200:
            result = ftdi_setflowctrl(m_context, flow);
            break;
        case 0x0400:
            result = ftdi_setflowctrl_xonxoff(m_context, xon, xoff);
            break;
        default:
            return FtdiStatus_InvalidParameter;
        }
        if (result == 0)
            return FtdiStatus_Ok;
        return result == -2 ? FtdiStatus_DeviceNotOpened : FtdiStatus_IoError;
    }

    int32_t SetTimeouts(uint32_t readMs, uint32_t writeMs) override
    {
        if (!m_context)
            return FtdiStatus_InvalidHandle;
        // Reads never wait (the connection asks only for queued bytes), so only the
        // write time-out reaches the library.
        m_context->usb_write_timeout = static_cast<int>(std::min<uint32_t>(writeMs, INT_MAX));
        return FtdiStatus_Ok;
    }

private:
    // Moves what the chip has sent into the pending buffer (one short USB read).
    int32_t Fill()
    {
        if (!m_context)
            return FtdiStatus_InvalidHandle;
        if (m_pending.size() >= kPendingCapacity)
            return FtdiStatus_Ok;
        unsigned char chunk[4096];
        // Keeps the buffer within its capacity: with 65000 bytes pending, room is min(4096, 536) =
        // 536.
        const int room =
            static_cast<int>(std::min<size_t>(sizeof chunk, kPendingCapacity - m_pending.size()));
        int result = ftdi_read_data(m_context, chunk, room);
        if (result == LIBUSB_ERROR_TIMEOUT)
            return FtdiStatus_Ok;
        if (result < 0)
            return StatusOfTransferError(result);
        m_pending.insert(m_pending.end(), chunk, chunk + result);
        return FtdiStatus_Ok;
    }

    ftdi_context* m_context;
    uint16_t m_location;
    std::vector<uint8_t> m_pending;
};

class LibFtdiDriver : public FtdiDriver
{
public:
    int32_t GetDeviceInfoList(std::vector<FtdiDeviceInfo>& devices) override
    {
        devices.clear();
        ftdi_context* context = ftdi_new();
        if (!context)
            return FtdiStatus_InsufficientResources;
        ftdi_device_list* list = nullptr;
        // Vendor and product 0: every default FTDI product id.
        int found = ftdi_usb_find_all(context, &list, 0, 0);
        if (found < 0) {
            ftdi_free(context);
            return FtdiStatus_IoError;
        }
        std::vector<uint16_t> locations;
        for (ftdi_device_list* entry = list; entry; entry = entry->next) {
            FtdiDeviceInfo info;
            char description[128] = {};
            char serial[128] = {};
            const uint16_t location = LocationOf(entry->dev);
            bool unreadable = ftdi_usb_get_strings2(context, entry->dev, nullptr, 0, description,
                                                    sizeof description, serial, sizeof serial)
                            < 0;
            info.description = description;
            info.serialNumber = serial;
            // A device this process has open is recognised first and so is not probed. A device
            // whose strings cannot be read is still listed, marked as opened.
            if (unreadable || OpenedByThisProcess().Contains(location)
                || InUseElsewhere(entry->dev))
                info.flags |= kFtdiDeviceOpenedFlag;
            devices.push_back(info);
            // Pushed together with the entry above, so an index means the same device in both
            // vectors.
            locations.push_back(location);
        }
        ftdi_list_free(&list);
        ftdi_free(context);
        // Locked for the assignment alone, not during the USB work. A listing that failed returned
        // earlier, so the previous locations stay in place for Open.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastLocations = locations;
        return FtdiStatus_Ok;
    }

    int32_t Open(uint32_t index, std::unique_ptr<FtdiDevice>& device) override
    {
        device.reset();
        uint16_t location;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (index >= m_lastLocations.size())
                return FtdiStatus_DeviceNotFound;
            location = m_lastLocations[index];
        }
        // Reserved before the device is touched; every failure after this point has to give the
        // location back, or it could not be opened again in this process.
        if (!OpenedByThisProcess().TryAdd(location))
            return FtdiStatus_DeviceNotOpened;
        ftdi_context* context = ftdi_new();
        if (!context) {
            OpenedByThisProcess().Remove(location);
            return FtdiStatus_InsufficientResources;
        }
        // Leaves the kernel's serial driver in place, so a device it holds fails to open instead
        // of being taken from it.
        context->module_detach_mode = DONT_DETACH_SIO_MODULE;
        int result = ftdi_usb_open_bus_addr(context, static_cast<uint8_t>(location >> 8),
                                            static_cast<uint8_t>(location & 0xFF));
        if (result < 0) {
            ftdi_free(context);
            OpenedByThisProcess().Remove(location);
            return StatusOfOpenError(result);
        }
        ftdi_set_latency_timer(context, 1);
        context->usb_read_timeout = kPollReadTimeoutMs;
        // From here the device object owns the context and the location; its Close releases them.
        device = std::make_unique<LibFtdiDevice>(context, location);
        return FtdiStatus_Ok;
    }

private:
    std::mutex m_mutex;
    std::vector<uint16_t> m_lastLocations; // bus locations of the last list, by index
};

std::atomic<FtdiDriver*> g_installedDriver{nullptr};

} // namespace

FtdiDriver& FtdiLibraryDriver()
{
    static LibFtdiDriver* driver = new LibFtdiDriver; // used until exit, never destroyed
    return *driver;
}

FtdiDriver& FtdiGetDriver()
{
    // Loaded once: a second load could see null after FtdiSetDriver has run on another thread.
    FtdiDriver* installed = g_installedDriver.load();
    return installed ? *installed : FtdiLibraryDriver();
}

FtdiDriver* FtdiSetDriver(FtdiDriver* driver)
{
    // Null brings the library driver back. The previous pointer is returned and nothing is
    // deleted, so the caller keeps ownership and the driver must outlive its use.
    return g_installedDriver.exchange(driver);
}
