/*
 * Builds the gradient pane and the print pane and passes their values on. Gradient edits arrive as
 * a routed command and end in OnGradientChanged, which invalidates both colour surfaces and
 * repaints, while ShowGradient goes the other way and refreshes the panel from the views. The
 * print controls only hold values, which GetPrintSettings and ShowPrintSettings read and write
 * once the pane has been built.
 */
#include "app/mainwindow/ColorAndPrintPanes.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/SweepViews.h"
#include "core/rzMutex.h"
#include "plotting/gl/kgl_wxGradientColorPanel.h"
#include "voltammetry/SweepProcessor.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <limits>

wxWindow* ColorAndPrintPanes::CreateColorPane(wxWindow* parent)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_ColorPanel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                               "panel");
    m_GradientPanel = new kgl_wxGradientColorPanel(m_ColorPanel, &m_Views.GetColorGradient(), wxDefaultPosition,
                                                   wxDefaultSize, "kgl_wxGradientColorPanel");
    m_GradientPanel->upperSpin->SetIncrement(kGradientIncrement);
    m_GradientPanel->lowerSpin->SetIncrement(kGradientIncrement);
    sizer->Add(new wxStaticText(m_ColorPanel, wxID_ANY, "Current", wxDefaultPosition, wxDefaultSize, 0, "staticText"),
               0, 0);
    // Proportion 1 gives the gradient panel all the height the label leaves.
    sizer->Add(m_GradientPanel, 1, wxEXPAND | wxALL, 0);
    m_ColorPanel->SetSizer(sizer);
    return m_ColorPanel;
}

wxFloatSpinCtrl* ColorAndPrintPanes::CreatePrintSpin(wxWindow* parent)
{
    const double whole = std::numeric_limits<double>::max();
    // Constructed with the widest double limits, then narrowed to the print range before the
    // initial value is set, so 75 is applied under the final limits of 10 to 100000.
    auto* spin = new wxFloatSpinCtrl(parent, wxID_ANY, "%0.3f", wxDefaultPosition, wxDefaultSize, 0,
                                     "FloatSpinButton", -whole, whole, 1.0);
    spin->SetRange(kPrintMinimumMm, kPrintMaximumMm);
    spin->SetIncrement(kPrintIncrementMm);
    spin->SetValue(kPrintInitialMm);
    return spin;
}

wxWindow* ColorAndPrintPanes::CreatePrintPane(wxWindow* parent)
{
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    m_PrintPanel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                               "panel");
    m_PrintAutoFitCheck = new wxCheckBox(m_PrintPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                         wxDefaultValidator, "check");
    m_PrintAutoFitCheck->SetValue(true);
    m_PrintHeightSpin = CreatePrintSpin(m_PrintPanel);
    m_PrintWidthSpin = CreatePrintSpin(m_PrintPanel);
    // Adds label and control together, because the two-column grid fills row by row and a single
    // missing cell would shift every later pair.
    const auto row = [&](const char* label, wxWindow* control) {
        grid->Add(new wxStaticText(m_PrintPanel, wxID_ANY, label), 0, 0);
        grid->Add(control, 0, 0);
    };
    row("Auto Fit", m_PrintAutoFitCheck);
    row("Height (mm)", m_PrintHeightSpin);
    row("Width (mm)", m_PrintWidthSpin);
    m_PrintPanel->SetSizer(grid);
    return m_PrintPanel;
}

void ColorAndPrintPanes::RegisterCommands(CommandDispatcher& dispatcher)
{
    dispatcher.Route(ID_GradientColorPanel, [this](wxCommandEvent&) { OnGradientChanged(); });
}

void ColorAndPrintPanes::OnGradientChanged()
{
    {
        // The strips are invalidated under the processor's lock. The inner block releases it
        // before RepaintViews, so this method does not hold it during the redraw.
        rzMutexLocker lock(m_Views.GetProcessor().GetLock());
        m_Views.GetColorSurface().InvalidateStrips();
        m_Views.GetSurface3D().InvalidateStrips();
    }
    m_Views.RepaintViews();
}

void ColorAndPrintPanes::ShowGradient()
{
    // Null until CreateColorPane has run; the pane then takes the views' gradient itself, so
    // nothing is lost by skipping.
    if (m_GradientPanel)
        m_GradientPanel->SetGradient(&m_Views.GetColorGradient());
}

bool ColorAndPrintPanes::GetPrintSettings(bool* autoFit, double* heightMm, double* widthMm) const
{
    // On false the three outputs are left untouched, so the caller must not read them unless it
    // set them beforehand.
    if (!m_PrintAutoFitCheck || !m_PrintHeightSpin || !m_PrintWidthSpin)
        return false;
    *autoFit = m_PrintAutoFitCheck->GetValue();
    *heightMm = m_PrintHeightSpin->GetValue();
    *widthMm = m_PrintWidthSpin->GetValue();
    return true;
}

void ColorAndPrintPanes::ShowPrintSettings(bool autoFit, double heightMm, double widthMm)
{
    // Values given before the pane exists are not kept; call this after CreatePrintPane.
    if (!m_PrintAutoFitCheck || !m_PrintHeightSpin || !m_PrintWidthSpin)
        return;
    m_PrintAutoFitCheck->SetValue(autoFit);
    m_PrintHeightSpin->SetValue(heightMm);
    m_PrintWidthSpin->SetValue(widthMm);
}
