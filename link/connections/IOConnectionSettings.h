#pragma once
// The settings family of the byte connections: one small value class per connection
// kind, each naming its kind by a type code and a fixed display name.
//
// Settings are plain values. A connection never keeps the caller's object: it stores a
// Clone of it. Clone always copies every member of the kind.
//
// Thread safety: none of its own; a settings object is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>

enum IOConnectionType : int32_t
{
    IOConnectionType_FTDI = 1,   // FTDI USB device
    IOConnectionType_Serial = 2, // serial port (also a Bluetooth serial port)
    IOConnectionType_TCP = 3,    // TCP socket
    IOConnectionType_UDP = 4,    // UDP
};

enum SerialStopBits : uint8_t
{
    SerialStopBits_One = 1,
    SerialStopBits_Two = 2,
};

enum SerialParity : uint8_t
{
    SerialParity_None = 1,
    SerialParity_Odd = 2,
    SerialParity_Even = 3,
};

enum SerialFlowControl : uint8_t
{
    SerialFlowControl_None = 1,
    SerialFlowControl_XonXoff = 2,
    SerialFlowControl_Hardware = 3,
};

enum UDPMode : int32_t
{
    UDPMode_Unicast = 0,
    UDPMode_Broadcast = 1,
    UDPMode_Multicast = 2,
};

// "Unicast", "Broadcast", "Multicast", or "Invalid Type #<n>" for any other value.
std::string UDPModeText(int32_t mode);

// Flow values of the FTDI driver.
enum FTDIFlowControl : uint16_t
{
    FTDIFlowControl_None = 0x0000,
    FTDIFlowControl_RtsCts = 0x0100,
    FTDIFlowControl_DtrDsr = 0x0200,
    FTDIFlowControl_XonXoff = 0x0400,
};

class IOConnectionSettings
{
public:
    virtual ~IOConnectionSettings() = default;
    virtual IOConnectionType GetType() const { return m_type; }
    virtual std::string GetName() const { return m_name; }
    // A new copy of the same kind.
    virtual std::unique_ptr<IOConnectionSettings> Clone() const = 0;
    virtual std::string GetDescription() const = 0;

protected:
    IOConnectionSettings(IOConnectionType type, const std::string& name)
        : m_type(type),
          m_name(name)
    {}
    IOConnectionSettings(const IOConnectionSettings&) = default;
    IOConnectionSettings& operator=(const IOConnectionSettings&) = default;

private:
    IOConnectionType m_type;
    std::string m_name;
};

// Type 1, "FTDI USB Device": a device chosen by wildcard patterns for its description and
// serial number ("*" any run, "?" one character, case-sensitive, whole text).
class FTDI_ConnectionSettings : public IOConnectionSettings
{
public:
    FTDI_ConnectionSettings(const std::string& description = "",
                            const std::string& serialNumber = "", int32_t baud = 9600,
                            uint16_t flow = FTDIFlowControl_None);
    FTDI_ConnectionSettings(const FTDI_ConnectionSettings&) = default;
    FTDI_ConnectionSettings& operator=(const FTDI_ConnectionSettings&) = default;

    std::unique_ptr<IOConnectionSettings> Clone() const override
    {
        return std::make_unique<FTDI_ConnectionSettings>(*this);
    }
    // "<description pattern> - <serial-number pattern>"
    std::string GetDescription() const override;

    const std::string& GetDescriptionPattern() const { return m_description; }
    const std::string& GetSerialNumber() const { return m_serialNumber; }
    int32_t GetBaudRate() const { return m_baud; }
    uint16_t GetFlowControl() const { return m_flow; }
    void SetDescriptionPattern(const std::string& pattern) { m_description = pattern; }
    void SetSerialNumber(const std::string& pattern) { m_serialNumber = pattern; }
    void SetBaudRate(int32_t baud) { m_baud = baud; }
    void SetFlowControl(uint16_t flow) { m_flow = flow; }

private:
    std::string m_description;
    std::string m_serialNumber;
    int32_t m_baud;
    uint16_t m_flow;
};

