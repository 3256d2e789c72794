/*
 * Stores a video as two files of a KVFS store: JPEG images back to back in "_frames", and in
 * "_index" a header followed by fixed-size entries giving each frame's time and offset. When
 * writing, AppendFrame adds the image at once but keeps its entry in m_waitingFrames until
 * FlushBoth has flushed the frames, so that the index does not run ahead of them; Close writes the
 * entries still waiting. When reading, ScanIndex settles how many entries to believe, and
 * NextFrame and SeekTime pick one for ShowFrame, which reads the entry and decodes the image. One
 * object holds one open video at a time, and opening another closes it.
 */
#include "video/MJPGVideoStore.h"

#include "storage/files/ByteOrder.h"

#include <wx/log.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Both saving and loading by wxBITMAP_TYPE_JPEG need this handler registered. The once flag covers
// opens on several threads, and the lookup avoids a second handler when the program has added one
// itself. wxImage owns the handler afterwards.
void EnsureJpegHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
            wxImage::AddHandler(new wxJPEGHandler);
    });
}

using fscv::files::GetF64LE;
using fscv::files::GetI64LE;
using fscv::files::PutF64LE;
using fscv::files::PutI64LE;

int64_t EntryPosition(int64_t i)
{
    return MJPGVideoStore::kIndexHeaderSize + MJPGVideoStore::kIndexEntrySize * i;
}

// A short write counts as a failure even when the stream reports no error. The reference picks the
// output side of a stream that has both sides.
bool WriteAllTo(KVFS_wxStream& stream, const void* data, size_t n)
{
    wxOutputStream& out = stream;
    out.Write(data, n);
    return out.LastWrite() == n && out.GetLastError() == wxSTREAM_NO_ERROR;
}

bool ReadAllFrom(wxInputStream& in, void* data, size_t n)
{
    in.Read(data, n);
    return in.LastRead() == n;
}

// Moves through the input side, yet WriteWaitingEntries writes straight after it, so this relies
// on both sides sharing one position.
bool SeekTo(KVFS_wxStream& stream, int64_t position)
{
    wxInputStream& in = stream;
    return in.SeekI(position, wxFromStart) == position;
}

// Counts whole entries only: the division drops a partial one at the end. With 24-byte entries, 60
// bytes after the header count as 2 entries, and the last 12 bytes are ignored.
int64_t EntriesIn(const KVFS_wxStream& index)
{
    int64_t length = index.GetLength();
    if (length < MJPGVideoStore::kIndexHeaderSize)
        return 0;
    return (length - MJPGVideoStore::kIndexHeaderSize) / MJPGVideoStore::kIndexEntrySize;
}

// The picture size from the JPEG's frame header, read from the markers
// without decoding. False when no frame header comes before the image data.
bool ReadJpegSize(wxInputStream& in, int* width, int* height)
{
    constexpr int kMaxSegments = 64; // our frames carry a handful
    uint8_t bytes[5];
    // A JPEG begins with the bytes FF D8.
    if (!ReadAllFrom(in, bytes, 2) || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    for (int segment = 0; segment < kMaxSegments; ++segment) {
        if (!ReadAllFrom(in, bytes, 2) || bytes[0] != 0xFF)
            return false;
        // A marker may be preceded by extra FF bytes, so these are skipped until the code itself
        // is in bytes[1]. The limit keeps a long run of FF in a damaged file from being read to
        // its end.
        for (int fill = 0; bytes[1] == 0xFF; ++fill)
            if (fill == kMaxSegments || !ReadAllFrom(in, bytes + 1, 1))
                return false;
        const uint8_t code = bytes[1];
        const bool standalone = code == 0x01 || (code >= 0xD0 && code <= 0xD9);
        if (standalone || code == 0xDA)
            return false; // image data (or the end) before any frame header
        if (!ReadAllFrom(in, bytes, 2))
            return false;
        // Big-endian, and it counts its own two bytes, so a value below 2 is impossible and the
        // skip below moves by length - 2.
        const int length = bytes[0] << 8 | bytes[1];
        if (length < 2)
            return false;
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditions).
        const bool frameHeader =
            code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frameHeader) {
            // Two length bytes and the five read here make the minimum of 7: one byte of sample
            // precision, then height, then width. The bytes 08 01 E0 02 80 give height 480 and
            // width 640.
            if (length < 7 || !ReadAllFrom(in, bytes, 5))
                return false;
            *height = bytes[1] << 8 | bytes[2];
            *width = bytes[3] << 8 | bytes[4];
            return true;
        }
        if (in.SeekI(length - 2, wxFromCurrent) == wxInvalidOffset)
            return false;
    }
    return false;
}

} // namespace

