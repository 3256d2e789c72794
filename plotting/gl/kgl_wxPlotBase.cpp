/*
 * Builds the frame the plots share: a canvas under a toolbar, a value axis at its left and a strip
 * from the derived class below. The constructor makes only the canvas and the toolbar; a derived
 * constructor has to create valueAxis before it calls LayoutPlot. Toolbar and menu commands meet
 * in OnCommand, where tool and autoscale changes end in the AfterChange hook. Saving and printing
 * both start from the derived class's GetScreenshot. ApplyAxisToView carries a range from an axis
 * to the view, ShowViewOnAxis carries it back.
 */
#include "plotting/gl/kgl_wxPlotBase.h"

#include "plotting/gl/kglToolIcons.h"
#include "widgets/PagePrintout.h"
#include "widgets/UserMessages.h"
#include "widgets/WindowUtilities.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

// wxWidgets sends toolbar clicks as menu events, so one range serves buttons and menu items. A new
// button needs an id inside it to reach OnCommand.
wxBEGIN_EVENT_TABLE(kgl_wxPlotBase, wxPanel)
    EVT_MENU_RANGE(0, kgl_wxPlotBase::kPrintId, kgl_wxPlotBase::OnCommand)
wxEND_EVENT_TABLE()

kgl_wxPlotBase::kgl_wxPlotBase(wxWindow* parent, wxWindowID id, const wxString& name)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL, name)
{
    // Child windows belong to the panel, which destroys them; the destructor below only detaches
    // and deletes nothing.
    canvas = new kgl_wxGLCanvas(this, "kgl_wxGLCanvas");
    CreateToolBar();
}

kgl_wxPlotBase::~kgl_wxPlotBase()
{
    // The children go after the members: the canvas must not keep pointers to
    // the menus and grid lines of this plot.
    canvas->SetMouseHandler(nullptr);
    canvas->SetContextMenu(nullptr);
    canvas->RemoveRenderable(&gridLines);
    // Members die in reverse order of declaration, so both submenus go before rightClickMenu,
    // which has to let go of them here.
    rightClickMenu.RemoveSubMenu(&toolMenu);
    rightClickMenu.RemoveSubMenu(&autoScaleMenu);
}

void kgl_wxPlotBase::CreateToolBar()
{
    toolbar = new kgl_wxMouseToolBar(this, "kgl_wxMouseToolbar");
    toolbar->Remove3DTools();
    // Called before Save and Print are added, which puts the autoscale buttons in front of them.
    SetAutoScaleTools(true);
    toolbar->AddTool(kSaveId, "Save", kglSaveIcon(), "Save to JPEG");
    toolbar->AddTool(kPrintId, "Print", kglPrintIcon(), "Print");
    toolbar->Realize();
}

void kgl_wxPlotBase::SetAutoScaleTools(bool show)
{
    // Deleting first keeps a repeated call from doubling the buttons; an id that is not on the bar
    // is simply not found.
    toolbar->DeleteTool(kAutoScaleWidthId);
    toolbar->DeleteTool(kAutoScaleHeightId);
    toolbar->DeleteTool(kAutoScaleId);
    if (show) {
        toolbar->AddTool(kAutoScaleId, "Autoscale", kglAutoScaleIcon(), "Autoscale the plot");
        toolbar->AddTool(kAutoScaleWidthId, "Autoscale Width", kglAutoScaleWidthIcon(),
                         "Autoscale on the X-Axis");
        toolbar->AddTool(kAutoScaleHeightId, "Autoscale Height", kglAutoScaleHeightIcon(),
                         "Autoscale on the Y-Axis");
    }
    // Changes to the tools take effect on the bar only once it is realized again.
    toolbar->Realize();
}

void kgl_wxPlotBase::LayoutPlot(wxWindow* bottom)
{
    // Two columns: the value axis and the canvas, then an empty corner and the bottom strip. Only
    // the canvas's row and column grow, so the axis keeps its width and the strip its height.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->AddGrowableRow(0);
    grid->AddGrowableCol(1);
    grid->Add(valueAxis, 0, wxEXPAND);
    grid->Add(canvas, 1, wxEXPAND);
    // Fills the corner under the value axis; without it the bottom strip would land there instead
    // of under the canvas.
    grid->AddStretchSpacer();
    grid->Add(bottom, 0, wxEXPAND);
    valueAxis->tickReference = canvas;
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(toolbar, 0, wxEXPAND);
    column->Add(grid, 1, wxEXPAND);
    SetSizer(column, true);

    canvas->SetMouseHandler(toolbar->GetHandler(kgl_wxMouseToolBar::kPickerIndex));
    canvas->AddRenderable(&gridLines);
    // A pointer into the canvas, which outlives the grid lines: they are a member, while the
    // canvas goes later with the panel's children.
    gridLines.viewport = &canvas->viewport;
}

void kgl_wxPlotBase::CreateMenus()
{
    toolMenu.canvas = canvas;
    toolMenu.toolbar = toolbar;
    toolMenu.mouseToolbar = toolbar;
    autoScaleMenu.canvas = canvas;
    rightClickMenu.AddSubMenu(&toolMenu, "Zoom");
    rightClickMenu.AddSubMenu(&autoScaleMenu, "AutoScale");
    rightClickMenu.AppendSeparator();
    // Shares the toolbar button's id, so both run the same case of OnCommand.
    rightClickMenu.Append(kSaveId, "Save JPG", wxString());
    canvas->SetContextMenu(&rightClickMenu);
}

