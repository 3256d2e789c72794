#pragma once
// The base classes of everything the two-dimensional plotter draws:
// EnablableObject (an enabled flag), LegendableObject (what the legend shows
// for an object: swatch pen and brush, colour, name, an optional submenu of
// its own) and PlottableObject (drawn by a PlotterWindow for a viewport).
//
// EnablableObject is a plain base, not a wxObject: the window classes that
// derive from PlottableObject already are wxObjects through their toolkit base.
//
// GUI thread only, except the enabled and dirty flags: the sweep processing
// shows, hides and refills lines from its worker thread, so both are atomic.

#include "plotting/plot2d/PlotViewport.h"

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/pen.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <string>

class PlotRaster;
class PlotterWindow;
class wxCommandEvent;
class wxDC;
class wxMenu;

class EnablableObject
{
public:
    EnablableObject() = default;
    virtual ~EnablableObject() = default;

    virtual bool IsEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled) { m_enabled = enabled; }
    // Store the flag directly, never through SetEnabled (so they repaint nothing).
    virtual void Enable() { m_enabled = true; }
    virtual void Disable() { m_enabled = false; }

protected:
    std::atomic<bool> m_enabled{true};
};

class LegendableObject : public EnablableObject
{
public:
    LegendableObject(const wxColour& colour, bool penSwatch, const wxPen& pen, bool brushSwatch,
                     const wxBrush& brush);

    // Commands of the object's own legend submenu; nothing by default.
    virtual void OnLegendMenu(wxCommandEvent& event);

    void SetPen(const wxPen& pen)
    {
        m_pen = pen;
        NoteLegendChange();
    }
    wxPen GetPen() const { return m_pen; }
    void SetBrush(const wxBrush& brush)
    {
        m_brush = brush;
        NoteLegendChange();
    }
    wxBrush GetBrush() const { return m_brush; }
    void SetColour(const wxColour& colour)
    {
        m_colour = colour;
        NoteLegendChange();
    }
    wxColour GetColour() const { return m_colour; }
    void SetName(const wxString& name)
    {
        m_name = name.utf8_string();
        NoteLegendChange();
    }
    wxString GetName() const { return wxString::FromUTF8(m_name); }
    bool HasPenSwatch() const { return m_penSwatch; }
    bool HasBrushSwatch() const { return m_brushSwatch; }
    // The object's own submenu for the legend's "Options" entry, or null; owned
    // by the concrete class.
    virtual wxMenu* GetLegendMenu() const { return m_legendMenu; }

    // Moves on with every change of what the object draws (data, style,
    // display flags): a plotter window keeps its picture while the counts of
    // its objects stand still. Atomic: lines are refilled from a worker thread.
    uint64_t GetChangeCount() const { return m_changes; }
    // Moves on with the changes the legend shows (name, pen, brush, colour).
    uint64_t GetLegendChangeCount() const { return m_legendChanges; }

protected:
    void NoteChange() { ++m_changes; }
    void NoteLegendChange()
    {
        ++m_legendChanges;
        NoteChange();
    }

    std::atomic<uint64_t> m_changes{0};
    std::atomic<uint64_t> m_legendChanges{0};
    bool m_penSwatch;
    bool m_brushSwatch;
    wxPen m_pen;
    wxBrush m_brush;
    wxColour m_colour;
    // UTF-8: a short name (a ring's thousands of "FSCV <slot>") lies within the
    // object, where a wide string would take a heap block of its own.
    std::string m_name;
    wxMenu* m_legendMenu = nullptr;
};

class PlottableObject : public LegendableObject
{
public:
    PlottableObject();
    ~PlottableObject() override;

    // A change of the flag invalidates and repaints the owner window (if any).
    void SetEnabled(bool enabled) override;
    // Draws the object into dc for the viewport; called by the owner for
    // enabled objects only.
    virtual void Draw(wxDC& dc, const PlotViewport& viewport) = 0;
    // Draws the object pixel by pixel for a frame while the view is dragged
    // (see PlotterWindow::SetDragging); false, drawing nothing, for an object
    // that draws through a device context only (the owner then calls Draw).
    virtual bool DrawQuickly(PlotRaster& /*raster*/, const PlotViewport& /*viewport*/)
    {
        return false;
    }
    // About how many line segments Draw strokes (0 for an object that strokes
    // none): the owner weighs the whole picture by it.
    virtual uint64_t GetStrokeLoad() { return 0; }
    // The data extent used by autoscaling; the stored bounds by default.
    virtual PlotBounds GetBounds();
    // False while the object has nothing to fit (an empty line): autoscaling
    // then leaves it out instead of pulling the range towards zero.
    virtual bool HasBounds() { return true; }
    // False for objects in windows of their own (legend, axis strips): they
    // draw nothing into the plot, and the owner calls their Draw on every
    // paint, also on one that copies the kept picture.
    virtual bool DrawsIntoPlot() const { return true; }
    // Frees what the object keeps only for drawing; the owner calls it, on the
    // GUI thread, while the object is hidden.
    virtual void ReleaseDrawingCache() {}

    bool IsAutoscaled() const { return m_autoscale; }
    void SetAutoscale(bool autoscale) { m_autoscale = autoscale; }
    // Whether the object was last drawn in this view (PlotViewport::SameView).
    bool IsCachedView(const PlotViewport& v) const { return m_cachedView == PlotViewKey(v); }
    void SetCachedViewport(const PlotViewport& v) { m_cachedView = PlotViewKey(v); }
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }
    PlotterWindow* GetOwner() const { return m_owner; }
    // Set by PlotterWindow::AddObject, cleared by RemoveObject and when the
    // window is destroyed.
    void SetOwner(PlotterWindow* owner) { m_owner = owner; }

protected:
    bool m_autoscale = false;
    PlotBounds m_bounds;
    PlotViewKey m_cachedView;
    std::atomic<bool> m_dirty{false};
    PlotterWindow* m_owner = nullptr;
};
