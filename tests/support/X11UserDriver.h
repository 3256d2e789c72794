#pragma once
// Drives another process's windows on the X display as a user would: finds its
// top-level windows by title, gives one the input focus (there is no window manager
// under Xvfb), and types, presses keys and clicks through the XTest extension, so
// that the toolkit sees real device events.
//
// Coordinates are the root window's unless a method says otherwise. Every wait polls
// with a deadline; nothing expects a window within a fixed time.

#include <wx/image.h>

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

typedef struct _XDisplay Display;

namespace fscv::test {

class X11UserDriver
{
public:
    using WindowId = unsigned long;
    struct Rect
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // Opens $DISPLAY; IsUsable is false without a display or without XTest.
    X11UserDriver();
    ~X11UserDriver();
    X11UserDriver(const X11UserDriver&) = delete;
    X11UserDriver& operator=(const X11UserDriver&) = delete;

    bool IsUsable() const { return m_Display != nullptr && m_HasXTest; }
    Display* GetDisplay() const { return m_Display; }
    WindowId Root() const;

    // The shown top-level windows of the process, in stacking order (bottom first).
    std::vector<WindowId> TopLevelsOf(pid_t pid) const;
    // The first shown top-level window of the process with exactly that title
    // (_NET_WM_NAME, else WM_NAME), or 0.
    WindowId FindTopLevel(pid_t pid, const std::string& title) const;
    WindowId WaitForTopLevel(pid_t pid, const std::string& title,
                             std::chrono::milliseconds timeout) const;
    // True once no shown top-level window of the process has that title.
    bool WaitUntilGone(pid_t pid, const std::string& title,
                       std::chrono::milliseconds timeout) const;
    // A shown override-redirect window of the process (a pop-up menu) whose corner is
    // near the point, or 0.
    WindowId WaitForPopupNear(pid_t pid, int x, int y, std::chrono::milliseconds timeout) const;
    std::string TitleOf(WindowId window) const;
    // An override-redirect window: a pop-up menu or a tool tip, never a dialog.
    bool IsPopup(WindowId window) const;
    Rect RectOf(WindowId window) const;
    // Every shown window below `top`, at any depth (a GL canvas has a native window
    // of its own; the toolkit draws the other controls into their top level).
    std::vector<WindowId> ChildWindows(WindowId top) const;

    // What dragging the window's corner does; true once the window has that size.
    bool Resize(WindowId window, int width, int height, std::chrono::milliseconds timeout);
    // Moves the window to the point and gives it that size (as maximising does).
    bool Place(WindowId window, Rect place, std::chrono::milliseconds timeout);
    // Raises the window and gives it the keyboard focus; false when it would not keep it.
    bool Focus(WindowId window);
    // A key by its X name ("Return", "Tab", "F10", "Down", "a"), with modifiers
    // joined by '+' ("ctrl+l", "shift+Tab", "alt+F4").
    void Press(const std::string& chord);
    void PressTimes(const std::string& chord, int count);
    // Plain text: letters, digits and the punctuation of the US keyboard.
    void Type(const std::string& text);
    // A click (button 1 left, 3 right) at a point of the root window.
    void Click(int x, int y, int button = 1);
    void ClickIn(WindowId window, int x, int y, int button = 1);
    // Moves the pointer to the point, no button held. A press that comes with the
    // pointer's entry into a window can be lost under Xvfb: move there first and
    // wait until the window has seen the motion before a Click or Drag there.
    void MovePointer(int x, int y);
    // Presses the button at from, moves the pointer to to in steps and releases it there.
    void Drag(int fromX, int fromY, int toX, int toY, int steps = 8, int button = 1);
    // What a window manager sends when the close box is clicked.
    void RequestClose(WindowId window);

    // The window's pixels as shown on the screen.
    wxImage Grab(WindowId window) const;
    // Where the window shows the picture inside the area (window coordinates; an empty
    // area is the whole window): the centre of the first place whose pixels match the
    // picture's opaque ones, each colour channel within the tolerance. The toolkit
    // greys a disabled tool's icon, so only an enabled one is found.
    bool FindPicture(WindowId window, const wxImage& picture, Rect area, int* x, int* y,
                     int tolerance = 12) const;
    bool WaitForPicture(WindowId window, const wxImage& picture, Rect area, int* x, int* y,
                        std::chrono::milliseconds timeout) const;
    // True once the window's pixels stayed the same over a few looks in a row.
    bool WaitUntilStill(WindowId window, std::chrono::milliseconds timeout) const;

    // The whole screen as a PNG (for a person to look at when a step fails).
    bool SaveScreenPng(const std::string& path) const;

private:
    void KeyOfCharacter(char c);
    void KeySym(unsigned long keysym, bool press);
    void Flush() const;

    Display* m_Display = nullptr;
    bool m_HasXTest = false;
    std::chrono::milliseconds m_KeyPause{15};
};

} // namespace fscv::test
