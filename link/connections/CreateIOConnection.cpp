// The settings-to-connection factory.

#include "link/connections/FTDI_IOConnection.h"
#include "link/connections/IOConnection.h"
#include "link/connections/SerialIOConnection.h"
#include "link/connections/UDPIOConnection.h"
#include "link/connections/wxSocketIOConnection.h"

IOConnection* CreateIOConnection(const IOConnectionSettings* settings)
{
    if (!settings)
        return nullptr;
    switch (settings->GetType()) {
    case IOConnectionType_FTDI: return new FTDI_IOConnection(settings);
    case IOConnectionType_Serial: return new SerialIOConnection(settings);
    case IOConnectionType_TCP: return new wxSocketIOConnection(settings);
    case IOConnectionType_UDP: return new UDPIOConnection(settings);
    default: return nullptr;
    }
}
