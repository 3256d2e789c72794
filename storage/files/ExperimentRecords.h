#pragma once
// Value records that carry experiment metadata between the main window, the plots and the
// experiment database: one time-stamped annotation, the owning list a time-range query
// fills, and the description of one experiment.
//
// Thread safety: the records are plain values; copy them freely between threads. The
// annotation id counter is process-wide and atomic (the GUI thread and the instrument's
// connection worker both make annotations).

#include "core/rzHighTime.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ExperimentAnnotationRecord
{
public:
    // Passed as the unique id: take the next value of the process-wide counter.
    static constexpr int32_t kAssignNextId = INT32_MIN;

    // An empty record (id 0, no channel); it takes no id from the counter.
    ExperimentAnnotationRecord();
    ExperimentAnnotationRecord(const wxString& comment, int32_t channelId,
                               int32_t uniqueId = kAssignNextId,
                               const rzHighTime& startTime = rzHighTime(),
                               const rzHighTime& endTime = rzHighTime());
    ExperimentAnnotationRecord(const ExperimentAnnotationRecord&) = default;
    ExperimentAnnotationRecord& operator=(const ExperimentAnnotationRecord&) = default;

    rzHighTime GetStartTime() const { return m_StartTime; }
    rzHighTime GetEndTime() const { return m_EndTime; }
    wxString GetComment() const { return m_Comment; }
    void SetStartTime(const rzHighTime& time) { m_StartTime = time; }
    void SetEndTime(const rzHighTime& time) { m_EndTime = time; }
    void SetComment(const wxString& comment) { m_Comment = comment; }

    // The next id of the process-wide counter (the first of a run is 1).
    static int32_t NextUniqueId();
    // Makes sure later ids are above usedId (ids already stored in a reopened file).
    static void ReserveUniqueIdsThrough(int32_t usedId);
    // Sets the counter so that the next id is 1 + value (tests).
    static void ResetUniqueIdCounter(int32_t value = 0);

    int32_t m_UniqueId;
    int32_t m_ChannelId; // -1 for an annotation of the whole experiment

private:
    rzHighTime m_StartTime;
    rzHighTime m_EndTime; // equal to the start for a point annotation
    wxString m_Comment;
};

// An ordered list that owns its records; copying it copies every record.
class ExperimentAnnotationRecordArray
{
public:
    ExperimentAnnotationRecordArray() = default;
    ExperimentAnnotationRecordArray(const ExperimentAnnotationRecordArray& other);
    ExperimentAnnotationRecordArray& operator=(const ExperimentAnnotationRecordArray& other);
    ExperimentAnnotationRecordArray(ExperimentAnnotationRecordArray&&) noexcept = default;
    ExperimentAnnotationRecordArray&
    operator=(ExperimentAnnotationRecordArray&&) noexcept = default;
    ~ExperimentAnnotationRecordArray() = default;

    // Appends count independent copies of the record.
    void Add(const ExperimentAnnotationRecord& record, size_t count = 1);
    // Appends a copy of every record of the other array.
    void Append(const ExperimentAnnotationRecordArray& other);
    // Deletes every record.
    void Empty() { m_Records.clear(); }

    size_t GetCount() const { return m_Records.size(); }
    bool IsEmpty() const { return m_Records.empty(); }
    ExperimentAnnotationRecord& operator[](size_t index) { return *m_Records.at(index); }
    const ExperimentAnnotationRecord& operator[](size_t index) const
    {
        return *m_Records.at(index);
    }
    ExperimentAnnotationRecord& Item(size_t index) { return *m_Records.at(index); }
    const ExperimentAnnotationRecord& Item(size_t index) const { return *m_Records.at(index); }

private:
    std::vector<std::unique_ptr<ExperimentAnnotationRecord>> m_Records;
};

// The description of one experiment (a row of the experiment information table).
class ExperimentInformationRecord
{
public:
    // Empty texts, zero times, zone 0, no daylight saving, no channels.
    ExperimentInformationRecord();
    ExperimentInformationRecord(const wxString& experimentId, const wxString& animalId,
                                const wxString& researcher, const wxString& extraText,
                                const wxString& comments, int8_t timeZoneHours, uint8_t isDst,
                                int32_t numChannels, const rzHighTime& startTime,
                                const rzHighTime& endTime);
    ExperimentInformationRecord(const ExperimentInformationRecord&) = default;
    ExperimentInformationRecord& operator=(const ExperimentInformationRecord&) = default;

    void SetStartTime(const rzHighTime& time) { m_StartTime = time; }
    void SetEndTime(const rzHighTime& time) { m_EndTime = time; }
    rzHighTime GetStartTime() const { return m_StartTime; }
    rzHighTime GetEndTime() const { return m_EndTime; }

    wxString GetExperimentId() const { return m_ExperimentId; }
    wxString GetAnimalId() const { return m_AnimalId; }
    wxString GetResearcher() const { return m_Researcher; }
    // The fourth text is kept in memory only: the database has no column for it.
    wxString GetExtraText() const { return m_ExtraText; }
    wxString GetComments() const { return m_Comments; }
    void SetExperimentId(const wxString& text) { m_ExperimentId = text; }
    void SetAnimalId(const wxString& text) { m_AnimalId = text; }
    void SetResearcher(const wxString& text) { m_Researcher = text; }
    void SetExtraText(const wxString& text) { m_ExtraText = text; }
    void SetComments(const wxString& text) { m_Comments = text; }

    rzHighTime m_StartTime;
    rzHighTime m_EndTime;
    int8_t m_TimeZone; // whole hours east of UTC (half-hour zones truncate)
    uint8_t m_IsDst;   // 1 when daylight saving applies
    int32_t m_NumChannels;

private:
    wxString m_ExperimentId;
    wxString m_AnimalId;
    wxString m_Researcher;
    wxString m_ExtraText;
    wxString m_Comments;
};
