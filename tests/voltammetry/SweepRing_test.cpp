#include "voltammetry/SweepRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Values a sweep may hold that a careless conversion would change.
std::vector<double> AwkwardValues(uint32_t n, double offset)
{
    const double special[] = {-0.0,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::denorm_min(),
                              -1.0e300,
                              0.1};
    std::vector<double> values;
    for (uint32_t k = 0; k < n; ++k)
        values.push_back(k % 4 == 3 ? special[(k / 4) % 6] : offset + 0.37 * k);
    return values;
}

// The values as a processed line keeps them: floats.
std::vector<double> AsFloats(std::vector<double> values)
{
    for (double& v : values)
        v = double(float(v));
    return values;
}

ComplexArray Complexes(const std::vector<double>& values)
{
    ComplexArray a;
    for (double v : values)
        a.Append(Complex{v, 5.0}); // an imaginary part the slot does not keep
    return a;
}

// How the program fills a slot: from a file's float samples, from a
// complex array (a tab-separated file's column, doubles a float may not
// hold), and in place (live sweeps, the instrument's float currents).
enum class Fill
{
    FileFloats,
    ComplexColumn,
    InPlace
};

std::vector<double> FillSlot(SweepSlot& slot, Fill fill, uint32_t n, double offset)
{
    std::vector<double> values = AwkwardValues(n, offset);
    switch (fill) {
    case Fill::FileFloats: {
        std::vector<float> floats(values.begin(), values.end());
        slot.samples.Assign(floats.data(), n);
        values.assign(floats.begin(), floats.end());
        break;
    }
    case Fill::ComplexColumn:
        slot.samples = Complexes(values);
        break;
    case Fill::InPlace: {
        float* to = slot.samples.AssignUnwritten(n);
        for (uint32_t k = 0; k < n; ++k)
            values[k] = to[k] = float(values[k]);
        break;
    }
    }
    return values;
}

template <typename Values>
void ExpectHolds(const Values& values, const std::vector<double>& expected, const std::string& what)
{
    ASSERT_EQ(values.GetCount(), uint32_t(expected.size())) << what;
    const ComplexArray complexes = values;
    ASSERT_EQ(complexes.GetCount(), uint32_t(expected.size())) << what;
    for (uint32_t k = 0; k < expected.size(); ++k) {
        EXPECT_TRUE(SameBits(values.Get(k).re, expected[k])) << what << " value " << k;
        EXPECT_EQ(values.Get(k).im, 0.0) << what << " value " << k;
        EXPECT_TRUE(SameBits(complexes.Get(k).re, expected[k])) << what << " value " << k;
        EXPECT_EQ(complexes.Get(k).im, 0.0) << what << " value " << k;
    }
    EXPECT_EQ(values.Get(uint32_t(expected.size())).re, 0.0) << what << ": past the end";
}

} // namespace

// Every slot keeps each value it was given, bit for bit, however it was
// filled, when it is filled again with a shorter or a longer sweep, and while
// its neighbours are refilled around the ring.
TEST(SweepRing, SlotsKeepTheirValuesThroughRefillsAroundTheRing)
{
    SweepRing ring;
    ASSERT_EQ(ring.Resize(3, 12), 3);
    struct Step
    {
        int slot;
        Fill fill;
        uint32_t count;
    };
    const Step steps[] = {
        {0, Fill::FileFloats, 12},   {1, Fill::ComplexColumn, 12}, {2, Fill::InPlace, 12},
        {0, Fill::ComplexColumn, 5}, {1, Fill::InPlace, 20},       {2, Fill::FileFloats, 3},
        {0, Fill::InPlace, 12},      {1, Fill::FileFloats, 0},     {2, Fill::ComplexColumn, 16},
    };
    std::vector<std::vector<double>> expected(3, std::vector<double>(12, 0.0));
    std::vector<bool> outgrown(3, false);
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        expected[size_t(step.slot)] =
            FillSlot(ring.Slot(step.slot), step.fill, step.count, 100.0 * double(i));
        for (int s = 0; s < 3; ++s)
            ExpectHolds(ring.Slot(s).samples, expected[size_t(s)],
                        "step " + std::to_string(i) + ", slot " + std::to_string(s));
        // Floats keep to the slot's room until they outgrow it; doubles that a
        // float would change take memory of their own.
        const bool floats = step.fill != Fill::ComplexColumn;
        outgrown[size_t(step.slot)] = outgrown[size_t(step.slot)] || (floats && step.count > 12);
        EXPECT_EQ(ring.Slot(step.slot).samples.InLentRoom(), floats && !outgrown[size_t(step.slot)])
            << "step " << i;
    }
}

