#pragma once
// PlotLegend: lists the objects of a plotter window as rows of a colour swatch
// and a name. A click on a swatch shows or hides the object; a right-click on
// a swatch opens a menu that hides it, hides all others, shows all, edits its
// pen and brush and, when the object has a submenu of its own, offers it as
// "Options". The picture of the visible part is kept in a bitmap of the
// client size, rebuilt only when dirty or scrolled, so the number of rows is
// not bounded by the largest bitmap the toolkit can make.
//
// Objects are not owned. An object must be removed with RemoveItem before it
// is destroyed (its submenu may be attached to the legend's menu).
//
// GUI thread only.

#include "plotting/plot2d/PlottableObject.h"
#include "widgets/wxFloatSpinCtrl.h" // wxRightClickMenuHandler

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/scrolwin.h>
#include <wx/windowid.h>

#include <functional>
#include <vector>

class wxMenuItem;
class wxPenBrushDialog;

// The brush an item keeps after its style was edited to newPen and newBrush. A
// brush that matched the old pen's colour and was left as it was takes the new
// pen's colour (its style kept): the legend shows a line in its pen's colour,
// and the points of a line stay in the line's colour.
wxBrush BrushAfterStyleEdit(const wxPen& oldPen, const wxBrush& oldBrush, const wxPen& newPen,
                            const wxBrush& newBrush);

class PlotLegend : public wxScrolledWindow, public PlottableObject, public wxRightClickMenuHandler
{
public:
    // The legend's own menu entries. Their command ids are reserved ones of
    // the toolkit, so that no item's submenu (whose commands reach the legend
    // too) can use them.
    enum MenuEntry
    {
        ENTRY_TOGGLE,
        ENTRY_DISABLE_OTHERS,
        ENTRY_SHOW_ALL,
        ENTRY_EDIT_STYLE,
        ENTRY_COUNT
    };
    static constexpr int kRowHeight = 13;

    PlotLegend(wxWindow* parent, const wxString& name = wxT("PlotLegend"));
    ~PlotLegend() override;

    // The object's legend name becomes name; it is listed last.
    void AddItem(PlottableObject* object, const wxString& name);
    void RemoveItem(PlottableObject* object);
    // The same for many objects at once, fitted and repainted once: a ring
    // of thousands of sweeps lists a line per sweep.
    void AddItems(const std::vector<PlottableObject*>& objects, const std::vector<wxString>& names);
    void RemoveItems(const std::vector<PlottableObject*>& objects);
    const std::vector<PlottableObject*>& GetItems() const { return m_items; }

    // The outer width that shows every name whole at that outer height, with
    // the room of a scroll bar when the rows do not fit.
    int GetWantedWidth(int height) const;
    // The outer height that shows the rows at that outer width, at most
    // kWantedRows of them: a legend above or below a plot scrolls the rest.
    int GetWantedHeight(int width) const;
    static constexpr int kWantedRows = 4;
    // Called after items came or went, when what the legend wants may differ.
    void SetWantedChangedHandler(std::function<void()> handler)
    {
        m_wantedChanged = std::move(handler);
    }
    // Lets the scroll bars float over the rows (a narrow legend whose bar would
    // hide the swatches) or take room of their own beside them.
    void OverlayScrollBars(bool overlay);
    bool AreScrollBarsOverlaid() const { return m_overlaid; }

    // Repaints the legend (every plot repaint repaints it).
    void Draw(wxDC& dc, const PlotViewport& viewport) override;
    bool DrawsIntoPlot() const override { return false; }

    // The row under a point in bitmap coordinates, -1 for none.
    int RowAt(int y) const;
    static bool InSwatchColumn(int x) { return x >= 4 && x <= 12; }
    // The client width of the swatches and their margins. The minimum size is
    // this column, one row high: names may be cut, the swatches and their
    // clicks stay.
    static constexpr int kSwatchColumn = 16;

    // Makes the object of row the current item and prepares the menu for it
    // (entry 0's label, the "Options" entry); false for a row without item.
    bool PrepareMenuFor(int row);
    PlottableObject* GetCurrentItem() const { return m_current; }
    wxMenuItem* GetOptionsEntry() const { return m_optionsEntry; }
    wxPenBrushDialog* GetStyleDialog() const { return m_styleDialog; }
    int GetMenuId(MenuEntry entry) const { return m_menuIds[entry]; }

    // Rebuilds the back buffer now if it is dirty, scrolled, or an item
    // changed its name, style or visibility since (what a paint does first).
    void RebuildIfDirty();
    // The visible part: pixel (0, 0) is the scroll origin.
    const wxBitmap& GetBackBuffer() const { return m_backBuffer; }
    // The scroll origin in bitmap coordinates.
    wxPoint GetScrollOrigin() const;

protected:
    // Pops the menu up; tests replace it (a real popup runs its own loop).
    virtual void ShowPopupMenu(wxMenu* menu, const wxPoint& at);

private:
    // Each item's name width, measured again only when its legend changes:
    // fitting thousands of names must not measure them all on every add.
    struct NameWidth
    {
        uint64_t changes;
        int width;
    };

    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnLegendCommand(MenuEntry entry);
    void ResizeBackBuffer();
    // The virtual width from the longest name: swatch, gap, name, margin.
    void FitToNames(bool fitHeight);
    void WantedChanged();
    int RowsHeight(int rows) const { return kRowHeight * rows + 9; }
    NameWidth MeasureName(const PlottableObject* item) const;
    void DetachOptionsEntry();
    void RefreshOwner();
    void DrawRow(wxDC& dc, PlottableObject* item, int row, const wxPoint& origin);
    bool ItemsChangedSinceDrawn() const;
    void RememberDrawnItems();

    // Each item as the picture shows it.
    struct DrawnItem
    {
        const PlottableObject* item;
        uint64_t changes;
        bool enabled;
    };
    std::vector<DrawnItem> m_drawnItems;
    wxPoint m_drawnOrigin;

    std::vector<PlottableObject*> m_items;
    std::vector<NameWidth> m_nameWidths;
    int m_namesWidth = 0; // the virtual width FitToNames set
    std::function<void()> m_wantedChanged;
    bool m_overlaid = false;
    wxBitmap m_backBuffer;
    // Adding items only marks the buffer: it is sized once, when next drawn,
    // rather than once per item for a legend filled with thousands of them.
    bool m_bufferStale = false;
    wxMemoryDC m_memoryDC;
    wxPoint m_press;
    wxPoint m_last;
    wxWindowIDRef m_menuIds[ENTRY_COUNT];
    PlottableObject* m_current = nullptr;
    wxMenuItem* m_optionsEntry = nullptr;
    wxPenBrushDialog* m_styleDialog = nullptr;

    wxDECLARE_EVENT_TABLE();
};
