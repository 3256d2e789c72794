// The capture control and the recording panel in real windows, with a fake
// camera streaming on its own thread behind the capture source interface.
#include "video/FlipSwapVideoFilter.h"
#include "video/KVFS_Store.h"
#include "video/MJPGVideoFilter.h"
#include "video/MJPGVideoFilterControlPanel.h"
#include "video/MJPGVideoStore.h"
#include "widgets/UserMessages.h"
#include "video/wxDirectShowVideoCaptureCtrl.h"
#include "platform/V4L2Capture.h"
#include "widgets/wxFileTextCtrl.h"
#include "widgets/wxFloatSpinCtrl.h"

#include "tests/support/FakeVideoCaptureSource.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"
#include "tests/support/VideoStoreFrames.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <fstream>

using fscv::test::FakeVideoCaptureSource;
using fscv::test::TempDir;

namespace {

// A message box request as the code under test made it. The tests check these records, so no real
// dialog has to be shown and closed.
struct Message
{
    wxString text;
    wxString caption;
    long style;
};

class VideoWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler reads answer at the moment of each call, so a test can change the reply
        // between two clicks. It captures this and therefore has to be taken out again before the
        // fixture goes away.
        SetUserMessageHandler([this](const wxString& text, const wxString& caption, long style) {
            messages.push_back({text, caption, style});
            return answer;
        });
        frame = new wxFrame(nullptr, wxID_ANY, "video", wxPoint(20, 20), wxSize(700, 500));
    }
    void TearDown() override
    {
        SetUserMessageHandler({});
        frame->Destroy();
        // Destroy on a top-level window only schedules the deletion. Pumping events here lets it
        // happen while the filters, which are fixture members, still exist for the windows that
        // point to them.
        fscv::test::PumpEvents();
    }

    wxDirectShowVideoCaptureCtrl* MakeControl(FakeVideoCaptureSource::Config config)
    {
        // The raw pointer has to be taken before the move, which leaves source empty. From then on
        // the control owns the camera.
        auto source = std::make_unique<FakeVideoCaptureSource>(std::move(config));
        camera = source.get();
        return new wxDirectShowVideoCaptureCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                wxTAB_TRAVERSAL, wxT("DS Video Capture Control"),
                                                std::move(source));
    }

    // A control whose frames pass flip-and-swap, the recorder and flip-and-swap again,
    // as in the main window.
    wxDirectShowVideoCaptureCtrl* MakeRecordingControl(FakeVideoCaptureSource::Config config)
    {
        wxDirectShowVideoCaptureCtrl* control = MakeControl(std::move(config));
        // Flipping and swapping twice gives back the original layout. The recorder in the middle
        // therefore gets top-down RGB, while whatever comes after the list sees frames laid out as
        // the camera sent them. Changing the order would change what is written to the file.
        control->AddVideoFilter(&flipBefore);
        control->AddVideoFilter(&recorder);
        control->AddVideoFilter(&flipAfter);
        return control;
    }

    // Outlive the windows, as the main window's filters outlive its panels.
    MJPGVideoFilter recorder{wxT("video")};
    FlipSwapVideoFilter flipBefore, flipAfter;
    wxFrame* frame = nullptr;
    FakeVideoCaptureSource* camera = nullptr;
    std::vector<Message> messages;
    // The reply given to every message box; a test sets wxNO or wxYES before the step that asks a
    // question.
    int answer = wxOK;
};

