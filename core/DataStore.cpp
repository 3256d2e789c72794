/*
 * Implements a growable ring of equal-sized raw elements, held in a plain record that callers can
 * work on through a table of function pointers. Elements run from head to tail and may wrap past
 * the end of the slot array. Appends and pops just move these marks, while operations that need
 * one straight run, such as sorting, inserting or slicing, call Linearize first. Grow keeps spare
 * slots, so head and tail meet only when the store is empty. The slot array is either the record's
 * own or lent by a caller, and slotsLent decides whether the record may free it.
 */
#include "core/DataStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Filled by position, so the order must follow the fields of DataStoreOperations. PopBack and
// PopFront share a signature, so swapping them would still compile. Append also serves the Push
// entry, Linearize serves Linearize2 and Grow serves Reserve.
constexpr DataStoreOperations kOperations = {
    DataStoreOps::Free,      DataStoreOps::Copy,        DataStoreOps::Get,
    DataStoreOps::Find,      DataStoreOps::Remove,      DataStoreOps::Clear,
    DataStoreOps::Insert,    DataStoreOps::Append,      DataStoreOps::PopBack,
    DataStoreOps::Append,    DataStoreOps::PopFront,    DataStoreOps::Linearize,
    DataStoreOps::Linearize, DataStoreOps::Grow,        DataStoreOps::Grow,
    DataStoreOps::Sort,      DataStoreOps::Slice,       DataStoreOps::ForEach,
    DataStoreOps::MapInto,   DataStoreOps::NewCombined, DataStoreOps::Combine,
    DataStoreOps::Lock,      DataStoreOps::Unlock,
};

uint32_t SlotOf(const DataStore_base* record, uint32_t index)
{
    // Summed in 64 bits because head plus index can pass the 32-bit range. With capacity 128 and
    // head 126, index 3 gives 129, which wraps to slot 1. One subtraction is enough, as both terms
    // are below the capacity.
    const uint64_t slot = uint64_t(record->head) + index;
    return slot < record->capacity ? uint32_t(slot) : uint32_t(slot - record->capacity);
}

uint8_t* SlotAddress(const DataStore_base* record, uint32_t slot)
{
    // Widened before multiplying: a 32-bit product would wrap once the array passes 4 GB.
    return record->data + size_t(slot) * record->elementSize;
}

uint32_t Next(const DataStore_base* record, uint32_t slot)
{
    return slot + 1 == record->capacity ? 0 : slot + 1;
}

bool HasSlots(const DataStore_base* record)
{
    return record != nullptr && record->data != nullptr;
}

// The scratch array, made on the first wrapped Linearize: most stores never wrap,
// and a second full-size array for each of them would double their memory.
uint8_t* Scratch(DataStore_base* record)
{
    if (record->scratch == nullptr)
        record->scratch =
            static_cast<uint8_t*>(std::malloc(size_t(record->allocated) * record->elementSize));
    return record->scratch;
}

// Makes room for count + 1 elements, as every append does first.
DataStoreResult GrowForOneMore(DataStore_base* record)
{
    // At the largest count, count + 1 would wrap to 0, and Grow would accept that as already
    // fitting.
    if (record->count == std::numeric_limits<uint32_t>::max())
        return DS_NO_MEMORY;
    return DataStoreOps::Grow(record, record->count + 1);
}

} // namespace

// The names are kept as pointers, not copied, so the strings must outlive the record. The caller
// releases the result with DataStoreOps::Free.
DataStore_base* DataStore_New(const char* storeName, const char* elementName, uint32_t elementSize)
{
    if (elementSize == 0)
        return nullptr;
    auto* record = new (std::nothrow) DataStore_base;
    if (record == nullptr)
        return nullptr;
    record->storeName = storeName;
    record->elementName = elementName;
    record->elementSize = elementSize;
    record->mutex = new (std::nothrow) std::recursive_mutex;
    record->ops = kOperations;
    // Growing to 0 makes the first slots: the capacity is still 0, so Grow doesn't return early
    // and sets it to 0 + 128. Free copes with a half-built record because its pointers start as
    // null.
    if (record->mutex == nullptr || DataStoreOps::Grow(record, 0) != DS_OK) {
        DataStoreOps::Free(record);
        return nullptr;
    }
    return record;
}

