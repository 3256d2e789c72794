/*
 * Ties a video view, its file and stream fields, buttons and a time panel together, turning their
 * events into opening, playing, seeking and saving. Buttons and the picture's menu items meet in
 * one handler, which calls the public actions. Play notes a pair of clock time and video time and
 * arms a one-shot timer; each tick shows the frame due by then and arms the timer again until the
 * last frame or a pause. The video's current index, kept in the view's store, is the playback
 * position. Open closes any earlier video first, so a failed open leaves the panel in its closed
 * state.
 */
#include "video/MJPGVideoViewControlPanel.h"

#include "video/MJPGVideoViewPanel.h"
#include "widgets/wxFileTextCtrl.h"
#include "widgets/wx_rzHighTimeControlPanel.h"
#include "widgets/wx_rzHighTimeDisplay.h"
#include "widgets/wx_rzHighTimeScrollbar.h"

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <wx/menu.h>

#include <chrono>
#include <cmath>
#include <memory>

// The Save ids appear both as buttons and as menu items, so a choice in the picture's menu takes
// the same path as a click.
wxBEGIN_EVENT_TABLE(MJPGVideoViewControlPanel, wxPanel)
    EVT_BUTTON(MJPGVideoViewControlPanel::ID_OPEN, MJPGVideoViewControlPanel::OnButton)
    EVT_BUTTON(MJPGVideoViewControlPanel::ID_CLOSE, MJPGVideoViewControlPanel::OnButton)
    EVT_BUTTON(MJPGVideoViewControlPanel::ID_PLAY, MJPGVideoViewControlPanel::OnButton)
    EVT_BUTTON(MJPGVideoViewControlPanel::ID_PAUSE, MJPGVideoViewControlPanel::OnButton)
    EVT_BUTTON(MJPGVideoViewControlPanel::ID_SAVE, MJPGVideoViewControlPanel::OnButton)
    EVT_BUTTON(MJPGVideoViewControlPanel::ID_SAVE_AVI, MJPGVideoViewControlPanel::OnButton)
    EVT_MENU(MJPGVideoViewControlPanel::ID_SAVE, MJPGVideoViewControlPanel::OnButton)
    EVT_MENU(MJPGVideoViewControlPanel::ID_SAVE_AVI, MJPGVideoViewControlPanel::OnButton)
    EVT_TIMER(MJPGVideoViewControlPanel::ID_PLAY_TIMER, MJPGVideoViewControlPanel::OnPlayTimer)
    EVT_COMMAND_SCROLL(MJPGVideoViewControlPanel::ID_TIME_PANEL,
                       MJPGVideoViewControlPanel::OnTimeScroll)
wxEND_EVENT_TABLE()

MJPGVideoViewControlPanel::MJPGVideoViewControlPanel(wxWindow* parent, wxWindowID id,
                                                     const wxPoint& position, const wxSize& size,
                                                     long style, const wxString& name)
    : wxPanel(parent, id, position, size, style, name)
{
    CreateControls();
}

MJPGVideoViewControlPanel::~MJPGVideoViewControlPanel()
{
    // The view is a child window that wxWidgets destroys after this body, so it can still be used
    // here. The timer is not a window and must be deleted by hand.
    m_view->CloseFile();
    m_playTimer->Stop();
    delete m_playTimer;
    m_playTimer = nullptr;
}

