// The settings-to-connection factory.

#include "link/connections/IOConnection.h"
#include "link/connections/SerialIOConnection.h"
#include "link/connections/UDPIOConnection.h"
#include "link/connections/wxSocketIOConnection.h"

// The FTDI kind joins the factory as soon as its connection class is part of the tree.
#if __has_include("link/connections/FTDI_IOConnection.h")
#include "link/connections/FTDI_IOConnection.h"
#define FSCV_HAS_FTDI_CONNECTION 1
#endif

IOConnection* CreateIOConnection(const IOConnectionSettings* settings)
{
    if (!settings)
        return nullptr;
    switch (settings->GetType()) {
#ifdef FSCV_HAS_FTDI_CONNECTION
    case IOConnectionType_FTDI: return new FTDI_IOConnection(settings);
#endif
    case IOConnectionType_Serial: return new SerialIOConnection(settings);
    case IOConnectionType_TCP: return new wxSocketIOConnection(settings);
    case IOConnectionType_UDP: return new UDPIOConnection(settings);
    default: return nullptr;
    }
}
