/*
 * Builds a plot panel from a splitter that holds the legend and a panel with the plotter window
 * and its two axis strips. Menu ids reach RunCommand through OnCommand, and it docks the legend,
 * toggles parts, picks a zoom tool or starts an output. OnMouse keeps the right button for the
 * menu and hands other mouse events to the controller. Resizes, label toggles, docking and
 * finished drags end in PlaceSash, which works from m_legendSide, m_userExtent and the LegendSplit
 * rule. Saving and printing share Render, which lends the plotter another viewport while it draws.
 */
#include "plotting/plot2d/DefaultPlotter.h"

#include "widgets/PagePrintout.h"
#include "widgets/UserMessages.h"
#include "widgets/WindowUtilities.h"
#include "widgets/awxButton.h"

#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

// The first range takes in the command ids 20000 to 20011, the second the zoom and autoscale items
// 31485 to 31496. A new menu item needs an id inside one of them to reach OnCommand; the
// splitter's own id, 20015, lies just outside.
wxBEGIN_EVENT_TABLE(DefaultPlotter, wxScrolledWindow)
    EVT_SPLITTER_UNSPLIT(DefaultPlotter::ID_SPLITTER, DefaultPlotter::OnUnsplit)
    EVT_SPLITTER_SASH_POS_CHANGING(DefaultPlotter::ID_SPLITTER, DefaultPlotter::OnSashChanging)
    EVT_SPLITTER_SASH_POS_CHANGED(DefaultPlotter::ID_SPLITTER, DefaultPlotter::OnSashChanged)
    EVT_MOUSE_EVENTS(DefaultPlotter::OnMouse)
    EVT_MOUSE_CAPTURE_LOST(DefaultPlotter::OnCaptureLost)
    EVT_MENU_RANGE(20000, 20014, DefaultPlotter::OnCommand)
    EVT_MENU_RANGE(31484, 31497, DefaultPlotter::OnCommand)
wxEND_EVENT_TABLE()

namespace {
// The y label's strip costs width and the x label's strip costs height. MakeSplit, the corner
// panel and Render must agree on both numbers, or the printed layout drifts from the one on
// screen.
constexpr int kYStrip = PlotAxisLabel::kStripWidth;
constexpr int kXStrip = PlotAxisLabel::kStripHeight;

// Taking the label as a PlottableObject picks that base's flag, the one set through SetEnabled,
// and not the wxWindow method of the same name, which tells whether a window accepts input.
bool IsEnabledObject(PlottableObject* object)
{
    return object->IsEnabled();
}

} // namespace

