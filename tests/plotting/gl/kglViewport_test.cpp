/*
 * Checks how a viewport relates its pixels, its view box and the objects in its root group.
 * Setting a range or autoscaling changes the box and with it the units per pixel; autoscaling
 * gathers its range from the children's bounds. Picking resolves a buffer of selection records to
 * an object by following child indices down from the root. The last test scales the view while
 * another thread fills a line.
 */
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglRenderableGroup.h"
#include "plotting/gl/kglViewport.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace {

class Leaf : public kglRenderableObject
{
public:
    explicit Leaf(float x0 = 0, float y0 = 0, float x1 = 0, float y1 = 0, bool scaled = true)
        : kglRenderableObject("Leaf")
    {
        bounds = kglBox(x0, y0, 0, x1, y1, 0);
        autoscale = scaled;
    }
    void Draw(const kglBox&, int) override {}
};

// Gives the viewport 100 x 50 pixels.
void SetPixels(kglViewport& vp)
{
    // The pixel size is set by hand, with no window involved, so the derived units per pixel need
    // the UpdateScale call: 2 / 100 = 0.02 across a fresh box.
    vp.pixelWidth = 100;
    vp.pixelHeight = 50;
    vp.UpdateScale();
}

// A fresh viewport shows -1 .. 1 on both axes across its pixels, y upwards.
TEST(kglViewport, AFreshViewportMapsItsPixelsOntoMinusOneToOne)
{
    kglViewport vp;
    SetPixels(vp);
    double x = 0, y = 0;
    vp.ScreenToWorld(0, 50, &x, &y); // bottom-left pixel
    EXPECT_DOUBLE_EQ(x, -1);
    EXPECT_DOUBLE_EQ(y, -1);
    vp.ScreenToWorld(100, 0, &x, &y);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 1);
    EXPECT_TRUE(vp.Contains(100, 50));
    EXPECT_FALSE(vp.Contains(101, 0));
    EXPECT_FALSE(vp.Contains(0, -1));
}

TEST(kglViewport, RangesInEitherOrderAndPan)
{
    kglViewport vp;
    SetPixels(vp);
    vp.SetXRange(5, 2);
    EXPECT_FLOAT_EQ(vp.viewBox.min.x, 2);
    EXPECT_FLOAT_EQ(vp.viewBox.max.x, 5);
    // (5 - 2) / 100: setting a range refreshes the scale without a separate call to UpdateScale.
    EXPECT_DOUBLE_EQ(vp.unitsPerPixelX, 0.03);
    vp.SetXYRange(0, 10, 4, -4);
    EXPECT_FLOAT_EQ(vp.viewBox.min.y, -4);
    EXPECT_DOUBLE_EQ(vp.unitsPerPixelY, 8.0 / 50);
    // Pan moves by world units, not pixels: x 0..10 becomes 1..11, y -4..4 becomes -5..3.
    vp.Pan(1, -1);
    EXPECT_FLOAT_EQ(vp.viewBox.min.x, 1);
    EXPECT_FLOAT_EQ(vp.viewBox.max.y, 3);
    vp.ResetDepthRange();
    EXPECT_FLOAT_EQ(vp.viewBox.min.z, -10);
    EXPECT_DOUBLE_EQ(vp.unitsPerPixelZ, 20.0 / 50);
}