// A ring made again gives every slot `samples` zeros and an empty processed
// line, all in rooms of the ring's block; while the block serves (a ring of
// the same size, or down to half of it, with sweeps no longer) slots that
// stay keep their memory, so a review opened again into the same ring fills
// it without allocating.
TEST(SweepRing, ResizedSlotsHoldZerosAndStaysKeepTheirMemory)
{
    SweepRing ring;
    ASSERT_EQ(ring.Resize(4, 10), 4);
    std::vector<const float*> memory;
    for (int s = 0; s < 4; ++s) {
        FillSlot(ring.Slot(s), Fill::FileFloats, 10, 1.0 + s);
        ring.Slot(s).secondLine = Complexes(AwkwardValues(10, 2.0));
        memory.push_back(ring.Slot(s).samples.Floats());
    }
    struct Case
    {
        int slots;
        uint32_t samples;
        bool kept; // the block of the ring before serves this one
    };
    for (const Case& c : {Case{4, 10, true}, Case{3, 8, true}, Case{6, 10, false},
                          Case{2, 8, false}, Case{5, 14, false}}) {
        const std::string what = std::to_string(c.slots) + " slots of " + std::to_string(c.samples);
        ASSERT_EQ(ring.Resize(c.slots, c.samples), c.slots) << what;
        for (int s = 0; s < c.slots; ++s) {
            ExpectHolds(ring.Slot(s).samples, std::vector<double>(c.samples, 0.0),
                        what + ", slot " + std::to_string(s));
            EXPECT_EQ(ring.Slot(s).secondLine.GetCount(), 0u) << what;
            EXPECT_TRUE(ring.Slot(s).shown) << what;
            EXPECT_TRUE(ring.Slot(s).samples.InLentRoom()) << what;
            EXPECT_TRUE(ring.Slot(s).secondLine.InLentRoom()) << what;
        }
        if (c.kept) {
            for (int s = 0; s < std::min(c.slots, 2); ++s)
                EXPECT_EQ(ring.Slot(s).samples.Floats(), memory[size_t(s)]) << what;
        }
        memory.clear();
        for (int s = 0; s < c.slots; ++s)
            memory.push_back(ring.Slot(s).samples.Floats());
    }
}

// A new sweep length gives every slot that many zero samples; the processed
// lines (floats) stay as they were, moving into the ring's rooms where they fit them.
TEST(SweepRing, ANewSweepLengthZeroesTheSamplesAndKeepsTheProcessedLines)
{
    SweepRing ring;
    ASSERT_EQ(ring.Resize(3, 4), 3);
    std::vector<std::vector<double>> processed;
    for (int s = 0; s < 3; ++s) {
        FillSlot(ring.Slot(s), Fill::InPlace, 4, 1.0 + s);
        const std::vector<double> line = AwkwardValues(10, 5.0 + s);
        ring.Slot(s).secondLine = Complexes(line); // longer than its room
        processed.push_back(AsFloats(line));
        EXPECT_FALSE(ring.Slot(s).secondLine.InLentRoom());
    }
    for (uint32_t samples : {12u, 8u, 2u}) {
        const std::string what = std::to_string(samples) + " samples";
        ring.ResizeSamples(samples);
        for (int s = 0; s < 3; ++s) {
            ExpectHolds(ring.Slot(s).samples, std::vector<double>(samples, 0.0), what);
            EXPECT_TRUE(ring.Slot(s).samples.InLentRoom()) << what;
            ExpectHolds(ring.Slot(s).secondLine, processed[size_t(s)], what);
        }
    }
    // Rooms of 12 serve sweeps of 8 and of 2: the processed lines stay in them.
    EXPECT_TRUE(ring.Slot(2).secondLine.InLentRoom());
}

// The seconds of a slot, as the views place the time line there, find that slot again,
// whatever rounding the start's fraction and the period bring.
TEST(SweepRing, EachSlotIsFoundAtItsOwnSeconds)
{
    const struct
    {
        rzHighTime start;
        double period;
    } evenlySpaced[] = {{rzHighTime(0, 0.0), 0.1},
                        {rzHighTime(1781000000, 0.123456789), 0.1},
                        {rzHighTime(1781000000, 0.987654321), 0.2},
                        {rzHighTime(3900000000, 0.3), 1.0 / 60.0},
                        {rzHighTime(1781000000, 0.999999), 0.0333}};
    const auto expectEachSlotFound = [](const SweepRing& ring, const char* what) {
        for (int slot = 0; slot < ring.GetSize(); ++slot)
            ASSERT_EQ(ring.FindSlotAtSeconds(ring.SecondsFromStart(slot)), slot) << what;
        EXPECT_EQ(ring.FindSlotAtSeconds(ring.SecondsFromStart(7) - 0.01), 6) << what;
        EXPECT_EQ(ring.FindSlotAtSeconds(-1.0), 0) << what;
        EXPECT_EQ(ring.FindSlotAtSeconds(1e9), ring.GetSize() - 1) << what;
    };
    for (const auto& c : evenlySpaced) {
        SweepRing ring;
        ring.Resize(600, 4);
        ring.UpdateSweepTimes(c.start, c.period);
        expectEachSlotFound(ring, "evenly spaced");
    }
    // Times as a file's records hold them: whole seconds and tenths.
    SweepRing recorded;
    recorded.Resize(600, 4);
    for (int slot = 0; slot < recorded.GetSize(); ++slot)
        recorded.Slot(slot).time = rzHighTime(1700000000 + slot / 10, 0.1 * (slot % 10));
    expectEachSlotFound(recorded, "recorded");
}
