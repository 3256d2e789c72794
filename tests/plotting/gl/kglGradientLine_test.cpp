// Points, bounds and value ranges of gradient lines, strips and the colour surface.
#include "core/ComplexArray.h"
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientQuads.h"
#include "plotting/gl/kglGradientSurface.h"
#include "tests/support/VectorPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

// Takes the min corner, then the max corner. EXPECT_FLOAT_EQ treats 0 and -0 as equal and fails on
// NaN, so tests that care about either use ExpectSameLine() instead.
void ExpectBox(const kglBox& box, float x0, float y0, float z0, float x1, float y1, float z1)
{
    EXPECT_FLOAT_EQ(box.min.x, x0);
    EXPECT_FLOAT_EQ(box.min.y, y0);
    EXPECT_FLOAT_EQ(box.min.z, z0);
    EXPECT_FLOAT_EQ(box.max.x, x1);
    EXPECT_FLOAT_EQ(box.max.y, y1);
    EXPECT_FLOAT_EQ(box.max.z, z1);
}

// A line of n points (i, base + i, 0) with values base + i.
std::unique_ptr<kglGradientLine> LineOf(int n, float base = 0.0f)
{
    // LineOf(3, 10) gives (0, 10, 0), (1, 11, 0), (2, 12, 0): a box of 0..2 by 10..12 and values
    // 10..12. The strip and surface tests take their expected numbers from this.
    auto line = std::make_unique<kglGradientLine>();
    for (int i = 0; i < n; ++i)
        line->AddPoint(i, base + i, 0.0, base + i);
    return line;
}

TEST(kglGradientLine, AddPointWidensBoundsFromTheFirstPointNotTheOrigin)
{
    kglGradientLine line;
    line.AddPoint(5.0, 7.0, -2.0, -3.5);
    // The first point is the whole box (the zero box must not pull it to 0).
    ExpectBox(line.bounds, 5, 7, -2, 5, 7, -2);
    // Each end moves on its own: y = 6 lowers min.y, x = 8 and z = -1 raise their maxima, and
    // min.x, min.z and max.y stay as the first point set them.
    line.AddPoint(8.0, 6.0, -1.0, -9.0);
    ExpectBox(line.bounds, 5, 6, -2, 8, 7, -1);
    // Negative values must widen the range: a DBL_MIN reset would keep max > 0.
    EXPECT_DOUBLE_EQ(line.valueMin, -9.0);
    EXPECT_DOUBLE_EQ(line.valueMax, -3.5);
    const kgl_gradient_point_t p = line.GetPoint(1);
    EXPECT_EQ(p.value, -9.0f);
    EXPECT_EQ(p.x, 8.0f);
    EXPECT_EQ(p.y, 6.0f);
    EXPECT_EQ(p.z, -1.0f);
    EXPECT_EQ(p.w, 1.0f);
    EXPECT_EQ(line.lastPoint.x, 8.0f);
    EXPECT_EQ(line.lastPoint.w, 1.0f);
    EXPECT_FALSE(line.IsListValid());
}

TEST(kglGradientLine, PointLimitDropsTheOldestButKeepsItsBounds)
{
    kglGradientLine line;
    // Only the switch is set; pointLimit keeps its default, which the counts below pin at 5000.
    line.pointLimitOn = true;
    for (int i = 0; i < 5000; ++i)
        line.AddPoint(i, 0.0, 0.0, i);
    ASSERT_EQ(line.GetPointCount(), 5000u);
    line.AddPoint(5000.0, 1.0, 0.0, 5000.0);
    ASSERT_EQ(line.GetPointCount(), 5000u);
    // Point 0 has made room for point 5000, so index 0 now shows x = 1. Dropping a point does not
    // rescan the rest: the box still starts at 0, and a caller must expect bounds wider than the
    // points shown.
    EXPECT_EQ(line.GetPoint(0).x, 1.0f);
    EXPECT_EQ(line.GetPoint(4999).x, 5000.0f);
    EXPECT_FLOAT_EQ(line.bounds.min.x, 0.0f); // never narrowed
    EXPECT_DOUBLE_EQ(line.valueMin, 0.0);

    kglGradientLine unlimited;
    for (int i = 0; i < 5001; ++i)
        unlimited.AddPoint(i, 0.0, 0.0, i);
    EXPECT_EQ(unlimited.GetPointCount(), 5001u);
}