// Windows are made parents first: the splitter, then the plot panel and the legend in it, then the
// plotter and strips in the panel. The legend starts hidden with the splitter unsplit, and comes
// into view when ShowLegend docks it.
DefaultPlotter::DefaultPlotter(wxWindow* parent, const wxString& name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name)
{
    BuildMenu();
    m_viewportDialog = new ViewportDialog(this, wxID_ANY, "Set Viewport", wxDefaultPosition,
                                          wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "GenericDialog");

    m_splitter = new wxSplitterWindow(this, ID_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                      wxSP_3D | wxSP_LIVE_UPDATE, "splitter");
    m_plotPanel = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    plotter = new PlotterWindow(m_plotPanel, "PlotterWindow");
    plotter->SetBackgroundColour(*wxWHITE);
    xLabel = new PlotAxisLabel(m_plotPanel, "PlotterWindow");
    yLabel = new PlotAxisLabel(m_plotPanel, "PlotterWindow");
    yLabel->SetOrientation(wxVERTICAL);
    m_corner = new wxPanel(m_plotPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    // As wide as the y strip, so that the x label next to it starts under the plotter's left edge
    // and not under the y label.
    m_corner->SetMinSize(wxSize(kYStrip, kXStrip));
    legend = new PlotLegend(m_splitter, "PlotLegend");
    legend->SetBackgroundColour(*wxWHITE);
    legend->Hide();
    // Until the legend is docked m_legendShown is false and PlaceSash returns at once, so an early
    // call does no harm.
    legend->SetWantedChangedHandler([this] { PlaceSash(); });
    m_splitter->Initialize(m_plotPanel);
    // A bound handler runs before the splitter's own event table, so the sash is already right
    // when the splitter lays out its windows.
    m_splitter->Bind(wxEVT_SIZE, &DefaultPlotter::OnSplitterSize, this);
    // One check button and its label, hidden from the start and never read.
    (new awxCheckButton(this))->Hide();
    (new wxStaticText(this, wxID_ANY, wxEmptyString))->Hide();

    m_grid.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    controller = new MouseZoomController(PlotZoomTool::None);

    plotter->AddObject(legend);
    plotter->AddObject(xLabel);
    plotter->AddObject(yLabel);
    plotter->AddObject(&m_grid);
    plotter->AddObject(controller);
    plotter->eventTarget = this;

    // Top 1 with height 2 and left -1 with width 2 show -1 to 1 on both axes until a caller sets
    // another view.
    PlotViewport v;
    v.SetTop(1);
    v.SetLeft(-1);
    v.SetHeight(2);
    v.SetWidth(2);
    plotter->SetViewport(v);
    plotter->yMargin = 0.2;

    // Two rows: y label and plotter above, corner and x label below. The plotter alone stretches
    // both ways; the strips keep their thickness.
    auto* plotRow = new wxBoxSizer(wxHORIZONTAL);
    plotRow->Add(yLabel, 0, wxEXPAND, 0);
    plotRow->Add(plotter, 1, wxEXPAND, 0);
    auto* axisRow = new wxBoxSizer(wxHORIZONTAL);
    axisRow->Add(m_corner, 0, wxEXPAND, 0);
    axisRow->Add(xLabel, 1, wxEXPAND, 0);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->Add(plotRow, 1, wxEXPAND, 0);
    panelSizer->Add(axisRow, 0, wxEXPAND, 0);
    m_plotPanel->SetSizer(panelSizer);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_splitter, 1, wxEXPAND, 0);
    SetSizer(sizer);
}

DefaultPlotter::~DefaultPlotter()
{
    // The plotter (a child, destroyed later) must not draw the members that go first.
    plotter->RemoveObject(controller);
    plotter->RemoveObject(&m_grid);
    plotter->eventTarget = nullptr;
    // Nor may the legend and the splitter call back into this window.
    legend->SetWantedChangedHandler({});
    m_splitter->Unbind(wxEVT_SIZE, &DefaultPlotter::OnSplitterSize, this);
    // The controller is not a window, so the window tree does not free it. It goes only after the
    // plotter's list has let go of it.
    delete controller;
    controller = nullptr;
}

