#pragma once
// Helpers for tests that use real windows on the (virtual) X display.

#include <chrono>
#include <functional>

class wxWindow;
class wxTopLevelWindow;

namespace fscv::test {

// Runs pending events and idle handlers once.
void PumpEvents();

// Pumps events until the condition holds or the time is up; returns the condition.
bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// Shows the window and waits until it is mapped with its final size. A first show lays
// out and paints every pane; a main window under a sanitizer on a loaded two-core
// machine takes well over ten seconds for it.
bool ShowAndWait(wxTopLevelWindow* window,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(120000));

// Pumps events until the window and every window inside it have kept their places and
// shown states over several rounds 20 ms apart (a layout or a page change has run its
// course, and the toolkit had frames to paint it); false when that does not happen in
// time. Events that change no place (a streaming run's repaints) do not hold it up.
bool PumpUntilSettled(wxWindow* window,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));

// Pumps events until a timer of that period, started now, has fired `count` times: the
// cycles a timer of the program's would have run meanwhile, for checks that nothing more
// comes of one; false when the timer does not fire in time.
bool PumpTimerPeriods(int periodMs, int count,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));

// Pumps events until the toolkit has taken and handled every event the X server holds
// for this process (keys and pointer motion sent through XTest before the call, with
// what their handlers posted); false when that does not happen in time.
bool PumpUntilInputTaken(std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));

// Whether the toolkit itself shows the window's widget. wx keeps a flag of its own, which
// says shown also while GTK waits for an idle time to show a window moved into another
// parent.
bool ToolkitShows(wxWindow* window);

// Finds a descendant by window name (the name given at creation) or, failing that, by label.
wxWindow* FindChild(wxWindow* parent, const char* nameOrLabel);

// Sends the button's click event, as a mouse click on it would.
void Click(wxWindow* button);

// Destroys every remaining top-level window and lets wx delete them.
void DestroyAllTopLevelWindows();

} // namespace fscv::test
