// Layout of annotations against a time origin and reuse of the annotation pool.
#include "plotting/gl/kglExperimentAnnotation.h"
#include "plotting/gl/kglExperimentAnnotationGroup.h"
#include "storage/files/ExperimentRecords.h"

#include <gtest/gtest.h>

namespace {

// The nonzero fraction exposes a layout that subtracts only the whole seconds of the origin: an
// offset of 12.5 would then come out as 12.75.
const rzHighTime kOrigin(1700000000, 0.25);

// Both offsets are seconds added to a copy of kOrigin, so the expected x equals the offset as long
// as the layout uses kOrigin as its origin.
ExperimentAnnotationRecord Annotation(const char* text, double startAfter, double endAfter)
{
    rzHighTime start = kOrigin;
    start += startAfter;
    rzHighTime end = kOrigin;
    end += endAfter;
    return ExperimentAnnotationRecord(text, -1, 7, start, end);
}

TEST(kglExperimentAnnotation, FreshObjectIsAnEmptyAnnotationOfNow)
{
    // Taken before construction, so the default start time has a lower bound that does not depend
    // on how fast the test runs.
    const rzHighTime before = rzHighTime::Now();
    kglExperimentAnnotation first;
    kglExperimentAnnotation second;
    EXPECT_STREQ(first.GetName(), "kglExperimentAnnotation");
    EXPECT_EQ(second.record.m_UniqueId, first.record.m_UniqueId + 1);
    EXPECT_GE(first.record.m_UniqueId, 1);
    EXPECT_EQ(first.record.m_ChannelId, -1);
    EXPECT_TRUE(first.record.GetComment().empty());
    EXPECT_FALSE(first.record.GetStartTime() < before);
    EXPECT_TRUE(first.record.GetStartTime() == first.record.GetEndTime());
    // Children in drawing order: start line, end line, band, label.
    ASSERT_EQ(first.GetChildCount(), 4u);
    EXPECT_EQ(first.GetChild(0), &first.startLine);
    EXPECT_EQ(first.GetChild(1), &first.endLine);
    EXPECT_EQ(first.GetChild(2), &first.band);
    EXPECT_EQ(first.GetChild(3), &first.label);
    EXPECT_EQ(first.label.anchor, kglScreenString::kBottom);
    EXPECT_FLOAT_EQ(first.label.Transform().translation.z, 0.2f);
    EXPECT_DOUBLE_EQ(first.band.depth, 1.0);
}

TEST(kglExperimentAnnotation, PoolObjectsDoNotConsumeDatabaseIds)
{
    ExperimentAnnotationRecord::ResetUniqueIdCounter(40);
    {
        kglExperimentAnnotation pooled;
    }
    // The inner scope has ended the object's life, so construction and destruction together must
    // leave the counter alone. The next id is one past the reset value; an id used up by the
    // object would make it 42.
    EXPECT_EQ(ExperimentAnnotationRecord::NextUniqueId(), 41);
}

TEST(kglExperimentAnnotation, LayoutPlacesLinesBandAndLabelInSecondsFromTheOrigin)
{
    kglExperimentAnnotation annotation;
    annotation.record = Annotation("drug in", 12.5, 30.0);
    annotation.timeOrigin = kOrigin;
    // This is the only call between the assignments and the checks, so it has to bring positions
    // and text up to date as well as the colours.
    annotation.SetColor(kglColor(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_FLOAT_EQ(annotation.startLine.position.x, 12.5f);
    EXPECT_FLOAT_EQ(annotation.endLine.position.x, 30.0f);
    EXPECT_EQ(annotation.startLine.orientation, kglConstantLine::kVertical);
    EXPECT_DOUBLE_EQ(annotation.band.from, 12.5);
    EXPECT_DOUBLE_EQ(annotation.band.to, 30.0);
    // The band shows alpha 0.5 where the lines and the label keep the 1.0 they were given; red,
    // green and blue are the same for all of them.
    EXPECT_EQ(annotation.band.GetColor(), kglColor(0.2f, 0.4f, 0.6f, 0.5f));
    EXPECT_EQ(annotation.startLine.GetColor(), kglColor(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_EQ(annotation.label.GetColor(), kglColor(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_EQ(annotation.label.GetText(), "drug in");
    EXPECT_FLOAT_EQ(annotation.label.Transform().translation.x, 12.5f);
    EXPECT_FLOAT_EQ(annotation.label.Transform().translation.y, 0.0f);
    EXPECT_FLOAT_EQ(annotation.label.Transform().translation.z, 0.2f);

    // Start at the origin: x = 0; an end before the start gives from > to.
    annotation.record = Annotation("back", 0.0, -4.0);
    annotation.Layout();
    EXPECT_FLOAT_EQ(annotation.startLine.position.x, 0.0f);
    EXPECT_FLOAT_EQ(annotation.label.Transform().translation.x, 0.0f);
    EXPECT_DOUBLE_EQ(annotation.band.from, 0.0);
    EXPECT_DOUBLE_EQ(annotation.band.to, -4.0);
}

// Clear() hides the objects and sets the count to 0 but keeps them as children, so the next
// AddAnnotation() takes slot 0 again instead of making an object. That is why slot0 may still be
// read after Clear().
TEST(kglExperimentAnnotationGroup, ClearedObjectsAreReusedInSlotOrder)
{
    kglExperimentAnnotationGroup group;
    EXPECT_STREQ(group.GetName(), "kglExperimentAnnotationGroup");
    EXPECT_GE(group.GetSlotCapacity(), 128u);
    // A slot inside the capacity that holds no object yet reads as null.
    EXPECT_EQ(group.GetAnnotation(0), nullptr);
    group.SetTimeOrigin(kOrigin);
    ASSERT_TRUE(group.AddAnnotation(Annotation("a", 1, 2)));
    ASSERT_TRUE(group.AddAnnotation(Annotation("b", 3, 4)));
    ASSERT_TRUE(group.AddAnnotation(Annotation("c", 5, 6)));
    ASSERT_EQ(group.GetChildCount(), 3u);
    kglExperimentAnnotation* slot0 = group.GetAnnotation(0);
    ASSERT_NE(slot0, nullptr);
    EXPECT_TRUE(slot0->IsVisible());
    EXPECT_FLOAT_EQ(group.GetAnnotation(2)->startLine.position.x, 5.0f);

    group.Clear();
    EXPECT_EQ(group.GetCount(), 0u);
    // GetAnnotation() goes by slot and not by count: the count is 0 here, yet slots 0 to 2 still
    // give their objects.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(group.GetAnnotation(i)->IsVisible());
    ASSERT_TRUE(group.AddAnnotation(Annotation("again", 8, 9)));
    EXPECT_EQ(group.GetAnnotation(0), slot0);
    EXPECT_TRUE(slot0->IsVisible());
    EXPECT_EQ(slot0->record.GetComment(), "again");
    // The origin set before Clear() still applies, and the reused object is laid out anew: x is 8,
    // not the 1 it had as "a".
    EXPECT_FLOAT_EQ(slot0->startLine.position.x, 8.0f);
    EXPECT_FALSE(group.GetAnnotation(1)->IsVisible());
    EXPECT_FALSE(group.GetAnnotation(2)->IsVisible());
    EXPECT_EQ(group.GetChildCount(), 3u); // no new objects
}

TEST(kglExperimentAnnotationGroup, PoolGrowsAtThe128thAnnotation)
{
    kglExperimentAnnotationGroup group;
    group.SetTimeOrigin(kOrigin);
    const uint32_t initial = group.GetSlotCapacity();
    ASSERT_EQ(initial, 128u);
    for (int i = 0; i < 127; ++i)
        ASSERT_TRUE(group.AddAnnotation(Annotation("n", i, i + 1)));
    EXPECT_EQ(group.GetSlotCapacity(), initial);
    // The addition that takes the last free slot also grows the store, so an empty slot, index
    // 128, is there afterwards.
    ASSERT_TRUE(group.AddAnnotation(Annotation("n", 127, 128)));
    EXPECT_GT(group.GetSlotCapacity(), initial);
    // The pointers already stored survive the growth; new slots are empty.
    for (uint32_t i = 0; i < 128; ++i)
        ASSERT_NE(group.GetAnnotation(i), nullptr) << i;
    EXPECT_EQ(group.GetAnnotation(128), nullptr);
    EXPECT_FLOAT_EQ(group.GetAnnotation(100)->startLine.position.x, 100.0f);
    for (int i = 128; i < 300; ++i)
        ASSERT_TRUE(group.AddAnnotation(Annotation("n", i, i + 1)));
    EXPECT_EQ(group.GetCount(), 300u);
    // Nothing was cleared in between, so each of the 300 additions made an object of its own.
    EXPECT_EQ(group.GetChildCount(), 300u);
}

TEST(kglExperimentAnnotationGroup, OriginViewportAndColourReachTheAnnotations)
{
    kglExperimentAnnotationGroup group;
    group.SetTimeOrigin(kOrigin);
    group.AddAnnotation(Annotation("x", 10, 20));
    group.AddAnnotation(Annotation("y", 30, 40));
    rzHighTime later = kOrigin;
    later += 5.5;
    // Moving the origin lays out the existing annotations again without a further call: 10 - 5.5 =
    // 4.5 and 40 - 5.5 = 34.5.
    group.SetTimeOrigin(later);
    EXPECT_FLOAT_EQ(group.GetAnnotation(0)->startLine.position.x, 4.5f);
    EXPECT_FLOAT_EQ(group.GetAnnotation(1)->endLine.position.x, 34.5f);

    auto* fakeViewport = reinterpret_cast<kglViewport*>(0x10); // only compared
    group.SetViewport(fakeViewport);
    EXPECT_EQ(group.GetAnnotation(1)->label.viewport, fakeViewport);
    group.SetColor(kglColors::Red);
    EXPECT_EQ(group.GetAnnotation(0)->band.GetColor(), kglColor(1, 0, 0, 0.5f));

    // Hidden pool objects get them too, so a reused one is current.
    group.Clear();
    // The count is 0 now, so the setters have to walk the objects in the slots, not just the
    // annotations in use.
    group.SetViewport(nullptr);
    group.SetColor(kglColors::Blue);
    EXPECT_EQ(group.GetAnnotation(1)->label.viewport, nullptr);
    group.AddAnnotation(Annotation("z", 0, 1));
    group.AddAnnotation(Annotation("w", 0, 1));
    EXPECT_EQ(group.GetAnnotation(1)->startLine.GetColor(), kglColors::Blue);
    // The start lies at kOrigin while the group's origin is 5.5 s later, hence a negative x.
    EXPECT_FLOAT_EQ(group.GetAnnotation(1)->startLine.position.x, -5.5f);

    // Unlike Clear(), this gives up the objects themselves, so pointers taken from GetAnnotation()
    // must not be used after it.
    group.DeleteAll();
    EXPECT_EQ(group.GetChildCount(), 0u);
    EXPECT_EQ(group.GetAnnotation(0), nullptr);
    EXPECT_EQ(group.GetCount(), 0u);
}

} // namespace