// The zoom and autoscale items are appended by number, and these numbers must equal the
// PlotZoomTool values that RunCommand switches on. An id without a case there falls to the default
// and does nothing.
void DefaultPlotter::BuildMenu()
{
    auto* zoom = new wxMenu();
    zoom->Append(31485, "No Zooming", "No zoom tool set for the left mouse button");
    zoom->Append(31486, "Box", "Select and area to zoom in on");
    zoom->Append(31487, "Zoom In", "Clicking will zoom in on the location.");
    zoom->Append(31488, "Zoom Out", "Clicking will zoom out from the location.");
    zoom->Append(31489, "Zoom Out X", "Clicking will zoom out on the x-axis only.");
    zoom->Append(31490, "Zoom Out Y", "Clicking will zoom out on the y-axis only.");
    zoom->Append(31491, "Zoom X", "Select a region of the x-axis to zoom in on.");
    zoom->Append(31492, "Zoom Y", "Select a region of the y-axis to zoom in on.");
    zoom->Append(31496, "Pan Tool", "Grab and move the chart around.");

    auto* autoscale = new wxMenu();
    autoscale->Append(31495, "Auto Scale", "Autoscale both axises of the plot.");
    autoscale->Append(31493, "Auto Scale X", "Autoscale X axis of the plot.");
    autoscale->Append(31494, "Auto Scale Y", "Autoscale Y axis of the plot.");

    auto* legendMenu = new wxMenu();
    legendMenu->Append(ID_LEGEND_LEFT, "Left", "Put the legend on the left of the plot.");
    legendMenu->Append(ID_LEGEND_RIGHT, "Right", "Put the legend on the right of the plot.");
    legendMenu->Append(ID_LEGEND_TOP, "Top", "Put the legend on the top of the plot.");
    legendMenu->Append(ID_LEGEND_BOTTOM, "Bottom", "Put the legend on the bottom of the plot.");
    legendMenu->Append(ID_LEGEND_HIDE, "Hide", "Do not show the legend.");

    auto* toggle = new wxMenu();
    toggle->Append(ID_TOGGLE_X_AXIS, "X Axis", "Hide/Show the X Axis");
    toggle->Append(ID_TOGGLE_Y_AXIS, "Y Axis");
    toggle->Append(ID_TOGGLE_GRID, "Grid", "Hide/Show the Grid Lines");

    auto* settings = new wxMenu();
    settings->Append(wxID_ANY, "Legend", legendMenu, "Where to place the legend.");
    settings->Append(wxID_ANY, "Toggle", toggle, "Toggle various part of the plot.");
    settings->Append(ID_VIEWPORT, "Viewport", "Edit the viewport.");

    auto* menu = new wxMenu();
    menu->AppendSeparator();
    menu->AppendSeparator();
    menu->Append(ID_ZOOM_MENU, "Zoom Tools", zoom, "Select zooming tool.");
    menu->Append(ID_AUTOSCALE_MENU, "Auto Scale", autoscale,
                 "Autoscale the plot for best viewing of the data.");
    menu->Append(wxID_ANY, "Settings", settings, "Editing various settings of the plot.");
    menu->AppendSeparator();
    menu->Append(ID_SAVE_JPG, "Save to JPG", "Save the plot to jpg.");
    menu->Append(ID_PRINT, "Print", "Print the plot.");
    SetRightClickMenu(menu);
}

void DefaultPlotter::AddLegendEntry(PlottableObject* object, const wxString& name)
{
    AddLegendEntries({object}, {name});
}

void DefaultPlotter::AddLegendEntries(const std::vector<PlottableObject*>& objects,
                                      const std::vector<wxString>& names)
{
    legend->AddItems(objects, names); // the legend asks for its sash again
}

// In wx terms a vertical split puts the windows side by side, so a legend on the left or right
// shares the x axis with the plot.
bool DefaultPlotter::LegendSplitsVertically() const
{
    return m_legendSide == wxLEFT || m_legendSide == wxRIGHT;
}

// The sash's own pixels are taken off, so legend and plot add up to the result: a splitter 806
// wide with a sash of 6 gives 800. A tiny splitter can give zero or less, which PlaceSash and
// OnSashChanging turn away.
int DefaultPlotter::SharedExtent() const
{
    const wxSize size = m_splitter->GetClientSize();
    return (LegendSplitsVertically() ? size.x : size.y) - m_splitter->GetSashSize();
}

// Built afresh on each call, because the legend's wish depends on the splitter's other dimension:
// a side legend is asked for a width at the given height, a top or bottom one for a height at the
// given width. A hidden axis label costs the plot no strip, so its reserved room shrinks to the
// least data area.
LegendSplit DefaultPlotter::MakeSplit() const
{
    const wxSize size = m_splitter->GetClientSize();
    const wxSize least = legend->GetMinSize();
    if (LegendSplitsVertically()) {
        const int strip = yLabel->IsShown() ? kYStrip : 0;
        return LegendSplit(legend->GetWantedWidth(size.y), least.x, strip + kLeastDataWidth);
    }
    const int strip = xLabel->IsShown() ? kXStrip : 0;
    return LegendSplit(legend->GetWantedHeight(size.x), least.y, strip + kLeastDataHeight);
}

