// A user's day with the real program binary, driven from outside as a person would:
// keys and clicks through the X server into a child process with a fresh home folder.
// The simulated instrument runs in this process on a pty whose name is typed into the
// Connect dialog. The day: connect, set the gain and the sweep period on the floating
// "Sweep Settings" pane, record a continuous run with a lost cycle id and an
// annotation typed in the annotation dialog, stop, disconnect, open the recording for
// review, play it back, export it as tab-separated and Tarheel files, save and load a
// session, and quit through File > Exit. Then the files, the experiment database, the
// preferences and the log are checked.
//
// There is no window manager under Xvfb: the driver gives the focus to each window
// itself. Menus are walked with F10 and the arrow keys, tools are found by their icons,
// dialogs by their titles.

#include "app/ApplicationStartup.h"
#include "app/mainwindow/CommandIcons.h"
#include "app/mainwindow/SessionFile.h"
#include "storage/database/ExperimentDatabase.h"
#include "storage/database/PreferencesDatabase.h"
#include "storage/database/UserPreferencesTable.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/app/mainwindow/ChildProcesses.h"
#include "tests/app/mainwindow/RecordedFrames.h"
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TempDir.h"
#include "tests/support/X11UserDriver.h"
#include "voltammetry/SweepFrame.h"
#include "voltammetry/k6230.h"

#include <gtest/gtest.h>

#include <iostream>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

constexpr int kSamples = 818; // the instrument's default Setup
constexpr const char* kGain = "88400";
constexpr double kGainValue = 88400.0;
constexpr const char* kPeriod = "120.0";
constexpr double kPeriodMs = 120.0;
constexpr const char* kComment = "drug in";
constexpr auto kLong = 240s; // a step on a loaded machine, under a sanitizer

// The menus as F10 opens them: the File menu's items from the top, separators skipped.
constexpr int kConnectItem = 1;
constexpr int kDisconnectItem = 2;
constexpr int kSaveItem = 3;
constexpr int kOpenItem = 5;
constexpr int kSaveSessionItem = 7;
constexpr int kLoadSessionItem = 8;
constexpr int kExportTarheelItem = 9;
constexpr int kExitItem = 12;
// Settings is the fourth menu while connected (FSCV is enabled); CV Settings its second item.
constexpr int kSettingsMenu = 3;
constexpr int kCvSettingsItem = 2;

// Places on the "Sweep Settings" pane once it is made large enough to show them all.
struct Spot
{
    int x, y;
};
constexpr int kPaneWidth = 360;
constexpr int kPaneHeight = 560;
constexpr Spot kGainField{137, 103};
constexpr Spot kGainSetButton{254, 103};
constexpr Spot kPeriodField{186, 275};
constexpr Spot kSetupButton{180, 309};

uint64_t FileSize(const std::string& path)
{
    struct stat info
    {};
    return stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

uint64_t RecordsIn(const std::string& path)
{
    const uint64_t header = 1024 + 4 * kSamples;
    const uint64_t size = FileSize(path);
    return size > header ? (size - header) / FSCV_BinaryFile::RecordSize(kSamples) : 0;
}

using fscv::test::CheckRecordsAgainstFrames;

wxImage IconPicture(CommandIcon icon)
{
    return wxImage(CommandIconXpm(icon));
}

// The program as a child process with its home folder, seen and driven through X.
class OutsideProgram
{
public:
    explicit OutsideProgram(const std::string& home)
    {
        m_Pid = StartChild(FSCV_PROGRAM_PATH, {}, "VEXA_HOME_PATH", home);
    }
    ~OutsideProgram()
    {
        if (m_Pid > 0 && !m_Ended) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, &m_Status, 0);
        }
    }
    pid_t Pid() const { return m_Pid; }
    bool WaitForExit(std::chrono::milliseconds timeout)
    {
        m_Ended = WaitFor([this] { return waitpid(m_Pid, &m_Status, WNOHANG) == m_Pid; }, timeout);
        return m_Ended;
    }
    int Status() const { return m_Status; }

private:
    pid_t m_Pid = -1;
    bool m_Ended = false;
    int m_Status = 0;
};

