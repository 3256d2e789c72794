#pragma once
// ColorAndPrintPanes: the main window's "Color Controls" pane (the colour plot's
// gradient with its lower and upper current limits) and "Print Settings" pane (print
// fitted to the page, or at a height and width in millimetres). The gradient is the
// views'; the print values are read by the review's print command and saved with the
// window settings.
//
// GUI thread only.

#include <wx/string.h>

class CommandDispatcher;
class SweepViews;
class kgl_wxGradientColorPanel;
class wxCheckBox;
class wxFloatSpinCtrl;
class wxPanel;
class wxWindow;

class ColorAndPrintPanes
{
public:
    static constexpr double kGradientIncrement = 0.05;
    static constexpr double kPrintMinimumMm = 10.0;
    static constexpr double kPrintMaximumMm = 100000.0;
    static constexpr double kPrintIncrementMm = 10.0;
    static constexpr double kPrintInitialMm = 75.0;

    explicit ColorAndPrintPanes(SweepViews& views) : m_Views(views) {}
    ColorAndPrintPanes(const ColorAndPrintPanes&) = delete;
    ColorAndPrintPanes& operator=(const ColorAndPrintPanes&) = delete;

    // "Color Controls": a "Current" label over the gradient panel (id 193).
    wxWindow* CreateColorPane(wxWindow* parent);
    // "Print Settings": "Auto Fit", "Height (mm)" and "Width (mm)".
    wxWindow* CreatePrintPane(wxWindow* parent);
    // The gradient panel's change (193) rebuilds both colour surfaces and redraws.
    void RegisterCommands(CommandDispatcher& dispatcher);

    // The gradient panel shows the views' gradient again (after it was replaced).
    void ShowGradient();
    // What the print controls hold; false before the pane is built.
    bool GetPrintSettings(bool* autoFit, double* heightMm, double* widthMm) const;
    void ShowPrintSettings(bool autoFit, double heightMm, double widthMm);

    kgl_wxGradientColorPanel* GetGradientPanel() const { return m_GradientPanel; }
    wxCheckBox* GetPrintAutoFitCheck() const { return m_PrintAutoFitCheck; }
    wxFloatSpinCtrl* GetPrintHeightSpin() const { return m_PrintHeightSpin; }
    wxFloatSpinCtrl* GetPrintWidthSpin() const { return m_PrintWidthSpin; }

private:
    void OnGradientChanged();
    wxFloatSpinCtrl* CreatePrintSpin(wxWindow* parent);

    SweepViews& m_Views;
    wxPanel* m_ColorPanel = nullptr;
    kgl_wxGradientColorPanel* m_GradientPanel = nullptr;
    wxPanel* m_PrintPanel = nullptr;
    wxCheckBox* m_PrintAutoFitCheck = nullptr;
    wxFloatSpinCtrl* m_PrintHeightSpin = nullptr;
    wxFloatSpinCtrl* m_PrintWidthSpin = nullptr;
};