// The bytes after the version stay spaces. The patch number is stored low byte first, so 258
// becomes 2, 1.
void MJPGVideoIndexHeader::Encode(uint8_t (&bytes)[kSize]) const
{
    std::memset(bytes, ' ', sizeof bytes);
    std::memcpy(bytes, magic, sizeof magic);
    bytes[4] = versionMajor;
    bytes[5] = versionMinor;
    bytes[6] = uint8_t(versionPatch);
    bytes[7] = uint8_t(versionPatch >> 8);
}

// Reads four bytes and ignores the version, so an index of another version with the same magic is
// accepted.
bool MJPGVideoIndexHeader::HasMagic(const uint8_t* bytes)
{
    return std::memcmp(bytes, MJPGVideoIndexHeader().magic, 4) == 0;
}

// Little-endian on every machine: seconds at 0, fraction at 8, frame offset at 16. Decode must
// keep the same positions, or existing videos become unreadable.
void MJPGVideoIndexEntry::Encode(uint8_t (&bytes)[kSize]) const
{
    PutI64LE(bytes, time.seconds);
    PutF64LE(bytes + 8, time.fraction);
    PutI64LE(bytes + 16, frameOffset);
}

MJPGVideoIndexEntry MJPGVideoIndexEntry::Decode(const uint8_t (&bytes)[kSize])
{
    MJPGVideoIndexEntry entry;
    // Takes the values as they are; ScanIndex uses IsValidEntry to judge the times, and DecodeAt
    // checks the offset.
    entry.time = rzHighTime(GetI64LE(bytes), GetF64LE(bytes + 8));
    entry.frameOffset = GetI64LE(bytes + 16);
    return entry;
}

// The sides are checked before the product, which therefore stays small enough for 64 bits.
// AppendFrame and DecodeAt share this test, so a size accepted for writing is also accepted for
// reading.
bool MJPGVideoStore::IsStorableFrameSize(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= kMaxFrameSide && height <= kMaxFrameSide
        && width * height <= kMaxFramePixels;
}

MJPGVideoStore::MJPGVideoStore(const wxString& name)
{
    (void)name; // the name is kept only by a successful open
    Reset();
}

MJPGVideoStore::~MJPGVideoStore()
{
    // The result of Close is lost here, so a caller who must know whether the last frames were
    // stored calls Close itself. The KVFS store must still be open, as Close locks its mutex and
    // flushes into it.
    Close();
}

// Forgets the state of the video but closes no stream, so Close deals with the streams first. It
// also clears m_errorText, which is why the failure paths set the text after closing.
void MJPGVideoStore::Reset()
{
    m_errorText.clear();
    m_videoMissing = false;
    m_currentTime = rzHighTime();
    m_currentFrameOffset = -1;
    m_store = nullptr;
    m_frameCount = 0;
    m_duration = rzHighTime();
    m_firstFrameTime = rzHighTime();
    m_lastFrameTime = rzHighTime();
    m_meanFramePeriod = 1.0;
    m_currentIndex = -1;
    m_currentShown = false;
    m_appendFailed = false;
    m_waitingFrames.clear();
    m_flushedOnce = false;
    m_lastFlushTime = rzHighTime();
    m_syncDue = false;
}

bool MJPGVideoStore::Close()
{
    bool flushed = true;
    if (m_store) {
        rzMutexLocker lock(KVFS_StoreMutex(m_store));
        // After a failed append the index holds the entries of every frame
        // stored whole already; so it does after a failed flush here.
        flushed = !m_appendFailed;
        // Same order as FlushBoth: frames, then the waiting entries, then the index. If the frames
        // cannot be flushed, only the entries of frames stored whole are still written.
        if (flushed && !m_frames.Flush()) {
            flushed = false;
            StoreEntriesOfWholeFrames();
        }
        if (flushed)
            flushed = WriteWaitingEntries(m_waitingFrames.size()) && m_index.Flush();
        m_frames.Close();
        if (flushed)
            flushed = m_index.Close();
        else
            m_index.Abandon();
    } else {
        // Without m_store a stream may still be open, from an OpenForReading that failed halfway.
        m_frames.Close();
        m_index.Close();
    }
    Reset();
    return flushed;
}

