#pragma once
// PeripheralsHost: what the device panes (stimulus controller, periodic stimulation,
// servo) ask of the rest of the main window. The main window answers; tests put a
// recorder here.
//
// Thread safety: called on the GUI thread only.

#include "core/rzHighTime.h"

#include <wx/string.h>

#include <cstdint>

class PeripheralsHost
{
public:
    virtual ~PeripheralsHost() = default;
    // The instrument acquires continuously.
    virtual bool IsContinuous() const = 0;
    // Sends the instrument's sweep-stimulation-sweep command; true when it was sent.
    virtual bool SendInstrumentDoStim(uint8_t sweeps1, uint8_t stimSweeps, uint8_t sweeps2) = 0;
    // Stores an annotation at the time in the experiment being recorded; true when it
    // was stored.
    virtual bool StoreAnnotation(const wxString& text, const rzHighTime& time) = 0;
    // Shows or hides the injection marker lines and band of the plots.
    virtual void ShowInjectionMarkers(bool show) = 0;
};
