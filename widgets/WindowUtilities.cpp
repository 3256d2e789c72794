#include "widgets/WindowUtilities.h"

#include "storage/files/ReplacingFileWriter.h"
#include "widgets/PagePrintout.h"
#include "widgets/UserMessages.h"

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/dc.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#ifdef __WXGTK3__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

wxRect FitRectInArea(const wxRect& rect, const wxRect& area)
{
    if (area.IsEmpty())
        return rect;
    wxRect fitted(rect.GetPosition(),
                  wxSize(std::min(rect.width, area.width), std::min(rect.height, area.height)));
    fitted.x = std::clamp(fitted.x, area.x, area.x + area.width - fitted.width);
    fitted.y = std::clamp(fitted.y, area.y, area.y + area.height - fitted.height);
    return fitted;
}

wxRect WorkAreaOf(const wxWindow* window)
{
    int index = window != nullptr ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    if (index == wxNOT_FOUND && window != nullptr && window->GetParent() != nullptr)
        index = wxDisplay::GetFromWindow(window->GetParent());
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

#ifdef __WXGTK__
namespace {

// GTK's own window calls, looked up in the toolkit already loaded: wx ignores SetSize
// on its native dialogs, which size themselves (the file chooser takes a size of its
// own, larger than a small screen), and its headers are not needed for three calls.
struct GtkWindowCalls
{
    using GetPair = void (*)(void*, int*, int*);
    using SetPair = void (*)(void*, int, int);
    using Call = void (*)(void*);
    using Query = int (*)(void*);
    GetPair getSize = nullptr;
    GetPair getPosition = nullptr;
    SetPair resize = nullptr;
    SetPair move = nullptr;
    Call checkResize = nullptr;
    Query isMapped = nullptr;

    bool IsUsable() const { return getSize && getPosition && resize && move; }
};

// A function of the toolkit already loaded, or null when it has none of that name.
template <typename Function>
Function ToolkitFunction(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

const GtkWindowCalls& GtkWindows()
{
    static const GtkWindowCalls calls = [] {
        GtkWindowCalls found;
        found.getSize = ToolkitFunction<GtkWindowCalls::GetPair>("gtk_window_get_size");
        found.getPosition = ToolkitFunction<GtkWindowCalls::GetPair>("gtk_window_get_position");
        found.resize = ToolkitFunction<GtkWindowCalls::SetPair>("gtk_window_resize");
        found.move = ToolkitFunction<GtkWindowCalls::SetPair>("gtk_window_move");
        found.checkResize = ToolkitFunction<GtkWindowCalls::Call>("gtk_container_check_resize");
        found.isMapped = ToolkitFunction<GtkWindowCalls::Query>("gtk_widget_get_mapped");
        return found;
    }();
    return calls;
}

} // namespace
#endif

wxRect ToolkitWindowRect(wxTopLevelWindow* window)
{
    if (window == nullptr)
        return wxRect();
#ifdef __WXGTK__
    const GtkWindowCalls& gtk = GtkWindows();
    if (gtk.IsUsable() && window->GetHandle() != nullptr) {
        wxRect rect;
        gtk.getPosition(window->GetHandle(), &rect.x, &rect.y);
        gtk.getSize(window->GetHandle(), &rect.width, &rect.height);
        return rect;
    }
#endif
    return window->GetScreenRect();
}

void SetToolkitWindowRect(wxTopLevelWindow* window, const wxRect& rect)
{
    if (window == nullptr || rect.IsEmpty())
        return;
#ifdef __WXGTK__
    const GtkWindowCalls& gtk = GtkWindows();
    if (gtk.IsUsable() && window->GetHandle() != nullptr) {
        // wx learns the new geometry from the toolkit's configure events.
        gtk.resize(window->GetHandle(), rect.width, rect.height);
        gtk.move(window->GetHandle(), rect.x, rect.y);
        return;
    }
#endif
    window->SetSize(rect);
}

void FitTopLevelOnScreen(wxTopLevelWindow* window)
{
    if (window == nullptr)
        return;
    const wxRect current = ToolkitWindowRect(window);
    const wxRect area = WorkAreaOf(window);
    if (current.IsEmpty() || area.Contains(current))
        return;
    // Room is left round a window made smaller for the frame a window manager adds.
    const wxRect room =
        area.IsEmpty() ? area : wxRect(area).Deflate(area.width / 20, area.height / 20);
    const wxRect fitted = FitRectInArea(current, room);
    if (fitted != current)
        SetToolkitWindowRect(window, fitted);
}

void RepaintNow(wxWindow* window)
{
    if (window == nullptr || !window->IsShownOnScreen())
        return;
#ifdef __WXGTK__
    // Windows moved or resized take their new places at the toolkit's next layout pass;
    // painting before it would paint them where they were.
    const GtkWindowCalls& gtk = GtkWindows();
    wxWindow* top = wxGetTopLevelParent(window);
    if (gtk.checkResize != nullptr && gtk.isMapped != nullptr && top != nullptr
        && top->GetHandle() != nullptr && gtk.isMapped(top->GetHandle()) != 0) {
        // Windows laid out by their own size events move in a second pass.
        for (int pass = 0; pass < 3; ++pass)
            gtk.checkResize(top->GetHandle());
    }
#endif
    window->Refresh();
    window->Update();
}

void SetTabOrder(std::initializer_list<wxWindow*> order)
{
    wxWindow* previous = nullptr;
    for (wxWindow* window : order) {
        if (window == nullptr)
            continue;
        if (previous != nullptr)
            window->MoveAfterInTabOrder(previous);
        previous = window;
    }
}

namespace {

#ifdef __WXGTK__
void MarkTabOrderStale(wxWindow* window)
{
    window->m_dirtyTabOrder = true;
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel())
            MarkTabOrderStale(child);
}
#endif

} // namespace

void RenewTabOrder(wxWindow* window)
{
    if (window == nullptr)
        return;
#ifdef __WXGTK__
    // wxGTK makes each window's GTK focus chain from the children that could take the
    // focus at that time, when its tab order is marked stale, at idle time.
    MarkTabOrderStale(window);
    for (wxWindow* above = window->GetParent(); above != nullptr && !window->IsTopLevel();
         above = above->GetParent()) {
        above->m_dirtyTabOrder = true;
        if (above->IsTopLevel())
            break;
    }
    wxWakeUpIdle();
#endif
}

void MoveIntoParentShown(wxWindow* window, wxWindow* parent)
{
    if (window == nullptr || parent == nullptr)
        return;
    window->Reparent(parent);
    window->Show();
#ifdef __WXGTK__
    // What the idle time would do: show the widget, with the wx show event.
    window->GTKShowFromOnIdle();
#endif
}

bool ShowPlainScrollBars(wxWindow* window, bool plain)
{
    if (window == nullptr)
        return false;
#ifdef __WXGTK3__
    // Looked up at run time: the toolkit's headers are not needed for one setting. A
    // window made with scroll bars is a GtkScrolledWindow; no other widget is touched.
    using TypeFunction = unsigned long (*)();
    using IsAFunction = int (*)(void*, unsigned long);
    using SetFunction = void (*)(void*, int);
    static const auto scrolledType =
        reinterpret_cast<TypeFunction>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_type"));
    static const auto isA =
        reinterpret_cast<IsAFunction>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    static const auto setOverlay = reinterpret_cast<SetFunction>(
        dlsym(RTLD_DEFAULT, "gtk_scrolled_window_set_overlay_scrolling"));
    void* widget = window->GetHandle();
    if (scrolledType == nullptr || isA == nullptr || setOverlay == nullptr || widget == nullptr
        || isA(widget, scrolledType()) == 0)
        return false;
    setOverlay(widget, plain ? 0 : 1);
    return true;
#else
    (void)plain;
    return window->HasFlag(wxHSCROLL) || window->HasFlag(wxVSCROLL);
#endif
}

bool SaveImageAsJpeg(const wxImage& image, const std::string& path, std::string* error)
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
    wxMemoryOutputStream encoded;
    bool made = false;
    {
        wxLogNull quiet; // callers report a failure in their own words
        made = image.IsOk() && image.SaveFile(encoded, wxBITMAP_TYPE_JPEG);
    }
    if (!made) {
        if (error != nullptr)
            *error = "the picture cannot be encoded";
        return false;
    }
    std::vector<uint8_t> bytes(encoded.GetLength());
    encoded.CopyTo(bytes.data(), bytes.size());
    return fscv::files::ReplaceFileWith(path, bytes.data(), bytes.size(), error);
}

