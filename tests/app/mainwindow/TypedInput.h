// What typing into the panes' spins sends: the control's text or value changes, then
// the control reports it, as when the user presses Enter or clicks an arrow.
#pragma once

#include "widgets/WidgetEvents.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/spinctrl.h>
#include <wx/textctrl.h>

namespace fscv::test {

inline void TypeInto(wxFloatSpinCtrl* spin, const wxString& text)
{
    spin->GetTextCtrl()->ChangeValue(text);
    wxCommandEvent event(wxEVT_COMMAND_FLOAT_SPIN_UPDATED, spin->GetId());
    event.SetEventObject(spin);
    spin->GetEventHandler()->ProcessEvent(event);
}

inline void TypeInto(wxFloatSpinCtrl* spin, double value)
{
    TypeInto(spin, wxString::Format("%g", value));
}

// The event carries the value the control kept (clamped to its range).
inline void SpinTo(wxSpinCtrl* spin, int value)
{
    spin->SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
    event.SetEventObject(spin);
    event.SetPosition(spin->GetValue());
    spin->GetEventHandler()->ProcessEvent(event);
}

} // namespace fscv::test
