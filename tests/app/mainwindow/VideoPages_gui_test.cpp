/*
 * Runs the video pages in a real frame and notebook against a fake camera, and checks what a user
 * would see and what ends up in the files. Each test builds a rig that hands the fake to the
 * pages, keeps a pointer to it for questioning, and collects user messages in a list instead of
 * showing them. Tests then drive the pages directly or send commands through the dispatcher,
 * pumping events while they wait for frames. Recorded files are read back through the video store,
 * so the checks do not rest on the pages' own word. Stores opened by a test are closed before the
 * pages open the same file.
 */
#include "app/mainwindow/VideoPages.h"

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "video/KVFS_Store.h"
#include "video/MJPGVideoFilterControlPanel.h"
#include "video/MJPGVideoStore.h"
#include "video/MJPGVideoViewControlPanel.h"
#include "video/MJPGVideoViewPanel.h"
#include "widgets/UserMessages.h"
#include "video/wxDirectShowVideoCaptureCtrl.h"

#include "tests/support/FakeVideoCaptureSource.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"
#include "tests/support/VideoStoreFrames.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include <chrono>
#include <cstdlib>

using fscv::test::FakeVideoCaptureSource;
using fscv::test::PumpUntil;
using fscv::test::TempDir;

namespace {

// A frame with a notebook holding the two pages, as the plots notebook does.
struct VideoRig
{
    // The order matters: the message handler is in place before the pages exist, so a message
    // raised while they are built is caught too, and the panels need the notebook as parent before
    // they can be added as its pages. Capture becomes page 0 and playback page 1, the numbers the
    // tests pass to SetSelection.
    explicit VideoRig(FakeVideoCaptureSource::Config config)
    {
        // Answers wxOK at once, so no message box can block the test. It captures this, so it must
        // not outlive the rig; the destructor takes it out again.
        SetUserMessageHandler([this](const wxString& text, const wxString&, long) {
            messages.push_back(text);
            return wxOK;
        });
        auto source = std::make_unique<FakeVideoCaptureSource>(std::move(config));
        // Taken before the move, which leaves source empty. The pages own the camera from then on,
        // so this pointer is good only as long as they keep it.
        camera = source.get();
        pages = std::make_unique<VideoPages>(std::move(source));
        frame = new wxFrame(nullptr, wxID_ANY, "video pages", wxDefaultPosition, wxSize(640, 520));
        notebook = new wxNotebook(frame, wxID_ANY);
        pages->CreateVideoPanels(notebook);
        notebook->AddPage(pages->GetCapturePanel(), VideoPages::CapturePageCaption());
        notebook->AddPage(pages->GetPlaybackPanel(), VideoPages::PlaybackPageCaption());
        pages->RegisterCommands(dispatcher);
        fscv::test::ShowAndWait(frame);
    }
    ~VideoRig()
    {
        // The pages go first, while the windows they work with still exist. The handler is removed
        // last, so a message raised during the teardown still finds the list alive.
        pages.reset();
        frame->Destroy();
        // Destroy only queues a top-level window for deletion; pumping events lets it really go
        // before the next rig is built.
        fscv::test::PumpEvents();
        SetUserMessageHandler({});
    }
    // Does nothing unless FSCV_SHOT_DIR names a folder, so ordinary runs write no pictures. The
    // result of saving is not checked and cannot fail a test.
    void SaveShot(const char* name)
    {
        const char* folder = std::getenv("FSCV_SHOT_DIR");
        if (!folder)
            return;
        // The copy below reads the pixels on screen, so pending painting has to be done first.
        frame->Refresh();
        frame->Update();
        fscv::test::PumpEvents();
        wxClientDC source(frame);
        const wxSize size = frame->GetClientSize();
        wxBitmap bitmap(size);
        wxMemoryDC target(bitmap);
        target.Blit(0, 0, size.x, size.y, &source, 0, 0);
        // The bitmap must be released from the memory DC before it is used elsewhere, here for
        // saving.
        target.SelectObject(wxNullBitmap);
        bitmap.SaveFile(wxString(folder) + "/" + name, wxBITMAP_TYPE_PNG);
    }

    std::vector<wxString> messages;
    FakeVideoCaptureSource* camera = nullptr;
    std::unique_ptr<VideoPages> pages;
    CommandDispatcher dispatcher;
    wxFrame* frame = nullptr;
    wxNotebook* notebook = nullptr;
};

FakeVideoCaptureSource::Config Camera(int width, int height)
{
    FakeVideoCaptureSource::Config config;
    config.width = width;
    config.height = height;
    return config;
}

} // namespace

