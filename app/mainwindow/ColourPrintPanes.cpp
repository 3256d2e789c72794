/*
 * Supplies the gradient and print panes to the pane layout, which builds them through the
 * registered callbacks. A gradient edit is dispatched to OnGradientChanged, which invalidates the
 * surface strips under the processor's lock and then asks for the two affected canvases to be
 * redrawn. ShowGradient and ShowPrintSettings push outside changes into the controls, and
 * GetPrintSettings reads them back; these do nothing to the controls while their pane is unbuilt.
 */
#include "app/mainwindow/ColourPrintPanes.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kgl_wxGradientColorPanel.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cfloat>

ColourPrintPanes::ColourPrintPanes(SweepViews& views) : m_Views(views) {}

void ColourPrintPanes::RegisterPanes(PaneLayout& layout)
{
    // The callbacks capture this object, so it must outlive any pane creation by the layout.
    layout.RegisterContent("Color Controls",
                           [this](wxWindow* parent) { return CreateColourPane(parent); });
    layout.RegisterContent("Print Settings",
                           [this](wxWindow* parent) { return CreatePrintPane(parent); });
}

wxWindow* ColourPrintPanes::CreateColourPane(wxWindow* parent)
{
    // A repeated call returns the existing panel and ignores the new parent, so the control
    // pointers stay valid for one set of controls.
    if (m_ColorPanel != nullptr)
        return m_ColorPanel;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_ColorPanel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    m_GradientColorPanel = new kgl_wxGradientColorPanel(m_ColorPanel, &m_Views.GetColorGradient());
    m_GradientColorPanel->upperSpin->SetIncrement(kLimitStep);
    m_GradientColorPanel->lowerSpin->SetIncrement(kLimitStep);
    sizer->Add(new wxStaticText(m_ColorPanel, wxID_ANY, "Current", wxDefaultPosition, wxDefaultSize,
                                0, "staticText"),
               0, 0, 0);
    sizer->Add(m_GradientColorPanel, 1, wxEXPAND | wxALL, 0);
    m_ColorPanel->SetSizer(sizer);
    return m_ColorPanel;
}

wxWindow* ColourPrintPanes::CreatePrintPane(wxWindow* parent)
{
    if (m_PrintPanel != nullptr)
        return m_PrintPanel;
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    m_PrintPanel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    m_PrintAutoFitCheck = new wxCheckBox(m_PrintPanel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                         wxDefaultSize, 0, wxDefaultValidator, "check");
    m_PrintAutoFitCheck->SetValue(true);
    // Used for both height and width, so they share limits, step and start value. It needs
    // m_PrintPanel to be set already, as that is the spins' parent.
    const auto sizeSpin = [this] {
        auto* spin =
            new wxFloatSpinCtrl(m_PrintPanel, wxID_ANY, "%0.3f", wxDefaultPosition, wxDefaultSize,
                                0, "FloatSpinButton", -DBL_MAX, DBL_MAX, 1.0);
        spin->SetRange(kMinPrintMm, kMaxPrintMm);
        spin->SetIncrement(10.0);
        spin->SetValue(75.0);
        // The control's own field is cut to "75.00"; room for the widest size it takes.
        wxTextCtrl* text = spin->GetTextCtrl();
        // The sample text is kMaxPrintMm with the three decimals of the format; change it along
        // with that limit. A text 70 pixels wide gives a minimum of 86, and -1 leaves the height
        // to the control.
        text->SetMinSize(wxSize(text->GetTextExtent("100000.000").x + 16, -1));
        // The best size may already be cached from before the field was widened. Dropping it lets
        // the grid measure the spin anew, and Layout then places the parts inside.
        spin->InvalidateBestSize();
        spin->Layout();
        return spin;
    };
    m_PrintHeightSpin = sizeSpin();
    m_PrintWidthSpin = sizeSpin();
    const auto label = [this](const char* text) {
        return new wxStaticText(m_PrintPanel, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                                "staticText");
    };
    // The grid has two columns and fills row by row, so each label must be added just before its
    // control.
    grid->Add(label("Auto Fit"), 0, 0, 0);
    grid->Add(m_PrintAutoFitCheck, 0, 0, 0);
    grid->Add(label("Height (mm)"), 0, 0, 0);
    grid->Add(m_PrintHeightSpin, 0, 0, 0);
    grid->Add(label("Width (mm)"), 0, 0, 0);
    grid->Add(m_PrintWidthSpin, 0, 0, 0);
    m_PrintPanel->SetSizer(grid);
    return m_PrintPanel;
}

void ColourPrintPanes::RegisterCommands(CommandDispatcher& dispatcher)
{
    dispatcher.Route(ID_GradientColorPanel, [this](wxCommandEvent&) { OnGradientChanged(); });
}

void ColourPrintPanes::OnGradientChanged()
{
    {
        // Locked for the invalidation only; the block ends before the repaint calls, so they run
        // without this lock being held here.
        rzMutexLocker lock(m_Views.GetProcessor().GetLock());
        m_Views.GetProcessor().InvalidateAllSurfaceStrips();
    }
    // RequestRepaint names the canvases whose content changed, and must come before RepaintViews.
    m_Views.RequestRepaint(SweepViewHost::kColourCanvas | SweepViewHost::kSurfaceCanvas);
    m_Views.RepaintViews();
}

void ColourPrintPanes::ShowGradient()
{
    if (m_GradientColorPanel != nullptr)
        m_GradientColorPanel->SetGradient(&m_Views.GetColorGradient());
}

bool ColourPrintPanes::GetPrintSettings(bool* autoFit, double* heightMm, double* widthMm) const
{
    // The panel stands for all three controls, since CreatePrintPane sets them in the same call.
    // On false the outputs are not written.
    if (m_PrintPanel == nullptr)
        return false;
    *autoFit = m_PrintAutoFitCheck->GetValue();
    *heightMm = m_PrintHeightSpin->GetValue();
    *widthMm = m_PrintWidthSpin->GetValue();
    return true;
}

void ColourPrintPanes::ShowPrintSettings(bool autoFit, double heightMm, double widthMm)
{
    // Settings that arrive before the pane is built are dropped, so restore them afterwards.
    if (m_PrintPanel == nullptr)
        return;
    m_PrintAutoFitCheck->SetValue(autoFit);
    // The spins bring stored sizes into their range.
    m_PrintHeightSpin->SetValue(heightMm);
    m_PrintWidthSpin->SetValue(widthMm);
}
