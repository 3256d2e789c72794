#include "video/MJPGVideoFilter.h"

#include "video/MJPGVideoStore.h"

#include <cstring>

MJPGVideoFilter::MJPGVideoFilter(const wxString& videoName) : m_videoName(videoName)
{
    ResetTiming();
}

MJPGVideoFilter::~MJPGVideoFilter()
{
    std::lock_guard<std::mutex> lock(m_filterMutex);
    StopRecordingLocked();
    m_videoStore.reset();
}

rzHighTime MJPGVideoFilter::Now() const
{
    return m_clock ? m_clock() : rzHighTime::Now();
}

void MJPGVideoFilter::ResetTiming()
{
    std::lock_guard<std::mutex> lock(m_filterMutex);
    StopRecordingLocked();
    m_framesRecorded = 0;
    m_framesFailed = 0;
    m_pixelBuffer.clear();
    m_frameImage = wxImage();
    m_imageWidth = m_imageHeight = 0;
    m_videoStore.reset();
    m_quality = 100;
    m_desiredFrameRate = -1.0f;
    m_desiredFramePeriod = rzHighTime();
    m_lastFrameTime = rzHighTime();
    m_nextDueTime = rzHighTime();
    m_pacer.SetRate(kPacerRate);
}

void MJPGVideoFilter::SetClock(FrameRatePacer::Clock clock)
{
    std::lock_guard<std::mutex> lock(m_filterMutex);
    m_clock = clock;
    if (m_videoStore)
        m_videoStore->SetClock(m_clock);
    m_pacer.SetClock(std::move(clock));
}

void MJPGVideoFilter::SetQuality(unsigned value)
{
    if (value > 100)
        return;
    std::lock_guard<std::mutex> lock(m_filterMutex);
    m_quality = uint8_t(value);
    if (m_frameImage.IsOk())
        m_frameImage.SetOption(wxIMAGE_OPTION_QUALITY, int(m_quality));
}

unsigned MJPGVideoFilter::GetQuality()
{
    std::lock_guard<std::mutex> lock(m_filterMutex);
    return m_quality;
}

void MJPGVideoFilter::SetDesiredFrameRate(float rate)
{
    std::lock_guard<std::mutex> lock(m_filterMutex);
    m_desiredFrameRate = rate;
    m_desiredFramePeriod = rate > 0 ? rzHighTime::FromSeconds(1.0 / double(rate)) : rzHighTime();
    m_nextDueTime = Now();
}

float MJPGVideoFilter::GetDesiredFrameRate()
{
    std::lock_guard<std::mutex> lock(m_filterMutex);
    return m_desiredFrameRate;
}

void MJPGVideoFilter::SetKVFSStore(KVFS_Store* store)
{
    std::lock_guard<std::mutex> lock(m_filterMutex);
    m_kvfsStore = store;
}

KVFS_Store* MJPGVideoFilter::GetKVFSStore()
{
    std::lock_guard<std::mutex> lock(m_filterMutex);
    return m_kvfsStore;
}

void MJPGVideoFilter::SetVideoName(const wxString& name)
{
    std::lock_guard<std::mutex> lock(m_filterMutex);
    m_videoName = name;
}

wxString MJPGVideoFilter::GetVideoName()
{
    std::lock_guard<std::mutex> lock(m_filterMutex);
    return m_videoName;
}

bool MJPGVideoFilter::OpenVideoLocked()
{
    // An existing video is continued: appending always goes to the ends of its
    // files, and a damaged one is refused rather than shadowed.
    return m_videoStore->OpenForWriting(m_kvfsStore, m_videoName);
}

bool MJPGVideoFilter::StartRecording()
{
    std::lock_guard<std::mutex> lock(m_filterMutex);
    StopRecordingLocked();
    m_framesRecorded = 0;
    m_framesFailed = 0;
    m_failureText.clear();
    m_nextDueTime = Now();
    if (m_videoStore == nullptr) {
        if (m_kvfsStore == nullptr)
            return false;
        m_videoStore = std::make_unique<MJPGVideoStore>();
        m_videoStore->SetClock(m_clock);
    }
    if (m_kvfsStore == nullptr || !OpenVideoLocked())
        return false;
    m_pacer.Reset();
    m_recording.store(true, std::memory_order_release);
    return true;
}

void MJPGVideoFilter::StopRecordingLocked()
{
    m_recording.store(false, std::memory_order_release);
    if (m_videoStore)
        m_videoStore->Close();
}

void MJPGVideoFilter::StopRecording()
{
    std::lock_guard<std::mutex> lock(m_filterMutex);
    StopRecordingLocked();
}

void MJPGVideoFilter::PrepareImageLocked(size_t length, int width, int height)
{
    // Rebuilt when the frame size changes in any way: 640x480 and 480x640 have
    // the same length but not the same rows.
    if (!m_pixelBuffer.empty() && m_pixelBuffer.size() == length && m_imageWidth == width
        && m_imageHeight == height && m_frameImage.IsOk())
        return;
    m_pixelBuffer.assign(length, 0);
    // Static data: the buffer stays ours and the image never frees it.
    m_frameImage = wxImage(width, height, m_pixelBuffer.data(), true);
    m_frameImage.SetOption(wxIMAGE_OPTION_QUALITY, int(m_quality));
    m_imageWidth = width;
    m_imageHeight = height;
}

void MJPGVideoFilter::Filter(uint8_t* frame, size_t length, uint16_t width, uint16_t height,
                             void* /*userData*/)
{
    if (frame == nullptr || length == 0 || width == 0 || height == 0)
        return;
    if (length != size_t(width) * size_t(height) * 3u)
        return;
    fscv::files::PendingSync sync;
    {
        std::lock_guard<std::mutex> lock(m_filterMutex);
        RecordLocked(frame, length, width, height, &sync);
    }
    // On the capture thread and outside the locks, which the GUI thread takes.
    std::string why;
    if (sync.Run(&why))
        return;
    std::lock_guard<std::mutex> lock(m_filterMutex);
    if (!m_recording.load(std::memory_order_acquire))
        return;
    m_failureText = wxString::FromUTF8(why);
    ++m_framesFailed;
    StopRecordingLocked();
}

void MJPGVideoFilter::RecordLocked(const uint8_t* frame, size_t length, int width, int height,
                                   fscv::files::PendingSync* sync)
{
    if (!m_recording.load(std::memory_order_acquire) || m_videoStore == nullptr)
        return;
    const rzHighTime now = m_pacer.Tick();
    m_lastFrameTime = now;
    if ((now - m_nextDueTime) < m_desiredFramePeriod)
        return;
    // From the due time, not from now: a late frame leaves the next one due sooner.
    m_nextDueTime += m_desiredFramePeriod;
    PrepareImageLocked(length, width, height);
    std::memcpy(m_pixelBuffer.data(), frame, length);
    const bool appended = m_videoStore->AppendFrame(m_frameImage, now);
    // Also after a failure: the frames stored whole before it are synced.
    *sync = m_videoStore->TakeDueSync();
    if (appended) {
        ++m_framesRecorded;
        return;
    }
    // A full disk or a damaged store: later frames would be lost as well, so the
    // recording ends here and the video keeps what was stored before.
    m_failureText = m_videoStore->GetErrorText();
    ++m_framesFailed;
    StopRecordingLocked();
}

wxString MJPGVideoFilter::GetFailureText()
{
    std::lock_guard<std::mutex> lock(m_filterMutex);
    return m_failureText;
}
