// The playback panels in a real window, over a video recorded into a
// temporary store file.
#include "video/AVIVideoWriter.h"
#include "video/KVFS_Store.h"
#include "video/MJPGVideoStore.h"
#include "video/MJPGVideoViewControlPanel.h"
#include "video/MJPGVideoViewPanel.h"
#include "widgets/UserMessages.h"
#include "widgets/wxFileTextCtrl.h"
#include "widgets/wx_rzHighTimeControlPanel.h"
#include "widgets/wx_rzHighTimeScrollbar.h"

#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <fstream>
#include <sys/stat.h>
#include <wx/filefn.h>

using fscv::test::TempDir;

namespace {

const rzHighTime kStart(1400000000, 0.25);
// 25 frames per second; the 40 ms timer interval expected in the play test follows from it.
constexpr double kSpacing = 0.04;

rzHighTime FrameTime(int i)
{
    return rzHighTime::AddSeconds(kStart, i * kSpacing);
}

// Frame i is a solid picture whose red level codes i.
wxImage Numbered(int i)
{
    wxImage image(16, 8);
    // Levels lie 8 apart, from 0 to 232, and repeat after 30 frames: frames 2 and 32 look the
    // same. Green and blue stay fixed, so even frame 0, whose red is 0, is not black.
    image.SetRGB(wxRect(0, 0, 16, 8), (unsigned char)((i % 30) * 8), 100, 50);
    image.SetOption(wxIMAGE_OPTION_QUALITY, 95);
    return image;
}
// Gives back i modulo 30 from a picture that went through JPEG. Adding 4 before the division
// rounds to the nearest level: frame 6 is stored as 48, and a decoded red of 44 to 51 still gives
// 6.
int NumberOf(const wxImage& image)
{
    return (image.GetRed(4, 4) + 4) / 8;
}

// A video of `frames` frames `spacing` seconds apart; frame i is picture(i).
std::string RecordVideo(const TempDir& dir, int frames, double spacing = kSpacing,
                        wxImage (*picture)(int) = Numbered)
{
    // The name is the same on each call, so a test that records twice closes the first video
    // before recording the second.
    const std::string path = dir.File("play.vfs");
    KVFS_Store* store = KVFS_Create(path.c_str());
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns a string.
    EXPECT_NE(store, nullptr);
    {
        // The inner scope ends the video object before the store it was opened on is closed.
        MJPGVideoStore video;
        EXPECT_TRUE(video.OpenForWriting(store, wxT("video")));
        for (int i = 0; i < frames; ++i)
            EXPECT_TRUE(video.AppendFrame(picture(i), rzHighTime::AddSeconds(kStart, i * spacing)));
        video.Close();
    }
    KVFS_Close(store);
    return path;
}

// Noise, except the frames an export samples for its size estimate (0, 5, 10, 16 and
// 21 of 27), which are flat: the estimate comes out far too small.
wxImage NoisyUnlessSampled(int i)
{
    wxImage image(64, 48);
    // These are n * 27 / 5 rounded down for n = 0 to 4, so they suit a video of 27 frames only. A
    // change to the number of frames or to the sampling of the estimate has to be followed here.
    if (i == 0 || i == 5 || i == 10 || i == 16 || i == 21) {
        image.SetRGB(wxRect(0, 0, 64, 48), 90, 90, 90);
    } else {
        // Seeded from the frame index, so each run records the same noise and the sizes do not
        // vary from run to run.
        uint32_t state = uint32_t(i) * 2654435761u + 1u;
        unsigned char* pixels = image.GetData();
        for (int k = 0; k < 64 * 48 * 3; ++k) {
            state = state * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator, which wraps at 32
            // bits, repeat after short periods. Noise hardly compresses, so these frames come out
            // far larger than the flat ones.
            pixels[k] = (unsigned char)(state >> 24);
        }
    }
    image.SetOption(wxIMAGE_OPTION_QUALITY, 95);
    return image;
}

// Gives each test a temporary folder and a shown window holding the control panel. User messages
// go into a list instead of a box, so a failure can be checked by its text and no box waits for an
// answer.
class PlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Captures this, and a test may replace it with a handler that captures its own locals;
        // TearDown clears whichever one is set.
        SetUserMessageHandler([this](const wxString& text, const wxString&, long) {
            messages.push_back(text);
            return wxOK;
        });
        frame = new wxFrame(nullptr, wxID_ANY, "playback", wxPoint(20, 20), wxSize(640, 520));
        panel = new MJPGVideoViewControlPanel(frame);
        // A failure here skips the test body, but gtest still runs TearDown, which destroys the
        // window.
        ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    }
    void TearDown() override
    {
        SetUserMessageHandler({});
        // The panel is a child of the frame and goes with it, so it is not deleted separately.
        // Destroy() on a top-level window only schedules the deletion; pumping events gives it the
        // chance to happen before the next test.
        frame->Destroy();
        fscv::test::PumpEvents();
    }
    bool Enabled(int id) { return panel->GetButton(id)->IsEnabled(); }
    // Where the reader stands, which is not proof of what is displayed. Tests pair it with
    // NumberOf() on the view's image, which tells the picture actually decoded.
    int64_t CurrentIndex() { return panel->GetView()->GetVideo().GetCurrentIndex(); }

    TempDir dir;
    wxFrame* frame = nullptr;
    MJPGVideoViewControlPanel* panel = nullptr;
    std::vector<wxString> messages;
};

