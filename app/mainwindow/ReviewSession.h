#pragma once
// ReviewSession: "Save Session" writes the review state (the data file and video
// by name, the ring, the background, the filters, the cursors, the trace and what
// the views show) to a session file; "Load Session" opens those files again and
// restores the rest, as far as a damaged file allows.
//
// GUI thread only.

#include <string>

class ReviewDialogs;
class ReviewPlayback;
class ReviewSide;
class ReviewSideHost;
class SweepProcessor;
struct SessionState;

class ReviewSession
{
public:
    ReviewSession(ReviewSide& review, ReviewPlayback& playback, ReviewDialogs& dialogs,
                  SweepProcessor& processor, ReviewSideHost& host);

    // An empty path asks for one.
    bool SaveSession(const std::string& path = std::string());
    bool LoadSession(const std::string& path = std::string());

private:
    void CaptureState(SessionState& state, const std::string& folder);
    void ApplyState(const SessionState& state, int itemsRead, const std::string& folder);
    // The stored data file, unless it is the one open already.
    void OpenDataFile(const std::string& path);

    ReviewSide& m_Review;
    ReviewPlayback& m_Playback;
    ReviewDialogs& m_Dialogs;
    SweepProcessor& m_Processor;
    ReviewSideHost& m_Host;
};
