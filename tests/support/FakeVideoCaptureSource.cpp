/*
 * Plays a camera that produces computed frames. Open picks one of the configured names, and Start
 * launches a thread whose Run loop builds a sample, passes it to the callback, counts it and
 * sleeps until the next one is due. Stop joins that thread, and Open, Start and Close all go
 * through Stop first, so there is at most one streaming thread.
 */
#include "tests/support/FakeVideoCaptureSource.h"

#include <cerrno>

namespace fscv::test {

FakeVideoCaptureSource::FakeVideoCaptureSource(Config config) : m_config(std::move(config)) {}

FakeVideoCaptureSource::~FakeVideoCaptureSource()
{
    Close();
}

bool FakeVideoCaptureSource::ListDevices(std::vector<VideoCaptureDeviceInfo>* devices,
                                         VideoCaptureError* error)
{
    devices->clear();
    if (m_config.failEnumeration) {
        if (error)
            *error = {ENOENT, "cannot read the device folder"};
        return false;
    }
    for (size_t i = 0; i < m_config.deviceNames.size(); ++i)
        devices->push_back({"/dev/video" + std::to_string(i), m_config.deviceNames[i]});
    return true;
}

bool FakeVideoCaptureSource::Open(int index, VideoCaptureError* error)
{
    // Closing first means that a failed Open also leaves the previous device closed.
    Close();
    if (index < 0 || size_t(index) >= m_config.deviceNames.size() || m_config.failOpen) {
        if (error)
            *error = {ENODEV, "no such device"};
        return false;
    }
    m_open = true;
    m_openedIndex = index;
    return true;
}

VideoCaptureFormat FakeVideoCaptureSource::GetFormat() const
{
    VideoCaptureFormat format;
    if (m_open) {
        format.width = m_config.width;
        format.height = m_config.height;
        format.rgb565 = m_config.rgb565;
    }
    return format;
}

bool FakeVideoCaptureSource::Start(FrameCallback callback, VideoCaptureError* error)
{
    Stop();
    if (!m_open || m_config.failStart) {
        if (error)
            *error = {EIO, "cannot start streaming"};
        return false;
    }
    m_callback = std::move(callback);
    m_stop = false;
    // Set before the thread exists: a run with few frames may end at once, and setting it
    // afterwards would overwrite the false that Run leaves.
    m_running = true;
    m_thread = std::thread(&FakeVideoCaptureSource::Run, this);
    return true;
}

void FakeVideoCaptureSource::Run()
{
    // Due times are added up from the start instead of sleeping a period each turn, so the time
    // spent in the callback does not slow the frame rate.
    auto due = std::chrono::steady_clock::now();
    for (int64_t n = 0; !m_stop.load(); ++n) {
        if (m_config.maxFrames >= 0 && n >= m_config.maxFrames)
            break;
        const std::vector<uint8_t> sample =
            MakeSample(n, m_config.width, m_config.height, m_config.rgb565);
        if (m_callback)
            m_callback(sample.data(), sample.size());
        {
            // Counting under the mutex keeps WaitForFrames from missing the wake-up between its
            // check and its sleep.
            std::lock_guard<std::mutex> lock(m_waitMutex);
            m_framesSent.fetch_add(1);
        }
        m_waitCondition.notify_all();
        due += m_config.framePeriod;
        std::this_thread::sleep_until(due);
    }
    m_running = false;
}

void FakeVideoCaptureSource::Stop()
{
    m_stop = true;
    // The join comes before the callback is cleared, as the thread may still be calling it. The
    // callback itself must therefore not call Stop.
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
    m_callback = nullptr;
}

void FakeVideoCaptureSource::Close()
{
    Stop();
    m_open = false;
}

bool FakeVideoCaptureSource::WaitForFrames(int64_t n, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_waitMutex);
    // The count is not reset by Start, so n includes frames of earlier runs.
    return m_waitCondition.wait_for(lock, timeout, [&] { return m_framesSent.load() >= n; });
}

void FakeVideoCaptureSource::PixelOf(int64_t n, int x, int y, uint8_t rgb[3])
{
    // Red steps by 8, so its value survives the 5 bits of RGB565; it repeats after 32 frames, and
    // frame 33 has the 8 of frame 1.
    rgb[0] = uint8_t(8 * (n % 32));
    rgb[1] = uint8_t(16 * y + 1);
    rgb[2] = uint8_t(24 * x + 2);
}

std::vector<uint8_t> FakeVideoCaptureSource::MakeSample(int64_t n, int width, int height,
                                                        bool rgb565)
{
    std::vector<uint8_t> sample(size_t(width) * size_t(height) * (rgb565 ? 2u : 3u));
    uint8_t* out = sample.data();
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row; // bottom-up
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            PixelOf(n, x, y, rgb);
            if (rgb565) {
                // Packs 5, 6 and 5 bits, low byte first. Frame 1 at (1, 1) is 8, 17, 26, which
                // gives 0x0883 and the bytes 83 08.
                const uint16_t p =
                    uint16_t(((rgb[0] & 0xF8) << 8) | ((rgb[1] & 0xFC) << 3) | (rgb[2] >> 3));
                *out++ = uint8_t(p & 0xFF);
                *out++ = uint8_t(p >> 8);
            } else {
                *out++ = rgb[2];
                *out++ = rgb[1];
                *out++ = rgb[0];
            }
        }
    }
    return sample;
}

} // namespace fscv::test
