// The real program as a child process with a fresh home folder on the current X display,
// driven from outside as a user would drive it (File > Connect, the port typed into the
// dialog, the Continuous tool, its file dialog answered). Shared by the tools that
// measure the running program.
#pragma once

#include "app/mainwindow/CommandIcons.h"
#include "tests/app/mainwindow/ChildProcesses.h"
#include "tests/support/X11UserDriver.h"

#include <wx/image.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fscv::test {

class DrivenProgram
{
public:
    static constexpr const char* kTitle = "6230 - Trivane 1.2.5";
    static constexpr std::chrono::seconds kStep{120}; // one step of the program on a loaded machine

    DrivenProgram(const char* program, const std::string& home)
        : m_pid(StartChild(program, {}, "VEXA_HOME_PATH", home)),
          m_home(home)
    {}
    ~DrivenProgram()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    DrivenProgram(const DrivenProgram&) = delete;
    DrivenProgram& operator=(const DrivenProgram&) = delete;

    pid_t Pid() const { return m_pid; }
    // The screen as a PNG in the folder (none: nothing).
    void SaveScreen(const std::string& folder, const std::string& name)
    {
        if (!folder.empty())
            m_x.SaveScreenPng(folder + "/" + name + ".png");
    }

    bool WaitForStart()
    {
        if (!m_x.IsUsable())
            return Fail("no X display with the XTest extension");
        m_main = m_x.WaitForTopLevel(m_pid, kTitle, kStep);
        if (m_main == 0)
            return Fail("the main window did not show");
        if (!WaitFor([&] { return LogOf(m_home).find("Started Logging") != std::string::npos; },
                     kStep))
            return Fail("the program did not finish starting");
        // As large as the screen, so that every tool shows.
        const X11UserDriver::Rect screen = m_x.RectOf(m_x.Root());
        m_x.Place(m_main, {0, 0, screen.width, screen.height - 40}, kStep);
        return m_x.WaitUntilStill(m_main, kStep) || Fail("the main window does not settle");
    }

    // File > Connect, the port typed into the dialog's first field, OK.
    bool Connect(const std::string& port)
    {
        if (!m_x.Focus(m_main))
            return Fail("no focus for the main window");
        m_x.Press("F10");
        const X11UserDriver::Rect frame = m_x.RectOf(m_main);
        if (m_x.WaitForPopupNear(m_pid, frame.x, frame.y + 25, kStep) == 0)
            return Fail("the File menu did not open");
        m_x.PressTimes("Down", 1); // Connect
        m_x.Press("Return");
        const X11UserDriver::WindowId dialog =
            m_x.WaitForTopLevel(m_pid, "New IO Connection", kStep);
        if (dialog == 0 || !m_x.WaitUntilStill(dialog, kStep) || !m_x.Focus(dialog))
            return Fail("no connection dialog");
        m_x.Press("ctrl+a");
        m_x.Type(port);
        m_x.Press("Return");
        return ToolShows(CommandIcon::Record) || Fail("the program did not connect");
    }

    // The Continuous tool. Its file dialog stays open `dialogTime`; then, with an empty
    // `recordPath`, it is cancelled, so the sweeps are not recorded; otherwise the path
    // (a new file) is typed into it and the sweeps are recorded there.
    bool StartContinuous(std::chrono::seconds dialogTime, const std::string& recordPath = {})
    {
        int x = 0, y = 0;
        if (!m_x.WaitForPicture(m_main, wxImage(CommandIconXpm(CommandIcon::Continuous)),
                                ToolbarArea(), &x, &y, kStep))
            return Fail("no Continuous tool");
        m_x.ClickIn(m_main, x, y);
        X11UserDriver::WindowId dialog = 0;
        WaitFor(
            [&] {
                for (X11UserDriver::WindowId window : m_x.TopLevelsOf(m_pid))
                    if (window != m_main && !m_x.IsPopup(window))
                        dialog = window;
                return dialog != 0;
            },
            kStep);
        if (dialog == 0)
            return Fail("no file dialog");
        std::this_thread::sleep_for(dialogTime);
        const auto gone = [&] {
            for (X11UserDriver::WindowId window : m_x.TopLevelsOf(m_pid))
                if (window == dialog)
                    return false;
            return true;
        };
        // A dialog larger than a small screen may not take the focus at the first try:
        // each answer is given a while to close it before the next one goes.
        const bool closed = WaitFor(
            [&] {
                if (gone())
                    return true;
                m_x.WaitUntilStill(dialog, std::chrono::seconds(10));
                m_x.Focus(dialog);
                if (recordPath.empty()) {
                    m_x.Press("Escape");
                } else {
                    // The name field has the focus; a whole path there chooses the folder too.
                    m_x.Press("ctrl+a");
                    m_x.Type(recordPath);
                    m_x.Press("Return");
                }
                return WaitFor(gone, std::chrono::seconds(3));
            },
            kStep);
        if (!closed)
            return Fail("the file dialog stays");
        return recordPath.empty() || ToolShows(CommandIcon::Stop)
            || Fail("the program does not record");
    }

private:
    static bool Fail(const char* what)
    {
        std::fprintf(stderr, "driven program: %s\n", what);
        return false;
    }
    bool ToolShows(CommandIcon icon)
    {
        int x = 0, y = 0;
        return m_x.WaitForPicture(m_main, wxImage(CommandIconXpm(icon)), ToolbarArea(), &x, &y,
                                  kStep);
    }
    X11UserDriver::Rect ToolbarArea() { return {0, 0, m_x.RectOf(m_main).width, 90}; }

    pid_t m_pid;
    std::string m_home;
    X11UserDriver m_x;
    X11UserDriver::WindowId m_main = 0;
};

} // namespace fscv::test
