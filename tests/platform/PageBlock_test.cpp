// The block of rooms a large store keeps its arrays in: what of it is resident,
// and that every room is zeroed, usable to its end and fenced by its guard.
#include "platform/PageBlock.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define PAGE_BLOCK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAGE_BLOCK_TEST_ASAN 1
#endif
#endif
#ifdef PAGE_BLOCK_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr size_t kLargePage = size_t(2) << 20;
// With its guard a room of this size takes 4 KiB.
constexpr size_t kRoomBytes = 4096 - 64;

size_t SmallPage()
{
    return size_t(sysconf(_SC_PAGESIZE));
}

// Resident small pages of [start, start + bytes); start is page aligned.
size_t ResidentPages(const void* start, size_t bytes)
{
    const size_t pages = (bytes + SmallPage() - 1) / SmallPage();
    std::vector<unsigned char> resident(pages);
    if (mincore(const_cast<void*>(start), bytes, resident.data()) != 0)
        return 0;
    size_t count = 0;
    for (unsigned char page : resident)
        count += page & 1;
    return count;
}

// Whether the system populates a range on request, as the block's toucher asks it to.
bool SystemPopulates()
{
    void* probe =
        mmap(nullptr, SmallPage(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    const bool populates = madvise(probe, SmallPage(), MADV_POPULATE_WRITE) == 0;
    munmap(probe, SmallPage());
    return populates;
}

TEST(PageBlock, TheTailPastTheLastLargePageIsResidentOnlyWhereWritten)
{
    if (!SystemPopulates())
        GTEST_SKIP() << "the system does not populate on request";
    // One large page and a quarter of another.
    const size_t rooms = kLargePage / 4096 + 64;
    PageBlock block(kRoomBytes, rooms);
    ASSERT_TRUE(block.IsOk());
    auto* base = static_cast<unsigned char*>(block.Room(0));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(base) % kLargePage, 0u);
    const size_t tailBytes = rooms * 4096 - kLargePage;
    const unsigned char* tail = base + kLargePage;

    // The toucher works from the far end: once the first page is in, it is done.
    ASSERT_TRUE(fscv::test::WaitUntil([&] {
        return ResidentPages(base, kLargePage) == kLargePage / SmallPage()
            || ResidentPages(tail, tailBytes) > 0;
    }));
    EXPECT_EQ(ResidentPages(base, kLargePage), kLargePage / SmallPage())
        << "the whole large page is made ready for the owner";
    EXPECT_EQ(ResidentPages(tail, tailBytes), 0u) << "nothing written in the tail yet";

    // A room written in the tail brings in its own small page, not a large one.
    const size_t lastRoom = rooms - 1;
    std::memset(block.Room(lastRoom), 0x5a, kRoomBytes);
    EXPECT_EQ(ResidentPages(tail, tailBytes), 1u);
}

TEST(PageBlock, EveryRoomIsZeroedUsableToItsEndAndGuarded)
{
    struct Case
    {
        const char* what;
        size_t rooms;
    };
    const Case cases[] = {
        {"below one large page", 100},
        {"whole large pages", 2 * kLargePage / 4096},
        {"large pages and a tail", kLargePage / 4096 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageBlock block(kRoomBytes, c.rooms);
        ASSERT_TRUE(block.IsOk());
        ASSERT_EQ(block.GetRoomCount(), c.rooms);
        for (size_t room : {size_t(0), c.rooms / 2, c.rooms - 1}) {
            auto* bytes = static_cast<unsigned char*>(block.Room(room));
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 64, 0u);
            std::vector<unsigned char> zeros(kRoomBytes, 0);
            EXPECT_EQ(std::memcmp(bytes, zeros.data(), kRoomBytes), 0) << "room " << room;
            std::memset(bytes, 0xff, kRoomBytes);
            EXPECT_EQ(bytes[kRoomBytes - 1], 0xff);
#ifdef PAGE_BLOCK_TEST_ASAN
            EXPECT_FALSE(__asan_address_is_poisoned(bytes + kRoomBytes - 1));
            EXPECT_TRUE(__asan_address_is_poisoned(bytes + kRoomBytes)) << "room " << room;
#endif
        }
        EXPECT_EQ(block.Room(c.rooms), nullptr);
    }
}

} // namespace
