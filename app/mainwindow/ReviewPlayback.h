#pragma once
// ReviewPlayback: the open recording played into the sweep ring from the review
// time (the time display's scroll bar moves it, a resized ring is filled again),
// and what is made of the whole recording: the time-versus-current trace and the
// tab-separated exports of the trace, the voltammogram and the time plot.
//
// GUI thread only.

#include "core/rzHighTime.h"
#include "voltammetry/OfflineReview.h"

#include <wx/string.h>

#include <string>

class FSCV_BinaryFile;
class ReviewDialogs;
class ReviewSideHost;
class SweepProcessor;

class ReviewPlayback : private OfflineReviewHost
{
public:
    ReviewPlayback(ReviewDialogs& dialogs, SweepProcessor& processor, ReviewSideHost& host);
    ~ReviewPlayback() override;
    ReviewPlayback(const ReviewPlayback&) = delete;
    ReviewPlayback& operator=(const ReviewPlayback&) = delete;

    // The recording played back; null for none.
    void SetFile(FSCV_BinaryFile* file);
    OfflineReview& GetOfflineReview() { return m_Review; }
    // The review time: where in the recording the ring starts.
    rzHighTime GetStartTime() const { return m_StartTime; }
    void SetStartTime(const rzHighTime& time) { m_StartTime = time; }

    // Rebuilds the ring for n slots (with the views' lines when there are views).
    void ResizeRing(int slots);
    // The ring was resized: its sweeps come again from the open file (and
    // are reprocessed, rescaling the views when asked). False, nothing
    // done, without an open file.
    bool LoadSweepsFromFile(bool autoscale = false);
    // The review time moved: reload the ring from the file at that time.
    void OnTimeDisplayScroll(const rzHighTime& time);

    bool GenerateTimeCurrentPlot();
    bool SaveTimeCurrentToTsv(const std::string& path = std::string());
    bool SaveVoltammogramToTsv(const std::string& path = std::string());
    bool SaveTimePlotToTsv(const std::string& path = std::string());

private:
    // OfflineReviewHost.
    void OnReviewTimeOrigin(const rzHighTime& origin) override;
    void OnSweepsLoaded(const rzHighTime& fileStart) override;
    void OnFileTraceReady() override;

    // `what` names what was saved in the status bar's note ("Saved the voltammogram").
    bool RunExport(const std::string& path,
                   bool (OfflineReview::*write)(const std::string&, ReviewProgress*, std::string*),
                   const wxString& what);

    ReviewDialogs& m_Dialogs;
    SweepProcessor& m_Processor;
    ReviewSideHost& m_Host;
    OfflineReview m_Review;
    FSCV_BinaryFile* m_File = nullptr;
    rzHighTime m_StartTime;
};
