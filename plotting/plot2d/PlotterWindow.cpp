/*
 * Keeps a list of plot objects, draws them into a back buffer and copies that to the screen.
 * OnPaint calls UpdateBackBuffer, which redraws when PictureIsCurrent finds a difference from what
 * RememberPicture recorded, and otherwise reuses the picture. Changes to the list, view or size
 * set m_invalid; the repaint itself needs a Refresh. The list order is the drawing order, and the
 * window does not delete the objects.
 */
#include "plotting/plot2d/PlotterWindow.h"

#include "plotting/plot2d/PlottableObject.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

wxBEGIN_EVENT_TABLE(PlotterWindow, wxScrolledWindow)
    EVT_ERASE_BACKGROUND(PlotterWindow::OnEraseBackground)
    EVT_SIZE(PlotterWindow::OnSize)
    EVT_PAINT(PlotterWindow::OnPaint)
    EVT_MOUSE_EVENTS(PlotterWindow::OnMouse)
    EVT_MOUSE_CAPTURE_LOST(PlotterWindow::OnCaptureLost)
wxEND_EVENT_TABLE()

PlotterWindow::PlotterWindow(wxWindow* parent, const wxString& name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL,
                       name)
{
    // The paint handler covers the whole client area, so the toolkit need not erase the background
    // first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (parent) {
        SetOwnBackgroundColour(parent->GetBackgroundColour());
        SetOwnForegroundColour(parent->GetForegroundColour());
    }
}

PlotterWindow::~PlotterWindow()
{
    // A bitmap must not be destroyed while it is selected into a device context.
    m_memoryDC.SelectObject(wxNullBitmap);
    // An object added to another window since then has a new owner, which must stay.
    for (PlottableObject* object : m_objects)
        if (object && object->GetOwner() == this)
            object->SetOwner(nullptr);
}

void PlotterWindow::AddObject(PlottableObject* object)
{
    // Null and repeated entries are accepted; loops over the list therefore test for null.
    m_objects.push_back(object);
    if (object)
        object->SetOwner(this);
    InvalidateAll();
}

void PlotterWindow::RemoveObject(PlottableObject* object)
{
    auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it == m_objects.end())
        return;
    // Takes out one entry. An object listed twice stays in the list and keeps its owner.
    m_objects.erase(it);
    // A removed object must not repaint a window it no longer belongs to.
    if (object && object->GetOwner() == this
        && std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end())
        object->SetOwner(nullptr);
    InvalidateAll();
}

void PlotterWindow::AddObjects(const std::vector<PlottableObject*>& objects)
{
    m_objects.reserve(m_objects.size() + objects.size());
    for (PlottableObject* object : objects) {
        m_objects.push_back(object);
        if (object)
            object->SetOwner(this);
    }
    InvalidateAll();
}

void PlotterWindow::RemoveObjects(const std::vector<PlottableObject*>& objects)
{
    // As RemoveObject for each: the first entry of each object goes.
    std::unordered_map<const PlottableObject*, size_t> toRemove;
    // Counts how many entries of each object go: one listed three times and passed twice keeps one
    // entry and its owner. Counting needs one pass over the list, where a search for each object
    // would be slow with thousands.
    for (PlottableObject* object : objects)
        ++toRemove[object];
    std::vector<PlottableObject*> kept;
    kept.reserve(m_objects.size());
    for (PlottableObject* object : m_objects) {
        auto it = toRemove.find(object);
        if (it != toRemove.end() && it->second > 0) {
            --it->second;
            continue;
        }
        kept.push_back(object);
    }
    m_objects.swap(kept);
    // A removed object must not repaint a window it no longer belongs to.
    const std::unordered_set<const PlottableObject*> left(m_objects.begin(), m_objects.end());
    for (PlottableObject* object : objects)
        if (object && object->GetOwner() == this && left.count(object) == 0)
            object->SetOwner(nullptr);
    InvalidateAll();
}

void PlotterWindow::ForgetObject(PlottableObject* object)
{
    // Removes every entry of the object. It is called from the object's destructor, so the pointer
    // is compared and never followed.
    m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), object), m_objects.end());
    InvalidateAll();
}

void PlotterWindow::SetViewport(const PlotViewport& v)
{
    // SameView ignores the pins, so a viewport that differs in nothing else is not stored.
    if (v.SameView(m_viewport))
        return;
    m_viewport = v;
    InvalidateAll();
    Refresh(true);
}

void PlotterWindow::InvalidateAll()
{
    m_invalid = true;
}

bool PlotterWindow::ComputeBounds(PlotBounds& bounds)
{
    std::vector<PlotBounds> candidates;
    for (PlottableObject* object : m_objects)
        if (object && object->IsEnabled() && object->IsAutoscaled() && object->HasBounds())
            candidates.push_back(object->GetBounds());
    PlotScaleSettings settings;
    settings.xMargin = xMargin;
    settings.yMargin = yMargin;
    settings.niceX = niceX;
    settings.niceY = niceY;
    return CombinePlotBounds(candidates, settings, bounds);
}

