#pragma once
// ViewportPanel: a form of four floating-point fields ("Top:", "Bottom:",
// "Left:", "Right:") that edits a PlotViewport. ViewportDialog: a
// GenericDialog holding such a panel above OK and Cancel.
//
// GUI thread only.

#include "plotting/plot2d/PlotViewport.h"
#include "widgets/GenericDialog.h"

#include <wx/panel.h>

class wxFloatSpinCtrl;

class ViewportPanel : public wxPanel
{
public:
    ViewportPanel(wxWindow* parent, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, const wxString& name = wxT("Viewport Panel"));

    // The panel's viewport becomes v; the fields show its four edges.
    void SetViewport(const PlotViewport& v);
    // The panel's viewport with SetTop, SetBottom, SetLeft and SetRight from
    // the fields, so both edges come out pinned. A field left as SetViewport
    // wrote it gives back the exact edge, not its three-decimal text, so
    // confirming without an edit cannot move or collapse a narrow view.
    PlotViewport GetViewport();
    // A viewport the plotter can map: finite, non-zero extents.
    static bool IsUsable(const PlotViewport& v);
    // The viewport as last set or read, without reading the fields.
    const PlotViewport& GetStoredViewport() const { return m_viewport; }

    wxFloatSpinCtrl* GetTopField() const { return m_top; }
    wxFloatSpinCtrl* GetBottomField() const { return m_bottom; }
    wxFloatSpinCtrl* GetLeftField() const { return m_left; }
    wxFloatSpinCtrl* GetRightField() const { return m_right; }

private:
    double EdgeFrom(wxFloatSpinCtrl* field, const wxString& written, double exact);

    PlotViewport m_viewport;
    wxFloatSpinCtrl* m_top = nullptr;
    wxFloatSpinCtrl* m_bottom = nullptr;
    wxFloatSpinCtrl* m_left = nullptr;
    wxFloatSpinCtrl* m_right = nullptr;
    // The texts SetViewport put into the fields (top, bottom, left, right).
    wxString m_written[4];
};

class ViewportDialog : public GenericDialog
{
public:
    ViewportDialog(wxWindow* parent, wxWindowID id = wxID_ANY,
                   const wxString& title = wxT("Set Viewport"),
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxDEFAULT_DIALOG_STYLE,
                   const wxString& name = wxT("GenericDialog"));

    ViewportPanel* panel = nullptr;
};