// N frames have N - 1 gaps between them: 31 frames over 3.0 seconds give 3.0 / 30 = 0.1. Fewer
// than two frames, or no known duration, give 0.
double MJPGVideoStore::GetMeanFrameInterval() const
{
    if (m_frameCount < 2)
        return 0.0;
    double seconds = m_duration.ToSeconds();
    return seconds > 0 ? seconds / double(m_frameCount - 1) : 0.0;
}

bool MJPGVideoStore::HasVideoIndexHeader()
{
    uint8_t magic[4];
    return SeekTo(m_index, 0) && ReadAllFrom(m_index, magic, sizeof magic)
        && MJPGVideoIndexHeader::HasMagic(magic);
}

// Close clears the error text and the missing flag, so both are set after it.
bool MJPGVideoStore::FailToRead(const wxString& why, bool missing)
{
    Close();
    m_errorText = why;
    m_videoMissing = missing;
    return false;
}

bool MJPGVideoStore::OpenForReading(KVFS_Store* store, const wxString& name)
{
    Close();
    if (!store || name.empty())
        return FailToRead(wxT("No video store or video name was given"));
    EnsureJpegHandler();
    {
        rzMutexLocker lock(KVFS_StoreMutex(store));
        for (KVFS_wxStream* stream : {&m_frames, &m_index}) {
            const wxString fileName = name + (stream == &m_frames ? "_frames" : "_index");
            if (stream->OpenRead(store, fileName))
                continue;
            // Only a name that is not in the store counts as a missing video; other open errors
            // are reported with the store's own reason.
            if (stream->GetLastKvfsError() == KVFS_ENOTFOUND)
                return FailToRead(
                    wxString::Format(wxT("The file holds no video \"%s\" (no \"%s\")"), name,
                                     fileName),
                    true);
            return FailToRead(
                wxString::Format(wxT("The video file \"%s\" cannot be opened: %s"), fileName,
                                 wxString::FromUTF8(KVFS_GetErrorText(store).c_str())));
        }
    }
    // Set only after the lock is released. Until then a FailToRead inside the block makes Close
    // take its branch without a store, which does not lock the mutex again.
    m_store = store;
    if (!HasVideoIndexHeader())
        return FailToRead(wxString::Format(wxT("\"%s_index\" is not a video index"), name));
    ScanIndex();
    if (m_frameCount == 0) {
        // The files stay open, as for an empty video.
        m_errorText = wxString::Format(wxT("The video \"%s\" holds no frame"), name);
        return false;
    }

    MJPGVideoIndexEntry first;
    if (!ReadEntry(0, &first))
        return FailToRead(
            wxString::Format(wxT("The first entry of \"%s_index\" cannot be read"), name));
    m_currentTime = first.time;
    m_currentFrameOffset = first.frameOffset;
    // Frame 0 is current but not yet shown, so the first NextFrame gives frame 0 and not frame 1.
    m_currentIndex = 0;
    m_currentShown = false;
    m_name = name;
    return true;
}

// Continues the file when it exists and creates it only when the store reports that it is not
// found. m_store must be set before the call. The created flag tells OpenForWriting whether a
// header is needed.
bool MJPGVideoStore::OpenFileForWriting(KVFS_wxStream& stream, const wxString& fileName,
                                        bool* created)
{
    *created = false;
    if (stream.OpenRead(m_store, fileName)) {
        // The end is where frames go: reaching it checks the file's chain.
        wxOutputStream& out = stream;
        if (out.SeekO(0, wxFromEnd) != stream.GetLength()) {
            m_errorText = wxString::Format(wxT("The video file \"%s\" is damaged: %s"), fileName,
                                           wxString::FromUTF8(KVFS_GetErrorText(m_store).c_str()));
            return false;
        }
        return true;
    }
    if (stream.GetLastKvfsError() != KVFS_ENOTFOUND) {
        // Never shadowed by a new file of the same name: the old one would
        // hide the recording from every reader.
        m_errorText = wxString::Format(wxT("The video file \"%s\" cannot be opened: %s"), fileName,
                                       wxString::FromUTF8(KVFS_GetErrorText(m_store).c_str()));
        return false;
    }
    if (!stream.OpenWrite(m_store, fileName)) {
        m_errorText = wxString::Format(wxT("The video file \"%s\" cannot be created: %s"), fileName,
                                       wxString::FromUTF8(KVFS_GetErrorText(m_store).c_str()));
        return false;
    }
    *created = true;
    return true;
}

