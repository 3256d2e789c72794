#pragma once
// MJPGVideoStore: one motion-JPEG video inside a KVFS block store, kept as two
// files: <name>"_frames" (complete JPEG images back to back) and
// <name>"_index" (a 1024-byte header "KVID" 0 0 uint16 1 and spaces, then one
// 24-byte little-endian entry per frame: int64 whole seconds, float64
// fraction, int64 offset of the frame's JPEG in the frames file).
//
// Thread safety: AppendFrame (capture thread) and Close (GUI thread) take the
// KVFS store mutex around all their stream work, so they never interleave
// inside the store. The syncs to the disk are handed to the appending thread
// (TakeDueSync) to run outside every lock. Playback uses its own store object
// on one thread and takes no lock in ShowFrame, NextFrame and SeekTime.

#include "core/rzHighTime.h"
#include "video/KVFS_wxStream.h"

#include <wx/image.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <vector>

// The 1024-byte header of an index file.
struct MJPGVideoIndexHeader
{
    static constexpr int64_t kSize = 1024;
    char magic[4] = {'K', 'V', 'I', 'D'};
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 0;
    uint16_t versionPatch = 1;

    void Encode(uint8_t (&bytes)[kSize]) const; // the rest is spaces
    // True when the bytes start with the magic of a video index.
    static bool HasMagic(const uint8_t* bytes);
};

// One 24-byte index entry: when the frame was captured, and where its JPEG
// starts in the frames file.
struct MJPGVideoIndexEntry
{
    static constexpr int64_t kSize = 24;
    rzHighTime time;
    int64_t frameOffset = -1;

    void Encode(uint8_t (&bytes)[kSize]) const;
    static MJPGVideoIndexEntry Decode(const uint8_t (&bytes)[kSize]);
};

class MJPGVideoStore
{
public:
    static constexpr int64_t kIndexHeaderSize = MJPGVideoIndexHeader::kSize;
    static constexpr int64_t kIndexEntrySize = MJPGVideoIndexEntry::kSize;
    // Frames larger than this are neither written nor decoded: a damaged
    // JPEG header could otherwise make the decoder allocate gigabytes.
    static constexpr int kMaxFrameSide = 8192;
    static constexpr int64_t kMaxFramePixels = int64_t(7680) * 4320;
    // The directory is brought up to date with the first frame and then about
    // once a second by the clock, whatever the frame rate: a kill loses at
    // most about a second of video. Frames go to the store before the index
    // entries that point at them, which wait in memory until the flush; a
    // write that fails (a full disk) first stores the entries of every frame
    // already stored whole.
    static constexpr double kFlushPeriodSeconds = 1.0;
    // The source of the time the flushes are due by; rzHighTime::Now unless a
    // test injects one.
    using Clock = std::function<rzHighTime()>;

    explicit MJPGVideoStore(const wxString& name = wxString());
    ~MJPGVideoStore();
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    MJPGVideoStore(const MJPGVideoStore&) = delete;
    MJPGVideoStore& operator=(const MJPGVideoStore&) = delete;

    // Opens both files and scans the index; false (with the reason in
    // GetErrorText) when a file is missing or damaged, the index is not a
    // video index, or it holds no frame. No image is decoded.
    bool OpenForReading(KVFS_Store* store, const wxString& name);
    // The last OpenForReading failed only because the store holds no video of
    // that name (nothing is damaged).
    bool IsVideoMissing() const { return m_videoMissing; }
    // Opens both files for appending, creating what is missing; false (with
    // the reason in GetErrorText) when a file cannot be created, an existing
    // file is damaged or an existing index is not a video index. A damaged
    // file is never replaced by a new one of the same name.
    bool OpenForWriting(KVFS_Store* store, const wxString& name);
    // Why the last open failed (empty after a success or a Close).
    const wxString& GetErrorText() const { return m_errorText; }
    // Flushes and closes both files; false when a flush failed. After a
    // failed append or flush the index names the frames stored whole before
    // the failure, and no other.
    bool Close();
    void Reset();

