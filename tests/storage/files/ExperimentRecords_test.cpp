/*
 * Checks that experiment and annotation records behave as plain values and that automatic
 * annotation ids are unique. The array and information tests copy records, then change or empty
 * one side and look at the other. The id tests depend on a counter shared by the whole process, so
 * their fixture resets it before and after each test; without that, the exact ids they expect
 * would depend on which tests ran earlier.
 */
#include "storage/files/ExperimentRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

class AnnotationIdTest : public testing::Test
{
protected:
    void SetUp() override { ExperimentAnnotationRecord::ResetUniqueIdCounter(); }
    void TearDown() override { ExperimentAnnotationRecord::ResetUniqueIdCounter(); }
};

// Passes an explicit id, so the array tests do not rely on the shared counter.
ExperimentAnnotationRecord Annotation(const char* comment, int32_t id)
{
    return ExperimentAnnotationRecord(comment, 3, id, rzHighTime(100, 0.25), rzHighTime(101, 0.5));
}

} // namespace

TEST(ExperimentAnnotationRecordArray, AddWithCountMakesIndependentCopies)
{
    ExperimentAnnotationRecordArray array;
    // One call adds three records from a single temporary; the changes below to records 1 and 2
    // must not reach record 0.
    array.Add(Annotation("base", 7), 3);
    ASSERT_EQ(array.GetCount(), 3u);
    array[1].SetComment("changed");
    array[2].m_UniqueId = 99;
    EXPECT_EQ(array[0].GetComment(), "base");
    EXPECT_EQ(array[1].GetComment(), "changed");
    EXPECT_EQ(array[0].m_UniqueId, 7);
    EXPECT_EQ(array[2].m_UniqueId, 99);
    EXPECT_EQ(array[0].GetStartTime(), rzHighTime(100, 0.25));
    EXPECT_EQ(array[0].GetEndTime(), rzHighTime(101, 0.5));
    EXPECT_EQ(array[0].m_ChannelId, 3);
}

TEST(ExperimentAnnotationRecordArray, CopiesSurviveEmptyingTheSource)
{
    ExperimentAnnotationRecordArray source;
    source.Add(Annotation("first", 1));
    source.Add(Annotation("second", 2));

    ExperimentAnnotationRecordArray copy(source);
    ExperimentAnnotationRecordArray assigned;
    // The target already holds a record, so the assignment has to replace the old content and not
    // add to it: the count must become 2, not 3.
    assigned.Add(Annotation("old", 5));
    assigned = source;
    source.Empty();

    EXPECT_TRUE(source.IsEmpty());
    for (const ExperimentAnnotationRecordArray* array : {&copy, &assigned}) {
        ASSERT_EQ(array->GetCount(), 2u);
        EXPECT_EQ((*array)[0].GetComment(), "first");
        EXPECT_EQ((*array)[1].GetComment(), "second");
    }
    // The reference hides from the compiler's self-assignment warning that both sides are the same
    // object.
    const auto& sameArray = assigned;
    assigned = sameArray; // self-assignment keeps the records
    EXPECT_EQ(assigned.GetCount(), 2u);
    // Source and target are the same array, so the records must be read correctly while it grows:
    // first, second, first, second.
    copy.Append(copy);
    ASSERT_EQ(copy.GetCount(), 4u);
    EXPECT_EQ(copy[3].GetComment(), "second");
    // Four records have the indices 0 to 3, so 4 is the first one refused.
    EXPECT_THROW(copy[4], std::out_of_range);
}

TEST(ExperimentInformationRecord, CopyKeepsAllFiveTextsAndTheNumbers)
{
    const ExperimentInformationRecord original("exp", "rat 7", "someone", "fourth", "notes", -5, 1,
                                               2, rzHighTime(10, 0.5), rzHighTime(20, 0.75));
    ExperimentInformationRecord assigned;
    assigned = original;
    // Runs the same checks over a copy-constructed and an assigned record, since the two ways of
    // copying can go wrong separately.
    for (const ExperimentInformationRecord& r : {ExperimentInformationRecord(original), assigned}) {
        EXPECT_EQ(r.GetExperimentId(), "exp");
        EXPECT_EQ(r.GetAnimalId(), "rat 7");
        EXPECT_EQ(r.GetResearcher(), "someone");
        EXPECT_EQ(r.GetExtraText(), "fourth");
        EXPECT_EQ(r.GetComments(), "notes");
        EXPECT_EQ(r.m_TimeZone, -5);
        EXPECT_EQ(r.m_IsDst, 1);
        EXPECT_EQ(r.m_NumChannels, 2);
        EXPECT_EQ(r.m_StartTime, rzHighTime(10, 0.5));
        EXPECT_EQ(r.m_EndTime, rzHighTime(20, 0.75));
    }
    // Changing the copy afterwards shows that it shares no time with the original.
    assigned.SetEndTime(rzHighTime(30, 0.0));
    EXPECT_EQ(original.m_EndTime, rzHighTime(20, 0.75));
}

TEST_F(AnnotationIdTest, RecordsWithoutAnIdTakeTheNextCounterValue)
{
    const ExperimentAnnotationRecord empty; // takes no id
    EXPECT_EQ(empty.m_UniqueId, 0);
    const ExperimentAnnotationRecord first("a", -1);
    // An explicit id leaves the counter alone: the record after it gets 2, not 51.
    const ExperimentAnnotationRecord explicitId("b", -1, 50);
    const ExperimentAnnotationRecord second("c", -1);
    EXPECT_EQ(first.m_UniqueId, 1);
    EXPECT_EQ(explicitId.m_UniqueId, 50);
    EXPECT_EQ(second.m_UniqueId, 2);

    // Ids already stored in a reopened file are never handed out again.
    ExperimentAnnotationRecord::ReserveUniqueIdsThrough(40);
    EXPECT_EQ(ExperimentAnnotationRecord::NextUniqueId(), 41);
    ExperimentAnnotationRecord::ReserveUniqueIdsThrough(10); // lower: no effect
    EXPECT_EQ(ExperimentAnnotationRecord::NextUniqueId(), 42);

    // A file holding the largest id: the count starts again at 1 instead of overflowing.
    ExperimentAnnotationRecord::ReserveUniqueIdsThrough(INT32_MAX);
    // The next id after INT32_MAX cannot be held in an int32_t, so the counter wraps to 1, the
    // same value a fresh counter gives first.
    EXPECT_EQ(ExperimentAnnotationRecord("after the largest", -1).m_UniqueId, 1);
}

TEST_F(AnnotationIdTest, TwoThreadsNeverGetTheSameId)
{
    constexpr int kPerThread = 20000;
    std::vector<int32_t> a, b;
    // Each thread fills a vector of its own, so the id counter is the only thing they share and
    // the test adds no locking that might hide a race.
    auto take = [](std::vector<int32_t>& ids) {
        for (int i = 0; i < kPerThread; ++i)
            ids.push_back(ExperimentAnnotationRecord("gap", -1).m_UniqueId);
    };
    std::thread first(take, std::ref(a));
    std::thread second(take, std::ref(b));
    first.join();
    second.join();
    // Sorting brings equal ids side by side, where adjacent_find would see them. With 40000
    // different ids, a smallest of 1 and a largest of 40000 also prove that none was skipped.
    std::vector<int32_t> all(a);
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.front(), 1);
    EXPECT_EQ(all.back(), 2 * kPerThread);
}
