#pragma once
// AnnotationsSide: experiment annotations of the main window. Added from the
// colour plot's or the current plot's menu at the pointer's time (through the
// annotation dialog), stored in the experiment database that is open (the
// recording's or the reviewed file's), drawn by both time plots' annotation
// groups and stepped through with "Next Annotation" / "Previous Annotation".
// A reviewed file without a database gets one at its first annotation; when
// none can be made the user is told why before the dialog opens, so nothing
// typed is ever thrown away.
//
// GUI thread only.

#include "core/rzHighTime.h"
#include "storage/files/ExperimentRecords.h"

#include <wx/string.h>

#include <functional>

class AnnotationDialog;
class CommandDispatcher;
class ExperimentDatabase;
class SweepViews;
class kgl_wxPlotBase;
class wxWindow;

class AnnotationsSide
{
public:
    explicit AnnotationsSide(SweepViews& views);
    AnnotationsSide(const AnnotationsSide&) = delete;
    AnnotationsSide& operator=(const AnnotationsSide&) = delete;

    // The experiment database annotations go to (null when none is open).
    void SetDatabaseSource(std::function<ExperimentDatabase*()> source)
    {
        m_DatabaseSource = std::move(source);
    }
    // The time of the first slot shown (plot seconds count from it).
    void SetStartTimeSource(std::function<rzHighTime()> source)
    {
        m_StartTimeSource = std::move(source);
    }
    // Shows the sweeps from this start time (the review's time display).
    void SetNavigator(std::function<void(const rzHighTime&)> moveTo)
    {
        m_MoveTo = std::move(moveTo);
    }
    // When no database is open: why none can be made for the data shown (empty: one
    // can), and making it (null, with the reason, when that fails). Without these,
    // annotating needs an open database.
    struct CompanionDatabase
    {
        std::function<wxString()> whyNot;
        std::function<ExperimentDatabase*(wxString* error)> make;
    };
    void SetCompanionDatabase(CompanionDatabase companion) { m_Companion = std::move(companion); }
    void SetDialog(AnnotationDialog* dialog) { m_Dialog = dialog; }
    void SetParent(wxWindow* parent) { m_Parent = parent; }

    void RegisterCommands(CommandDispatcher& dispatcher);

    // The time the plot's menu was opened at: start time + the pointer's seconds.
    rzHighTime MenuTime(kgl_wxPlotBase& plot) const;
    // The dialog preset with the time; on OK its time and comment are stored.
    // Refused with the reason, before the dialog, when there is no database to
    // store it in and none can be made.
    void EditAndAddAnnotation(const rzHighTime& time);
    // Why an annotation cannot be stored now; empty when it can.
    wxString WhyNotAnnotatable() const;
    // False (with a message) when no database is open or the insert failed.
    bool StoreAnnotation(const rzHighTime& time, const wxString& comment);
    // The annotations between the range's ends, into both plots' groups.
    void SetRange(const rzHighTime& start, const rzHighTime& end);
    void ReloadAnnotations();
    // The next (previous) annotation after (before) the middle of the shown
    // window is brought to its middle; nothing without one.
    bool GotoNextAnnotation();
    bool GotoPreviousAnnotation();

    const ExperimentAnnotationRecordArray& GetAnnotations() const { return m_Annotations; }

private:
    ExperimentDatabase* OpenDatabase() const;
    double HalfWindowSeconds() const;
    void MoveTo(const rzHighTime& middle);

    SweepViews& m_Views;
    std::function<ExperimentDatabase*()> m_DatabaseSource;
    std::function<rzHighTime()> m_StartTimeSource;
    std::function<void(const rzHighTime&)> m_MoveTo;
    CompanionDatabase m_Companion;
    AnnotationDialog* m_Dialog = nullptr;
    wxWindow* m_Parent = nullptr;
    ExperimentAnnotationRecordArray m_Annotations;
    rzHighTime m_RangeStart;
    rzHighTime m_RangeEnd;
};