TEST(kglGradientLine, SetPointsTakesTheShorterStoreAndResets)
{
    ComplexArray xs, ys;
    for (int i = 0; i < 10; ++i)
        xs.AppendReal(i * 0.5);
    for (int i = 0; i < 7; ++i)
        ys.Append(Complex{double(-i), 99.0}); // imaginary parts are ignored
    kglGradientLine line;
    line.AddPoint(-100.0, -100.0, -100.0, -100.0);
    line.SetPoints(xs, ys);
    ASSERT_EQ(line.GetPointCount(), 7u);
    for (uint32_t i = 0; i < 7; ++i) {
        const kgl_gradient_point_t p = line.GetPoint(i);
        EXPECT_EQ(p.x, float(i * 0.5));
        EXPECT_EQ(p.y, -float(i));
        EXPECT_EQ(p.z, 1.0f);
        EXPECT_EQ(p.value, 1.0f);
    }
    // Seven points remain, the last with x = 6 * 0.5 = 3 and y = -6. z and value are 1 throughout,
    // and nothing is left of the -100 point added before.
    ExpectBox(line.bounds, 0, -6, 1, 3, 0, 1);
    EXPECT_DOUBLE_EQ(line.valueMin, 1.0);
    EXPECT_DOUBLE_EQ(line.valueMax, 1.0);

    // A missing store or one of too small elements gives an empty line.
    line.SetPoints(nullptr, ys.Record());
    EXPECT_EQ(line.GetPointCount(), 0u);
    ExpectBox(line.bounds, 0, 0, 0, 0, 0, 0);
    // The minimum of an empty line is the largest double, so that the first value added falls
    // below it.
    EXPECT_EQ(line.valueMin, DBL_MAX);
    Uint8_DataStore bytes;
    bytes.Append(7);
    line.SetPoints(bytes.Record(), ys.Record());
    EXPECT_EQ(line.GetPointCount(), 0u);
}

TEST(kglGradientLine, ClearEmptiesPointsBoundsAndRange)
{
    auto line = LineOf(4, -2.0f);
    line->Clear();
    EXPECT_EQ(line->GetPointCount(), 0u);
    ExpectBox(line->bounds, 0, 0, 0, 0, 0, 0);
    // Both start at 0, so a call that wrote nothing would fail the checks. On an empty line the
    // range is inverted, low above high, which lets the first ordinary value replace both ends.
    double lo = 0, hi = 0;
    line->GetValueRange(&lo, &hi);
    EXPECT_EQ(lo, DBL_MAX);
    EXPECT_EQ(hi, std::numeric_limits<double>::lowest());
}

TEST(kglGradientLine, FillingOnAnotherThreadWhileReadingIsConsistent)
{
    kglGradientLine line;
    line.pointLimitOn = true;
    line.pointLimit = 500;
    // With a limit of 500, the writer drops an old point on each addition after the first 500, so
    // the reader meets the line while points are both entering and leaving.
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            line.AddPoint(i, i, 0.0, i);
    });
    // Reads under the same lock: never a torn box or a count beyond the limit.
    for (int k = 0; k < 2000; ++k) {
        // The box and the count are fetched by separate calls and may belong to different moments,
        // so each is checked by itself. Before the writer's first point the box is zero, and min
        // <= max holds there too.
        const kglBox box = line.GetBoundsLocked();
        EXPECT_LE(box.min.x, box.max.x);
        EXPECT_LE(line.GetPointCount(), 500u);
    }
    writer.join();
    EXPECT_EQ(line.GetPointCount(), 500u);
    // 20000 points were added and the last 500 kept, so the oldest left is 20000 - 500 = 19500.
    EXPECT_EQ(line.GetPoint(0).x, 19500.0f);
}

// A strip refilled on a worker as the ring turns, its values rewritten in
// place under the line's lock and its axis made anew each time, while the GUI
// thread reads it in place: each read is one whole column.
TEST(kglGradientLine, ColumnRefilledOnAWorkerIsReadWhole)
{
    constexpr uint32_t kPoints = 64;
    kglGradientLine line;
    std::vector<float> values(kPoints);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 3000; ++i) {
            // The lock has to cover the fill as well as the calls on the line, because the line
            // reads this buffer in place: filled outside it, a half-written column could be read.
            // It also hides the moment between Clear() and AppendColumn().
            line.points.Lock();
            std::fill(values.begin(), values.end(), float(i));
            line.Clear();
            line.AppendColumn(i, std::make_shared<const std::vector<float>>(kPoints, float(i)),
                              values.data(), kPoints);
            line.points.Unlock();
        }
        done = true;
    });
    int torn = 0;
    while (!done) {
        line.points.Lock();
        // What is returned refers to storage that the writer changes, so it must be used up before
        // Unlock().
        const kglLinePoints read = line.ReadPointsUnlocked();
        for (uint32_t k = 0; k < read.count; ++k) {
            // The writer gives x, y, z and value the same number i, so the x of the column serves
            // as reference for the rest; any difference means that two refills were mixed. Before
            // the first refill the count is 0 and nothing is compared.
            const float x = read.X(0);
            torn += read.Y(k) != x || read.Value(k) != x || read.Z(k) != x;
        }
        line.points.Unlock();
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    // The last refill ran with i = 2999, and it must be complete up to its final point.
    EXPECT_EQ(line.GetPoint(kPoints - 1).y, 2999.0f);
}