class UserDayOutside : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        ASSERT_TRUE(x.IsUsable()) << "no X display with the XTest extension";
        ASSERT_GT(program.Pid(), 0);
        main = x.WaitForTopLevel(program.Pid(), "6230 - Trivane 1.2.5", kLong);
        ASSERT_NE(main, 0u) << Shot("start");
        // The window shows before the start-up has finished; the log says when it has.
        ASSERT_TRUE(
            WaitFor([&] { return LogOf(home.Path()).find("Started Logging") != std::string::npos; },
                    kLong));
        // The window as large as the screen, so that every tool shows (at its first
        // size the last tools go behind the toolbar's overflow arrow).
        const X11UserDriver::Rect screen = x.RectOf(x.Root());
        ASSERT_TRUE(x.Place(main, {0, 0, screen.width, screen.height - 40}, kLong));
        ASSERT_TRUE(x.WaitUntilStill(main, kLong));
    }
    void TearDown() override
    {
        if (HasFailure()) {
            Shot("failed");
            std::cerr << "The program's log:\n" << LogOf(home.Path());
        }
    }

    // Saves the screen in $FSCV_TEST_PNG_DIR (else the temp folder), where it stays after
    // the test; returns a line for the failure text.
    std::string Shot(const std::string& name)
    {
        const char* folder = std::getenv("FSCV_TEST_PNG_DIR");
        const std::string path = std::string(folder != nullptr ? folder : P_tmpdir)
                               + "/user-day-outside-" + name + ".png";
        x.SaveScreenPng(path);
        return " (screen: " + path + ")";
    }

    // A window of the program other than the main window and its pop-ups.
    X11UserDriver::WindowId WaitForDialog(std::string* title)
    {
        X11UserDriver::WindowId found = 0;
        WaitFor(
            [&] {
                for (X11UserDriver::WindowId window : x.TopLevelsOf(program.Pid())) {
                    if (window != main && !x.IsPopup(window)) {
                        found = window;
                        return true;
                    }
                }
                return false;
            },
            kLong);
        if (found != 0 && title != nullptr)
            *title = x.TitleOf(found);
        // Typing starts once the dialog is drawn and its first field has the focus. On a
        // loaded machine a dialog can stay still for a while with only its frame and
        // buttons drawn, and keys sent then are lost: wait for its text too.
        if (found != 0) {
            WaitFor([&] { return ShowsTextInItsUpperHalf(found); }, kLong);
            x.WaitUntilStill(found, kLong);
        }
        return found;
    }
    // Labels, tabs and fields' text are dark; a dialog's empty frame and background are not.
    bool ShowsTextInItsUpperHalf(X11UserDriver::WindowId window)
    {
        const wxImage picture = x.Grab(window);
        if (!picture.IsOk())
            return false;
        constexpr unsigned char kDark = 80;
        for (int row = 0; row < picture.GetHeight() / 2; ++row)
            for (int column = 0; column < picture.GetWidth(); ++column)
                if (picture.GetRed(column, row) < kDark && picture.GetGreen(column, row) < kDark
                    && picture.GetBlue(column, row) < kDark)
                    return true;
        return false;
    }
    bool WaitUntilOnlyMain()
    {
        return WaitFor(
            [&] {
                for (X11UserDriver::WindowId window : x.TopLevelsOf(program.Pid()))
                    if (window != main && !x.IsPopup(window))
                        return false;
                return true;
            },
            kLong);
    }

    // F10 opens the menu bar's first menu; Right moves to the next enabled menu and
    // Down to the next enabled item.
    void ChooseMenuItem(int menu, int item)
    {
        ASSERT_TRUE(x.Focus(main));
        x.Press("F10");
        // The File menu drops below its title at the window's top left.
        const X11UserDriver::Rect frame = x.RectOf(main);
        ASSERT_NE(x.WaitForPopupNear(program.Pid(), frame.x, frame.y + 25, kLong), 0u)
            << Shot("no-menu");
        x.PressTimes("Right", menu);
        x.PressTimes("Down", item);
        x.Press("Return");
    }
    void ChooseFileItem(int item) { ChooseMenuItem(0, item); }

    // The save dialog shows the name field focused: the whole path replaces the name.
    void AnswerSaveDialog(const std::string& path)
    {
        std::string title;
        const X11UserDriver::WindowId dialog = WaitForDialog(&title);
        ASSERT_NE(dialog, 0u) << Shot("no-save-dialog");
        ASSERT_TRUE(x.Focus(dialog));
        x.Press("ctrl+a");
        x.Type(path);
        x.Press("Return");
        ASSERT_TRUE(WaitUntilOnlyMain()) << title << Shot("save-dialog-stays");
    }
    // The open dialog takes a typed path after Ctrl+L. Its location field may be showing
    // a list of completions, which the first Enter only closes: Enter is pressed again
    // for as long as the dialog stays.
    void AnswerOpenDialog(const std::string& path)
    {
        std::string title;
        const X11UserDriver::WindowId dialog = WaitForDialog(&title);
        ASSERT_NE(dialog, 0u) << Shot("no-open-dialog");
        ASSERT_TRUE(x.Focus(dialog));
        x.Press("ctrl+l");
        x.Type(path);
        // Each Enter is given a while to close the dialog before the next one goes.
        const bool closed = WaitFor(
            [&] {
                if (!IsShown(dialog))
                    return true;
                x.Focus(dialog);
                x.Press("Return");
                return WaitFor([&] { return !IsShown(dialog); }, 3s);
            },
            kLong);
        ASSERT_TRUE(closed) << title << Shot("open-dialog-stays");
        ASSERT_TRUE(WaitUntilOnlyMain()) << title << Shot("open-dialog-stays");
    }
    bool IsShown(X11UserDriver::WindowId window)
    {
        const std::vector<X11UserDriver::WindowId> shown = x.TopLevelsOf(program.Pid());
        return std::find(shown.begin(), shown.end(), window) != shown.end();
    }

    // Clicks the enabled tool with that icon; false when none shows within the wait.
    bool ClickTool(CommandIcon icon, std::chrono::milliseconds timeout = kLong)
    {
        int toolX = 0, toolY = 0;
        if (!x.WaitForPicture(main, IconPicture(icon), ToolbarArea(), &toolX, &toolY, timeout))
            return false;
        x.ClickIn(main, toolX, toolY);
        return true;
    }
    bool ToolShows(CommandIcon icon)
    {
        int toolX = 0, toolY = 0;
        return x.FindPicture(main, IconPicture(icon), ToolbarArea(), &toolX, &toolY);
    }
    X11UserDriver::Rect ToolbarArea() { return {0, 0, x.RectOf(main).width, 90}; }

    TempDir home;
    TempDir data;
    PtyPair pty;
    InstrumentSimulator simulator{pty};
    X11UserDriver x;
    OutsideProgram program{home.Path()};
    X11UserDriver::WindowId main = 0;
};

} // namespace

