/*
 * Captures video from a V4L2 device and passes each frame to a callback as tightly packed,
 * bottom-up rows. Opening checks the node with plain ioctls, hands the descriptor to libv4l2 and
 * settles a pixel format; starting maps and queues the driver's buffers and launches one thread.
 * That thread takes a filled buffer, converts it, calls the callback and queues the buffer again.
 * The caller's thread and the streaming thread share the descriptor, buffers, format and callback
 * without a lock, which works because these are set before the thread starts and torn down only
 * after it is joined.
 */
#include "platform/V4L2Capture.h"

#include <libv4l2.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Only a request: the driver may grant another number, and MapBuffers goes by what was granted.
constexpr unsigned kBufferCount = 4;
// Bounds how long the streaming thread takes to notice a stop when there is no eventfd to wake it.
constexpr int kPollTimeoutMs = 200;

// The capability query straight to the driver: a node is checked before
// libv4l2 takes it, so a file that is no video device fails with its reason.
bool QueryCapability(int fd, v4l2_capability* capability)
{
    int result;
    // A signal can interrupt the ioctl before it has done its work, so EINTR means ask again.
    do {
        result = ioctl(fd, VIDIOC_QUERYCAP, capability);
    } while (result == -1 && errno == EINTR);
    return result == 0;
}

// Retries like QueryCapability but goes through libv4l2, so it fits only descriptors that
// v4l2_fd_open has accepted. On -1, errno is left for the caller to read.
int Xioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do {
        result = v4l2_ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

// The number N of a "video<N>" node, or -1 for any other name.
int VideoNodeNumber(const char* name)
{
    if (std::strncmp(name, "video", 5) != 0 || name[5] == '\0')
        return -1;
    int number = 0;
    for (const char* p = name + 5; *p; ++p) {
        // The limit is tested before each multiplication, so a long run of digits is rejected
        // before `number` can overflow.
        if (*p < '0' || *p > '9' || number > 100000)
            return -1;
        number = number * 10 + (*p - '0');
    }
    return number;
}

// `capabilities` covers the whole physical device, `device_caps` just this node. A webcam may have
// a second node for metadata only; going by the first field would list that node as a camera too.
bool IsCaptureDevice(const v4l2_capability& capability)
{
    uint32_t caps = capability.capabilities;
    if (caps & V4L2_CAP_DEVICE_CAPS)
        caps = capability.device_caps;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

std::string CardName(const v4l2_capability& capability)
{
    const char* card = reinterpret_cast<const char*>(capability.card);
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // not read past its end.
    return std::string(card, strnlen(card, sizeof capability.card));
}

uint8_t Clamp(int value)
{
    return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

// One BT.601 pixel from studio-range Y'CbCr, written blue, green, red.
void YuvToBgr(int y, int u, int v, uint8_t* out)
{
    // Fixed-point arithmetic scaled by 256: 298 / 256 is about 1.164, which stretches luma 16..235
    // to 0..255, and the +128 below rounds before the shift. White, y = 235 with u = v = 128,
    // gives c = 65262, and (65262 + 128) >> 8 = 255 in all three channels.
    const int c = 298 * (y - 16);
    const int d = u - 128;
    const int e = v - 128;
    // Strong colours leave the byte range: y = 235 with u = 255 gives 511 for blue, which would
    // wrap without the clamp.
    out[0] = Clamp((c + 516 * d + 128) >> 8);
    out[1] = Clamp((c - 100 * d - 208 * e + 128) >> 8);
    out[2] = Clamp((c + 409 * e + 128) >> 8);
}

// Converts one row without its padding; `out` must have room for `width` delivered pixels. An
// unsupported format writes nothing, so ConvertFrame rejects those first.
void ConvertRow(uint32_t pixelFormat, const uint8_t* in, uint8_t* out, int width)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_BGR24:
        std::memcpy(out, in, size_t(width) * 3u);
        break;
    case V4L2_PIX_FMT_RGB24:
        for (int x = 0; x < width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        break;
    case V4L2_PIX_FMT_RGB565:
        std::memcpy(out, in, size_t(width) * 2u);
        break;
    case V4L2_PIX_FMT_YUYV:
        // Four bytes Y0 U Y1 V hold two pixels that share one U and V, so each step reads 4 bytes
        // and writes 6.
        for (int x = 0; x + 1 < width; x += 2, in += 4, out += 6) {
            YuvToBgr(in[0], in[1], in[3], out);
            YuvToBgr(in[2], in[1], in[3], out + 3);
        }
        if (width % 2 == 1) // odd widths: the last Y has its own half pair
            YuvToBgr(in[0], in[1], in[3], out);
        break;
    default:
        break;
    }
}

// Size of a pixel as the driver delivers it; 0 doubles as the "unsupported" mark that ConvertFrame
// and DeliveredBytesPerPixel test for.
int SourceBytesPerPixel(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
        return 3;
    case V4L2_PIX_FMT_RGB565:
    case V4L2_PIX_FMT_YUYV:
        return 2;
    default:
        return 0;
    }
}

} // namespace

