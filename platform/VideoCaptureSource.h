#pragma once
// VideoCaptureSource: a camera as the capture control sees it. The control
// lists the devices, opens one, learns its frame format, and receives every
// frame on the source's own streaming thread until Stop.
//
// Frames are delivered in the order a Windows RGB24 sample grabber hands them
// out: bottom-up rows without padding, each pixel blue, green, red
// (width x height x 3 bytes); or, for an RGB565 camera, bottom-up rows of
// little-endian 16-bit pixels (width x height x 2 bytes).
//
// Thread safety: every operation but the frame callback is called from one
// thread (the GUI thread). The callback runs on the streaming thread; Stop
// returns only once no callback is in flight and none will follow.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct VideoCaptureDeviceInfo
{
    std::string path; // "/dev/video0"
    std::string name; // the driver's card name, used as the friendly name
};

struct VideoCaptureFormat
{
    int width = 0;
    int height = 0;
    bool rgb565 = false; // frames are 16-bit RGB565, else 24-bit BGR
};

// Why an operation failed: the operating system's error number (0 when the
// failure has none) and a text saying what was tried.
struct VideoCaptureError
{
    int code = 0;
    std::string text;
};

class VideoCaptureSource
{
public:
    // data holds length bytes and is valid only during the call.
    using FrameCallback = std::function<void(const uint8_t* data, size_t length)>;

    virtual ~VideoCaptureSource() = default;

    // The video input devices in a stable order (the index passed to Open).
    // False when the devices cannot be enumerated at all; an empty list is
    // not a failure.
    virtual bool ListDevices(std::vector<VideoCaptureDeviceInfo>* devices,
                             VideoCaptureError* error) = 0;
    // Opens device `index` and settles on a frame format the filters take.
    virtual bool Open(int index, VideoCaptureError* error) = 0;
    virtual bool IsOpen() const = 0;
    virtual VideoCaptureFormat GetFormat() const = 0;
    // Starts streaming into the callback on a thread of the source's own.
    virtual bool Start(FrameCallback callback, VideoCaptureError* error) = 0;
    virtual bool IsRunning() const = 0;
    // Stops streaming and waits for the streaming thread; safe when stopped.
    virtual void Stop() = 0;
    // Stops and releases the device.
    virtual void Close() = 0;
};