TEST(VideoPictureLayout, FitsAndCentresThePicture)
{
    // The scale is the smaller of 200 / 50 and 50 / 50, so the picture stays 50 wide and the 150
    // left over splits into 75 on each side.
    VideoPictureLayout wide = ComputeVideoPictureLayout(wxSize(200, 50), wxSize(50, 50));
    EXPECT_DOUBLE_EQ(wide.scale, 1.0);
    EXPECT_EQ(wide.picture, wxRect(75, 0, 50, 50)) << "equal black bands left and right";
    // Here the width decides: 100 / 50 = 2 against 300 / 50 = 6. The picture becomes 100 x 100,
    // and the 200 left over puts it 100 down.
    VideoPictureLayout tall = ComputeVideoPictureLayout(wxSize(100, 300), wxSize(50, 50));
    EXPECT_DOUBLE_EQ(tall.scale, 2.0);
    EXPECT_EQ(tall.picture, wxRect(0, 100, 100, 100));
    // A picture without a size gives an empty rectangle, so a caller can test for it before
    // drawing.
    VideoPictureLayout none = ComputeVideoPictureLayout(wxSize(100, 300), wxSize(0, 0));
    EXPECT_TRUE(none.picture.IsEmpty());
}

TEST_F(PlaybackTest, StartsWithOnlyOpenEnabled)
{
    EXPECT_TRUE(Enabled(MJPGVideoViewControlPanel::ID_OPEN));
    for (int id : {1, 2, 3, 6, 7})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(panel->GetTimePanel()->IsEnabled());
    EXPECT_EQ(panel->GetFileControl()->GetPath(), "video.vfs");
    EXPECT_FALSE(panel->SeekTo(kStart)) << "no video: nothing to seek";
}

TEST_F(PlaybackTest, OpenShowsFrameZeroAndSpansTheVideo)
{
    const std::string path = RecordVideo(dir, 10);
    panel->OpenFile(wxString::FromUTF8(path));
    ASSERT_TRUE(panel->GetView()->IsVideoOpen());
    EXPECT_EQ(panel->GetFileName(), wxString::FromUTF8(path));
    EXPECT_EQ(NumberOf(panel->GetView()->GetImage()), 0);
    EXPECT_EQ(CurrentIndex(), 0);
    for (int id : {1, 3, 6, 7})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(MJPGVideoViewControlPanel::ID_PAUSE));
    EXPECT_TRUE(panel->GetTimePanel()->IsEnabled());
    // The index -1 does not mean the last frame, which would be 0.36 s after the start; with frame
    // 0 shown it gives the start time.
    EXPECT_NEAR((panel->GetView()->GetEntryTime(-1) - kStart).ToSeconds(), 0.0, 1e-9);

    panel->CloseVideo();
    EXPECT_FALSE(panel->GetView()->IsVideoOpen());
    EXPECT_TRUE(panel->GetFileName().empty());
    EXPECT_FALSE(Enabled(MJPGVideoViewControlPanel::ID_PLAY));
}