// The splitter counts the sash from the left or top edge. With 800 shared pixels a legend of 150
// puts the sash at 150 on the left, but at 650 on the right.
int DefaultPlotter::SashForLegend(int extent) const
{
    return LegendFirst() ? extent : SharedExtent() - extent;
}

// The inverse of SashForLegend: on the right, a sash at 650 of 800 gives back 150.
int DefaultPlotter::LegendForSash(int sash) const
{
    return LegendFirst() ? sash : SharedExtent() - sash;
}

// Sets the sash from the dragged extent if there is one, else from the legend's wish. The clamped
// result is not written back to m_userExtent, so a window made small and then large again returns
// to the size the user chose.
void DefaultPlotter::PlaceSash()
{
    // A drag the splitter lost (its capture taken away) sends no change at its end.
    if (m_userDragging && !wxGetMouseState().LeftIsDown())
        m_userDragging = false;
    // During a drag the mouse decides the position, and OnSashChanged calls again at its end.
    if (!m_legendShown || !m_splitter->IsSplit() || m_userDragging)
        return;
    const int total = SharedExtent();
    if (total <= 0)
        return;
    const LegendSplit split = MakeSplit();
    // For a wish of 200, a least of 30 and a plot room of 160, a total of 800 gives the full 200,
    // while a total of 300 leaves 140, and the scroll bars then overlay the legend.
    const int extent = m_userExtent > 0 ? split.Clamp(m_userExtent, total) : split.Extent(total);
    // A bar beside the rows would take the room of the names, or of the
    // swatches themselves.
    legend->OverlayScrollBars(extent < split.Wanted());
    // Setting only a changed position saves a layout, and should the legend's resizing call back
    // into this method, the nested call stops here.
    if (m_splitter->GetSashPosition() != SashForLegend(extent))
        m_splitter->SetSashPosition(SashForLegend(extent));
}

void DefaultPlotter::OnSplitterSize(wxSizeEvent& event)
{
    PlaceSash();
    event.Skip(); // the splitter lays its two windows out
}

// Rewrites the position in the event, so the sash halts at the bounds while the mouse goes on.
// With 800 shared, a least of 30 and the legend on the right, a sash at 790 would leave 10 pixels;
// the clamp makes that 30 and the sash goes to 770.
void DefaultPlotter::OnSashChanging(wxSplitterEvent& event)
{
    // Only a drag sends this; the edges still unsplit as the splitter does.
    const int total = SharedExtent();
    const int sash = event.GetSashPosition();
    if (!m_legendShown || sash <= 0 || sash >= total || total <= 0)
        return;
    // Marks the drag as the user's: PlaceSash keeps away from now on, and OnSashChanged will store
    // the final extent.
    m_userDragging = true;
    event.SetSashPosition(SashForLegend(MakeSplit().Clamp(LegendForSash(sash), total)));
}

// Stores an extent only if OnSashChanging marked a drag before, so other position changes do not
// pass for the user's choice.
void DefaultPlotter::OnSashChanged(wxSplitterEvent& event)
{
    event.Skip();
    if (!m_userDragging)
        return;
    // Cleared before PlaceSash below, which would otherwise return without doing anything.
    m_userDragging = false;
    if (m_splitter->IsSplit())
        m_userExtent = LegendForSash(event.GetSashPosition());
    PlaceSash();
}

void DefaultPlotter::SetXAxisLabel(const wxString& title)
{
    xLabel->SetTitle(title);
    xLabel->Refresh();
}

void DefaultPlotter::SetYAxisLabel(const wxString& title)
{
    yLabel->SetTitle(title);
    yLabel->Refresh();
}

