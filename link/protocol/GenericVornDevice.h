#pragma once
// GenericVornDevice: the concrete Vorn device on its variant's command table, whose
// hooks do nothing. Built with ping supervision off; Connect switches it on.
//
// Thread safety: as VornDevice.

#include "link/protocol/VornDevice.h"

class GenericVornDevice : public VornDevice
{
public:
    GenericVornDevice(const wxString& name, VornProtocolVariant variant);
    ~GenericVornDevice() override;

    void OnReset() override {}
};
