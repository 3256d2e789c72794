/*
 * Checks the camera capture without needing a camera: device listing and opening run against
 * missing folders, plain files and /dev/null, and each failure must carry a usable errno value.
 * Frame conversion is a static call, so it is tested on small byte arrays, one table row per pixel
 * format, with every expected result worked out by hand. The last test feeds it sizes, strides and
 * formats it must refuse, and checks that a refusal leaves the output alone.
 */
#include "platform/V4L2Capture.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <fstream>

using fscv::test::TempDir;

namespace {

TEST(V4L2CaptureDevices, MissingDeviceFolderIsAClearError)
{
    V4L2Capture capture("/nonexistent/video-folder");
    // Starts with an entry so that the check below proves a failed listing empties the vector, not
    // merely leaves it empty.
    std::vector<VideoCaptureDeviceInfo> devices{{"stale", "stale"}};
    VideoCaptureError error;
    EXPECT_FALSE(capture.ListDevices(&devices, &error));
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_NE(error.text.find("/nonexistent/video-folder"), std::string::npos);
    EXPECT_FALSE(capture.Open(0, &error));
    EXPECT_FALSE(capture.IsOpen());
}

TEST(V4L2CaptureDevices, FolderWithoutCamerasListsNothing)
{
    TempDir dir;
    // Plain files named like device nodes are not cameras.
    std::ofstream(dir.File("video0")) << "not a device";
    std::ofstream(dir.File("videos")) << "not a node name";
    V4L2Capture capture(dir.Path());
    std::vector<VideoCaptureDeviceInfo> devices;
    VideoCaptureError error;
    // An existing folder with no cameras is a success with an empty list; only opening index 0
    // then fails, with ENODEV.
    EXPECT_TRUE(capture.ListDevices(&devices, &error));
    EXPECT_TRUE(devices.empty());
    EXPECT_FALSE(capture.Open(0, &error));
    EXPECT_EQ(error.code, ENODEV);
}

TEST(V4L2CaptureDevices, OpeningSomethingElseFailsWithItsReason)
{
    TempDir dir;
    std::ofstream(dir.File("video0")) << "x";
    V4L2Capture capture;
    VideoCaptureError error;
    EXPECT_FALSE(capture.OpenPath(dir.File("missing"), &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_FALSE(capture.OpenPath(dir.File("video0"), &error));
    // A plain file can be opened, but it rejects device ioctls with ENOTTY, unlike the missing
    // path above, which fails with ENOENT.
    EXPECT_EQ(error.code, ENOTTY);
    EXPECT_NE(error.text.find("not a video device"), std::string::npos);
    // A character device, unlike the plain file, but still not a camera.
    EXPECT_FALSE(capture.OpenPath("/dev/null", &error));
    EXPECT_FALSE(capture.IsOpen());
}

TEST(V4L2CaptureDevices, StartAndStopWithoutDeviceAreSafe)
{
    V4L2Capture capture;
    VideoCaptureError error;
    // Without an open device Start must fail with EBADF, and Stop and Close must both be harmless.
    EXPECT_FALSE(capture.Start([](const uint8_t*, size_t) {}, &error));
    EXPECT_EQ(error.code, EBADF);
    capture.Stop();
    capture.Close();
    EXPECT_FALSE(capture.IsRunning());
}

struct ConversionCase
{
    const char* name;
    uint32_t pixelFormat;
    int width;
    int height;
    // Distance in bytes from one source row to the next; it may exceed the pixel bytes of a row.
    int bytesPerLine;
    // Its length is passed as the frame size, so the padded case gives 7 bytes: one full stride of
    // 4 plus the last row's 3.
    std::vector<uint8_t> source;
    std::vector<uint8_t> expected; // bottom-up BGR (RGB565: bottom-up 16-bit)
};

class V4L2FrameConversion : public ::testing::TestWithParam<ConversionCase>
{};

TEST_P(V4L2FrameConversion, GivesBottomUpGrabberOrder)
{
    const ConversionCase& c = GetParam();
    std::vector<uint8_t> out;
    ASSERT_TRUE(V4L2Capture::ConvertFrame(c.pixelFormat, c.source.data(), c.source.size(), c.width,
                                          c.height, c.bytesPerLine, &out));
    EXPECT_EQ(out, c.expected);
}

// YUYV stores two pixels in four bytes as Y0 U Y1 V. Luma runs from 16 to 235 and chroma is
// neutral at 128, so {16, 128, 235, 128} is one black and one white pixel. In the red case V = 240
// drives red to 255, while green and blue end at 0. The names become part of the test names, so
// they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Formats, V4L2FrameConversion,
    ::testing::Values(
        // Two rows of one pixel: the rows change places.
        ConversionCase{
            "Bgr24", V4L2_PIX_FMT_BGR24, 1, 2, 3, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
        ConversionCase{
            "Rgb24", V4L2_PIX_FMT_RGB24, 1, 2, 3, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
        // Padded rows (bytesperline 4 for 3 bytes of pixels) lose their padding;
        // the last row may come without it.
        ConversionCase{
            "Bgr24Padded", V4L2_PIX_FMT_BGR24, 1, 2, 4, {1, 2, 3, 99, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
        ConversionCase{"Rgb565",
                       V4L2_PIX_FMT_RGB565,
                       2,
                       2,
                       4,
                       {1, 2, 3, 4, 5, 6, 7, 8},
                       {5, 6, 7, 8, 1, 2, 3, 4}},
        // Y'CbCr black and white, then a pure grey pair.
        ConversionCase{"YuyvBlackWhite",
                       V4L2_PIX_FMT_YUYV,
                       2,
                       1,
                       4,
                       {16, 128, 235, 128},
                       {0, 0, 0, 255, 255, 255}},
        ConversionCase{
            "YuyvRed", V4L2_PIX_FMT_YUYV, 2, 1, 4, {81, 90, 81, 240}, {0, 0, 255, 0, 0, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(V4L2FrameConversionErrors, ShortOrUnknownFramesAreRefused)
{
    // The 42 is a marker: it must survive every refused call below.
    std::vector<uint8_t> out{42};
    const std::vector<uint8_t> source(10, 0);
    // Two rows of 3 bytes need 6 bytes; only 5 are offered.
    EXPECT_FALSE(V4L2Capture::ConvertFrame(V4L2_PIX_FMT_BGR24, source.data(), 5, 1, 2, 3, &out));
    // Two BGR pixels take 6 bytes, more than the stride of 5.
    EXPECT_FALSE(V4L2Capture::ConvertFrame(V4L2_PIX_FMT_BGR24, source.data(), 10, 2, 2, 5, &out))
        << "a stride shorter than a row";
    EXPECT_FALSE(V4L2Capture::ConvertFrame(V4L2_PIX_FMT_MJPEG, source.data(), 10, 1, 1, 0, &out));
    EXPECT_FALSE(V4L2Capture::ConvertFrame(V4L2_PIX_FMT_BGR24, nullptr, 10, 1, 1, 3, &out));
    EXPECT_FALSE(V4L2Capture::ConvertFrame(V4L2_PIX_FMT_BGR24, source.data(), 10, 0, 1, 3, &out));
    EXPECT_EQ(out, std::vector<uint8_t>{42});
    // Counts bytes after conversion: YUYV has 2 per pixel in the source but is delivered as 3-byte
    // BGR, RGB565 stays at 2, and 0 marks a format that is not converted.
    EXPECT_EQ(V4L2Capture::DeliveredBytesPerPixel(V4L2_PIX_FMT_YUYV), 3);
    EXPECT_EQ(V4L2Capture::DeliveredBytesPerPixel(V4L2_PIX_FMT_RGB565), 2);
    EXPECT_EQ(V4L2Capture::DeliveredBytesPerPixel(V4L2_PIX_FMT_MJPEG), 0);
}

} // namespace