bool MJPGVideoStore::OpenForWriting(KVFS_Store* store, const wxString& name)
{
    // Refused before Close, so a video that is open now stays open.
    if (!store || name.empty())
        return false;
    Close();
    EnsureJpegHandler();
    m_store = store;
    bool ok;
    {
        rzMutexLocker lock(KVFS_StoreMutex(store));
        bool created = false;
        // The second call overwrites created, so below it speaks of the index alone.
        ok = OpenFileForWriting(m_frames, name + "_frames", &created)
          && OpenFileForWriting(m_index, name + "_index", &created);
        if (ok && created) {
            uint8_t header[kIndexHeaderSize];
            MJPGVideoIndexHeader().Encode(header);
            // Flushed at once, so the index can be recognised even before it has its first entry.
            ok = WriteAllTo(m_index, header, sizeof header) && m_index.Flush();
            if (!ok)
                m_errorText =
                    wxString::Format(wxT("The video index \"%s_index\" cannot be written"), name);
        } else if (ok && !HasVideoIndexHeader()) {
            ok = false; // never append to a foreign file
            m_errorText = wxString::Format(wxT("\"%s_index\" is not a video index"), name);
        }
    }
    if (!ok) {
        // Close clears the error text, so it is saved and put back. This stands outside the block
        // above because Close locks the store mutex itself.
        const wxString why = m_errorText;
        Close();
        m_errorText = why;
        return false;
    }
    // A continued video counts on from the whole entries already in its index.
    m_frameCount = EntriesIn(m_index);
    m_name = name;
    return true;
}

bool MJPGVideoStore::FailToAppend(const char* what)
{
    // Stays set until Reset: AppendFrame refuses further frames, and Close writes no more entries.
    m_appendFailed = true;
    const std::string& reason = KVFS_GetErrorText(m_store);
    // The store's reason says what went wrong (a full disk, damage); without one, what
    // could not be written.
    m_errorText = reason.empty() ? wxString::Format(wxT("%s cannot be written"), what)
                                 : wxString::FromUTF8(reason.c_str());
    return false;
}

bool MJPGVideoStore::IsFlushDue(const rzHighTime& now) const
{
    // The first frame after opening is flushed at once, without waiting for a period to pass.
    if (!m_flushedOnce)
        return true;
    const double sinceFlush = (now - m_lastFlushTime).ToSeconds();
    // A time before the last flush (a clock set back) counts as due too.
    return !(sinceFlush >= 0.0 && sinceFlush < kFlushPeriodSeconds);
}

// Writes the first count waiting entries as one block after the last whole entry in the file. The
// place comes from the file's length, because m_frameCount includes entries not yet written. It
// neither flushes nor empties the list; the callers do both.
bool MJPGVideoStore::WriteWaitingEntries(size_t count)
{
    if (count == 0)
        return true;
    std::vector<uint8_t> bytes(count * size_t(kIndexEntrySize));
    for (size_t i = 0; i < count; ++i) {
        uint8_t entry[kIndexEntrySize];
        m_waitingFrames[i].entry.Encode(entry);
        std::memcpy(bytes.data() + i * size_t(kIndexEntrySize), entry, sizeof entry);
    }
    // A partial entry left by an interrupted recording is overwritten, so the
    // entries stay aligned.
    return SeekTo(m_index, EntryPosition(EntriesIn(m_index)))
        && WriteAllTo(m_index, bytes.data(), bytes.size());
}

