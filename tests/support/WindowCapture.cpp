/*
 * Takes pictures of windows as the X screen shows them and measures their layout. A window grab
 * first forces a repaint and waits until painting has settled, then reads the pixels over a
 * separate X connection; the results can be compared pixel by pixel or saved as PNG. The waiting
 * loops pump toolkit events between looks, because painting and focus changes only happen while
 * events are processed. The layout helpers go through screen coordinates, so the windows they
 * compare need not share a parent.
 */
#include "tests/support/WindowCapture.h"

#include "tests/support/WaitUntil.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/imagpng.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fscv::test {

wxImage GrabScreenAsIs(const wxRect& rect)
{
    if (rect.width <= 0 || rect.height <= 0)
        return wxImage();
    // Read the screen itself (the toolkit's screen DC hands back a stale copy).
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return wxImage();
    // The rectangle is not clipped here: it has to lie within the root window, or the request
    // fails with a BadMatch error.
    XImage* shot = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y,
                             static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height),
                             AllPlanes, ZPixmap);
    wxImage image;
    if (shot) {
        image.Create(rect.width, rect.height);
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x) {
                // Expects eight bits per channel with red on top: 0x336699 gives 0x33, 0x66 and
                // 0x99.
                const unsigned long pixel = XGetPixel(shot, x, y);
                image.SetRGB(x, y, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
            }
        XDestroyImage(shot);
    }
    XCloseDisplay(display);
    return image;
}

bool PumpUntilScreenStill(const wxRect& rect, std::chrono::milliseconds timeout)
{
    // Looks 20 ms apart, a frame of the toolkit's frame clock and more.
    constexpr int kStillLooks = 3;
    // Only the screen can be read: a window may reach past its edge.
    const wxRect onScreen = rect.Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
    // Nothing of the rectangle can be seen, so there is nothing to wait for.
    if (onScreen.IsEmpty())
        return true;
    wxImage last;
    int stillLooks = 0;
    return WaitUntil(
        [&] {
            PumpEvents();
            wxImage now = GrabScreenAsIs(onScreen);
            // The first look has nothing to compare with, so three still looks take at least four
            // grabs. A failed grab makes DifferingPixels return -1, which does not count as still.
            const bool still = last.IsOk() && DifferingPixels(last, now, 0) == 0;
            stillLooks = still ? stillLooks + 1 : 0;
            last = std::move(now);
            return stillLooks >= kStillLooks;
        },
        timeout, std::chrono::milliseconds(20));
}

namespace {

// Counts the paint events of a window and of the windows inside it.
class PaintCounter : public wxEventFilter
{
public:
    // The filter list keeps a bare pointer to this object, so the destructor has to take it out
    // again.
    explicit PaintCounter(wxWindow* window) : m_Window(window) { wxEvtHandler::AddFilter(this); }
    ~PaintCounter() override { wxEvtHandler::RemoveFilter(this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_PAINT) {
            auto* painted = wxDynamicCast(event.GetEventObject(), wxWindow);
            if (painted == m_Window || (painted != nullptr && m_Window->IsDescendant(painted)))
                ++m_Paints;
        }
        // Lets the event go on to its normal handlers; counting must not swallow the paint.
        return Event_Skip;
    }
    int Paints() const { return m_Paints; }

private:
    wxWindow* m_Window;
    int m_Paints = 0;
};

void Repaint(wxWindow* window)
{
    // Has to exist before Refresh and Update, since Update may paint before it returns.
    PaintCounter counter(window);
    window->Refresh();
    window->Update();
    // The repaint has run, and no more paints follow over two rounds (a window that
    // animates has its pauses between frames). A control the toolkit draws itself has
    // no paint events: its pixels on the screen stay the same over a few looks instead.
    const wxRect onScreen =
        window->GetScreenRect().Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
    int seen = 0;
    int quietRounds = 0;
    int stillLooks = 0;
    wxImage last;
    EXPECT_TRUE(WaitUntil(
        [&] {
            PumpEvents();
            // A round with new paints starts the count again, so two quiet rounds in a row are
            // needed after the last paint.
            quietRounds = counter.Paints() == seen ? quietRounds + 1 : 0;
            seen = counter.Paints();
            if (seen > 0)
                return quietRounds >= 2;
            wxImage now = GrabScreenAsIs(onScreen);
            stillLooks = last.IsOk() && DifferingPixels(last, now, 0) == 0 ? stillLooks + 1 : 0;
            last = std::move(now);
            // A window wholly off the screen has no pixels to watch and passes at once.
            return onScreen.IsEmpty() || stillLooks >= 3;
        },
        std::chrono::milliseconds(20000), std::chrono::milliseconds(20)))
        << "the window was neither painted nor still";
    // The X server has carried out what the toolkit drew.
    EXPECT_TRUE(PumpUntilInputTaken());
}

} // namespace

wxImage GrabWindow(wxWindow* window)
{
    Repaint(window);
    // The client area only; GrabWholeWindow takes the window's full screen rectangle instead.
    return GrabScreenAsIs(wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize()));
}

wxImage GrabWholeWindow(wxWindow* window)
{
    Repaint(window);
    return GrabScreenAsIs(window->GetScreenRect());
}

// Sums the differences of the three channels for each pixel: (10, 20, 30) against (12, 19, 30) is
// 3, which counts at tolerance 2 but not at 3. Returns -1 for an invalid image or unequal sizes,
// so callers must test for 0 and not for "not positive".
int DifferingPixels(const wxImage& a, const wxImage& b, int tolerance)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x) {
            const int difference = std::abs(a.GetRed(x, y) - b.GetRed(x, y))
                                 + std::abs(a.GetGreen(x, y) - b.GetGreen(x, y))
                                 + std::abs(a.GetBlue(x, y) - b.GetBlue(x, y));
            differing += difference > tolerance ? 1 : 0;
        }
    return differing;
}

wxString SavePng(const wxImage& image, const wxString& name)
{
    wxString dir;
    if (!wxGetEnv("FSCV_TEST_PNG_DIR", &dir) || dir.empty())
        dir = wxFileName::GetTempDir();
    const wxString path = wxFileName(dir, name + ".png").GetFullPath();
    // Adding the handler once is enough for the process; wxImage takes ownership of it.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (image.IsOk())
        image.SaveFile(path, wxBITMAP_TYPE_PNG);
    // The path comes back even when the image was invalid and nothing was written.
    return path;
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
        // The next Tab must wait until the focus has moved. If it stays put for a second, the same
        // window is listed again, so the result always has count entries; an entry is null when no
        // window of the program has the focus.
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
    // The smallest of the four distances, negative when the window sticks out. At (10, 20) with
    // size 150 x 75 in a 200 x 100 client area they are 10, 20, 40 and 5, so the result is 5.
    return std::min(
        {rect.x, rect.y, client.x - (rect.x + rect.width), client.y - (rect.y + rect.height)});
}

int GapBetween(wxWindow* left, wxWindow* right)
{
    // Right's left edge minus left's right edge: 190 - (100 + 80) = 10. Overlapping windows give a
    // negative gap.
    return right->GetScreenPosition().x - (left->GetScreenPosition().x + left->GetSize().x);
}

} // namespace fscv::test