TEST_F(PlaybackTest, OpenFailuresKeepThePanelClosed)
{
    panel->OpenFile(wxString::FromUTF8(dir.File("missing.vfs")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Unable to open virual file system");
    EXPECT_FALSE(Enabled(MJPGVideoViewControlPanel::ID_PLAY));

    // The temporary stream is destroyed at the end of this statement, which writes the text out
    // and closes the file before the panel opens it.
    std::ofstream(dir.File("garbage.vfs")) << "not a store at all";
    panel->OpenFile(wxString::FromUTF8(dir.File("garbage.vfs")));
    EXPECT_EQ(messages.size(), 2u);

    const std::string path = RecordVideo(dir, 3);
    // ChangeValue() sets the text without sending a text event. The store itself is sound, so only
    // the name that is not in it can make this opening fail.
    panel->GetStreamName()->ChangeValue(wxT("other"));
    panel->OpenFile(wxString::FromUTF8(path));
    EXPECT_EQ(messages.size(), 2u) << "an unknown video fails silently";
    EXPECT_FALSE(Enabled(MJPGVideoViewControlPanel::ID_PLAY));

    // A damaged one says why: here its index no longer starts as one.
    {
        KVFS_Store* store = KVFS_Open(path.c_str());
        ASSERT_NE(store, nullptr);
        KVFS_File* index = KVFS_OpenFile(store, "video_index");
        ASSERT_NE(index, nullptr);
        // Overwrites four bytes in place and leaves the rest of the index and the frames as
        // recorded.
        ASSERT_EQ(KVFS_Write(index, "XXXX", 4), 4);
        ASSERT_EQ(KVFS_FlushFile(index), KVFS_OK);
        // The index is flushed and freed before its store is closed, and the store is closed
        // before the panel opens the same path.
        KVFS_FreeFile(index);
        KVFS_Close(store);
    }
    // Back to the recorded name, so that the damaged index is the only reason left for the
    // failure.
    panel->GetStreamName()->ChangeValue(wxT("video"));
    panel->OpenFile(wxString::FromUTF8(path));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2], "Unable to open video: \"video_index\" is not a video index");
    EXPECT_FALSE(Enabled(MJPGVideoViewControlPanel::ID_PLAY));
}

// One frame per timer tick, the timer armed with the gap to the next frame.
TEST_F(PlaybackTest, PlayShowsOneFramePerTickAtTheRecordedSpacing)
{
    panel->OpenFile(wxString::FromUTF8(RecordVideo(dir, 5)));
    panel->SetPlayClock([] { return 100.0; }); // no time passes: every tick is early
    panel->Play();
    EXPECT_TRUE(panel->GetPlayTimer()->IsRunning());
    EXPECT_EQ(panel->GetPlayTimer()->GetInterval(), 40);
    EXPECT_TRUE(Enabled(MJPGVideoViewControlPanel::ID_PAUSE));
    EXPECT_FALSE(Enabled(MJPGVideoViewControlPanel::ID_PLAY));
    EXPECT_FALSE(Enabled(MJPGVideoViewControlPanel::ID_SAVE_AVI));
    EXPECT_EQ(CurrentIndex(), 0) << "Play itself shows no frame";

    // The real timer is stopped and one tick handed over directly, so exactly one step is checked
    // without depending on the machine's speed.
    panel->GetPlayTimer()->Stop();
    wxTimerEvent tick(*panel->GetPlayTimer());
    panel->OnPlayTimer(tick);
    EXPECT_EQ(CurrentIndex(), 1);
    EXPECT_EQ(NumberOf(panel->GetView()->GetImage()), 1);

    // The tick above armed the timer again. From here the event loop delivers real ticks, which
    // play frames 2 to 4, and the disabled Pause button marks the end.
    ASSERT_TRUE(
        fscv::test::PumpUntil([&] { return !Enabled(MJPGVideoViewControlPanel::ID_PAUSE); }));
    EXPECT_EQ(CurrentIndex(), 4) << "played to the last frame, then paused";
    EXPECT_TRUE(Enabled(MJPGVideoViewControlPanel::ID_PLAY));
    EXPECT_FALSE(panel->GetPlayTimer()->IsRunning());
}

