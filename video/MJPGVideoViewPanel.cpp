/*
 * Plays one stored motion-JPEG video in a panel and exports it as AVI or a single JPEG. OpenFile
 * opens the store, attaches the video reader to it and shows the first frame through ShowNext,
 * which decodes into m_image and repaints. Painting works from m_image alone, so it needs neither
 * the reader nor the store. ExportAvi runs the same reader through the video and must therefore
 * reload the current frame afterwards. CloseFile lets go of the reader before the store it reads
 * from.
 */
#include "video/MJPGVideoViewPanel.h"

#include "video/KVFS_Store.h"
#include "video/MJPGAviExport.h"
#include "widgets/UserMessages.h"
#include "widgets/WindowUtilities.h"

#include <wx/dcbuffer.h>
#include <wx/progdlg.h>

#include <cinttypes>

// The erase handler is empty because OnPaint fills the whole client area itself; a separate erase
// would flicker.
wxBEGIN_EVENT_TABLE(MJPGVideoViewPanel, wxPanel)
    EVT_ERASE_BACKGROUND(MJPGVideoViewPanel::OnEraseBackground)
    EVT_SIZE(MJPGVideoViewPanel::OnSize)
    EVT_PAINT(MJPGVideoViewPanel::OnPaint)
wxEND_EVENT_TABLE()

VideoPictureLayout ComputeVideoPictureLayout(const wxSize& client, const wxSize& image)
{
    VideoPictureLayout layout;
    // Guards the divisions below; the caller gets the default scale of 1.0 with an empty
    // rectangle.
    if (image.x <= 0 || image.y <= 0)
        return layout;
    const double sx = double(client.x) / image.x;
    const double sy = double(client.y) / image.y;
    // The smaller ratio makes both sides fit. A 640x240 image in an 800x600 client has ratios 1.25
    // and 2.5, so it is shown at 800x300 with its corner at (0, 150).
    layout.scale = std::min(sx, sy);
    const wxSize shown(int(image.x * layout.scale), int(image.y * layout.scale));
    layout.picture = wxRect(wxPoint((client.x - shown.x) / 2, (client.y - shown.y) / 2), shown);
    return layout;
}

MJPGVideoViewPanel::MJPGVideoViewPanel(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                       const wxSize& size, long style, const wxString& name)
{
    // The style has to be set before Create makes the native window, hence the two-step
    // construction; the buffered paint DC in OnPaint relies on it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, position, size, style, name);
}

MJPGVideoViewPanel::~MJPGVideoViewPanel()
{
    CloseFile();
}

bool MJPGVideoViewPanel::IsReadOnly() const
{
    return m_store && m_store->readOnly;
}

bool MJPGVideoViewPanel::OpenFile(const wxString& path, const wxString& videoName)
{
    // Drops the previous video and store first, so the panel holds at most one store.
    CloseFile();
    m_path = path;
    const wxScopedCharBuffer file = path.utf8_str();
    m_store = KVFS_Open(file);
    // Videos on read-only media can still be played.
    if (m_store == nullptr)
        m_store = KVFS_OpenReadOnly(file);
    if (m_store == nullptr) {
        ShowUserMessage(wxT("Unable to open virual file system"), wxT("Message"), wxOK | wxCENTRE,
                        this);
        m_path.clear();
        return false;
    }
    if (!m_video.OpenForReading(m_store, videoName)) {
        // A video the file does not hold fails quietly; a damaged one says why.
        if (!m_video.IsVideoMissing())
            ShowUserMessage(
                wxString::Format(wxT("Unable to open video: %s"), m_video.GetErrorText()),
                wxT("Message"), wxOK | wxCENTRE, this);
        return false;
    }
    // A video that opens but yields no first frame makes the result false as well.
    return ShowNext();
}

bool MJPGVideoViewPanel::ShowNext(rzHighTime* time)
{
    // Without a new frame there is no repaint, so the picture on screen stays.
    if (!m_video.NextFrame(m_image, time))
        return false;
    RepaintNow();
    return true;
}