TEST_F(UserDayOutside, RecordReviewExportSessionAndQuitThroughKeysAndClicks)
{
    // File > Connect: the port typed into the dialog's first field, which has the focus
    // as the dialog shows, then Enter for OK.
    ASSERT_NO_FATAL_FAILURE(ChooseFileItem(kConnectItem));
    std::string title;
    const X11UserDriver::WindowId connect = WaitForDialog(&title);
    ASSERT_NE(connect, 0u) << Shot("no-connect-dialog");
    EXPECT_EQ(title, "New IO Connection");
    ASSERT_TRUE(x.Focus(connect));
    x.Press("ctrl+a");
    x.Type(pty.PortName());
    x.Press("Return");
    ASSERT_TRUE(WaitUntilOnlyMain()) << Shot("connect-dialog-stays");
    // Connected: the Record tool is enabled.
    int recordX = 0, recordY = 0;
    ASSERT_TRUE(x.WaitForPicture(main, IconPicture(CommandIcon::Record), ToolbarArea(), &recordX,
                                 &recordY, kLong))
        << Shot("not-connected");

    // Settings > CV Settings floats the sweep settings pane; made larger, it shows the
    // gain and the period with their buttons.
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(kSettingsMenu, kCvSettingsItem));
    const X11UserDriver::WindowId pane = x.WaitForTopLevel(program.Pid(), "Sweep Settings", kLong);
    ASSERT_NE(pane, 0u) << Shot("no-sweep-settings");
    ASSERT_TRUE(x.Resize(pane, kPaneWidth, kPaneHeight, kLong));
    ASSERT_TRUE(x.Focus(pane));
    ASSERT_TRUE(x.WaitUntilStill(pane, kLong));
    // Each step is seen through before the next: a slow program may still be moving the
    // focus after a click.
    const auto clickPane = [&](Spot spot) {
        x.ClickIn(pane, spot.x, spot.y);
        return x.WaitUntilStill(pane, kLong);
    };
    const auto typeInPane = [&](const char* text) {
        x.Press("ctrl+a");
        x.Type(text);
        return x.WaitUntilStill(pane, kLong);
    };
    ASSERT_TRUE(clickPane(kGainField));
    ASSERT_TRUE(typeInPane(kGain));
    ASSERT_TRUE(clickPane(kGainSetButton));
    simulator.ClearCommands();
    ASSERT_TRUE(clickPane(kPeriodField));
    ASSERT_TRUE(typeInPane(kPeriod));
    ASSERT_TRUE(clickPane(kSetupButton));
    // The instrument is sent the new period.
    InstrumentSimulator::Command setup;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const InstrumentSimulator::Command& command : simulator.Commands())
                if (command.name == "Setup")
                    setup = command;
            return !setup.name.empty();
        },
        kLong))
        << Shot("no-setup");
    x.RequestClose(pane);
    ASSERT_TRUE(x.WaitUntilGone(program.Pid(), "Sweep Settings", kLong));

    // Record: a new data file named in the save dialog; the run is continuous.
    const std::string recording = data.File("day.fscv");
    simulator.SetFramePeriodMs(5); // frames come faster than the period, to keep the test short
    ASSERT_TRUE(ClickTool(CommandIcon::Record));
    ASSERT_NO_FATAL_FAILURE(AnswerSaveDialog(recording));
    ASSERT_TRUE(WaitFor([&] { return RecordsIn(recording) >= 100; }, kLong)) << Shot("no-sweeps");

    // The user's note: the colour plot's menu (its canvas is the first GL window from the
    // top left), "Add Annotation", "Set On Exit" ticked, the comment typed, OK.
    std::vector<X11UserDriver::WindowId> canvases;
    for (X11UserDriver::WindowId child : x.ChildWindows(main))
        if (x.RectOf(child).width > 50)
            canvases.push_back(child);
    ASSERT_FALSE(canvases.empty());
    X11UserDriver::WindowId colour = canvases.front();
    for (X11UserDriver::WindowId canvas : canvases) {
        const X11UserDriver::Rect r = x.RectOf(canvas), best = x.RectOf(colour);
        if (r.y + r.x < best.y + best.x)
            colour = canvas;
    }
    const X11UserDriver::Rect colourRect = x.RectOf(colour);
    const int menuX = colourRect.x + colourRect.width / 2;
    const int menuY = colourRect.y + colourRect.height / 2;
    x.Click(menuX, menuY, 3);
    ASSERT_NE(x.WaitForPopupNear(program.Pid(), menuX, menuY, kLong), 0u) << Shot("no-menu");
    x.Press("Down");
    x.Press("Return");
    const rzHighTime beforeAnnotation = rzHighTime::Now();
    const X11UserDriver::WindowId annotation =
        x.WaitForTopLevel(program.Pid(), "Annotation", kLong);
    ASSERT_NE(annotation, 0u) << Shot("no-annotation-dialog");
    ASSERT_TRUE(x.WaitUntilStill(annotation, kLong));
    ASSERT_TRUE(x.Focus(annotation));
    x.Press("space"); // "Set On Exit", the first field
    x.PressTimes("shift+Tab", 3);
    x.Type(kComment);
    x.Press("Tab");
    x.Press("Return");
    ASSERT_TRUE(WaitUntilOnlyMain()) << Shot("annotation-dialog-stays");
    const rzHighTime afterAnnotation = rzHighTime::Now();

    // One lost cycle id on the way.
    const uint64_t beforeGap = RecordsIn(recording);
    simulator.SkipCycleIds(1);
    ASSERT_TRUE(WaitFor([&] { return RecordsIn(recording) >= beforeGap + 200; }, kLong));

    // Continuous off (the frames on their way are recorded), then Stop.
    ASSERT_TRUE(ClickTool(CommandIcon::Continuous));
    ASSERT_TRUE(WaitFor([&] { return !simulator.IsStreaming(); }, kLong)) << Shot("streaming");
    ASSERT_TRUE(WaitFor([&] { return RecordsIn(recording) == simulator.FramesSent(); }, kLong))
        << RecordsIn(recording) << " of " << simulator.FramesSent();
    ASSERT_TRUE(ClickTool(CommandIcon::Stop));
    ASSERT_TRUE(WaitFor([&] { return !ToolShows(CommandIcon::Stop); }, kLong))
        << Shot("still-recording");
    const uint64_t sweeps = simulator.FramesSent();

    ASSERT_NO_FATAL_FAILURE(ChooseFileItem(kDisconnectItem));
    ASSERT_TRUE(WaitFor([&] { return !ToolShows(CommandIcon::Record); }, kLong))
        << Shot("still-connected");

    // Review: File > Open the recording; Play runs through it, Pause stops.
    ASSERT_NO_FATAL_FAILURE(ChooseFileItem(kOpenItem));
    ASSERT_NO_FATAL_FAILURE(AnswerOpenDialog(recording));
    ASSERT_TRUE(WaitUntilOnlyMain()) << Shot("open-progress-stays");
    ASSERT_TRUE(x.WaitUntilStill(main, kLong));
    const wxImage opened = x.Grab(main);
    ASSERT_TRUE(ClickTool(CommandIcon::Play)) << Shot("no-play");
    EXPECT_TRUE(WaitFor(
        [&] {
            const wxImage now = x.Grab(main);
            return now.GetWidth() == opened.GetWidth()
                && std::memcmp(now.GetData(), opened.GetData(),
                               size_t(now.GetWidth()) * now.GetHeight() * 3)
                       != 0;
        },
        kLong))
        << "playback shows nothing new" << Shot("not-playing");
    ASSERT_TRUE(ClickTool(CommandIcon::Pause));

    // Exports.
    const std::string tsv = data.File("day.tsv");
    const std::string tarheel = data.File("day.thl");
    ASSERT_NO_FATAL_FAILURE(ChooseFileItem(kSaveItem));
    ASSERT_NO_FATAL_FAILURE(AnswerSaveDialog(tsv));
    ASSERT_TRUE(WaitFor([&] { return FileSize(tsv) > 0; }, kLong)) << Shot("no-tsv");
    ASSERT_NO_FATAL_FAILURE(ChooseFileItem(kExportTarheelItem));
    ASSERT_NO_FATAL_FAILURE(AnswerSaveDialog(tarheel));
    ASSERT_TRUE(WaitFor([&] { return FileSize(tarheel) > 0; }, kLong)) << Shot("no-tarheel");

    // The session is saved, then loaded back.
    const std::string session = data.File("day.session");
    ASSERT_NO_FATAL_FAILURE(ChooseFileItem(kSaveSessionItem));
    ASSERT_NO_FATAL_FAILURE(AnswerSaveDialog(session));
    ASSERT_TRUE(WaitFor([&] { return FileSize(session) > 0; }, kLong)) << Shot("no-session");
    ASSERT_NO_FATAL_FAILURE(ChooseFileItem(kLoadSessionItem));
    ASSERT_NO_FATAL_FAILURE(AnswerOpenDialog(session));
    ASSERT_TRUE(x.WaitUntilStill(main, kLong));
    {
        SessionState saved;
        SessionFile::ReadResult read;
        std::string error;
        ASSERT_TRUE(SessionFile::Read(session, saved, read, &error)) << error;
        EXPECT_TRUE(read.Complete()) << read.problem;
        EXPECT_EQ(SessionFile::Resolve(saved.dataFile, data.Path()), recording) << saved.dataFile;
    }

    // File > Exit ends the program cleanly.
    ASSERT_NO_FATAL_FAILURE(ChooseFileItem(kExitItem));
    ASSERT_TRUE(program.WaitForExit(kLong)) << Shot("no-exit");
    ASSERT_TRUE(WIFEXITED(program.Status())) << program.Status();
    EXPECT_EQ(WEXITSTATUS(program.Status()), 0);

    // The instrument got the typed period; the header holds the instrument's settings.
    const double sentPeriodMs =
        setup.fields["sweep_trigger"] + setup.fields["sweep_trigger_10us"] * 0.01;
    EXPECT_DOUBLE_EQ(sentPeriodMs, kPeriodMs);
    k6230 reference; // the default sweep, the typed gain
    ASSERT_TRUE(reference.SetGainValue(kGainValue));
    const k6230SweepSettings defaults = reference.GetSweepSettings();
    {
        FSCV_BinaryFile file;
        ASSERT_TRUE(file.Open(recording)) << file.GetLastError();
        EXPECT_EQ(file.GetRecordCount(), uint32_t(sweeps));
        EXPECT_EQ(file.GetSamplesPerSweep(), uint32_t(kSamples));
        EXPECT_FLOAT_EQ(file.GetScanRate(), float(defaults.desired_slope));
        EXPECT_FLOAT_EQ(file.GetLowPotential(), float(defaults.low_voltage));
        EXPECT_FLOAT_EQ(file.GetHighPotential(), float(defaults.high_voltage));
        EXPECT_NEAR(file.GetSweepFrequency(), 1000.0 / sentPeriodMs, 1e-3);
        EXPECT_EQ(CheckRecordsAgainstFrames(file, reference), 1);
    }
    {
        ExperimentDatabase database;
        ASSERT_TRUE(database.Open(wxString(recording) + ".db3"));
        const ExperimentInformationRecord information = database.GetExperimentInformation();
        EXPECT_LT(information.GetStartTime(), information.GetEndTime());
        EXPECT_EQ(information.m_NumChannels, 1);
        const std::vector<ExperimentChannelInformation> channels =
            database.GetChannelInformationTable().SelectAll();
        ASSERT_EQ(channels.size(), 1u);
        EXPECT_EQ(channels[0].name, "FSCV");
        EXPECT_EQ(channels[0].filename, recording);
        EXPECT_NEAR(channels[0].dataRateFloat, 1000.0 / kPeriodMs, 1e-6);
        EXPECT_EQ(channels[0].startTime, information.GetStartTime());
        EXPECT_EQ(channels[0].endTime, information.GetEndTime());
        double value = 0.0;
        EXPECT_TRUE(database.GetValue("6230::SweepPeriod", &value));
        EXPECT_DOUBLE_EQ(value, kPeriodMs);
        EXPECT_TRUE(database.GetValue("6230::Gain", &value));
        EXPECT_DOUBLE_EQ(value, kGainValue);
        EXPECT_TRUE(database.GetValue("6230::Voltage_High", &value));
        EXPECT_DOUBLE_EQ(value, defaults.high_voltage);
        const ExperimentAnnotationRecordArray annotations = database.GetAnnotations(
            rzHighTime(0, 0.0), rzHighTime::AddSeconds(rzHighTime::Now(), 60.0));
        ASSERT_EQ(annotations.GetCount(), 2u);
        EXPECT_EQ(annotations[0].GetComment(), kComment);
        EXPECT_GE(annotations[0].GetStartTime(), rzHighTime::AddSeconds(beforeAnnotation, -0.01));
        EXPECT_LE(annotations[0].GetStartTime(), afterAnnotation);
        EXPECT_EQ(annotations[1].GetComment().rfind("Gap In Sweep from #", 0), 0u)
            << annotations[1].GetComment();
    }
    {
        ASSERT_TRUE(OpenPreferencesDatabase(home.File("preferences.db3")));
        ASSERT_TRUE(BindUserPreferences(GetLoginName()));
        wxString port;
        EXPECT_TRUE(TheUserPreferences().GetString("FSCV_LastComPortName", port));
        EXPECT_EQ(port, pty.PortName());
        double gain = 0.0;
        EXPECT_TRUE(TheUserPreferences().GetValue("FSCV_Gain", &gain));
        EXPECT_DOUBLE_EQ(gain, kGainValue);
        ClosePreferencesDatabase();
    }
    const std::string log = LogOf(home.Path());
    EXPECT_NE(log.find(": Started Logging\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": Stopped Logging\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Message:"), std::string::npos) << log;
}
