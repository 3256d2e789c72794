/*
 * Tests the growing ring buffers of the data stores at two levels: the untyped record, whose
 * operations take the record as an argument and return result codes, and the typed wrappers, which
 * hand back plain values. Elements live in slots between head and tail, and the ring may wrap past
 * the last slot, so a position is not a slot number until Linearize moves head to 0. Many tests
 * therefore start from the same wrapped store and compare its elements in order with a plain
 * vector. Growth, slots lent by a caller, the names and sizes of the store kinds and the lock are
 * covered as well.
 */
#include "core/Complex.h"
#include "core/CoreVariableArray.h"
#include "core/DataStores.h"
#include "core/DataStream.h"
#include "core/FrameRatePacer.h"

#include "tests/support/StoreKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Reads by position through Get, so the result is the same for a wrapped and a linear ring. Tests
// that care about the slots have to look at head and tail as well.
std::vector<int32_t> Contents(const Sint32_DataStore& store)
{
    std::vector<int32_t> values;
    for (uint32_t i = 0; i < store.GetCount(); ++i)
        values.push_back(store.Get(i));
    return values;
}

// A store of 100..189 whose ring wraps: head 60, tail 22.
void MakeWrapped(Sint32_DataStore& store)
{
    // The 100 appends fill slots 0 to 99, and 60 pops move head to 60. The next 50 appends fill
    // slots 100 to 127 and go on in 0 to 21, which leaves the 90 values 60 to 149 and tail at 22.
    // The count stays far below the capacity of 128, so the store does not grow, which would undo
    // the wrap.
    for (int32_t i = 0; i < 100; ++i)
        store.Append(i);
    for (int i = 0; i < 60; ++i)
        store.PopFront();
    for (int32_t i = 100; i < 150; ++i)
        store.Append(i);
}

// The upper end is excluded: Range(60, 150) holds the 90 values 60 to 149.
std::vector<int32_t> Range(int32_t from, int32_t to)
{
    std::vector<int32_t> values;
    for (int32_t i = from; i < to; ++i)
        values.push_back(i);
    return values;
}

} // namespace

TEST(DataStoreRecord, NewStoreIsEmptyWithItsResultCodes)
{
    Sint32_DataStore store;
    DataStore_base* record = store.Record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->count, 0u);
    EXPECT_EQ(record->capacity, 128u);
    // Goes over the raw bytes, 128 slots of 4 bytes each, because even slots that were never used
    // must read as zero.
    for (uint32_t i = 0; i < record->capacity * record->elementSize; ++i)
        ASSERT_EQ(record->data[i], 0) << "slot byte " << i;

    int32_t out = 0;
    uint32_t index = 0;
    // Access by position reports DS_OUT_OF_RANGE on an empty store, while the pops have a code of
    // their own, DS_EMPTY.
    EXPECT_EQ(record->ops.Get(record, 0, &out), DS_OUT_OF_RANGE);
    EXPECT_EQ(record->ops.PopFront(record, &out), DS_EMPTY);
    EXPECT_EQ(record->ops.PopBack(record, &out), DS_EMPTY);
    EXPECT_EQ(record->ops.Find(record, &out, &index), DS_NOT_FOUND);
    EXPECT_EQ(record->ops.Remove(record, 0, &out), DS_OUT_OF_RANGE);
}

TEST(DataStoreRecord, MissingRecordGivesInvalidAndNoEffect)
{
    int32_t value = 1;
    uint32_t index = 0;
    // The operations are called here through their class, as there is no record whose table could
    // be used.
    EXPECT_EQ(DataStoreOps::Get(nullptr, 0, &value), DS_INVALID);
    EXPECT_EQ(DataStoreOps::Append(nullptr, &value), DS_INVALID);
    EXPECT_EQ(DataStoreOps::Find(nullptr, &value, &index), DS_INVALID);
    EXPECT_EQ(DataStoreOps::Linearize(nullptr), DS_INVALID);
    EXPECT_EQ(DataStoreOps::Grow(nullptr, 4), DS_INVALID);
    EXPECT_EQ(DataStoreOps::Slice(nullptr, 0, 1), nullptr);
    EXPECT_EQ(DataStoreOps::NewCombined(nullptr, nullptr, {}), nullptr);
    DataStoreOps::Lock(nullptr);
    DataStoreOps::Unlock(nullptr);
    DataStoreOps::Free(nullptr);
    // An element size of zero is refused when a store is created.
    EXPECT_EQ(DataStore_New("x", "y", 0), nullptr);
}