V4L2Capture::V4L2Capture(std::string deviceFolder) : m_deviceFolder(std::move(deviceFolder)) {}

// Closing joins the streaming thread first; destroying a std::thread that is still joinable would
// end the process.
V4L2Capture::~V4L2Capture()
{
    Close();
}

// Returns false whatever it is given, so that callers can report and leave in one statement.
// `error` may be null when the caller does not want the reason.
bool V4L2Capture::Fail(VideoCaptureError* error, int code, const std::string& text)
{
    if (error) {
        error->code = code;
        error->text = text;
    }
    return false;
}

const std::vector<uint32_t>& V4L2Capture::SupportedPixelFormats()
{
    // The order matters: NegotiateFormat takes the first entry the device accepts.
    static const std::vector<uint32_t> formats = {V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_RGB24,
                                                  V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_RGB565};
    return formats;
}

int V4L2Capture::DeliveredBytesPerPixel(uint32_t pixelFormat)
{
    if (pixelFormat == V4L2_PIX_FMT_RGB565)
        return 2;
    // YUYV grows from 2 source bytes to 3 delivered ones, so the source size serves here only to
    // tell whether the format is supported.
    return SourceBytesPerPixel(pixelFormat) ? 3 : 0;
}

// Checks everything before it resizes `out`, so a refused frame leaves the previous contents
// alone. The buffer keeps its size from frame to frame, so a steady stream does not allocate each
// time.
bool V4L2Capture::ConvertFrame(uint32_t pixelFormat, const uint8_t* source, size_t sourceLength,
                               int width, int height, int bytesPerLine, std::vector<uint8_t>* out)
{
    const int inPixel = SourceBytesPerPixel(pixelFormat);
    const int outPixel = DeliveredBytesPerPixel(pixelFormat);
    if (inPixel == 0 || source == nullptr || out == nullptr || width <= 0 || height <= 0)
        return false;
    const size_t rowIn = size_t(width) * size_t(inPixel);
    // A driver that reports no line length is taken to have no padding.
    const size_t stride = bytesPerLine > 0 ? size_t(bytesPerLine) : rowIn;
    if (stride < rowIn)
        return false;
    // The last row need not carry its padding.
    if (sourceLength < stride * size_t(height - 1) + rowIn)
        return false;
    // For 640x480 YUYV with 1344 bytes per line, the source must hold 1344 * 479 + 1280 = 645056
    // bytes, and the result is 1920 * 480 = 921600 bytes.
    const size_t rowOut = size_t(width) * size_t(outPixel);
    out->resize(rowOut * size_t(height));
    for (int y = 0; y < height; ++y) {
        // Bottom-up: the camera's top row becomes the last row of the frame.
        ConvertRow(pixelFormat, source + stride * size_t(y),
                   out->data() + rowOut * size_t(height - 1 - y), width);
    }
    return true;
}

