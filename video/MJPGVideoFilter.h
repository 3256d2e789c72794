#pragma once
// MJPGVideoFilter: records the frames it sees, at a chosen rate, as JPEG images
// into a motion-JPEG video (MJPGVideoStore) inside a KVFS block store.
//
// Frames must reach it as top-down RGB (the capture chain puts a flip-and-swap
// filter before it). Frame times come from a FrameRatePacer at 29.97 frames
// per second, so they are evenly spaced even when the camera's are not.
//
// Thread safety: Filter runs on the capture thread; the setters, StartRecording
// and StopRecording on the GUI thread. All of them hold the filter mutex, and
// StartRecording sets the recording flag last, after the video is open, so the
// capture thread never records into a half-opened video. The syncs of the
// video to the disk run on the capture thread with no lock held.

#include "core/FrameRatePacer.h"
#include "core/rzHighTime.h"
#include "storage/files/PendingSync.h"
#include "video/VideoFilter.h"

#include <wx/image.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct KVFS_Store;
class MJPGVideoStore;

class MJPGVideoFilter : public VideoFilter
{
public:
    static constexpr double kPacerRate = 29.97;

    explicit MJPGVideoFilter(const wxString& videoName = wxT("video"));
    ~MJPGVideoFilter() override;

    void ResetTiming();
    // Values above 100 are ignored.
    void SetQuality(unsigned value);
    // rate > 0: record at most that many frames per second; else every frame.
    void SetDesiredFrameRate(float rate);
    // Opens (or continues) the named video in the KVFS store; false without a
    // store or when the video cannot be opened.
    bool StartRecording();
    void StopRecording();

    void Filter(uint8_t* frame, size_t length, uint16_t width, uint16_t height,
                void* userData) override;

    // The store to record into (not owned); the recording panel replaces it for
    // each recording, with the filter stopped.
    void SetKVFSStore(KVFS_Store* store);
    KVFS_Store* GetKVFSStore();
    void SetVideoName(const wxString& name);
    wxString GetVideoName();

    // Replaces the clock of the pacer and of the due times (tests).
    void SetClock(FrameRatePacer::Clock clock);

    bool IsRecording() const { return m_recording.load(std::memory_order_acquire); }
    int64_t GetFramesRecorded() const { return m_framesRecorded.load(std::memory_order_acquire); }
    unsigned GetQuality();
    float GetDesiredFrameRate();
    // Frames the store refused (disk full, damaged store) since StartRecording,
    // and a sync of the video to the disk that failed.
    // The first refused frame ends the recording: the video keeps what was
    // stored before it, and IsRecording turns false.
    int64_t GetFramesFailed() const { return m_framesFailed.load(std::memory_order_acquire); }
    // Why the recording ended by itself ("" when it did not).
    wxString GetFailureText();

private:
    rzHighTime Now() const;
    void StopRecordingLocked();
    bool OpenVideoLocked();
    void PrepareImageLocked(size_t length, int width, int height);
    // Records the frame when it is due (filter mutex held), handing out the
    // sync the video store made due.
    void RecordLocked(const uint8_t* frame, size_t length, int width, int height,
                      fscv::files::PendingSync* sync);

    std::atomic<bool> m_recording{false};
    wxString m_videoName;
    std::atomic<int64_t> m_framesRecorded{0};
    wxImage m_frameImage;
    std::vector<uint8_t> m_pixelBuffer; // the image's pixel data (static for wxImage)
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    std::unique_ptr<MJPGVideoStore> m_videoStore; // made at the first recording
    FrameRatePacer m_pacer;
    FrameRatePacer::Clock m_clock;
    KVFS_Store* m_kvfsStore = nullptr;
    rzHighTime m_lastFrameTime;
    uint8_t m_quality = 100;
    float m_desiredFrameRate = -1.0f;
    rzHighTime m_desiredFramePeriod;
    rzHighTime m_nextDueTime;
    std::atomic<int64_t> m_framesFailed{0};
    wxString m_failureText;
};