    // Appends one JPEG frame (quality from the image's "quality" option);
    // false for a frame larger than kMaxFrameSide or kMaxFramePixels and when
    // the store cannot be written (a full disk, a damaged store: the reason in
    // GetErrorText), so the recorder can stop. After such a failure every
    // later append is refused.
    bool AppendFrame(const wxImage& image, const rzHighTime& time);
    // The sync of the store that the last flush made due (none when none is):
    // the appending thread runs it once it holds no lock the GUI waits for.
    fscv::files::PendingSync TakeDueSync();
    // Decodes frame i into the image and makes it current; false when i is out
    // of range or the frame does not decode (the image then keeps its content).
    bool ShowFrame(int64_t i, wxImage& image);
    // Decodes the frame after the current one (frame 0 right after opening);
    // false when there is none.
    bool NextFrame(wxImage& image, rzHighTime* time = nullptr);
    // Shows the frame on screen at time t: the last frame whose time is <= t.
    // Before the first frame shows frame 0, after the last shows the last
    // frame; both return false.
    bool SeekTime(const rzHighTime& t, wxImage& image);
    // Counts the entries, trims an invalid tail, computes duration and period.
    rzHighTime ScanIndex();
    // Time of entry i (the last entry for i beyond the count), leaving the
    // index stream where it was. Zero without open files.
    rzHighTime ReadIndexEntry(int64_t i);

    rzHighTime GetCurrentTime() const { return m_currentTime; }
    rzHighTime GetDuration() const { return m_duration; }
    rzHighTime GetFirstFrameTime() const { return m_firstFrameTime; }
    rzHighTime GetLastFrameTime() const { return m_lastFrameTime; }
    // Duration / count, as the index scan computes it (seeds the time search).
    double GetMeanFramePeriod() const { return m_meanFramePeriod; }
    // Duration / (count - 1): the mean spacing of the frames; 0 when unknown.
    double GetMeanFrameInterval() const;
    int64_t GetFrameCount() const { return m_frameCount; }
    int64_t GetCurrentIndex() const { return m_currentIndex; }
    int64_t GetCurrentFrameOffset() const { return m_currentFrameOffset; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const wxString& GetName() const { return m_name; }
    KVFS_Store* GetStore() const { return m_store; }
    bool IsOpen() const { return m_store && m_frames.IsOpen() && m_index.IsOpen(); }

    static bool IsStorableFrameSize(int64_t width, int64_t height);

private:
    bool ReadEntry(int64_t i, MJPGVideoIndexEntry* entry);
    bool IsValidEntry(int64_t i, const rzHighTime& earliest, const rzHighTime& latest);
    bool FailToRead(const wxString& why, bool missing = false);
    int64_t FindLastFrameAtOrBefore(const rzHighTime& t);
    bool HasVideoIndexHeader();
    bool OpenFileForWriting(KVFS_wxStream& stream, const wxString& fileName, bool* created);
    bool DecodeAt(int64_t frameOffset, wxImage& image);
    bool FailToAppend(const char* what);
    bool FailToAppendKeepingWholeFrames(const char* what);
    bool IsFlushDue(const rzHighTime& now) const;
    bool FlushBoth(const rzHighTime& now);
    bool WriteWaitingEntries(size_t count);
    void StoreEntriesOfWholeFrames();

    // An appended frame whose index entry waits for the next flush.
    struct WaitingFrame
    {
        MJPGVideoIndexEntry entry;
        int64_t end = 0; // where its JPEG ends in the frames file
    };

    rzHighTime m_currentTime;
    int64_t m_currentFrameOffset = -1;
    KVFS_Store* m_store = nullptr;
    KVFS_wxStream m_frames;
    KVFS_wxStream m_index;
    int64_t m_frameCount = 0;
    rzHighTime m_duration;
    rzHighTime m_firstFrameTime;
    rzHighTime m_lastFrameTime;
    double m_meanFramePeriod = 1.0;
    int64_t m_currentIndex = -1;
    bool m_currentShown = false; // the current index's frame has been decoded
    int m_width = 0;
    int m_height = 0;
    wxString m_name;
    wxString m_errorText;
    bool m_videoMissing = false;
    bool m_appendFailed = false;               // an append failed: nothing more is written
    std::vector<WaitingFrame> m_waitingFrames; // appended since the last flush
    bool m_flushedOnce = false;
    rzHighTime m_lastFlushTime; // by the clock
    bool m_syncDue = false;
    Clock m_clock;
};