// The address is good only until the ring is next grown, linearized or otherwise rearranged, since
// the element may then sit in another slot or another array.
void* DataStore_ElementAddress(const DataStore_base* record, uint32_t index)
{
    if (!HasSlots(record) || index >= record->count)
        return nullptr;
    return SlotAddress(record, SlotOf(record, index));
}

DataStoreResult DataStore_LendSlots(DataStore_base* record, void* memory, uint32_t slots,
                                    bool zeroed)
{
    if (!HasSlots(record) || memory == nullptr)
        return DS_INVALID;
    // The capacity has to fit, not just the elements, because it stays as it is. A store of 3
    // elements with capacity 128 is refused 100 slots.
    if (record->capacity > slots)
        return DS_NO_MEMORY;
    auto* lent = static_cast<uint8_t*>(memory);
    if (lent == record->data && record->slotsLent) {
        // Lent again: the slots stay as they are.
        if (slots < record->allocated)
            record->zeroFrom = std::min(record->zeroFrom, slots);
        record->allocated = slots;
        return DS_OK;
    }
    const size_t size = record->elementSize;
    // Made linear first, so that one move of count elements carries them over in order and head
    // and tail stay right for the new array.
    DataStoreOps::Linearize(record);
    if (record->count > 0)
        std::memmove(lent, record->data, size_t(record->count) * size);
    // Freed only after the elements have left it. Slots lent earlier stay with their lender.
    if (!record->slotsLent)
        std::free(record->data);
    record->data = lent;
    // Sized for the slots it had.
    std::free(record->scratch);
    record->scratch = nullptr;
    // The slots past the elements read as never used.
    if (!zeroed)
        std::memset(lent + size_t(record->count) * size, 0,
                    size_t(record->capacity - record->count) * size);
    record->allocated = slots;
    // With zeroed memory, the slots past the capacity need no clearing later. Otherwise all of
    // them count as unknown: with capacity 128 and 300 slots, zeroFrom is 300, so a growth to 255
    // clears slots 128 to 254.
    record->zeroFrom = zeroed ? record->capacity : slots;
    record->slotsLent = true;
    return DS_OK;
}

DataStoreResult DataStore_OwnSlots(DataStore_base* record)
{
    if (!HasSlots(record))
        return DS_INVALID;
    if (!record->slotsLent)
        return DS_OK;
    DataStoreOps::Linearize(record);
    const size_t bytes = size_t(record->capacity) * record->elementSize;
    // Allocated before any field changes, so on failure the record goes on using the lent slots.
    auto* own = static_cast<uint8_t*>(std::malloc(bytes));
    if (own == nullptr)
        return DS_NO_MEMORY;
    std::memcpy(own, record->data, bytes);
    std::free(record->scratch);
    record->scratch = nullptr;
    record->data = own;
    // The new block holds just the capacity, so spare lent slots are given up and the next growth
    // past the capacity has to reallocate.
    record->allocated = record->capacity;
    record->zeroFrom = record->capacity;
    record->slotsLent = false;
    return DS_OK;
}

