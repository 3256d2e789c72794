#pragma once
// Two small plain containers: a doubly linked circular list of data pointers with
// a cursor, and a fixed 256-byte ring of bytes. Neither owns what it points to
// unless asked (CircularList::FreeData). Not thread safe.

#include <cstdint>

struct CircularListNode
{
    void* data;
    CircularListNode* next;
    CircularListNode* previous;
};

struct CircularList;

struct CircularListCursor
{
    CircularList* list;
    CircularListNode* current; // null before the first Next
};

struct CircularList
{
    CircularListNode* head = nullptr; // head->previous is the last node
    uint32_t count = 0;
    CircularListCursor* cursor = nullptr;

    // An empty list with its cursor; null when out of memory.
    static CircularList* Create();
    // Adds at the end (before the head); null data is ignored.
    static void Append(CircularList* list, void* data);
    // Adds before the head and makes the new node the head; null data is ignored.
    static void PushFront(CircularList* list, void* data);
    // Removes the head and returns its data; null when empty.
    static void* PopFront(CircularList* list);
    // Pops every node; the data is untouched.
    static void Clear(CircularList* list);
    // Frees (with free()) the data of every node; the nodes stay.
    static void FreeData(CircularList* list);
    // First call yields the head's data, later calls step on; null after the last node.
    static void* CursorNext(CircularList* list);
    static bool CursorHasNext(const CircularList* list);
    static void CursorReset(CircularList* list);
    // Clears, then frees the cursor and the list.
    static void Free(CircularList* list);
};

struct ByteRingBuffer
{
    static constexpr uint32_t kCapacity = 256;

    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t writeIndex = 0;
    uint32_t readIndex = 0;
    uint32_t count = 0;

    // Uses the caller's buffer of kCapacity bytes; zeroes it and the indices.
    void Init(uint8_t* storage);
    void Reset();
    // False when full; stores nothing then.
    bool Put(uint8_t byte);
    // The next byte as an unsigned value, or -1 when empty.
    int Get();
};
