/*
 * Tests one frame filter, which exchanges rows top for bottom and the first with the third byte of
 * each pixel, and the list that runs filters over a frame. The filter is called directly on small
 * frames with numbered bytes, so each byte's destination can be read off. The list is driven
 * through ApplyFilters, which returns how many filters ran, with one helper filter that logs its
 * calls and one that counts them. Later tests change the list while a second thread streams frames
 * through it, and check the names and element size of the store that holds the entries.
 */
#include "video/FlipSwapVideoFilter.h"
#include "video/VideoFilter.h"

#include "tests/support/StoreKinds.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// Bytes 1, 2, 3 and so on, so that each one tells where it came from. The value wraps from 255 to
// 0, so the 384 bytes of a 16 x 8 frame repeat after 256.
std::vector<uint8_t> Counting(size_t n)
{
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), uint8_t(1));
    return bytes;
}

// Records the order of the calls it receives (the user data names the filter).
class RecordingFilter : public VideoFilter
{
public:
    explicit RecordingFilter(std::vector<intptr_t>* calls) : m_calls(calls) {}
    void Filter(uint8_t* frame, size_t, uint16_t, uint16_t, void* userData) override
    {
        std::lock_guard<std::mutex> lock(m_filterMutex);
        m_calls->push_back(reinterpret_cast<intptr_t>(userData));
        // Adds one per call in the caller's buffer, so a frame that began at 0 holds the number of
        // filter calls in its first byte.
        frame[0] = uint8_t(frame[0] + 1);
    }

private:
    std::vector<intptr_t>* m_calls;
};

class CountingFilter : public VideoFilter
{
public:
    void Filter(uint8_t*, size_t, uint16_t, uint16_t, void*) override { calls.fetch_add(1); }
    std::atomic<int> calls{0};
};

struct FlipSwapCase
{
    // Ends up in the name of the generated test, where gtest accepts only letters, digits and
    // underscores.
    const char* name;
    uint16_t width;
    uint16_t height;
    std::vector<uint8_t> input;
    std::vector<uint8_t> expected;
};

class FlipSwapTable : public ::testing::TestWithParam<FlipSwapCase>
{};

TEST_P(FlipSwapTable, ExchangesRowsAndFirstWithThirdByte)
{
    const FlipSwapCase& c = GetParam();
    FlipSwapVideoFilter filter;
    std::vector<uint8_t> frame = c.input;
    // In TwoByTwo, pixel 1, 2, 3 of row 0 lands at the start of row 1 as 3, 2, 1. Columns keep
    // their place.
    filter.Filter(frame.data(), frame.size(), c.width, c.height, nullptr);
    EXPECT_EQ(frame, c.expected);
    filter.Filter(frame.data(), frame.size(), c.width, c.height, nullptr);
    EXPECT_EQ(frame, c.input) << "applying the filter twice restores the frame";
}

