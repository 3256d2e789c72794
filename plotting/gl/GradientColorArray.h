#pragma once
// GradientColorArray: a value-to-colour map of byte RGBA stops yielding toolkit
// colours; the main window gives each of the last sweep lines its own colour
// with one. It is a plain "GradientColorArray" store record (elements
// GradientColor, below) kept sorted by ascending position; the
// caller owns the record and frees it with DataStoreOps::Free.
//
// Not thread safe: the record is not locked.

#include "core/DataStores.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>

// A stop of the two-dimensional plotter's colour scale.
struct GradientColor
{
    float position;
    uint8_t red, green, blue, alpha;
};
static_assert(sizeof(GradientColor) == 8);

namespace DataStoreKinds {
inline DataStore_base* NewGradientColorArray()
{
    return DataStore_New("GradientColorArray", "GradientColor", sizeof(GradientColor));
}
} // namespace DataStoreKinds

// An empty array with room for 128 stops; null when out of memory.
DataStore_base* CreateGradientColorArray();

namespace GradientColorArray {

// Appends the stop {position, red, green, blue, alpha}, then sorts by ascending
// position and makes the record linear. Nothing for a null record.
void AddColor(DataStore_base* array, float position, const wxColour& colour);

// Black without a record or stops; the first colour below the first position
// (or with one stop); the last colour at or above the last position; otherwise
// the blend of the two stops around the value, each channel truncated.
wxColour GetColor(const DataStore_base* array, float value);

} // namespace GradientColorArray