// A video plays at its own rate: ten seconds of 29.97 frames per second end ten seconds
// after Play, whatever each tick's lateness (the timer's whole milliseconds, decoding,
// a busy machine). With ticks later than the frame spacing frames are skipped, never
// the time stretched.
TEST_F(PlaybackTest, PlayingKeepsTheVideosOwnRate)
{
    const double spacing = 1 / 29.97;
    const int frames = 300;
    panel->OpenFile(wxString::FromUTF8(RecordVideo(dir, frames, spacing)));
    ASSERT_TRUE(panel->GetView()->IsVideoOpen());
    // There are 299 gaps between 300 frames: 299 / 29.97 is about 9.98 s.
    const double duration = (frames - 1) * spacing;
    // Simulated time, read by the panel through the play clock. The loop moves it forward by hand,
    // so ten seconds of video need no real waiting.
    double now = 0.0;
    panel->SetPlayClock([&] { return now; });
    // The spacing is about 0.033 s. A lateness of 0.005 s leaves time to show each frame; 0.05 s
    // is longer than a frame lasts, so some must be skipped.
    for (double lateness : {0.005, 0.05}) {
        SCOPED_TRACE(lateness);
        // The first round ends on the last frame, so the second has to go back to frame 0 before
        // it plays.
        ASSERT_TRUE(panel->GetView()->GetVideo().ShowFrame(0, panel->GetView()->GetImage()));
        now = 1000.0;
        panel->Play();
        int ticks = 0;
        // The bound of 600 ticks ends the loop should playback never reach the last frame.
        while (panel->GetPlayTimer()->IsRunning() && ticks < 2 * frames) {
            const int interval = panel->GetPlayTimer()->GetInterval();
            // With the timer stopped here, IsRunning() in the loop condition tells whether
            // OnPlayTimer() armed it again, which it no longer does once the last frame is shown.
            panel->GetPlayTimer()->Stop();
            now += interval / 1000.0 + lateness;
            wxTimerEvent tick(*panel->GetPlayTimer());
            panel->OnPlayTimer(tick);
            ++ticks;
        }
        EXPECT_EQ(CurrentIndex(), frames - 1);
        // The tick that ends playback may itself be late, so the tolerance is that lateness plus 2
        // ms: 0.007 s in the first round and 0.052 s in the second.
        EXPECT_NEAR(now - 1000.0, duration, lateness + 0.002)
            << "played " << duration << " s of video in " << now - 1000.0 << " s";
        if (lateness < spacing) {
            EXPECT_EQ(ticks, frames - 1) << "every frame is shown";
        }
    }
}