INSTANTIATE_TEST_SUITE_P(
    SmallFrames, FlipSwapTable,
    ::testing::Values(
        FlipSwapCase{"OnePixel", 1, 1, {1, 2, 3}, {3, 2, 1}},
        FlipSwapCase{"TwoByTwo",
                     2,
                     2,
                     {1, 2, 3, 4, 5, 6, /**/ 7, 8, 9, 10, 11, 12},
                     {9, 8, 7, 12, 11, 10, /**/ 3, 2, 1, 6, 5, 4}},
        // Odd height: rows 0 and 2 trade places, the middle row stays, swapped.
        FlipSwapCase{"ThreeRows",
                     1,
                     3,
                     {1, 2, 3, /**/ 4, 5, 6, /**/ 7, 8, 9},
                     {9, 8, 7, /**/ 6, 5, 4, /**/ 3, 2, 1}},
        FlipSwapCase{
            "OneRowThreeWide", 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 2, 1, 6, 5, 4, 9, 8, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlipSwapVideoFilter, NullOrEmptyFrameIsLeftAlone)
{
    FlipSwapVideoFilter filter;
    filter.Filter(nullptr, 12, 2, 2, nullptr);
    std::vector<uint8_t> frame{1, 2, 3};
    filter.Filter(frame.data(), 0, 1, 1, nullptr);
    EXPECT_EQ(frame, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(FlipSwapVideoFilter, WidthChangeBetweenFramesUsesTheNewRowLength)
{
    FlipSwapVideoFilter filter;
    std::vector<uint8_t> wide = Counting(4 * 2 * 3);
    filter.Filter(wide.data(), wide.size(), 4, 2, nullptr);
    std::vector<uint8_t> narrow = Counting(1 * 3 * 3);
    // Rows are now 3 bytes long instead of 12; a row length kept from the first frame would mix up
    // the rows.
    filter.Filter(narrow.data(), narrow.size(), 1, 3, nullptr);
    EXPECT_EQ(narrow, (std::vector<uint8_t>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(VideoFilterController, RunsFiltersInListOrderWithTheirUserData)
{
    std::vector<intptr_t> calls;
    RecordingFilter first(&calls), second(&calls);
    VideoFilterController list;
    list.AddVideoFilter(&first, reinterpret_cast<void*>(1));
    list.AddVideoFilter(&second, reinterpret_cast<void*>(2));
    list.AddVideoFilter(&first, reinterpret_cast<void*>(3));
    std::vector<uint8_t> frame(2 * 2 * 3, 0);
    EXPECT_EQ(list.ApplyFilters(frame.data(), frame.size(), 2, 2), 3);
    EXPECT_EQ(calls, (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_EQ(frame[0], 3);

    // Removal takes out both entries of this filter, whatever their user data, and returns how
    // many went.
    EXPECT_EQ(list.RemoveVideoFilter(&first), 2);
    calls.clear();
    list.ApplyFilters(frame.data(), frame.size(), 2, 2);
    EXPECT_EQ(calls, (std::vector<intptr_t>{2}));
}

TEST(VideoFilterController, FrameOfAnyOtherLengthReachesNoFilter)
{
    CountingFilter filter;
    VideoFilterController list;
    list.AddVideoFilter(&filter);
    std::vector<uint8_t> frame(4 * 3 * 3 + 1);
    EXPECT_EQ(list.ApplyFilters(frame.data(), frame.size(), 4, 3), 0);
    EXPECT_EQ(list.ApplyFilters(frame.data(), 4 * 3 * 2, 4, 3), 0); // RGB565 length
    EXPECT_EQ(list.ApplyFilters(nullptr, 36, 4, 3), 0);
    // The length 0 equals 0 x 0 x 3, yet an empty frame still reaches no filter.
    EXPECT_EQ(list.ApplyFilters(frame.data(), 0, 0, 0), 0);
    EXPECT_EQ(list.ApplyFilters(frame.data(), 36, 4, 3), 1);
    EXPECT_EQ(filter.calls.load(), 1);
}

// The list is changed on one thread while another delivers frames through it:
// every frame sees a whole list, and the run is clean under ThreadSanitizer.
TEST(VideoFilterController, AddAndRemoveWhileFramesAreDelivered)
{
    VideoFilterController list;
    FlipSwapVideoFilter flip;
    CountingFilter counter;
    list.AddVideoFilter(&counter);
    std::atomic<bool> stop{false};
    std::atomic<int> framesDelivered{0};
    std::thread streaming([&] {
        std::vector<uint8_t> frame = Counting(16 * 8 * 3);
        while (!stop.load()) {
            list.ApplyFilters(frame.data(), frame.size(), 16, 8);
            framesDelivered.fetch_add(1);
        }
    });
    for (int i = 0; i < 500; ++i) {
        list.AddVideoFilter(&flip);
        list.AddVideoFilter(&flip);
        EXPECT_EQ(list.RemoveVideoFilter(&flip), 2);
    }
    // The thread may start late, so stopping waits for 50 frames. This is an EXPECT because
    // leaving the test here with an ASSERT would destroy a joinable thread, which calls
    // std::terminate.
    EXPECT_TRUE(fscv::test::WaitUntil([&] { return framesDelivered.load() >= 50; }))
        << "the streaming thread delivered " << framesDelivered.load() << " frames";
    stop = true;
    streaming.join();
    EXPECT_EQ(list.GetFilterCount(), 1u);
    // The counter stays in the list throughout, so a frame that saw a list without it would leave
    // this count behind.
    EXPECT_GE(counter.calls.load(), framesDelivered.load());
}

} // namespace

TEST(VideoFilterStore, FilterListStoreCarriesItsNamesAndElementSize)
{
    VideoFilterUserDataStore filters;
    fscv::test::ExpectStoreKinds({
        {filters.Record(), "VideoFilterUserDataStore_base", "video_filter_user_data_t",
         2 * sizeof(void*)},
    });
}