TEST(DataStoreRecord, CapacityGrowsBy128PastTheCount)
{
    // The store grows when an append would leave fewer than two free slots, and the new capacity
    // is the new count plus 128: 127 + 128 = 255, then 254 + 128 = 382, then 381 + 128 = 509.
    Sint32_DataStore store;
    std::vector<uint32_t> capacities{store.Record()->capacity};
    for (int32_t i = 0; i < 400; ++i) {
        store.Append(i);
        if (store.Record()->capacity != capacities.back())
            capacities.push_back(store.Record()->capacity);
        // Two slots stay free, so tail cannot catch up with head in a filled ring, where equal
        // values would look like an empty one.
        ASSERT_LE(store.GetCount(), store.Record()->capacity - 2);
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{128, 255, 382, 509}));
    EXPECT_EQ(Contents(store), Range(0, 400));

    Sint32_DataStore fresh;
    // 126 is the capacity of 128 less the two free slots, the largest count that fits without
    // growth.
    for (int32_t i = 0; i < 126; ++i)
        fresh.Append(i);
    EXPECT_EQ(fresh.Record()->capacity, 128u);
    fresh.Append(126); // the 127th append grows the store
    EXPECT_EQ(fresh.Record()->capacity, 255u);

    fresh.Reserve(10); // Reserve never shrinks
    EXPECT_EQ(fresh.Record()->capacity, 255u);
}

TEST(DataStoreRecord, RingWrapsAndLinearizeKeepsOrder)
{
    Sint32_DataStore store;
    MakeWrapped(store);
    DataStore_base* record = store.Record();
    EXPECT_EQ(record->head, 60u);
    // The end lies 90 slots after head: 60 + 90 = 150, which wraps to 150 - 128 = 22.
    EXPECT_EQ(record->tail, 22u);
    EXPECT_EQ(record->count, 90u);
    EXPECT_EQ(record->capacity, 128u);
    EXPECT_EQ(Contents(store), Range(60, 150));

    EXPECT_EQ(record->ops.Linearize(record), DS_OK);
    EXPECT_EQ(record->head, 0u);
    // Once head is 0, tail equals the count.
    EXPECT_EQ(record->tail, 90u);
    EXPECT_EQ(Contents(store), Range(60, 150));
}

TEST(DataStoreRecord, AStoreGrownPastItsReorderArrayWrapsAndLinearizesAgain)
{
    Sint32_DataStore store;
    MakeWrapped(store);
    DataStore_base* record = store.Record();
    EXPECT_EQ(record->ops.Linearize(record), DS_OK); // the reorder array fits 128 slots
    // The count rises to 1090, so the capacity passes 1000 and a reorder array sized for 128 slots
    // would be far too small.
    for (int32_t v = 150; v < 1150; ++v)
        store.Append(v);
    ASSERT_GT(record->capacity, 1000u);
    // Wrap the grown ring: its reorder array must fit the larger store.
    for (int i = 0; i < 900; ++i)
        store.PopFront();
    int32_t next = 1150;
    // Tail starts behind the last element and drops below head once it passes the end of the
    // slots. The 900 pops left 190 elements, so these appends wrap the ring without making it
    // grow.
    while (record->tail >= record->head)
        store.Append(next++);
    EXPECT_EQ(record->ops.Linearize(record), DS_OK);
    EXPECT_EQ(record->head, 0u);
    EXPECT_EQ(Contents(store), Range(960, next));
}

