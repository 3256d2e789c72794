#pragma once
// DataStore<T>: a thin typed face of 17 operations over one owned DataStore_base record.
//
// Thread safety: as the record; nothing locks by itself. Lock/Unlock take the
// record's recursive mutex for callers that share a store across threads.

#include "core/DataStore.h"

#include <cstdint>
#include <new>
#include <type_traits>

template <typename T>
class DataStore
{
    static_assert(std::is_trivially_copyable_v<T>, "store elements are copied bytewise");

public:
    using ElementFunction = void (*)(T* element);
    using Comparator = DataStoreComparator;

    DataStore(const char* storeName, const char* elementName)
        : record(DataStore_New(storeName, elementName, sizeof(T)))
    {}
    virtual ~DataStore()
    {
        DataStoreOps::Free(record);
        record = nullptr;
    }
    // One owner frees the record: a copy would free it twice.
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    virtual uint32_t GetCount() const { return record ? record->count : 0; }

    // Out-of-range indices and empty pops give a value-initialised element.
    virtual T Get(uint32_t index) const
    {
        if (record == nullptr || index >= record->count)
            return T{};
        return Slots()[SlotOf(index)];
    }
    virtual int32_t Find(const T& element)
    {
        uint32_t index = 0;
        return DataStoreOps::Find(record, &element, &index) == DS_OK ? int32_t(index) : -1;
    }
    virtual T RemoveAt(uint32_t index)
    {
        T element{};
        DataStoreOps::Remove(record, index, &element);
        return element;
    }
    virtual void Clear() { DataStoreOps::Clear(record); }
    virtual void Insert(const T& element, uint32_t index)
    {
        DataStoreOps::Insert(record, &element, index);
    }
    virtual void Append(const T& element) { AppendElement(element); }
    virtual T PopBack()
    {
        if (record == nullptr || record->count == 0)
            return T{};
        record->tail = record->tail == 0 ? record->capacity - 1 : record->tail - 1;
        --record->count;
        return Slots()[record->tail];
    }
    virtual void Push(const T& element) { AppendElement(element); }
    virtual T PopFront()
    {
        if (record == nullptr || record->count == 0)
            return T{};
        const T element = Slots()[record->head];
        record->head = record->head + 1 == record->capacity ? 0 : record->head + 1;
        --record->count;
        return element;
    }
    virtual void Linearize() { DataStoreOps::Linearize(record); }
    virtual void Reserve(uint32_t n) { DataStoreOps::Grow(record, n); }
    virtual void ForEach(ElementFunction function)
    {
        if (function != nullptr)
            DataStoreOps::ForEach(record, [function](void* e) { function(static_cast<T*>(e)); });
    }
    virtual void Sort(Comparator comparator) { DataStoreOps::Sort(record, comparator); }
    virtual void Lock() { DataStoreOps::Lock(record); }
    virtual void Unlock() { DataStoreOps::Unlock(record); }

    // Raw slot access for filling by position. The store is made linear first, so
    // At(i) is element i. At(i) past the count makes the count i + 1 (new slots are
    // zero); At(count) is the free slot after the last element. Throws std::bad_alloc
    // when the record is missing or cannot grow.
    virtual T& At(uint32_t index)
    {
        if (record == nullptr)
            throw std::bad_alloc();
        DataStoreOps::Linearize(record);
        if (index > record->count) {
            if (DataStoreOps::Grow(record, index + 1) != DS_OK)
                throw std::bad_alloc();
            record->count = index + 1;
            record->tail = record->count;
        } else if (index == record->count && DataStoreOps::Grow(record, index + 1) != DS_OK) {
            throw std::bad_alloc();
        }
        return reinterpret_cast<T*>(record->data)[index];
    }
    T& operator[](uint32_t index) { return At(index); }

    // The record, for users that call its operation table directly.
    DataStore_base* Record() const { return record; }

protected:
    DataStore_base* record;

private:
    T* Slots() const { return reinterpret_cast<T*>(record->data); }
    uint32_t SlotOf(uint32_t index) const
    {
        const uint32_t room = record->capacity - record->head;
        return index < room ? record->head + index : index - room;
    }
    // Out of line, so the element's address does not escape the inline fast path
    // (which lets the compiler keep it in registers).
    __attribute__((noinline)) void AppendGrowing(T element)
    {
        DataStoreOps::Append(record, &element);
    }
    // The record's Append, with the common no-growth case inline.
    void AppendElement(T element)
    {
        if (record == nullptr)
            return;
        if (uint64_t(record->count) + 2 >= record->capacity) {
            AppendGrowing(element);
            return;
        }
        Slots()[record->tail] = element;
        record->tail = record->tail + 1 == record->capacity ? 0 : record->tail + 1;
        ++record->count;
    }
};