void PlotterWindow::AutoScaleAxes(bool fitX, bool fitY)
{
    PlotBounds bounds;
    // With nothing to fit, the view stays as it is.
    if (!ComputeBounds(bounds))
        return;
    SetViewport(FitViewport(m_viewport, bounds, fitX, fitY));
}

void PlotterWindow::AutoScale()
{
    AutoScaleAxes(true, true);
}
void PlotterWindow::AutoScaleX()
{
    AutoScaleAxes(true, false);
}
void PlotterWindow::AutoScaleY()
{
    AutoScaleAxes(false, true);
}

void PlotterWindow::OnEraseBackground(wxEraseEvent&) {}

void PlotterWindow::ResizeBackBuffer(int w, int h)
{
    // The old bitmap has to leave the device context before it is replaced. If the new one cannot
    // be created, OnPaint finds no valid buffer and draws nothing.
    m_memoryDC.SelectObject(wxNullBitmap);
    m_backBuffer = wxBitmap();
    // A collapsed pane reports a zero size: no buffer then (painting skips it).
    if (w > 0 && h > 0) {
        m_backBuffer.Create(w, h, wxBITMAP_SCREEN_DEPTH);
        if (m_backBuffer.IsOk())
            m_memoryDC.SelectObject(m_backBuffer);
    }
}

void PlotterWindow::OnSize(wxSizeEvent&)
{
    const wxSize size = GetClientSize();
    // The data range stays and is stretched over the new size: a width of 10 going from 100 to 200
    // pixels changes xPerPixel from 0.1 to 0.05.
    m_viewport.pixWidth = size.x;
    m_viewport.pixHeight = size.y;
    m_viewport.pixRight = m_viewport.pixLeft + size.x;
    m_viewport.pixBottom = m_viewport.pixTop + size.y;
    m_viewport.right = m_viewport.left + m_viewport.width;
    m_viewport.bottom = m_viewport.top - m_viewport.height;
    m_viewport.keepRight = false;
    m_viewport.keepBottom = false;
    m_viewport.UpdatePerPixel();
    ResizeBackBuffer(size.x, size.y);
    InvalidateAll();
    Refresh(true);
}

// Decides whether to draw an object and prepares it: a hidden one loses its dirty flag and drawing
// cache, and one last drawn in another view is marked dirty.
bool PlotterWindow::ReadyToDraw(PlottableObject* object)
{
    if (!object)
        return false;
    if (!object->IsEnabled()) {
        object->SetDirty(false);
        object->ReleaseDrawingCache();
        return false;
    }
    if (!object->IsCachedView(m_viewport))
        object->SetDirty(true);
    return true;
}

void PlotterWindow::DrawObjects(wxDC& dc)
{
    // Index loop: a Draw may make the owner forget an object.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        PlottableObject* object = m_objects[i];
        if (!ReadyToDraw(object))
            continue;
        object->Draw(dc, m_viewport);
        // Recorded after Draw, so that the next ReadyToDraw can tell whether the view has changed
        // since.
        object->SetCachedViewport(m_viewport);
    }
}

void PlotterWindow::SetDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    // The end of a drag forces a new picture, because the last frame was drawn the quick way. The
    // start needs none: the existing picture holds until the view moves.
    if (!dragging) {
        InvalidateAll();
        Refresh(false);
    }
}

bool PlotterWindow::IsLargePicture()
{
    uint64_t segments = 0;
    for (PlottableObject* object : m_objects)
        if (object && object->IsEnabled() && object->DrawsIntoPlot()) {
            segments += object->GetStrokeLoad();
            // Stops counting as soon as the limit is passed; a sum equal to the limit does not
            // count as large.
            if (segments > kLargePictureSegments)
                return true;
        }
    return false;
}

void PlotterWindow::DrawPicture(wxDC& dc)
{
    // Stroking hundreds of thousands of one-pixel segments through the device
    // context takes seconds (an hour's ring of sweeps); set pixel by pixel they
    // look the same but for a few pixels at sharp joins.
    if (m_dragging || IsLargePicture()) {
        DrawObjectsQuickly(dc);
        return;
    }
    // The raster holds four bytes a pixel, 3.2 MB for 1000 x 800, and is not needed on this path.
    m_raster.Release();
    DrawObjects(dc);
}

