#include "tests/support/WindowCapture.h"

#include "tests/support/WxTestSupport.h"

#include <wx/filename.h>
#include <wx/imagpng.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fscv::test {

namespace {

// The pixels of a rectangle of the screen.
wxImage GrabScreenArea(const wxPoint& origin, const wxSize& size)
{
    if (size.x <= 0 || size.y <= 0)
        return wxImage();
    // Read the screen itself (the toolkit's screen DC hands back a stale copy).
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return wxImage();
    XImage* shot =
        XGetImage(display, DefaultRootWindow(display), origin.x, origin.y,
                  static_cast<unsigned>(size.x), static_cast<unsigned>(size.y), AllPlanes, ZPixmap);
    wxImage image;
    if (shot) {
        image.Create(size.x, size.y);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const unsigned long pixel = XGetPixel(shot, x, y);
                image.SetRGB(x, y, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
            }
        XDestroyImage(shot);
    }
    XCloseDisplay(display);
    return image;
}

void Repaint(wxWindow* window)
{
    window->Refresh();
    window->Update();
    // The X server paints exposed areas after the toolkit asked: let it settle.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    PumpUntil([&] { return std::chrono::steady_clock::now() >= settle; });
}

wxString SavePng(const wxImage& image, const wxString& name)
{
    wxString dir;
    if (!wxGetEnv("FSCV_TEST_PNG_DIR", &dir) || dir.empty())
        dir = wxFileName::GetTempDir();
    const wxString path = wxFileName(dir, name + ".png").GetFullPath();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (image.IsOk())
        image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

} // namespace

wxImage GrabWindow(wxWindow* window)
{
    Repaint(window);
    return GrabScreenArea(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
}

wxImage GrabWholeWindow(wxWindow* window)
{
    Repaint(window);
    const wxRect rect = window->GetScreenRect();
    return GrabScreenArea(rect.GetTopLeft(), rect.GetSize());
}

wxString SaveWindowPng(wxWindow* window, const wxString& name)
{
    return SavePng(GrabWindow(window), name);
}

wxString SaveWholeWindowPng(wxWindow* window, const wxString& name)
{
    return SavePng(GrabWholeWindow(window), name);
}

std::vector<wxWindow*> TabOrderFrom(wxWindow* first, int count)
{
    std::vector<wxWindow*> order;
    first->SetFocus();
    PumpUntil([&] { return wxWindow::FindFocus() == first; }, std::chrono::milliseconds(1000));
    wxUIActionSimulator sim;
    for (int i = 0; i < count; ++i) {
        wxWindow* before = wxWindow::FindFocus();
        sim.Char(WXK_TAB);
        PumpUntil([&] { return wxWindow::FindFocus() != before; }, std::chrono::milliseconds(1000));
        order.push_back(wxWindow::FindFocus());
    }
    return order;
}

int TextWidth(wxWindow* window, const wxString& text)
{
    return window->GetTextExtent(text).x;
}

wxRect RectIn(wxWindow* window, wxWindow* top)
{
    const wxPoint origin = top->ScreenToClient(window->GetScreenPosition());
    return wxRect(origin, window->GetSize());
}

int MarginInside(wxWindow* window, wxWindow* top)
{
    const wxRect rect = RectIn(window, top);
    const wxSize client = top->GetClientSize();
    return std::min(
        {rect.x, rect.y, client.x - (rect.x + rect.width), client.y - (rect.y + rect.height)});
}

int GapBetween(wxWindow* left, wxWindow* right)
{
    return right->GetScreenPosition().x - (left->GetScreenPosition().x + left->GetSize().x);
}

} // namespace fscv::test
