/*
 * Finds, opens, configures and drives one FTDI device through FtdiDriver. The constructor and
 * Reconnect both go through Open, which stores a settings clone and calls OpenMatching; that picks
 * a device, publishes the handle and open state, and then runs Configure. Reads, writes and line
 * settings first pass CheckDevice and record a failing driver status in the error flag. Methods
 * call each other with the connection's lock held and take it again, so that lock has to be
 * recursive.
 */
#include "link/connections/FTDI_IOConnection.h"

#include <wx/string.h>

#include <algorithm>

namespace {

// IsValid compares the handle with 0, so this value has to stay 0.
constexpr intptr_t kNoHandle = 0;
constexpr uint32_t kTimeoutMs = 2000;
constexpr uint8_t kXonChar = 0x00;
constexpr uint8_t kXoffChar = 0xFF;

// The driver status is the index, so the order is the mapping: status 4 gives "IO Error".
// Inserting a text in the middle would shift all later ones.
const char* const kStatusTexts[] = {
    "OK",
    "Invalid Handle",
    "Device Not Found",
    "Device Not Opened",
    "IO Error",
    "Insufficient Resources",
    "Invalid Parameter",
    "Invalid Baud Rate",
    "Device Not Opened for Erase",
    "Device Not Opened for Write",
    "Fail to Write Device",
    "EEPROM Read Failed",
    "EEPROM Write Failed",
    "EEPROM Erase Failed",
    "EEPROM Not Present",
    "EEPROM Not Programmed",
    "Invalid Arguments",
    "Not Supported",
};

} // namespace

FTDI_IOConnection::FTDI_IOConnection(const IOConnectionSettings* settings) : IOConnection(kNoHandle)
{
    if (settings)
        Open(settings);
}

FTDI_IOConnection::~FTDI_IOConnection()
{
    rzMutexLocker lock(m_lock);
    // Without a device, Close would only record an error. If the driver refuses to close, the
    // m_device member still destroys the device object afterwards.
    if (m_device)
        Close();
}

rzMutex& FTDI_IOConnection::DeviceMutex()
{
    static rzMutex* mutex = new rzMutex; // used until exit, never destroyed
    return *mutex;
}

const char* FTDI_IOConnection::StatusText(int32_t status)
{
    const int32_t known = static_cast<int32_t>(sizeof kStatusTexts / sizeof kStatusTexts[0]);
    return status >= 0 && status < known ? kStatusTexts[status] : "Unknown Error";
}

bool FTDI_IOConnection::MatchesPattern(const std::string& text, const std::string& pattern)
{
    return wxString::FromUTF8(text.c_str()).Matches(wxString::FromUTF8(pattern.c_str()));
}

bool FTDI_IOConnection::CheckDevice()
{
    if (m_device)
        return true;
    SetError(FtdiStatus_InvalidHandle);
    return false;
}

int32_t FTDI_IOConnection::Check(int32_t status)
{
    // Success does not clear an earlier error, so a good read after a failed write leaves the
    // write's error standing.
    if (status != FtdiStatus_Ok)
        SetError(status);
    return status;
}

bool FTDI_IOConnection::Open(const IOConnectionSettings* settings)
{
    if (!settings || settings->GetType() != IOConnectionType_FTDI)
        return false;
    // A copy first: `settings` may be this connection's own clone.
    const FTDI_ConnectionSettings values(*static_cast<const FTDI_ConnectionSettings*>(settings));
    rzMutexLocker lock(m_lock);
    // Stored before the search, so that when no device is found Reconnect can try again later with
    // the same settings.
    StoreSettingsClone(&values);
    return OpenMatching(values.GetDescriptionPattern(), values.GetSerialNumber(),
                        values.GetBaudRate(), values.GetFlowControl());
}

bool FTDI_IOConnection::OpenMatching(const std::string& descriptionPattern,
                                     const std::string& serialPattern, int32_t baud, uint16_t flow)
{
    // The connection's lock stays held throughout (also while configuring), so the
    // order connection lock, then FTDI device mutex, holds everywhere.
    rzMutexLocker lock(m_lock);
    // Held from the listing to the open, because the index passed to the driver refers to the list
    // just read. CloseDevice takes this mutex again below, so it has to be recursive too.
    rzMutexLocker deviceLock(DeviceMutex());
    // CloseDevice rather than Close, which would release the settings clone that Open has just
    // stored. If the driver refuses, the old device stays attached and open.
    if (m_device && CloseDevice() != FtdiStatus_Ok)
        return false;

    FtdiDriver& driver = FtdiGetDriver();
    std::vector<FtdiDeviceInfo> records;
    const int32_t listStatus = driver.GetDeviceInfoList(records);
    bool opened = false;
    if (listStatus == FtdiStatus_Ok) {
        for (uint32_t index = 0; index < records.size() && !opened; ++index) {
            const FtdiDeviceInfo& record = records[index];
            if (record.flags & kFtdiDeviceOpenedFlag)
                continue;
            if (!MatchesPattern(record.description, descriptionPattern)
                || !MatchesPattern(record.serialNumber, serialPattern))
                continue;
            // A match that the driver refuses leaves opened false, so the search goes on: with
            // matches at 0 and 2 and a refusal at 0, index 2 is tried next.
            opened = driver.Open(index, m_device) == FtdiStatus_Ok && m_device;
        }
    } else if (listStatus == FtdiStatus_InsufficientResources) {
        // Only this status falls back to the older listing; another listing failure ends as not
        // opened.
        opened = OpenFirstMatchByIndex(driver, descriptionPattern, serialPattern);
    }
    if (!opened) {
        // Drops whatever a refused open may have left in m_device, since CheckDevice takes a
        // non-null pointer as a usable device.
        m_device.reset();
        return false; // the error flag stays as it was: no match is no error
    }

    m_descriptionPattern = descriptionPattern;
    m_serialPattern = serialPattern;
    // The device's address serves as the non-zero handle, which lets IsValid answer without taking
    // the lock.
    m_handle.store(reinterpret_cast<intptr_t>(m_device.get()));
    SetOpenState(true);
    if (!Configure(baud, flow)) {
        // The device is unusable with these settings: close it, keep the error.
        CloseDevice();
        return false;
    }
    ClearError();
    return true;
}