void DefaultPlotter::ShowLegend(bool show, int side)
{
    // Recorded before the splitter is touched, so that OnUnsplit, if it ran now, would not dock a
    // legend that is being hidden.
    m_legendShown = show;
    m_userDragging = false;
    if (!show) {
        if (m_splitter->IsSplit())
            m_splitter->Unsplit(legend);
        return;
    }
    if (side != m_legendSide)
        m_userExtent = 0; // a width dragged on one side means nothing on another
    m_legendSide = side;
    // A splitter that is already split refuses another Split call, so even a change of side has to
    // go through the unsplit state.
    if (m_splitter->IsSplit())
        m_splitter->Unsplit(legend);
    switch (side) {
    case wxLEFT:
        m_splitter->SplitVertically(legend, m_plotPanel);
        break;
    case wxRIGHT:
        m_splitter->SplitVertically(m_plotPanel, legend);
        break;
    case wxTOP:
        m_splitter->SplitHorizontally(legend, m_plotPanel);
        break;
    case wxBOTTOM:
        m_splitter->SplitHorizontally(m_plotPanel, legend);
        break;
    default:
        return;
    }
    // The Split calls name no position and leave the sash in the middle; this puts it where the
    // legend needs it.
    PlaceSash();
}

// Two states change together: Show affects the window, while SetEnabled is what Render asks, so
// the saved and printed plot matches the screen.
void DefaultPlotter::ShowXAxisLabel(bool show)
{
    xLabel->SetEnabled(show);
    xLabel->Show(show);
    // The corner fills the gap where the two strips meet; with one of them hidden it would only
    // push the other aside.
    m_corner->Show(xLabel->IsShown() && yLabel->IsShown());
    m_plotPanel->Layout();
    PlaceSash(); // the plot's strips are part of the room it keeps
}

void DefaultPlotter::ShowYAxisLabel(bool show)
{
    yLabel->SetEnabled(show);
    yLabel->Show(show);
    m_corner->Show(xLabel->IsShown() && yLabel->IsShown());
    m_plotPanel->Layout();
    PlaceSash(); // the plot's strips are part of the room it keeps
}

void DefaultPlotter::ShowPopupMenu(wxMenu* menu)
{
    PopupMenu(menu);
}

// The menu needs a press and a release of the right button: the press arms it, the release opens
// it. A right release with no press seen before goes on to the controller like other events.
void DefaultPlotter::OnMouse(wxMouseEvent& event)
{
    if (event.RightDown()) {
        m_armed = true;
        return;
    }
    if (event.RightUp() && m_armed) {
        if (!menuEnabled)
            return;
        m_armed = false;
        // Stored before the popup, which runs its own loop until the menu closes.
        m_click_x = event.GetX();
        m_click_y = event.GetY();
        if (m_menu)
            ShowPopupMenu(m_menu);
        return;
    }
    // The controller is an event handler but not a window, so its event table works on what is
    // passed to it here.
    if (controller)
        controller->ProcessEvent(event);
}

// wx expects a window that captures the mouse to handle the loss of it; the controller uses the
// event to end its gesture.
void DefaultPlotter::OnCaptureLost(wxMouseCaptureLostEvent& event)
{
    if (controller)
        controller->ProcessEvent(event);
}

void DefaultPlotter::OnCommand(wxCommandEvent& event)
{
    RunCommand(event.GetId());
}

