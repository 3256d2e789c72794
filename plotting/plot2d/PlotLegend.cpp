/*
 * Lists the objects of a plot as rows of a colour swatch and a name, and lets the user switch them
 * on and off or restyle them. Rows are drawn into a back buffer that a paint copies to the window;
 * the buffer is redrawn only after a marked change, a scroll, a resize or a change in the items
 * themselves. Items are held as plain pointers beside a list of measured name widths with the same
 * indexes, so an object must be removed before it is destroyed. Mouse events pick a row, and menu
 * commands act on the item chosen by the last right click.
 */
#include "plotting/plot2d/PlotLegend.h"

#include "plotting/plot2d/PlotterWindow.h"
#include "widgets/WindowUtilities.h"
#include "widgets/wxPenBrushDialog.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <iterator>

wxBEGIN_EVENT_TABLE(PlotLegend, wxScrolledWindow)
    EVT_ERASE_BACKGROUND(PlotLegend::OnEraseBackground)
    EVT_SIZE(PlotLegend::OnSize)
    EVT_MOUSE_EVENTS(PlotLegend::OnMouse)
    EVT_SCROLLWIN(PlotLegend::OnScroll)
    EVT_MENU(wxID_ANY, PlotLegend::OnMenu)
    EVT_PAINT(PlotLegend::OnPaint)
wxEND_EVENT_TABLE()

namespace {
const wxColour kDisabledGrey(100, 100, 100);

wxFont NameFont()
{
    // Used both for measuring and for drawing names; the two must agree, or the widths reserved
    // for the rows would not match the text.
    return wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

// Widths of names measured in the name font, shared by every legend (GUI thread
// only): each voltammogram plotter lists the same "FSCV <slot>" names, and a
// ring resized back to a size it had lists them again. Measuring one costs the
// toolkit a text layout, a quarter of a resize to thousands of slots.
class NameWidthCache
{
public:
    // Calls measure only when the name is not known yet. The name alone is the key, so each caller
    // has to measure in the same font.
    template <class Measure>
    int WidthOf(const wxString& name, Measure measure)
    {
        const auto found = m_Widths.find(name);
        if (found != m_Widths.end())
            return found->second;
        // A full cache is emptied as a whole, which bounds its memory without tracking which names
        // are still in use; names still listed are simply measured again.
        if (m_Widths.size() >= kMaxNames)
            m_Widths.clear();
        const int width = measure();
        m_Widths.emplace(name, width);
        return width;
    }

private:
    // Above two plotters' names at the largest ring.
    static constexpr size_t kMaxNames = 16384;
    std::unordered_map<wxString, int> m_Widths;
};

NameWidthCache& NameWidths()
{
    // Created on first use and shared from then on by each legend.
    static NameWidthCache cache;
    return cache;
}

} // namespace

PlotLegend::PlotLegend(wxWindow* parent, const wxString& name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxSUNKEN_BORDER, name)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Rows scroll; names too long for the width are cut, never scrolled aside,
    // so the swatches stay in sight.
    SetScrollbars(0, kRowHeight, 0, 50);
    // Rows out of sight must show that they are there.
    ShowPlainScrollBars(this);
    // Reserved ids let OnMenu tell the legend's own entries from those of an item's submenu. Each
    // id sits at the index of its MenuEntry value.
    for (wxWindowIDRef& id : m_menuIds)
        id = NewControlId();
    auto* menu = new wxMenu();
    menu->Append(m_menuIds[ENTRY_TOGGLE], "Disable", "No longer view this item in the plot");
    menu->Append(m_menuIds[ENTRY_DISABLE_OTHERS], "Disable Others",
                 "No longer view all others in the plot");
    menu->Append(m_menuIds[ENTRY_SHOW_ALL], "Show ALL", "Show all items in the plot");
    menu->Append(m_menuIds[ENTRY_EDIT_STYLE], "Edit Style",
                 "Change the color, width, or other parameter of this item on the plot.");
    SetRightClickMenu(menu);
    // One dialog serves all items, so its pen and brush are loaded from the current item before it
    // is shown.
    m_styleDialog = new wxPenBrushDialog(this, wxID_ANY);
    const wxSize border = GetWindowBorderSize();
    // Enough for one row's swatch; the border is added because the minimum size is that of the
    // whole window.
    SetMinSize(wxSize(kSwatchColumn + border.x, RowsHeight(1) + border.y));
    m_dirty = true;
}

PlotLegend::~PlotLegend()
{
    // The submenu belongs to its object: take it out before the menu goes.
    DetachOptionsEntry();
    // A bitmap has to be out of its DC before it is destroyed.
    m_memoryDC.SelectObject(wxNullBitmap);
}

