/*
 * Buffers annotations under a short lock and hands them over in one swap, so the database work
 * runs on a local list.
 */
#include "voltammetry/GapAnnotationQueue.h"

#include "storage/database/ExperimentDatabase.h"

void GapAnnotationQueue::Push(const wxString& comment, const rzHighTime& time)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Pending.size() >= kMaxPending)
        m_Pending.erase(m_Pending.begin());
    // wxString shares buffers between copies: keep a private copy per thread.
    m_Pending.push_back(Entry{wxString(comment.wc_str()), time});
}

std::vector<GapAnnotationQueue::Entry> GapAnnotationQueue::Take()
{
    std::vector<Entry> taken;
    std::lock_guard<std::mutex> lock(m_Lock);
    taken.swap(m_Pending);
    return taken;
}

size_t GapAnnotationQueue::WriteTo(ExperimentDatabase& database, size_t* failed)
{
    const std::vector<Entry> entries = Take();
    size_t stored = 0;
    // Taken after Take has released m_Lock, so a Push never waits for an insert.
    rzMutexLocker lock(database.GetLock());
    for (const Entry& entry : entries) {
        const ExperimentAnnotationRecord record(
            entry.comment, -1, ExperimentAnnotationRecord::kAssignNextId, entry.time, entry.time);
        // Checked for each entry; one refused insert does not stop the later ones. Five taken and
        // three stored gives *failed = 2.
        if (database.IsOpen() && database.GetAnnotationTable().Insert(record))
            ++stored;
    }
    if (failed != nullptr)
        *failed = entries.size() - stored;
    return stored;
}
