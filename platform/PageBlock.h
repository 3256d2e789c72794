#pragma once
// PageBlock: one block of zero-filled memory mapped from the system in one
// piece, in 2 MiB pages where the system offers them (the tail past the last
// whole one in small pages, resident only where written), split into equal rooms
// for the arrays of a large store (the slots of a review's ring, the colour
// strips drawn from them). Memory from the heap costs one page fault per
// 4 KiB page at its first touch, tens of thousands for a ring of thousands
// of sweeps; a block in large pages takes a few hundred.
//
// Rooms are kept apart by a guard that address-sanitized builds mark
// unreadable, so an array running past its room is caught as on the heap.
//
// The system clears each page at its first touch. A large block has a
// thread of its own touch its large pages from the far end meanwhile, so that the
// owner, filling its rooms from the first, finds half of them ready; the
// block waits for that thread before it goes.
//
// Thread safety: the object is not thread safe; its rooms are plain memory
// that their users guard.

#include <cstddef>
#include <thread>

class PageBlock
{
public:
    PageBlock() = default;
    // `rooms` rooms of at least `roomBytes` bytes each, aligned for any
    // element; empty (IsOk false) for no room or when the system refuses.
    PageBlock(size_t roomBytes, size_t rooms);
    ~PageBlock();
    PageBlock(PageBlock&& other) noexcept;
    PageBlock& operator=(PageBlock&& other) noexcept;
    PageBlock(const PageBlock&) = delete;
    PageBlock& operator=(const PageBlock&) = delete;

    bool IsOk() const { return m_Base != nullptr; }
    size_t GetRoomCount() const { return m_Rooms; }
    size_t GetRoomBytes() const { return m_RoomBytes; }
    // Room i (below the room count), or null.
    void* Room(size_t index) const;
    // True when the block holds `rooms` rooms of `roomBytes` bytes and not
    // more than twice as many: a store that shrinks keeps its block (and its
    // arrays their rooms) until it has shrunk by half.
    bool Serves(size_t rooms, size_t roomBytes) const
    {
        return IsOk() && rooms > 0 && m_Rooms >= rooms && m_Rooms / 2 <= rooms
            && m_RoomBytes >= roomBytes;
    }

private:
    void Release();

    std::thread m_Toucher;
    unsigned char* m_Base = nullptr; // room 0, and the start of the mapping
    size_t m_MappedBytes = 0;
    size_t m_RoomBytes = 0;
    size_t m_Stride = 0; // room and guard
    size_t m_Rooms = 0;
};
