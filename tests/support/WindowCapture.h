#pragma once
// Reading a shown window back from the (virtual) X screen, and walking its Tab order.

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <chrono>
#include <vector>

class wxWindow;

namespace fscv::test {

// The window's on-screen pixels (frame decorations excluded), after a repaint.
wxImage GrabWindow(wxWindow* window);
// The same for the whole window: a frame with its menu bar and status bar.
wxImage GrabWholeWindow(wxWindow* window);

// The screen's pixels in the rectangle (root coordinates) as they are now: nothing is
// repainted or waited for, so a test sees what a user would see at that moment.
wxImage GrabScreenAsIs(const wxRect& rect);

// Pumps events until the screen's pixels in the rectangle stay the same over a few
// looks in a row (what the toolkit was asked to paint is on the screen); false when
// they keep changing.
bool PumpUntilScreenStill(const wxRect& rect,
                          std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));

// How many pixels of two pictures of one size differ by more than the tolerance in the
// sum of their three channels.
int DifferingPixels(const wxImage& a, const wxImage& b, int tolerance = 30);

// Saves the picture as <dir>/<name>.png (dir as for SaveWindowPng). Returns the path.
wxString SavePng(const wxImage& image, const wxString& name);

// Saves GrabWindow(window) as <dir>/<name>.png, dir = $FSCV_TEST_PNG_DIR or the
// system temp folder, so a person can look at what a test drew. Returns the path.
wxString SaveWindowPng(wxWindow* window, const wxString& name);
// Saves GrabWholeWindow(window) likewise.
wxString SaveWholeWindowPng(wxWindow* window, const wxString& name);

// Presses Tab (real key events) count times starting from first, and returns the
// window that held the focus after each press (nullptr when none of ours did).
std::vector<wxWindow*> TabOrderFrom(wxWindow* first, int count);

// Width of text in a control's font, in pixels.
int TextWidth(wxWindow* window, const wxString& text);

// The window's rectangle in the client coordinates of top (one of its ancestors).
wxRect RectIn(wxWindow* window, wxWindow* top);

// The smallest distance from the window to an edge of top's client area
// (negative when it runs over an edge).
int MarginInside(wxWindow* window, wxWindow* top);

// Horizontal space between left's right edge and right's left edge.
int GapBetween(wxWindow* left, wxWindow* right);

} // namespace fscv::test
