#pragma once
// Edits one fill brush: colour and style. Every edit of the user is announced with
// wxEVT_COMMAND_BRUSH_CHANGED (the panel's id 1, the panel as object).
//
// GUI thread only.

#include "widgets/PenBrushTables.h"

#include <wx/brush.h>
#include <wx/panel.h>

class wxButton;
class wxColourDialog;
class wxComboBox;
class wxStaticText;

wxDECLARE_EVENT(wxEVT_COMMAND_BRUSH_CHANGED, wxCommandEvent);
#define EVT_BRUSH_CHANGED(id, fn) EVT_COMMAND(id, wxEVT_COMMAND_BRUSH_CHANGED, fn)

class wxBrushSettingsPanel : public wxPanel
{
public:
    enum
    {
        ID_PANEL = 1
    };
    enum
    {
        ID_COLOUR = 0,
        ID_STYLE = 1
    };

    // Only the parent and the name are used: the panel always has id 1.
    explicit wxBrushSettingsPanel(wxWindow* parent, wxWindowID id = ID_PANEL,
                                  const wxPoint& pos = wxDefaultPosition,
                                  const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                                  const wxString& name = wxT("brush_settings_panel"));
    ~wxBrushSettingsPanel() override;

    // Shows the brush in the controls without sending an event; the null brush is ignored.
    void SetBrush(const wxBrush& brush);
    wxBrush GetBrush() const { return m_brush; }

    wxComboBox* GetStyleList() const { return m_styleList; }
    wxButton* GetColourButton() const { return m_colourButton; }
    wxColourDialog* GetColourDialog() const { return m_colourDialog; }

private:
    void OnStyle(wxCommandEvent& event);
    void OnColour(wxCommandEvent& event);
    void SendChanged();

    wxBrush m_brush;
    wxStaticText* m_colourLabel = nullptr;
    wxButton* m_colourButton = nullptr;
    wxStaticText* m_styleLabel = nullptr;
    wxComboBox* m_styleList = nullptr;
    StyleCodePositions m_stylePositions;
    wxColourDialog* m_colourDialog = nullptr;

    wxDECLARE_EVENT_TABLE();
};