bool FTDI_IOConnection::OpenFirstMatchByIndex(FtdiDriver& driver,
                                              const std::string& descriptionPattern,
                                              const std::string& serialPattern)
{
    // The older listing cannot tell opened devices apart; the open itself fails for them.
    uint32_t count = 0;
    if (driver.ListDeviceCount(count) != FtdiStatus_Ok)
        return false;
    for (uint32_t index = 0; index < count; ++index) {
        std::string description;
        std::string serialNumber;
        // An entry whose text cannot be read is skipped and does not end the search. The serial
        // number is asked for only once the description matches.
        if (driver.ListDescription(index, description) != FtdiStatus_Ok
            || !MatchesPattern(description, descriptionPattern))
            continue;
        if (driver.ListSerialNumber(index, serialNumber) != FtdiStatus_Ok
            || !MatchesPattern(serialNumber, serialPattern))
            continue;
        if (driver.Open(index, m_device) == FtdiStatus_Ok && m_device)
            return true;
    }
    return false;
}

bool FTDI_IOConnection::Configure(int32_t baud, uint16_t flow)
{
    // The chain stops at the first failure, so the error flag names that step: a baud rate of 0
    // records FtdiStatus_InvalidBaudRate and the later settings are not sent.
    return SetBaudRate(baud) == FtdiStatus_Ok && SetDataCharacteristics() == FtdiStatus_Ok
        && SetFlowControl(flow) == FtdiStatus_Ok && SetTimeouts() == FtdiStatus_Ok;
}

// When the driver refuses, the device, handle and open state all stay as they were, so closing can
// be tried again. The error flag is not touched here; Close sets it from the returned status.
int32_t FTDI_IOConnection::CloseDevice()
{
    rzMutexLocker lock(m_lock);
    if (!m_device)
        return FtdiStatus_InvalidHandle;
    int32_t status;
    {
        rzMutexLocker deviceLock(DeviceMutex());
        status = m_device->Close();
    }
    if (status != FtdiStatus_Ok)
        return status;
    m_device.reset();
    m_handle.store(kNoHandle);
    SetOpenState(false);
    return FtdiStatus_Ok;
}

bool FTDI_IOConnection::Close()
{
    rzMutexLocker lock(m_lock);
    const int32_t status = CloseDevice();
    if (status != FtdiStatus_Ok) {
        SetError(status);
        return false;
    }
    // Done only after a successful close. From here Reconnect has no settings to copy and returns
    // false until the next Open.
    ReleaseSettingsClone();
    return true;
}

bool FTDI_IOConnection::Reconnect()
{
    // Held throughout, so no other thread opens or closes between the copy and the open.
    rzMutexLocker lock(m_lock);
    // Copied first because Close releases the stored clone.
    std::unique_ptr<IOConnectionSettings> copy(CopySettings());
    if (!copy)
        return false;
    // Skipped without a device, so repeated attempts do not record an invalid handle each time.
    // The result can be ignored: if the device stayed open, OpenMatching tries to close it again
    // and fails if that is refused too.
    if (m_device)
        Close();
    return Open(copy.get());
}

uint32_t FTDI_IOConnection::BytesAvailable()
{
    rzMutexLocker lock(m_lock);
    if (!CheckDevice())
        return 0;
    uint32_t received = 0;
    if (Check(m_device->GetQueueStatus(received)) != FtdiStatus_Ok)
        return 0;
    return received;
}

int16_t FTDI_IOConnection::ReadByte()
{
    rzMutexLocker lock(m_lock);
    if (!CheckDevice())
        return -1;
    uint32_t received = 0;
    // An empty queue returns here without an error, so the driver is not asked for a byte that has
    // not arrived.
    if (Check(m_device->GetQueueStatus(received)) != FtdiStatus_Ok || received == 0)
        return -1;
    uint8_t byte = 0;
    uint32_t read = 0;
    if (Check(m_device->Read(&byte, 1, read)) != FtdiStatus_Ok || read != 1)
        return -1;
    // Widened from unsigned, so a received 0xFF returns 255 and cannot be mistaken for the -1 of a
    // failure.
    return byte;
}

