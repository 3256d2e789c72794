#pragma once
// IOConnectionSettingsDialog: a tabbed dialog of connection settings pages above the
// buttons "OK" and "CANCEL". ShowModal returns 5100 for OK and 5101 for CANCEL; Escape
// and the close box count as CANCEL. Each time the dialog shows, the first field of the
// page shown has the keyboard focus.
//
// The instrument's dialog is made by CreateInstrumentConnectionDialog: named
// "IOConnectionSettingsDialog", titled "New IO Connection", 280 by 350 pixels, with
// one serial page under the caption "Blue Tooth".
//
// Thread safety: a window: GUI thread only.

#include "link/connections/IOConnectionSettingsPanel.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/notebook.h>

class SerialIOConnectionSettingsPanel;

class IOConnectionSettingsDialog : public wxDialog
{
public:
    static constexpr int kOkId = 5100;
    static constexpr int kCancelId = 5101;

    // The id, position and style are not used: a new id, the default position, and a
    // caption with system menu and close box.
    IOConnectionSettingsDialog(wxWindow* parent, wxWindowID id = wxID_ANY,
                               const wxString& title = "New IO Connection",
                               const wxPoint& position = wxDefaultPosition,
                               const wxSize& size = wxSize(280, 350),
                               long style = wxDEFAULT_DIALOG_STYLE,
                               const wxString& name = "IOConnectionSettingsDialog");

    // Moves the panel into the notebook (when made elsewhere) as a page with the caption
    // (not selected).
    void AddPanel(IOConnectionSettingsPanel* panel, const wxString& caption);
    // The selected page's settings (owned by the page), or null without pages. Before
    // any page is selected, the first (shown) page counts as selected.
    IOConnectionSettings* GetSelectedSettings();

    wxNotebook* GetNotebook() const { return m_notebook; }
    wxButton* GetOkButton() const { return m_okButton; }
    wxButton* GetCancelButton() const { return m_cancelButton; }

private:
    void OnButton(wxCommandEvent& event);
    void OnShow(wxShowEvent& event);
    void FocusFirstField();
    // The page the user sees, or null without pages.
    wxWindow* SelectedPage() const;

    wxButton* m_okButton;
    wxButton* m_cancelButton;
    wxNotebook* m_notebook;

    wxDECLARE_EVENT_TABLE();
};

// The instrument's connection dialog with its "Blue Tooth" serial page; the page is
// also handed back (when `page` is given) so that the caller can refresh its ports.
IOConnectionSettingsDialog*
CreateInstrumentConnectionDialog(wxWindow* parent,
                                 SerialIOConnectionSettingsPanel** page = nullptr);