void PlotLegend::DetachOptionsEntry()
{
    if (!m_optionsEntry || !m_menu)
        return;
    // Remove hands the entry back without deleting it, so it is deleted here. Its submenu is
    // cleared first, because a menu item deletes the submenu it still holds.
    wxMenuItem* entry = m_menu->Remove(m_optionsEntry);
    if (entry) {
        entry->SetSubMenu(nullptr);
        delete entry;
    }
    m_optionsEntry = nullptr;
}

void PlotLegend::AddItem(PlottableObject* object, const wxString& name)
{
    if (!object)
        return;
    // The name is set before measuring, since MeasureName reads it from the object together with
    // the change count.
    object->SetName(name);
    m_items.push_back(object);
    m_nameWidths.push_back(MeasureName(object));
    FitToNames(true);
    // The buffer is not resized here but at the next paint, so adding many items one after another
    // does not create a bitmap for each.
    m_bufferStale = true;
    m_dirty = true;
    Refresh();
}

void PlotLegend::AddItems(const std::vector<PlottableObject*>& objects,
                          const std::vector<wxString>& names)
{
    // Objects without a matching name, or names without an object, are ignored.
    const size_t count = std::min(objects.size(), names.size());
    m_items.reserve(m_items.size() + count);
    m_nameWidths.reserve(m_nameWidths.size() + count);
    for (size_t i = 0; i < count; ++i) {
        // Null objects are skipped in both lists, which keeps their indexes paired and lets
        // FitToNames use each item without a test.
        if (!objects[i])
            continue;
        objects[i]->SetName(names[i]);
        m_items.push_back(objects[i]);
        m_nameWidths.push_back(MeasureName(objects[i]));
    }
    // Runs once for the whole batch, as it walks through all items; doing it per item would take
    // quadratic time.
    FitToNames(true);
    m_bufferStale = true;
    m_dirty = true;
    Refresh();
    WantedChanged();
}

void PlotLegend::RemoveItem(PlottableObject* object)
{
    RemoveItems({object});
}

void PlotLegend::RemoveItems(const std::vector<PlottableObject*>& objects)
{
    // A set keeps the pass below linear even when many objects are removed at once.
    const std::unordered_set<const PlottableObject*> gone(objects.begin(), objects.end());
    size_t kept = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (gone.count(m_items[i]) != 0)
            continue;
        // Closes the gaps in place and keeps the order: removing B and C from A, B, C, D moves D
        // to index 1 and leaves two items. The widths move in step with the items.
        m_items[kept] = m_items[i];
        m_nameWidths[kept] = m_nameWidths[i];
        ++kept;
    }
    m_items.resize(kept);
    m_nameWidths.resize(kept);
    if (m_current != nullptr && gone.count(m_current) != 0) {
        // The options submenu belongs to the object being removed, so it is taken out of the menu
        // before the object is forgotten.
        DetachOptionsEntry();
        m_current = nullptr;
    }
    FitToNames(false);
    ResizeBackBuffer();
    m_dirty = true;
    Refresh();
    WantedChanged();
}

void PlotLegend::WantedChanged()
{
    if (m_wantedChanged)
        m_wantedChanged();
}

int PlotLegend::GetWantedWidth(int height) const
{
    const wxSize border = GetWindowBorderSize();
    const int rows = RowsHeight(static_cast<int>(m_items.size()));
    // Room for a vertical bar is added only if the rows do not fit the given height without the
    // borders.
    const int bar =
        rows > height - border.y ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) : 0;
    // GetMetric returns -1 where the platform has no such value; that counts as no bar.
    return m_namesWidth + border.x + std::max(bar, 0);
}

int PlotLegend::GetWantedHeight(int) const
{
    // An empty legend still asks for one row; beyond kWantedRows the list scrolls instead of
    // asking for more.
    const int rows = std::clamp(static_cast<int>(m_items.size()), 1, kWantedRows);
    return RowsHeight(rows) + GetWindowBorderSize().y;
}

void PlotLegend::OverlayScrollBars(bool overlay)
{
    if (overlay == m_overlaid)
        return;
    m_overlaid = overlay;
    // The flag passed on has the opposite sense: overlaid bars are those not shown plain.
    ShowPlainScrollBars(this, !overlay);
}

void PlotLegend::Draw(wxDC&, const PlotViewport&)
{
    // The view does not matter to the list, so the buffer is not marked dirty; RebuildIfDirty
    // finds out whether an item has changed.
    Refresh();
}

