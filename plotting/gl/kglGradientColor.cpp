/*
 * Evaluates a piecewise linear colour map and builds the default one. Stops are appended in
 * whatever order suits the caller, then SortStops orders them with CompareGradientStops, and
 * GetColor scans them linearly for the pair around a value. The scan relies on ascending
 * positions, so sorting has to come between the last AddStop and the first lookup.
 */
#include "plotting/gl/kglGradientColor.h"

namespace {

kglColor ColorOf(const kgl_gradient_color_t& stop)
{
    return kglColor(stop.red, stop.green, stop.blue, stop.alpha);
}

} // namespace

int CompareGradientStops(const void* a, const void* b)
{
    const float pa = static_cast<const kgl_gradient_color_t*>(a)->position;
    const float pb = static_cast<const kgl_gradient_color_t*>(b)->position;
    // Comparing instead of subtracting keeps small gaps: 0.3 - 0.1 cut to an int would be 0 and
    // read as a tie.
    return (pa > pb) - (pa < pb);
}

bool CopyFrom(kglGradientColorDataStore& target, const kglGradientColorDataStore& source)
{
    if (&target == &source)
        return true;
    // Copy linearises the source (its element order is unchanged) and refuses,
    // leaving the target as it was, when the target cannot grow.
    return DataStoreOps::Copy(target.Record(), source.Record()) == DS_OK;
}

kglGradientColor::kglGradientColor() : kglType("kglGradientColor") {}

kglGradientColor::kglGradientColor(const kglGradientColor& other) : kglType("kglGradientColor")
{
    CopyFrom(stops, other.stops);
}

kglGradientColor& kglGradientColor::operator=(const kglGradientColor& other)
{
    CopyFrom(stops, other.stops);
    return *this;
}

void kglGradientColor::AddStop(float position, const kglColor& colour)
{
    stops.Append({position, colour.red, colour.green, colour.blue, colour.alpha});
}

void kglGradientColor::SortStops()
{
    stops.Sort(CompareGradientStops);
    stops.Linearize();
}

kglColor kglGradientColor::GetColor(float value) const
{
    const DataStore_base* record = stops.Record();
    const uint32_t count = record ? record->count : 0;
    if (count == 0)
        return kglColor(0.0f, 0.0f, 0.0f, 1.0f);
    // The builders leave the store linear; read it through the ring order anyway
    // so that a store filled by hand cannot be misread.
    auto stop = [&](uint32_t i) {
        return *static_cast<const kgl_gradient_color_t*>(DataStore_ElementAddress(record, i));
    };
    const kgl_gradient_color_t first = stop(0);
    if (count == 1 || value < first.position)
        return ColorOf(first);
    for (uint32_t j = 1; j < count; ++j) {
        const kgl_gradient_color_t upper = stop(j);
        // The first stop strictly above the value ends the scan, so the stop before it is at or
        // below the value. The two positions therefore differ and the division below cannot be by
        // zero, even when stops share a position.
        if (value < upper.position) {
            const kgl_gradient_color_t lower = stop(j - 1);
            // t runs from 1 at the lower stop to 0 at the upper one.
            const float t = (value - upper.position) / (lower.position - upper.position);
            // With stops at 0 and 10, value 2.5 gives t = -7.5 / -10 = 0.75: three quarters lower
            // colour, one quarter upper.
            return kglColor(upper.red * (1.0f - t) + lower.red * t,
                            upper.green * (1.0f - t) + lower.green * t,
                            upper.blue * (1.0f - t) + lower.blue * t,
                            upper.alpha * (1.0f - t) + lower.alpha * t);
        }
    }
    return ColorOf(stop(count - 1));
}

kglGradientColor MakeDefaultGradient(float a, float b)
{
    // Signed, so that a + eps and b - eps fall outside the range whichever end is larger. For a =
    // 3, b = 0 it is 0.0003, and brown sits at 1.4997 just under magenta at 1.5.
    const float eps = (a - b) * 0.0001f;
    const float upperThird = a * (2.0f / 3.0f) + b * (1.0f / 3.0f);
    const float lowerThird = a * (1.0f / 3.0f) + b * (2.0f / 3.0f);
    const float middle = (a + b) * 0.5f;
    const kglColor brown(0.5f, 0.25f, 0.1f, 1.0f);

    kglGradientColor gradient;
    gradient.AddStop(a + eps, kglColors::White);
    gradient.AddStop(a, kglColors::Green);
    gradient.AddStop(upperThird, kglColors::Cyan);
    gradient.AddStop(middle, kglColors::Magenta);
    gradient.AddStop(middle - eps, brown);
    gradient.AddStop(lowerThird, kglColors::Yellow);
    gradient.AddStop(lowerThird - eps, kglColors::White);
    gradient.AddStop(b, kglColors::Blue);
    gradient.AddStop(b - eps, kglColors::White);
    // The stops were added from a towards b, which is descending when a > b.
    gradient.SortStops();
    return gradient;
}