void MJPGVideoViewControlPanel::CreateControls()
{
    m_view = new MJPGVideoViewPanel(this, wxID_ANY, wxDefaultPosition, wxSize(320, 240),
                                    wxTAB_TRAVERSAL, wxT("MJPGVideoViewPanel"));
    m_playButton = new wxButton(this, ID_PLAY, wxT("Play"));
    m_pauseButton = new wxButton(this, ID_PAUSE, wxT("Pause"));
    m_openButton = new wxButton(this, ID_OPEN, wxT("Open"));
    m_closeButton = new wxButton(this, ID_CLOSE, wxT("Close"));
    m_fileControl = new wxFileTextCtrl(this, wxID_ANY, wxT("Select Video File"), wxString(),
                                       wxT("video.vfs"), wxT("*.vfs"), wxFD_OPEN);
    m_streamName = new wxTextCtrl(this, wxID_ANY, wxT("video"));
    // The timer sends its ticks to this panel under ID_PLAY_TIMER, where the event table picks
    // them up.
    m_playTimer = new wxTimer(this, ID_PLAY_TIMER);
    m_timePanel =
        new wx_rzHighTimeControlPanel(this, ID_TIME_PANEL, wxDefaultPosition, wxDefaultSize,
                                      wxTAB_TRAVERSAL, wxT("rz_high_time_display_panel"));
    m_timePanel->SetStepSpan(0.033);
    m_timePanel->SetPageSpan(300.0);
    // Needs m_timePanel, so it has to come after the panel is created.
    ShowNoVideoTime();
    m_saveButton = new wxButton(this, ID_SAVE, wxT("Save"));
    m_saveAviButton = new wxButton(this, ID_SAVE_AVI, wxT("Save AVI"));
    m_streamLabel = new wxStaticText(this, wxID_ANY, wxT("Stream:"));

    // Three columns, of which the middle one, with the file and stream fields, takes the spare
    // width.
    auto* grid = new wxFlexGridSizer(3, 5, 5);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, wxT("File:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_fileControl, 1, wxEXPAND);
    grid->Add(m_openButton, 0);
    grid->Add(m_streamLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_streamName, 1, wxEXPAND);
    grid->Add(m_closeButton, 0);
    grid->Add(m_playButton, 0);
    grid->Add(m_pauseButton, 0);
    // Fills the third cell of the Play and Pause row, so that Save begins a row of its own.
    grid->AddStretchSpacer();
    grid->Add(m_saveButton, 0);
    grid->Add(m_saveAviButton, 0);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND | wxALL, 2);
    column->Add(m_view, 1, wxEXPAND);
    column->Add(m_timePanel, 0, wxEXPAND);
    SetSizer(column);

    m_closeButton->Disable();
    m_playButton->Disable();
    m_pauseButton->Disable();
    m_saveButton->Disable();
    m_saveAviButton->Disable();
    m_timePanel->Disable();
    // Bound to the view rather than to this panel, so a right click on the buttons or fields does
    // not bring up the picture's menu.
    m_view->Bind(wxEVT_CONTEXT_MENU, &MJPGVideoViewControlPanel::OnPictureMenu, this);
}

bool MJPGVideoViewControlPanel::CanSave() const
{
    // A running timer stands for playing: each tick that does not end playback arms the timer
    // again before its handler returns.
    return m_view->IsVideoOpen() && !m_playTimer->IsRunning();
}

wxMenu* MJPGVideoViewControlPanel::MakePictureMenu() const
{
    auto* menu = new wxMenu;
    menu->Append(ID_SAVE, wxString::FromUTF8(kSaveFrameItem));
    menu->Append(ID_SAVE_AVI, wxString::FromUTF8(kSaveAviItem));
    // The state is read once, while the menu is built, so every right click needs a new menu.
    const bool available = CanSave();
    menu->Enable(ID_SAVE, available);
    menu->Enable(ID_SAVE_AVI, available);
    return menu;
}

void MJPGVideoViewControlPanel::OnPictureMenu(wxContextMenuEvent& /*event*/)
{
    // PopupMenu does not take ownership; the pointer keeps the menu alive until it is dismissed
    // and then deletes it.
    std::unique_ptr<wxMenu> menu(MakePictureMenu());
    // Its choice comes back as a menu event of this panel (the same ids as the buttons).
    PopupMenu(menu.get());
}

wxButton* MJPGVideoViewControlPanel::GetButton(int id) const
{
    switch (id) {
    case ID_OPEN:
        return m_openButton;
    case ID_PLAY:
        return m_playButton;
    case ID_PAUSE:
        return m_pauseButton;
    case ID_CLOSE:
        return m_closeButton;
    case ID_SAVE:
        return m_saveButton;
    case ID_SAVE_AVI:
        return m_saveAviButton;
    default:
        // The timer and time panel ids have no button and end here too.
        return nullptr;
    }
}

void MJPGVideoViewControlPanel::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_OPEN:
        Open();
        break;
    case ID_PLAY:
        Play();
        break;
    case ID_PAUSE:
        Pause();
        break;
    case ID_CLOSE:
        CloseVideo();
        break;
    case ID_SAVE:
        SaveImage();
        break;
    case ID_SAVE_AVI:
        SaveAvi();
        break;
    default:
        break;
    }
}

// Pause is disabled in both cases, since a video just opened or closed is not playing. The Open
// button is left to the callers.
void MJPGVideoViewControlPanel::EnableForOpenVideo(bool open)
{
    m_closeButton->Enable(open);
    m_playButton->Enable(open);
    m_timePanel->Enable(open);
    m_saveButton->Enable(open);
    m_saveAviButton->Enable(open);
    m_pauseButton->Disable();
}