// Works from the bare id, so a command can be run without a menu event. Unknown ids are ignored.
void DefaultPlotter::RunCommand(int id)
{
    switch (id) {
    case ID_LEGEND_LEFT:
        ShowLegend(true, wxLEFT);
        break;
    case ID_LEGEND_RIGHT:
        ShowLegend(true, wxRIGHT);
        break;
    case ID_LEGEND_TOP:
        ShowLegend(true, wxTOP);
        break;
    case ID_LEGEND_BOTTOM:
        ShowLegend(true, wxBOTTOM);
        break;
    case ID_LEGEND_HIDE:
        // The side and the dragged extent are kept, so docking on the same side again brings back
        // the same size.
        m_legendShown = false;
        if (m_splitter->IsSplit())
            m_splitter->Unsplit(legend);
        break;
    case ID_TOGGLE_X_AXIS:
        ShowXAxisLabel(!xLabel->IsShown());
        break;
    case ID_TOGGLE_Y_AXIS:
        ShowYAxisLabel(!yLabel->IsShown());
        break;
    case ID_TOGGLE_GRID:
        m_grid.SetEnabled(!m_grid.IsEnabled());
        break;
    case ID_PRINT:
        Print();
        break;
    case ID_SAVE_JPG:
        SaveJpegAs();
        break;
    case ID_VIEWPORT:
        EditViewport();
        break;
    case PlotZoomTool::None:
    case PlotZoomTool::Box:
    case PlotZoomTool::ZoomIn:
    case PlotZoomTool::ZoomOut:
    case PlotZoomTool::ZoomOutX:
    case PlotZoomTool::ZoomOutY:
    case PlotZoomTool::BandX:
    case PlotZoomTool::BandY:
    case PlotZoomTool::Pan:
        // These menu ids are the tool values themselves and need no translation.
        controller->SetTool(id);
        break;
    case PlotZoomTool::AutoScaleX:
        plotter->AutoScaleX();
        break;
    case PlotZoomTool::AutoScaleY:
        plotter->AutoScaleY();
        break;
    case PlotZoomTool::AutoScale:
        // Full autoscaling also puts the current zoom tool down; the X and Y variants above keep
        // it.
        controller->SetTool(PlotZoomTool::None);
        plotter->AutoScale();
        break;
    default:
        break;
    }
}

void DefaultPlotter::OnUnsplit(wxSplitterEvent& event)
{
    event.Skip();
    // A legend dragged away comes back where it wants to be.
    m_userDragging = false;
    m_userExtent = 0;
    if (!m_legendShown)
        return;
    // The splitter finishes its own unsplit (sash to 0) after this handler:
    // dock the legend again once it is done.
    CallAfter([this] {
        // Checked again because the legend may have been hidden or docked between the event and
        // this queued call. If the window is destroyed first, wx drops the pending call with it.
        if (m_legendShown && !m_splitter->IsSplit())
            ShowLegend(true, m_legendSide);
    });
}

// Lends the plotter a viewport measured in the dc's pixels and puts the window's own back at the
// end. A new early return in between would leave the screen with the image's geometry.
void DefaultPlotter::Render(wxDC& dc, int w, int h, bool stroked)
{
    const PlotViewport saved = plotter->GetViewport();
    PlotViewport t = saved;
    t.pixTop = 0;
    t.pixLeft = 0;
    t.pixHeight = h;
    t.pixWidth = w;
    t.pixBottom = h;
    t.pixRight = w;
    // The extents are derived from the saved edges, so the data range stays that of the window and
    // only the pixels differ: top 1 and bottom -1 give a height of 2.
    t.height = saved.top - saved.bottom;
    t.width = saved.right - saved.left;
    t.bottom = t.top - t.height;
    t.right = t.left + t.width;
    t.UpdatePerPixel();
    plotter->SetViewport(t);

    const bool xShown = IsEnabledObject(xLabel);
    const bool yShown = IsEnabledObject(yLabel);
    // An image smaller than the strips keeps a plot area of at least one pixel.
    if (xShown) {
        t.pixHeight = std::max(1, h - kXStrip);
        t.pixBottom = t.pixHeight;
    }
    if (yShown) {
        // With a strip of 40 and an image only 30 wide, the left edge becomes 29 and the width 1,
        // so the right edge still falls on 30.
        t.pixLeft = std::min(kYStrip, std::max(0, w - 1));
        t.pixWidth = std::max(1, w - kYStrip);
        t.pixRight = t.pixLeft + t.pixWidth;
    }
    // The smaller pixel area changes how much data a pixel covers, so the factors are worked out
    // again before the plotter gets the viewport.
    t.UpdatePerPixel();
    plotter->SetViewport(t);

    if (yShown)
        yLabel->Render(dc, 0, 0);
    // Starts at the plot area's left edge, which leaves the lower left corner blank as the corner
    // panel does on screen.
    if (xShown)
        xLabel->Render(dc, t.pixLeft, t.pixBottom);
    if (stroked)
        plotter->DrawObjects(dc);
    else
        plotter->DrawPicture(dc);
    plotter->SetViewport(saved);
}