// The page of the main window hides Save and "Save AVI": the picture's right-click menu
// offers both while a video is open and not playing, and its choice runs them.
TEST_F(PlaybackTest, ThePicturesMenuSavesTheFrameAndTheVideo)
{
    panel->HideControls();
    // Makes a fresh menu for each question, since the items get their enabled state when the menu
    // is made. The caller owns the menu, hence the unique_ptr.
    auto enabled = [&](int id) {
        std::unique_ptr<wxMenu> menu(panel->MakePictureMenu());
        return menu->IsEnabled(id);
    };
    {
        std::unique_ptr<wxMenu> menu(panel->MakePictureMenu());
        ASSERT_EQ(menu->GetMenuItemCount(), 2u);
        EXPECT_EQ(menu->GetLabelText(MJPGVideoViewControlPanel::ID_SAVE),
                  MJPGVideoViewControlPanel::kSaveFrameItem);
        EXPECT_EQ(menu->GetLabelText(MJPGVideoViewControlPanel::ID_SAVE_AVI),
                  MJPGVideoViewControlPanel::kSaveAviItem);
    }
    EXPECT_FALSE(enabled(MJPGVideoViewControlPanel::ID_SAVE)) << "no video";
    panel->OpenFile(wxString::FromUTF8(RecordVideo(dir, 8)));
    ASSERT_TRUE(panel->SeekTo(FrameTime(3)));
    EXPECT_TRUE(enabled(MJPGVideoViewControlPanel::ID_SAVE));
    EXPECT_TRUE(enabled(MJPGVideoViewControlPanel::ID_SAVE_AVI));
    panel->SetPlayClock([] { return 0.0; });
    // No events are pumped between Play() and Pause(), so no tick arrives and frame 3 is still the
    // one saved below.
    panel->Play();
    EXPECT_FALSE(enabled(MJPGVideoViewControlPanel::ID_SAVE_AVI)) << "playing";
    panel->Pause();

    fscv::test::MessageBoxCatcher dialogs;
    std::string target;
    // Answers each dialog in place of a user. It reads target by reference, so the loop below can
    // name a new file before each choice.
    dialogs.SetDialogHandler([&](wxDialog* dialog) {
        if (dynamic_cast<wxSingleChoiceDialog*>(dialog))
            return int(wxID_OK); // motion JPEG
        if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) {
            chooser->SetPath(wxString::FromUTF8(target));
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    for (int id :
         {int(MJPGVideoViewControlPanel::ID_SAVE), int(MJPGVideoViewControlPanel::ID_SAVE_AVI)}) {
        target = dir.File(id == MJPGVideoViewControlPanel::ID_SAVE ? "chosen.jpg" : "chosen.avi");
        // Sends the event that choosing the item would send, because a popped-up menu would wait
        // for a user. The handler runs inside ProcessWindowEvent(), so the file is written when
        // the call returns.
        wxCommandEvent chosen(wxEVT_MENU, id);
        chosen.SetEventObject(panel);
        panel->ProcessWindowEvent(chosen);
    }
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(wxString::FromUTF8(dir.File("chosen.jpg")), wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(NumberOf(saved), 3);
    EXPECT_EQ(fscv::test::ReadFileBytes(dir.File("chosen.avi")).substr(0, 4), "RIFF");
    // gtest evaluates the streamed part only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A video whose AVI file would pass the size limit is told before anything is written:
// the user may save the frames that fit, or nothing. When the limit is reached after
// all (frames larger than the estimate), the kept file is said to hold part of it.
TEST_F(PlaybackTest, TheAviSizeLimitIsToldBeforeTheExportAndAPartialFileIsNamed)
{
    panel->OpenFile(wxString::FromUTF8(RecordVideo(dir, 27)));
    MJPGVideoViewPanel* view = panel->GetView();
    // 16 x 8 full frames take 8 + 384 bytes and 16 of index each: ten of them fit.
    view->SetMaxAviFileSize(AVIVideoWriter::FileSizeFor(10, 384) + 100);
    int answer = wxNO;
    std::vector<wxString> questions;
    // Replaces the fixture's handler to keep questions apart from notices: a style with wxYES_NO
    // goes to questions and gets the current value of answer, anything else goes to messages and
    // gets wxOK.
    SetUserMessageHandler([&](const wxString& text, const wxString&, long style) {
        (style & wxYES_NO ? questions : messages).push_back(text);
        return style & wxYES_NO ? answer : wxOK;
    });
    const std::string avi = dir.File("limited.avi");
    // The second argument chooses the compressor: false writes full frames, whose size is known
    // beforehand, and true motion JPEG, whose size can only be estimated.
    EXPECT_FALSE(view->ExportAvi(wxString::FromUTF8(avi), false));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].StartsWith("The AVI file of this video would take about"))
        << questions[0];
    // The limit leaves 100 bytes beyond ten frames, while an eleventh would need 8 + 384 + 16 =
    // 408.
    EXPECT_TRUE(questions[0].Contains("Only its first 10 of 27 frames fit")) << questions[0];
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(avi))) << "declined: nothing written";

    answer = wxYES;
    // A shortened file counts as success here because the user agreed to it; the export below, cut
    // short without a question, returns false although it keeps its file.
    EXPECT_TRUE(view->ExportAvi(wxString::FromUTF8(avi), false));
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_TRUE(messages.empty()) << messages.front();
    const std::string bytes = fscv::test::ReadFileBytes(avi);
    EXPECT_EQ(bytes.size(), AVIVideoWriter::FileSizeFor(10, 384));

    // Motion JPEG frames far larger than those the estimate encoded.
    panel->CloseVideo();
    panel->OpenFile(wxString::FromUTF8(RecordVideo(dir, 27, kSpacing, NoisyUnlessSampled)));
    questions.clear();
    // The limit allows 1500 bytes for each of the 27 frames. The flat samples stay under that, so
    // no question is asked, but the noisy frames do not and the limit is reached while writing.
    view->SetMaxAviFileSize(AVIVideoWriter::FileSizeFor(27, 1500));
    EXPECT_FALSE(view->ExportAvi(wxString::FromUTF8(avi), true));
    EXPECT_TRUE(questions.empty()) << "the estimate said it fits";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].StartsWith("The AVI file " + wxString::FromUTF8(avi)
                                       + " reached the size an AVI file can hold"))
        << messages[0];
    EXPECT_TRUE(messages[0].EndsWith("frames: it holds those frames only.")) << messages[0];
    EXPECT_EQ(fscv::test::ReadFileBytes(avi).substr(0, 4), "RIFF") << "a valid file is kept";
}