void PlotLegend::FitToNames(bool fitHeight)
{
    int widest = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        // A name is measured again only if its object reports another change count than when it
        // was last measured.
        if (m_nameWidths[i].changes != m_items[i]->GetLegendChangeCount())
            m_nameWidths[i] = MeasureName(m_items[i]);
        widest = std::max(widest, m_nameWidths[i].width);
    }
    // Names start 20 px in, the 3 px margin plus the 17 px offset used in DrawRow, and 8 px stay
    // free after them: a widest name of 80 px asks for 108.
    m_namesWidth = std::max(kSwatchColumn, 20 + widest + 8);
    // Removing an item keeps the scrollable height, as adding sets it.
    const int height =
        fitHeight ? RowsHeight(static_cast<int>(m_items.size())) : GetVirtualSize().y;
    SetVirtualSize(wxSize(m_namesWidth, height));
}

PlotLegend::NameWidth PlotLegend::MeasureName(const PlottableObject* item) const
{
    const wxString& name = item->GetName();
    // The lambda runs only when the cache lacks the name. The font is passed explicitly, so the
    // window's own font has no influence.
    const int width = NameWidths().WidthOf(name, [&] {
        const wxFont font = NameFont();
        int w = 0, h = 0;
        GetTextExtent(name, &w, &h, nullptr, nullptr, &font);
        return w;
    });
    return {item->GetLegendChangeCount(), width};
}

// Leaves the new bitmap without rows, so each caller sets m_dirty itself.
void PlotLegend::ResizeBackBuffer()
{
    m_bufferStale = false;
    // The bitmap is taken out of the DC before it is replaced. If no new one is made, both stay
    // invalid, and RebuildIfDirty and OnPaint do nothing with them.
    m_memoryDC.SelectObject(wxNullBitmap);
    m_backBuffer = wxBitmap();
    const wxSize client = GetClientSize();
    // A hidden or collapsed legend has no area: no buffer until it gets one.
    if (client.x <= 0 || client.y <= 0)
        return;
    m_backBuffer.Create(client.x, client.y, wxBITMAP_SCREEN_DEPTH);
    if (m_backBuffer.IsOk())
        m_memoryDC.SelectObject(m_backBuffer);
}

void PlotLegend::OnEraseBackground(wxEraseEvent&) {}

void PlotLegend::OnSize(wxSizeEvent& event)
{
    ResizeBackBuffer();
    m_dirty = true;
    Refresh();
    event.Skip(); // the scrolled window adjusts its bars
}

void PlotLegend::OnScroll(wxScrollWinEvent& event)
{
    event.Skip(); // the scrolled window moves its origin first
    // m_dirty need not be set: RebuildIfDirty compares the scroll origin with the one last drawn.
    Refresh();
}

wxPoint PlotLegend::GetScrollOrigin() const
{
    int viewX = 0, viewY = 0;
    GetViewStart(&viewX, &viewY);
    // GetViewStart counts in scroll units, and the constructor made one vertical unit one row
    // high.
    return wxPoint(kRowHeight * viewX, kRowHeight * viewY);
}

// Later choices override earlier ones: the name takes the pen's colour, then the brush's if there
// is a brush swatch, and grey if the item is disabled.
void PlotLegend::DrawRow(wxDC& dc, PlottableObject* item, int row, const wxPoint& origin)
{
    const int x = 3 - origin.x;
    const int y = 3 + kRowHeight * row - origin.y;
    wxColour text = GetForegroundColour();
    if (item->HasPenSwatch()) {
        dc.SetPen(item->GetPen());
        text = item->GetPen().GetColour();
    }
    if (item->HasBrushSwatch()) {
        dc.SetBrush(item->GetBrush());
        text = item->GetBrush().GetColour();
        // Without a pen of its own to show, the swatch is outlined in the colour of its fill.
        if (!item->HasPenSwatch())
            dc.SetPen(wxPen(item->GetBrush().GetColour(), 1));
    } else {
        dc.SetBrush(wxBrush(item->GetPen().GetColour(), wxBRUSHSTYLE_SOLID));
    }
    if (!item->IsEnabled()) {
        dc.SetPen(wxPen(kDisabledGrey, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(kDisabledGrey, wxBRUSHSTYLE_SOLID));
        text = kDisabledGrey;
    }
    dc.SetTextForeground(text);
    dc.DrawRectangle(x, y, 10, 10);
    dc.DrawText(item->GetName(), x + 17, y - 3);
    if (!item->IsEnabled()) {
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
        // DrawLine leaves out its end point, so the two diagonals cover x to x + 9 and y to y + 9,
        // just the 10 by 10 swatch.
        dc.DrawLine(x, y, x + 10, y + 10);
        dc.DrawLine(x, y + 9, x + 10, y - 1);
    }
}

bool PlotLegend::ItemsChangedSinceDrawn() const
{
    if (m_drawnItems.size() != m_items.size())
        return true;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const DrawnItem& drawn = m_drawnItems[i];
        const PlottableObject* item = m_items[i];
        // The remembered pointer is only compared, never followed, so it does no harm if that
        // object is gone by now.
        if (drawn.item != item
            || (item
                && (drawn.changes != item->GetLegendChangeCount()
                    || drawn.enabled != item->IsEnabled())))
            return true;
    }
    return false;
}