TEST(VideoPages, WithoutACameraThePageSaysSoAndNothingRecords)
{
    // An empty device list and a failing enumeration must look the same to the user: the text on
    // the page, disabled controls and no message box. Each pass builds and tears down its own rig.
    for (bool failEnumeration : {false, true}) {
        SCOPED_TRACE(failEnumeration);
        FakeVideoCaptureSource::Config config;
        config.deviceNames.clear();
        config.failEnumeration = failEnumeration;
        VideoRig rig(config);
        EXPECT_EQ(rig.pages->GetCameraCount(), 0);
        ASSERT_NE(rig.pages->GetNoCameraText(), nullptr);
        EXPECT_TRUE(rig.pages->GetNoCameraText()->IsShownOnScreen());
        EXPECT_EQ(rig.pages->GetNoCameraText()->GetLabel(),
                  "No video camera found: video cannot be captured.");
        EXPECT_FALSE(rig.pages->GetCaptureVideoCheck()->IsEnabled());
        EXPECT_FALSE(rig.pages->GetVideoFilterControlPanel()->GetRecordButton()->IsEnabled());
        EXPECT_EQ(rig.pages->GetVideoDeviceChoice()->GetCount(), 0u);
        EXPECT_FALSE(rig.pages->GetVideoCaptureCtrl()->IsRunning());
        EXPECT_FALSE(rig.pages->IsCaptureVideoChosen());
        EXPECT_FALSE(rig.dispatcher.IsEnabled(ID_VideoDeviceCombo));
        // The fake reports -1 here: no device was opened, not even tried at index 0.
        EXPECT_EQ(rig.camera->OpenedIndex(), -1);
        EXPECT_NE(rig.pages->GetPlaybackPanel(), nullptr);
        EXPECT_TRUE(rig.messages.empty());
        if (!failEnumeration)
            rig.SaveShot("video_no_camera.png");
    }
}

TEST(VideoPages, PreviewRecordBesideARecordingAndPlayBack)
{
    TempDir dir;
    // A camera a little slower than the recorder's pace, so no frame is stamped
    // ahead of the clock (such a tail reads back as unfinished).
    FakeVideoCaptureSource::Config config = Camera(32, 24);
    config.framePeriod = std::chrono::microseconds(40000);
    VideoRig rig(config);
    ASSERT_EQ(rig.pages->GetCameraCount(), 1);
    EXPECT_EQ(rig.pages->GetNoCameraText(), nullptr);
    EXPECT_EQ(rig.pages->GetVideoDeviceChoice()->GetValue(), "Fake Camera");
    ASSERT_TRUE(rig.pages->GetVideoCaptureCtrl()->IsRunning());
    // Frames arrive while events are pumped, so the preview is empty at first; its pixels may be
    // read only once the image is valid.
    ASSERT_TRUE(
        PumpUntil([&] { return rig.pages->GetVideoCaptureCtrl()->GetPreviewImage().IsOk(); }));

    // The chain flips twice: the preview shows the camera's picture upright.
    const wxImage preview = rig.pages->GetVideoCaptureCtrl()->GetPreviewImage();
    uint8_t rgb[3];
    FakeVideoCaptureSource::PixelOf(0, 7, 2, rgb);
    // Red is left out because it changes with the frame number, and which frame the preview holds
    // depends on timing. Green and blue depend on the position alone.
    EXPECT_EQ(preview.GetGreen(7, 2), rgb[1]);
    EXPECT_EQ(preview.GetBlue(7, 2), rgb[2]);

    EXPECT_FALSE(rig.pages->IsCaptureVideoChosen());
    // SetValue sends no event, so the next check shows that the choice is read from the box's
    // present state.
    rig.pages->GetCaptureVideoCheck()->SetValue(true);
    EXPECT_TRUE(rig.pages->IsCaptureVideoChosen());
    const std::string path = dir.File("run.vfs");
    ASSERT_TRUE(rig.pages->StartRecording(path));
    EXPECT_TRUE(rig.pages->IsRecording());
    ASSERT_TRUE(PumpUntil([&] { return rig.pages->GetMJPGVideoFilter().GetFramesRecorded() >= 5; },
                          std::chrono::milliseconds(10000)));
    rig.SaveShot("video_capture.png");
    rig.pages->StopRecording();
    EXPECT_FALSE(rig.pages->IsRecording());

    // Read after the stop, when the count no longer grows; the file is then held to exactly this
    // number.
    const int64_t recorded = rig.pages->GetMJPGVideoFilter().GetFramesRecorded();
    ASSERT_TRUE(fscv::test::WaitUntilVideoHolds(path, wxT("video"), recorded))
        << fscv::test::ValidVideoFrames(path, wxT("video")) << " of " << recorded;
    // Kept outside the block because the seek below needs it after the store has been closed.
    rzHighTime lastTime;
    {
        KVFS_Store* store = KVFS_Open(path.c_str());
        ASSERT_NE(store, nullptr);
        MJPGVideoStore reader;
        ASSERT_TRUE(reader.OpenForReading(store, wxT("video")));
        EXPECT_EQ(reader.GetFrameCount(), recorded);
        // Indexes start at 0, so with 5 frames the last entry is 4. The wait for at least five
        // frames keeps the index from going negative.
        lastTime = reader.ReadIndexEntry(recorded - 1);
        reader.Close();
        KVFS_Close(store);
    }

    rig.pages->OpenPlayback(path);
    EXPECT_EQ(rig.pages->GetPlaybackFileName(), wxString(path));
    MJPGVideoViewPanel* view = rig.pages->GetVideoViewControlPanel()->GetView();
    ASSERT_TRUE(view->IsVideoOpen());
    ASSERT_TRUE(rig.pages->SeekPlayback(lastTime));
    EXPECT_EQ(view->GetVideo().GetCurrentIndex(), recorded - 1);
    // An hour before the last frame lies before the first one. The seek reports false but still
    // moves to frame 0, which is the picture compared below.
    EXPECT_FALSE(rig.pages->SeekPlayback(rzHighTime::AddSeconds(lastTime, -3600.0)));
    EXPECT_EQ(view->GetVideo().GetCurrentIndex(), 0);
    // The recorded picture is the camera's, upright and in RGB (JPEG tolerance).
    const wxImage& shown = view->GetImage();
    ASSERT_TRUE(shown.IsOk());
    ASSERT_EQ(shown.GetWidth(), 32);
    // The camera's rows carry green by y and columns blue by x (red counts frames):
    // the picture against the ways it could have come out.
    long upright = 0, flipped = 0, swapped = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t same[3], mirror[3];
            FakeVideoCaptureSource::PixelOf(0, x, y, same);
            FakeVideoCaptureSource::PixelOf(0, x, 23 - y, mirror);
            const int r = shown.GetRed(x, y), g = shown.GetGreen(x, y), b = shown.GetBlue(x, y);
            upright += std::abs(g - same[1]) + std::abs(b - same[2]);
            flipped += std::abs(g - mirror[1]) + std::abs(b - same[2]);
            swapped += std::abs(g - same[1]) + std::abs(r - same[2]);
        }
    // The right reading must have less than half the error of a wrong one, which leaves room for
    // JPEG loss: with an upright sum of 1000, flipped must exceed 2000.
    EXPECT_LT(upright * 2, flipped);
    EXPECT_LT(upright * 2, swapped);
    rig.notebook->SetSelection(1);
    rig.SaveShot("video_playback.png");
}