// UpdateBounds() has four cases here. With the second line shown, the strip takes its box and
// returns true. With only the first shown, it takes that line's box but returns false. With both
// hidden it keeps the box it had, and with no lines at all it resets the box to zero, returning
// false in both.
TEST(kglGradientQuads, BoundsFollowTheSecondShownLine)
{
    auto first = LineOf(3, 0.0f);
    auto second = LineOf(5, 10.0f);
    kglGradientQuads strip(first.get(), second.get());
    EXPECT_STREQ(strip.GetName(), "kglDisplayListObject");
    EXPECT_EQ(strip.primitive, GLenum(GL_QUADS));
    EXPECT_FALSE(strip.useTransform);
    EXPECT_TRUE(strip.autoscale);
    EXPECT_TRUE(strip.UpdateBounds());
    ExpectBox(strip.bounds, 0, 10, 0, 4, 14, 0);
    EXPECT_EQ(strip.QuadCount(), 2u); // 3 and 5 points: 2 quads

    second->Hide();
    EXPECT_FALSE(strip.UpdateBounds());
    ExpectBox(strip.bounds, 0, 0, 0, 2, 2, 0); // the first line's
    // Quads need both lines shown, so hiding one leaves none to draw, although the bounds still
    // fall back to the first line.
    EXPECT_EQ(strip.QuadCount(), 0u);
    first->Hide();
    EXPECT_FALSE(strip.UpdateBounds());
    ExpectBox(strip.bounds, 0, 0, 0, 2, 2, 0); // unchanged

    kglGradientQuads none(nullptr, nullptr);
    // A box other than zero is set first, so that the reset can be seen.
    none.bounds = kglBox(1, 1, 1, 2, 2, 2);
    EXPECT_FALSE(none.UpdateBounds());
    ExpectBox(none.bounds, 0, 0, 0, 0, 0, 0);

    auto single = LineOf(1);
    auto other = LineOf(1, 3.0f);
    kglGradientQuads tiny(single.get(), other.get());
    // Quads span the gaps between neighbouring points: n points on the shorter line give n - 1
    // quads, and a single point gives none.
    EXPECT_EQ(tiny.QuadCount(), 0u);
}

TEST(kglGradientSurface, StripsJoinConsecutiveLines)
{
    // The surface takes plain pointers and the vector owns the lines. Being declared first, the
    // vector is destroyed last, so the lines outlive the surface and its strips.
    std::vector<std::unique_ptr<kglGradientLine>> lines;
    for (int i = 0; i < 4; ++i)
        lines.push_back(LineOf(3, 10.0f * i));
    kglGradientSurface surface;
    EXPECT_STREQ(surface.GetName(), "kglGradientSurface");
    EXPECT_STREQ(surface.group.GetName(), "kglRenderableGroup");
    // Set while no strip exists yet, so that the first strip made must carry it.
    surface.stripLineWidth = 2.5f;

    surface.AppendLine(lines[0].get());
    EXPECT_EQ(surface.GetStripCount(), 0u); // the first line makes no strip
    ExpectBox(surface.bounds, 0, 0, 0, 0, 0, 0);
    surface.AppendLine(lines[1].get());
    ASSERT_EQ(surface.GetStripCount(), 1u);
    EXPECT_EQ(surface.GetStrip(0)->firstLine, lines[0].get());
    EXPECT_EQ(surface.GetStrip(0)->secondLine, lines[1].get());
    EXPECT_EQ(surface.GetStrip(0)->lineWidth, 2.5f);
    EXPECT_EQ(surface.group.GetChildCount(), 1u);
    // The first strip's extent, not widened towards the origin.
    ExpectBox(surface.bounds, 0, 10, 0, 2, 12, 0);
    surface.AppendLine(lines[2].get());
    surface.AppendLine(lines[3].get());
    EXPECT_EQ(surface.GetStripCount(), 3u);
    ExpectBox(surface.bounds, 0, 10, 0, 2, 32, 0);
    EXPECT_DOUBLE_EQ(surface.valueMin, 10.0);
    EXPECT_DOUBLE_EQ(surface.valueMax, 32.0);

    surface.SetPrimitive(GL_LINES);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(surface.GetStrip(i)->primitive, GLenum(GL_LINES));
        EXPECT_FALSE(surface.GetStrip(i)->IsListValid());
    }

    // Bounds recomputed from the strips whose second line is shown.
    lines[3]->Hide();
    surface.UpdateBounds();
    ExpectBox(surface.bounds, 0, 10, 0, 2, 22, 0);

    // A null line makes no strip and is forgotten.
    surface.AppendLine(nullptr);
    EXPECT_EQ(surface.lastLine, nullptr);
    // With the previous line forgotten, this one has no partner. It becomes the start of a new
    // chain, and the strips made before stay.
    surface.AppendLine(lines[0].get());
    EXPECT_EQ(surface.GetStripCount(), 3u);

    surface.Clear();
    EXPECT_EQ(surface.GetStripCount(), 0u);
    EXPECT_EQ(surface.group.GetChildCount(), 0u);
    ExpectBox(surface.bounds, 0, 0, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(surface.valueMax, 32.0); // the range is kept
    surface.AppendLine(lines[1].get());
    EXPECT_EQ(surface.GetStripCount(), 0u); // again no strip after Clear
    surface.AppendLine(lines[2].get());
    EXPECT_EQ(surface.GetStripCount(), 1u);
    surface.UpdateBounds();
    ExpectBox(surface.bounds, 0, 20, 0, 2, 22, 0);
    lines[2]->Hide();
    surface.UpdateBounds();
    // With no second line shown the surface's box goes to zero; it does not fall back to a first
    // line as a single strip does.
    ExpectBox(surface.bounds, 0, 0, 0, 0, 0, 0);
}

} // namespace

