#pragma once
// DataStore_base: a growable ring of fixed-size elements with its own recursive
// mutex and a table of operations. Code holding only the record can work on it
// through the table without knowing the element type.
//
// Thread safety: NOT thread safe by itself. No operation takes the mutex; callers
// that share a store call Lock before and Unlock after a sequence of operations.

#include <cstdint>
#include <functional>
#include <mutex>

enum DataStoreResult : int
{
    DS_OK = 0,
    DS_INVALID = 1,      // record, slot array or scratch array missing
    DS_OUT_OF_RANGE = 3, // index at or beyond the count
    DS_NO_MEMORY = 4,    // the slot arrays could not be allocated
    DS_NOT_FOUND = 5,    // Find met no equal element
    DS_EMPTY = 6,        // a pop from an empty store
};

struct DataStore_base;

// Called with the address of each element; it may change the element in place.
using DataStoreElementFunction = std::function<void(void* element)>;
// Called with the address of a source element and of the destination slot.
using DataStoreMapFunction = std::function<void(const void* source, void* destination)>;
// Called with the addresses of element i of a and b and of slot i of the result.
using DataStoreCombineFunction = std::function<void(const void* a, const void* b, void* out)>;
// qsort-style comparator of two element addresses.
using DataStoreComparator = int (*)(const void* a, const void* b);

// The operation table, in entry order. Every record carries its own copy.
struct DataStoreOperations
{
    void (*Free)(DataStore_base* record);
    DataStoreResult (*Copy)(DataStore_base* record, DataStore_base* other);
    DataStoreResult (*Get)(const DataStore_base* record, uint32_t index, void* out);
    DataStoreResult (*Find)(DataStore_base* record, const void* value, uint32_t* outIndex);
    DataStoreResult (*Remove)(DataStore_base* record, uint32_t index, void* out);
    DataStore_base* (*Clear)(DataStore_base* record);
    DataStoreResult (*Insert)(DataStore_base* record, const void* value, uint32_t index);
    DataStoreResult (*Append)(DataStore_base* record, const void* value);
    DataStoreResult (*PopBack)(DataStore_base* record, void* out);
    DataStoreResult (*Push)(DataStore_base* record, const void* value);
    DataStoreResult (*PopFront)(DataStore_base* record, void* out);
    DataStoreResult (*Linearize)(DataStore_base* record);
    DataStoreResult (*Linearize2)(DataStore_base* record);
    DataStoreResult (*Reserve)(DataStore_base* record, uint32_t n);
    DataStoreResult (*Grow)(DataStore_base* record, uint32_t n);
    void (*Sort)(DataStore_base* record, DataStoreComparator comparator);
    DataStore_base* (*Slice)(DataStore_base* record, uint32_t from, uint32_t to);
    void (*ForEach)(DataStore_base* record, const DataStoreElementFunction& function);
    void (*MapInto)(DataStore_base* source, DataStore_base* destination,
                    const DataStoreMapFunction& function);
    DataStore_base* (*NewCombined)(DataStore_base* record, DataStore_base* other,
                                   const DataStoreCombineFunction& function);
    void (*Combine)(DataStore_base* a, DataStore_base* b, DataStore_base* out,
                    const DataStoreCombineFunction& function);
    void (*Lock)(DataStore_base* record);
    void (*Unlock)(DataStore_base* record);
};

struct DataStore_base
{
    const char* storeName = nullptr;   // the kind, e.g. "uint8_datastore"
    const char* elementName = nullptr; // the element type, e.g. "uint8"
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint8_t* data = nullptr;    // capacity slots
    uint8_t* scratch = nullptr; // allocated slots, made when Linearize first needs it
    uint32_t head = 0;          // slot of the first element
    uint32_t tail = 0;          // slot one past the last element
    std::recursive_mutex* mutex = nullptr;
    DataStoreOperations ops{};
    uint32_t elementSize = 0;
    // Slots actually allocated (at least capacity). The capacity follows the fixed
    // 128-slot growth callers see, while memory grows geometrically underneath, so
    // a long run of appends does not copy the whole store every 128 elements.
    uint32_t allocated = 0;
    // Slots at and past this one (up to allocated) are known to hold zeros, so
    // growing into them needs no zeroing; never below the capacity.
    uint32_t zeroFrom = 0;
    // The slot array is lent (DataStore_LendSlots): the record never frees or
    // reallocates it, and moves to memory of its own when it must grow past it.
    bool slotsLent = false;
};

// Growth is by this many slots past the requested count, never by doubling.
constexpr uint32_t kDataStoreGrowthSlots = 128;

// Creates a record of the given kind with 128 zeroed slots; null when out of memory
// or for an element size of 0.
DataStore_base* DataStore_New(const char* storeName, const char* elementName, uint32_t elementSize);

// Address of element i in ring order (i below the count), or null.
void* DataStore_ElementAddress(const DataStore_base* record, uint32_t index);

// The record keeps its slots in `memory` (room for `slots` elements, not owned:
// the lender keeps it until the record is freed, lent other slots or given
// slots of its own). The elements move there in order; the capacity stays.
// `zeroed`: the memory holds zeros. DS_NO_MEMORY, nothing changed, when the
// capacity does not fit; DS_INVALID without a record or memory.
DataStoreResult DataStore_LendSlots(DataStore_base* record, void* memory, uint32_t slots,
                                    bool zeroed);
// The record moves out of lent slots into memory of its own (the elements and
// the slots up to the capacity as they are); nothing for a record that owns its slots.
DataStoreResult DataStore_OwnSlots(DataStore_base* record);

// The free functions behind the operation table; all accept a null record.
namespace DataStoreOps {
void Free(DataStore_base* record);
DataStoreResult Copy(DataStore_base* record, DataStore_base* other);
DataStoreResult Get(const DataStore_base* record, uint32_t index, void* out);
DataStoreResult Find(DataStore_base* record, const void* value, uint32_t* outIndex);
DataStoreResult Remove(DataStore_base* record, uint32_t index, void* out);
DataStore_base* Clear(DataStore_base* record);
DataStoreResult Insert(DataStore_base* record, const void* value, uint32_t index);
DataStoreResult Append(DataStore_base* record, const void* value);
DataStoreResult PopBack(DataStore_base* record, void* out);
DataStoreResult PopFront(DataStore_base* record, void* out);
DataStoreResult Linearize(DataStore_base* record);
DataStoreResult Grow(DataStore_base* record, uint32_t n);
void Sort(DataStore_base* record, DataStoreComparator comparator);
DataStore_base* Slice(DataStore_base* record, uint32_t from, uint32_t to);
void ForEach(DataStore_base* record, const DataStoreElementFunction& function);
void MapInto(DataStore_base* source, DataStore_base* destination,
             const DataStoreMapFunction& function);
DataStore_base* NewCombined(DataStore_base* record, DataStore_base* other,
                            const DataStoreCombineFunction& function);
void Combine(DataStore_base* a, DataStore_base* b, DataStore_base* out,
             const DataStoreCombineFunction& function);
void Lock(DataStore_base* record);
void Unlock(DataStore_base* record);
} // namespace DataStoreOps
