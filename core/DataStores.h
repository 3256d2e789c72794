#pragma once
// The generic store kinds: FSCV_DECLARE_STORE, which names a typed store class
// and the two names its record carries, the stores of plain numbers, and the
// untyped records DataStoreKinds:: creates. A store of a library's own element
// is declared beside the class that uses it, with the same macro.

#include "core/TypedDataStore.h"

#include <cstddef>
#include <cstdint>

#define FSCV_DECLARE_STORE(ClassName, Element, StoreName, ElementName)                             \
    class ClassName : public DataStore<Element>                                                    \
    {                                                                                              \
    public:                                                                                        \
        static constexpr const char* kStoreName = StoreName;                                       \
        static constexpr const char* kElementName = ElementName;                                   \
        ClassName() : DataStore<Element>(kStoreName, kElementName) {}                              \
    };

FSCV_DECLARE_STORE(Uint8_DataStore, uint8_t, "uint8_datastore", "uint8")
FSCV_DECLARE_STORE(Sint8_DataStore, int8_t, "sint8_datastore", "sint8")
FSCV_DECLARE_STORE(Uint16_DataStore, uint16_t, "uint16_datastore", "uint16")
FSCV_DECLARE_STORE(Sint16_DataStore, int16_t, "sint16_datastore", "sint16")
FSCV_DECLARE_STORE(Uint32_DataStore, uint32_t, "uint32_datastore", "uint32")
FSCV_DECLARE_STORE(Sint32_DataStore, int32_t, "sint32_datastore", "sint32")
FSCV_DECLARE_STORE(Float_DataStore, float, "float_datastore", "float")
FSCV_DECLARE_STORE(Double_DataStore, double, "double_datastore", "double")
FSCV_DECLARE_STORE(Size_t_DataStore, size_t, "size_t_datastore", "size_t")
// Untyped pointers.
FSCV_DECLARE_STORE(wxPointComplexDataStore, void*, "wxPointComplexDataStore_base",
                   "wxPointComplexPtr")

// Records used directly, without a wrapper class.
namespace DataStoreKinds {
inline DataStore_base* NewByteBuffer()
{
    return DataStore_New("ByteBuffer", "uint8", 1);
}
} // namespace DataStoreKinds