// Collects the video nodes by number and keeps those that open and can stream capture. Positions
// in the list are the indexes Open takes and need not match node numbers: if only video0 and
// video2 qualify, index 1 is video2.
bool V4L2Capture::ListDevices(std::vector<VideoCaptureDeviceInfo>* devices,
                              VideoCaptureError* error)
{
    if (devices == nullptr)
        return Fail(error, EINVAL, "no device list");
    devices->clear();
    DIR* folder = opendir(m_deviceFolder.c_str());
    if (folder == nullptr)
        return Fail(error, errno,
                    "cannot read the device folder " + m_deviceFolder + ": "
                        + std::strerror(errno));
    std::vector<std::pair<int, std::string>> nodes;
    while (dirent* entry = readdir(folder)) {
        const int number = VideoNodeNumber(entry->d_name);
        if (number >= 0)
            nodes.emplace_back(number, m_deviceFolder + "/" + entry->d_name);
    }
    closedir(folder);
    // readdir gives no particular order. Pairs sort by number first, so video2 comes before
    // video10, which a sort by name would reverse.
    std::sort(nodes.begin(), nodes.end());
    for (const auto& node : nodes) {
        const int fd = open(node.second.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue; // busy or not ours to open: not a device we can use
        v4l2_capability capability{};
        if (QueryCapability(fd, &capability) && IsCaptureDevice(capability))
            devices->push_back({node.second, CardName(capability)});
        close(fd);
    }
    return true;
}

// Lists the devices afresh, so an index from an earlier listing can mean another camera once one
// was plugged in or removed. The device open before is closed even when this call fails.
bool V4L2Capture::Open(int index, VideoCaptureError* error)
{
    Close();
    std::vector<VideoCaptureDeviceInfo> devices;
    if (!ListDevices(&devices, error))
        return false;
    if (index < 0 || size_t(index) >= devices.size())
        return Fail(error, ENODEV, "no capture device " + std::to_string(index));
    return OpenPath(devices[size_t(index)].path, error);
}

bool V4L2Capture::OpenPath(const std::string& path, VideoCaptureError* error)
{
    Close();
    // Non-blocking, so that taking a buffer in StreamLoop returns EAGAIN when none is ready
    // instead of holding up a stop.
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, errno, "cannot open " + path + ": " + std::strerror(errno));
    v4l2_capability capability{};
    if (!QueryCapability(fd, &capability)) {
        // Kept before close, which may change errno.
        const int code = errno;
        close(fd);
        return Fail(error, code, path + " is not a video device: " + std::strerror(code));
    }
    if (!IsCaptureDevice(capability)) {
        close(fd);
        return Fail(error, ENODEV, path + " cannot stream video capture");
    }
    // From here on the library converts what the driver delivers.
    if (v4l2_fd_open(fd, 0) < 0) {
        const int code = errno;
        close(fd);
        return Fail(error, code, "libv4l2 cannot take " + path + ": " + std::strerror(code));
    }
    // Set only once libv4l2 has accepted the descriptor, since Close and Xioctl use the library's
    // calls on it. Failures above close it directly; from here on Close does it.
    m_fd = fd;
    if (!NegotiateFormat(error)) {
        Close();
        return false;
    }
    return true;
}

// Tries the supported formats in order of preference and keeps the first one the driver really
// sets. The members are written only at that point, so a rejected candidate leaves no trace in
// them.
bool V4L2Capture::NegotiateFormat(VideoCaptureError* error)
{
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(m_fd, VIDIOC_G_FMT, &current) != 0)
        return Fail(error, errno,
                    std::string("cannot read the frame format: ") + std::strerror(errno));
    std::vector<uint32_t> offered;
    v4l2_fmtdesc description{};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The enumeration normally ends when the driver refuses an index; the limit of 256 ends it for
    // one that does not.
    for (description.index = 0;
         description.index < 256 && Xioctl(m_fd, VIDIOC_ENUM_FMT, &description) == 0;
         ++description.index)
        offered.push_back(description.pixelformat);
    for (uint32_t wanted : SupportedPixelFormats()) {
        // An empty list means the device could not enumerate its formats, so each candidate is
        // then simply tried.
        if (!offered.empty() && std::find(offered.begin(), offered.end(), wanted) == offered.end())
            continue;
        // Starting from the current format keeps the driver's frame size; only the pixel format
        // and field order are asked for.
        v4l2_format format = current;
        format.fmt.pix.pixelformat = wanted;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        // VIDIOC_S_FMT may succeed and yet substitute another pixel format, so the returned value
        // must be compared, or frames would be decoded as the wrong layout.
        if (Xioctl(m_fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.pixelformat != wanted)
            continue;
        const int width = int(format.fmt.pix.width);
        const int height = int(format.fmt.pix.height);
        if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
            continue;
        m_pixelFormat = wanted;
        m_format.width = width;
        m_format.height = height;
        m_format.rgb565 = wanted == V4L2_PIX_FMT_RGB565;
        m_bytesPerLine = int(format.fmt.pix.bytesperline);
        RequestFrameRate();
        return true;
    }
    return Fail(error, EINVAL, "the device offers no frame format that can be converted to RGB24");
}