// A store kept in lent slots: the elements move there in order and the
// slots past them read as never used; the store grows in the lent slots as
// far as they reach, then moves to memory of its own and leaves them alone.
// Neither that move nor freeing the store frees the lent slots.
TEST(DataStoreRecord, LentSlotsHoldTheElementsUntilTheStoreOutgrowsThem)
{
    // The filler is not zero, so the test can tell whether leftovers in the lent slots show up as
    // elements.
    std::vector<int32_t> lent(300, -7); // what another store left there
    {
        Sint32_DataStore store;
        MakeWrapped(store);
        DataStore_base* record = store.Record();
        std::vector<int32_t> tooFew(100);
        // The lent room must cover the whole capacity of 128 slots. That the 90 elements would fit
        // into 100 does not help, and the store stays where it was.
        EXPECT_EQ(DataStore_LendSlots(record, tooFew.data(), 100, false), DS_NO_MEMORY);
        EXPECT_NE(record->data, reinterpret_cast<uint8_t*>(tooFew.data()));

        ASSERT_EQ(DataStore_LendSlots(record, lent.data(), 300, false), DS_OK);
        EXPECT_EQ(record->data, reinterpret_cast<uint8_t*>(lent.data()));
        // Lending 300 slots does not raise the capacity; the extra ones are used when the store
        // grows.
        EXPECT_EQ(record->capacity, 128u);
        EXPECT_EQ(Contents(store), Range(60, 150));
        EXPECT_EQ(store.At(99), 0); // slots 90 .. 99 come out zero
        // The call of At(99) raised the count from 90 to 100.
        EXPECT_EQ(Contents(store).size(), 100u);
        store.Clear();
        // 253 is the most that a capacity of 255 takes, and 255 slots still fit into the 300 lent
        // ones, so this growth happens in place.
        for (int32_t v = 0; v < 253; ++v)
            store.Append(v);
        EXPECT_EQ(record->data, reinterpret_cast<uint8_t*>(lent.data()));
        EXPECT_EQ(record->capacity, 255u); // the next growth needs 382 slots

        // The 254th element asks for 254 + 128 = 382 slots. That is more than the 300 lent ones,
        // so the store moves out.
        store.Append(253);
        EXPECT_NE(record->data, reinterpret_cast<uint8_t*>(lent.data()));
        EXPECT_EQ(Contents(store), Range(0, 254));
        // Overwrites the old slots to show that the store no longer reads them. Finding all the
        // fives again after more appends shows that it no longer writes there either.
        lent.assign(lent.size(), 5);
        for (int32_t v = 254; v < 400; ++v)
            store.Append(v);
        EXPECT_EQ(Contents(store), Range(0, 400));
        EXPECT_EQ(lent, std::vector<int32_t>(300, 5));

        // Lent again, then back into memory of its own.
        store.Clear();
        for (int32_t v = 0; v < 50; ++v)
            store.Append(v);
        const uint32_t capacity = record->capacity;
        std::vector<int32_t> room(capacity);
        ASSERT_EQ(DataStore_LendSlots(record, room.data(), capacity, true), DS_OK);
        ASSERT_EQ(DataStore_OwnSlots(record), DS_OK);
        EXPECT_NE(record->data, reinterpret_cast<uint8_t*>(room.data()));
        // If the store still used the lent room, these nines would appear among its elements.
        room.assign(room.size(), 9);
        EXPECT_EQ(Contents(store), Range(0, 50));
        // Clear did not shrink the store, so its capacity is still above 300 and the first vector
        // is now too small.
        ASSERT_EQ(DataStore_LendSlots(record, lent.data(), 300, true), DS_NO_MEMORY);
        std::vector<int32_t> last(capacity + 1);
        // One slot more than the capacity is accepted, just as an exact fit was above.
        ASSERT_EQ(DataStore_LendSlots(record, last.data(), capacity + 1, true), DS_OK);
        EXPECT_EQ(Contents(store), Range(0, 50));
    } // the store goes, the lent vectors stay theirs
    EXPECT_EQ(lent.size(), 300u);
}

