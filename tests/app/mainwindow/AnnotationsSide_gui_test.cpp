// Annotations from the plots' menus through the annotation dialog into a real
// experiment database, shown by both time plots and stepped through.

#include "app/AnnotationDialog.h"
#include "app/mainwindow/AnnotationsSide.h"
#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "storage/database/ExperimentDatabase.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/TempDir.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <functional>
#include <vector>

namespace {

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::TempDir;

// Twenty slots of 0.1 s give a window 2 s wide. The positions expected in the stepping test (2.0,
// 4.0 and -0.5) follow from half that width, so a change to either constant shifts them.
constexpr int kSlots = 20;
constexpr double kPeriod = 0.1;

// The window's part: the database while it is open, the start time, the moves, and a
// companion database when the test gives one.
class AnnotationsWindow : public ::testing::Test, public AnnotationsSideHost
{
protected:
    // Clearing m_Open makes the host report no database while m_Database itself stays created, so
    // a test can switch between the two states without touching the file.
    ExperimentDatabase* GetAnnotationDatabase() override { return m_Open ? &m_Database : nullptr; }
    wxString WhyNoCompanionDatabase() const override
    {
        // An empty std::function counts as false, so a test that sets no reason gets the base
        // class's own answer. MakeCompanionDatabase falls back in the same way.
        return m_WhyNot ? m_WhyNot() : AnnotationsSideHost::WhyNoCompanionDatabase();
    }
    ExperimentDatabase* MakeCompanionDatabase(wxString* error) override
    {
        return m_Make ? m_Make(error) : AnnotationsSideHost::MakeCompanionDatabase(error);
    }
    rzHighTime GetStartTime() const override { return m_Start; }
    void ShowSweepsFrom(const rzHighTime& start) override
    {
        // The new start is what GetStartTime returns from now on, so successive steps build on
        // each other. m_Moves keeps the whole sequence for the checks.
        m_Start = start;
        m_Moves.push_back(start);
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_Database.Create(wxString::FromUTF8(m_Dir.File("run.db3"))));
        m_Frame =
            new wxFrame(nullptr, wxID_ANY, "annotations", wxDefaultPosition, wxSize(1000, 700));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_Views = std::make_unique<SweepViews>();
        sizer->Add(m_Views->CreatePlotsNotebookPane(m_Frame), 1, wxEXPAND);
        m_Frame->SetSizer(sizer);
        // The frame is the parent and destroys the dialog with itself, which is why m_Dialog is a
        // raw pointer that TearDown never deletes.
        m_Dialog = new AnnotationDialog(m_Frame, "Annotation");
        m_Annotations = std::make_unique<AnnotationsSide>(*m_Views);
        m_Annotations->SetHost(this);
        m_Annotations->SetDialog(m_Dialog);
        m_Annotations->RegisterCommands(m_Dispatcher);
        m_Views->GetProcessor().SetSweepPeriod(kPeriod);
        ASSERT_EQ(m_Views->SetSweepCount(kSlots), kSlots);
        ASSERT_TRUE(fscv::test::ShowAndWait(m_Frame));
        // The first test turns a time into a pixel through the canvas's client size and view box,
        // so the canvas has to be on screen before a test body runs.
        ASSERT_TRUE(
            PumpUntil([this] { return m_Views->GetIntensityPlot()->canvas->IsShownOnScreen(); }));
    }

    void TearDown() override
    {
        // Destroying a top-level window is deferred in wxWidgets, so events are pumped to let it
        // really go. m_Annotations was built on *m_Views and is therefore released before it.
        m_Frame->Destroy();
        PumpEvents();
        m_Annotations.reset();
        m_Views.reset();
    }

    // The dialog is answered with this comment and OK (or Cancel).
    void AnswerDialog(const wxString& comment, int answer = AnnotationDialog::ID_OK)
    {
        // The comment and the answer are captured by value because the handler runs later, when a
        // command opens the dialog and AnswerDialog has long returned. Any dialog other than
        // m_Dialog gets wxID_NONE.
        m_Boxes.SetDialogHandler([this, comment, answer](wxDialog* dialog) {
            if (dialog != m_Dialog)
                return int(wxID_NONE);
            m_Dialog->SetSetOnExit(false);
            m_Dialog->GetCommentText()->SetValue(comment);
            return answer;
        });
    }

    double SecondsFromStart(const ExperimentAnnotationRecord& record) const
    {
        // The offset is taken from the current m_Start, which ShowSweepsFrom changes, so after a
        // move it no longer counts from the original start.
        return (record.GetStartTime() - m_Start).ToSeconds();
    }