namespace DataStoreOps {

// Frees the mutex too, so no thread may hold or wait for it at this point. Pointers stored as
// elements are not followed, and the names are left alone.
void Free(DataStore_base* record)
{
    if (record == nullptr)
        return;
    if (!record->slotsLent)
        std::free(record->data);
    std::free(record->scratch);
    delete record->mutex;
    delete record;
}

// Makes the capacity exceed n by at least two, either within the slots already allocated or in a
// larger array. It never shrinks and leaves the count as it is. Pointers to elements may be stale
// afterwards.
DataStoreResult Grow(DataStore_base* record, uint32_t n)
{
    if (record == nullptr)
        return DS_INVALID;
    // With capacity 128, n = 126 passes since 127 < 128, but n = 127 grows to 255. The slot thus
    // left free keeps a full ring from having head equal to tail, which Linearize would take for a
    // wrapped one.
    if (uint64_t(n) + 1 < record->capacity)
        return DS_OK;
    const uint64_t newCapacity = uint64_t(n) + kDataStoreGrowthSlots;
    // Refused before anything is touched when the slot number would not fit its 32-bit field or
    // the byte size would not fit size_t.
    if (newCapacity > std::numeric_limits<uint32_t>::max()
        || newCapacity > std::numeric_limits<size_t>::max() / record->elementSize)
        return DS_NO_MEMORY;
    const size_t size = record->elementSize;

    if (newCapacity <= record->allocated) {
        // Room is already there: make the ring linear and open the new slots
        // zeroed (those not known to hold zeros already).
        Linearize(record);
        const uint64_t dirtyEnd = std::min<uint64_t>(newCapacity, record->zeroFrom);
        if (dirtyEnd > record->capacity)
            std::memset(SlotAddress(record, record->capacity), 0,
                        size_t(dirtyEnd - record->capacity) * size);
        record->capacity = uint32_t(newCapacity);
        record->zeroFrom = std::max(record->zeroFrom, record->capacity);
        return DS_OK;
    }

    // At least doubles the memory while the capacity rises in fixed steps. From 128 slots and n =
    // 127, the capacity becomes 255 and the allocation 256. If doubling would overflow the byte
    // size, just the needed slots are requested.
    uint64_t slots = std::max<uint64_t>(newCapacity, uint64_t(record->allocated) * 2);
    slots = std::min<uint64_t>(slots, std::numeric_limits<uint32_t>::max());
    if (slots > std::numeric_limits<size_t>::max() / size)
        slots = newCapacity;
    // Grow the slot array with realloc (large blocks are remapped, not copied);
    // lent slots are copied into memory of the record's own. A failure keeps
    // the store whole.
    if (record->data != nullptr)
        Linearize(record);
    // The ring is linear by now, and must be: a wrapped one would have its last run followed by
    // the new slots instead of by slot 0.
    uint8_t* data = nullptr;
    if (record->slotsLent) {
        data = static_cast<uint8_t*>(std::malloc(size_t(slots) * size));
        if (data != nullptr)
            std::memcpy(data, record->data, size_t(record->capacity) * size);
    } else {
        // The result goes to a local first, because a failed realloc returns null and leaves the
        // old block valid. Storing null in the record would lose that block.
        data = static_cast<uint8_t*>(std::realloc(record->data, size_t(slots) * size));
    }
    if (data == nullptr)
        return DS_NO_MEMORY;
    // The elements are now in the record's own memory, and lent slots go back to the lender
    // unfreed.
    record->slotsLent = false;
    // New slots up to the new capacity are zero; those beyond it are zeroed when the
    // capacity reaches them.
    std::memset(data + size_t(record->capacity) * size, 0,
                size_t(newCapacity - record->capacity) * size);
    // The scratch array fits the old size: the next wrapped Linearize makes a new one.
    std::free(record->scratch);
    record->scratch = nullptr;
    record->data = data;
    record->allocated = uint32_t(slots);
    record->capacity = uint32_t(newCapacity);
    record->zeroFrom = record->capacity;
    record->head = 0;
    record->tail = record->count;
    return DS_OK;
}

// Moves the elements so that the first one is in slot 0 and element i is in slot i. With slots
// present it cannot fail, which is why callers here ignore its result.
DataStoreResult Linearize(DataStore_base* record)
{
    if (record == nullptr || record->data == nullptr)
        return DS_INVALID;
    if (record->count == 0) {
        record->head = record->tail = 0;
        return DS_OK;
    }
    if (record->head == 0)
        return DS_OK;
    const size_t size = record->elementSize;
    // Head below tail means one unbroken run, possibly overlapping its target, hence memmove.
    // Otherwise the run wraps. A tail of 0 belongs there too and just makes the second part empty.
    if (record->head < record->tail) {
        std::memmove(record->data, SlotAddress(record, record->head), size_t(record->count) * size);
    } else {
        uint8_t* scratch = Scratch(record);
        if (scratch == nullptr) {
            // Without memory for the copy, turn the slots in place (slower, same result).
            std::rotate(record->data, SlotAddress(record, record->head),
                        SlotAddress(record, record->capacity));
            record->head = 0;
            record->tail = record->count;
            return DS_OK;
        }
        // With capacity 128, head 126 and tail 3, the first run is slots 126 and 127, followed by
        // slots 0 to 2: five elements in all.
        const uint32_t firstRun = record->capacity - record->head;
        std::memcpy(record->scratch, SlotAddress(record, record->head), size_t(firstRun) * size);
        std::memcpy(record->scratch + size_t(firstRun) * size, record->data,
                    size_t(record->tail) * size);
        std::memcpy(record->data, record->scratch, size_t(record->count) * size);
    }
    record->head = 0;
    record->tail = record->count;
    return DS_OK;
}

// Replaces the contents of record with those of other. The element sizes must match, but the names
// are not compared or copied. The source may be rearranged, though its element order stays.
DataStoreResult Copy(DataStore_base* record, DataStore_base* other)
{
    if (!HasSlots(record) || !HasSlots(other) || record->elementSize != other->elementSize)
        return DS_INVALID;
    if (record == other)
        return DS_OK;
    // Copy in element order, so a wrapped source lands right.
    Linearize(other);
    const DataStoreResult grown = Grow(record, other->count);
    if (grown != DS_OK)
        return grown;
    std::memcpy(record->data, other->data, size_t(other->count) * other->elementSize);
    record->count = other->count;
    record->head = 0;
    record->tail = other->count;
    return DS_OK;
}

DataStoreResult Get(const DataStore_base* record, uint32_t index, void* out)
{
    if (!HasSlots(record))
        return DS_INVALID;
    if (index >= record->count)
        return DS_OUT_OF_RANGE;
    if (out != nullptr)
        std::memcpy(out, SlotAddress(record, SlotOf(record, index)), record->elementSize);
    return DS_OK;
}

// Compares raw bytes, so padding counts, and the floats 0.0 and -0.0 differ. The first match wins,
// and since the ring is linear its slot is also its index.
DataStoreResult Find(DataStore_base* record, const void* value, uint32_t* outIndex)
{
    if (!HasSlots(record) || value == nullptr)
        return DS_INVALID;
    Linearize(record);
    for (uint32_t i = 0; i < record->count; ++i) {
        if (std::memcmp(SlotAddress(record, i), value, record->elementSize) == 0) {
            if (outIndex != nullptr)
                *outIndex = i;
            return DS_OK;
        }
    }
    return DS_NOT_FOUND;
}

DataStoreResult Remove(DataStore_base* record, uint32_t index, void* out)
{
    if (!HasSlots(record))
        return DS_INVALID;
    if (index >= record->count)
        return DS_OUT_OF_RANGE;
    Linearize(record);
    const size_t size = record->elementSize;
    if (out != nullptr)
        std::memcpy(out, SlotAddress(record, index), size);
    // Closes the gap by moving the later elements down one slot. Removing index 1 of 4 moves two
    // elements; removing the last moves none.
    std::memmove(SlotAddress(record, index), SlotAddress(record, index + 1),
                 size_t(record->count - index - 1) * size);
    --record->count;
    --record->tail;
    return DS_OK;
}

// Forgets the elements but keeps the slots, their bytes and the capacity for reuse. Elements that
// are pointers are not deleted.
DataStore_base* Clear(DataStore_base* record)
{
    if (record != nullptr)
        record->count = record->head = record->tail = 0;
    return record;
}

// An index equal to the count appends. The value must lie outside this store, because growing and
// shifting can move or overwrite it before it is copied.
DataStoreResult Insert(DataStore_base* record, const void* value, uint32_t index)
{
    if (!HasSlots(record) || value == nullptr)
        return DS_INVALID;
    // The index is checked before growing, so a refused insert changes nothing.
    if (index > record->count)
        return DS_OUT_OF_RANGE;
    const DataStoreResult grown = GrowForOneMore(record);
    if (grown != DS_OK)
        return grown;
    Linearize(record);
    const size_t size = record->elementSize;
    std::memmove(SlotAddress(record, index + 1), SlotAddress(record, index),
                 size_t(record->count - index) * size);
    std::memcpy(SlotAddress(record, index), value, size);
    ++record->count;
    ++record->tail;
    return DS_OK;
}

DataStoreResult Append(DataStore_base* record, const void* value)
{
    if (!HasSlots(record) || value == nullptr)
        return DS_INVALID;
    const DataStoreResult grown = GrowForOneMore(record);
    if (grown != DS_OK)
        return grown;
    // Grow has left at least one slot free at tail, so this overwrites no live element. Tail is
    // read after growing, which may have changed it.
    std::memcpy(SlotAddress(record, record->tail), value, record->elementSize);
    record->tail = Next(record, record->tail);
    ++record->count;
    return DS_OK;
}

DataStoreResult PopBack(DataStore_base* record, void* out)
{
    if (!HasSlots(record))
        return DS_INVALID;
    if (record->count == 0)
        return DS_EMPTY;
    // Tail is one past the last element, so it steps back first. From 0 it wraps to the last slot,
    // 127 for a capacity of 128.
    record->tail = record->tail == 0 ? record->capacity - 1 : record->tail - 1;
    if (out != nullptr)
        std::memcpy(out, SlotAddress(record, record->tail), record->elementSize);
    --record->count;
    return DS_OK;
}

DataStoreResult PopFront(DataStore_base* record, void* out)
{
    if (!HasSlots(record))
        return DS_INVALID;
    if (record->count == 0)
        return DS_EMPTY;
    if (out != nullptr)
        std::memcpy(out, SlotAddress(record, record->head), record->elementSize);
    // Only head advances, so taking from the front costs the same at any count. The ring wraps
    // through this, as later appends reuse the slots left behind.
    record->head = Next(record, record->head);
    --record->count;
    return DS_OK;
}

void Sort(DataStore_base* record, DataStoreComparator comparator)
{
    if (!HasSlots(record) || comparator == nullptr)
        return;
    // Sorting raw slots of a wrapped ring would sort stale slots: make it linear first.
    Linearize(record);
    // qsort promises no order among elements that compare equal.
    std::qsort(record->data, record->count, record->elementSize, comparator);
}

DataStore_base* Slice(DataStore_base* record, uint32_t from, uint32_t to)
{
    if (!HasSlots(record))
        return nullptr;
    // The range is half open and clipped to the count: with 5 elements, 2 to 9 yields elements 2,
    // 3 and 4. An empty range gives null, not an empty store.
    const uint32_t end = record->count < to ? record->count : to;
    if (from >= end)
        return nullptr;
    DataStore_base* slice =
        DataStore_New(record->storeName, record->elementName, record->elementSize);
    if (slice == nullptr)
        return nullptr;
    const uint32_t n = end - from;
    if (Grow(slice, n) != DS_OK) {
        Free(slice);
        return nullptr;
    }
    Linearize(record);
    std::memcpy(slice->data, SlotAddress(record, from), size_t(n) * record->elementSize);
    slice->count = n;
    slice->head = 0;
    slice->tail = n;
    return slice;
}

void ForEach(DataStore_base* record, const DataStoreElementFunction& function)
{
    if (!HasSlots(record) || !function)
        return;
    Linearize(record);
    // Count and slot address are read anew each turn, so elements the function appends are visited
    // too. The address it was given may be stale after such an append.
    for (uint32_t i = 0; i < record->count; ++i)
        function(SlotAddress(record, i));
}

void MapInto(DataStore_base* source, DataStore_base* destination,
             const DataStoreMapFunction& function)
{
    if (!HasSlots(source) || !HasSlots(destination) || !function)
        return;
    Linearize(source);
    if (Grow(destination, source->count) != DS_OK)
        return;
    // The old destination elements are dropped. The slots may still hold their bytes, so the
    // function should write the whole element. If growing failed, the destination keeps its
    // elements.
    destination->count = source->count;
    destination->head = 0;
    destination->tail = source->count;
    for (uint32_t i = 0; i < source->count; ++i)
        function(SlotAddress(source, i), SlotAddress(destination, i));
}

DataStore_base* NewCombined(DataStore_base* record, DataStore_base* other,
                            const DataStoreCombineFunction& function)
{
    if (record == nullptr || other == nullptr)
        return nullptr;
    DataStore_base* combined =
        DataStore_New(record->storeName, record->elementName, record->elementSize);
    // Combine does nothing when the new record is null. If it stops early, for instance without a
    // function, the caller gets an empty store, which it must still free.
    Combine(record, other, combined, function);
    return combined;
}

void Combine(DataStore_base* a, DataStore_base* b, DataStore_base* out,
             const DataStoreCombineFunction& function)
{
    if (!HasSlots(a) || !HasSlots(b) || !HasSlots(out) || !function)
        return;
    // Pairs elements up to the shorter count: 5 and 3 give 3 results.
    const uint32_t n = a->count < b->count ? a->count : b->count;
    if (Grow(out, n) != DS_OK)
        return;
    // Done after growing out, and the addresses are computed in the loop, so out may be the same
    // record as a or b.
    Linearize(a);
    Linearize(b);
    out->count = n;
    out->head = 0;
    out->tail = n;
    for (uint32_t i = 0; i < n; ++i)
        function(SlotAddress(a, i), SlotAddress(b, i), SlotAddress(out, i));
}

// The mutex is recursive: the owning thread may lock again, and each Lock needs its own Unlock.
void Lock(DataStore_base* record)
{
    if (record != nullptr && record->mutex != nullptr)
        record->mutex->lock();
}

void Unlock(DataStore_base* record)
{
    if (record != nullptr && record->mutex != nullptr)
        record->mutex->unlock();
}

} // namespace DataStoreOps
