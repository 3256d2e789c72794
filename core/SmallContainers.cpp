/*
 * Provides a circular doubly linked list with one built-in cursor, and a byte queue over storage
 * supplied by the caller. The list needs no tail pointer, because the node before the head is the
 * last one. It owns its nodes and cursor but not the data they point to, which is released only by
 * an explicit FreeData. The byte queue has to be given its storage through Init before it accepts
 * bytes.
 */
#include "core/SmallContainers.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The place before the head is also the place after the last node, so this one step serves both
// ends: Append leaves the head alone, PushFront then moves it to the new node. Returns null, with
// the list unchanged, when memory runs out.
CircularListNode* InsertBeforeHead(CircularList* list, void* data)
{
    auto* node = new (std::nothrow) CircularListNode{data, nullptr, nullptr};
    if (node == nullptr)
        return nullptr;
    if (list->head == nullptr) {
        node->next = node->previous = node;
        list->head = node;
    } else {
        CircularListNode* last = list->head->previous;
        node->next = list->head;
        node->previous = last;
        last->next = node;
        list->head->previous = node;
    }
    ++list->count;
    return node;
}

} // namespace

CircularList* CircularList::Create()
{
    auto* list = new (std::nothrow) CircularList;
    if (list == nullptr)
        return nullptr;
    list->cursor = new (std::nothrow) CircularListCursor{list, nullptr};
    if (list->cursor == nullptr) {
        delete list;
        return nullptr;
    }
    return list;
}

void CircularList::Append(CircularList* list, void* data)
{
    if (list != nullptr && data != nullptr)
        InsertBeforeHead(list, data);
}

void CircularList::PushFront(CircularList* list, void* data)
{
    if (list == nullptr || data == nullptr)
        return;
    if (CircularListNode* node = InsertBeforeHead(list, data))
        list->head = node;
}

void* CircularList::PopFront(CircularList* list)
{
    if (list == nullptr || list->head == nullptr)
        return nullptr;
    CircularListNode* node = list->head;
    void* data = node->data;
    if (node->next == node) {
        list->head = nullptr;
    } else {
        node->previous->next = node->next;
        node->next->previous = node->previous;
        list->head = node->next;
    }
    // A cursor on the removed node would dangle; cleared, it starts again from the head.
    if (list->cursor != nullptr && list->cursor->current == node)
        list->cursor->current = nullptr;
    delete node;
    --list->count;
    return data;
}

void CircularList::Clear(CircularList* list)
{
    // Tests the head and not PopFront's result, which is null for a node emptied by FreeData.
    while (list != nullptr && list->head != nullptr)
        PopFront(list);
}

// The data must come from malloc, and no pointer may be in the list twice. The nodes stay, holding
// null.
void CircularList::FreeData(CircularList* list)
{
    if (list == nullptr || list->head == nullptr)
        return;
    CircularListNode* node = list->head;
    do {
        std::free(node->data);
        node->data = nullptr;
        node = node->next;
    } while (node != list->head);
}

// At the last node the cursor stays put and null is returned. For A B the calls give A, B, null;
// after C is appended the next call gives C.
void* CircularList::CursorNext(CircularList* list)
{
    if (list == nullptr || list->cursor == nullptr || list->head == nullptr)
        return nullptr;
    CircularListCursor* cursor = list->cursor;
    if (cursor->current == nullptr)
        cursor->current = list->head;
    else if (cursor->current->next == list->head)
        return nullptr;
    else
        cursor->current = cursor->current->next;
    return cursor->current->data;
}

bool CircularList::CursorHasNext(const CircularList* list)
{
    if (list == nullptr || list->cursor == nullptr || list->head == nullptr)
        return false;
    return list->cursor->current == nullptr || list->cursor->current->next != list->head;
}

void CircularList::CursorReset(CircularList* list)
{
    if (list != nullptr && list->cursor != nullptr)
        list->cursor->current = nullptr;
}

void CircularList::Free(CircularList* list)
{
    if (list == nullptr)
        return;
    // Must come before the cursor is deleted, since PopFront looks at it.
    Clear(list);
    delete list->cursor;
    delete list;
}

// The storage is not owned and must hold at least kCapacity bytes, as Reset clears them all.
void ByteRingBuffer::Init(uint8_t* storage)
{
    buffer = storage;
    capacity = kCapacity;
    Reset();
}

void ByteRingBuffer::Reset()
{
    writeIndex = readIndex = count = 0;
    if (buffer != nullptr)
        std::memset(buffer, 0, capacity);
}

bool ByteRingBuffer::Put(uint8_t byte)
{
    // Both indexes are equal when the buffer is empty and when it is full, so count tells the two
    // apart. A full buffer refuses the byte and keeps the older ones.
    if (buffer == nullptr || count >= capacity)
        return false;
    buffer[writeIndex] = byte;
    writeIndex = (writeIndex + 1) % capacity;
    ++count;
    return true;
}

// Returns int so that -1 for an empty buffer differs from the byte 0xFF, which comes back as 255.
int ByteRingBuffer::Get()
{
    if (buffer == nullptr || count == 0)
        return -1;
    const uint8_t byte = buffer[readIndex];
    readIndex = (readIndex + 1) % capacity;
    --count;
    return byte;
}
