#pragma once
// DefaultPlotter: the ready-made two-dimensional plot panel: a plotter window
// with a vertical axis label on its left and a horizontal one below, a grid,
// a mouse zoom controller and a legend that docks on any side through a
// splitter. The plotter places the sash itself as it is resized and as lines
// come and go (LegendSplit): the legend shows its names whole while the plot
// keeps its least data area, and gives way down to its swatches when not. A
// sash the user dragged stays where it was put, within the same bounds. A right-click opens one menu for the zoom tools, autoscaling,
// legend placement, showing or hiding the labels and the grid, the viewport
// dialog, saving the plot as JPEG and printing it.
//
// GUI thread only.

#include "plotting/plot2d/ComplexPlottableLine.h"
#include "plotting/plot2d/LegendSplit.h"
#include "plotting/plot2d/MouseZoomController.h"
#include "plotting/plot2d/PlotAxisLabel.h"
#include "plotting/plot2d/PlotLegend.h"
#include "plotting/plot2d/PlotterWindow.h"
#include "plotting/plot2d/ViewportDialog.h"
#include "widgets/wxFloatSpinCtrl.h" // wxRightClickMenuHandler

#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/splitter.h>

class DefaultPlotter : public wxScrolledWindow, public wxRightClickMenuHandler
{
public:
    enum CommandId
    {
        ID_LEGEND_LEFT = 20000,
        ID_LEGEND_RIGHT = 20001,
        ID_LEGEND_TOP = 20002,
        ID_LEGEND_BOTTOM = 20003,
        ID_LEGEND_HIDE = 20004,
        ID_TOGGLE_X_AXIS = 20005,
        ID_TOGGLE_Y_AXIS = 20006,
        ID_TOGGLE_GRID = 20007,
        ID_PRINT = 20008,
        ID_SAVE_JPG = 20009,
        ID_VIEWPORT = 20011,
        ID_SPLITTER = 20015,
        ID_AUTOSCALE_MENU = 20016,
        ID_ZOOM_MENU = 5850,
    };

    DefaultPlotter(wxWindow* parent, const wxString& name = wxT("DefaultPlotter"));
    ~DefaultPlotter() override;

    void SetViewport(const PlotViewport& v) { plotter->SetViewport(v); }
    PlotViewport GetViewport() const { return plotter->GetViewport(); }
    void AddLegendEntry(PlottableObject* object, const wxString& name);
    // The same for many objects at once (names[i] for objects[i]).
    void AddLegendEntries(const std::vector<PlottableObject*>& objects,
                          const std::vector<wxString>& names);
    void SetXAxisLabel(const wxString& title);
    void SetYAxisLabel(const wxString& title);

    // Docks the legend on side (wxLEFT, wxRIGHT, wxTOP, wxBOTTOM), or hides it.
    void ShowLegend(bool show, int side);
    bool IsLegendShown() const { return m_legendShown; }
    int GetLegendSide() const { return m_legendSide; }
    // The least data area the plot keeps beside or below its legend.
    static constexpr int kLeastDataWidth = 120;
    static constexpr int kLeastDataHeight = 100;
    // Places the sash as the legend wants it (or as the user dragged it).
    void PlaceSash();
    // The legend's extent as the user dragged it, 0 when never dragged on this side.
    int GetUserLegendExtent() const { return m_userExtent; }
    void ShowXAxisLabel(bool show);
    void ShowYAxisLabel(bool show);

    // Draws the plot with its axis labels (not the legend) into a dc of w x h,
    // as the window paints it; `stroked` strokes every line through dc even
    // when the picture is large (a printer's page, too big for a pixel buffer).
    void Render(wxDC& dc, int w, int h, bool stroked = false);
    // The plot as it looks now, w x h of the client area; invalid when the
    // area is empty.
    wxBitmap RenderBitmap();
    // Writes RenderBitmap as JPEG; false after telling the user why.
    bool SaveJpeg(const wxString& path);
    // Asks for a file name ("plot.jpg") and saves there.
    void SaveJpegAs();
    // One page through the print dialog; a failure is told. True when printed.
    bool Print();

    // Runs a command of the popup menu.
    void RunCommand(int id);

    PlotterWindow* plotter = nullptr;
    PlotLegend* legend = nullptr;
    PlotAxisLabel* xLabel = nullptr;
    PlotAxisLabel* yLabel = nullptr;
    MouseZoomController* controller = nullptr;
    bool menuEnabled = true;

    wxSplitterWindow* GetSplitter() const { return m_splitter; }
    wxPanel* GetPlotPanel() const { return m_plotPanel; }
    wxPanel* GetCornerPanel() const { return m_corner; }
    PlottableGrid& GetGrid() { return m_grid; }
    ViewportDialog* GetViewportDialog() const { return m_viewportDialog; }

protected:
    // Pops the menu up; tests replace it (a real popup runs its own loop).
    virtual void ShowPopupMenu(wxMenu* menu);

private:
    void BuildMenu();
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUnsplit(wxSplitterEvent& event);
    void OnSashChanging(wxSplitterEvent& event);
    void OnSashChanged(wxSplitterEvent& event);
    void OnSplitterSize(wxSizeEvent& event);
    bool LegendSplitsVertically() const;
    bool LegendFirst() const { return m_legendSide == wxLEFT || m_legendSide == wxTOP; }
    // The pixels the legend and the plot share along the split, and the rule for them.
    int SharedExtent() const;
    LegendSplit MakeSplit() const;
    int SashForLegend(int extent) const;
    int LegendForSash(int sash) const;
    void EditViewport();

    wxSplitterWindow* m_splitter = nullptr;
    wxPanel* m_plotPanel = nullptr;
    wxPanel* m_corner = nullptr;
    PlottableGrid m_grid;
    bool m_legendShown = false;
    int m_legendSide = wxRIGHT;
    int m_userExtent = 0;
    bool m_userDragging = false;
    ViewportDialog* m_viewportDialog = nullptr;

    wxDECLARE_EVENT_TABLE();
};
