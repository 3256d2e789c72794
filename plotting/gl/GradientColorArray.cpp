/*
 * Builds a sorted list of colour stops inside a generic store record and looks colours up in it by
 * linear interpolation. AddColor restores the ascending order after each append, and GetColor
 * relies on that order when it scans for the first stop above the value. Both check the record's
 * element type before touching its bytes.
 */
#include "plotting/gl/GradientColorArray.h"

#include <cstring>

namespace {

// Returns -1, 0 or 1 from two comparisons; converting the difference to int would turn a gap of
// 0.25 into 0 and call the stops equal.
int CompareColorStops(const void* a, const void* b)
{
    const float pa = static_cast<const GradientColor*>(a)->position;
    const float pb = static_cast<const GradientColor*>(b)->position;
    return (pa > pb) - (pa < pb);
}

bool IsColorArray(const DataStore_base* array)
{
    // The element name tells this kind from other 8-byte stores (doubles, pointers).
    return array != nullptr && array->elementSize == sizeof(GradientColor)
        && array->elementName != nullptr && std::strcmp(array->elementName, "GradientColor") == 0;
}

const GradientColor& StopAt(const DataStore_base* array, uint32_t index)
{
    return *static_cast<const GradientColor*>(DataStore_ElementAddress(array, index));
}

unsigned char Blend(uint8_t from, uint8_t to, float t)
{
    return static_cast<unsigned char>(from * (1.0f - t) + to * t);
}

} // namespace

DataStore_base* CreateGradientColorArray()
{
    return DataStoreKinds::NewGradientColorArray();
}

namespace GradientColorArray {

void AddColor(DataStore_base* array, float position, const wxColour& colour)
{
    if (!IsColorArray(array))
        return;
    const GradientColor stop{position, colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()};
    if (DataStoreOps::Append(array, &stop) != DS_OK)
        return;
    DataStoreOps::Sort(array, CompareColorStops);
    DataStoreOps::Linearize(array);
}

wxColour GetColor(const DataStore_base* array, float value)
{
    if (!IsColorArray(array) || array->count == 0)
        return *wxBLACK;
    const uint32_t count = array->count;
    auto toColour = [](const GradientColor& c) {
        return wxColour(c.red, c.green, c.blue, c.alpha);
    };
    const GradientColor& first = StopAt(array, 0);
    if (count == 1 || value < first.position)
        return toColour(first);
    for (uint32_t i = 1; i < count; ++i) {
        const GradientColor& upper = StopAt(array, i);
        // The value has already reached the lower stop here, so the divisor is above zero even
        // when stops share a position. With stops at 0 and 10, a value of 2.5 gives t = 0.25.
        if (value < upper.position) {
            const GradientColor& lower = StopAt(array, i - 1);
            const float t = (value - lower.position) / (upper.position - lower.position);
            return wxColour(Blend(lower.red, upper.red, t), Blend(lower.green, upper.green, t),
                            Blend(lower.blue, upper.blue, t), Blend(lower.alpha, upper.alpha, t));
        }
    }
    return toColour(StopAt(array, count - 1));
}

} // namespace GradientColorArray