void MJPGVideoViewControlPanel::Open()
{
    CloseVideo();
    const wxString name = m_streamName->GetValue();
    const wxString path = m_fileControl->GetPath();
    if (!m_view->OpenFile(path, name))
        return;
    // The range starts at the current frame's time, so OpenFile has to leave the first frame
    // current for the scroll bar to span the whole video.
    const rzHighTime start = m_view->GetVideo().GetCurrentTime();
    rzHighTime end = start;
    end += m_view->GetVideo().GetDuration();
    m_timePanel->SetRange(start, end);
    m_timePanel->SetReferenceTime(start);
    m_timePanel->SetCurrentTime(start);
    m_view->RepaintNow();
    EnableForOpenVideo(true);
}

void MJPGVideoViewControlPanel::OpenFile(const wxString& path)
{
    // ChangeValue sends no text event, unlike SetValue. Open then reads the path back from the
    // field and takes the stream name as it stands.
    m_fileControl->GetTextCtrl()->ChangeValue(path);
    Open();
}

wxString MJPGVideoViewControlPanel::GetFileName() const
{
    return m_view->GetFileName();
}

void MJPGVideoViewControlPanel::CloseVideo()
{
    // The timer stops before the file closes, so no further tick is started for a video that is
    // going away.
    m_playTimer->Stop();
    m_view->CloseFile();
    EnableForOpenVideo(false);
    ShowNoVideoTime();
    m_openButton->Enable();
}

void MJPGVideoViewControlPanel::ShowNoVideoTime()
{
    // Without a video the strip reads zero, not the days since 1970 that a
    // reference of zero would give.
    const rzHighTime now = rzHighTime::Now();
    m_timePanel->SetRange(now, now);
    m_timePanel->SetReferenceTime(now);
    m_timePanel->SetCurrentTime(now);
}

int MJPGVideoViewControlPanel::GapToMilliseconds(double seconds)
{
    // Written as a negation so that NaN ends here too, along with frames already due; these get
    // the shortest interval, 1 ms.
    if (!(seconds > 0))
        return 1;
    const double whole = std::floor(seconds);
    // Rounding up keeps the tick from coming before the frame is due: 0.0334 s gives 34 ms. The
    // 1e-6 absorbs floating-point noise, so 2.5 s gives 2000 + 500 ms and not 2501.
    const double milliseconds = whole * 1000.0 + std::ceil((seconds - whole) * 1000.0 - 1e-6);
    // A tiny gap can round to 0 and is raised to 1; the upper limit keeps the conversion to int in
    // range.
    return milliseconds < 1 ? 1 : milliseconds > 1e8 ? 100000000 : int(milliseconds);
}