TEST_F(PlaybackTest, SeekToAndTheScrollBarShowTheFrameAtThatTime)
{
    panel->OpenFile(wxString::FromUTF8(RecordVideo(dir, 10)));
    // 10 ms after frame 6 and 30 ms before frame 7.
    EXPECT_TRUE(panel->SeekTo(rzHighTime::AddSeconds(FrameTime(6), 0.01)));
    EXPECT_EQ(NumberOf(panel->GetView()->GetImage()), 6);
    // A time before the video returns false but still moves the view to frame 0, so the result
    // alone does not tell whether the picture changed.
    EXPECT_FALSE(panel->SeekTo(rzHighTime::AddSeconds(kStart, -5.0)));
    EXPECT_EQ(NumberOf(panel->GetView()->GetImage()), 0) << "before the start: frame 0";

    // The bar moves in steps of 0.033 s: aim inside frame 3.
    panel->GetTimePanel()->GetScrollbar()->SetTime(rzHighTime::AddSeconds(FrameTime(3), 0.02));
    // The event carries only its type and id, so the time has to come from the scroll bar set
    // above. That time has 0.02 s of frame 3 on either side; rounding to the nearest 0.033 s step
    // moves it by at most 0.0165 s.
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, MJPGVideoViewControlPanel::ID_TIME_PANEL);
    panel->OnTimeScroll(scroll);
    EXPECT_EQ(NumberOf(panel->GetView()->GetImage()), 3);
}

// The shown frame saved as JPEG replaces a file only with a whole picture;
// a folder in its place or a missing folder is reported and left alone.
TEST_F(PlaybackTest, SavingTheFrameReplacesAFileOnlyWithAWholePicture)
{
    panel->OpenFile(wxString::FromUTF8(RecordVideo(dir, 10)));
    ASSERT_TRUE(panel->SeekTo(FrameTime(6)));
    const std::string jpeg = dir.File("frame.jpg");
    // Puts something that is not a picture under the name, so loading the file afterwards proves
    // that it was replaced.
    fscv::test::WriteFileBytes(jpeg, "an earlier picture");
    ASSERT_TRUE(panel->GetView()->SaveFrame(wxString::FromUTF8(jpeg)));
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(wxString::FromUTF8(jpeg), wxBITMAP_TYPE_JPEG));
    EXPECT_EQ(NumberOf(saved), 6);
    EXPECT_TRUE(messages.empty());

    ASSERT_EQ(mkdir(dir.File("folder.jpg").c_str(), 0755), 0);
    for (const std::string& bad : {dir.File("folder.jpg"), dir.File("no/such/dir/frame.jpg")}) {
        SCOPED_TRACE(bad);
        messages.clear();
        EXPECT_FALSE(panel->GetView()->SaveFrame(wxString::FromUTF8(bad)));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].StartsWith("Unable to save image: ")) << messages[0];
    }
    EXPECT_TRUE(wxDirExists(wxString::FromUTF8(dir.File("folder.jpg"))));
    // FF D8 opens a JPEG file: the picture saved earlier is still there after the two failures.
    EXPECT_EQ(fscv::test::ReadFileBytes(jpeg).substr(0, 2), "\xFF\xD8");
}

