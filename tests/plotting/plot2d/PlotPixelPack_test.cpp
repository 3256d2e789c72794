// A line's pixels packed as narrow as they fit and unpacked exactly.

#include "plotting/plot2d/PlotPixelPack.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

TEST(PlotPixelPack, UnpacksThePixelsItPackedInTheNarrowestFormThatHoldsThem)
{
    using Form = PlotPixelPack::Form;
    struct Case
    {
        const char* what;
        std::vector<wxPoint> pixels;
        Form form;
    };
    // Steps hold differences of -128 to 127: from 5 to 132 is 127 and from 5 to -123 is -128,
    // while 5 to 133 is 128 and needs Shorts. Shorts hold coordinates from -32768 to 32767, and
    // anything wider needs Points. Between the ends of int the difference itself would not fit an
    // int.
    const Case cases[] = {
        {"none", {}, Form::Steps},
        {"one", {{-40000, 70000}}, Form::Points},
        {"steps at their ends", {{5, 5}, {132, -123}, {4, 4}, {4, 4}}, Form::Steps},
        {"a step past a byte", {{5, 5}, {133, 5}}, Form::Shorts},
        {"a step back past a byte", {{5, 5}, {5, -124}}, Form::Shorts},
        {"at 16 bits' ends", {{-32768, 32767}, {32767, -32768}}, Form::Shorts},
        {"past 16 bits", {{0, 0}, {1, 1}, {32768, 2}}, Form::Points},
        {"far below", {{0, 0}, {0, -32769}}, Form::Points},
        {"int's ends", {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}}, Form::Points},
    };
    PlotPixelPack pack;
    // Starts filled, and both it and the pack serve every case, so Unpack must replace old
    // contents, down to none for the empty case.
    std::vector<wxPoint> out{{9, 9}};
    for (const Case& c : cases) {
        pack.Pack(c.pixels);
        EXPECT_EQ(pack.GetForm(), c.form) << c.what;
        EXPECT_EQ(pack.GetCount(), c.pixels.size()) << c.what;
        pack.Unpack(out);
        EXPECT_EQ(out, c.pixels) << c.what;
    }
}