namespace {

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A separate overload for the value range, which is kept in doubles: narrowed to float, 1.0 +
// 1e-12 and 1.0 would look the same.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Points, bounds, value range and last point, bit for bit (NaN as NaN).
void ExpectSameLine(kglGradientLine& actual, kglGradientLine& expected)
{
    // A failed ASSERT leaves only this helper, not the test that called it; a caller that must
    // stop has to look at HasFailure() itself.
    ASSERT_EQ(actual.GetPointCount(), expected.GetPointCount());
    for (uint32_t i = 0; i < expected.GetPointCount(); ++i) {
        const kgl_gradient_point_t a = actual.GetPoint(i);
        const kgl_gradient_point_t e = expected.GetPoint(i);
        // memcmp suits the point because it is five floats in 20 bytes, with no padding whose
        // content could differ.
        ASSERT_EQ(std::memcmp(&a, &e, sizeof a), 0) << "point " << i;
    }
    // Axis 3 is w, so it must agree as well.
    for (int axis = 0; axis < 4; ++axis) {
        EXPECT_TRUE(SameBits(actual.bounds.min[axis], expected.bounds.min[axis])) << "min " << axis;
        EXPECT_TRUE(SameBits(actual.bounds.max[axis], expected.bounds.max[axis])) << "max " << axis;
        EXPECT_TRUE(SameBits(actual.lastPoint[axis], expected.lastPoint[axis])) << "last " << axis;
    }
    EXPECT_TRUE(SameBits(actual.valueMin, expected.valueMin));
    EXPECT_TRUE(SameBits(actual.valueMax, expected.valueMax));
}

} // namespace

// AddPoint() is the reference: one line gets its points one at a time, the other in a single
// AppendPoints() call, and they must end bit for bit alike. That includes bounds which still cover
// points the limit has dropped.
TEST(kglGradientLine, AppendPointsEndsExactlyAsAddPointDoes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        std::vector<double> values;
        int pointsBefore;
        bool limitOn;
        unsigned limit;
    };
    // The order of values matters. A NaN in first place meets the starting range, a later one
    // meets a range already set, and since 0.0 and -0.0 compare equal, the sign kept at an end can
    // depend on which came first. 1e39 is finite as a double but too large for a float.
    const std::vector<Case> cases = {
        {"plain run", {3, -1, 4, 1, -5, 9}, 0, false, 0},
        {"onto earlier points", {3, -1, 4}, 3, false, 0},
        {"NaN first", {nan, 2, -3, nan, 7}, 0, false, 0},
        {"NaN later", {2, nan, -3, 7, nan}, 0, false, 0},
        {"NaN onto earlier points", {nan, -30, 30}, 2, false, 0},
        {"signed zeros", {0.0, -0.0, 0.0, -0.0}, 0, false, 0},
        {"negative zero first", {-0.0, 0.0, -0.0}, 0, false, 0},
        {"infinities", {inf, -inf, 1, 1e39}, 0, false, 0},
        {"one point", {42}, 0, false, 0},
        {"under the limit", {1, 2, 3}, 0, true, 10},
        {"over the limit", {5, 1, 8, 2, 9, 3, 7}, 0, true, 3},
        {"over the limit onto earlier points", {5, 1, 8, 2}, 2, true, 3},
        {"already over the limit", {5, 1, 8}, 6, true, 3},
        {"limit of one", {5, 1, 8}, 0, true, 1},
        {"limit of zero", {5, -1, 8}, 0, true, 0},
        {"limit of zero onto earlier points", {5, -1, 8}, 2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kglGradientLine expected;
        kglGradientLine actual;
        for (kglGradientLine* line : {&expected, &actual}) {
            for (int i = 0; i < c.pointsBefore; ++i)
                line->AddPoint(-i, 10.0 * i, 0.5, -2.0 * i);
            // The limit is set after the earlier points went in, so that a line can start above
            // it: "already over the limit" begins with 6 points against a limit of 3.
            line->pointLimitOn = c.limitOn;
            line->pointLimit = c.limit;
        }
        // The callback gets the index within the run, from 0, whatever the line already holds. z
        // is -v, so the box has to follow a falling axis and a rising one at once.
        const auto pointAt = [&c](uint32_t i) {
            const double v = c.values[i];
            return kglGradientLinePoint{0.25 * i, v, -v, v};
        };
        for (uint32_t i = 0; i < c.values.size(); ++i) {
            const kglGradientLinePoint p = pointAt(i);
            expected.AddPoint(p.x, p.y, p.z, p.value);
        }
        // Read after the preparation, so the difference checked below comes from AppendPoints()
        // alone.
        const uint32_t revision = actual.GetRevision();
        actual.AppendPoints(uint32_t(c.values.size()), pointAt);
        ExpectSameLine(actual, expected);
        EXPECT_NE(actual.GetRevision(), revision);
    }
}

