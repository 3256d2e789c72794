/*
 * Links the open data file, the offline review and the window. The review does the loading,
 * plotting and exporting; this class gives it the file and the time, asks for paths, and shows
 * progress and results. It is also the review's host, so what the review reports comes back here
 * and is passed on to the window's host. The time line's position is kept in m_StartTime, which
 * both scrolling and loading use. A file has to be set before sweeps can be loaded or the file's
 * trace made.
 */
#include "app/mainwindow/ReviewPlayback.h"

#include "app/mainwindow/ReviewDialogs.h"
#include "app/mainwindow/ReviewSide.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "voltammetry/SweepProcessor.h"

#include <algorithm>

ReviewPlayback::ReviewPlayback(ReviewDialogs& dialogs, SweepProcessor& processor,
                               ReviewSideHost& host)
    : m_Dialogs(dialogs),
      m_Processor(processor),
      m_Host(host),
      m_Review(processor)
{
    m_Review.SetHost(this);
}

ReviewPlayback::~ReviewPlayback()
{
    // The review holds a pointer to this object, so it is detached before the file is taken away:
    // nothing that step triggers can then call back into an object being destroyed. The file
    // itself is neither closed nor deleted here.
    m_Review.SetHost(nullptr);
    m_Review.SetFile(nullptr);
}

void ReviewPlayback::SetFile(FSCV_BinaryFile* file)
{
    m_File = file;
    m_Review.SetFile(file);
}

void ReviewPlayback::ResizeRing(int slots)
{
    // The host gets the first chance to resize; the processor is set directly only when the host
    // returns false.
    if (!m_Host.ResizeRing(slots))
        m_Processor.SetSweepCount(slots);
}

bool ReviewPlayback::LoadSweepsFromFile(bool autoscale)
{
    if (!m_Review.HasOpenFile())
        return false;
    // The load call takes no time of its own, so the position has to be set first.
    m_Review.SetReviewTime(m_StartTime);
    m_Review.LoadSweepsFromFile(autoscale);
    return true;
}

void ReviewPlayback::OnTimeDisplayScroll(const rzHighTime& time)
{
    // A repeated position would only reload the same sweeps. LoadSweepsFromFile has no such check
    // and reloads at an unchanged time too.
    if (time == m_StartTime)
        return;
    m_StartTime = time;
    m_Review.SetReviewTime(time);
    m_Review.LoadSweepsFromFile();
}

void ReviewPlayback::OnReviewTimeOrigin(const rzHighTime& origin)
{
    m_Host.SetAnnotationTimeOrigin(origin);
}

void ReviewPlayback::OnSweepsLoaded(const rzHighTime& /*fileStart*/)
{
    // The reprocessed ring shows the sweep at the processor's cursor, which need not be
    // where the time line stands (a ring resized, a live run before).
    m_Host.ShowSweepAtTimeLine(-1);
}

void ReviewPlayback::OnFileTraceReady()
{
    m_Host.OnFileTraceReady(m_Review.GetTraceTimes(), m_Review.GetTraceCurrents());
}

bool ReviewPlayback::GenerateTimeCurrentPlot()
{
    if (!m_Review.HasOpenFile()) {
        m_Dialogs.ShowMessage(OfflineReview::kNoFileMessage);
        return false;
    }
    wxString message;
    bool ok = false;
    {
        // The count is unsigned 32-bit but the maximum is an int, so it is capped at 2^30: a count
        // of 3,000,000,000 gives 1,073,741,824 rather than a negative number. The enclosing block
        // destroys the progress before a failure message is shown.
        auto progress =
            m_Dialogs.MakeProgress(OfflineReview::kProgressTitle, OfflineReview::kProgressMessage,
                                   int(std::min<uint32_t>(m_File->GetRecordCount(), 1u << 30)));
        ok = m_Review.GenerateTimeCurrentPlot(progress.get(), &message);
    }
    if (!ok)
        m_Dialogs.ShowMessage(message);
    return ok;
}

// Shared course of the three exports, which differ only in the member function passed as write and
// in the words of the status note.
bool ReviewPlayback::RunExport(const std::string& chosen,
                               bool (OfflineReview::*write)(const std::string&, ReviewProgress*,
                                                            std::string*),
                               const wxString& what)
{
    // A path given by the caller skips the dialog and, with it, the overwrite question.
    const std::string path =
        chosen.empty()
            ? m_Dialogs.AskForFile(OfflineReview::kSaveDialogTitle, OfflineReview::kSaveDefaultFile,
                                   OfflineReview::kSaveFilter, true, true)
            : chosen;
    if (path.empty())
        return false;
    std::string error;
    bool ok = false;
    {
        auto progress = m_Dialogs.MakeProgress(OfflineReview::kProgressTitle,
                                               OfflineReview::kProgressMessage, 1);
        // Calls the chosen export on m_Review; a failure's reason comes back in error, which
        // decides below whether a message is shown.
        ok = (m_Review.*write)(path, progress.get(), &error);
    }
    // A cancelled export says nothing: the user asked for it.
    if (!ok && !error.empty())
        m_Dialogs.ShowMessage(ReviewDialogs::WithReason(
            "Unable to save data file:  " + ReviewDialogs::FromUtf8(path), error));
    if (ok)
        m_Dialogs.ShowStatusNote(what + " to " + ReviewDialogs::FromUtf8(path));
    return ok;
}

bool ReviewPlayback::SaveTimeCurrentToTsv(const std::string& path)
{
    if (!m_Review.HasOpenFile()) {
        m_Dialogs.ShowMessage(OfflineReview::kNoFileMessage);
        return false;
    }
    // Refused before the file dialog: an empty export would only look like data.
    if (m_Review.GetTraceTimes().GetCount() == 0) {
        m_Dialogs.ShowMessage(OfflineReview::kNoTraceMessage);
        return false;
    }
    return RunExport(path, &OfflineReview::SaveTimeCurrentToTsv,
                     "Saved the file's time-versus-current trace");
}

bool ReviewPlayback::SaveVoltammogramToTsv(const std::string& path)
{
    return RunExport(path, &OfflineReview::SaveVoltammogramToTsv, "Saved the voltammogram");
}

bool ReviewPlayback::SaveTimePlotToTsv(const std::string& path)
{
    return RunExport(path, &OfflineReview::SaveTimePlotToTsv,
                     "Saved the current-versus-time trace");
}
