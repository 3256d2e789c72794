#pragma once
// The four toolbars of the main window (connection, file, analysis, animation), each
// filled from its layout over the one command table, with the connection LED and the
// "Sweeps:" spin. Tools show their icon only; the short help is the tool tip.
//
// GUI thread only.

class awxLed;
class wxFrame;
class wxSpinCtrl;
class wxToolBar;
class PaneLayout;

class MainToolbars
{
public:
    // Creates the toolbars (children of the frame) in the order file, connection,
    // animation, analysis, with the start states (see ToolsDisabledAtStart).
    MainToolbars(wxFrame* frame, bool medianFilter);

    // Adds them to the layout as toolbar panes: connection, file, analysis, animation.
    void AddToLayout(PaneLayout& layout);

    wxToolBar* GetConnectionToolbar() const { return m_ConnectionToolbar; }
    wxToolBar* GetFileToolbar() const { return m_FileToolbar; }
    wxToolBar* GetAnalyzeToolbar() const { return m_AnalyzeToolbar; }
    wxToolBar* GetAnimateToolbar() const { return m_AnimateToolbar; }
    awxLed* GetConnectionLed() const { return m_ConnectionLed; }
    wxSpinCtrl* GetSweepsSpin() const { return m_SweepsSpin; }
    // The toolbar that carries the tool id, or null.
    wxToolBar* FindToolbarOf(int id) const;
    // The connection toolbar's "Settings" tool follows the instrument's connection (its
    // menu twin stays usable); the acquisition tools follow their commands' checks.
    void ShowConnected(bool connected);

private:
    wxToolBar* m_FileToolbar = nullptr;
    wxToolBar* m_ConnectionToolbar = nullptr;
    wxToolBar* m_AnimateToolbar = nullptr;
    wxToolBar* m_AnalyzeToolbar = nullptr;
    awxLed* m_ConnectionLed = nullptr;
    wxSpinCtrl* m_SweepsSpin = nullptr;
};