    TempDir m_Dir;
    ExperimentDatabase m_Database;
    bool m_Open = true;
    rzHighTime m_Start = rzHighTime::FromSeconds(1.7e9);
    std::vector<rzHighTime> m_Moves;
    std::function<wxString()> m_WhyNot;
    std::function<ExperimentDatabase*(wxString* error)> m_Make;
    wxFrame* m_Frame = nullptr;
    AnnotationDialog* m_Dialog = nullptr;
    std::unique_ptr<SweepViews> m_Views;
    std::unique_ptr<AnnotationsSide> m_Annotations;
    CommandDispatcher m_Dispatcher;
    fscv::test::MessageBoxCatcher m_Boxes;
};

} // namespace

TEST_F(AnnotationsWindow, AddedFromTheColourPlotAtThePointerAndStoredInTheDatabase)
{
    kgl_wxTimePlot* colour = m_Views->GetIntensityPlot();
    kgl_wxGLCanvas* canvas = colour->canvas;
    // The menu opened over 1.5 s of the plot.
    const kglBox& box = canvas->viewport.viewBox;
    const int width = canvas->GetClientSize().x;
    ASSERT_GT(width, 0);
    // Sets the menu position directly instead of sending a right click. The time's share of the
    // view box is scaled to the client width: with a box from 0 to 2 s and 800 pixels, 1.5 s would
    // fall on pixel 600. The cast drops the fraction of a pixel.
    canvas->contextMenuX = int((1.5 - box.min.x) / (box.max.x - box.min.x) * width);
    canvas->contextMenuY = canvas->GetClientSize().y / 2;
    const double pointer = m_Annotations->MenuTime(*colour).ToSeconds() - m_Start.ToSeconds();
    // The cut to a whole pixel can move the time by up to one pixel's worth, so the tolerance
    // grows with the plot's scale. The small constant leaves room for rounding when two times near
    // 1.7e9 s are subtracted as doubles.
    EXPECT_NEAR(pointer, 1.5, 2 * canvas->viewport.unitsPerPixelX + 1e-3);

    m_Annotations->SetRange(m_Start, m_Start + rzHighTime::FromSeconds(100.0));
    AnswerDialog("drug in");
    EXPECT_TRUE(m_Dispatcher.IsEnabled(ID_AddAnnotationColorPlot));
    ASSERT_TRUE(m_Dispatcher.Dispatch(ID_AddAnnotationColorPlot));

    const ExperimentAnnotationRecordArray stored =
        m_Database.GetAnnotations(m_Start, m_Start + rzHighTime::FromSeconds(100.0));
    ASSERT_EQ(stored.GetCount(), 1u);
    EXPECT_EQ(stored[0].GetComment(), "drug in");
    // Compared with the time read back from the menu position, not with 1.5, so the pixel rounding
    // does not count here and the tolerance can be fixed.
    EXPECT_NEAR(SecondsFromStart(stored[0]), pointer, 0.01);
    // One note added from the colour plot's menu has to appear in both plots.
    EXPECT_EQ(m_Views->GetIntensityAnnotations().GetCount(), 1u);
    EXPECT_EQ(m_Views->GetCurrentAnnotations().GetCount(), 1u);

    // Cancel stores nothing.
    AnswerDialog("not this one", AnnotationDialog::ID_CANCEL);
    // Dispatch returns true even though the dialog is cancelled: it tells that the command was
    // handled, not that a note was stored. The count below shows the latter.
    ASSERT_TRUE(m_Dispatcher.Dispatch(ID_AddAnnotationTimePlot));
    EXPECT_EQ(
        m_Database.GetAnnotations(m_Start, m_Start + rzHighTime::FromSeconds(100.0)).GetCount(),
        1u);
}

TEST_F(AnnotationsWindow, WithoutAnOpenExperimentTheUserIsToldAndNothingIsKept)
{
    m_Open = false;
    EXPECT_FALSE(m_Dispatcher.IsEnabled(ID_AddAnnotationColorPlot));
    EXPECT_FALSE(m_Annotations->StoreAnnotation(m_Start, "lost"));
    EXPECT_TRUE(m_Boxes.Saw("The annotation was not stored: no experiment is open."));
}

