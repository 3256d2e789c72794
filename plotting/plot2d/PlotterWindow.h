#pragma once
// PlotterWindow: the drawing surface of the two-dimensional plotter. It keeps
// one PlotViewport and an ordered list of PlottableObjects (not owned), draws
// every enabled one into an off-screen bitmap and copies that to the screen in
// one copy. The bitmap is drawn again only when something it shows changed
// (the view, the size, the background, an object added, removed, shown,
// hidden, or its data or style); other paints copy the last picture. It
// autoscales from the objects' bounds, shows the data
// coordinates under the mouse as a tooltip and hands every mouse event on to
// one event target (the DefaultPlotter that contains it).
//
// GUI thread only.

#include "plotting/plot2d/PlotRaster.h"
#include "plotting/plot2d/PlotScaling.h"
#include "plotting/plot2d/PlotViewport.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/scrolwin.h>

#include <cstdint>
#include <vector>

class PlottableObject;

class PlotterWindow : public wxScrolledWindow
{
public:
    PlotterWindow(wxWindow* parent, const wxString& name = wxT("PlotterWindow"));
    ~PlotterWindow() override;

    // Appends the object (drawn after those already listed) and becomes its owner.
    void AddObject(PlottableObject* object);
    // Removes the first entry holding the object and clears its owner; an
    // object not in the list is left alone.
    void RemoveObject(PlottableObject* object);
    // Drops every entry of an object that is being destroyed (no repaint request).
    void ForgetObject(PlottableObject* object);
    // AddObject and RemoveObject for many objects at once.
    void AddObjects(const std::vector<PlottableObject*>& objects);
    void RemoveObjects(const std::vector<PlottableObject*>& objects);
    const std::vector<PlottableObject*>& GetObjects() const { return m_objects; }

    // Stores v, invalidates and repaints unless v shows the same view as now
    // (PlotViewport::SameView: a change of the pins alone is not stored).
    void SetViewport(const PlotViewport& v);
    PlotViewport GetViewport() const { return m_viewport; }

    // Requests a full redraw of the buffer and every object's picture at the next paint.
    void InvalidateAll();

    // Set while a mouse gesture drags the view or a zoom band (the zoom
    // controller sets it from the press to the release): paints then draw the
    // objects that can pixel by pixel, without smoothing (PlottableObject::
    // DrawQuickly), so the picture keeps up with the mouse. Clearing it
    // invalidates and repaints: the full picture comes back.
    void SetDragging(bool dragging);
    bool IsDragging() const { return m_dragging; }
    bool IsInvalidated() const { return m_invalid; }

    // Bounds of the enabled, autoscaled objects with the window's margins and
    // rounding; false when none qualifies.
    bool ComputeBounds(PlotBounds& bounds);
    void AutoScale();
    void AutoScaleX();
    void AutoScaleY();

    // Draws every enabled object in list order into dc with the window's viewport.
    void DrawObjects(wxDC& dc);
    // The picture a paint shows: DrawObjects, or pixel by pixel as while dragging
    // when the view is dragged or the picture is large (IsLargePicture).
    void DrawPicture(wxDC& dc);
    // Whether the enabled objects stroke more than kLargePictureSegments segments.
    bool IsLargePicture();
    static constexpr uint64_t kLargePictureSegments = 250000;
    // Whether the object is drawn in this view; a disabled one lets its cache go, one
    // drawn for another view is marked dirty.
    bool ReadyToDraw(PlottableObject* object);
    // Redraws the back buffer unless it still shows the present view and
    // objects; true when it redrew. A kept picture still has the objects that
    // draw in windows of their own (legend, axis strips) drawn. The paint
    // handler calls it before copying.
    bool UpdateBackBuffer();

    // The tooltip text for a mouse position in window pixels ("" for none).
    wxString ReadoutText(int x, int y) const;

    // Owners write these directly.
    wxEvtHandler* eventTarget = nullptr;
    double xMargin = 0.0;
    double yMargin = 0.0;
    bool niceX = false;
    bool niceY = true;
    bool showX = true;
    bool showY = true;

    // The off-screen picture of the last paint (for tests and exports).
    const wxBitmap& GetBackBuffer() const { return m_backBuffer; }

private:
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void AutoScaleAxes(bool fitX, bool fitY);
    void ResizeBackBuffer(int w, int h);
    bool PictureIsCurrent() const;
    void RememberPicture();
    void DrawCompanions();
    // A frame of a drag: objects drawn as DrawObjects does, those that can
    // pixel by pixel into the raster, laid over the picture in list order.
    void DrawObjectsQuickly(wxDC& dc);

    // What the back buffer shows: each listed object as it was when drawn.
    struct DrawnObject
    {
        const PlottableObject* object;
        bool enabled;
        uint64_t changes;
    };

    PlotViewport m_viewport;
    std::vector<PlottableObject*> m_objects;
    wxBitmap m_backBuffer;
    wxMemoryDC m_memoryDC;
    bool m_invalid = true;
    std::vector<DrawnObject> m_drawnObjects;
    PlotViewport m_drawnViewport;
    wxColour m_drawnBackground;
    bool m_dragging = false;
    PlotRaster m_raster;

    wxDECLARE_EVENT_TABLE();
};