// Type 2, "Serial Port". The port name is the full device path, such as "/dev/ttyUSB0"
// or "/dev/rfcomm0" for a Bluetooth serial link. The constructor takes the data bits
// before the stop bits (unlike the member order).
class SerialIOConnectionSettings : public IOConnectionSettings
{
public:
    SerialIOConnectionSettings(const std::string& portName = "", int32_t baud = 9600,
                               uint8_t dataBits = 8, uint8_t stopBits = SerialStopBits_One,
                               uint8_t parity = SerialParity_None,
                               uint8_t flow = SerialFlowControl_None, int32_t readTimeout = 0);
    SerialIOConnectionSettings(const SerialIOConnectionSettings&) = default;
    SerialIOConnectionSettings& operator=(const SerialIOConnectionSettings&) = default;

    std::unique_ptr<IOConnectionSettings> Clone() const override
    {
        return std::make_unique<SerialIOConnectionSettings>(*this);
    }
    // The port name.
    std::string GetDescription() const override { return m_portName; }

    const std::string& GetPortName() const { return m_portName; }
    int32_t GetBaudRate() const { return m_baud; }
    uint8_t GetStopBits() const { return m_stopBits; } // SerialStopBits code
    uint8_t GetDataBits() const
    {
        return m_dataBits;
    }                                              // the number itself: 7, 8 (9 is refused on open)
    uint8_t GetParity() const { return m_parity; } // SerialParity code
    uint8_t GetFlowControl() const { return m_flow; }        // SerialFlowControl code
    int32_t GetReadTimeout() const { return m_readTimeout; } // milliseconds

    void SetPortName(const std::string& name) { m_portName = name; }
    void SetBaudRate(int32_t baud) { m_baud = baud; }
    void SetStopBits(uint8_t code) { m_stopBits = code; }
    void SetDataBits(uint8_t bits) { m_dataBits = bits; }
    void SetParity(uint8_t code) { m_parity = code; }
    void SetFlowControl(uint8_t code) { m_flow = code; }
    void SetReadTimeout(int32_t milliseconds) { m_readTimeout = milliseconds; }

private:
    std::string m_portName;
    int32_t m_baud;
    uint8_t m_stopBits;
    uint8_t m_dataBits;
    uint8_t m_parity;
    uint8_t m_flow;
    int32_t m_readTimeout;
};

// Type 3, "wxSocket": a TCP client connection to host:port.
class wxSocketIOConnectionSettings : public IOConnectionSettings
{
public:
    wxSocketIOConnectionSettings(const std::string& host = "", uint16_t port = 0);
    wxSocketIOConnectionSettings(const wxSocketIOConnectionSettings&) = default;
    wxSocketIOConnectionSettings& operator=(const wxSocketIOConnectionSettings&) = default;

    std::unique_ptr<IOConnectionSettings> Clone() const override
    {
        return std::make_unique<wxSocketIOConnectionSettings>(*this);
    }
    // "TCP/IP <host> <port>"
    std::string GetDescription() const override;

    const std::string& GetHost() const { return m_host; }
    uint16_t GetPort() const { return m_port; }
    void SetHost(const std::string& host) { m_host = host; }
    void SetPort(uint16_t port) { m_port = port; }

private:
    std::string m_host;
    uint16_t m_port;
};

// Type 4, "UDP Connection". The address is in host byte order: the destination of a
// broadcast (0 = 255.255.255.255) or the local interface of a multicast membership.
class UDPIOConnectionSettings : public IOConnectionSettings
{
public:
    UDPIOConnectionSettings(const std::string& host = "", uint16_t port = 0,
                            int32_t mode = UDPMode_Unicast, uint32_t address = 0, bool bind = true);
    UDPIOConnectionSettings(const UDPIOConnectionSettings&) = default;
    UDPIOConnectionSettings& operator=(const UDPIOConnectionSettings&) = default;

    std::unique_ptr<IOConnectionSettings> Clone() const override
    {
        return std::make_unique<UDPIOConnectionSettings>(*this);
    }
    // "UDP/IP <host> <port>"
    std::string GetDescription() const override;

    const std::string& GetHost() const { return m_host; }
    uint16_t GetPort() const { return m_port; }
    int32_t GetMode() const { return m_mode; }
    uint32_t GetAddress() const { return m_address; }
    bool GetBind() const { return m_bind; }
    void SetHost(const std::string& host) { m_host = host; }
    void SetPort(uint16_t port) { m_port = port; }
    void SetMode(int32_t mode) { m_mode = mode; }
    void SetAddress(uint32_t address) { m_address = address; }
    void SetBind(bool bind) { m_bind = bind; }

private:
    std::string m_host;
    uint16_t m_port;
    int32_t m_mode;
    uint32_t m_address;
    bool m_bind;
};