// Without an open database the companion is asked first: a reason refuses before the
// dialog opens; a database made after OK takes the note; one that cannot be made
// after all leaves the typed comment in the dialog for the next try.
TEST_F(AnnotationsWindow, WithoutADatabaseNothingTypedIsThrownAway)
{
    m_Open = false;
    wxString whyNot = "the folder cannot be written";
    bool makes = false;
    // The lambdas hold whyNot and makes by reference, so the test moves from one stage to the next
    // by changing the locals, without installing new functions.
    m_WhyNot = [&] { return whyNot; };
    m_Make = [&](wxString* error) -> ExperimentDatabase* {
        if (!makes) {
            *error = "no room left";
            return nullptr;
        }
        // From here GetAnnotationDatabase returns the same database, as if the companion had
        // become the open experiment.
        m_Open = true;
        return &m_Database;
    };
    int dialogs = 0;
    m_Boxes.SetDialogHandler([&](wxDialog* dialog) {
        if (dialog != m_Dialog)
            return int(wxID_NONE);
        ++dialogs;
        m_Dialog->SetSetOnExit(false);
        m_Dialog->GetCommentText()->SetValue("typed once");
        return int(AnnotationDialog::ID_OK);
    });

    EXPECT_FALSE(m_Dispatcher.IsEnabled(ID_AddAnnotationColorPlot));
    // A disabled command still runs when dispatched, and that run is what shows the user the
    // reason. The dialog count of zero proves that the refusal came before any typing.
    ASSERT_TRUE(m_Dispatcher.Dispatch(ID_AddAnnotationColorPlot));
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(m_Boxes.Saw("An annotation cannot be stored here: the folder cannot be written."));

    // An empty reason means that a companion can be made, which enables the command although no
    // database is open yet.
    whyNot.clear();
    EXPECT_TRUE(m_Dispatcher.IsEnabled(ID_AddAnnotationColorPlot));
    ASSERT_TRUE(m_Dispatcher.Dispatch(ID_AddAnnotationColorPlot));
    EXPECT_EQ(dialogs, 1);
    // The text that m_Make wrote into its error argument ends up in the message.
    EXPECT_TRUE(m_Boxes.Saw("The annotation was not stored: no room left."));
    EXPECT_EQ(m_Dialog->GetCommentText()->GetValue(), "typed once");

    makes = true;
    m_Annotations->SetRange(m_Start, m_Start + rzHighTime::FromSeconds(100.0));
    ASSERT_TRUE(m_Dispatcher.Dispatch(ID_AddAnnotationColorPlot));
    ASSERT_EQ(m_Annotations->GetAnnotations().GetCount(), 1u);
    EXPECT_EQ(m_Annotations->GetAnnotations()[0].GetComment(), "typed once");
}

TEST_F(AnnotationsWindow, NextAndPreviousBringAnAnnotationToTheMiddle)
{
    const auto at = [this](double s) { return m_Start + rzHighTime::FromSeconds(s); };
    // Each move overwrites m_Start, so the original start is kept for measuring. The at() helper
    // reads m_Start when called and is used only before the first move.
    const rzHighTime origin = m_Start;
    ASSERT_TRUE(m_Annotations->StoreAnnotation(at(0.5), "a"));
    ASSERT_TRUE(m_Annotations->StoreAnnotation(at(3.0), "b"));
    ASSERT_TRUE(m_Annotations->StoreAnnotation(at(5.0), "c"));
    ASSERT_TRUE(m_Annotations->StoreAnnotation(at(50.0), "outside"));
    m_Annotations->SetRange(at(0.0), at(10.0));
    // Four notes are stored, but the one at 50 s lies beyond the 10 s range, which leaves three to
    // step through.
    ASSERT_EQ(m_Annotations->GetAnnotations().GetCount(), 3u);

    // The window is 20 slots of 0.1 s: its middle lies 1 s after the start.
    ASSERT_TRUE(m_Dispatcher.Dispatch(ID_NextAnnotation));
    ASSERT_EQ(m_Moves.size(), 1u);
    EXPECT_NEAR((m_Moves.back() - origin).ToSeconds(), 2.0, 1e-6);
    ASSERT_TRUE(m_Dispatcher.Dispatch(ID_NextAnnotation));
    EXPECT_NEAR((m_Moves.back() - origin).ToSeconds(), 4.0, 1e-6);
    // The annotation outside the queried range is not found.
    EXPECT_FALSE(m_Annotations->GotoNextAnnotation());
    // A step that finds nothing returns false and leaves the window where it was.
    EXPECT_EQ(m_Moves.size(), 2u);

    ASSERT_TRUE(m_Dispatcher.Dispatch(ID_PreviousAnnotation));
    EXPECT_NEAR((m_Moves.back() - origin).ToSeconds(), 2.0, 1e-6);
    ASSERT_TRUE(m_Annotations->GotoPreviousAnnotation());
    // Centring the note at 0.5 s needs a start of 0.5 - 1.0 = -0.5 s. The start is not held back
    // at the beginning of the range.
    EXPECT_NEAR((m_Moves.back() - origin).ToSeconds(), -0.5, 1e-6);
    EXPECT_FALSE(m_Annotations->GotoPreviousAnnotation());
}