void MJPGVideoStore::StoreEntriesOfWholeFrames()
{
    // A frames flush was just tried: even a failed one leaves the directory
    // recording the bytes stored whole, and the frames within them are kept.
    const int64_t stored = KVFS_StoredSize(m_frames.GetFile());
    // Frames were appended in order, so their ends rise and the search can stop at the first one
    // not stored whole. With 5000 bytes stored and ends at 2000, 4500 and 7000, two entries are
    // written.
    size_t whole = 0;
    while (whole < m_waitingFrames.size() && m_waitingFrames[whole].end <= stored)
        ++whole;
    if (WriteWaitingEntries(whole) && m_index.Flush())
        m_syncDue = true;
    // The entries left over name frames that were not stored whole, so they are dropped.
    m_waitingFrames.clear();
}

bool MJPGVideoStore::FailToAppendKeepingWholeFrames(const char* what)
{
    // Called first to take the store's error text before the calls below can replace it.
    FailToAppend(what);
    m_frames.Flush();
    StoreEntriesOfWholeFrames();
    return false;
}

bool MJPGVideoStore::FlushBoth(const rzHighTime& now)
{
    if (!m_frames.Flush())
        return FailToAppendKeepingWholeFrames("the video frames");
    // When the index itself fails, there is no point in saving entries through it, so this only
    // records the failure.
    if (!WriteWaitingEntries(m_waitingFrames.size()) || !m_index.Flush())
        return FailToAppend("the video index");
    m_waitingFrames.clear();
    m_flushedOnce = true;
    // The time of the clock, not of the frame, so the flush period does not depend on the times
    // passed to AppendFrame.
    m_lastFlushTime = now;
    m_syncDue = true;
    return true;
}

// Only prepares the sync under the lock and hands it to the caller, who can run it with the lock
// released. Several flushes since the last call give a single sync.
fscv::files::PendingSync MJPGVideoStore::TakeDueSync()
{
    if (!m_store)
        return {};
    rzMutexLocker lock(KVFS_StoreMutex(m_store));
    if (!m_syncDue)
        return {};
    m_syncDue = false;
    return KVFS_PrepareSync(m_store);
}

bool MJPGVideoStore::AppendFrame(const wxImage& image, const rzHighTime& time)
{
    if (!IsOpen() || m_appendFailed || !image.IsOk())
        return false;
    // Refuses this frame alone: m_appendFailed stays false, so a later frame of a storable size
    // can still be appended.
    if (!IsStorableFrameSize(image.GetWidth(), image.GetHeight())) {
        m_errorText = wxString::Format(wxT("A frame of %d x %d pixels is too large to store"),
                                       image.GetWidth(), image.GetHeight());
        return false;
    }
    rzMutexLocker lock(KVFS_StoreMutex(m_store));
    wxOutputStream& frames = m_frames;
    const int64_t frameOffset = frames.SeekO(0, wxFromEnd);
    if (frameOffset < 0)
        return FailToAppendKeepingWholeFrames("the end of the video frames");
    if (!image.SaveFile(frames, wxBITMAP_TYPE_JPEG) || frames.GetLastError() != wxSTREAM_NO_ERROR)
        return FailToAppendKeepingWholeFrames("a video frame");
    // Where the image ends decides later whether it was stored whole. A failed TellO is negative
    // and is caught by the test below.
    const int64_t frameEnd = frames.TellO();
    if (frameEnd < frameOffset)
        return FailToAppendKeepingWholeFrames("a video frame");
    m_currentFrameOffset = frameOffset;
    m_width = image.GetWidth();
    m_height = image.GetHeight();
    m_currentTime = time;
    m_waitingFrames.push_back({MJPGVideoIndexEntry{time, frameOffset}, frameEnd});
    ++m_frameCount;
    // Frames first, then the index: a flushed entry always names a stored frame.
    const rzHighTime now = m_clock ? m_clock() : rzHighTime::Now();
    // True can mean that the frame is accepted but its entry still waits in memory. A failed flush
    // is reported by the append that triggers it, which may come many frames later.
    return !IsFlushDue(now) || FlushBoth(now);
}

