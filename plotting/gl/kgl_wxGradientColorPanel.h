#pragma once
// kgl_wxGradientColorPanel: a gradient shown as a vertical colour bar drawn
// with GL, between two spin controls holding the positions of its last (top)
// and first (bottom) stops. Editing either replaces the gradient's stops by the
// default gradient over the two values and tells the parent (a posted
// wxEVT_COMMAND_VALUE_UPDATED with id 193, whatever id the caller asked for).
//
// The gradient belongs to the caller. GUI thread only.

#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientQuads.h"
#include "plotting/gl/kgl_wxGLCanvas.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/panel.h>

class kgl_wxGradientColorPanel : public wxPanel
{
public:
    static constexpr wxWindowID kPanelId = 193;
    enum
    {
        kUpperSpinId = 0,
        kLowerSpinId = 1
    };

    kgl_wxGradientColorPanel(wxWindow* parent, kglGradientColor* gradient,
                             const wxPoint& pos = wxDefaultPosition,
                             const wxSize& size = wxDefaultSize,
                             const wxString& name = "kgl_wxGradientColorPanel");
    ~kgl_wxGradientColorPanel() override;

    void CreateControls();
    // Shows the gradient (null: none); the spin controls take its end stops.
    void SetGradient(kglGradientColor* shown);
    // The default gradient over the two spin values replaces the shown one's
    // stops. Equal or non-finite values (after narrowing to float) are refused:
    // the spin controls go back to the gradient's ends and nothing is sent.
    // False when refused or without a gradient.
    bool ApplyRange();
    // The bar's edge lines from the gradient's stops, the view over them, and a
    // redraw when on screen.
    void RebuildBar();
    void SendUpdate();

    kglGradientColor* GetGradient() const { return gradient; }

    kgl_wxGLCanvas* canvas = nullptr;
    kglGradientColor* gradient = nullptr; // not owned
    kglGradientLine leftLine;
    kglGradientLine rightLine;
    kglGradientQuads bar;
    wxFloatSpinCtrl* upperSpin = nullptr;
    wxFloatSpinCtrl* lowerSpin = nullptr;

private:
    void OnSpinUpdated(wxCommandEvent& event);
    // A pane too narrow for a limit beside its arrows gets them under it.
    void OnSize(wxSizeEvent& event);
    void ShowGradientEnds();

    wxDECLARE_EVENT_TABLE();
};