void PlotterWindow::DrawObjectsQuickly(wxDC& dc)
{
    const wxSize size = dc.GetSize();
    m_raster.Reset(size.x, size.y);
    for (size_t i = 0; i < m_objects.size(); ++i) {
        PlottableObject* object = m_objects[i];
        if (!ReadyToDraw(object))
            continue;
        // DrawOnto also empties the raster, so objects drawn quickly after this one end up above
        // it and the list order is kept.
        if (!object->DrawQuickly(m_raster, m_viewport)) {
            // What is drawn so far goes under it.
            m_raster.DrawOnto(dc);
            object->Draw(dc, m_viewport);
        }
        object->SetCachedViewport(m_viewport);
    }
    // Lays down what was drawn since the last object that needed the device context.
    m_raster.DrawOnto(dc);
}

bool PlotterWindow::PictureIsCurrent() const
{
    // Cheap tests come first. Equal list sizes are also what allows the loop to index
    // m_drawnObjects by position.
    if (m_invalid || !m_drawnViewport.SameView(m_viewport)
        || m_drawnBackground != GetBackgroundColour() || m_drawnObjects.size() != m_objects.size())
        return false;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const PlottableObject* object = m_objects[i];
        const DrawnObject& drawn = m_drawnObjects[i];
        // Comparing by position means a changed order counts as a new picture; the remembered
        // pointer is not followed.
        if (drawn.object != object)
            return false;
        if (!object)
            continue;
        const bool enabled = object->IsEnabled();
        if (drawn.enabled != enabled)
            return false;
        // A hidden object is not in the picture: its changes (a hidden line
        // refilled with every sweep) leave the picture as it is.
        if (enabled && object->DrawsIntoPlot() && drawn.changes != object->GetChangeCount())
            return false;
    }
    return true;
}

void PlotterWindow::RememberPicture()
{
    // Taken before drawing: a change that lands while the objects draw (new
    // data from the worker thread) leaves the picture stale for the next paint.
    m_invalid = false;
    m_drawnViewport = m_viewport;
    m_drawnBackground = GetBackgroundColour();
    // A null entry is recorded as disabled with count 0, which keeps the positions of both lists
    // aligned.
    m_drawnObjects.clear();
    for (const PlottableObject* object : m_objects)
        m_drawnObjects.push_back(
            {object, object && object->IsEnabled(), object ? object->GetChangeCount() : 0});
}

void PlotterWindow::DrawCompanions()
{
    // The legend and the axis strips follow every repaint of the plot, also
    // one that copies the kept picture.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        PlottableObject* object = m_objects[i];
        if (object && object->IsEnabled() && !object->DrawsIntoPlot()) {
            object->Draw(m_memoryDC, m_viewport);
            object->SetCachedViewport(m_viewport);
        }
    }
}

// Returns true when the picture was redrawn, and false when it was kept or there is no buffer.
bool PlotterWindow::UpdateBackBuffer()
{
    if (!m_memoryDC.IsOk() || !m_backBuffer.IsOk())
        return false;
    if (PictureIsCurrent()) {
        DrawCompanions();
        return false;
    }
    // Has to run before the objects draw, or a change made meanwhile would be recorded as already
    // shown.
    RememberPicture();
    m_memoryDC.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    m_memoryDC.Clear();
    DrawPicture(m_memoryDC);
    return true;
}

void PlotterWindow::OnPaint(wxPaintEvent&)
{
    // Created even when there is nothing to copy: a paint handler has to make a wxPaintDC, or
    // Windows keeps sending paint events.
    wxPaintDC paintDC(this);
    if (!m_memoryDC.IsOk() || !m_backBuffer.IsOk())
        return;
    UpdateBackBuffer();
    if (paintDC.IsOk())
        paintDC.Blit(0, 0, m_viewport.pixWidth, m_viewport.pixHeight, &m_memoryDC, 0, 0);
}

wxString PlotterWindow::ReadoutText(int px, int py) const
{
    const double x = m_viewport.PixelToX(px);
    const double y = m_viewport.PixelToY(py);
    // With the default viewport, pixel (50, 50) reads "( 0.500000, 0.500000 )". The text is empty
    // when neither coordinate is wanted, and OnMouse then removes the tooltip.
    if (showX && showY)
        return wxString::Format("( %f, %f )", x, y);
    if (showX)
        return wxString::Format("( %f )", x);
    if (showY)
        return wxString::Format("( %f )", y);
    return wxString();
}

void PlotterWindow::OnMouse(wxMouseEvent& event)
{
    const wxString text = ReadoutText(event.GetX(), event.GetY());
    if (text.empty())
        UnsetToolTip();
    else if (GetToolTipText() != text)
        SetToolTip(text);
    // Names this window as the source, so a target that serves several plots can tell them apart.
    event.SetEventObject(this);
    if (eventTarget)
        eventTarget->ProcessEvent(event);
}

// wxWidgets expects a window that captures the mouse to handle this event.
void PlotterWindow::OnCaptureLost(wxMouseCaptureLostEvent& event)
{
    // The toolkit took the capture away (another window grabbed it): the tools
    // behind the event target end their gesture without applying it.
    event.SetEventObject(this);
    if (eventTarget)
        eventTarget->ProcessEvent(event);
}