void V4L2Capture::RequestFrameRate()
{
    // The recorder stamps frames at 29.97 per second; ask for that rate where
    // the driver lets us choose. Drivers without the choice keep their own.
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(m_fd, VIDIOC_G_PARM, &parameters) != 0
        || !(parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME))
        return;
    // V4L2 wants the time per frame, not the rate: 1001/30000 s is about 33.37 ms, or 29.97 frames
    // per second.
    parameters.parm.capture.timeperframe.numerator = 1001;
    parameters.parm.capture.timeperframe.denominator = 30000;
    // The result is ignored because capture works at whatever rate the driver keeps.
    Xioctl(m_fd, VIDIOC_S_PARM, &parameters);
}

// Maps each granted buffer and queues it, so that the driver has somewhere to write when streaming
// begins. A failure midway leaves the earlier buffers mapped; Start then calls UnmapBuffers.
bool V4L2Capture::MapBuffers(VideoCaptureError* error)
{
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (Xioctl(m_fd, VIDIOC_REQBUFS, &request) != 0)
        return Fail(error, errno,
                    std::string("cannot request frame buffers: ") + std::strerror(errno));
    // With a single buffer the driver would have none to fill while the thread converts a frame.
    if (request.count < 2)
        return Fail(error, ENOMEM, "the device granted too few frame buffers");
    for (unsigned i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (Xioctl(m_fd, VIDIOC_QUERYBUF, &buffer) != 0)
            return Fail(error, errno,
                        std::string("cannot query a frame buffer: ") + std::strerror(errno));
        void* start = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd,
                                buffer.m.offset);
        if (start == MAP_FAILED)
            return Fail(error, errno,
                        std::string("cannot map a frame buffer: ") + std::strerror(errno));
        // Recorded before it is queued, so that a failed queueing still gets it unmapped. The
        // position in m_buffers equals the driver's buffer index, which StreamLoop relies on.
        m_buffers.push_back({start, buffer.length});
        if (Xioctl(m_fd, VIDIOC_QBUF, &buffer) != 0)
            return Fail(error, errno,
                        std::string("cannot queue a frame buffer: ") + std::strerror(errno));
    }
    return true;
}

void V4L2Capture::UnmapBuffers()
{
    // The mappings go before the release request, since a driver may refuse with EBUSY to free
    // buffers that are still mapped.
    for (const MappedBuffer& buffer : m_buffers)
        v4l2_munmap(buffer.start, buffer.length);
    m_buffers.clear();
    if (m_fd >= 0) {
        v4l2_requestbuffers release{};
        // A count of 0 asks the driver to free its buffers, after which a format can be set again.
        release.count = 0;
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        Xioctl(m_fd, VIDIOC_REQBUFS, &release);
    }
}

bool V4L2Capture::Start(FrameCallback callback, VideoCaptureError* error)
{
    if (m_fd < 0)
        return Fail(error, EBADF, "no device is open");
    // Ends an earlier stream, including one whose thread already quit by itself but was not yet
    // joined.
    Stop();
    if (!MapBuffers(error)) {
        UnmapBuffers();
        return false;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(m_fd, VIDIOC_STREAMON, &type) != 0) {
        const int code = errno;
        UnmapBuffers();
        return Fail(error, code, std::string("cannot start streaming: ") + std::strerror(code));
    }
    // A failure here is tolerated: m_wakeFd is then -1, StreamLoop polls only the device, and a
    // stop is noticed at the next timeout.
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_callback = std::move(callback);
    // The flags and callback must be in place before the thread exists; a stop request left over
    // from the last run would end the new loop at once.
    m_stopRequested = false;
    m_running = true;
    try {
        m_thread = std::thread(&V4L2Capture::StreamLoop, this);
    } catch (const std::system_error& failure) {
        // No thread exists to undo this, so the stream is switched off and its buffers freed here.
        // The device stays open.
        m_running = false;
        Xioctl(m_fd, VIDIOC_STREAMOFF, &type);
        UnmapBuffers();
        return Fail(error, failure.code().value(), "cannot start the streaming thread");
    }
    return true;
}