TEST(kglViewport, ZeroOrNonFiniteRangeKeepsTheAxis)
{
    kglViewport vp;
    SetPixels(vp);
    vp.SetXYRange(0, 10, 0, 5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    vp.SetXRange(3, 3);
    vp.SetYRange(nan, 1);
    vp.SetXYRange(1, 1, 2, 2);
    EXPECT_FLOAT_EQ(vp.viewBox.min.x, 0);
    EXPECT_FLOAT_EQ(vp.viewBox.max.x, 10);
    EXPECT_FLOAT_EQ(vp.viewBox.max.y, 5);
    EXPECT_TRUE(vp.HasProjectableBox());
    // A collapsed window keeps the scale finite.
    vp.pixelWidth = 0;
    // An empty window scales as if it were one pixel wide, 10 / 1, which avoids a division by
    // zero.
    vp.UpdateScale();
    EXPECT_DOUBLE_EQ(vp.unitsPerPixelX, 10);
}

TEST(kglViewport, AutoScalePadsByTheMargins)
{
    kglViewport vp;
    SetPixels(vp);
    Leaf a(0, 0, 10, 5), b(-10, 1, 2, 20);
    // The group is handed plain pointers to locals, so it must not delete its children.
    vp.root.AddChild(&a);
    vp.root.AddChild(&b);
    vp.AutoScale();
    // x margin 1.0: no padding; y margin 1.2: 10 % of 20 on each side.
    EXPECT_FLOAT_EQ(vp.viewBox.min.x, -10);
    EXPECT_FLOAT_EQ(vp.viewBox.max.x, 10);
    EXPECT_FLOAT_EQ(vp.viewBox.min.y, -2);
    EXPECT_FLOAT_EQ(vp.viewBox.max.y, 22);
    EXPECT_FLOAT_EQ(vp.viewBox.min.z, -10000);
    EXPECT_DOUBLE_EQ(vp.unitsPerPixelX, 0.2);

    vp.SetXYRange(0, 1, 0, 1);
    vp.AutoScaleAxis(1);
    EXPECT_FLOAT_EQ(vp.viewBox.min.y, -2);
    EXPECT_FLOAT_EQ(vp.viewBox.max.x, 1); // x untouched
}

TEST(kglViewport, AutoScaleOfASinglePointChangesNothing)
{
    kglViewport vp;
    SetPixels(vp);
    vp.SetXYRange(0, 4, 0, 2);
    Leaf point(3, 1, 3, 1);
    vp.root.Clear();
    vp.root.AddChild(&point);
    // After AddChild the root's bounds are 0..3 by 0..1, as they grow from the zero box. The view
    // stays put because AutoScale works from recomputed bounds, and 3..3 has no span to scale to.
    vp.AutoScale();
    EXPECT_FLOAT_EQ(vp.viewBox.min.x, 0);
    EXPECT_FLOAT_EQ(vp.viewBox.max.y, 2);
    vp.AutoScaleAxis(0);
    EXPECT_FLOAT_EQ(vp.viewBox.max.x, 4);
}

TEST(kglRenderableGroup, BoundsAndFlagsFollowTheChildren)
{
    kglRenderableGroup group;
    Leaf fixed(5, 5, 6, 6, false), scaled(2, 3, 4, 5);
    scaled.pickable = true;
    group.AddChild(&fixed);
    EXPECT_FALSE(group.autoscale);
    group.AddChild(&scaled);
    EXPECT_TRUE(group.autoscale);
    EXPECT_TRUE(group.pickable);
    // Grown from the zero box, the bounds still hold the origin.
    EXPECT_FLOAT_EQ(group.bounds.min.x, 0);
    group.UpdateBounds();
    EXPECT_FLOAT_EQ(group.bounds.min.x, 2);
    // Only the autoscaling child counts: max y is 5 from scaled, not 6 from fixed.
    EXPECT_FLOAT_EQ(group.bounds.max.y, 5);

    // Hidden children do not pull autoscaling.
    scaled.Hide();
    group.UpdateBounds();
    EXPECT_FALSE(group.autoscale);
    // With one child hidden and the other not autoscaling, nothing contributes and the box falls
    // back to zero.
    EXPECT_FLOAT_EQ(group.bounds.max.x, 0);

    EXPECT_TRUE(group.RemoveChild(&fixed));
    EXPECT_FALSE(group.RemoveChild(&fixed));
    EXPECT_EQ(group.GetChildCount(), 1u);
    group.Clear();
    EXPECT_EQ(group.GetChildCount(), 0u);
    EXPECT_FALSE(group.pickable);
}

// Builds hit records: each is {names..., minDepth}.
struct Hit
{
    std::vector<GLuint> names;
    GLuint minDepth;
};

std::vector<GLuint> Records(const std::vector<Hit>& hits)
{
    std::vector<GLuint> buffer;
    for (const Hit& h : hits) {
        // The layout OpenGL writes in selection mode: name count, least and greatest depth, then
        // the names from the outermost in. {{1, 1}, 200} becomes 2, 200, 210, 1, 1.
        buffer.push_back(GLuint(h.names.size()));
        buffer.push_back(h.minDepth);
        buffer.push_back(h.minDepth + 10);
        buffer.insert(buffer.end(), h.names.begin(), h.names.end());
    }
    return buffer;
}

class HitResolution : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Names are child indices from the root: {0} is a, {1} is inner, {1, 0} is b and {1, 1} is
        // c.
        vp.root.AddChild(&a);
        vp.root.AddChild(&inner);
        inner.AddChild(&b);
        inner.AddChild(&c);
    }
    // A count of -2 means as many as there are hits; -1 is not free for this, as it marks an
    // overflow.
    kglRenderableObject* Resolve(const std::vector<Hit>& hits, int count = -2)
    {
        const std::vector<GLuint> buffer = Records(hits);
        return vp.ResolveHits(buffer.data(), count == -2 ? int(hits.size()) : count,
                              int(buffer.size()));
    }
    kglViewport vp;
    Leaf a, b, c;
    kglRenderableGroup inner;
};

