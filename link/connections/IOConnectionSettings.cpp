/*
 * Gives the settings classes their constructors and builds the texts that describe them. Each
 * constructor passes a fixed type code and display name to the base class and stores its arguments
 * as given, without checking ranges. The descriptions are put together from the members on each
 * call, so they follow later setter calls.
 */
#include "link/connections/IOConnectionSettings.h"

#include <cstdio>

std::string UDPModeText(int32_t mode)
{
    switch (mode) {
    case UDPMode_Unicast:
        return "Unicast";
    case UDPMode_Broadcast:
        return "Broadcast";
    case UDPMode_Multicast:
        return "Multicast";
    default: {
        // 14 characters of text, at most 11 for a number such as -2147483648 and the final null
        // make 26, which fits.
        char text[40];
        std::snprintf(text, sizeof text, "Invalid Type #%d", static_cast<int>(mode));
        return text;
    }
    }
}

FTDI_ConnectionSettings::FTDI_ConnectionSettings(const std::string& description,
                                                 const std::string& serialNumber, int32_t baud,
                                                 uint16_t flow)
    : IOConnectionSettings(IOConnectionType_FTDI, "FTDI USB Device"),
      m_description(description),
      m_serialNumber(serialNumber),
      m_baud(baud),
      m_flow(flow)
{}

// The result cannot be split back reliably: "A - B" with serial number "C" gives "A - B - C". Code
// that needs the parts uses the getters.
std::string FTDI_ConnectionSettings::GetDescription() const
{
    return m_description + " - " + m_serialNumber;
}

// The four uint8_t arguments can be swapped without a compiler error. Eight data bits, one stop
// bit, no parity and no flow control are 8, 1, 1, 1, since the codes for none are 1.
SerialIOConnectionSettings::SerialIOConnectionSettings(const std::string& portName, int32_t baud,
                                                       uint8_t dataBits, uint8_t stopBits,
                                                       uint8_t parity, uint8_t flow,
                                                       int32_t readTimeout)
    : IOConnectionSettings(IOConnectionType_Serial, "Serial Port"),
      m_portName(portName),
      m_baud(baud),
      m_stopBits(stopBits),
      m_dataBits(dataBits),
      m_parity(parity),
      m_flow(flow),
      m_readTimeout(readTimeout)
{}

wxSocketIOConnectionSettings::wxSocketIOConnectionSettings(const std::string& host, uint16_t port)
    : IOConnectionSettings(IOConnectionType_TCP, "wxSocket"),
      m_host(host),
      m_port(port)
{}

std::string wxSocketIOConnectionSettings::GetDescription() const
{
    // Port 80 on "localhost" reads "TCP/IP localhost 80".
    return "TCP/IP " + m_host + " " + std::to_string(m_port);
}

UDPIOConnectionSettings::UDPIOConnectionSettings(const std::string& host, uint16_t port,
                                                 int32_t mode, uint32_t address, bool bind)
    : IOConnectionSettings(IOConnectionType_UDP, "UDP Connection"),
      m_host(host),
      m_port(port),
      m_mode(mode),
      m_address(address),
      m_bind(bind)
{}

std::string UDPIOConnectionSettings::GetDescription() const
{
    // Mode, address and bind are left out, so unicast and multicast settings with the same host
    // and port read alike.
    return "UDP/IP " + m_host + " " + std::to_string(m_port);
}