TEST_F(PlaybackTest, ExportWritesEveryFrameAndUpdatesProgressAsBefore)
{
    panel->OpenFile(wxString::FromUTF8(RecordVideo(dir, 27)));
    // Moves off frame 0 first, so that restoring the current frame after the export can be told
    // from simply rewinding.
    ASSERT_TRUE(panel->SeekTo(FrameTime(4)));
    const std::string avi = dir.File("out.avi");
    ASSERT_TRUE(panel->GetView()->ExportAvi(wxString::FromUTF8(avi)));
    std::vector<int64_t> expected;
    // The 27 frames give 24 updates, at 1 to 25 without 13.
    for (int64_t g = 1; g <= 26; ++g)
        if (g != 13 && g != 26)
            expected.push_back(g);
    EXPECT_EQ(panel->GetView()->GetProgressUpdates(), expected);
    EXPECT_EQ(CurrentIndex(), 4) << "the current frame is restored";
    EXPECT_EQ(NumberOf(panel->GetView()->GetImage()), 4);
    std::ifstream file(avi, std::ios::binary);
    char riff[4] = {};
    file.read(riff, 4);
    EXPECT_EQ(std::string(riff, 4), "RIFF");

    EXPECT_FALSE(panel->GetView()->ExportAvi(wxString::FromUTF8(dir.File("no/such/dir/out.avi"))));
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().StartsWith("Unable to save AVI")) << messages.back();
}

// "Save AVI" asks for the compressor before the file: motion JPEG or full frames, each
// written as chosen; a cancelled choice asks for no file.
TEST_F(PlaybackTest, SaveAviOffersTheCompressorBeforeTheFile)
{
    panel->OpenFile(wxString::FromUTF8(RecordVideo(dir, 5)));
    fscv::test::MessageBoxCatcher dialogs;
    std::vector<std::string> asked;
    // The entry picked in the compressor dialog: 0 for motion JPEG, 1 for full frames, and a
    // negative value to cancel.
    int choice = 0;
    std::string target;
    dialogs.SetDialogHandler([&](wxDialog* dialog) {
        if (auto* compressor = dynamic_cast<wxSingleChoiceDialog*>(dialog)) {
            asked.push_back(compressor->GetTitle().ToStdString());
            if (choice < 0)
                return int(wxID_CANCEL);
            compressor->SetSelection(choice);
            return int(wxID_OK);
        }
        if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) {
            asked.push_back("file");
            chooser->SetPath(wxString::FromUTF8(target));
            return int(wxID_OK);
        }
        return int(wxID_NONE);
    });
    const struct
    {
        int choice;
        const char* file;
        bool motionJpeg;
    } cases[] = {{0, "mjpg.avi", true}, {1, "frames.avi", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        asked.clear();
        choice = c.choice;
        target = dir.File(c.file);
        panel->SaveAvi();
        EXPECT_EQ(asked,
                  (std::vector<std::string>{MJPGVideoViewControlPanel::kCompressorTitle, "file"}));
        const std::string bytes = fscv::test::ReadFileBytes(target);
        ASSERT_EQ(bytes.substr(0, 4), "RIFF") << (messages.empty() ? wxString() : messages.back());
        // MJPG is the four-character code that names motion JPEG in an AVI file; it must be absent
        // when full frames were chosen.
        EXPECT_EQ(bytes.find("MJPG") != std::string::npos, c.motionJpeg);
        // Full frames: every frame's 16 x 8 pixels, three bytes each.
        if (!c.motionJpeg) {
            EXPECT_GE(bytes.size(), 5u * 16 * 8 * 3);
        }
    }
    asked.clear();
    choice = -1;
    target = dir.File("never.avi");
    panel->SaveAvi();
    // Only the compressor dialog was seen, so cancelling it ended the command before a file could
    // be named.
    EXPECT_EQ(asked, (std::vector<std::string>{MJPGVideoViewControlPanel::kCompressorTitle}));
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(target)));
}