// Adds nothing to VectorPathTest; it supplies the suite name that TEST_P and the
// FSCV_ON_EVERY_VECTOR_PATH line share.
class AppendColumnOnEveryPath : public VectorPathTest
{};

// A colour strip's column, of a sweep's length so that the wide paths fold in
// lanes, against AddPoint point by point.
TEST_P(AppendColumnOnEveryPath, EndsExactlyAsAddPointDoes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The seed is fixed, so the noise repeats from run to run and a failure can be reproduced.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 2.0);
    // 1001 = 8 * 125 + 1, so one value is left over after full lanes of eight, and the remainder
    // has to be folded in too.
    std::vector<double> sweep(1001);
    for (double& v : sweep)
        v = noise(random);
    struct Case
    {
        const char* name;
        double x;
        std::vector<double> values;
        // Changes to the sweep and to the potentials.
        std::function<void(std::vector<double>&, std::vector<float>&)> edit;
        int pointsBefore;
        bool limitOn;
    };
    const auto none = [](std::vector<double>&, std::vector<float>&) {};
    const std::vector<Case> cases = {
        {"plain sweep", 1.5, sweep, none, 0, false},
        {"at x = 0", 0.0, sweep, none, 0, false},
        {"onto earlier points", -2.0, sweep, none, 3, false},
        {"NaN value", 1.5, sweep, [nan](auto& v, auto&) { v[517] = nan; }, 0, false},
        {"NaN first", 1.5, sweep, [nan](auto& v, auto&) { v[0] = nan; }, 0, false},
        {"NaN potential", 1.5, sweep, [](auto&, auto& y) { y[9] = std::nanf(""); }, 0, false},
        {"signed zeros", 1.5, sweep,
         [](auto& v, auto&) {
             // k runs 0, 3, 6, 9 and so on, alternately even and odd, so the zeros alternate in
             // sign: 0.0, -0.0, 0.0.
             for (size_t k = 0; k < v.size(); k += 3)
                 v[k] = k % 2 == 0 ? 0.0 : -0.0;
         },
         0, false},
        {"a value below the floats", 1.5, sweep, [](auto& v, auto&) { v[40] = -1e-300; }, 0, false},
        {"infinities and huge values", 1.5, sweep,
         [inf](auto& v, auto&) {
             v[3] = inf;
             v[700] = -inf;
             v[701] = 1e39;
         },
         0, false},
        {"a zero potential", 1.5, sweep, [](auto&, auto& y) { y[500] = -0.0f; }, 0, false},
        {"short", 1.5, {3, -1, 4}, none, 0, false},
        {"under a limit", 1.5, sweep, none, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values = c.values;
        std::vector<float> potentials(values.size());
        // The extra 1e-4 keeps the axis off zero where it changes sign: it steps from about
        // -0.0009 at k = 133 to 0.0021 at k = 134. The only zero potential is then the one a case
        // puts in.
        for (size_t k = 0; k < potentials.size(); ++k)
            potentials[k] = float(-0.4 + 0.003 * double(k) + 1e-4);
        c.edit(values, potentials);
        // Converted after the edits, so -1e-300 arrives as -0.0. Both lines are fed from these
        // floats, so the comparison is about how the ends are found and not about rounding.
        const std::vector<float> floats(values.begin(), values.end());
        kglGradientLine expected;
        kglGradientLine actual;
        for (kglGradientLine* line : {&expected, &actual}) {
            for (int i = 0; i < c.pointsBefore; ++i)
                line->AddPoint(-i, 10.0 * i, 0.5, -2.0 * i);
            line->pointLimitOn = c.limitOn;
            // Above the 1001 points of a sweep, so the limit case runs with the switch on but
            // drops nothing.
            line->pointLimit = 5000;
        }
        for (size_t k = 0; k < floats.size(); ++k)
            expected.AddPoint(c.x, potentials[k], floats[k], floats[k]);
        const uint32_t revision = actual.GetRevision();
        // The potentials are shared by ownership, the values only by pointer. floats is declared
        // before the lines, so it stays valid for as long as they read it.
        actual.AppendColumn(c.x, std::make_shared<const std::vector<float>>(potentials),
                            floats.data(), uint32_t(floats.size()));
        ExpectSameLine(actual, expected);
        EXPECT_NE(actual.GetRevision(), revision);
        // A column copied, and then grown by a point, is still the same line.
        kglGradientLine copy;
        copy.CopyPointsFrom(actual);
        ExpectSameLine(copy, expected);
        // This turns the column into a line with points of its own. y = -7 lies below the
        // potentials, so the box must widen correctly from the ends the column left.
        for (kglGradientLine* line : {&actual, &expected})
            line->AddPoint(c.x + 1.0, -7.0, 0.25, 3.0);
        ExpectSameLine(actual, expected);
    }
}