// Body of the streaming thread. It ends on a stop request, or by itself when poll or taking a
// buffer fails for good; in the second case Stop must still be called to join it and free the
// buffers.
void V4L2Capture::StreamLoop()
{
    while (!m_stopRequested.load(std::memory_order_acquire)) {
        pollfd waits[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const int ready = poll(waits, m_wakeFd >= 0 ? 2 : 1, kPollTimeoutMs);
        if (ready < 0 && errno != EINTR)
            break;
        // Timeouts, signals and the wake-up event all go back to the loop condition, where the
        // stop flag is read.
        if (ready <= 0 || !(waits[0].revents & POLLIN))
            continue;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (Xioctl(m_fd, VIDIOC_DQBUF, &buffer) != 0) {
            // Readiness does not guarantee a buffer, so an empty queue just means waiting again.
            if (errno == EAGAIN)
                continue;
            break; // the device went away
        }
        if (buffer.index < m_buffers.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
            const auto* data = static_cast<const uint8_t*>(m_buffers[buffer.index].start);
            // The driver's byte count is capped at the mapped length, so that conversion cannot
            // read beyond the mapping.
            const size_t used = std::min<size_t>(buffer.bytesused, m_buffers[buffer.index].length);
            // A short or damaged frame is dropped, never passed on.
            if (ConvertFrame(m_pixelFormat, data, used, m_format.width, m_format.height,
                             m_bytesPerLine, &m_converted)
                && m_callback)
                m_callback(m_converted.data(), m_converted.size());
        }
        // Given back only after conversion and callback, because the driver may overwrite a queued
        // buffer at any time. Dropped frames are returned too, or the driver would run out of
        // buffers. The callback's data lies in m_converted, which the next frame reuses, so it
        // must be copied if needed later.
        Xioctl(m_fd, VIDIOC_QBUF, &buffer);
    }
    m_running.store(false, std::memory_order_release);
}

// Joins the thread first and only then takes apart what it uses. It may be called when nothing
// runs. Because of the join it must not be called from the frame callback, which runs on the
// thread being waited for.
void V4L2Capture::Stop()
{
    if (m_thread.joinable()) {
        // Set before the wake-up, so that the thread finds the request when poll returns.
        m_stopRequested = true;
        if (m_wakeFd >= 0) {
            const uint64_t one = 1;
            // An eventfd takes exactly 8 bytes. If the write fails, the poll timeout still ends
            // the wait.
            ssize_t ignored = write(m_wakeFd, &one, sizeof one);
            (void)ignored;
        }
        m_thread.join();
    }
    m_running = false;
    // Mapped buffers are the sign that streaming was set up; without them there is nothing to
    // switch off.
    if (m_fd >= 0 && !m_buffers.empty()) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Xioctl(m_fd, VIDIOC_STREAMOFF, &type);
        UnmapBuffers();
    }
    if (m_wakeFd >= 0) {
        // Closed after the join, since the thread polls this descriptor and its number could be
        // reused.
        close(m_wakeFd);
        m_wakeFd = -1;
    }
    // Releases whatever the callback holds on to, now that no thread can call it.
    m_callback = nullptr;
}

void V4L2Capture::Close()
{
    // Must come first: the thread and the mapped buffers still need the descriptor. A second Close
    // finds nothing to do and only resets the fields again.
    Stop();
    if (m_fd >= 0) {
        v4l2_close(m_fd);
        m_fd = -1;
    }
    m_format = VideoCaptureFormat();
    m_pixelFormat = 0;
    m_bytesPerLine = 0;
}