TEST_F(VideoWindowTest, DeviceChoiceNumbersRepeatedNamesCaseBlind)
{
    // The number is the count of equal names so far, ignoring case, and each entry keeps its own
    // spelling. "Cam" comes first and stays bare, "cam" is the second and becomes "cam (2)", "CAM"
    // is the third and becomes "CAM (3)".
    EXPECT_EQ(MakeDeviceChoiceNames({"Cam", "Other", "cam", "CAM"}),
              (std::vector<wxString>{"Cam", "Other", "cam (2)", "CAM (3)"}));
    FakeVideoCaptureSource::Config config;
    config.deviceNames = {"USB Camera", "USB Camera"};
    wxDirectShowVideoCaptureCtrl* control = MakeControl(config);
    EXPECT_EQ(control->GetDeviceCount(), 2);
    wxComboBox* choice = control->CreateDeviceChoice(frame);
    EXPECT_EQ(choice->GetId(), wxDirectShowVideoCaptureCtrl::kDeviceChoiceId);
    EXPECT_EQ(choice->GetName(), "comboBox");
    ASSERT_EQ(choice->GetCount(), 2u);
    EXPECT_EQ(choice->GetString(1), "USB Camera (2)");
    EXPECT_EQ(choice->GetSelection(), 0);
}

TEST_F(VideoWindowTest, FailuresAreReportedAndLeaveTheControlIdle)
{
    FakeVideoCaptureSource::Config config;
    wxDirectShowVideoCaptureCtrl* control = MakeControl(config);
    // Index 1 has no device behind it in the default configuration. The failure must give exactly
    // one message as well as the false result.
    EXPECT_FALSE(control->StartPreview(1));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Cannot find capture device");
    EXPECT_EQ(messages[0].caption, "Message");
    EXPECT_FALSE(control->IsRunning());

    FakeVideoCaptureSource::Config broken;
    broken.failEnumeration = true;
    wxDirectShowVideoCaptureCtrl* unlisted = MakeControl(broken);
    // A failed enumeration looks like an empty list here and in the choice; the reason is reported
    // when a preview is tried.
    EXPECT_EQ(unlisted->GetDeviceCount(), 0);
    wxComboBox* choice = unlisted->CreateDeviceChoice(frame);
    EXPECT_EQ(choice->GetCount(), 0u);
    EXPECT_FALSE(unlisted->StartPreview(0));
    // Messages pile up over the three controls of this test, so the newest one is checked. Only
    // its beginning is compared, which leaves room for further detail after it.
    EXPECT_TRUE(messages.back().text.StartsWith("Error 2 Cannot create device enummerator."))
        << messages.back().text;

    FakeVideoCaptureSource::Config unstartable;
    unstartable.failStart = true;
    wxDirectShowVideoCaptureCtrl* stuck = MakeControl(unstartable);
    EXPECT_FALSE(stuck->StartPreview(0));
    EXPECT_EQ(messages.back().text, "Error 5 Cannot Add Sample Filter");
    EXPECT_FALSE(stuck->IsRunning());
}

// Without any /dev/video* node the real V4L2 source lists nothing and a
// preview fails with a message, not a crash.
TEST_F(VideoWindowTest, RealSourceWithoutCameraFailsCleanly)
{
    // The source is pointed at a folder that does not exist, so the result is the same on a
    // machine that has a camera.
    auto* control = new wxDirectShowVideoCaptureCtrl(
        frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
        wxT("DS Video Capture Control"), std::make_unique<V4L2Capture>("/nonexistent/dev"));
    EXPECT_EQ(control->GetDeviceCount(), 0);
    EXPECT_FALSE(control->StartPreview(0));
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().text.StartsWith("Error "));
    // Stopping after a failed start has to be harmless, since no graph is running at this point.
    control->StopGraph();
}

