/*
 * Edits a pen through a row of controls and also supplies small control factories in
 * PenBrushControls. The member pen is the real state: SetPen copies a pen into it and then updates
 * the controls, while a user's edit runs through a handler that changes one attribute and ends in
 * SendChanged. The style, cap and join lists are filled from code tables, and two lookups
 * translate between list positions and pen codes. Because the event is handled before SendChanged
 * returns, the pen must be up to date before it is called.
 */
#include "widgets/wxPenSettingsPanel.h"

#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>

wxDEFINE_EVENT(wxEVT_COMMAND_PEN_CHANGED, wxCommandEvent);

namespace PenBrushControls {

wxComboBox* NewStyleList(wxWindow* parent, int id, const StyleCodeTable& table)
{
    wxArrayString names;
    // Names are added in table order, so a list position is also a table index. The handlers rely
    // on this when they pass the selection to StyleCodeAt with the same table; sorting the list
    // would pick wrong codes.
    for (size_t i = 0; i < table.count; ++i)
        names.Add(table.entries[i].name);
    return new wxComboBox(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, names, 0,
                          wxDefaultValidator, wxT("comboBox"));
}

wxStaticText* NewLabel(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                            wxT("staticText"));
}

wxButton* NewColourButton(wxWindow* parent, int id)
{
    return new wxButton(parent, id, wxT(" "), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                        wxDefaultValidator, wxT("button"));
}

void SelectCode(wxComboBox* list, const StyleCodePositions& positions, int code)
{
    // A negative position means that the code has no entry in the list.
    const int position = PositionOfStyleCode(positions, code);
    if (position >= 0)
        list->SetSelection(position);
}

} // namespace PenBrushControls

using namespace PenBrushControls;

// These ids only need to be unique within the panel. ID_STYLE and ID_PANEL are both 0, but they
// belong to different event types and so do not collide.
wxBEGIN_EVENT_TABLE(wxPenSettingsPanel, wxPanel)
    EVT_COMBOBOX(wxPenSettingsPanel::ID_STYLE, wxPenSettingsPanel::OnStyle)
    EVT_COMBOBOX(wxPenSettingsPanel::ID_CAP, wxPenSettingsPanel::OnCap)
    EVT_COMBOBOX(wxPenSettingsPanel::ID_JOIN, wxPenSettingsPanel::OnJoin)
    EVT_SPINCTRL(wxPenSettingsPanel::ID_WIDTH, wxPenSettingsPanel::OnWidth)
    EVT_BUTTON(wxPenSettingsPanel::ID_COLOUR, wxPenSettingsPanel::OnColour)
wxEND_EVENT_TABLE()

wxPenSettingsPanel::wxPenSettingsPanel(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&,
                                       long, const wxString&)
    : wxPanel(parent, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxRAISED_BORDER,
              wxT("panel")),
      m_pen(*wxBLACK, 1, wxPENSTYLE_SOLID),
      m_stylePositions(BuildStyleCodePositions(kPenStyleTable)),
      m_capPositions(BuildStyleCodePositions(kPenCapTable)),
      m_joinPositions(BuildStyleCodePositions(kPenJoinTable))
{
    // Created once and reused, which lets it remember the last chosen colour between openings.
    m_colourDialog = new wxColourDialog(this);

    // Five columns with a vertical gap of 2 and no horizontal gap.
    auto* grid = new wxFlexGridSizer(5, 2, 0);
    m_colourLabel = NewLabel(this, wxT("Color"));
    m_widthLabel = NewLabel(this, wxT("Width"));
    m_styleLabel = NewLabel(this, wxT("Style"));
    m_capLabel = NewLabel(this, wxT("Cap"));
    m_joinLabel = NewLabel(this, wxT("Join"));
    m_colourButton = NewColourButton(this, ID_COLOUR);
    m_widthSpin = new wxSpinCtrl(this, ID_WIDTH, wxT("1"), wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, kMinWidth, kMaxWidth, 1, wxT("wxSpinCtrl"));
    // 60 pixels wide, unless the toolkit's spin control needs more room for its
    // buttons (GTK 3 does) and would otherwise hide the digits.
    m_widthSpin->SetMinSize(wxSize(std::max(60, m_widthSpin->GetBestSize().GetWidth()), -1));
    m_styleList = NewStyleList(this, ID_STYLE, kPenStyleTable);
    m_capList = NewStyleList(this, ID_CAP, kPenCapTable);
    m_joinList = NewStyleList(this, ID_JOIN, kPenJoinTable);

    // The grid fills row by row, so the order matters: the first five cells are the labels, the
    // next five the controls beneath them. A new control needs its label at the same place in the
    // first half, and one more column.
    for (wxWindow* cell : std::initializer_list<wxWindow*>{
             m_colourLabel, m_widthLabel, m_styleLabel, m_capLabel, m_joinLabel, m_colourButton,
             m_widthSpin, m_styleList, m_capList, m_joinList})
        grid->Add(cell, 0, wxEXPAND | wxALL, 3);
    SetSizer(grid);
    grid->SetSizeHints(this);
}