void kgl_wxPlotBase::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    switch (id) {
    case kAutoScaleHeightId:
        canvas->AutoScaleY();
        break;
    case kAutoScaleWidthId:
        canvas->AutoScaleX();
        break;
    case kAutoScaleId:
        canvas->AutoScale();
        break;
    case kSaveId:
        SaveScreen();
        // Saving and printing leave view and tool as they were, so they return without
        // AfterChange.
        return;
    case kPrintId:
        Print();
        return;
    default:
        // The remaining ids are the mouse tools, whose ids serve directly as handler indices.
        canvas->SetMouseHandler(toolbar->GetHandler(id));
        break;
    }
    AfterChange();
}

void kgl_wxPlotBase::ApplyAxisToView(kgl_wxAxis* axis, int viewAxis)
{
    kglBox box = canvas->viewport.viewBox;
    // A float keeps 24 significant bits: an end of 16777217 goes into the view as 16777216.
    box.min[viewAxis] = float(axis->lower);
    box.max[viewAxis] = float(axis->upper);
    canvas->SetViewBox(box);
    canvas->Render();
}

void kgl_wxPlotBase::ShowViewOnAxis(kgl_wxAxis* axis, int viewAxis)
{
    const kglBox& box = canvas->viewport.viewBox;
    axis->upper = box.max[viewAxis];
    axis->upperSpin->SetValue(axis->upper);
    axis->UpdateLabelFormat();
    axis->lower = box.min[viewAxis];
    axis->lowerSpin->SetValue(axis->lower);
    // The first format update still saw the old lower end; this one sees both new ends.
    axis->UpdateLabelFormat();
}

void kgl_wxPlotBase::DrawAxisAt(wxDC& dc, kgl_wxAxis* axis, int x, int y, int tickLength)
{
    // Each axis on a bitmap of its own: its drawing clears the whole DC.
    const wxSize size = axis->GetClientSize();
    // A strip without area has nothing to draw, and a bitmap needs a positive size.
    if (size.GetWidth() <= 0 || size.GetHeight() <= 0)
        return;
    wxBitmap strip(size.GetWidth(), size.GetHeight());
    {
        // The inner block ends the memory DC, which releases the bitmap before it is drawn
        // elsewhere.
        wxMemoryDC stripDc(strip);
        axis->DrawWithTickArea(stripDc, 0, tickLength);
    }
    dc.DrawBitmap(strip, x, y);
}

bool kgl_wxPlotBase::SaveScreen()
{
    const wxString path = wxFileSelector("Save Screen", wxString(), "*.jpg", "*.jpg", "*.jpg",
                                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR, this);
    if (path.empty())
        return false;
    if (!SaveScreenshot(path)) {
        ShowUserMessage("Unable to save screenshot", "Error", wxOK | wxCENTRE, this);
        return false;
    }
    ShowStatusNote(this, "Saved the plot's picture to " + path);
    return true;
}

bool kgl_wxPlotBase::SaveScreenshot(const wxString& path)
{
    if (path.empty())
        return false;
    // The path is handed on as UTF-8, which keeps names outside ASCII intact.
    const wxImage image = GetScreenshot();
    // The caller reports a failure in its own words.
    return image.IsOk() && SaveImageAsJpeg(image, std::string(path.utf8_str()));
}

bool kgl_wxPlotBase::DrawImageAcrossPage(wxDC& dc, const wxImage& image)
{
    const int pageWidth = dc.GetSize().GetWidth();
    if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0 || pageWidth <= 0)
        return false;
    // One factor for both directions keeps the proportions: an 800 x 600 image on a page 2000 wide
    // gets 2.5 and becomes 2000 x 1500.
    const float factor = float(pageWidth) / float(image.GetWidth());
    const int height = int(image.GetHeight() * factor);
    // A very flat image can round down to nothing: 5000 x 1 on a page 2000 wide gives 0.4, so
    // height 0, which cannot be scaled to.
    if (height <= 0)
        return false;
    dc.DrawBitmap(wxBitmap(image.Scale(pageWidth, height)), 0, 0);
    return true;
}

bool kgl_wxPlotBase::Print()
{
    // Taken before the dialog covers the plot. A plot without a picture (a
    // hidden page) cannot be printed: the printout says so.
    const wxImage image = GetScreenshot();
    // The lambda refers to image, which therefore has to outlive printout; declared first, it is
    // destroyed last.
    PagePrintout printout("Plot", [&](wxDC& dc) { return DrawImageAcrossPage(dc, image); });
    return PrintOnePage(this, printout);
}

void kgl_wxPlotBase::SetPlotValueAxisTitle(const wxString& text)
{
    // Stores the text without asking for a repaint; setting the units afterwards asks for one.
    valueAxis->title = text;
}

void kgl_wxPlotBase::SetPlotValueAxisUnits(const wxString& text)
{
    valueAxis->units = text;
    valueAxis->Refresh(true);
}