FSCV_ON_EVERY_VECTOR_PATH(AppendColumnOnEveryPath);

// A column reads its values where they are, as floats, until a point is
// added: the line then keeps the points it showed.
TEST(kglGradientLine, AColumnReadsItsValuesInPlaceUntilAPointIsAdded)
{
    const auto ys = std::make_shared<const std::vector<float>>(std::vector<float>{1, 2, 3, 4});
    std::vector<float> values = {0.5f, -1.5f, 2.5f, 8.0f};
    kglGradientLine line;
    line.AppendColumn(2.0, ys, values.data(), 4);
    const auto expectPoints = [&](const std::vector<float>& shown) {
        ASSERT_EQ(line.GetPointCount(), 4u);
        for (uint32_t k = 0; k < 4; ++k) {
            const kgl_gradient_point_t p = line.GetPoint(k);
            EXPECT_EQ(p.value, shown[k]);
            EXPECT_EQ(p.z, shown[k]);
            EXPECT_EQ(p.x, 2.0f);
            EXPECT_EQ(p.y, (*ys)[k]);
            EXPECT_EQ(p.w, 1.0f);
        }
    };
    expectPoints(values);
    line.points.Lock();
    // Equal addresses prove that the values are read in place; a copy would show the same numbers
    // here and miss the rewrite that follows.
    EXPECT_EQ(line.ReadPointsUnlocked().values, values.data());
    line.points.Unlock();
    values[1] = 0.1f; // as the ring rewrites a slot, under the line's lock
    expectPoints(values);

    // Columns hold no point slots of their own but shared empty ones: a point
    // added to one column line leaves another as it was.
    kglGradientLine second;
    second.AppendColumn(2.0, ys, values.data(), 4);
    EXPECT_EQ(second.points.Record()->data, line.points.Record()->data);
    line.AddPoint(5.0, 6.0, 7.0, 8.0);
    // The added point needs slots that belong to this line alone; written into the shared ones, it
    // would reach other column lines.
    EXPECT_NE(second.points.Record()->data, line.points.Record()->data);
    const std::vector<float> shown = values;
    // Same length, so the vector keeps its memory and the pointer held by the second line stays
    // valid. The first line must go on showing the old values, which it took over when the point
    // was added.
    values.assign(4, -9.0f);
    ASSERT_EQ(line.GetPointCount(), 5u);
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(line.GetPoint(k).value, shown[k]) << k;
    EXPECT_EQ(line.GetPoint(4).x, 5.0f);
    // A column made after the write looks at the shared slots again: they must still be blank over
    // their whole capacity, not just over the four points in use.
    kglGradientLine fresh;
    fresh.AppendColumn(2.0, ys, values.data(), 4);
    const auto* sharedSlots =
        reinterpret_cast<const kgl_gradient_point_t*>(fresh.points.Record()->data);
    for (uint32_t k = 0; k < fresh.points.Record()->capacity; ++k)
        ASSERT_EQ(sharedSlots[k].x, 0.0f) << k;
    // This line has had no point added, so it still reads the vector and shows the new -9.
    EXPECT_EQ(second.GetPoint(3).value, -9.0f);
}

// An unchanged revision shows that an empty run does not count as a change. The callback's point
// (1, 2, 3) would raise max.z above 0 if it were used.
TEST(kglGradientLine, AppendingNoPointsChangesNothing)
{
    auto line = LineOf(3);
    const uint32_t revision = line->GetRevision();
    line->AppendPoints(0, [](uint32_t) { return kglGradientLinePoint{1, 2, 3, 4}; });
    EXPECT_EQ(line->GetPointCount(), 3u);
    EXPECT_EQ(line->GetRevision(), revision);
    ExpectBox(line->bounds, 0, 0, 0, 2, 2, 0);
}

TEST(kglGradientLine, CopyPointsFromEndsAsRefillingWouldHave)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> values = {nan, 2, -0.0, 0.0, -7, 5};
    kglGradientLine source;
    kglGradientLine expected;
    kglGradientLine copy;
    copy.AddPoint(100, 100, 100, 100); // earlier contents are replaced
    // Added and then cleared, so that any trace of 50 left in the bounds or the value range would
    // be copied along and show up against the expected line.
    source.AddPoint(50, 50, 50, 50);
    source.Clear();
    expected.Clear();
    for (uint32_t i = 0; i < values.size(); ++i) {
        source.AddPoint(i, values[i], -values[i], values[i]);
        expected.AddPoint(i, values[i], -values[i], values[i]);
    }
    copy.CopyPointsFrom(source);
    ExpectSameLine(copy, expected);

    // An empty source leaves what Clear() leaves.
    kglGradientLine empty;
    copy.CopyPointsFrom(empty);
    expected.Clear();
    ExpectSameLine(copy, expected);
}

