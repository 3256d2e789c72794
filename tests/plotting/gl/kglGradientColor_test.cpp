// Value-to-colour lookups of both gradient forms.
#include "plotting/gl/GradientColorArray.h"
#include "plotting/gl/kglGradientColor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectColour(const kglColor& c, float r, float g, float b, float a = 1.0f)
{
    EXPECT_NEAR(c.red, r, 1e-4) << "red";
    EXPECT_NEAR(c.green, g, 1e-4) << "green";
    EXPECT_NEAR(c.blue, b, 1e-4) << "blue";
    EXPECT_NEAR(c.alpha, a, 1e-4) << "alpha";
}

TEST(kglGradientColor, EmptyGradientIsOpaqueBlackEverywhere)
{
    kglGradientColor gradient;
    for (float v : {-1e30f, 0.0f, 1.0f, NAN})
        ExpectColour(gradient.GetColor(v), 0, 0, 0, 1);
    EXPECT_STREQ(gradient.GetName(), "kglGradientColor");
}

TEST(kglGradientColor, BlendsBetweenStopsAndClampsOutside)
{
    kglGradientColor gradient;
    // Added out of order: the builder sorts.
    gradient.AddStop(2.0f, kglColor(0, 0, 1, 0));
    gradient.AddStop(0.0f, kglColor(1, 0, 0, 1));
    gradient.AddStop(1.0f, kglColor(0, 1, 0, 1));
    gradient.SortStops();
    struct Case
    {
        float value;
        float r, g, b, a;
    };
    const Case cases[] = {
        {-5.0f, 1, 0, 0, 1}, // below the first stop
        {0.0f, 1, 0, 0, 1},  // on a stop: exactly its colour
        {0.25f, 0.75f, 0.25f, 0, 1}, {1.0f, 0, 1, 0, 1},
        {1.5f, 0, 0.5f, 0.5f, 0.5f}, {2.0f, 0, 0, 1, 0}, // at the last position
        {9.0f, 0, 0, 1, 0},                              // beyond it
        {NAN, 0, 0, 1, 0}, // NaN compares false everywhere: the last colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ExpectColour(gradient.GetColor(c.value), c.r, c.g, c.b, c.a);
    }
}

TEST(kglGradientColor, SingleStopColoursEveryValue)
{
    kglGradientColor gradient;
    gradient.AddStop(3.0f, kglColors::Cyan);
    for (float v : {-1.0f, 3.0f, 7.0f})
        ExpectColour(gradient.GetColor(v), 0, 1, 1);
}

TEST(kglGradientColor, DefaultGradientOfUnitRange)
{
    const kglGradientColor gradient = MakeDefaultGradient(1.0f, 0.0f);
    ASSERT_EQ(gradient.GetStopCount(), 9u);
    struct Case
    {
        float value;
        float r, g, b;
    };
    const Case cases[] = {
        {0.5f, 1, 0, 1},              // magenta at the middle
        {0.4999f, 0.5f, 0.25f, 0.1f}, // brown just below it
        {1.0f, 0, 1, 0},              // green at a
        {1.5f, 1, 1, 1},              // white above
        {-0.5f, 1, 1, 1},             // white below
        {0.0f, 0, 0, 1},              // blue at b
        {1.0f / 3.0f, 1, 1, 0},       // yellow at the lower third
        {2.0f / 3.0f, 0, 1, 1},       // cyan at the upper third
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ExpectColour(gradient.GetColor(c.value), c.r, c.g, c.b);
    }
    // Between cyan (2/3) and green (1) the colour blends.
    const kglColor between = gradient.GetColor(5.0f / 6.0f);
    EXPECT_NEAR(between.green, 1.0f, 1e-4);
    EXPECT_NEAR(between.blue, 0.5f, 1e-3);
}

