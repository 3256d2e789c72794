/*
 * Defines the value-updated event and sends it synchronously, so its handlers have run when
 * SendValueUpdated returns; a null sender sends nothing.
 */
#include "widgets/WidgetEvents.h"

#include <wx/window.h>

wxDEFINE_EVENT(wxEVT_COMMAND_VALUE_UPDATED, wxCommandEvent);

void SendValueUpdated(wxWindow* sender)
{
    if (sender == nullptr)
        return;
    wxCommandEvent event(wxEVT_COMMAND_VALUE_UPDATED, sender->GetId());
    event.SetEventObject(sender);
    sender->GetEventHandler()->ProcessEvent(event);
}