// The chain the main window builds: flip, record, flip. Frames come in on the
// camera thread; the recording panel drives the recorder from the GUI thread.
TEST_F(VideoWindowTest, CameraFramesAreRecordedThroughTheFilterList)
{
    TempDir dir;
    FakeVideoCaptureSource::Config config;
    config.width = 16;
    config.height = 8;
    // A camera a little slower than the recorder's pace, so no frame is stamped ahead
    // of the clock (such a tail reads back as unfinished).
    config.framePeriod = std::chrono::microseconds(40000);
    wxDirectShowVideoCaptureCtrl* control = MakeRecordingControl(config);

    auto* panel = new MJPGVideoFilterControlPanel(frame);
    panel->SetFilter(&recorder);
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));

    ASSERT_TRUE(control->StartPreview(0));
    EXPECT_EQ(control->GetFrameWidth(), 16);
    // The control takes on the size of the camera's picture once the preview starts.
    EXPECT_EQ(control->GetClientSize(), wxSize(16, 8));
    const std::string path = dir.File("capture.vfs");
    ASSERT_TRUE(panel->StartRecording(path, wxT("video")));
    EXPECT_EQ(panel->GetRecordButton()->GetLabel(), "Stop");
    // At 30 frames a second the recorder's step is about 33.3 ms, shorter than the camera's 40 ms.
    EXPECT_EQ(recorder.GetDesiredFrameRate(), 30.0f)
        << "the spin's rate reaches the filter at start";
    EXPECT_EQ(recorder.GetQuality(), 80u);
    // Waiting pumps GUI events while the camera thread delivers. Five frames at 40 ms each take
    // roughly 200 ms.
    ASSERT_TRUE(fscv::test::PumpUntil([&] { return recorder.GetFramesRecorded() >= 5; }));
    ASSERT_TRUE(fscv::test::PumpUntil([&] { return control->GetPreviewImage().IsOk(); }));
    panel->StopRecording();
    // Read only after the recording has stopped. The camera is still streaming here, so a count
    // taken earlier could fall behind what reaches the file.
    const int64_t recorded = recorder.GetFramesRecorded();
    control->StopGraph();
    EXPECT_FALSE(control->IsRunning());
    EXPECT_EQ(panel->GetRecordButton()->GetLabel(), "Record");

    // The preview shows the camera's picture top-down in RGB.
    const wxImage& preview = control->GetPreviewImage();
    uint8_t rgb[3];
    // Row 0 is the top row of 8; in an upside-down picture the pixel from row 7 would be in its
    // place.
    FakeVideoCaptureSource::PixelOf(0, 3, 0, rgb);
    EXPECT_EQ(preview.GetGreen(3, 0), rgb[1]);
    EXPECT_EQ(preview.GetBlue(3, 0), rgb[2]);

    // The file is opened for reading only once it holds every counted frame; the return of
    // StopRecording alone is not relied on for that.
    ASSERT_TRUE(fscv::test::WaitUntilVideoHolds(path, wxT("video"), recorded))
        << fscv::test::ValidVideoFrames(path, wxT("video")) << " of " << recorded;
    KVFS_Store* store = KVFS_Open(path.c_str());
    ASSERT_NE(store, nullptr);
    {
        // The inner block destroys the reader before KVFS_Close closes the store it reads from.
        MJPGVideoStore reader;
        ASSERT_TRUE(reader.OpenForReading(store, wxT("video")));
        EXPECT_EQ(reader.GetFrameCount(), recorded);
        wxImage image;
        ASSERT_TRUE(reader.ShowFrame(0, image));
        FakeVideoCaptureSource::PixelOf(0, 5, 7, rgb);
        // JPEG is lossy, so recorded pixels may differ by up to 16, while the preview, which was
        // never compressed, is compared exactly. Row 7 is the bottom row, the opposite edge from
        // the preview check.
        EXPECT_NEAR(image.GetGreen(5, 7), rgb[1], 16) << "recorded top-down";
        EXPECT_NEAR(image.GetBlue(5, 7), rgb[2], 16) << "recorded as RGB";
    }
    KVFS_Close(store);
}

// RGB565 packs a pixel into 2 bytes and wxImage holds 3, so a 4 by 2 picture grows from 16 to 24
// bytes on its way to the preview.
TEST_F(VideoWindowTest, Rgb565CameraFramesAreExpanded)
{
    FakeVideoCaptureSource::Config config;
    config.width = 4;
    config.height = 2;
    config.rgb565 = true;
    wxDirectShowVideoCaptureCtrl* control = MakeControl(config);
    control->AddVideoFilter(&flipBefore);
    ASSERT_TRUE(control->StartPreview(0));
    ASSERT_TRUE(fscv::test::PumpUntil([&] { return control->GetPreviewImage().IsOk(); }));
    control->StopGraph();
    EXPECT_TRUE(control->IsRgb565());
    EXPECT_GT(control->GetFramesDelivered(), 0);
    EXPECT_EQ(control->GetPreviewImage().GetWidth(), 4);
}

