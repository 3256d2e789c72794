#pragma once
// Edits one drawing pen: colour, width, style, cap and join. Every edit of the user is
// announced with wxEVT_COMMAND_PEN_CHANGED (the panel's id 0, the panel as object).
//
// GUI thread only.

#include "widgets/PenBrushTables.h"

#include <wx/panel.h>
#include <wx/pen.h>

class wxButton;
class wxColourDialog;
class wxComboBox;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;

wxDECLARE_EVENT(wxEVT_COMMAND_PEN_CHANGED, wxCommandEvent);
#define EVT_PEN_CHANGED(id, fn) EVT_COMMAND(id, wxEVT_COMMAND_PEN_CHANGED, fn)

class wxPenSettingsPanel : public wxPanel
{
public:
    enum
    {
        ID_PANEL = 0
    };
    enum
    {
        ID_STYLE = 0,
        ID_CAP = 1,
        ID_JOIN = 2,
        ID_WIDTH = 3,
        ID_COLOUR = 4
    };
    static constexpr int kMinWidth = 1;
    static constexpr int kMaxWidth = 2048;

    // Only the parent is used: the panel always has id 0.
    explicit wxPenSettingsPanel(wxWindow* parent, wxWindowID id = ID_PANEL,
                                const wxPoint& pos = wxDefaultPosition,
                                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                                const wxString& name = wxT("panel"));
    ~wxPenSettingsPanel() override;

    // Shows the pen in the controls without sending an event; the null pen is ignored.
    void SetPen(const wxPen& pen);
    wxPen GetPen() const { return m_pen; }

    wxComboBox* GetStyleList() const { return m_styleList; }
    wxComboBox* GetCapList() const { return m_capList; }
    wxComboBox* GetJoinList() const { return m_joinList; }
    wxSpinCtrl* GetWidthSpin() const { return m_widthSpin; }
    wxButton* GetColourButton() const { return m_colourButton; }
    wxColourDialog* GetColourDialog() const { return m_colourDialog; }

private:
    void OnStyle(wxCommandEvent& event);
    void OnCap(wxCommandEvent& event);
    void OnJoin(wxCommandEvent& event);
    void OnWidth(wxSpinEvent& event);
    void OnColour(wxCommandEvent& event);
    void SendChanged();

    wxPen m_pen;
    wxStaticText* m_styleLabel = nullptr;
    wxComboBox* m_styleList = nullptr;
    wxStaticText* m_capLabel = nullptr;
    wxComboBox* m_capList = nullptr;
    wxStaticText* m_joinLabel = nullptr;
    wxComboBox* m_joinList = nullptr;
    wxStaticText* m_widthLabel = nullptr;
    wxSpinCtrl* m_widthSpin = nullptr;
    wxStaticText* m_colourLabel = nullptr;
    wxButton* m_colourButton = nullptr;
    StyleCodePositions m_stylePositions;
    StyleCodePositions m_capPositions;
    StyleCodePositions m_joinPositions;
    wxColourDialog* m_colourDialog = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// Helpers shared by the pen and brush panels.
namespace PenBrushControls {
wxComboBox* NewStyleList(wxWindow* parent, int id, const StyleCodeTable& table);
wxStaticText* NewLabel(wxWindow* parent, const wxString& text);
wxButton* NewColourButton(wxWindow* parent, int id);
// Selects the list entry the map gives for code; a code without an entry leaves the
// selection as it is.
void SelectCode(wxComboBox* list, const StyleCodePositions& positions, int code);
} // namespace PenBrushControls
