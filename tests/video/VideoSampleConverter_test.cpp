/*
 * Checks that a video sample becomes a 24-bit frame: one of two bytes per pixel is expanded from
 * RGB565 through lookup tables, one of three is copied. FrameLength() follows the latest sample,
 * while Capacity() keeps the largest size reached.
 */
#include "video/VideoSampleConverter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VideoSampleConverter, Rgb565TablesExpandEachChannel)
{
    const auto& tables = VideoSampleConverter::Tables();
    // Five bits move up by three, 31 * 8 = 0xF8; green has six and moves by two, 63 * 4 = 0xFC.
    EXPECT_EQ(tables.blue[0x001F], 0xF8);
    EXPECT_EQ(tables.green[0x07E0], 0xFC);
    EXPECT_EQ(tables.red[0xF800], 0xF8);
    EXPECT_EQ(tables.blue[0xFFE0], 0x00);
    EXPECT_EQ(tables.red[0x07FF], 0x00);
}

TEST(VideoSampleConverter, Rgb565SampleBecomesBlueGreenRedBytes)
{
    VideoSampleConverter converter;
    std::vector<uint8_t> sample(320 * 240 * 2, 0);
    // Pixels are stored low byte first, so red 0xF800 is 00 F8.
    sample[0] = 0x1F; // pixel 0: full blue
    sample[1] = 0x00;
    sample[2] = 0x00; // pixel 1: full red
    sample[3] = 0xF8;
    const uint8_t* frame = converter.Convert(sample.data(), sample.size(), 320, 240);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(converter.WasRgb565());
    EXPECT_EQ(converter.FrameLength(), 230400u);
    EXPECT_EQ((std::vector<uint8_t>(frame, frame + 6)),
              (std::vector<uint8_t>{0xF8, 0, 0, 0, 0, 0xF8}));
}

TEST(VideoSampleConverter, Rgb24SampleIsCopiedAndTheBufferNeverShrinks)
{
    VideoSampleConverter converter;
    std::vector<uint8_t> sample(320 * 240 * 3);
    for (size_t i = 0; i < sample.size(); ++i)
        sample[i] = uint8_t(i * 7);
    const uint8_t* frame = converter.Convert(sample.data(), sample.size(), 320, 240);
    EXPECT_FALSE(converter.WasRgb565());
    EXPECT_EQ(converter.FrameLength(), 230400u);
    EXPECT_EQ(std::vector<uint8_t>(frame, frame + sample.size()), sample);
    const std::vector<uint8_t> small(12, 1);
    // Twelve bytes fit neither format at this size, yet the length follows the sample.
    converter.Convert(small.data(), small.size(), 320, 240);
    EXPECT_EQ(converter.FrameLength(), 12u);
    EXPECT_EQ(converter.Capacity(), 230400u);
    EXPECT_EQ(converter.Convert(nullptr, 0, 320, 240), nullptr);
}

} // namespace