TEST_F(VideoWindowTest, ExistingFileAnsweredNoCreatesNothing)
{
    TempDir dir;
    const std::string path = dir.File("video.vfs");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // panel looks at the file.
    std::ofstream(path) << "keep me";
    auto* panel = new MJPGVideoFilterControlPanel(frame);
    panel->SetFilter(&recorder);
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    panel->GetFileControl()->GetTextCtrl()->ChangeValue(wxString::FromUTF8(path));
    answer = wxNO;
    wxCommandEvent click(wxEVT_BUTTON, MJPGVideoFilterControlPanel::ID_RECORD_BUTTON);
    // The handler is called directly, so its effects can be checked at once without running the
    // event loop.
    panel->OnCommand(click);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Warning");
    EXPECT_EQ(messages[0].text, wxString::Format("File %s exists.\nOverwrite?", path));
    EXPECT_FALSE(panel->IsRecording());
    EXPECT_EQ(panel->GetRecordButton()->GetLabel(), "Record");
    // Opening the file for writing would have emptied it, so the intact line shows that the
    // question came before any change.
    std::ifstream kept(path);
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "keep me");

    answer = wxYES;
    // The same event now starts the recording, because the answer is yes, and sent once more it
    // stops it: the button's meaning depends on whether a recording is running.
    panel->OnCommand(click);
    EXPECT_TRUE(panel->IsRecording());
    EXPECT_EQ(recorder.GetVideoName(), "video");
    panel->OnCommand(click); // Stop
    EXPECT_FALSE(panel->IsRecording());
}

// A start can fail on the path or, later, on the video name. Either way the button, the timer and
// the filter must be as they were before.
TEST_F(VideoWindowTest, FailedStartLeavesThePanelIdle)
{
    auto* panel = new MJPGVideoFilterControlPanel(frame);
    panel->SetFilter(&recorder);
    EXPECT_FALSE(panel->StartRecording(wxT("/nonexistent/folder/video.vfs"), wxT("video")));
    EXPECT_FALSE(panel->IsRecording());
    TempDir dir;
    // An empty video name cannot be opened in the store: the filter refuses.
    EXPECT_FALSE(panel->StartRecording(wxString::FromUTF8(dir.File("v.vfs")), wxString()));
    EXPECT_FALSE(panel->IsRecording());
    EXPECT_EQ(panel->GetRecordButton()->GetLabel(), "Record");
    EXPECT_FALSE(panel->GetRateTimer().IsRunning());
    // A null store shows that the refused start left none behind in the filter.
    EXPECT_EQ(recorder.GetKVFSStore(), nullptr);

    wxCommandEvent click(wxEVT_BUTTON, MJPGVideoFilterControlPanel::ID_RECORD_BUTTON);
    panel->GetFileControl()->GetTextCtrl()->ChangeValue(wxT("/nonexistent/folder/video.vfs"));
    // Through the button the failure has to reach the user as a message; the direct calls above
    // are checked by their return value.
    panel->OnCommand(click);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Unable to start recording");
    EXPECT_EQ(messages.back().caption, "Message");
}

