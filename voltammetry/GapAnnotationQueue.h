#pragma once
// GapAnnotationQueue: carries the annotations of lost sweeps from the
// instrument connection's worker thread to the GUI thread, which writes them
// into the experiment database. The worker never waits on the database (a GUI
// transaction or a Close may be in progress there); each annotation keeps the
// time at which the gap was seen, not the time it was written.
//
// Thread safety: Push from any thread; WriteTo and Discard on the GUI thread
// (any single thread). Push never blocks beyond the queue's own short lock.

#include "core/rzHighTime.h"

#include <wx/string.h>

#include <cstddef>
#include <mutex>
#include <vector>

class ExperimentDatabase;

class GapAnnotationQueue
{
public:
    struct Entry
    {
        wxString comment;
        rzHighTime time;
    };

    // Oldest entries beyond this are dropped (the log keeps every line).
    static constexpr size_t kMaxPending = 10000;

    void Push(const wxString& comment, const rzHighTime& time);
    // Writes every pending annotation as a whole-experiment annotation (channel
    // -1) at its own time. Returns how many were stored; those the database
    // refused (no file open, an SQL error) are counted in *failed and dropped.
    size_t WriteTo(ExperimentDatabase& database, size_t* failed = nullptr);
    // Takes the pending entries without writing them.
    std::vector<Entry> Take();

private:
    std::mutex m_Lock;
    std::vector<Entry> m_Pending;
};
