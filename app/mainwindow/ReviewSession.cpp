/*
 * Turns the state of a review into one record for a session file, and turns such a record back
 * into open files and restored settings. Saving gathers the values from the processor, the
 * playback and the host, then writes them in one go. Loading reads the whole record first, then
 * applies it in a fixed order: data file and video, ring, review time, background, filters,
 * cursors, sweeps, trace and finally the views. That order matters because opening a data file
 * resets several of the things restored after it. File names are stored relative to the session
 * file's folder and resolved against the same folder on loading.
 */
#include "app/mainwindow/ReviewSession.h"

#include "app/mainwindow/ReviewDialogs.h"
#include "app/mainwindow/ReviewPlayback.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SessionFile.h"
#include "core/rzMutex.h"
#include "voltammetry/SweepProcessor.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

namespace {

wxString FromUtf8(const std::string& text)
{
    return ReviewDialogs::FromUtf8(text);
}

// A bare file name is taken as lying in the current working directory, so the result depends on
// that directory at the time of the call.
std::string FolderOf(const std::string& path)
{
    wxFileName name(FromUtf8(path));
    name.MakeAbsolute();
    return name.GetPath().utf8_string();
}

std::string AbsolutePath(const std::string& path)
{
    // An empty name means no file is open and has to stay empty; made absolute, it would turn into
    // the working directory and be stored as if it were a file.
    if (path.empty())
        return path;
    wxFileName name(FromUtf8(path));
    name.MakeAbsolute();
    return name.GetFullPath().utf8_string();
}

} // namespace

ReviewSession::ReviewSession(ReviewSide& review, ReviewPlayback& playback, ReviewDialogs& dialogs,
                             SweepProcessor& processor, ReviewSideHost& host)
    : m_Review(review),
      m_Playback(playback),
      m_Dialogs(dialogs),
      m_Processor(processor),
      m_Host(host)
{}

void ReviewSession::CaptureState(SessionState& state, const std::string& folder)
{
    state.dataFile = SessionFile::MakeRelative(AbsolutePath(m_Review.GetDataFileName()), folder);
    state.videoFile = SessionFile::MakeRelative(AbsolutePath(m_Host.GetVideoFileName()), folder);
    const rzHighTime start = m_Playback.GetStartTime();
    state.startSeconds = start.GetSeconds();
    state.startFraction = start.GetFraction();
    {
        // The ring and the processor's settings are read under one lock, so the sizes, flags and
        // cursor stored belong to the same moment. The lock is released before the trace and the
        // host's views are captured.
        rzMutexLocker lock(m_Processor.GetLock());
        const SweepRing& ring = m_Processor.GetRing();
        state.ringSize = ring.GetSize();
        const ComplexArray background = m_Processor.GetBackground();
        state.background.clear();
        for (uint32_t k = 0; k < background.GetCount(); ++k)
            state.background.push_back(float(background.Get(k).re));
        state.backgroundStart = m_Processor.GetLastBackgroundStart();
        state.backgroundEnd = m_Processor.GetLastBackgroundEnd();
        state.removeBackground = m_Processor.GetRemoveBackground() ? 1 : 0;
        state.backgroundStartMarker = float(state.backgroundStart);
        state.backgroundEndMarker = float(state.backgroundEnd);
        state.averageCount = m_Processor.GetAverageCount();
        state.medianWidth = m_Processor.GetMedianWidth();
        state.voltageLine = m_Processor.GetTracePotential();
        state.timeLine = float(m_Processor.GetTimeCursor());
        // A negative slot is stored as 0, so the stored index is never below the first slot.
        state.currentIndex = std::max(0, m_Processor.GetCursorSlot());
        // Both plotters get the same flags, taken from the ring's slots: a ring of three with the
        // middle slot hidden gives 1, 0, 1 in each.
        for (SessionPlotterView* view : {&state.plotter, &state.secondaryPlotter}) {
            view->lineEnabled.assign(size_t(ring.GetSize()), 1);
            for (int i = 0; i < ring.GetSize(); ++i)
                view->lineEnabled[size_t(i)] = ring.Slot(i).shown ? 1 : 0;
        }
    }
    const OfflineReview& review = m_Playback.GetOfflineReview();
    const ComplexArray& times = review.GetTraceTimes();
    const ComplexArray& currents = review.GetTraceCurrents();
    state.traceX.clear();
    state.traceY.clear();
    for (uint32_t i = 0; i < times.GetCount(); ++i)
        state.traceX.push_back(float(times.Get(i).re));
    for (uint32_t i = 0; i < currents.GetCount(); ++i)
        state.traceY.push_back(float(currents.Get(i).re));
    m_Host.CaptureViewState(state);
}

bool ReviewSession::SaveSession(const std::string& chosen)
{
    const std::string path =
        chosen.empty() ? m_Dialogs.AskForFile(SessionFile::kSaveTitle, SessionFile::kDefaultFile,
                                              SessionFile::kFilter, true, true)
                       : chosen;
    if (path.empty())
        return false;
    SessionState state;
    CaptureState(state, FolderOf(path));
    std::string error;
    if (!SessionFile::Write(path, state, &error)) {
        m_Dialogs.ShowMessage(
            ReviewDialogs::WithReason("Unable to save the session:  " + FromUtf8(path), error));
        return false;
    }
    m_Dialogs.ShowStatusNote("Saved the session to " + FromUtf8(path));
    return true;
}

