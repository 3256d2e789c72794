// The real program binary as a child process on the same display: it opens its main
// window, which is then closed through the window (the window manager's close
// request), and it ends with status 0 and a complete log.
#include "tests/app/mainwindow/ChildProcesses.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using fscv::test::EndedWithin;
using fscv::test::LogOf;
using fscv::test::ReadFileBytes;
using fscv::test::StartChild;
using fscv::test::TempDir;
using fscv::test::WaitFor;

namespace {

const char* const kTitle = "6230 - Trivane 1.2.5";
// Under a sanitizer on a loaded two-core machine the program takes over a minute to show
// its window; only a failing test waits this out.
constexpr std::chrono::seconds kGenerousWait{240};

// The shown top-level X window of the process with that title (any title when null), or 0.
Window FindWindowOf(Display* display, pid_t pid, const char* title)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root = DefaultRootWindow(display), parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes)
            || attributes.map_state != IsViewable)
            continue;
        if (title != nullptr) {
            char* name = nullptr;
            if (!XFetchName(display, children[i], &name) || name == nullptr)
                continue;
            const bool titled = std::strcmp(name, title) == 0;
            XFree(name);
            if (!titled)
                continue;
        }
        if (pidAtom == None)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &remaining, &data)
                == Success
            && data != nullptr) {
            if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
                found = children[i];
            XFree(data);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// What a window manager sends when the user clicks the close box.
void SendCloseRequest(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Starts the program with its home folder there.
pid_t StartProgramIn(const std::string& homeFolder)
{
    return StartChild(FSCV_PROGRAM_PATH, {}, "VEXA_HOME_PATH", homeFolder);
}

} // namespace

TEST(Program, OpensItsMainWindowAndEndsCleanlyWhenTheWindowIsClosed)
{
    TempDir home;
    const pid_t child = StartProgramIn(home.Path());
    ASSERT_GE(child, 0);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window window = 0;
    const bool opened = WaitFor(
        [&] { return (window = FindWindowOf(display, child, kTitle)) != 0; }, kGenerousWait);
    int status = 0;
    if (!opened) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        XCloseDisplay(display);
        FAIL() << "the program's window did not appear";
    }
    // The window shows before the program finishes starting; wait until the log says so.
    EXPECT_TRUE(
        WaitFor([&] { return LogOf(home.Path()).find("Started Logging") != std::string::npos; },
                kGenerousWait));
    SendCloseRequest(display, window);

    const std::optional<int> ended = EndedWithin(child, kGenerousWait);
    XCloseDisplay(display);
    ASSERT_TRUE(ended) << "the program did not end after its window was closed";
    ASSERT_TRUE(WIFEXITED(*ended)) << *ended;
    EXPECT_EQ(WEXITSTATUS(*ended), 0);
    const std::string log = LogOf(home.Path());
    EXPECT_NE(log.find(": Started Logging\n"), std::string::npos) << log;
    EXPECT_GE(log.size(), std::strlen(": Stopped Logging\n"));
    EXPECT_EQ(log.substr(log.size() - std::strlen(": Stopped Logging\n")), ": Stopped Logging\n")
        << log;
    EXPECT_FALSE(ReadFileBytes(home.File("preferences.db3")).empty());
}

TEST(Program, EndsLikeAClosedWindowOnSigterm)
{
    TempDir home;
    const pid_t child = StartProgramIn(home.Path());
    ASSERT_GE(child, 0);
    const bool started =
        WaitFor([&] { return LogOf(home.Path()).find("Started Logging") != std::string::npos; },
                kGenerousWait);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // The signal handler is installed once the window is up.
    EXPECT_TRUE(
        started
        && WaitFor([&] { return FindWindowOf(display, child, kTitle) != 0; }, kGenerousWait));
    XCloseDisplay(display);
    kill(child, SIGTERM);
    const std::optional<int> ended = EndedWithin(child, kGenerousWait);
    ASSERT_TRUE(ended) << "the program did not end on SIGTERM";
    ASSERT_TRUE(WIFEXITED(*ended)) << *ended;
    EXPECT_EQ(WEXITSTATUS(*ended), 0);
    const std::string log = LogOf(home.Path());
    EXPECT_NE(log.find("Stopped Logging"), std::string::npos) << log;
}

TEST(Program, PreferenceFileThatCannotBeMadeEndsTheStartWithAFailureStatus)
{
    // Nothing can be created under /proc, not even by root.
    const pid_t child = StartProgramIn("/proc/self/fdinfo");
    ASSERT_GE(child, 0);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // The message box is the only window the program shows then.
    Window box = 0;
    const bool shown =
        WaitFor([&] { return (box = FindWindowOf(display, child, nullptr)) != 0; }, kGenerousWait);
    if (shown)
        SendCloseRequest(display, box);
    const std::optional<int> ended = EndedWithin(child, kGenerousWait);
    XCloseDisplay(display);
    EXPECT_TRUE(shown) << "no shutting-down message";
    ASSERT_TRUE(ended) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(*ended)) << *ended;
    EXPECT_NE(WEXITSTATUS(*ended), 0);
}