void MJPGVideoViewPanel::RepaintNow()
{
    // Refresh only marks the panel dirty; Update paints at once, so a frame appears even when the
    // caller does not return to the event loop between frames.
    Refresh(false);
    Update();
}

void MJPGVideoViewPanel::CloseFile()
{
    // The reader was opened on m_store, so it is closed while the store still exists. The null
    // test lets this run when nothing is open, as on the first OpenFile. m_image is left alone, so
    // the last picture can still be painted and saved.
    m_video.Close();
    m_video.Reset();
    if (m_store)
        KVFS_Close(m_store);
    m_store = nullptr;
    m_path.clear();
}

rzHighTime MJPGVideoViewPanel::GetEntryTime(int64_t i)
{
    if (m_store == nullptr || !m_video.IsOpen())
        return rzHighTime();
    // -1 is the one special index; others go straight to the video's index.
    if (i == -1)
        return m_video.GetCurrentTime();
    return m_video.ReadIndexEntry(i);
}

namespace {

wxString SizeText(uint64_t bytes)
{
    // Units are powers of 1024, switching at 1024 MB: 524288000 bytes give "500.0 MB", 1610612736
    // bytes give "1.50 GB".
    const double mega = double(bytes) / (1024.0 * 1024.0);
    return mega >= 1024.0 ? wxString::Format(wxT("%.2f GB"), mega / 1024.0)
                          : wxString::Format(wxT("%.1f MB"), mega);
}

// Before anything is written: the frames the AVI file can take, the whole video
// when it fits; 0 when the user declined.
int64_t FramesToExport(MJPGVideoStore& video, const wxString& path, bool compress,
                       uint64_t maxFileSize, wxWindow* parent)
{
    const MJPGAviSizeEstimate estimate = EstimateMJPGAviSize(video, compress, maxFileSize);
    if (estimate.Fits())
        return estimate.frames;
    const wxString why = wxString::Format(
        wxT("The AVI file of this video would take about %s, more than the %s an AVI file can "
            "hold."),
        SizeText(estimate.fileBytes), SizeText(maxFileSize));
    // The hint is useful only for an uncompressed export; a compressed one is motion JPEG already.
    const wxString smaller =
        compress ? wxString() : wxString(wxT(" Motion JPEG makes a smaller file."));
    // Not even one frame fits, so there is nothing to offer and the user gets a warning instead of
    // a question.
    if (estimate.framesThatFit < 1) {
        ShowUserMessage(why + smaller, wxT("Save AVI"), wxOK | wxICON_WARNING | wxCENTRE, parent);
        return 0;
    }
    const int answer =
        ShowUserMessage(why + smaller
                            + wxString::Format(wxT("\nOnly its first %" PRId64 " of %" PRId64
                                                   " frames fit. Save those frames to %s?"),
                                               estimate.framesThatFit, estimate.frames, path),
                        wxT("Save AVI"), wxYES_NO | wxICON_QUESTION | wxCENTRE, parent);
    // Any answer but yes counts as declining.
    return answer == wxYES ? estimate.framesThatFit : 0;
}

} // namespace

