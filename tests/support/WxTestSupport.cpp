#include "tests/support/WxTestSupport.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <thread>
#include <vector>

namespace fscv::test {

void PumpEvents()
{
    if (wxTheApp == nullptr)
        return;
    wxTheApp->ProcessPendingEvents();
    wxYield();
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
}

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    return WaitUntil(
        [&] {
            if (condition())
                return true;
            PumpEvents();
            return false;
        },
        timeout, std::chrono::milliseconds(5));
}

bool PumpTimerPeriods(int periodMs, int count, std::chrono::milliseconds timeout)
{
    int fired = 0;
    wxTimer probe;
    probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++fired; });
    probe.Start(periodMs);
    const bool done = PumpUntil([&] { return fired >= count; }, timeout);
    probe.Stop();
    return done;
}

bool ShowAndWait(wxTopLevelWindow* window, std::chrono::milliseconds timeout)
{
    window->Show();
    wxSize last(-1, -1);
    int stableRounds = 0;
    return PumpUntil(
        [&] {
            if (!window->IsShownOnScreen())
                return false;
            const wxSize size = window->GetClientSize();
            stableRounds = (size == last) ? stableRounds + 1 : 0;
            last = size;
            return stableRounds >= 3;
        },
        timeout);
}

namespace {

// Where the window and each window inside it are, and whether they show.
void CollectPlaces(wxWindow* window, std::vector<int>& places)
{
    const wxRect rect = window->GetScreenRect();
    places.insert(places.end(),
                  {rect.x, rect.y, rect.width, rect.height, window->IsShownOnScreen() ? 1 : 0});
    for (wxWindow* child : window->GetChildren())
        CollectPlaces(child, places);
}

} // namespace

bool PumpUntilSettled(wxWindow* window, std::chrono::milliseconds timeout)
{
    // Rounds 20 ms apart: a few frames of the toolkit's frame clock.
    constexpr int kStableRounds = 5;
    std::vector<int> last;
    int stableRounds = 0;
    return WaitUntil(
        [&] {
            PumpEvents();
            std::vector<int> places;
            CollectPlaces(window, places);
            const bool still = places == last;
            stableRounds = still ? stableRounds + 1 : 0;
            last = std::move(places);
            return stableRounds >= kStableRounds;
        },
        timeout, std::chrono::milliseconds(20));
}

bool PumpUntilInputTaken(std::chrono::milliseconds timeout)
{
    // The toolkit's own connection to the server, looked up at run time like below.
    using DefaultDisplayFunction = void* (*)();
    using XDisplayFunction = Display* (*)(void*);
    static const auto defaultDisplay =
        reinterpret_cast<DefaultDisplayFunction>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
    static const auto xDisplayOf =
        reinterpret_cast<XDisplayFunction>(dlsym(RTLD_DEFAULT, "gdk_x11_display_get_xdisplay"));
    if (wxTheApp == nullptr || defaultDisplay == nullptr || xDisplayOf == nullptr)
        return false;
    Display* display = xDisplayOf(defaultDisplay());
    if (display == nullptr)
        return false;
    // The reply to this round trip comes after every event the server queued for the
    // process before it, so they all wait in the connection's queue once it returns.
    XSync(display, False);
    // Two pumps after the queue is empty: the first hands on what the toolkit read
    // from it, the second runs what those handlers posted.
    int quietRounds = 0;
    return PumpUntil(
        [&] {
            quietRounds = XPending(display) == 0 ? quietRounds + 1 : 0;
            return quietRounds > 2;
        },
        timeout);
}

bool ToolkitShows(wxWindow* window)
{
    // Looked up at run time: the toolkit's headers are not needed for one query.
    using VisibleFunction = int (*)(void*);
    static const auto visible =
        reinterpret_cast<VisibleFunction>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
    return window != nullptr && visible != nullptr && visible(window->GetHandle()) != 0;
}

wxWindow* FindChild(wxWindow* parent, const char* nameOrLabel)
{
    if (wxWindow* byName = wxWindow::FindWindowByName(nameOrLabel, parent))
        return byName;
    return wxWindow::FindWindowByLabel(nameOrLabel, parent);
}

void DestroyAllTopLevelWindows()
{
    while (!wxTopLevelWindows.empty()) {
        wxWindow* window = wxTopLevelWindows.GetFirst()->GetData();
        window->Destroy();
        PumpEvents();
        if (!wxTopLevelWindows.empty() && wxTopLevelWindows.GetFirst()->GetData() == window)
            delete window;
    }
}

void Click(wxWindow* button)
{
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

} // namespace fscv::test