double MJPGVideoViewControlPanel::Now() const
{
    if (m_clock)
        return m_clock();
    // A steady clock does not jump when the system time is changed. Its starting point is
    // arbitrary, so only differences between two readings mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MJPGVideoViewControlPanel::Play()
{
    MJPGVideoStore& video = m_view->GetVideo();
    if (!video.IsOpen())
        return;
    const int64_t current = video.GetCurrentIndex();
    // On the last frame, or with no frames at all (index -1, count 0), there is nothing to play;
    // Play does not start over from the beginning.
    if (current + 1 >= video.GetFrameCount()) {
        Pause();
        return;
    }
    m_pauseButton->Enable();
    m_playButton->Disable();
    m_saveButton->Disable();
    m_saveAviButton->Disable();
    // The frame on screen is where the video's time and the clock meet.
    m_playStartClock = Now();
    m_playStartTime = m_view->GetEntryTime(-1);
    ArmForNextFrame(m_playStartClock);
}

// Callers make sure that a next frame exists. If playing began at clock 100.0 and the next frame
// lies 0.1 s after the start frame, it is due at 100.1; called at 100.04, this arms the timer for
// 60 ms.
void MJPGVideoViewControlPanel::ArmForNextFrame(double now)
{
    const int64_t next = m_view->GetVideo().GetCurrentIndex() + 1;
    const double due =
        m_playStartClock + (m_view->GetEntryTime(next) - m_playStartTime).ToSeconds();
    m_playTimer->StartOnce(GapToMilliseconds(due - now));
}

void MJPGVideoViewControlPanel::OnPlayTimer(wxTimerEvent& /*event*/)
{
    MJPGVideoStore& video = m_view->GetVideo();
    const int64_t count = video.GetFrameCount();
    int64_t shown = video.GetCurrentIndex() + 1;
    if (!video.IsOpen() || shown >= count) {
        Pause();
        return;
    }
    // The last frame that is due by now, and at least the next one.
    const double elapsed = Now() - m_playStartClock;
    // With frames 0.1 s apart, playing from frame 0 and frame 4 on screen, a tick at 0.72 s starts
    // at 5 and moves on to 7, as frame 8 is due at 0.8; 5 and 6 are skipped. The count check keeps
    // the loop from going past the last frame.
    while (shown + 1 < count
           && (m_view->GetEntryTime(shown + 1) - m_playStartTime).ToSeconds() <= elapsed)
        ++shown;
    // A frame that does not decode leaves the picture before it; playing goes on.
    if (video.ShowFrame(shown, m_view->GetImage()))
        m_view->RepaintNow();
    m_timePanel->SetCurrentTime(video.GetCurrentTime());
    if (shown + 1 >= count) {
        Pause();
        return;
    }
    // The clock is read again, so the time spent decoding and painting is taken off the wait.
    ArmForNextFrame(Now());
}

void MJPGVideoViewControlPanel::Pause()
{
    m_playTimer->Stop();
    m_view->RepaintNow();
    m_pauseButton->Disable();
    // Pause also ends playback when the video turns out to be closed, so the buttons follow the
    // view's state instead of simply being enabled.
    const bool open = m_view->IsVideoOpen();
    m_playButton->Enable(open);
    m_saveButton->Enable(open);
    m_saveAviButton->Enable(open);
}

namespace {

// GTK knows the path only once its chooser has been on the screen; the folder and the
// name it was given stand for it otherwise.
wxString ChosenPath(const wxFileDialog& dialog)
{
    wxString path = dialog.GetPath();
    // With no file name either, the path stays empty, and both save methods then write nothing.
    if (path.empty() && !dialog.GetFilename().empty())
        path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
    return path;
}

} // namespace

void MJPGVideoViewControlPanel::SaveImage()
{
    wxFileDialog dialog(this, wxT("Save Image"), wxString(), wxT("frame.jpg"),
                        wxT("JPG files (*.jpg)|*.jpg"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = ChosenPath(dialog);
    // What is saved is the picture held by the view, not a frame read anew from the store.
    if (!path.empty() && m_view->GetImage().IsOk())
        m_view->SaveFrame(path);
}

void MJPGVideoViewControlPanel::SaveAvi()
{
    // The compressor first, as the export always asked for one; motion JPEG is the
    // small file, full frames the one every player and analysis tool reads.
    const wxString choices[] = {kMotionJpegChoice, kUncompressedChoice};
    wxSingleChoiceDialog compressor(this, kCompressorPrompt, kCompressorTitle, 2, choices);
    compressor.SetSelection(0);
    if (compressor.ShowModal() != wxID_OK)
        return;
    // Depends on the order of the choices above: index 0 is motion JPEG.
    const bool compress = compressor.GetSelection() == 0;
    wxFileDialog dialog(this, wxT("Save AVI"), wxString(), wxT("video.avi"),
                        wxT("AVI files (*.avi)|*.avi"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = ChosenPath(dialog);
    if (!path.empty())
        m_view->ExportAvi(path, compress);
}

bool MJPGVideoViewControlPanel::SeekTo(const rzHighTime& t)
{
    if (!m_view->IsVideoOpen())
        return false; // nothing to show: the time panel stays as it is
    // The time panel moves to t even when t lies outside the video; in that case the result is
    // false and no repaint is requested.
    m_timePanel->GetScrollbar()->SetTime(t);
    m_timePanel->GetCurrentTimeDisplay()->SetTime(t);
    m_timePanel->GetCurrentTimeDisplay()->UpdateDisplay();
    const bool inside = m_view->GetVideo().SeekTime(t, m_view->GetImage());
    if (inside)
        m_view->RepaintNow();
    return inside;
}

void MJPGVideoViewControlPanel::OnTimeScroll(wxScrollEvent& event)
{
    if (event.GetId() == ID_TIME_PANEL && m_view->IsVideoOpen()) {
        // The time comes from the scroll bar itself, not from the event's integer position.
        if (m_view->GetVideo().SeekTime(m_timePanel->GetScrollbar()->GetTime(), m_view->GetImage()))
            m_view->RepaintNow();
    }
    // Lets other handlers see the scroll event as well.
    event.Skip();
}

// The file field, its Open button and the time panel stay visible. The hidden stream field still
// supplies the name that Open uses.
void MJPGVideoViewControlPanel::HideControls()
{
    m_playButton->Hide();
    m_pauseButton->Hide();
    m_closeButton->Hide();
    m_streamName->Hide();
    m_saveButton->Hide();
    m_saveAviButton->Hide();
    m_streamLabel->Hide();
    // Hiding alone does not move the remaining controls; the new layout gives them the freed
    // space.
    Layout();
}
