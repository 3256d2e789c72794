#pragma once
// MJPGVideoViewPanel: plays back one motion-JPEG video of a KVFS store file:
// keeps the current frame as an image, draws it anchored at the top left,
// scaled to fit, with a black strip where the picture does not reach, and
// exports the whole video to AVI.
//
// Thread safety: GUI thread only. It opens its own store object, separate
// from any store being recorded into.

#include "core/rzHighTime.h"
#include "video/AVIVideoWriter.h"
#include "video/MJPGVideoStore.h"

#include <wx/image.h>
#include <wx/panel.h>

struct KVFS_Store;

// Where the picture goes in a client area: the scale that fits it, and the
// black strip to the right (or below) that it leaves uncovered.
// The picture scaled to fit the client area and centred in it; the rest is black.
struct VideoPictureLayout
{
    double scale = 1.0;
    wxRect picture;
};
VideoPictureLayout ComputeVideoPictureLayout(const wxSize& client, const wxSize& image);

class MJPGVideoViewPanel : public wxPanel
{
public:
    MJPGVideoViewPanel(wxWindow* parent, wxWindowID id = wxID_ANY,
                       const wxPoint& position = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                       const wxString& name = wxT("MJPGVideoViewPanel"));
    ~MJPGVideoViewPanel() override;

    // Opens the store file (read-only when it cannot be written) and the named
    // video, and shows its first frame.
    bool OpenFile(const wxString& path, const wxString& videoName);
    void CloseFile();
    // Shows the frame after the current one; false when there is none.
    bool ShowNext(rzHighTime* time = nullptr);
    // i = -1: the current frame's time; zero without a video.
    rzHighTime GetEntryTime(int64_t i);
    const wxString& GetFileName() const { return m_path; }
    // Writes every frame into an AVI file behind a progress dialog, as motion JPEG or
    // uncompressed; false when the export failed or was cancelled. A video whose file
    // would pass the AVI size limit is told before anything is written (the user may
    // save the frames that fit); a file kept with only part of the video (cancelled,
    // the limit reached after all) is said to be so; a failed export keeps no file.
    bool ExportAvi(const wxString& path, bool compress = true);
    // The AVI size limit the export keeps to (tests).
    void SetMaxAviFileSize(uint64_t bytes) { m_maxAviFileSize = bytes; }
    // Saves the current frame as JPEG; the file at the path is replaced only
    // by a whole picture. A failure is shown; false then.
    bool SaveFrame(const wxString& path);
    // Frames the progress dialog of the last export was updated for (tests).
    const std::vector<int64_t>& GetProgressUpdates() const { return m_progressUpdates; }

    MJPGVideoStore& GetVideo() { return m_video; }
    wxImage& GetImage() { return m_image; }
    bool IsVideoOpen() const { return m_video.IsOpen(); }
    bool IsReadOnly() const;

    void RepaintNow();

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}

    wxImage m_image;
    KVFS_Store* m_store = nullptr; // opened and closed by the panel
    MJPGVideoStore m_video;
    wxString m_path;
    std::vector<int64_t> m_progressUpdates;
    uint64_t m_maxAviFileSize = AVIVideoWriter::kDefaultMaxFileSize;

    wxDECLARE_EVENT_TABLE();
};
