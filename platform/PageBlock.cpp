#include "platform/PageBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define FSCV_PAGE_BLOCK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FSCV_PAGE_BLOCK_ASAN 1
#endif
#endif

#ifdef FSCV_PAGE_BLOCK_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kAlignment = 64; // any element, and a cache line
constexpr size_t kGuard = 64;

size_t RoundUp(size_t value, size_t step)
{
    return (value + step - 1) / step * step;
}

unsigned char* MapSmall(size_t bytes, size_t* mapped)
{
    void* mapping =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    *mapped = bytes;
    return static_cast<unsigned char*>(mapping);
}

// `bytes` (rounded to small pages) starting on a large page, so that each whole
// large page of them can be one. Nothing stays mapped around them: no large
// page can reach past their end.
unsigned char* MapOnLargePage(size_t bytes, size_t* mapped)
{
    const size_t reserved = bytes + kLargePage;
    void* mapping =
        mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    auto* start = static_cast<unsigned char*>(mapping);
    auto* base =
        reinterpret_cast<unsigned char*>(RoundUp(reinterpret_cast<uintptr_t>(mapping), kLargePage));
    const size_t used = RoundUp(bytes, size_t(sysconf(_SC_PAGESIZE)));
    if (base > start)
        munmap(start, size_t(base - start));
    if (start + reserved > base + used)
        munmap(base + used, size_t(start + reserved - (base + used)));
    *mapped = used;
    return base;
}

} // namespace

PageBlock::PageBlock(size_t roomBytes, size_t rooms)
{
    if (roomBytes == 0 || rooms == 0)
        return;
    const size_t limit = std::numeric_limits<size_t>::max() / 4;
    if (roomBytes > limit || rooms > limit / (RoundUp(roomBytes, kAlignment) + kGuard))
        return;
    const size_t stride = RoundUp(roomBytes, kAlignment) + kGuard;
    const size_t bytes = stride * rooms;
    const bool large = bytes >= kLargePage;
    size_t mapped = 0;
    unsigned char* base = large ? MapOnLargePage(bytes, &mapped) : MapSmall(bytes, &mapped);
    if (base == nullptr)
        return;
    if (large) {
        // Only advice: without large pages the block works in small ones. The
        // tail past the last whole large page stays in small pages, resident
        // only where written: a large page there would waste half of one on
        // average.
        const size_t pages = bytes / kLargePage;
        madvise(base, pages * kLargePage, MADV_HUGEPAGE);
        if (mapped > pages * kLargePage)
            madvise(base + pages * kLargePage, mapped - pages * kLargePage, MADV_NOHUGEPAGE);
        m_Toucher = std::thread([base, pages] {
            // Page by page from the last whole one: where the owner has not
            // written yet. A system without the advice leaves the pages to
            // the owner.
            for (size_t page = pages; page-- > 0;)
                if (madvise(base + page * kLargePage, kLargePage, MADV_POPULATE_WRITE) != 0)
                    return;
        });
    }
    m_MappedBytes = mapped;
    m_Base = base;
    m_RoomBytes = roomBytes;
    m_Stride = stride;
    m_Rooms = rooms;
#ifdef FSCV_PAGE_BLOCK_ASAN
    for (size_t i = 0; i < rooms; ++i) {
        unsigned char* end = base + i * stride + RoundUp(roomBytes, 8);
        ASAN_POISON_MEMORY_REGION(end, size_t(base + (i + 1) * stride - end));
    }
#endif
}

PageBlock::~PageBlock()
{
    Release();
}

PageBlock::PageBlock(PageBlock&& other) noexcept
{
    *this = std::move(other);
}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept
{
    if (this == &other)
        return *this;
    Release();
    std::swap(m_Toucher, other.m_Toucher);
    std::swap(m_MappedBytes, other.m_MappedBytes);
    std::swap(m_Base, other.m_Base);
    std::swap(m_RoomBytes, other.m_RoomBytes);
    std::swap(m_Stride, other.m_Stride);
    std::swap(m_Rooms, other.m_Rooms);
    return *this;
}

void* PageBlock::Room(size_t index) const
{
    return index < m_Rooms ? m_Base + index * m_Stride : nullptr;
}

void PageBlock::Release()
{
    if (m_Toucher.joinable())
        m_Toucher.join();
    if (m_Base == nullptr)
        return;
#ifdef FSCV_PAGE_BLOCK_ASAN
    ASAN_UNPOISON_MEMORY_REGION(m_Base, m_MappedBytes);
#endif
    munmap(m_Base, m_MappedBytes);
    m_MappedBytes = 0;
    m_Base = nullptr;
    m_RoomBytes = 0;
    m_Stride = 0;
    m_Rooms = 0;
}