TEST_F(PlaybackTest, HideControlsLeavesFileOpenPictureAndTime)
{
    panel->HideControls();
    // IsShown() reads the control's own flag, not whether its parents are visible, so this checks
    // exactly what HideControls() set.
    for (int id : {1, 2, 3, 6, 7})
        EXPECT_FALSE(panel->GetButton(id)->IsShown()) << id;
    EXPECT_FALSE(panel->GetStreamName()->IsShown());
    EXPECT_FALSE(panel->GetStreamLabel()->IsShown());
    EXPECT_TRUE(panel->GetButton(MJPGVideoViewControlPanel::ID_OPEN)->IsShown());
    EXPECT_TRUE(panel->GetFileControl()->IsShown());
    EXPECT_TRUE(panel->GetTimePanel()->IsShown());
}

} // namespace

TEST_F(PlaybackTest, WithoutAVideoTheTimesReadZeroAndTheBrowseButtonIsAButton)
{
    fscv::test::SaveWindowPng(frame, "video_view_closed");
    // Accepts a zero time in whatever format the display uses: some text, but no digit from 1 to
    // 9.
    auto zeroOnly = [](const wxString& text) {
        return !text.empty() && text.find_first_of("123456789") == wxString::npos;
    };
    EXPECT_TRUE(zeroOnly(panel->GetTimePanel()->GetCurrentTimeDisplay()->GetText()))
        << panel->GetTimePanel()->GetCurrentTimeDisplay()->GetText();
    wxWindow* browse = panel->GetFileControl()->GetBrowseButton();
    EXPECT_GE(browse->GetSize().x, 32);

    const std::string path = RecordVideo(dir, 3);
    panel->OpenFile(wxString::FromUTF8(path));
    ASSERT_TRUE(panel->GetView()->IsVideoOpen());
    // Closing must also clear the time of a video that was open, not just leave an untouched
    // display at zero.
    panel->CloseVideo();
    EXPECT_TRUE(zeroOnly(panel->GetTimePanel()->GetCurrentTimeDisplay()->GetText()));
}

TEST_F(PlaybackTest, AnOpenPictureIsCentredBetweenEqualBlackBands)
{
    const std::string path = RecordVideo(dir, 3);
    panel->OpenFile(wxString::FromUTF8(path));
    ASSERT_TRUE(panel->GetView()->IsVideoOpen());
    MJPGVideoViewPanel* view = panel->GetView();
    const wxImage shown = fscv::test::GrabWindow(view);
    fscv::test::SaveWindowPng(frame, "video_view_open");
    ASSERT_TRUE(shown.IsOk());
    const int y = shown.GetHeight() / 2;
    // The limit of 10 allows for slight colour differences in the captured window. Frame 0 has a
    // red of 0 but a green of 100, so its pixels do not count as black.
    auto black = [&](int x) {
        return shown.GetRed(x, y) < 10 && shown.GetGreen(x, y) < 10 && shown.GetBlue(x, y) < 10;
    };
    // Counts black columns inwards from each edge along the middle row. The bounds stop both loops
    // at the full width if the whole row is black.
    int left = 0;
    while (left < shown.GetWidth() && black(left))
        ++left;
    int right = 0;
    while (right < shown.GetWidth() && black(shown.GetWidth() - 1 - right))
        ++right;
    // On an all-black row both counts would equal the width and the comparison below would pass
    // with no picture at all.
    ASSERT_LT(left, shown.GetWidth()) << "no picture on the row";
    EXPECT_FALSE(black(shown.GetWidth() / 2));
    // An odd remainder cannot be split evenly, so the bands may differ by a pixel or two.
    EXPECT_NEAR(left, right, 2);
}
