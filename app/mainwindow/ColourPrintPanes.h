#pragma once
// ColourPrintPanes: the "Color Controls" pane (the colour plot's gradient with
// its lower and upper current limits) and the "Print Settings" pane (fit to
// the page, or a height and width in mm). A changed limit rebuilds both colour
// surfaces and redraws them. GUI thread only.

class CommandDispatcher;
class PaneLayout;
class SweepViews;
class kgl_wxGradientColorPanel;
class wxCheckBox;
class wxFloatSpinCtrl;
class wxPanel;
class wxWindow;

class ColourPrintPanes
{
public:
    static constexpr double kLimitStep = 0.05;
    static constexpr double kMinPrintMm = 10.0;
    static constexpr double kMaxPrintMm = 100000.0;

    explicit ColourPrintPanes(SweepViews& views);
    ColourPrintPanes(const ColourPrintPanes&) = delete;
    ColourPrintPanes& operator=(const ColourPrintPanes&) = delete;

    wxWindow* CreateColourPane(wxWindow* parent);
    wxWindow* CreatePrintPane(wxWindow* parent);
    // "Color Controls", then "Print Settings".
    void RegisterPanes(PaneLayout& layout);
    void RegisterCommands(CommandDispatcher& dispatcher);

    // The gradient was edited (193): every strip rebuilt, both surfaces redrawn.
    void OnGradientChanged();
    // The gradient was replaced elsewhere ("Autoscale Current", a session).
    void ShowGradient();

    // The print pane's values; false before the pane exists.
    bool GetPrintSettings(bool* autoFit, double* heightMm, double* widthMm) const;
    void ShowPrintSettings(bool autoFit, double heightMm, double widthMm);

    wxPanel* GetColourPanel() const { return m_ColorPanel; }
    kgl_wxGradientColorPanel* GetGradientPanel() const { return m_GradientColorPanel; }
    wxPanel* GetPrintPanel() const { return m_PrintPanel; }
    wxCheckBox* GetAutoFitCheck() const { return m_PrintAutoFitCheck; }
    wxFloatSpinCtrl* GetHeightSpin() const { return m_PrintHeightSpin; }
    wxFloatSpinCtrl* GetWidthSpin() const { return m_PrintWidthSpin; }

private:
    SweepViews& m_Views;
    wxPanel* m_ColorPanel = nullptr;
    kgl_wxGradientColorPanel* m_GradientColorPanel = nullptr;
    wxPanel* m_PrintPanel = nullptr;
    wxCheckBox* m_PrintAutoFitCheck = nullptr;
    wxFloatSpinCtrl* m_PrintHeightSpin = nullptr;
    wxFloatSpinCtrl* m_PrintWidthSpin = nullptr;
};