void ReviewSession::OpenDataFile(const std::string& path)
{
    // The stored file itself decides whether the loaded data stay.
    if (path == AbsolutePath(m_Review.GetDataFileName()))
        return;
    if (ReviewDialogs::EndsWithNoCase(path, ".fscv")) {
        if (!m_Review.LoadFscvFile(path))
            m_Dialogs.ShowMessage("Could not open file:  " + FromUtf8(path));
    } else if (ReviewDialogs::EndsWithNoCase(path, ".tsv")) {
        m_Review.LoadTsvFile(path);
    } else {
        // Any other ending, or none, is taken as a Tarheel file, since those have no fixed ending.
        m_Review.LoadTarheelFile(path);
    }
}

// A file that fails to open is reported and the rest is still applied, so the settings then act on
// whatever data are in place.
void ReviewSession::ApplyState(const SessionState& state, int itemsRead, const std::string& folder)
{
    // Items count from 1 in stored order, and a setting is applied only if reading got that far.
    // With itemsRead at 8, the background (6) is restored but the switch that removes it (9) keeps
    // its present value.
    const auto has = [itemsRead](int item) { return itemsRead >= item; };
    OfflineReview& review = m_Playback.GetOfflineReview();
    if (has(1) && !state.dataFile.empty())
        OpenDataFile(SessionFile::Resolve(state.dataFile, folder));
    if (has(2) && !state.videoFile.empty()) {
        const std::string path = SessionFile::Resolve(state.videoFile, folder);
        if (!m_Host.OpenVideoFile(path))
            m_Dialogs.ShowMessage("Unable to open video file:  " + FromUtf8(path));
    }
    if (has(3)) {
        int size = 0;
        {
            // The size is read only now because opening the data file above may have resized the
            // ring.
            rzMutexLocker lock(m_Processor.GetLock());
            size = m_Processor.GetRing().GetSize();
        }
        m_Host.ShowRingSize(state.ringSize, review.HasOpenFile());
        // A ring of the same size keeps the sweeps of a text file just loaded.
        if (size != state.ringSize)
            m_Playback.ResizeRing(state.ringSize);
    }
    if (has(5)) {
        m_Playback.SetStartTime(rzHighTime(state.startSeconds, state.startFraction));
        m_Host.ShowCurrentReviewTime(m_Playback.GetStartTime());
    }
    if (has(6)) {
        ComplexArray background;
        for (float v : state.background)
            background.AppendReal(v);
        m_Processor.SetBackground(background);
    }
    if (has(9))
        m_Processor.SetRemoveBackground(state.removeBackground != 0);
    if (has(14))
        m_Processor.SetAverageCount(state.averageCount);
    if (has(15))
        m_Processor.SetMedianWidth(state.medianWidth);
    if (has(18)) {
        m_Processor.SetTracePotential(state.voltageLine);
        rzMutexLocker lock(m_Processor.GetLock());
        m_Processor.RefreshTimePlot();
    }
    if (has(20)) {
        rzMutexLocker lock(m_Processor.GetLock());
        // A time line stored as NaN or infinite puts the cursor at 0.
        m_Processor.SetTimeCursor(std::isfinite(state.timeLine) ? state.timeLine : 0.0);
        m_Processor.ShowVoltammogramAtCursor();
    }
    // Comes after the ring size, review time, background and filters, so the sweeps are read for
    // the restored ring from the restored time. Text and Tarheel files leave no open recording,
    // and their sweeps stay as loaded.
    if (has(26) && review.HasOpenFile()) {
        review.SetReviewTime(m_Playback.GetStartTime());
        review.LoadSweepsFromFile();
    }
    // The trace has to be set after the data file is opened, because closing the previous
    // experiment clears it.
    if (has(34)) {
        ComplexArray times;
        ComplexArray currents;
        for (float v : state.traceX)
            times.AppendReal(v);
        for (float v : state.traceY)
            currents.AppendReal(v);
        review.SetFileTrace(times, currents);
    }
    m_Host.ApplyViewState(state, itemsRead);
}

bool ReviewSession::LoadSession(const std::string& chosen)
{
    // Refused before the file dialog appears, so nobody picks a file for nothing.
    if (m_Dialogs.RefuseWhileRecording() || m_Dialogs.RefuseSessionWhileRunning())
        return false;
    const std::string path =
        chosen.empty() ? m_Dialogs.AskForFile(SessionFile::kLoadTitle, SessionFile::kDefaultFile,
                                              SessionFile::kFilter, false, false)
                       : chosen;
    if (path.empty())
        return false;
    SessionState state;
    SessionFile::ReadResult result;
    std::string error;
    if (!SessionFile::Read(path, state, result, &error)) {
        m_Dialogs.ShowMessage(ReviewDialogs::WithReason(
            "Unable to open the session file:  " + FromUtf8(path), error));
        return false;
    }
    // Relative names in the file and in later dialogs resolve against its folder.
    const std::string folder = FolderOf(path);
    // The folder must be worked out before this call: a relative path such as "runs/a" would
    // otherwise be resolved inside "runs" a second time.
    wxSetWorkingDirectory(FromUtf8(folder));
    {
        // Its data file and video are opened and every view rebuilt: seconds of work.
        wxBusyCursor busy;
        ApplyState(state, result.itemsRead, folder);
    }
    // Messages wait until the busy cursor's block has ended. A damaged file has already been
    // applied in part by now.
    if (!result.Complete()) {
        m_Dialogs.ShowMessage(
            wxString::Format("The session file is damaged (%s): only the settings before that were "
                             "restored.\n%s",
                             FromUtf8(result.problem), FromUtf8(path)));
    } else if (result.extraBytes != 0) {
        m_Dialogs.ShowMessage(wxString::Format(
            "The session file holds %llu bytes more than this program writes (another "
            "version?); they were ignored.\n%s",
            static_cast<unsigned long long>(result.extraBytes), FromUtf8(path)));
    }
    // False here can also mean a partial restore, not only that nothing changed; surplus bytes
    // alone still count as success.
    return result.Complete();
}