TEST(kglGradientColor, DefaultGradientOfNegativeRangeIsOrdered)
{
    // Currents are often negative; a reversed range must give the same picture.
    const kglGradientColor gradient = MakeDefaultGradient(-10.0f, -30.0f);
    ExpectColour(gradient.GetColor(-10.0f), 0, 1, 0);
    ExpectColour(gradient.GetColor(-20.0f), 1, 0, 1);
    ExpectColour(gradient.GetColor(-30.0f), 0, 0, 1);
    ExpectColour(gradient.GetColor(-40.0f), 1, 1, 1);
}

TEST(kglGradientColor, CopiesAreDeep)
{
    kglGradientColor original = MakeDefaultGradient(1.0f, 0.0f);
    kglGradientColor copy(original);
    kglGradientColor assigned;
    assigned.AddStop(0.0f, kglColors::Red);
    assigned = original;
    original.stops.Clear();
    ExpectColour(copy.GetColor(0.5f), 1, 0, 1);
    ExpectColour(assigned.GetColor(0.5f), 1, 0, 1);
    EXPECT_EQ(assigned.GetStopCount(), 9u);
    ExpectColour(original.GetColor(0.5f), 0, 0, 0);

    // Copying a wrapped ring keeps the element order.
    kglGradientColorDataStore ring;
    for (int i = 0; i < 100; ++i)
        ring.Append({float(i), 0, 0, 0, 1});
    for (int i = 0; i < 90; ++i)
        ring.PopFront();
    for (int i = 100; i < 180; ++i)
        ring.Append({float(i), 0, 0, 0, 1});
    kglGradientColorDataStore target;
    ASSERT_TRUE(CopyFrom(target, ring));
    ASSERT_EQ(target.GetCount(), 90u);
    for (uint32_t i = 0; i < 90; ++i)
        EXPECT_EQ(target.Get(i).position, float(90 + i));
}

TEST(GradientColorArray, LooksUpByteColours)
{
    DataStore_base* array = CreateGradientColorArray();
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(array->storeName, "GradientColorArray");
    EXPECT_STREQ(array->elementName, "GradientColor");
    EXPECT_GE(array->capacity, 128u);
    EXPECT_EQ(GradientColorArray::GetColor(array, 0.5f), *wxBLACK);
    EXPECT_EQ(GradientColorArray::GetColor(nullptr, 0.5f), *wxBLACK);

    GradientColorArray::AddColor(array, 1.0f, wxColour(0, 0, 255, 100));
    EXPECT_EQ(GradientColorArray::GetColor(array, -7.0f), wxColour(0, 0, 255, 100));
    GradientColorArray::AddColor(array, 0.0f, wxColour(255, 0, 0, 200));
    ASSERT_EQ(array->count, 2u);
    // Sorted on every addition.
    EXPECT_EQ(reinterpret_cast<GradientColor*>(array->data)[0].position, 0.0f);

    struct Case
    {
        float value;
        wxColour colour;
    };
    const Case cases[] = {
        {-1.0f, wxColour(255, 0, 0, 200)},  {0.0f, wxColour(255, 0, 0, 200)}, // exact stop
        {0.5f, wxColour(127, 0, 127, 150)},                                   // channels truncated
        {1.0f, wxColour(0, 0, 255, 100)},                                     // exact last stop
        {2.0f, wxColour(0, 0, 255, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const wxColour got = GradientColorArray::GetColor(array, c.value);
        EXPECT_EQ(got.Red(), c.colour.Red());
        EXPECT_EQ(got.Green(), c.colour.Green());
        EXPECT_EQ(got.Blue(), c.colour.Blue());
        EXPECT_EQ(got.Alpha(), c.colour.Alpha());
    }
    // A record of another kind is refused rather than misread.
    DataStore_base* other = DataStore_New("double_datastore", "double", sizeof(double));
    GradientColorArray::AddColor(other, 1.0f, *wxRED);
    EXPECT_EQ(other->count, 0u);
    DataStoreOps::Free(other);
    DataStoreOps::Free(array);
}

} // namespace