// A recording started with the panel's own button on a disk that fills: at the first
// frame the store cannot take the recording ends, the button reads "Record" again and
// the panel says why (its owner's stopped handler is for recordings it started).
TEST_F(VideoWindowTest, AFullDiskEndsTheRecordingAndThePanelSaysSo)
{
    fscv::test::SmallDisk disk(2 * 1024 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << "a small disk needs the right to mount";
    FakeVideoCaptureSource::Config config;
    // A 320 by 240 frame has 76800 pixels, 600 times the 128 of the 16 by 8 frames used above, so
    // the disk fills much sooner.
    config.width = 320;
    config.height = 240;
    config.framePeriod = std::chrono::microseconds(40000);
    wxDirectShowVideoCaptureCtrl* control = MakeRecordingControl(config);
    auto* panel = new MJPGVideoFilterControlPanel(frame);
    panel->SetFilter(&recorder);
    std::vector<wxString> handed;
    panel->SetStoppedHandler([&](const wxString& text) { handed.push_back(text); });
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    ASSERT_TRUE(control->StartPreview(0));

    const std::string path = disk.File("capture.vfs");
    panel->GetFileControl()->GetTextCtrl()->ChangeValue(wxString::FromUTF8(path));
    wxCommandEvent click(wxEVT_BUTTON, MJPGVideoFilterControlPanel::ID_RECORD_BUTTON);
    panel->OnCommand(click);
    ASSERT_TRUE(panel->IsRecording());
    // At 25 frames a second three minutes bring at most 4500 frames. To fill 2 MiB in that time
    // they need to average about 466 bytes each.
    ASSERT_TRUE(
        fscv::test::PumpUntil([&] { return !panel->IsRecording(); }, std::chrono::minutes(3)))
        << "the recording went on after the disk was full";
    control->StopGraph();
    EXPECT_EQ(panel->GetRecordButton()->GetLabel(), "Record");
    EXPECT_FALSE(panel->GetRateTimer().IsRunning());
    // The camera went on streaming until StopGraph, so a recorder that kept trying could show more
    // than one failure.
    EXPECT_EQ(recorder.GetFramesFailed(), 1) << "no frame is tried after the first failure";
    // The recording was started with the button, so the text goes to a message box and the owner's
    // handler is not called.
    EXPECT_TRUE(handed.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.StartsWith(
        "The video recording stopped: a frame could not be written to " + wxString(path)))
        << messages[0].text;
    EXPECT_EQ(messages[0].caption, "Message");
}

TEST_F(VideoWindowTest, QualityAndRateControlsReachTheFilter)
{
    auto* panel = new MJPGVideoFilterControlPanel(frame);
    panel->SetFilter(&recorder);
    panel->GetQualitySlider()->SetValue(55);
    // Setting a wxSlider from code sends no event, so the one a user's drag would cause is made by
    // hand.
    wxCommandEvent slider(wxEVT_SLIDER, MJPGVideoFilterControlPanel::ID_QUALITY_SLIDER);
    panel->OnCommand(slider);
    EXPECT_EQ(recorder.GetQuality(), 55u);
    panel->GetFrameRateSpin()->SetValue(12.5);
    wxCommandEvent spin(wxEVT_COMMAND_FLOAT_SPIN_UPDATED,
                        MJPGVideoFilterControlPanel::ID_FRAME_RATE_SPIN);
    panel->OnCommand(spin);
    // 12.5 has an exact float value, so going from the spin's number to the filter's loses
    // nothing.
    EXPECT_FLOAT_EQ(recorder.GetDesiredFrameRate(), 12.5f);
}

} // namespace

TEST_F(VideoWindowTest, RecordingPanelShowsItsRateAndAButtonSizedBrowse)
{
    auto* panel = new MJPGVideoFilterControlPanel(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 0, wxEXPAND | wxALL, 4);
    // The frame shrinks to what the panel asks for, so the widths below are the panel's own and
    // are not stretched by the fixture's 700 pixel frame.
    frame->SetSizerAndFit(sizer);
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    fscv::test::SaveWindowPng(frame, "recording_panel");
    wxTextCtrl* rate = panel->GetFrameRateSpin()->GetTextCtrl();
    EXPECT_EQ(rate->GetValue(), "30.000");
    // GetSizeFromTextSize adds the control's borders and margins to the text width, so the whole
    // "30.000" has to be visible, not just fit the outer size.
    EXPECT_GE(rate->GetSize().x,
              rate->GetSizeFromTextSize(fscv::test::TextWidth(rate, "30.000")).x);
    EXPECT_GE(panel->GetFileControl()->GetBrowseButton()->GetSize().x, 32);
}
