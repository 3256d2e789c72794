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

class AnnotationDialog;
class CommandDispatcher;
class ExperimentDatabase;
class SweepViews;
class kgl_wxPlotBase;
class wxWindow;

// What the annotations ask of the rest of the window. GUI thread only; the defaults
// have no experiment open and none to make.
class AnnotationsSideHost
{
public:
    virtual ~AnnotationsSideHost() = default;
    // The experiment database annotations go to (null when none is open).
    virtual ExperimentDatabase* GetAnnotationDatabase() { return nullptr; }
    // When no database is open: why none can be made for the data shown (empty: one
    // can), and making it (null, with the reason, when that fails).
    virtual wxString WhyNoCompanionDatabase() const { return "no experiment is open"; }
    virtual ExperimentDatabase* MakeCompanionDatabase(wxString* error)
    {
        *error = WhyNoCompanionDatabase();
        return nullptr;
    }
    // The time of the first slot shown (plot seconds count from it).
    virtual rzHighTime GetStartTime() const { return rzHighTime(); }
    // Shows the sweeps from this start time (the review's time display).
    virtual void ShowSweepsFrom(const rzHighTime& /*start*/) {}
};

class AnnotationsSide
{
public:
    explicit AnnotationsSide(SweepViews& views);
    AnnotationsSide(const AnnotationsSide&) = delete;
    AnnotationsSide& operator=(const AnnotationsSide&) = delete;

    // Null goes back to the empty host.
    void SetHost(AnnotationsSideHost* host) { m_Host = host != nullptr ? host : &m_NoHost; }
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
    AnnotationsSideHost m_NoHost;
    AnnotationsSideHost* m_Host = &m_NoHost;
    AnnotationDialog* m_Dialog = nullptr;
    wxWindow* m_Parent = nullptr;
    ExperimentAnnotationRecordArray m_Annotations;
    rzHighTime m_RangeStart;
    rzHighTime m_RangeEnd;
};
