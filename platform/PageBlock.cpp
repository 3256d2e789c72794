#include "platform/PageBlock.h"

#include <sys/mman.h>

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
    // Large blocks start on a large page so that every page of them can be one.
    const bool large = bytes >= kLargePage;
    const size_t mapped = large ? bytes + kLargePage : bytes;
    void* mapping =
        mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    auto* base = static_cast<unsigned char*>(mapping);
    if (large) {
        base = reinterpret_cast<unsigned char*>(
            RoundUp(reinterpret_cast<uintptr_t>(mapping), kLargePage));
        // Only advice: without large pages the block works in small ones.
        madvise(base, RoundUp(bytes, kLargePage), MADV_HUGEPAGE);
        const size_t pages = RoundUp(bytes, kLargePage) / kLargePage;
        m_Toucher = std::thread([base, pages] {
            // Page by page from the last: where the owner has not written
            // yet. A system without the advice leaves the pages to the owner.
            for (size_t page = pages; page-- > 0;)
                if (madvise(base + page * kLargePage, kLargePage, MADV_POPULATE_WRITE) != 0)
                    return;
        });
    }
    m_Mapping = mapping;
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
    std::swap(m_Mapping, other.m_Mapping);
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
    if (m_Mapping == nullptr)
        return;
#ifdef FSCV_PAGE_BLOCK_ASAN
    ASAN_UNPOISON_MEMORY_REGION(m_Mapping, m_MappedBytes);
#endif
    munmap(m_Mapping, m_MappedBytes);
    m_Mapping = nullptr;
    m_MappedBytes = 0;
    m_Base = nullptr;
    m_RoomBytes = 0;
    m_Stride = 0;
    m_Rooms = 0;
}