wxBitmap BitmapFromMemory(const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return wxBitmap();
    wxMemoryInputStream stream(data, static_cast<size_t>(size));
    wxImage image;
    {
        // Undecodable bytes give an invalid bitmap, not a message box.
        wxLogNull quiet;
        if (!image.LoadFile(stream, wxBITMAP_TYPE_ANY, -1) || !image.IsOk())
            return wxBitmap();
    }
    return wxBitmap(image);
}

wxPoint CentredPosition(const wxSize& window, const wxRect& reference)
{
    return wxPoint(reference.x + (reference.width - window.x) / 2,
                   reference.y + (reference.height - window.y) / 2);
}

void CentreWindowOn(wxWindow* window, wxWindow* reference)
{
    if (window == nullptr)
        return;
    wxRect area;
    if (reference != nullptr) {
        area = wxRect(reference->GetScreenPosition(), reference->GetSize());
    } else {
        const int index = wxDisplay::GetFromWindow(window);
        const wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
        area = wxRect(wxPoint(0, 0), display.GetGeometry().GetSize());
    }
    window->Move(CentredPosition(window->GetSize(), area));
}

namespace {

// Truncated toward zero; 0 for what no pixel count holds (negative, NaN, beyond int).
int PixelCount(float value)
{
    if (!(value >= 0.0f && value < 2147483648.0f))
        return 0;
    return static_cast<int>(value);
}

wxSize PixelSize(float width, float height)
{
    return wxSize(PixelCount(width), PixelCount(height));
}

} // namespace