// Measures the whole client area, legend included, while Render leaves the legend out: the plot is
// drawn larger than on screen and fills that room too.
wxBitmap DefaultPlotter::RenderBitmap()
{
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxBitmap();
    wxBitmap bitmap(size.x, size.y);
    if (!bitmap.IsOk())
        return bitmap;
    wxMemoryDC dc(bitmap);
    // A new bitmap has undefined contents, so it is filled before anything is drawn.
    dc.SetBackground(wxBrush(plotter->GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    const wxSize drawn = dc.GetSize();
    Render(dc, drawn.x, drawn.y);
    // The bitmap must be released from the dc before others use it.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

bool DefaultPlotter::SaveJpeg(const wxString& path)
{
    const wxBitmap bitmap = RenderBitmap();
    if (!bitmap.IsOk()) {
        ShowUserMessage("Unable to create jpg.", "Message", wxOK | wxCENTRE, this);
        return false;
    }
    // The path is passed as UTF-8 whatever the locale, which keeps names with other than ASCII
    // characters whole.
    if (!SaveImageAsJpeg(bitmap.ConvertToImage(), std::string(path.utf8_str()))) {
        ShowUserMessage(wxString::Format("Unable to save as %s", path), "Message", wxOK | wxCENTRE,
                        this);
        return false;
    }
    ShowStatusNote(this, "Saved the plot's picture to " + path);
    return true;
}

void DefaultPlotter::SaveJpegAs()
{
    const wxString path =
        wxFileSelector("Save JPG", wxEmptyString, "plot.jpg", "*.jpg", "JPG files (*.jpg)|*.jpg",
                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
    // wxFileSelector returns an empty string when the user cancels.
    if (path.empty())
        return;
    SaveJpeg(path);
}

bool DefaultPlotter::Print()
{
    PagePrintout printout("Plot", [this](wxDC& dc) {
        const wxSize page = dc.GetSize();
        if (page.x <= 0 || page.y <= 0)
            return false;
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // Drawn straight into the printer's context (a bitmap of the page at
        // printer resolution would take hundreds of megabytes), as the window
        // shows it scaled to the page width: at the printer's own pixels its
        // texts would be a few tenths of a millimetre high.
        wxSize plot = GetClientSize();
        if (plot.x <= 0 || plot.y <= 0)
            plot = page;
        // A page 4800 x 6800 and a window 800 x 600 give a scale of 6, and the plot is laid out as
        // 800 x 600. A window 1200 high would be laid out 1133 high (6800 / 6), so its x label
        // still lands on the page.
        const double scale = double(page.x) / plot.x;
        dc.SetUserScale(scale, scale);
        Render(dc, plot.x, std::min(plot.y, int(page.y / scale)), true);
        dc.SetUserScale(1.0, 1.0);
        return true;
    });
    return PrintOnePage(this, printout);
}

// The dialog is made once and reused, so the panel is loaded from the plotter at each opening and
// reset after a cancel or a refused edit; otherwise stale numbers would stay in its fields.
void DefaultPlotter::EditViewport()
{
    ViewportPanel* panel = m_viewportDialog->panel;
    panel->SetViewport(plotter->GetViewport());
    if (m_viewportDialog->ShowModal() != wxID_OK) {
        panel->SetViewport(panel->GetStoredViewport());
        return;
    }
    const PlotViewport edited = panel->GetViewport();
    if (!ViewportPanel::IsUsable(edited)) {
        // Equal edges would give a zero extent, which nothing can be mapped onto.
        ShowUserMessage("Error:  Upper bound is lower than the lower bound!", "Bound Check Error",
                        wxOK | wxICON_ERROR, this);
        panel->SetViewport(plotter->GetViewport());
        return;
    }
    plotter->SetViewport(edited);
}