wxPenSettingsPanel::~wxPenSettingsPanel()
{
    // Runs before the base class destroys the remaining children. Deleting the dialog here also
    // takes it off the panel's child list, so it is not destroyed twice.
    delete m_colourDialog;
    m_colourDialog = nullptr;
}

void wxPenSettingsPanel::SetPen(const wxPen& pen)
{
    if (!pen.IsOk())
        return;
    // The whole pen is kept, including values the controls cannot show. A style without a list
    // entry stays in m_pen until the user picks another, even though the list keeps its former
    // selection. wxPen copies its shared data on a change, so later edits do not reach the
    // caller's pen.
    m_pen = pen;
    SelectCode(m_styleList, m_stylePositions, pen.GetStyle());
    SelectCode(m_capList, m_capPositions, pen.GetCap());
    SelectCode(m_joinList, m_joinPositions, pen.GetJoin());
    m_widthSpin->SetValue(pen.GetWidth());
    m_colourButton->SetBackgroundColour(pen.GetColour());
}

void wxPenSettingsPanel::OnStyle(wxCommandEvent&)
{
    const int code = StyleCodeAt(kPenStyleTable, m_styleList->GetSelection());
    // A negative code marks a selection without a table entry; the pen then keeps its style, but
    // the event is still sent. OnCap and OnJoin follow the same pattern.
    if (code >= 0)
        m_pen.SetStyle(static_cast<wxPenStyle>(code));
    SendChanged();
}

void wxPenSettingsPanel::OnCap(wxCommandEvent&)
{
    const int code = StyleCodeAt(kPenCapTable, m_capList->GetSelection());
    if (code >= 0)
        m_pen.SetCap(static_cast<wxPenCap>(code));
    SendChanged();
}

void wxPenSettingsPanel::OnJoin(wxCommandEvent&)
{
    const int code = StyleCodeAt(kPenJoinTable, m_joinList->GetSelection());
    if (code >= 0)
        m_pen.SetJoin(static_cast<wxPenJoin>(code));
    SendChanged();
}

void wxPenSettingsPanel::OnWidth(wxSpinEvent&)
{
    m_pen.SetWidth(m_widthSpin->GetValue());
    SendChanged();
}

void wxPenSettingsPanel::OnColour(wxCommandEvent&)
{
    // The dialog is not preset: it opens with the colour last chosen in it.
    if (m_colourDialog->ShowModal() == wxID_OK) {
        const wxColour colour = m_colourDialog->GetColourData().GetColour();
        m_pen.SetColour(colour);
        m_colourButton->SetBackgroundColour(colour);
    }
    // Also reached when the dialog is cancelled; listeners then read an unchanged pen.
    SendChanged();
}

void wxPenSettingsPanel::SendChanged()
{
    // Carries no pen: a listener calls GetPen. As a command event it passes on to the parent
    // windows until one handles it.
    wxCommandEvent event(wxEVT_COMMAND_PEN_CHANGED, GetId());
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}
