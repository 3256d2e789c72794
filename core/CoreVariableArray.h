#pragma once
// CoreVariableArray: the ordered variables of a layout or parameter set, as a
// store of CoreVariable pointers (record "CoreVariableArray_base", element
// "CoreVariablePtr"). It does not own the variables: destroying it frees only
// its record, so the owner deletes the variables first.
//
// Thread safety: as every store; nothing locks by itself.

#include "core/DataStores.h"

class CoreVariable;

FSCV_DECLARE_STORE(CoreVariablePtrDataStore, CoreVariable*, "CoreVariableArray_base",
                   "CoreVariablePtr")

class CoreVariableArray : public CoreVariablePtrDataStore
{
public:
    CoreVariableArray() = default;
};