uint32_t FTDI_IOConnection::Read(uint8_t* buffer, uint32_t max)
{
    rzMutexLocker lock(m_lock);
    if (!CheckDevice())
        return 0;
    if (!buffer || max == 0)
        return 0;
    uint32_t received = 0;
    if (Check(m_device->GetQueueStatus(received)) != FtdiStatus_Ok || received == 0)
        return 0;
    uint32_t read = 0;
    // Asking for no more than is queued avoids waiting: with 12 bytes queued, a max of 100 reads
    // 12, and a max of 4 leaves 8 for the next call.
    if (Check(m_device->Read(buffer, std::min(max, received), read)) != FtdiStatus_Ok)
        return 0;
    return read;
}

bool FTDI_IOConnection::WriteByte(uint8_t byte)
{
    rzMutexLocker lock(m_lock);
    if (!CheckDevice())
        return false;
    uint32_t written = 0;
    const int32_t status = m_device->Write(&byte, 1, written);
    if (status != FtdiStatus_Ok || written != 1) {
        SetError(status != FtdiStatus_Ok ? status : FtdiStatus_IoError);
        return false;
    }
    return true;
}

uint32_t FTDI_IOConnection::Write(const void* data, uint32_t count)
{
    rzMutexLocker lock(m_lock);
    if (!CheckDevice())
        return 0;
    // Tested before the pointer, so a null pointer with a count of 0 is no error.
    if (count == 0)
        return 0;
    if (!data) {
        SetError(FtdiStatus_InvalidParameter);
        return 0;
    }
    uint32_t written = 0;
    const int32_t status = m_device->Write(data, count, written);
    // A short write is flagged even when the driver reports success: if 6 of 10 bytes are taken,
    // the result is 6 and the flag holds FtdiStatus_IoError.
    if (status != FtdiStatus_Ok || written != count)
        SetError(status != FtdiStatus_Ok ? status : FtdiStatus_IoError);
    return written;
}

std::string FTDI_IOConnection::GetErrorText()
{
    rzMutexLocker lock(m_lock); // the patterns change while opening
    if (!HasError())
        return "No Error";
    const int32_t code = GetLastErrorCode();
    // The patterns are those of the last device opened, not of a later search that found none.
    // With "*" for both and code 4 the text is "FTDI [*:*] Error #4: IO Error".
    const std::string head = "FTDI [" + m_descriptionPattern + ":" + m_serialPattern + "] Error #";
    return head + std::to_string(code) + ": " + StatusText(code);
}

int32_t FTDI_IOConnection::SetBaudRate(int32_t baud)
{
    rzMutexLocker lock(m_lock);
    if (!CheckDevice())
        return FtdiStatus_InvalidHandle;
    // Tested before the cast, which would turn -1 into 4294967295.
    if (baud <= 0)
        return Check(FtdiStatus_InvalidBaudRate);
    return Check(m_device->SetBaudRate(static_cast<uint32_t>(baud)));
}

int32_t FTDI_IOConnection::SetDataCharacteristics()
{
    rzMutexLocker lock(m_lock);
    if (!CheckDevice())
        return FtdiStatus_InvalidHandle;
    return Check(
        m_device->SetDataCharacteristics(FtdiWordLength_8, FtdiStopBits_One, FtdiParity_None));
}

int32_t FTDI_IOConnection::SetFlowControl(uint16_t flow)
{
    rzMutexLocker lock(m_lock);
    if (!CheckDevice())
        return FtdiStatus_InvalidHandle;
    return Check(m_device->SetFlowControl(flow, kXonChar, kXoffChar));
}

int32_t FTDI_IOConnection::SetTimeouts()
{
    rzMutexLocker lock(m_lock);
    if (!CheckDevice())
        return FtdiStatus_InvalidHandle;
    return Check(m_device->SetTimeouts(kTimeoutMs, kTimeoutMs));
}

int FTDI_IOConnection::EnumerateDevices(std::vector<FTDI_ConnectionSettings*>& devices,
                                        const std::string& descriptionPattern)
{
    rzMutexLocker deviceLock(DeviceMutex());
    std::vector<FtdiDeviceInfo> records;
    // There is no fallback to the older listing here: a lack of resources also returns -1, with
    // the vector unchanged.
    if (FtdiGetDriver().GetDeviceInfoList(records) != FtdiStatus_Ok)
        return -1;
    int appended = 0;
    for (const FtdiDeviceInfo& record : records) {
        if ((record.flags & kFtdiDeviceOpenedFlag)
            || !MatchesPattern(record.description, descriptionPattern))
            continue;
        // The texts become the patterns of the new settings, so opening with them looks for this
        // same device again.
        devices.push_back(new FTDI_ConnectionSettings(record.description, record.serialNumber, 9600,
                                                      FTDIFlowControl_None));
        ++appended;
    }
    return appended;
}