// An index past the end fails on the short read. The entry is written only on success, but the
// position in the index file moves in any case.
bool MJPGVideoStore::ReadEntry(int64_t i, MJPGVideoIndexEntry* entry)
{
    uint8_t bytes[kIndexEntrySize];
    if (i < 0 || !SeekTo(m_index, EntryPosition(i)) || !ReadAllFrom(m_index, bytes, sizeof bytes))
        return false;
    *entry = MJPGVideoIndexEntry::Decode(bytes);
    return true;
}

// Clamps i to the existing frames and puts the read position back afterwards. A failed read gives
// the zero time, which looks the same as a stored zero.
rzHighTime MJPGVideoStore::ReadIndexEntry(int64_t i)
{
    if (!IsOpen() || m_frameCount < 1)
        return rzHighTime();
    if (i >= m_frameCount)
        i = m_frameCount - 1;
    if (i < 0)
        i = 0;
    wxInputStream& index = m_index;
    const wxFileOffset saved = index.TellI();
    MJPGVideoIndexEntry entry;
    bool read = ReadEntry(i, &entry);
    if (saved >= 0)
        index.SeekI(saved, wxFromStart);
    return read ? entry.time : rzHighTime();
}

bool MJPGVideoStore::IsValidEntry(int64_t i, const rzHighTime& earliest, const rzHighTime& latest)
{
    MJPGVideoIndexEntry entry;
    if (!ReadEntry(i, &entry))
        return false;
    // Written so that a NaN fraction fails too. Both time limits are inclusive, so frames with
    // equal times are valid.
    const double fraction = entry.time.fraction;
    return fraction >= 0.0 && fraction <= 1.0 && entry.time.seconds >= 0 && earliest <= entry.time
        && entry.time <= latest;
}

rzHighTime MJPGVideoStore::ScanIndex()
{
    m_duration = rzHighTime();
    if (!IsOpen())
        return m_duration;
    m_frameCount = EntriesIn(m_index);
    // A single frame has no duration, and the mean period keeps its value from Reset.
    if (m_frameCount == 1)
        m_firstFrameTime = m_lastFrameTime = ReadIndexEntry(0);
    if (m_frameCount < 2)
        return m_duration;

    const rzHighTime now = rzHighTime::Now();
    if (!IsValidEntry(0, rzHighTime(), now)) {
        // Nothing to trust: keep the frames, but give no duration or period;
        // seeking by time then searches the entries themselves.
        m_meanFramePeriod = 0.0;
        m_firstFrameTime = ReadIndexEntry(0);
        m_lastFrameTime = ReadIndexEntry(m_frameCount - 1);
        return m_duration;
    }
    // Entries before the first one are no frames of this video either: the
    // zeros of an index whose size claims more than was written.
    const rzHighTime first = ReadIndexEntry(0);
    // When the last entry is valid the whole index is accepted, without looking at the entries
    // between.
    if (!IsValidEntry(m_frameCount - 1, first, now)) {
        // The valid entries form a prefix (a recording cut short, a clock in
        // the future): find its end by binary search, keeping every valid frame.
        int64_t good = 0;               // entry good is valid
        int64_t bad = m_frameCount - 1; // entry bad is invalid
        // With 10 entries of which 0 to 5 are valid, the middles are 4 (valid), 6 (not) and 5
        // (valid). That leaves good at 5 and a count of 6.
        while (bad - good > 1) {
            int64_t middle = good + (bad - good) / 2;
            if (IsValidEntry(middle, first, now))
                good = middle;
            else
                bad = middle;
        }
        // Shortens only the count in memory; the index file is not changed.
        m_frameCount = good + 1;
    }
    m_firstFrameTime = ReadIndexEntry(0);
    m_lastFrameTime = ReadIndexEntry(m_frameCount - 1);
    m_duration = m_lastFrameTime - m_firstFrameTime;
    // Divides by the count and not by the gaps, so guesses made from it run slightly high. That is
    // enough for FindLastFrameAtOrBefore, which checks each guess against the entries.
    m_meanFramePeriod = m_duration.ToSeconds() / double(m_frameCount);
    return m_duration;
}