// This is the form that takes four separate arrays and a count; it has to follow the point limit
// just as single additions do.
TEST(kglGradientLine, AppendPointsMatchesOneAddPointPerPoint)
{
    const double xs[] = {1, 2, 3, 4}, ys[] = {-1, 0, 5, 2}, zs[] = {7, 8, 9, 6};
    const double values[] = {0.5, -2, 3, 1};
    kglGradientLine bulk, single;
    bulk.pointLimitOn = single.pointLimitOn = true;
    bulk.pointLimit = single.pointLimit = 3;
    const uint32_t before = bulk.GetRevision();
    bulk.AppendPoints(xs, ys, zs, values, 4);
    EXPECT_EQ(bulk.GetRevision(), before + 1); // one invalidation for the pass
    for (int i = 0; i < 4; ++i)
        single.AddPoint(xs[i], ys[i], zs[i], values[i]);
    ASSERT_EQ(bulk.GetPointCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bulk.GetPoint(i).x, single.GetPoint(i).x);
        EXPECT_EQ(bulk.GetPoint(i).value, single.GetPoint(i).value);
    }
    // The limit of 3 has dropped the first point (1, -1, 7), yet it still sets min.x = 1 and min.y
    // = -1. min.z = 6 comes from the last point.
    ExpectBox(bulk.GetBoundsLocked(), 1, -1, 6, 4, 5, 9);
    double lo = 0, hi = 0;
    bulk.GetValueRange(&lo, &hi);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 3);
    // A missing array makes the call do nothing: the three points stay.
    bulk.AppendPoints(nullptr, ys, zs, values, 4);
    EXPECT_EQ(bulk.GetPointCount(), 3u);
}

TEST(kglGradientLine, EveryChangeAddsToTheCountsItWasHanded)
{
    auto line = LineOf(3);
    auto other = LineOf(2);
    kglGradientQuads strip(line.get(), other.get());
    // The counter is atomic because lines may be filled on a worker thread, and shared because
    // several objects add to the same one.
    const kglChangeCount count = std::make_shared<std::atomic<uint64_t>>(0);
    line->AddChangeCount(count);
    line->AddChangeCount(count); // held once
    strip.SetChangeCount(count);
    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"AddPoint", [&] { line->AddPoint(9, 9, 0, 9); }},
        {"AppendPoints",
         [&] {
             line->AppendPoints(2, [](uint32_t i) {
                 return kglGradientLinePoint{1.0 * i, 0, 0, 1};
             });
         }},
        {"Clear", [&] { line->Clear(); }},
        {"CopyPointsFrom", [&] { line->CopyPointsFrom(*other); }},
        {"Invalidate", [&] { line->Invalidate(); }},
        {"SetColor", [&] { line->SetColor(kglColor(1, 0, 0, 1)); }},
        {"Hide", [&] { line->Hide(); }},
        {"Show", [&] { line->Show(); }},
        {"SetVisible", [&] { line->SetVisible(false); }},
        {"strip Invalidate", [&] { strip.Invalidate(); }},
        {"strip SetPrimitive", [&] { strip.SetPrimitive(GL_LINES); }},
        {"strip Hide", [&] { strip.Hide(); }},
    };
    // The entries run in order on the same objects, and the order counts: Hide comes before Show,
    // and Show before SetVisible(false), so each of them really switches the visibility. One
    // change may add more than 1, hence the check for greater.
    for (const auto& c : changes) {
        const uint64_t before = count->load();
        c.change();
        EXPECT_GT(count->load(), before) << c.name;
    }
    // A line that is not handed the count does not touch it.
    const uint64_t before = count->load();
    // This is the strip's second line, and the strip does hold the count. Even so the count stays
    // still: a strip does not pass it on to its lines.
    other->AddPoint(1, 1, 0, 1);
    EXPECT_EQ(count->load(), before);
}

TEST(kglGradientLine, ChangesOnAWorkerReachTheCountAndOutliveIt)
{
    // Declared outside the block, so the lines live on after the surface and the count have gone.
    std::vector<std::unique_ptr<kglGradientLine>> lines;
    for (int k = 0; k < 4; ++k)
        lines.push_back(LineOf(5, float(k)));
    {
        kglGradientSurface surface;
        for (auto& line : lines)
            surface.AppendLine(line.get());
        kglChangeCount count = std::make_shared<std::atomic<uint64_t>>(0);
        for (auto& line : lines)
            line->AddChangeCount(count);
        std::thread worker([&] {
            for (int i = 0; i < 200; ++i)
                lines[size_t(i % 4)]->AddPoint(i, i, 0, i);
        });
        worker.join();
        // Each of the 200 additions must have counted at least once. join() comes first, so none
        // is still under way when the count is read.
        EXPECT_GE(count->load(), 200u);
        surface.Clear();
    }
    // The surface and the count are gone; the lines still change, and
    // filling them on a worker again counts into nothing.
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            lines[size_t(i % 4)]->AddPoint(i, i, 0, i);
    });
    worker.join();
    // i % 4 deals 200 additions out as 50 per line, and two workers ran: 5 + 50 + 50 points.
    EXPECT_EQ(lines[0]->GetPointCount(), 5u + 100u);
}

