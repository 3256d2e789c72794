/*
 * Builds and copies annotation and experiment records and draws annotation ids from one
 * process-wide atomic counter. A constructor given kAssignNextId takes the next id, while another
 * id is stored as given and does not move the counter, so ids loaded from a file have to be
 * reported through ReserveUniqueIdsThrough before new ones are drawn. The array keeps each record
 * in its own heap object, and a copied array shares none with its source.
 */
#include "storage/files/ExperimentRecords.h"

#include <atomic>

namespace {

// 0 at process start; the first id handed out is 1.
std::atomic<int32_t> g_LastAnnotationId{0};

} // namespace

ExperimentAnnotationRecord::ExperimentAnnotationRecord() : m_UniqueId(0), m_ChannelId(-1) {}

ExperimentAnnotationRecord::ExperimentAnnotationRecord(const wxString& comment, int32_t channelId,
                                                       int32_t uniqueId,
                                                       const rzHighTime& startTime,
                                                       const rzHighTime& endTime)
    : m_UniqueId(uniqueId == kAssignNextId ? NextUniqueId() : uniqueId),
      m_ChannelId(channelId),
      m_StartTime(startTime),
      m_EndTime(endTime),
      m_Comment(comment)
{}

int32_t ExperimentAnnotationRecord::NextUniqueId()
{
    // After the largest id (a file may hold it) the count starts again at 1.
    int32_t last = g_LastAnnotationId.load(std::memory_order_relaxed);
    int32_t next = 0;
    // A failed exchange reloads last with the current counter, so next is worked out again and two
    // threads cannot both take the same step. With last at 7 the caller gets 8.
    do {
        next = last == INT32_MAX ? 1 : last + 1;
    } while (!g_LastAnnotationId.compare_exchange_weak(last, next, std::memory_order_relaxed));
    return next;
}

void ExperimentAnnotationRecord::ReserveUniqueIdsThrough(int32_t usedId)
{
    int32_t last = g_LastAnnotationId.load(std::memory_order_relaxed);
    // The counter only rises here: from 5, a usedId of 9 makes the next id 10, and a usedId of 3
    // changes nothing. A failed exchange reloads last, which ends the loop once another thread has
    // reached usedId.
    while (last < usedId
           && !g_LastAnnotationId.compare_exchange_weak(last, usedId, std::memory_order_relaxed)) {}
}

void ExperimentAnnotationRecord::ResetUniqueIdCounter(int32_t value)
{
    g_LastAnnotationId.store(value, std::memory_order_relaxed);
}

ExperimentAnnotationRecordArray::ExperimentAnnotationRecordArray(
    const ExperimentAnnotationRecordArray& other)
{
    Append(other);
}

ExperimentAnnotationRecordArray&
ExperimentAnnotationRecordArray::operator=(const ExperimentAnnotationRecordArray& other)
{
    if (this != &other) {
        // The copy is finished before the swap, so an exception for lack of memory leaves this
        // array as it was.
        ExperimentAnnotationRecordArray copy(other);
        m_Records.swap(copy.m_Records);
    }
    return *this;
}

void ExperimentAnnotationRecordArray::Add(const ExperimentAnnotationRecord& record, size_t count)
{
    // The record may be an element of this array: growth moves the pointers, not the records they
    // own, so the reference stays valid.
    m_Records.reserve(m_Records.size() + count);
    for (size_t i = 0; i < count; ++i)
        m_Records.push_back(std::make_unique<ExperimentAnnotationRecord>(record));
}

void ExperimentAnnotationRecordArray::Append(const ExperimentAnnotationRecordArray& other)
{
    // A copy first, so that appending an array to itself doubles it cleanly.
    std::vector<std::unique_ptr<ExperimentAnnotationRecord>> copies;
    copies.reserve(other.m_Records.size());
    for (const auto& record : other.m_Records)
        copies.push_back(std::make_unique<ExperimentAnnotationRecord>(*record));
    for (auto& record : copies)
        m_Records.push_back(std::move(record));
}

ExperimentInformationRecord::ExperimentInformationRecord()
    : m_TimeZone(0),
      m_IsDst(0),
      m_NumChannels(0)
{}

ExperimentInformationRecord::ExperimentInformationRecord(
    const wxString& experimentId, const wxString& animalId, const wxString& researcher,
    const wxString& extraText, const wxString& comments, int8_t timeZoneHours, uint8_t isDst,
    int32_t numChannels, const rzHighTime& startTime, const rzHighTime& endTime)
    : m_StartTime(startTime),
      m_EndTime(endTime),
      m_TimeZone(timeZoneHours),
      m_IsDst(isDst),
      m_NumChannels(numChannels),
      m_ExperimentId(experimentId),
      m_AnimalId(animalId),
      m_Researcher(researcher),
      m_ExtraText(extraText),
      m_Comments(comments)
{}
