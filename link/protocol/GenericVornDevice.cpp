/*
 * Creates the device with its watchdog's pings off and runs Shutdown before the base destructor.
 */
#include "link/protocol/GenericVornDevice.h"

GenericVornDevice::GenericVornDevice(const wxString& name, VornProtocolVariant variant)
    : VornDevice(name, variant)
{
    GetWatchDog()->SetPingEnabled(false);
}

GenericVornDevice::~GenericVornDevice()
{
    Shutdown();
}