bool MJPGVideoStore::DecodeAt(int64_t frameOffset, wxImage& image)
{
    if (frameOffset < 0 || frameOffset >= m_frames.GetLength() || !SeekTo(m_frames, frameOffset))
        return false;
    int width = 0, height = 0;
    // The size is read from the header before decoding, so a damaged or huge one is refused before
    // memory is taken for its pixels. Reading it moved the position, hence the second seek to the
    // image's start.
    if (!ReadJpegSize(m_frames, &width, &height) || !IsStorableFrameSize(width, height)
        || !SeekTo(m_frames, frameOffset))
        return false;
    wxLogNull quiet; // a damaged frame is reported by the result, not a message box
    // Decoded into a local image, so the caller's picture is unchanged on failure.
    wxImage decoded;
    wxInputStream& frames = m_frames;
    if (!decoded.LoadFile(frames, wxBITMAP_TYPE_JPEG) || !decoded.IsOk())
        return false;
    image = decoded;
    m_width = image.GetWidth();
    m_height = image.GetHeight();
    return true;
}

bool MJPGVideoStore::ShowFrame(int64_t i, wxImage& image)
{
    if (!IsOpen() || i < 0 || i >= m_frameCount)
        return false;
    MJPGVideoIndexEntry entry;
    if (!ReadEntry(i, &entry))
        return false;
    // The frame becomes current before it is decoded, so after a damaged image NextFrame moves on
    // instead of trying the same one for ever.
    m_currentTime = entry.time;
    m_currentFrameOffset = entry.frameOffset;
    m_currentIndex = i;
    m_currentShown = true;
    return DecodeAt(entry.frameOffset, image);
}

bool MJPGVideoStore::NextFrame(wxImage& image, rzHighTime* time)
{
    if (!IsOpen())
        return false;
    // A current frame not yet shown is given itself; otherwise the one after it. The lower limit
    // of 0 covers the -1 that Reset sets.
    const int64_t next = m_currentShown ? m_currentIndex + 1 : std::max<int64_t>(m_currentIndex, 0);
    if (next >= m_frameCount)
        return false;
    const bool decoded = ShowFrame(next, image);
    // After a failed decode this is the damaged frame's time; if its entry could not be read, it
    // is still the time of the frame before.
    if (time)
        *time = m_currentTime;
    return decoded;
}

int64_t MJPGVideoStore::FindLastFrameAtOrBefore(const rzHighTime& t)
{
    // First guess from the mean period, then a bounded binary search (which
    // also copes with a period of 0 and with times out of order).
    if (m_meanFramePeriod > 0 && std::isfinite(m_meanFramePeriod)) {
        // With a period of 0.1 and t 2.35 seconds after the first frame, the guess is 23. It is
        // taken only if t lies between the times of entries 23 and 24.
        double guess = std::trunc((t - m_firstFrameTime).ToSeconds() / m_meanFramePeriod);
        // Tested as a double, because converting a value outside the range of int64_t is
        // undefined.
        if (guess >= 0 && guess < double(m_frameCount)) {
            int64_t v = int64_t(guess);
            if (ReadIndexEntry(v) <= t && (v + 1 >= m_frameCount || t < ReadIndexEntry(v + 1)))
                return v;
        }
    }
    int64_t low = 0; // entry low <= t (t is not before the first frame)
    int64_t high = m_frameCount - 1;
    while (low < high) {
        // Rounds up, because low = middle must make progress: with low 4 and high 5, rounding down
        // would give 4 again and never end.
        int64_t middle = low + (high - low + 1) / 2;
        if (ReadIndexEntry(middle) <= t)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

bool MJPGVideoStore::SeekTime(const rzHighTime& t, wxImage& image)
{
    if (!IsOpen() || m_frameCount < 1)
        return false;
    // Outside the recorded time the nearest end frame is shown, but the result is false, so false
    // does not mean that image was left unchanged.
    if (t < m_firstFrameTime) {
        ShowFrame(0, image);
        return false;
    }
    if (t > m_lastFrameTime) {
        ShowFrame(m_frameCount - 1, image);
        return false;
    }
    // When t still falls on the frame already shown, nothing is decoded and image is left as it
    // is, so the caller must keep its picture between calls. The last frame has no successor to
    // compare with and is decoded again.
    if (m_currentShown && m_currentTime <= t && m_currentIndex + 1 < m_frameCount
        && t < ReadIndexEntry(m_currentIndex + 1))
        return true;
    return ShowFrame(FindLastFrameAtOrBefore(t), image);
}
