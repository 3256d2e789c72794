/*
 * Places annotations at the time where a plot's menu was opened, stores them in the experiment
 * database and feeds the stored ones to both plots' annotation groups. An add command runs from
 * MenuTime through the dialog in EditAndAddAnnotation to StoreAnnotation, which ends in
 * ReloadAnnotations. The reload fills m_Annotations for the range last given to SetRange, and the
 * next and previous commands search that same array. Databases and window moves go through m_Host,
 * which SetHost never leaves null.
 */
#include "app/mainwindow/AnnotationsSide.h"

#include "app/AnnotationDialog.h"
#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "storage/database/ExperimentAnnotationTable.h"
#include "storage/database/ExperimentDatabase.h"
#include "widgets/UserMessages.h"

#include <wx/msgdlg.h>

namespace {

// Annotations made in the main window belong to every channel.
constexpr int32_t kAllChannels = -1;

} // namespace

AnnotationsSide::AnnotationsSide(SweepViews& views) : m_Views(views) {}

void AnnotationsSide::RegisterCommands(CommandDispatcher& dispatcher)
{
    // Also true with no database open, as long as the host gives no reason against making one.
    const auto hasDatabase = [this] { return WhyNotAnnotatable().empty(); };
    dispatcher.Route(
        ID_AddAnnotationColorPlot,
        [this](wxCommandEvent&) {
            if (kgl_wxTimePlot* plot = m_Views.GetIntensityPlot())
                EditAndAddAnnotation(MenuTime(*plot));
        },
        hasDatabase);
    dispatcher.Route(
        ID_AddAnnotationTimePlot,
        [this](wxCommandEvent&) {
            if (kgl_wxXYPlot* plot = m_Views.GetCurrentPlot())
                EditAndAddAnnotation(MenuTime(*plot));
        },
        hasDatabase);
    dispatcher.Route(ID_NextAnnotation, [this](wxCommandEvent&) { GotoNextAnnotation(); });
    dispatcher.Route(ID_PreviousAnnotation, [this](wxCommandEvent&) { GotoPreviousAnnotation(); });
}

rzHighTime AnnotationsSide::MenuTime(kgl_wxPlotBase& plot) const
{
    double seconds = 0.0;
    double value = 0.0;
    // Only the horizontal position matters; value is filled because the conversion returns both
    // coordinates.
    plot.canvas->viewport.ScreenToWorld(plot.canvas->contextMenuX, plot.canvas->contextMenuY,
                                        &seconds, &value);
    const rzHighTime start = m_Host->GetStartTime();
    return start + rzHighTime::FromSeconds(seconds);
}

ExperimentDatabase* AnnotationsSide::OpenDatabase() const
{
    // A closed database counts as none, so callers need just the null test.
    ExperimentDatabase* database = m_Host->GetAnnotationDatabase();
    return database != nullptr && database->IsOpen() ? database : nullptr;
}

wxString AnnotationsSide::WhyNotAnnotatable() const
{
    if (OpenDatabase() != nullptr)
        return wxString();
    return m_Host->WhyNoCompanionDatabase();
}

void AnnotationsSide::EditAndAddAnnotation(const rzHighTime& time)
{
    if (m_Dialog == nullptr)
        return;
    const wxString whyNot = WhyNotAnnotatable();
    if (!whyNot.empty()) {
        ShowUserMessage(wxString::Format("An annotation cannot be stored here: %s.", whyNot),
                        "Annotation", wxOK | wxICON_WARNING, m_Parent);
        return;
    }
    // These stay at zero and false when no database is open yet. The same pair goes into
    // SetAnnotation and GetAnnotationTime, so the time is read back under the settings it was
    // shown with.
    int8_t zone = 0;
    bool daylightSaving = false;
    if (ExperimentDatabase* database = OpenDatabase()) {
        const ExperimentInformationRecord info = database->GetExperimentInformation();
        zone = info.m_TimeZone;
        daylightSaving = info.m_IsDst != 0;
    }
    m_Dialog->SetAnnotation(zone, daylightSaving, time);
    if (m_Dialog->ShowModal() != AnnotationDialog::ID_OK)
        return;
    // The companion database is made only after OK, so a cancelled dialog creates none.
    if (OpenDatabase() == nullptr) {
        wxString error;
        if (m_Host->MakeCompanionDatabase(&error) == nullptr) {
            // The dialog keeps the comment for the next try.
            ShowUserMessage(wxString::Format("The annotation was not stored: %s.", error),
                            "Annotation", wxOK | wxICON_ERROR, m_Parent);
            return;
        }
    }
    // StoreAnnotation looks the database up again, so after MakeCompanionDatabase the host must
    // return the new one, open, from GetAnnotationDatabase.
    StoreAnnotation(m_Dialog->GetAnnotationTime(zone, daylightSaving), m_Dialog->GetComment());
}

