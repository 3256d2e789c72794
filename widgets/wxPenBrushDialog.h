#pragma once
// Lets the user choose a pen and a fill brush with a live preview. After ShowModal
// returns wxID_OK the caller reads GetPen and GetBrush.
//
// GUI thread only.

#include <wx/brush.h>
#include <wx/dialog.h>
#include <wx/pen.h>

class wxBrushSettingsPanel;
class wxPenSettingsPanel;
class wxSampleDrawPanel;
class wxStaticText;

class wxPenBrushDialog : public wxDialog
{
public:
    explicit wxPenBrushDialog(wxWindow* parent, wxWindowID id = wxID_ANY);

    void SetPen(const wxPen& pen);
    void SetBrush(const wxBrush& brush);
    wxPen GetPen() const;
    wxBrush GetBrush() const;

    // Shows or hides the brush settings; without them the preview draws only the line
    // (and the text when switched on), for items that are drawn as lines.
    void ShowBrushSettings(bool show);

    wxPenSettingsPanel* GetPenPanel() const { return m_penPanel; }
    wxBrushSettingsPanel* GetBrushPanel() const { return m_brushPanel; }
    wxSampleDrawPanel* GetSamplePanel() const { return m_samplePanel; }
    wxStaticText* GetBrushLabel() const { return m_brushLabel; }

private:
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnPenChanged(wxCommandEvent& event);
    void OnBrushChanged(wxCommandEvent& event);
    void UpdateSample();

    wxPenSettingsPanel* m_penPanel = nullptr;
    wxBrushSettingsPanel* m_brushPanel = nullptr;
    wxSampleDrawPanel* m_samplePanel = nullptr;
    wxStaticText* m_penLabel = nullptr;
    wxStaticText* m_brushLabel = nullptr;
    wxStaticText* m_sampleLabel = nullptr;

    wxDECLARE_EVENT_TABLE();
};
