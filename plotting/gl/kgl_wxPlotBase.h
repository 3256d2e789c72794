#pragma once
// kgl_wxPlotBase: what the GL time plot and XY plot share: a canvas (id 25)
// under a mouse-tool toolbar, a numeric axis on the left (id 26), grid lines,
// a right-click menu with the "Zoom" and "AutoScale" sub-menus and "Save JPG",
// JPEG screenshots and printing (PagePrintout). The toolbar's tools and the autoscale, save
// and print buttons (ids 0 to 24) arrive at OnCommand.
//
// GUI thread only.

#include "plotting/gl/kglGridLines.h"
#include "plotting/gl/kgl_kwxAutoScaleMenu.h"
#include "plotting/gl/kgl_kwxMouseToolbarMenu.h"
#include "plotting/gl/kgl_wxAxis.h"
#include "plotting/gl/kgl_wxGLCanvas.h"
#include "plotting/gl/kgl_wxMouseToolBar.h"
#include "widgets/kwxMenu.h"

#include <wx/image.h>
#include <wx/panel.h>

class kgl_wxPlotBase : public wxPanel
{
public:
    // Toolbar ids of the plot's own buttons and of the menu's "Save JPG".
    enum
    {
        kAutoScaleHeightId = 20,
        kAutoScaleWidthId = 21,
        kAutoScaleId = 22,
        kSaveId = 23,
        kPrintId = 24,
        kLeftAxisId = 26
    };

    ~kgl_wxPlotBase() override;

    // Deletes the autoscale buttons and, when show is true, adds them again
    // ("Autoscale", "Autoscale Width", "Autoscale Height").
    void SetAutoScaleTools(bool show);
    // The plot as an image: the canvas with its axes; invalid when the canvas
    // has no picture.
    virtual wxImage GetScreenshot() = 0;
    // Asks for a file name; false when cancelled or when saving failed (after
    // "Unable to save screenshot").
    bool SaveScreen();
    // The screenshot as JPEG; false for an empty path, no picture or a failed write.
    bool SaveScreenshot(const wxString& path);
    // Print dialog, then the screenshot across the page width, on one page;
    // a failure is told. True when printed.
    bool Print();
    // Draws the image scaled to the page width at the origin of a started page;
    // false (nothing drawn) for an empty image or page.
    static bool DrawImageAcrossPage(wxDC& dc, const wxImage& image);

    void SetPlotValueAxisTitle(const wxString& text);
    void SetPlotValueAxisUnits(const wxString& text);

    kgl_wxGLCanvas* canvas = nullptr;
    kgl_wxMouseToolBar* toolbar = nullptr;
    kgl_wxAxis* valueAxis = nullptr; // the left axis
    kwxBlankMenu rightClickMenu;
    kgl_kwxMouseToolbarMenu toolMenu;
    kgl_kwxAutoScaleMenu autoScaleMenu;
    kglGridLines gridLines;

protected:
    kgl_wxPlotBase(wxWindow* parent, wxWindowID id, const wxString& name);

    void CreateToolBar();
    // The left axis, then the layout with bottom under the canvas, the picking
    // tool and the grid lines.
    void LayoutPlot(wxWindow* bottom);
    void CreateMenus();
    // After a tool change, autoscale or view change.
    virtual void AfterChange() {}
    // The axis placed at (x, y) of a screenshot, its ticks mapped onto the
    // first tickLength pixels (the canvas picture's width or height beside it).
    static void DrawAxisAt(wxDC& dc, kgl_wxAxis* axis, int x, int y, int tickLength);
    // The view's range on viewAxis (0 x, 1 y) from the axis's ends, narrowed to
    // single precision, the other axes kept; then drawn at once.
    void ApplyAxisToView(kgl_wxAxis* axis, int viewAxis);
    // The axis shows the view's range on viewAxis: upper end first, each end
    // set into its spin control and followed by a label-format update, as
    // kgl_wxAxis::SetRange does. No axis event results.
    void ShowViewOnAxis(kgl_wxAxis* axis, int viewAxis);

    void OnCommand(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