TEST(DataStoreRecord, OperationsOnAWrappedRing)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything. Expected
        // contents that need work are built before the table.
        void (*apply)(Sint32_DataStore&);
        std::vector<int32_t> expected;
    };
    auto withInsert = Range(60, 150);
    // Insert puts the new element in front of position 5, so -7 lands between 64 and 65.
    withInsert.insert(withInsert.begin() + 5, -7);
    auto withoutRemoved = Range(60, 150);
    // Position 10 holds 60 + 10 = 70, the value that RemoveAt must return.
    withoutRemoved.erase(withoutRemoved.begin() + 10);
    auto grown = Range(60, 190);
    const std::vector<Case> cases = {
        {"insert in the middle", [](Sint32_DataStore& s) { s.Insert(-7, 5); }, withInsert},
        {"insert at count appends", [](Sint32_DataStore& s) { s.Insert(150, s.GetCount()); },
         Range(60, 151)},
        {"insert past count changes nothing",
         [](Sint32_DataStore& s) { s.Insert(1, s.GetCount() + 1); }, Range(60, 150)},
        {"remove", [](Sint32_DataStore& s) { EXPECT_EQ(s.RemoveAt(10), 70); }, withoutRemoved},
        {"pop back", [](Sint32_DataStore& s) { EXPECT_EQ(s.PopBack(), 149); }, Range(60, 149)},
        {"pop front", [](Sint32_DataStore& s) { EXPECT_EQ(s.PopFront(), 60); }, Range(61, 150)},
        {"growth linearises",
         [](Sint32_DataStore& s) {
             // Forty more elements make 130, more than the 126 that fit, so the store has to grow
             // on the way.
             for (int32_t i = 150; i < 190; ++i)
                 s.Append(i);
             EXPECT_EQ(s.Record()->head, 0u);
         },
         grown},
        {"sort linearises first",
         [](Sint32_DataStore& s) {
             s.Sort([](const void* a, const void* b) {
                 const int32_t x = *static_cast<const int32_t*>(a);
                 const int32_t y = *static_cast<const int32_t*>(b);
                 // Subtracting the two numbers instead could overflow for values far apart.
                 return (x > y) - (x < y);
             });
         },
         Range(60, 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sint32_DataStore store;
        MakeWrapped(store);
        // Make the sort case meaningful: reverse the order in place first.
        if (std::string(c.name).rfind("sort", 0) == 0) {
            // Appends the values backwards, then moves 60 elements from the front to the back one
            // at a time. That leaves the order unsorted and moves head on, so sorting the slots
            // without linearising first would go wrong.
            std::vector<int32_t> values = Contents(store);
            store.Clear();
            for (auto it = values.rbegin(); it != values.rend(); ++it)
                store.Append(*it);
            for (int i = 0; i < 60; ++i)
                store.Append(store.PopFront());
            ASSERT_NE(store.Record()->head, 0u);
        }
        c.apply(store);
        EXPECT_EQ(Contents(store), c.expected);
    }
}

TEST(DataStoreRecord, PopBackFromTailAtSlotZeroTakesTheLastSlot)
{
    Sint32_DataStore store;
    for (int32_t i = 0; i < 120; ++i)
        store.Append(i);
    // Head is now at slot 100 with 20 elements left. The eight appends that follow fill slots 120
    // to 127, so tail wraps to exactly 0.
    for (int i = 0; i < 100; ++i)
        store.PopFront();
    for (int32_t i = 120; i < 128; ++i)
        store.Append(i);
    ASSERT_EQ(store.Record()->tail, 0u);
    EXPECT_EQ(store.PopBack(), 127);
    // The last element sits in the slot before tail. From 0 that is slot 127, and a plain
    // decrement of the unsigned index would run out of the ring instead.
    EXPECT_EQ(store.Record()->tail, 127u);
}

TEST(DataStoreRecord, InsertAtFrontAfterEmptyingByPopFront)
{
    Sint32_DataStore store;
    for (int32_t i = 0; i < 10; ++i)
        store.Append(i);
    // Empties the store by popping, not with Clear, so the insert meets a ring that has been used.
    // Position 0 then equals the count, the highest position an insert accepts.
    while (store.GetCount() > 0)
        store.PopFront();
    store.Insert(42, 0);
    EXPECT_EQ(store.Get(0), 42);
    EXPECT_EQ(store.GetCount(), 1u);
}

TEST(DataStoreRecord, FindComparesBits)
{
    Double_DataStore store;
    store.Append(0.0);
    store.Append(std::nan(""));
    store.Append(2.5);
    store.Append(2.5);
    // The two zeros compare equal as numbers but differ in the sign bit, so a search by bits does
    // not find -0.0.
    EXPECT_EQ(store.Find(-0.0), -1);
    EXPECT_EQ(store.Find(0.0), 0);
    // A NaN is not equal to itself as a number, yet one with the same bits is found.
    EXPECT_EQ(store.Find(std::nan("")), 1);
    // The value is stored twice, at positions 2 and 3, and the first match counts.
    EXPECT_EQ(store.Find(2.5), 2);
    EXPECT_EQ(store.Find(7.0), -1);
}

TEST(DataStoreRecord, SliceIsCutAtTheCount)
{
    Sint32_DataStore store;
    MakeWrapped(store);
    DataStore_base* record = store.Record();
    // The arguments are a start and an excluded end. The end 1000 is cut to the count of 90, which
    // leaves positions 80 to 89 with the values 140 to 149.
    DataStore_base* slice = record->ops.Slice(record, 80, 1000);
    ASSERT_NE(slice, nullptr);
    EXPECT_STREQ(slice->storeName, "sint32_datastore");
    EXPECT_EQ(slice->count, 10u);
    EXPECT_EQ(slice->head, 0u);
    EXPECT_EQ(slice->tail, 10u);
    for (uint32_t i = 0; i < slice->count; ++i) {
        int32_t value = 0;
        slice->ops.Get(slice, i, &value);
        EXPECT_EQ(value, int32_t(140 + i));
    }
    // The slice is a record of its own that belongs to the caller, so the test frees it.
    slice->ops.Free(slice);
    // A start at the count, or a start equal to the end, gives null rather than an empty store, so
    // callers must check before using the result.
    EXPECT_EQ(record->ops.Slice(record, 90, 1000), nullptr);
    EXPECT_EQ(record->ops.Slice(record, 5, 5), nullptr);
    EXPECT_EQ(store.GetCount(), 90u);
}

TEST(DataStoreRecord, CombineTakesTheShorterCountAndMapIntoReplaces)
{
    Sint32_DataStore a, b, mapped;
    for (int32_t i = 0; i < 5; ++i)
        a.Append(i);
    for (int32_t i = 0; i < 3; ++i)
        b.Append(10 * i);
    mapped.Append(99);
    // The result is a new record for the caller to free. Its three elements are 0 + 0, 1 + 10 and
    // 2 + 20; the last two elements of the longer store have no partner and are left out.
    DataStore_base* combined = DataStoreOps::NewCombined(
        a.Record(), b.Record(), [](const void* x, const void* y, void* out) {
            *static_cast<int32_t*>(out) =
                *static_cast<const int32_t*>(x) + *static_cast<const int32_t*>(y);
        });
    ASSERT_NE(combined, nullptr);
    ASSERT_EQ(combined->count, 3u);
    const std::vector<int32_t> sums = {0, 11, 22};
    for (uint32_t i = 0; i < 3; ++i) {
        int32_t value = 0;
        combined->ops.Get(combined, i, &value);
        EXPECT_EQ(value, sums[i]);
    }
    DataStoreOps::Free(combined);

    // The source comes first and the destination second. The 99 already in the destination is
    // replaced, not kept in front of the results.
    DataStoreOps::MapInto(a.Record(), mapped.Record(), [](const void* source, void* destination) {
        *static_cast<int32_t*>(destination) = -*static_cast<const int32_t*>(source);
    });
    EXPECT_EQ(Contents(mapped), (std::vector<int32_t>{0, -1, -2, -3, -4}));
}

TEST(DataStoreRecord, CopyOfAWrappedSourceKeepsElementOrder)
{
    Sint32_DataStore source, copy;
    MakeWrapped(source);
    // The target holds more elements than the source, so Copy must also cut the count from 300 to
    // 90 and not just overwrite the first elements.
    for (int32_t i = 0; i < 300; ++i)
        copy.Append(-i);
    EXPECT_EQ(DataStoreOps::Copy(copy.Record(), source.Record()), DS_OK);
    EXPECT_EQ(Contents(copy), Range(60, 150));

    Uint8_DataStore bytes;
    // Copying 4-byte elements into 1-byte slots is refused, not converted.
    EXPECT_EQ(DataStoreOps::Copy(bytes.Record(), source.Record()), DS_INVALID)
        << "element sizes differ";
}

TEST(DataStoreRecord, GrowthBeyondAddressableSizeFailsWithoutLosingElements)
{
    Sint32_DataStore store;
    store.Append(5);
    const uint32_t capacity = store.Record()->capacity;
    // The request is 4294967285. Adding a step of 128 in 32 bits would wrap to 117, a small number
    // that could pass for success, so failure must be reported with the old slots kept.
    EXPECT_EQ(DataStoreOps::Grow(store.Record(), std::numeric_limits<uint32_t>::max() - 10),
              DS_NO_MEMORY);
    EXPECT_EQ(store.Record()->capacity, capacity);
    EXPECT_EQ(Contents(store), (std::vector<int32_t>{5}));
}

TEST(DataStoreRecord, ForEachChangesElementsInRingOrder)
{
    Sint32_DataStore store;
    MakeWrapped(store);
    // The callback gets a pointer to the element itself, so the change stays in the store. An
    // element visited twice would show as 240 instead of 120.
    store.ForEach([](int32_t* element) { *element *= 2; });
    std::vector<int32_t> doubled;
    for (int32_t v : Range(60, 150))
        doubled.push_back(2 * v);
    EXPECT_EQ(Contents(store), doubled);
}

TEST(TypedDataStore, AtFillsByPositionAndIsElementIndexed)
{
    Uint8_DataStore store;
    // Writing at position 5 of an empty store raises the count to 6, and the five elements before
    // it read as zero.
    store.At(5) = 9;
    EXPECT_EQ(store.GetCount(), 6u);
    EXPECT_EQ(store.Get(4), 0);
    EXPECT_EQ(store.Get(5), 9);
    // The position equal to the count is a special case: the slot can be written, but the count
    // does not change, so the next Append overwrites the 7 with its 1.
    store.At(store.GetCount()) = 7; // the free slot after the last element
    EXPECT_EQ(store.GetCount(), 6u);
    store.Append(1);
    EXPECT_EQ(store.Get(6), 1);

    // Raw slots of a wrapped ring are not elements: At makes the store linear first.
    Sint32_DataStore wrapped;
    MakeWrapped(wrapped);
    // Slot 0 of the wrapped ring holds 128, so indexing the slots directly would give that instead
    // of the first element, 60.
    EXPECT_EQ(wrapped.At(0), 60);
    EXPECT_EQ(wrapped.At(89), 149);

    store.At(300) = 3; // far past the count: grows
    EXPECT_EQ(store.GetCount(), 301u);
    EXPECT_EQ(store.Get(300), 3);
}

TEST(TypedDataStore, EmptyAndOutOfRangeGiveZeroElements)
{
    Double_DataStore store;
    // The typed calls return zero where the record would report a code. A caller cannot tell that
    // from a stored zero and has to look at the count first.
    EXPECT_EQ(store.PopBack(), 0.0);
    EXPECT_EQ(store.PopFront(), 0.0);
    EXPECT_EQ(store.Get(3), 0.0);
    EXPECT_EQ(store.RemoveAt(0), 0.0);
    EXPECT_EQ(store.Find(1.0), -1);
}

TEST(TypedDataStore, EveryKindCarriesItsNamesAndElementSize)
{
    Uint8_DataStore u8;
    Sint8_DataStore s8;
    Uint16_DataStore u16;
    Sint16_DataStore s16;
    Uint32_DataStore u32;
    Sint32_DataStore s32;
    Float_DataStore f;
    Double_DataStore d;
    Size_t_DataStore sz;
    CoreVariablePtrDataStore variables;
    DataStreamListenerDataStore listeners;
    DataStreamCallbackArray callbacks;
    FPSPointDataStore fps;
    wxPointComplexDataStore complexPoints;
    // These two kinds are created as bare records with no typed wrapper to free them, hence the
    // loop at the end of the test.
    DataStore_base* complex = DataStoreKinds::NewComplexDataStore();
    DataStore_base* byteBuffer = DataStoreKinds::NewByteBuffer();
    const size_t pointer = sizeof(void*);
    // Each row gives the record, the store name, the element name and the element size in bytes.
    // Sizes of elements made of pointers are computed, so they hold for 32-bit and 64-bit builds.
    fscv::test::ExpectStoreKinds({
        {u8.Record(), "uint8_datastore", "uint8", 1},
        {s8.Record(), "sint8_datastore", "sint8", 1},
        {u16.Record(), "uint16_datastore", "uint16", 2},
        {s16.Record(), "sint16_datastore", "sint16", 2},
        {u32.Record(), "uint32_datastore", "uint32", 4},
        {s32.Record(), "sint32_datastore", "sint32", 4},
        {f.Record(), "float_datastore", "float", 4},
        {d.Record(), "double_datastore", "double", 8},
        {sz.Record(), "size_t_datastore", "size_t", sizeof(size_t)},
        {variables.Record(), "CoreVariableArray_base", "CoreVariablePtr", pointer},
        {listeners.Record(), "DataStreamListenerDataStore_base", "DataStreamListenerPointer",
         pointer},
        {callbacks.Record(), "DataStreamCallbackDataStore", "DataStreamCallbackData", 2 * pointer},
        {fps.Record(), "FPSPointDataStore_base", "frames_per_second_point_t",
         sizeof(frames_per_second_point_t)},
        {complexPoints.Record(), "wxPointComplexDataStore_base", "wxPointComplexPtr", pointer},
        {complex, "ComplexDataStore", "COMPLEX", 16},
        {byteBuffer, "ByteBuffer", "uint8", 1},
    });
    for (DataStore_base* record : {complex, byteBuffer})
        record->ops.Free(record);
}

TEST(TypedDataStore, LockIsRecursiveAndExcludesOtherThreads)
{
    Uint8_DataStore store;
    store.Lock();
    // Would block for good if the mutex were not recursive.
    store.Lock();
    bool otherGotIt = true;
    // The attempt needs another thread, because the owner of a recursive mutex can always take it
    // again. Joining at once means the flag is read after the thread has written it.
    std::thread([&] { otherGotIt = store.Record()->mutex->try_lock(); }).join();
    EXPECT_FALSE(otherGotIt);
    store.Unlock();
    // Each Lock needs its own Unlock; after just one the other thread would still be kept out.
    store.Unlock();
    std::thread([&] {
        // The thread that takes the mutex must release it as well, before it ends and the store is
        // destroyed.
        otherGotIt = store.Record()->mutex->try_lock();
        if (otherGotIt)
            store.Record()->mutex->unlock();
    }).join();
    EXPECT_TRUE(otherGotIt);
}