void PlotLegend::RememberDrawnItems()
{
    m_drawnItems.clear();
    for (const PlottableObject* item : m_items)
        m_drawnItems.push_back(
            {item, item ? item->GetLegendChangeCount() : 0, item != nullptr && item->IsEnabled()});
}

void PlotLegend::RebuildIfDirty()
{
    // Scroll bars that come or go change the client size without a size event.
    if (m_bufferStale || !m_backBuffer.IsOk() || m_backBuffer.GetSize() != GetClientSize()) {
        ResizeBackBuffer();
        m_dirty = true;
    }
    // With no usable buffer m_dirty keeps its value, so rows still waiting to be drawn are drawn
    // once the legend has an area.
    if (!m_memoryDC.IsOk() || !m_backBuffer.IsOk())
        return;
    const wxPoint origin = GetScrollOrigin();
    if (!m_dirty && origin == m_drawnOrigin && !ItemsChangedSinceDrawn())
        return;
    RememberDrawnItems();
    m_drawnOrigin = origin;
    m_memoryDC.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    m_memoryDC.Clear();
    m_memoryDC.SetFont(NameFont());
    // Only the rows that reach into the buffer; a name stands 3 px above its
    // row and may be taller than it.
    const int count = static_cast<int>(m_items.size());
    // One extra row is taken at each end. With rows of 16 px, an origin of 160 and a buffer 100 px
    // high, first is 157 / 16 - 1 = 8 and last is 260 / 16 + 1 = 17. An empty list gives last =
    // -1, and nothing is drawn.
    const int first = std::max(0, (origin.y - 3) / kRowHeight - 1);
    const int last = std::min(count - 1, (origin.y + m_backBuffer.GetHeight()) / kRowHeight + 1);
    for (int row = first; row <= last; ++row)
        if (m_items[row])
            DrawRow(m_memoryDC, m_items[row], row, origin);
    m_dirty = false;
}

void PlotLegend::OnPaint(wxPaintEvent&)
{
    // The buffer already starts at the scroll origin: no DC preparation.
    wxPaintDC dc(this);
    RebuildIfDirty();
    if (m_memoryDC.IsOk() && m_backBuffer.IsOk())
        dc.Blit(0, 0, m_backBuffer.GetWidth(), m_backBuffer.GetHeight(), &m_memoryDC, 0, 0);
}

// Expects y in list coordinates, with the scroll origin added, and returns -1 when no row is
// there.
int PlotLegend::RowAt(int y) const
{
    // Integer division truncates toward zero: the few pixels above the first
    // row count for it.
    const int row = (y - 3) / kRowHeight;
    return row >= 0 && row < static_cast<int>(m_items.size()) ? row : -1;
}

void PlotLegend::RefreshOwner()
{
    if (m_owner)
        m_owner->Refresh();
}

bool PlotLegend::PrepareMenuFor(int row)
{
    if (row < 0 || row >= static_cast<int>(m_items.size()) || !m_menu)
        return false;
    // Stays set after the menu closes, because OnMenu and OnLegendCommand act on it; it changes
    // with the next prepared menu or when the item is removed.
    m_current = m_items[row];
    // The label names what the command will do, so it follows the item's present state.
    m_menu->SetLabel(m_menuIds[ENTRY_TOGGLE], m_current->IsEnabled() ? "Disable" : "Enable");
    // The previous item's submenu has to go first, or the menu would hold two Options entries. An
    // item without a menu of its own gets none.
    DetachOptionsEntry();
    if (wxMenu* options = m_current->GetLegendMenu())
        m_optionsEntry = m_menu->Append(wxID_ANY, "Options", options, wxEmptyString);
    return true;
}

void PlotLegend::ShowPopupMenu(wxMenu* menu, const wxPoint& at)
{
    PopupMenu(menu, at);
}

