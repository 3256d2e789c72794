/*
 * Finds the windows of another process on the X display, sends them keyboard and pointer input,
 * and reads their pixels back from the screen. Everything goes over the one connection the
 * constructor opens, and the methods use it without checking it, so IsUsable must have returned
 * true first. Keys go to whichever window holds the input focus, not to a named one, so Focus
 * comes before Press or Type. Input is synced to the server and followed by a short pause before
 * the next step. Since the other process may close a window at any moment, a failed look becomes a
 * zero id, a zero rectangle or an empty image, and the waits simply look again.
 */
#include "tests/support/X11UserDriver.h"

#include "tests/support/WaitUntil.h"

#include <wx/image.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace fscv::test {

namespace {

// Ignores the errors of windows that vanish while they are looked at.
int IgnoreErrors(Display*, XErrorEvent*)
{
    // Xlib disregards this value. What matters is that the handler returns at all, since the
    // default one ends the process; the failed call then reports it through its own result.
    return 0;
}

// Reads a property holding a single number, such as a process id. The value is written only when
// the result is true.
bool PropertyCardinal(Display* display, Window window, Atom property, unsigned long* value)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &remaining, &data)
            == Success
        && data != nullptr) {
        // Xlib hands out format 32 items as C longs, even where a long has 64 bits, hence the cast
        // to unsigned long. A property of another type comes back with zero items and is refused
        // here.
        if (items == 1 && format == 32) {
            *value = *reinterpret_cast<unsigned long*>(data);
            found = true;
        }
        XFree(data);
    }
    return found;
}

// Names match exactly and in lower case, and stand for the left-hand key; "Ctrl" gives NoSymbol.
unsigned long ModifierKeysym(const std::string& name)
{
    if (name == "ctrl")
        return XK_Control_L;
    if (name == "shift")
        return XK_Shift_L;
    if (name == "alt")
        return XK_Alt_L;
    return NoSymbol;
}

} // namespace

X11UserDriver::X11UserDriver()
{
    m_Display = XOpenDisplay(nullptr);
    if (m_Display == nullptr)
        return;
    // The handler belongs to the whole process, not to this connection, and stays installed after
    // the driver is destroyed.
    XSetErrorHandler(IgnoreErrors);
    int event = 0, error = 0, major = 0, minor = 0;
    m_HasXTest = XTestQueryExtension(m_Display, &event, &error, &major, &minor) == True;
}

X11UserDriver::~X11UserDriver()
{
    if (m_Display != nullptr)
        XCloseDisplay(m_Display);
}

X11UserDriver::WindowId X11UserDriver::Root() const
{
    return DefaultRootWindow(m_Display);
}

void X11UserDriver::Flush() const
{
    // XSync waits until the server has processed the requests, where XFlush would only send them,
    // so the pauses that follow a Flush start after the input has been taken. False keeps the
    // events already queued.
    XSync(m_Display, False);
}