wxString PlainWildcard(const wxString& wildcard)
{
    wxArrayString fields = wxSplit(wildcard, '|', '\0');
    for (size_t field = 0; field < fields.size(); ++field) {
        // Descriptions and patterns alternate; a pattern field may hold "a;b".
        wxArrayString parts;
        if (field % 2 == 1)
            parts = wxSplit(fields[field], ';', '\0');
        else
            parts.Add(fields[field]);
        for (wxString& part : parts)
            part.Trim(true).Trim(false);
        fields[field] = wxJoin(parts, ';', '\0');
    }
    return wxJoin(fields, '|', '\0');
}

wxSize ComputePrintImageSize(int mode, int heightMm, int widthMm, const PrintPageGeometry& page,
                             const wxSize& imageSize)
{
    const int iw = imageSize.x;
    const int ih = imageSize.y;
    if (iw <= 0 || ih <= 0)
        return wxSize(0, 0);
    const float pw = static_cast<float>(page.widthPixels);
    const float ph = static_cast<float>(page.heightPixels);

    if (mode == PRINT_IMAGE_NATURAL)
        return wxSize(iw, ih);
    if (mode == PRINT_IMAGE_PAGE_WIDTH) {
        if (page.widthPixels <= 0)
            return wxSize(0, 0);
        return PixelSize(pw, ih * (pw / iw));
    }
    if (mode == PRINT_IMAGE_MILLIMETRES && (heightMm != -1 || widthMm != -1)) {
        if (page.widthPixels <= 0 || page.widthMillimetres <= 0)
            return wxSize(0, 0);
        const float pixelsPerMm = pw / static_cast<float>(page.widthMillimetres);
        if (heightMm != -1 && widthMm != -1)
            return PixelSize(widthMm * pixelsPerMm, heightMm * pixelsPerMm);
        const float scale =
            widthMm != -1 ? widthMm * pixelsPerMm / iw : heightMm * pixelsPerMm / ih;
        return PixelSize(iw * scale, ih * scale);
    }
    // No usable sizes: the largest copy that fits on the page.
    if (page.widthPixels <= 0 || page.heightPixels <= 0)
        return wxSize(0, 0);
    const float scale = std::min(pw / iw, ph / ih);
    return PixelSize(iw * scale, ih * scale);
}

bool DrawImageOnPage(wxDC& dc, const wxImage& image, int mode, int height, int width)
{
    if (!image.IsOk() || !dc.IsOk())
        return false;
    PrintPageGeometry page;
    dc.GetSize(&page.widthPixels, &page.heightPixels);
    int heightMm = 0;
    dc.GetSizeMM(&page.widthMillimetres, &heightMm);
    const wxSize target = ComputePrintImageSize(mode, height, width, page, image.GetSize());
    if (target.x <= 0 || target.y <= 0)
        return false;
    // Scaling fails (an invalid image) when the copy would not fit in memory.
    const wxImage scaled = image.Scale(target.x, target.y, wxIMAGE_QUALITY_NORMAL);
    if (!scaled.IsOk())
        return false;
    dc.DrawBitmap(wxBitmap(scaled), 0, 0, false);
    return true;
}

bool PrintImage(wxWindow* parent, const wxImage& image, int mode, int height, int width)
{
    if (!image.IsOk()) {
        ShowUserMessage("Unable to print", "Error", wxOK | wxCENTRE, parent);
        return false;
    }
    PagePrintout printout(
        "FSCV Plot", [&](wxDC& dc) { return DrawImageOnPage(dc, image, mode, height, width); });
    return PrintOnePage(parent, printout);
}
