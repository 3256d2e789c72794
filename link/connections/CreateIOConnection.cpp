// The settings-to-connection factory.

#include "link/connections/FTDI_IOConnection.h"
#include "link/connections/IOConnection.h"
#include "link/connections/SerialIOConnection.h"
#include "link/connections/UDPIOConnection.h"
#include "link/connections/wxSocketIOConnection.h"

// A non-null result says only that the type has a case here. The FTDI constructor, for one, opens
// at once and drops the result, so callers check IsOpen. Null settings or another type give null.
std::unique_ptr<IOConnection> CreateIOConnection(const IOConnectionSettings* settings)
{
    if (!settings)
        return nullptr;
    switch (settings->GetType()) {
    case IOConnectionType_FTDI:
        return std::make_unique<FTDI_IOConnection>(settings);
    case IOConnectionType_Serial:
        return std::make_unique<SerialIOConnection>(settings);
    case IOConnectionType_TCP:
        return std::make_unique<wxSocketIOConnection>(settings);
    case IOConnectionType_UDP:
        return std::make_unique<UDPIOConnection>(settings);
    default:
        return nullptr;
    }
}