TEST_F(HitResolution, NearestRecordWinsEarlierOnTie)
{
    EXPECT_EQ(Resolve({{{0}, 500}, {{1, 1}, 200}}), &c);
    EXPECT_EQ(Resolve({{{1, 0}, 300}, {{0}, 300}}), &b);
    // Depths compare as unsigned.
    EXPECT_EQ(Resolve({{{1, 0}, 0x80000000u}, {{0}, 0x7fffffffu}}), &a);
    EXPECT_EQ(Resolve({}), nullptr);
}

TEST_F(HitResolution, NamesThatLeadNowhereAreSkipped)
{
    // Index past the children, a name below a leaf, and an empty record.
    EXPECT_EQ(Resolve({{{7}, 1}, {{0, 0}, 2}, {{}, 3}, {{1, 0}, 400}}), &b);
    EXPECT_EQ(Resolve({{{9}, 1}}), nullptr);
}

TEST_F(HitResolution, OverflowReadsOnlyCompleteRecords)
{
    std::vector<GLuint> buffer = Records({{{0}, 100}, {{1, 1}, 50}});
    // A record cut off by the end of the buffer, claiming more names than fit.
    buffer.push_back(1000);
    // Depth 1 would beat both whole records, so taking this one would show; its 1000 names would
    // also run past the buffer.
    buffer.push_back(1);
    // With -1 the number of records is unknown, so the walk goes by the buffer's length: records
    // of 4 and 5 values, then a tail of 2 that is dropped.
    EXPECT_EQ(vp.ResolveHits(buffer.data(), -1, int(buffer.size())), &c);
    // A positive count larger than the buffer holds is bounded the same way.
    EXPECT_EQ(vp.ResolveHits(buffer.data(), 40, int(buffer.size())), &c);
}

// Bounds that only the locked getter tells: what a line reads under its lock.
class LockedLeaf : public Leaf
{
public:
    // The stored bounds stay zero, so a caller that skipped the getter would see 0 instead of 1..3
    // and 2..4.
    LockedLeaf() : Leaf(0, 0, 0, 0) {}
    kglBox GetBoundsLocked() override
    {
        ++reads;
        return kglBox(1, 2, 0, 3, 4, 0);
    }
    int reads = 0;
};

TEST(kglRenderableGroup, ChildBoundsAreReadThroughTheLockedGetter)
{
    LockedLeaf leaf;
    kglViewport vp;
    SetPixels(vp);
    vp.root.AddChild(&leaf);
    EXPECT_FLOAT_EQ(vp.root.bounds.max.x, 3); // AddChild widens by the locked bounds
    vp.AutoScale();
    EXPECT_FLOAT_EQ(vp.viewBox.min.x, 1);
    EXPECT_FLOAT_EQ(vp.viewBox.max.x, 3);
    EXPECT_NEAR(vp.viewBox.min.y, 1.8, 1e-6);
    EXPECT_NEAR(vp.viewBox.max.y, 4.2, 1e-6);
    EXPECT_GE(leaf.reads, 2);
}

TEST(kglViewport, AutoscaleWhileALineFillsOnAnotherThread)
{
    kglGradientLine line;
    line.pointLimitOn = true;
    line.pointLimit = 500;
    line.AddPoint(-1, -1, 0, 0);
    kglViewport vp;
    SetPixels(vp);
    vp.root.AddChild(&line);
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            line.AddPoint(i, 2.0 * i, 0.0, i);
    });
    for (int k = 0; k < 2000; ++k) {
        vp.AutoScale();
        // Bounds read in the middle of an update could mix old and new ends and cross over.
        ASSERT_LE(vp.viewBox.min.x, vp.viewBox.max.x);
        ASSERT_LE(vp.viewBox.min.y, vp.viewBox.max.y);
    }
    // Joined before the last AutoScale, so that call sees every point the thread added.
    writer.join();
    vp.AutoScale();
    // The first point's -1 still counts after 20000 more: the bounds do not shrink to the newest
    // 500 points.
    EXPECT_FLOAT_EQ(vp.viewBox.min.x, -1);
    EXPECT_FLOAT_EQ(vp.viewBox.max.x, 19999);
}

} // namespace