// Looks only at direct children of the root, which is where an application's top levels are when
// no window manager wraps them in frames. XQueryTree lists them bottom first, and that order is
// kept.
std::vector<X11UserDriver::WindowId> X11UserDriver::TopLevelsOf(pid_t pid) const
{
    std::vector<WindowId> found;
    const Atom pidAtom = XInternAtom(m_Display, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(m_Display), parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_Display, root, &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        unsigned long owner = 0;
        // A window that vanished after the query fails the first test and is skipped. The owner is
        // read only for windows that are really shown.
        if (XGetWindowAttributes(m_Display, children[i], &attributes)
            && attributes.map_state == IsViewable
            && PropertyCardinal(m_Display, children[i], pidAtom, &owner) && pid_t(owner) == pid)
            found.push_back(children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

std::string X11UserDriver::TitleOf(WindowId window) const
{
    const Atom netName = XInternAtom(m_Display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_Display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so up to 4096 bytes of title are read. Without the property
    // data stays null and the older WM_NAME is tried below.
    if (XGetWindowProperty(m_Display, window, netName, 0, 1024, False, utf8, &type, &format, &items,
                           &remaining, &data)
            == Success
        && data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(m_Display, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

X11UserDriver::WindowId X11UserDriver::FindTopLevel(pid_t pid, const std::string& title) const
{
    for (WindowId window : TopLevelsOf(pid))
        if (TitleOf(window) == title)
            return window;
    return 0;
}

X11UserDriver::WindowId X11UserDriver::WaitForTopLevel(pid_t pid, const std::string& title,
                                                       std::chrono::milliseconds timeout) const
{
    WindowId window = 0;
    // The assignment inside the condition keeps the result of the latest look, so after a timeout
    // the window is 0.
    WaitFor([&] { return (window = FindTopLevel(pid, title)) != 0; }, timeout);
    return window;
}

bool X11UserDriver::WaitUntilGone(pid_t pid, const std::string& title,
                                  std::chrono::milliseconds timeout) const
{
    // This is also true at once when the window has not appeared yet, so wait for it to show
    // before waiting for it to go.
    return WaitFor([&] { return FindTopLevel(pid, title) == 0; }, timeout);
}

X11UserDriver::WindowId X11UserDriver::WaitForPopupNear(pid_t pid, int x, int y,
                                                        std::chrono::milliseconds timeout) const
{
    constexpr int kNear = 40;
    WindowId popup = 0;
    WaitFor(
        [&] {
            for (WindowId window : TopLevelsOf(pid)) {
                if (!IsPopup(window))
                    continue;
                const Rect rect = RectOf(window);
                // The distance is tested on each axis by itself: for x = 100 a left edge from 61
                // to 139 is near. The width test drops one-pixel windows and the zero rectangle of
                // a window that has just vanished, which would otherwise match a point near the
                // screen's corner.
                if (std::abs(rect.x - x) < kNear && std::abs(rect.y - y) < kNear
                    && rect.width > 1) {
                    popup = window;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return popup;
}

bool X11UserDriver::IsPopup(WindowId window) const
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_Display, window, &attributes) && attributes.override_redirect;
}

bool X11UserDriver::Resize(WindowId window, int width, int height,
                           std::chrono::milliseconds timeout)
{
    // Both sizes must be positive. The server refuses a zero size, the error is swallowed, and the
    // wait below runs to its deadline.
    XResizeWindow(m_Display, window, unsigned(width), unsigned(height));
    Flush();
    return WaitFor(
        [&] {
            const Rect rect = RectOf(window);
            return rect.width == width && rect.height == height;
        },
        timeout);
}

bool X11UserDriver::Place(WindowId window, Rect place, std::chrono::milliseconds timeout)
{
    // The position is relative to the window's parent, while RectOf below answers in root
    // coordinates. The two agree for a top level that sits directly in the root and has no border.
    XMoveResizeWindow(m_Display, window, place.x, place.y, unsigned(place.width),
                      unsigned(place.height));
    Flush();
    return WaitFor(
        [&] {
            const Rect rect = RectOf(window);
            return rect.x == place.x && rect.y == place.y && rect.width == place.width
                && rect.height == place.height;
        },
        timeout);
}

X11UserDriver::Rect X11UserDriver::RectOf(WindowId window) const
{
    Rect rect;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_Display, window, &attributes))
        return rect;
    Window child = 0;
    // The attributes give a position relative to the parent, so the window's own origin is
    // translated to the root instead. A window that is gone has already returned the zero
    // rectangle.
    XTranslateCoordinates(m_Display, window, DefaultRootWindow(m_Display), 0, 0, &rect.x, &rect.y,
                          &child);
    rect.width = attributes.width;
    rect.height = attributes.height;
    return rect;
}

std::vector<X11UserDriver::WindowId> X11UserDriver::ChildWindows(WindowId top) const
{
    std::vector<WindowId> found;
    // Walks the tree with a stack instead of recursion. The top itself is not part of the result,
    // and a hidden window is not descended into, because nothing below it can be on the screen.
    std::vector<WindowId> pending{top};
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_Display, window, &root, &parent, &children, &count))
            continue;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_Display, children[i], &attributes)
                && attributes.map_state == IsViewable) {
                found.push_back(children[i]);
                pending.push_back(children[i]);
            }
        }
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

bool X11UserDriver::Focus(WindowId window)
{
    XRaiseWindow(m_Display, window);
    // The toolkit may move the focus itself while a window is being shown: set it until
    // it stays, then give the toolkit a moment to take in the focus change.
    const bool focused = WaitFor(
        [&] {
            // Setting the focus on a window that is not viewable yet is an error, which is
            // ignored, so the next round tries again. The check comes 100 ms later to catch a
            // focus the toolkit has moved away, and it wants this very window: focus in a child
            // counts as not held.
            XSetInputFocus(m_Display, window, RevertToParent, CurrentTime);
            Flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Window holder = 0;
            int revert = 0;
            XGetInputFocus(m_Display, &holder, &revert);
            return holder == window;
        },
        std::chrono::milliseconds(10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return focused;
}

// Sends one half of a keystroke; a press needs its release, or the server keeps the key down. Only
// the key is looked up, not its shift level, so on a US keyboard "A" and "a" are the same key and
// a capital needs "shift+a". A keysym without a key sends nothing.
void X11UserDriver::KeySym(unsigned long keysym, bool press)
{
    const KeyCode code = XKeysymToKeycode(m_Display, keysym);
    if (code == 0)
        return;
    XTestFakeKeyEvent(m_Display, code, press ? True : False, CurrentTime);
    Flush();
    std::this_thread::sleep_for(m_KeyPause);
}

// The last part is the key and the parts before it are modifiers: "ctrl+shift+Tab" presses
// Control, Shift and Tab, then releases Tab, Shift and Control. As '+' separates the parts, the
// plus key has to be given by its X name, "plus".
void X11UserDriver::Press(const std::string& chord)
{
    std::vector<std::string> parts;
    std::stringstream stream(chord);
    for (std::string part; std::getline(stream, part, '+');)
        parts.push_back(part);
    if (parts.empty())
        return;
    std::vector<unsigned long> modifiers;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        modifiers.push_back(ModifierKeysym(parts[i]));
    const unsigned long key = XStringToKeysym(parts.back().c_str());
    for (unsigned long modifier : modifiers)
        KeySym(modifier, true);
    KeySym(key, true);
    KeySym(key, false);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        KeySym(*modifier, false);
}

void X11UserDriver::PressTimes(const std::string& chord, int count)
{
    for (int i = 0; i < count; ++i)
        Press(chord);
}

void X11UserDriver::KeyOfCharacter(char c)
{
    // Printable ASCII keysyms are the character codes.
    const unsigned long keysym = static_cast<unsigned char>(c);
    const KeyCode code = XKeysymToKeycode(m_Display, keysym);
    if (code == 0)
        return;
    // Compares with what the key gives unshifted. For 'A' the key gives 'a', so Shift is held
    // around it; for '1' they are equal and no Shift is sent. At a pause of 15 ms a plain
    // character takes one pause and a shifted one three, 45 ms.
    const bool shifted = XkbKeycodeToKeysym(m_Display, code, 0, 0) != keysym;
    if (shifted)
        KeySym(XK_Shift_L, true);
    XTestFakeKeyEvent(m_Display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_Display, code, False, CurrentTime);
    Flush();
    std::this_thread::sleep_for(m_KeyPause);
    if (shifted)
        KeySym(XK_Shift_L, false);
}

void X11UserDriver::Type(const std::string& text)
{
    for (char c : text)
        KeyOfCharacter(c);
}

void X11UserDriver::Click(int x, int y, int button)
{
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent(m_Display, -1, x, y, CurrentTime);
    Flush();
    // The longer pause, 60 ms at the default, lets the window handle the pointer's arrival before
    // the button goes down.
    std::this_thread::sleep_for(m_KeyPause * 4);
    XTestFakeButtonEvent(m_Display, unsigned(button), True, CurrentTime);
    Flush();
    std::this_thread::sleep_for(m_KeyPause);
    XTestFakeButtonEvent(m_Display, unsigned(button), False, CurrentTime);
    Flush();
    std::this_thread::sleep_for(m_KeyPause);
}

void X11UserDriver::MovePointer(int x, int y)
{
    XTestFakeMotionEvent(m_Display, -1, x, y, CurrentTime);
    Flush();
    std::this_thread::sleep_for(m_KeyPause);
}

void X11UserDriver::Drag(int fromX, int fromY, int toX, int toY, int steps, int button)
{
    MovePointer(fromX, fromY);
    XTestFakeButtonEvent(m_Display, unsigned(button), True, CurrentTime);
    Flush();
    std::this_thread::sleep_for(m_KeyPause);
    // Keeps the division below from dividing by zero.
    steps = std::max(steps, 1);
    // Multiplying before dividing makes the last step land exactly on the target: from 0 to 10 in
    // 8 steps the pointer goes to 1, 2, 3, 5, 6, 7, 8, 10.
    for (int i = 1; i <= steps; ++i)
        MovePointer(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    XTestFakeButtonEvent(m_Display, unsigned(button), False, CurrentTime);
    Flush();
    std::this_thread::sleep_for(m_KeyPause);
}

void X11UserDriver::ClickIn(WindowId window, int x, int y, int button)
{
    // Looked up at each click, so the point stays right after the window has moved.
    const Rect rect = RectOf(window);
    Click(rect.x + x, rect.y + y, button);
}

void X11UserDriver::RequestClose(WindowId window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_Display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_Display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window. It is only a request: the program may ask the user first or stay open, so follow it
    // with WaitUntilGone.
    XSendEvent(m_Display, window, False, NoEventMask, &event);
    Flush();
}

wxImage X11UserDriver::Grab(WindowId window) const
{
    const Rect rect = RectOf(window);
    if (rect.width <= 0 || rect.height <= 0)
        return wxImage();
    // The picture is cut out of the root window, so whatever lies over the window is in it too.
    // The rectangle must be wholly on the screen; otherwise the server refuses it and the result
    // is an empty image.
    XImage* shot = XGetImage(m_Display, DefaultRootWindow(m_Display), rect.x, rect.y,
                             unsigned(rect.width), unsigned(rect.height), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return wxImage();
    wxImage image(rect.width, rect.height);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x) {
            // Takes the pixel as 0xRRGGBB, as on a 24-bit display: 0x336699 becomes 51, 102, 153.
            const unsigned long pixel = XGetPixel(shot, x, y);
            *rgb++ = (pixel >> 16) & 0xFF;
            *rgb++ = (pixel >> 8) & 0xFF;
            *rgb++ = pixel & 0xFF;
        }
    XDestroyImage(shot);
    return image;
}

bool X11UserDriver::FindPicture(WindowId window, const wxImage& picture, Rect area, int* x, int* y,
                                int tolerance) const
{
    // One grab serves the whole search, so every position is compared with the same moment.
    const wxImage shown = Grab(window);
    if (!shown.IsOk() || !picture.IsOk())
        return false;
    if (area.width <= 0 || area.height <= 0)
        area = Rect{0, 0, shown.GetWidth(), shown.GetHeight()};
    const int width = picture.GetWidth(), height = picture.GetHeight();
    struct Point
    {
        int x, y;
        unsigned char r, g, b;
    };
    // Only fully opaque pixels are compared, as a half-transparent one is blended with a
    // background the picture does not know. They are gathered once, which keeps the mask and alpha
    // tests out of the search loops.
    std::vector<Point> opaque;
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            const bool masked = picture.HasMask() && picture.IsTransparent(px, py);
            const bool clear = picture.HasAlpha() && picture.GetAlpha(px, py) < 255;
            if (!masked && !clear)
                opaque.push_back({px, py, picture.GetRed(px, py), picture.GetGreen(px, py),
                                  picture.GetBlue(px, py)});
        }
    // With nothing to compare, the first position would count as a match.
    if (opaque.empty())
        return false;
    // The last left edge at which the picture still fits, inclusive: an area from 10 with width
    // 100 in a window 200 wide, and a picture 16 wide, give 110 - 16 = 94. A picture larger than
    // the area leaves the loops without a round.
    const int right = std::min(area.x + area.width, shown.GetWidth()) - width;
    const int bottom = std::min(area.y + area.height, shown.GetHeight()) - height;
    const unsigned char* data = shown.GetData();
    const int stride = shown.GetWidth() * 3;
    for (int top = std::max(area.y, 0); top <= bottom; ++top)
        for (int left = std::max(area.x, 0); left <= right; ++left) {
            bool same = true;
            for (const Point& point : opaque) {
                const unsigned char* pixel = data + (top + point.y) * stride + (left + point.x) * 3;
                if (std::abs(pixel[0] - point.r) > tolerance
                    || std::abs(pixel[1] - point.g) > tolerance
                    || std::abs(pixel[2] - point.b) > tolerance) {
                    same = false;
                    break;
                }
            }
            // The centre is in window coordinates, as ClickIn takes them: left 94 and width 16
            // give x = 102. Without a match x and y stay untouched.
            if (same) {
                *x = left + width / 2;
                *y = top + height / 2;
                return true;
            }
        }
    return false;
}

bool X11UserDriver::WaitForPicture(WindowId window, const wxImage& picture, Rect area, int* x,
                                   int* y, std::chrono::milliseconds timeout) const
{
    // Each look grabs the window afresh and uses the default tolerance.
    return WaitFor([&] { return FindPicture(window, picture, area, x, y); }, timeout);
}

bool X11UserDriver::WaitUntilStill(WindowId window, std::chrono::milliseconds timeout) const
{
    constexpr int kLooks = 3;
    wxImage last = Grab(window);
    int same = 0;
    return WaitFor(
        [&] {
            // Spaces the looks apart, so three equal ones in a row mean about 450 ms without a
            // change.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            wxImage now = Grab(window);
            const bool unchanged = now.IsOk() && last.IsOk() && now.GetWidth() == last.GetWidth()
                                && now.GetHeight() == last.GetHeight()
                                && std::memcmp(now.GetData(), last.GetData(),
                                               size_t(now.GetWidth()) * now.GetHeight() * 3)
                                       == 0;
            // One differing look starts the count over, and so does a failed grab, so a window
            // that has vanished does not pass as still.
            same = unchanged ? same + 1 : 0;
            last = now;
            return same >= kLooks;
        },
        timeout);
}

bool X11UserDriver::SaveScreenPng(const std::string& path) const
{
    const Window root = DefaultRootWindow(m_Display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_Display, root, &attributes))
        return false;
    XImage* shot = XGetImage(m_Display, root, 0, 0, unsigned(attributes.width),
                             unsigned(attributes.height), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return false;
    wxImage image(attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
    // Frees the pixel data along with the structure, so it comes after the copying.
    XDestroyImage(shot);
    // Saving needs a registered PNG handler, which a program that has not set up wx's image
    // handlers lacks; they are added only when it is missing.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

} // namespace fscv::test
