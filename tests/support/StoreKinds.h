#pragma once
// The check every folder's store kinds go through: a record carries the names and
// the element size of its kind, starts with room for 128 elements and moves whole
// elements in and out.

#include "core/DataStore.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fscv::test {

struct StoreKind
{
    DataStore_base* record;
    const char* storeName;
    const char* elementName;
    size_t elementSize;
};

inline void ExpectStoreKinds(const std::vector<StoreKind>& kinds)
{
    for (const StoreKind& kind : kinds) {
        SCOPED_TRACE(kind.storeName);
        ASSERT_NE(kind.record, nullptr);
        EXPECT_STREQ(kind.record->storeName, kind.storeName);
        EXPECT_STREQ(kind.record->elementName, kind.elementName);
        EXPECT_EQ(kind.record->elementSize, kind.elementSize);
        EXPECT_EQ(kind.record->capacity, 128u);
        std::vector<uint8_t> element(kind.elementSize), back(kind.elementSize);
        for (size_t i = 0; i < element.size(); ++i)
            element[i] = uint8_t(0xA0 + i);
        EXPECT_EQ(kind.record->ops.Append(kind.record, element.data()), DS_OK);
        EXPECT_EQ(kind.record->ops.PopFront(kind.record, back.data()), DS_OK);
        EXPECT_EQ(back, element);
    }
}

} // namespace fscv::test