// Random point edits against rebuilding the line from the edited points, over
// values that make the bounds' and the value range's ends delicate: ties,
// signed zeros, NaN, infinities, values that round to the same float or
// overflow it. An edit either leaves the line as the rebuild would, or is
// refused and leaves it as it was (the caller then rebuilds).
TEST(kglGradientLine, PointEditsEndAsRebuildingWould)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Pool
    {
        const char* name;
        std::vector<double> values; // empty: uniform in -100 .. 100
        bool grow;                  // to a few hundred points, else a few
    };
    const Pool pools[] = {
        {"delicate values",
         {0.0, -0.0, 1.0, -1.0, 2.0, nan, inf, -inf, 1e-9, 1e40, 1.0 + 1e-12, 1e-46, -3.5},
         true},
        {"zeros at the ends", {0.0, -0.0, 1.0, nan}, true},
        {"only zeros", {0.0, -0.0, nan}, false},
        {"one value", {1.0, nan}, false},
        {"plain values", {}, true},
    };
    // One generator with a fixed seed serves all pools in turn, so adding a pool or moving one
    // changes the edits that later pools get.
    std::mt19937 random(17);
    for (const Pool& pool : pools) {
        SCOPED_TRACE(pool.name);
        const auto pick = [&]() {
            if (pool.values.empty())
                return std::uniform_real_distribution<double>(-100.0, 100.0)(random);
            return pool
                .values[std::uniform_int_distribution<size_t>(0, pool.values.size() - 1)(random)];
        };
        kglGradientLine line;
        // The model holds the points as doubles and is what the line is rebuilt from. The line
        // itself stores floats, where 1.0 + 1e-12 and 1.0 are the same number.
        std::vector<kglGradientLinePoint> model;
        int edited = 0;
        // For growing pools the weights 2, 2 and 1 mean two inserts to one removal in five steps,
        // a gain of about one point in five steps, or some 400 in 2000. With equal weights the
        // line stays short, so its ends are edited often.
        const int steps = 2000;
        for (int step = 0; step < steps; ++step) {
            // Replace, insert, remove.
            int kind = std::discrete_distribution<int>({2, 2, pool.grow ? 1.0 : 2.0})(random);
            // Forced to insert, so the line gets going and is not emptied by removals.
            if (model.size() < 3)
                kind = 1;
            // Sometimes past the end, to be refused.
            const uint32_t index =
                std::uniform_int_distribution<uint32_t>(0, uint32_t(model.size()) + 1)(random);
            const kglGradientLinePoint p{pick(), pick(), pick(), pick()};
            // Kept so that a refusal can be checked to have left the line untouched.
            kglGradientLine before;
            before.CopyPointsFrom(line);
            const bool done = kind == 0 ? line.TryReplacePoint(index, p)
                            : kind == 1 ? line.TryInsertPoint(index, p)
                                        : line.TryRemovePoint(index);
            // The index runs from 0 to size + 1. An index equal to the size is good for an insert,
            // which then appends, but not for replacing or removing; size + 1 is wrong for all
            // three.
            const bool valid = kind == 1 ? index <= model.size() : index < model.size();
            // A valid edit goes into the model even when the line refused it, because a refusal
            // may only mean that a rebuild is needed. An edit accepted at a wrong index leaves the
            // model alone and so fails the comparison below.
            if (valid && kind == 0)
                model[index] = p;
            else if (valid && kind == 1)
                model.insert(model.begin() + index, p);
            else if (valid)
                model.erase(model.begin() + index);
            if (done) {
                ++edited;
            } else {
                ExpectSameLine(line, before);
                // What a caller does then.
                line.Clear();
                line.AppendPoints(uint32_t(model.size()),
                                  [&model](uint32_t i) { return model[i]; });
            }
            kglGradientLine rebuilt;
            for (const kglGradientLinePoint& q : model)
                rebuilt.AddPoint(q.x, q.y, q.z, q.value);
            ExpectSameLine(line, rebuilt);
            // Stops at the first mismatch; with the line and the model apart, the following steps
            // would only report it again.
            if (HasFailure())
                return;
        }
        // Plain values move an end rarely: most edits need no rebuild.
        if (pool.values.empty()) {
            // More than 1600 of the 2000 edits must go through in place. Without this check,
            // refusing each edit would pass the test as well.
            EXPECT_GT(edited, steps * 8 / 10);
        }
    }
}
