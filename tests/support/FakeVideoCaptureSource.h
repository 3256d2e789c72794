#pragma once
// A camera without hardware: delivers synthetic frames on a streaming thread
// of its own, behind the same interface as the V4L2 layer.
//
// Frame n is bottom-up BGR (or RGB565 when configured) whose every pixel holds
// the byte pattern of FakeVideoCaptureSource::PixelOf(n, x, y), so a consumer
// can tell frames and rows apart.

#include "platform/VideoCaptureSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fscv::test {

struct FakeVideoConfig
{
    std::vector<std::string> deviceNames{"Fake Camera"};
    int width = 8;
    int height = 6;
    bool rgb565 = false;
    std::chrono::microseconds framePeriod{2000};
    int64_t maxFrames = -1;       // stop delivering after this many (-1: no limit)
    bool failEnumeration = false; // ListDevices fails (no device folder)
    bool failOpen = false;        // Open fails as a device that went away
    bool failStart = false;
};

class FakeVideoCaptureSource : public VideoCaptureSource
{
public:
    using Config = FakeVideoConfig;

    explicit FakeVideoCaptureSource(Config config = Config{});
    ~FakeVideoCaptureSource() override;

    bool ListDevices(std::vector<VideoCaptureDeviceInfo>* devices,
                     VideoCaptureError* error) override;
    bool Open(int index, VideoCaptureError* error) override;
    bool IsOpen() const override { return m_open; }
    VideoCaptureFormat GetFormat() const override;
    bool Start(FrameCallback callback, VideoCaptureError* error) override;
    bool IsRunning() const override { return m_running.load(); }
    void Stop() override;
    void Close() override;

    int64_t FramesSent() const { return m_framesSent.load(); }
    int OpenedIndex() const { return m_openedIndex; }
    // Blocks until at least n frames were sent (or the time is up).
    bool WaitForFrames(int64_t n,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

    // The top-down picture of frame n at (x, y) as red, green, blue.
    static void PixelOf(int64_t n, int x, int y, uint8_t rgb[3]);
    // The sample the camera hands out for frame n (bottom-up BGR or RGB565).
    static std::vector<uint8_t> MakeSample(int64_t n, int width, int height, bool rgb565);

private:
    void Run();

    Config m_config;
    bool m_open = false;
    int m_openedIndex = -1;
    FrameCallback m_callback;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_framesSent{0};
    std::mutex m_waitMutex;
    std::condition_variable m_waitCondition;
};

} // namespace fscv::test