bool MJPGVideoViewPanel::ExportAvi(const wxString& path, bool compress)
{
    // Both tests are needed: m_image outlives CloseFile, so a valid image does not prove that a
    // video is open.
    if (!m_image.IsOk() || !m_video.IsOpen())
        return false;
    MJPGAviExportOptions options;
    options.compress = compress;
    options.maxFileSize = m_maxAviFileSize;
    const int64_t frames = m_video.GetFrameCount();
    const int64_t count = FramesToExport(m_video, path, compress, m_maxAviFileSize, this);
    // Covers a declined question, a limit too small for one frame and a video without frames; the
    // exporter has not been called yet.
    if (count < 1)
        return false;
    // The frame limit is set only for a shortened export; otherwise the option keeps its default.
    if (count < frames)
        options.maxFrames = count;
    m_progressUpdates.clear();
    wxProgressDialog progress(wxT("Save AVI"), wxString::Format(wxT("Frame 0/%" PRId64), count),
                              int(count), this,
                              wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH
                                  | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME);
    // done frames are written; the dialog is moved on for frame g = done
    // except every 13th, as the export always did.
    auto onFrame = [&](int64_t done, int64_t total) {
        const int64_t g = done;
        // Returning true tells the exporter to go on. With a total of 30 the dialog is updated for
        // 1 to 12, 14 to 25 and 27 to 29.
        if (g >= total || g % 13 == 0)
            return true;
        m_progressUpdates.push_back(g);
        // Update returns false once the user has pressed Cancel, and the exporter receives that as
        // the callback's result. A press during a skipped frame is noticed at the next update.
        return progress.Update(int(g),
                               wxString::Format(wxT("Frame %" PRId64 "/%" PRId64), g, total));
    };
    const MJPGAviExportResult result =
        ExportMJPGVideoToAvi(m_video, std::string(path.utf8_str()), options, onFrame);
    // The export put the current frame back; show it again.
    const int64_t current = m_video.GetCurrentIndex();
    if (current >= 0)
        m_video.ShowFrame(current, m_image);
    RepaintNow();
    if (result.ok) {
        ShowStatusNote(this,
                       wxString::Format(wxT("Saved the video's %" PRId64 " frames as AVI to %s"),
                                        result.framesWritten, path));
        return true;
    }
    wxString message;
    // Cancellation is tested before the size limit, so it names the reason if both are set. These
    // two cases leave a shortened file behind yet still return false, so false does not mean that
    // no file exists.
    if (result.fileKept && result.cancelled)
        message = wxString::Format(wxT("The export was cancelled: %s holds only the first %" PRId64
                                       " of the video's %" PRId64 " frames."),
                                   path, result.framesWritten, frames);
    else if (result.fileKept && result.sizeLimitReached)
        message = wxString::Format(wxT("The AVI file %s reached the size an AVI file can hold (%s) "
                                       "after %" PRId64 " of the video's %" PRId64
                                       " frames: it holds those frames only."),
                                   path, SizeText(m_maxAviFileSize), result.framesWritten, frames);
    else
        message = wxString::Format(wxT("Unable to save AVI: %s. No file was saved to %s."),
                                   wxString::FromUTF8(result.error), path);
    ShowUserMessage(message, wxT("Message"), wxOK | wxCENTRE, this);
    return false;
}

bool MJPGVideoViewPanel::SaveFrame(const wxString& path)
{
    // Needs just the decoded picture, not an open video.
    if (!m_image.IsOk())
        return false;
    std::string error;
    const bool saved = SaveImageAsJpeg(m_image, std::string(path.utf8_str()), &error);
    if (!saved)
        ShowUserMessage(
            wxString::Format(wxT("Unable to save image: %s"), wxString::FromUTF8(error)),
            wxT("Message"), wxOK | wxCENTRE, this);
    else
        ShowStatusNote(this, wxT("Saved the video frame as JPEG to ") + path);
    return saved;
}

void MJPGVideoViewPanel::OnSize(wxSizeEvent& event)
{
    // The scale and the centring depend on the client size, so the whole panel is redrawn, not
    // just the newly exposed part. Skip lets the default size handling run too.
    Refresh(false);
    event.Skip();
}

void MJPGVideoViewPanel::OnPaint(wxPaintEvent& /*event*/)
{
    // Created before any early return, because a paint handler has to construct a paint DC to
    // validate the window.
    wxAutoBufferedPaintDC dc(this);
    if (!m_image.IsOk()) {
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        return;
    }
    const VideoPictureLayout layout = ComputeVideoPictureLayout(GetClientSize(), m_image.GetSize());
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    // The scale is zero when the client area has no width or no height.
    if (layout.scale <= 0.0)
        return;
    // The origin in device pixels, so the centring is not rounded to whole
    // picture pixels by the scale.
    dc.SetDeviceOrigin(layout.picture.x, layout.picture.y);
    dc.SetUserScale(layout.scale, layout.scale);
    dc.DrawBitmap(wxBitmap(m_image), 0, 0);
    // Scale and origin are reset before the buffered DC goes out of scope and copies its buffer to
    // the window.
    dc.SetUserScale(1.0, 1.0);
    dc.SetDeviceOrigin(0, 0);
}