void PlotLegend::OnMouse(wxMouseEvent& event)
{
    // Working in list coordinates keeps a press and its release comparable even if the list
    // scrolls between them.
    const wxPoint at = event.GetPosition() + GetScrollOrigin();
    const int row = RowAt(at.y);
    m_last = at;

    if (event.LeftDown()) {
        m_press = at;
    } else if (event.LeftUp()) {
        const int pressRow = RowAt(m_press.y);
        // A toggle needs press and release in the swatch column of the same row, so dragging away
        // cancels it. The test for pressRow >= 0 is needed because two misses would both be -1 and
        // count as equal.
        if (InSwatchColumn(m_press.x) && InSwatchColumn(at.x) && pressRow >= 0 && pressRow == row) {
            PlottableObject* item = m_items[row];
            item->SetEnabled(!item->IsEnabled());
            m_dirty = true;
            if (m_owner) {
                m_owner->InvalidateAll();
                m_owner->Refresh();
            }
        }
    } else if (event.RightDown() || event.RightUp() || event.RightDClick()) {
        // Only the press opens the menu; the other right-button events just repaint. The popup
        // takes the window position, without the scroll origin.
        if (event.RightDown() && InSwatchColumn(at.x) && PrepareMenuFor(row))
            ShowPopupMenu(m_menu, event.GetPosition());
        Refresh();
    }
}

void PlotLegend::OnMenu(wxCommandEvent& event)
{
    if (!m_current)
        return;
    // The index of a matching id is its MenuEntry value, as the constructor built the menu with
    // the same indexes.
    const auto own = std::find(std::begin(m_menuIds), std::end(m_menuIds), event.GetId());
    if (own != std::end(m_menuIds))
        OnLegendCommand(static_cast<MenuEntry>(own - std::begin(m_menuIds)));
    else
        m_current->OnLegendMenu(event); // a command of the item's own submenu
    m_dirty = true;
    Refresh();
}

// Lets a fill follow its outline when the two matched and only the pen was edited: a red pen and
// red brush with the pen changed to blue give a blue brush. A brush the user changed, or one that
// differed from the old pen, is returned as chosen.
wxBrush BrushAfterStyleEdit(const wxPen& oldPen, const wxBrush& oldBrush, const wxPen& newPen,
                            const wxBrush& newBrush)
{
    // Colours can be compared only on valid pens and brushes; otherwise the new brush is taken as
    // it is.
    if (!oldBrush.IsOk() || !newBrush.IsOk() || !oldPen.IsOk() || !newPen.IsOk())
        return newBrush;
    const bool untouched =
        newBrush.GetColour() == oldBrush.GetColour() && newBrush.GetStyle() == oldBrush.GetStyle();
    if (!untouched || oldBrush.GetColour() != oldPen.GetColour())
        return newBrush;
    wxBrush followed(newBrush);
    followed.SetColour(newPen.GetColour());
    return followed;
}

// Needs a current item, which OnMenu checks before calling.
void PlotLegend::OnLegendCommand(MenuEntry entry)
{
    switch (entry) {
    case ENTRY_TOGGLE:
        m_current->SetEnabled(!m_current->IsEnabled());
        RefreshOwner();
        break;
    case ENTRY_DISABLE_OTHERS:
        for (PlottableObject* item : m_items)
            if (item)
                item->SetEnabled(false);
        // Comes after the loop, which has just disabled the current item along with the others.
        m_current->SetEnabled(true);
        RefreshOwner();
        break;
    case ENTRY_SHOW_ALL:
        for (PlottableObject* item : m_items)
            if (item)
                item->SetEnabled(true);
        RefreshOwner();
        break;
    case ENTRY_EDIT_STYLE:
        m_styleDialog->SetBrush(m_current->GetBrush());
        m_styleDialog->SetPen(m_current->GetPen());
        m_styleDialog->ShowBrushSettings(m_current->HasBrushSwatch());
        // Nothing is written to the item until the dialog is confirmed, so cancelling leaves its
        // style as it was.
        if (m_styleDialog->ShowModal() == wxID_OK) {
            // The old pen is kept, and the brush settled, before SetPen runs: BrushAfterStyleEdit
            // has to compare the old brush with the old pen's colour.
            const wxPen oldPen = m_current->GetPen();
            m_current->SetBrush(BrushAfterStyleEdit(
                oldPen, m_current->GetBrush(), m_styleDialog->GetPen(), m_styleDialog->GetBrush()));
            m_current->SetPen(m_styleDialog->GetPen());
            m_current->SetColour(m_styleDialog->GetPen().GetColour());
            RefreshOwner();
        }
        break;
    case ENTRY_COUNT:
        break;
    }
}