TEST(VideoPages, DeviceChoiceSwitchesTheCamera)
{
    FakeVideoCaptureSource::Config config = Camera(8, 6);
    config.deviceNames = {"USB Camera", "USB Camera"};
    VideoRig rig(config);
    ASSERT_EQ(rig.pages->GetVideoDeviceChoice()->GetCount(), 2u);
    // Two devices of the same name stay distinguishable: the second gets a number, and the choice
    // goes by index, not by name.
    EXPECT_EQ(rig.pages->GetVideoDeviceChoice()->GetString(1), "USB Camera (2)");
    EXPECT_EQ(rig.camera->OpenedIndex(), 0);
    wxCommandEvent chosen(wxEVT_COMBOBOX, ID_VideoDeviceCombo);
    // The event carries the new index itself; the combo box is not touched, so this tests the
    // route from command to camera.
    chosen.SetInt(1);
    ASSERT_TRUE(rig.dispatcher.Dispatch(chosen));
    EXPECT_EQ(rig.camera->OpenedIndex(), 1);
    EXPECT_TRUE(rig.pages->GetVideoCaptureCtrl()->IsRunning());
}

// The disk fills during a recording with video: at the first frame that cannot be
// stored the video recording stops and says so, as a video that cannot start does
// (the data recording goes on); the video keeps every frame stored before.
TEST(VideoPages, AFullDiskStopsTheVideoAndSaysSo)
{
    fscv::test::SmallDisk disk(2 * 1024 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << "a small disk needs the right to mount";
    // A frame here has 76800 pixels, a hundred times those of the 32 by 24 camera above, so the
    // small disk fills sooner.
    FakeVideoCaptureSource::Config config = Camera(320, 240);
    config.framePeriod = std::chrono::microseconds(40000);
    VideoRig rig(config);
    rig.pages->GetCaptureVideoCheck()->SetValue(true);
    const std::string path = disk.File("run.vfs");
    ASSERT_TRUE(rig.pages->StartRecording(path));
    MJPGVideoFilterControlPanel* panel = rig.pages->GetVideoFilterControlPanel();
    EXPECT_EQ(panel->GetRecordButton()->GetLabel(), "Stop");
    // Nothing here calls StopRecording: the recording has to end by itself when a write fails.
    ASSERT_TRUE(PumpUntil([&] { return !rig.pages->IsRecording(); }, std::chrono::minutes(3)))
        << "the video recording went on after the disk was full";
    EXPECT_EQ(panel->GetRecordButton()->GetLabel(), "Record");
    EXPECT_FALSE(rig.pages->GetMJPGVideoFilter().IsRecording());
    const int64_t recorded = rig.pages->GetMJPGVideoFilter().GetFramesRecorded();
    // Exactly one message: the failure is reported once, not again for later frames.
    ASSERT_EQ(rig.messages.size(), 1u);
    const wxString& message = rig.messages[0];
    EXPECT_TRUE(message.StartsWith("The video recording stopped: a frame could not be written to "
                                   + wxString(path)))
        << message;
    EXPECT_TRUE(message.Contains("No space left on device")) << message;
    EXPECT_TRUE(message.EndsWith("The data are recorded without video.")) << message;
    rig.notebook->SetSelection(0);
    rig.SaveShot("video_full_disk.png");

    KVFS_Store* store = KVFS_OpenReadOnly(path.c_str());
    ASSERT_NE(store, nullptr);
    {
        MJPGVideoStore reader;
        ASSERT_TRUE(reader.OpenForReading(store, wxT("video")));
        EXPECT_GT(recorded, 31);
        // About a second of frames since the last flush (two, for a busy machine).
        EXPECT_GE(reader.GetFrameCount(), recorded - 2 * 25 - 1);
        wxImage image;
        for (int64_t i = 0; i < reader.GetFrameCount(); ++i)
            ASSERT_TRUE(reader.ShowFrame(i, image)) << "frame " << i << " is not whole";
    }
    KVFS_Close(store);
}

// The playback page hides the player's buttons; the File menu's "Save Video Frame" and
// "Save Video as AVI" export the open video, and are available only while one is open.
TEST(VideoPages, TheFileMenuSavesThePlaybackFrameAndVideo)
{
    TempDir dir;
    const std::string path = dir.File("recorded.vfs");
    {
        KVFS_Store* store = KVFS_Create(path.c_str());
        ASSERT_NE(store, nullptr);
        MJPGVideoStore video;
        ASSERT_TRUE(video.OpenForWriting(store, wxT("video")));
        for (int i = 0; i < 6; ++i) {
            wxImage picture(24, 16);
            // Red tells the frames apart: 0, 40, 80 up to 200 for frame 5, which still fits a
            // byte.
            picture.SetRGB(wxRect(0, 0, 24, 16), (unsigned char)(40 * i), 120, 30);
            ASSERT_TRUE(video.AppendFrame(picture, rzHighTime(1400000000 + i, 0.0)));
        }
        ASSERT_TRUE(video.Close());
        KVFS_Close(store);
    }
    VideoRig rig(Camera(8, 6));
    for (int id : {ID_SaveVideoFrame, ID_SaveVideoAvi}) {
        EXPECT_TRUE(rig.dispatcher.IsRouted(id)) << id;
        EXPECT_FALSE(rig.dispatcher.IsEnabled(id)) << "no video is open: " << id;
    }
    ASSERT_TRUE(rig.pages->OpenPlayback(path));
    // Half a second past frame 2 and before frame 3, so frame 2 is the one shown.
    ASSERT_TRUE(rig.pages->SeekPlayback(rzHighTime(1400000002, 0.5)));
    fscv::test::MessageBoxCatcher dialogs;
    std::string target;
    // Accepts the choice dialog as it stands and gives the file dialog the path in target. That is
    // captured by reference, so it must be set before each dispatch.
    dialogs.SetDialogHandler([&](wxDialog* dialog) {
        if (dynamic_cast<wxSingleChoiceDialog*>(dialog))
            return int(wxID_OK);
        if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) {
            chooser->SetPath(wxString::FromUTF8(target));
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    for (int id : {ID_SaveVideoFrame, ID_SaveVideoAvi}) {
        EXPECT_TRUE(rig.dispatcher.IsEnabled(id)) << id;
        target = dir.File(id == ID_SaveVideoFrame ? "frame.jpg" : "video.avi");
        EXPECT_TRUE(rig.dispatcher.Dispatch(id));
    }
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(wxString::FromUTF8(dir.File("frame.jpg")), wxBITMAP_TYPE_JPEG));
    // Frame 2 has red 40 * 2 = 80. The tolerance of 8 allows for JPEG loss, yet rules out the
    // neighbours at 40 and 120.
    EXPECT_NEAR(saved.GetRed(12, 8), 80, 8) << "the frame shown (2) was saved";
    // An AVI file is a RIFF container, so it starts with these four bytes.
    EXPECT_EQ(fscv::test::ReadFileBytes(dir.File("video.avi")).substr(0, 4), "RIFF");
    EXPECT_TRUE(rig.messages.empty());
}