bool AnnotationsSide::StoreAnnotation(const rzHighTime& time, const wxString& comment)
{
    ExperimentDatabase* database = OpenDatabase();
    // Without this check an annotation made while no experiment is open would vanish unnoticed.
    if (database == nullptr) {
        ShowUserMessage("The annotation was not stored: no experiment is open.", "Annotation",
                        wxOK | wxICON_WARNING, m_Parent);
        return false;
    }
    // Both time arguments get the same moment.
    const ExperimentAnnotationRecord record(comment, kAllChannels,
                                            ExperimentAnnotationRecord::kAssignNextId, time, time);
    if (!database->GetAnnotationTable().Insert(record)) {
        ShowUserMessage("The annotation could not be stored in the experiment database.",
                        "Annotation", wxOK | wxICON_ERROR, m_Parent);
        return false;
    }
    ReloadAnnotations();
    return true;
}

void AnnotationsSide::SetRange(const rzHighTime& start, const rzHighTime& end)
{
    m_RangeStart = start;
    m_RangeEnd = end;
    ReloadAnnotations();
}

void AnnotationsSide::ReloadAnnotations()
{
    kglExperimentAnnotationGroup& intensity = m_Views.GetIntensityAnnotations();
    kglExperimentAnnotationGroup& current = m_Views.GetCurrentAnnotations();
    // Cleared before the lookup, so that without an open database both plots and the array end up
    // empty instead of keeping the previous experiment's annotations.
    intensity.Clear();
    current.Clear();
    m_Annotations.Empty();
    ExperimentDatabase* database = m_Host->GetAnnotationDatabase();
    if (database != nullptr && database->IsOpen())
        m_Annotations = database->GetAnnotations(m_RangeStart, m_RangeEnd);
    for (size_t i = 0; i < m_Annotations.GetCount(); ++i) {
        intensity.AddAnnotation(m_Annotations[i]);
        current.AddAnnotation(m_Annotations[i]);
    }
    m_Views.RequestRepaint(SweepViewHost::kColourCanvas | SweepViewHost::kTimePlot);
    m_Views.RepaintViews();
}

double AnnotationsSide::HalfWindowSeconds() const
{
    SweepProcessor& processor = m_Views.GetProcessor();
    // Held while ring size and sweep period are read, so both belong to the same state. It is
    // released on return, before MoveTo calls the host. With 600 slots and 0.1 s per sweep the
    // result is 30 s.
    rzMutexLocker lock(processor.GetLock());
    return processor.GetRing().GetSize() * processor.GetSweepPeriod() * 0.5;
}

void AnnotationsSide::MoveTo(const rzHighTime& middle)
{
    // With a half window of 30 s, a middle of 12:00:00 gives a start of 11:59:30.
    const rzHighTime start = middle - rzHighTime::FromSeconds(HalfWindowSeconds());
    m_Host->ShowSweepsFrom(start);
}

bool AnnotationsSide::GotoNextAnnotation()
{
    const rzHighTime start = m_Host->GetStartTime();
    const rzHighTime middle = start + rzHighTime::FromSeconds(HalfWindowSeconds());
    // The first match is the nearest one only while the array is in ascending start time. The
    // strict comparison passes over an annotation exactly at the middle, so repeated commands move
    // on.
    for (size_t i = 0; i < m_Annotations.GetCount(); ++i) {
        if (m_Annotations[i].GetStartTime() > middle) {
            MoveTo(m_Annotations[i].GetStartTime());
            return true;
        }
    }
    return false;
}

bool AnnotationsSide::GotoPreviousAnnotation()
{
    const rzHighTime start = m_Host->GetStartTime();
    const rzHighTime middle = start + rzHighTime::FromSeconds(HalfWindowSeconds());
    // Counts down from the last annotation to find the nearest earlier one. The test comes before
    // the decrement, so a count of 3 visits 2, 1, 0 and an empty array is never indexed, although
    // size_t cannot go below zero.
    for (size_t i = m_Annotations.GetCount(); i-- > 0;) {
        if (m_Annotations[i].GetStartTime() < middle) {
            MoveTo(m_Annotations[i].GetStartTime());
            return true;
        }
    }
    return false;
}
