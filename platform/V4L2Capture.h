#pragma once
// V4L2Capture: a VideoCaptureSource over Video4Linux2 through libv4l2.
//
// Devices are the /dev/video<N> nodes that report the video-capture
// capability, in the order of N. Every device is opened with v4l2_open and
// driven with v4l2_ioctl and v4l2_mmap, so the library offers BGR24 and RGB24
// for each pixel format it can convert (motion-JPEG and the many YUV and
// Bayer forms of ordinary webcams) and converts every frame itself. Open picks
// the first format in the order BGR24, RGB24, YUYV, RGB565 at the driver's
// current size (and asks for 29.97 frames per second where the driver offers
// a choice); YUYV and RGB565 are taken, and converted here, only when the
// library offers no RGB form. The frames are streamed through memory-mapped
// buffers, brought on the streaming thread to the sample-grabber order
// (bottom-up, BGR; RGB565 stays 16-bit but bottom-up) and handed to the
// callback. Row padding (bytesperline) is removed.
//
// Thread safety: as VideoCaptureSource. The device folder is a parameter so
// tests can point it at an empty or missing folder.

#include "platform/VideoCaptureSource.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class V4L2Capture : public VideoCaptureSource
{
public:
    explicit V4L2Capture(std::string deviceFolder = "/dev");
    ~V4L2Capture() override;
    V4L2Capture(const V4L2Capture&) = delete;
    V4L2Capture& operator=(const V4L2Capture&) = delete;

    bool ListDevices(std::vector<VideoCaptureDeviceInfo>* devices,
                     VideoCaptureError* error) override;
    bool Open(int index, VideoCaptureError* error) override;
    // Opens one device node directly.
    bool OpenPath(const std::string& path, VideoCaptureError* error);
    bool IsOpen() const override { return m_fd >= 0; }
    VideoCaptureFormat GetFormat() const override { return m_format; }
    bool Start(FrameCallback callback, VideoCaptureError* error) override;
    bool IsRunning() const override { return m_running.load(std::memory_order_acquire); }
    void Stop() override;
    void Close() override;

    // The V4L2 pixel format (fourcc) in use; 0 when closed.
    uint32_t GetPixelFormat() const { return m_pixelFormat; }

    // The fourccs Open accepts, in order of preference.
    static const std::vector<uint32_t>& SupportedPixelFormats();
    // Converts one driver frame to the delivered order (see VideoCaptureSource).
    // source holds sourceLength bytes of rows bytesPerLine apart. False for an
    // unsupported format or a frame too short for its size (out untouched).
    static bool ConvertFrame(uint32_t pixelFormat, const uint8_t* source, size_t sourceLength,
                             int width, int height, int bytesPerLine, std::vector<uint8_t>* out);
    // Bytes per pixel of the delivered frame (3, or 2 for RGB565); 0 if unsupported.
    static int DeliveredBytesPerPixel(uint32_t pixelFormat);

private:
    struct MappedBuffer
    {
        void* start = nullptr;
        size_t length = 0;
    };
    bool NegotiateFormat(VideoCaptureError* error);
    void RequestFrameRate();
    bool MapBuffers(VideoCaptureError* error);
    void UnmapBuffers();
    void StreamLoop();
    bool Fail(VideoCaptureError* error, int code, const std::string& text);

    std::string m_deviceFolder;
    int m_fd = -1;
    int m_wakeFd = -1; // eventfd that ends the streaming thread's poll
    VideoCaptureFormat m_format;
    uint32_t m_pixelFormat = 0;
    int m_bytesPerLine = 0;
    std::vector<MappedBuffer> m_buffers;
    std::vector<uint8_t> m_converted; // streaming thread only
    FrameCallback m_callback;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
};
