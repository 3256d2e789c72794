// The typed-variable grid in a real frame: edits go through the cell editors
// and the buttons, and the parameter set is checked afterwards.
#include "core/CoreParameters.h"
#include "core/CoreVariable.h"
#include "core/DataStream.h"
#include "core/DataStreamController.h"
#include "core/rzMutex.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"
#include "widgets/CoreParametersGrid.h"
#include "widgets/DataStreamControllerPanel.h"
#include "widgets/DataStreamPanelGenerator.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// Gives each test its own frame with a vertical sizer. A test adds a grid through Show, works it
// through Press and EditCell, and reads the outcome from the cells or from the parameter set.
// Windows belong to the frame. Locals of a test body die before TearDown, so a grid left in the
// frame there outlives its CoreParameters and must not reach for it while being destroyed.
class GridWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(20, 20), wxSize(700, 400));
        sizer = new wxBoxSizer(wxVERTICAL);
        // The frame owns the sizer from here on, so the fixture keeps a bare pointer and never
        // deletes it.
        frame->SetSizer(sizer);
    }
    void TearDown() override
    {
        // Destroy on a top-level window only schedules the deletion. The events are pumped so that
        // it can happen before the next test builds its frame.
        frame->Destroy();
        fscv::test::PumpEvents();
    }

    // Puts a grid on the given set, which may be null, and shows the frame. The frame owns the
    // returned grid. The check is an EXPECT because ASSERT cannot return from a function with a
    // result.
    CoreParametersGrid* Show(CoreParameters* set)
    {
        auto* grid = new CoreParametersGrid(frame, set);
        sizer->Add(grid, 1, wxEXPAND);
        frame->Layout();
        EXPECT_TRUE(fscv::test::ShowAndWait(frame));
        return grid;
    }

    // Presses a button as the user would: a click event from the button itself.
    static void Press(wxWindow* grid, int id)
    {
        // The cast gives null both for a missing window and for one that is no button, so one
        // check covers both. A failed ASSERT leaves only this helper; the test itself goes on.
        auto* button = wxDynamicCast(grid->FindWindow(id), wxButton);
        ASSERT_NE(nullptr, button);
        wxCommandEvent click(wxEVT_BUTTON, id);
        // A hand-made event has no source until one is set. Sent through the button, it travels up
        // to the parents as a real click does, so a handler bound on the grid is reached too.
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        fscv::test::PumpEvents();
    }

    // Opens the cell's editor, lets the test work its control, then closes it.
    template <typename Control, typename Edit>
    static void EditCell(wxGrid* grid, int row, Edit edit)
    {
        // EnableCellEditControl opens the editor at the grid cursor, so the cursor has to be on
        // the wanted cell first.
        grid->SetGridCursor(row, CoreParametersGrid::kNewValue);
        grid->EnableCellEditControl();
        fscv::test::PumpEvents();
        ASSERT_TRUE(grid->IsCellEditControlShown());
        wxGridCellEditor* editor = grid->GetCellEditor(row, CoreParametersGrid::kNewValue);
        // The cast also checks the kind of editor: a row whose editor uses another control than
        // the one the test names gives null and fails below.
        auto* control = dynamic_cast<Control*>(editor->GetControl());
        // GetCellEditor hands out a counted reference, which must be released. The control stays
        // usable because the grid still holds the editor.
        editor->DecRef();
        ASSERT_NE(nullptr, control);
        edit(control);
        // Closing the editor is what moves the control's value into the cell. The variable itself
        // changes only on Commit.
        grid->DisableCellEditControl();
        fscv::test::PumpEvents();
    }

    static wxString Cell(CoreParametersGrid* grid, int row, int column)
    {
        return grid->GetGrid()->GetCellValue(row, column);
    }

    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;
};

// The name must be one from the parsed layout. The reference is to the set's own variable, so a
// change made through it is what the grid shows after a refresh.
CoreVariable& Variable(CoreParameters& set, const char* name)
{
    CoreVariable* variable = set.Find(name);
    EXPECT_NE(nullptr, variable) << name;
    return *variable;
}

} // namespace

TEST_F(GridWindowTest, RowsShowEachVariableAndTheRangeEditorHoldsItsType)
{
    CoreParameters set;
    ASSERT_TRUE(set.ParseLayout("uint16 dac_start;uint16 dac_end;uint8 dac_step"));
    Variable(set, "dac_end").FromString("1000");
    CoreParametersGrid* grid = Show(&set);

    ASSERT_EQ(3, grid->GetGrid()->GetNumberRows());
    EXPECT_EQ("dac_start", Cell(grid, 0, CoreParametersGrid::kName));
    EXPECT_EQ("uint16", Cell(grid, 1, CoreParametersGrid::kType));
    EXPECT_EQ("uint8", Cell(grid, 2, CoreParametersGrid::kType));
    EXPECT_EQ("1000", Cell(grid, 1, CoreParametersGrid::kCurrentValue));
    EXPECT_EQ("1000", Cell(grid, 1, CoreParametersGrid::kNewValue));
    EXPECT_TRUE(grid->GetGrid()->IsReadOnly(0, CoreParametersGrid::kCurrentValue));
    EXPECT_FALSE(grid->GetGrid()->IsReadOnly(0, CoreParametersGrid::kNewValue));
    EXPECT_EQ("New Value", grid->GetGrid()->GetColLabelValue(CoreParametersGrid::kNewValue));

    // The uint8 editor keeps the entry within 0 to 255.
    EditCell<wxSpinCtrl>(grid->GetGrid(), 2, [](wxSpinCtrl* spin) {
        // SetValue limits the number to the control's range instead of refusing it, so 300 becomes
        // 255. The checks below follow that 255 into the New Value cell, then through Commit into
        // the variable and the current value.
        spin->SetValue(300);
        EXPECT_EQ(255, spin->GetValue());
    });
    EXPECT_EQ("255", Cell(grid, 2, CoreParametersGrid::kNewValue));
    EXPECT_EQ("0", Variable(set, "dac_step").ToString()) << "nothing is written before Commit";

    Press(grid, CoreParametersGrid::ID_COMMIT);
    EXPECT_EQ("255", Variable(set, "dac_step").ToString());
    EXPECT_EQ("255", Cell(grid, 2, CoreParametersGrid::kCurrentValue));
}

TEST_F(GridWindowTest, CommitWritesEditsAndRevertRestoresTheCurrentValues)
{
    CoreParameters set;
    ASSERT_TRUE(set.ParseLayout("uint16 dac_start;sint16 offset;string label"));
    CoreParametersGrid* grid = Show(&set);
    wxGrid* table = grid->GetGrid();

    // SetCellValue writes the cell text without opening an editor. That lets the test enter text a
    // numeric editor would not take, such as "twelve" further down.
    table->SetCellValue(0, CoreParametersGrid::kNewValue, "1234");
    table->SetCellValue(2, CoreParametersGrid::kNewValue, "carbon fibre");
    Press(grid, CoreParametersGrid::ID_COMMIT);
    EXPECT_EQ("1234", Variable(set, "dac_start").ToString());
    EXPECT_EQ("carbon fibre", Variable(set, "label").ToString());
    EXPECT_EQ("1234", Cell(grid, 0, CoreParametersGrid::kCurrentValue));

    // Text that does not convert leaves the variable as it was.
    table->SetCellValue(1, CoreParametersGrid::kNewValue, "twelve");
    table->SetCellValue(0, CoreParametersGrid::kNewValue, "999");
    // Revert drops both pending texts, the valid 999 and the unusable "twelve", and fills New
    // Value from the variables again: 1234 and 0.
    Press(grid, CoreParametersGrid::ID_REVERT);
    EXPECT_EQ("1234", Cell(grid, 0, CoreParametersGrid::kNewValue));
    EXPECT_EQ("0", Cell(grid, 1, CoreParametersGrid::kNewValue));
    EXPECT_EQ("1234", Variable(set, "dac_start").ToString());

    table->SetCellValue(1, CoreParametersGrid::kNewValue, "twelve");
    Press(grid, CoreParametersGrid::ID_COMMIT);
    EXPECT_EQ("0", Variable(set, "offset").ToString());
    EXPECT_EQ("0", Cell(grid, 1, CoreParametersGrid::kCurrentValue));

    // Values changed elsewhere show after a refresh; pending edits stay.
    Variable(set, "offset").FromString("-7");
    // Row 0 now holds three different things to keep apart: the variable and its current value are
    // 1234, while the pending text is 42. The refresh may replace only the current column.
    table->SetCellValue(0, CoreParametersGrid::kNewValue, "42");
    grid->RefreshCurrentValues();
    EXPECT_EQ("-7", Cell(grid, 1, CoreParametersGrid::kCurrentValue));
    EXPECT_EQ("42", Cell(grid, 0, CoreParametersGrid::kNewValue));
}

TEST_F(GridWindowTest, CommitWithoutEditsKeepsFullPrecision)
{
    CoreParameters set;
    ASSERT_TRUE(set.ParseLayout("double gain;float scale"));
    double gain = 0.123456789;
    // SetData takes the raw double, so the variable starts with all its digits and has not been
    // through any text.
    ASSERT_TRUE(Variable(set, "gain").SetData(&gain));
    CoreParametersGrid* grid = Show(&set);

    // Cell text can be shorter than the value: with six decimals, 0.123456789 would come back as
    // 0.1234568. Commit must therefore leave rows alone that nobody edited.
    Press(grid, CoreParametersGrid::ID_COMMIT);
    EXPECT_EQ(0.123456789, *static_cast<const double*>(Variable(set, "gain").GetData()));

    // An edited row is written.
    grid->GetGrid()->SetCellValue(1, CoreParametersGrid::kNewValue, "2.5");
    Press(grid, CoreParametersGrid::ID_COMMIT);
    EXPECT_EQ(2.5f, *static_cast<const float*>(Variable(set, "scale").GetData()));
    // The untouched gain must also survive a Commit that does write another row.
    EXPECT_EQ(0.123456789, *static_cast<const double*>(Variable(set, "gain").GetData()));
}

TEST_F(GridWindowTest, BoolRowCommitsTheCheckBoxState)
{
    CoreParameters set;
    ASSERT_TRUE(set.ParseLayout("bool enabled;bool inverted"));
    Variable(set, "inverted").FromString("true");
    CoreParametersGrid* grid = Show(&set);
    EXPECT_EQ("false", Cell(grid, 0, CoreParametersGrid::kCurrentValue));
    // The two columns spell a bool differently: the current value reads "false" or "true", the New
    // Value cell holds "0" or "1" for the check box.
    EXPECT_EQ("0", Cell(grid, 0, CoreParametersGrid::kNewValue));
    EXPECT_EQ("1", Cell(grid, 1, CoreParametersGrid::kNewValue));

    // The two rows are switched in opposite directions, so an editor stuck at either state fails
    // in one of them.
    EditCell<wxCheckBox>(grid->GetGrid(), 0, [](wxCheckBox* box) {
        EXPECT_FALSE(box->GetValue()) << "a false variable starts unticked";
        box->SetValue(true);
    });
    EditCell<wxCheckBox>(grid->GetGrid(), 1, [](wxCheckBox* box) {
        EXPECT_TRUE(box->GetValue());
        box->SetValue(false);
    });
    EXPECT_EQ("1", Cell(grid, 0, CoreParametersGrid::kNewValue));
    EXPECT_EQ("0", Cell(grid, 1, CoreParametersGrid::kNewValue));
    Press(grid, CoreParametersGrid::ID_COMMIT);
    EXPECT_EQ("true", Variable(set, "enabled").ToString());
    EXPECT_EQ("false", Variable(set, "inverted").ToString());
}

TEST_F(GridWindowTest, NullSetGivesAnEmptyGridAndChangedSetsRebuildIt)
{
    CoreParametersGrid* empty = Show(nullptr);
    EXPECT_EQ(0, empty->GetGrid()->GetNumberRows());
    // With no set behind the grid, both buttons must still be harmless and leave it at zero rows.
    Press(empty, CoreParametersGrid::ID_COMMIT);
    Press(empty, CoreParametersGrid::ID_REVERT);
    EXPECT_EQ(0, empty->GetGrid()->GetNumberRows());

    CoreParameters set;
    ASSERT_TRUE(set.ParseLayout("uint8 a;uint8 b"));
    auto* grid = new CoreParametersGrid(frame, &set);
    sizer->Add(grid, 1, wxEXPAND);
    frame->Layout();
    grid->GetGrid()->SetCellValue(1, CoreParametersGrid::kNewValue, "9");

    // The owner reconfigures the set: the stale edit must not land in a new variable.
    set.Clear();
    ASSERT_TRUE(set.ParseLayout("uint8 x;uint8 y;uint8 z"));
    // The pending "9" was meant for b in row 1, where y now stands. A Commit going by row number
    // would write 9 into y; instead the grid is rebuilt from two rows to three and the edit is
    // dropped.
    Press(grid, CoreParametersGrid::ID_COMMIT);
    EXPECT_EQ(3, grid->GetGrid()->GetNumberRows());
    EXPECT_EQ("y", Cell(grid, 1, CoreParametersGrid::kName));
    EXPECT_EQ("0", Variable(set, "y").ToString());
}

TEST_F(GridWindowTest, StreamPanelsShowHeaderGridsInNotebookTabs)
{
    DataStreamController controller;
    DataStream sweeps("Voltamagrams", "nA", 10, true, 0, 1.0);
    DataStream stims("Stimulations", "unknown", 0, true, 0, 1.0);
    // These two header variables are the two rows expected in the stream's grid below.
    ASSERT_TRUE(sweeps.GetHeader().ParseLayout("uint16 samples;double gain"));
    controller.AddStream(&sweeps);
    controller.AddStream(&stims);

    {
        DataStreamPanelGenerator generator(sweeps);
        EXPECT_EQ(nullptr, generator.CreatePanel(nullptr));
        wxWindow* panel = generator.CreatePanel(frame);
        ASSERT_NE(nullptr, panel);
        EXPECT_EQ("CoreVariableGrid", panel->GetName());
        // A generator keeps one panel: asked again with the same parent it returns the same
        // window, and with another parent it moves that window there.
        EXPECT_EQ(panel, generator.CreatePanel(frame));
        EXPECT_EQ(2, generator.GetPanel()->GetGrid()->GetNumberRows());
        auto* other = new wxPanel(frame);
        EXPECT_EQ(panel, generator.CreatePanel(other));
        EXPECT_EQ(other, panel->GetParent());
        other->Destroy(); // takes the grid with it; the generator forgets it
        fscv::test::PumpEvents();
        EXPECT_EQ(nullptr, generator.GetPanel());
    }

    // The controller's panel has one tab for each stream, in the order they were added and
    // labelled with the stream's name.
    DataStreamControllerPanelGenerator generator(controller);
    wxWindow* panel = generator.CreatePanel(frame);
    sizer->Add(panel, 1, wxEXPAND);
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    EXPECT_EQ("DataStreamPanel", panel->GetName());
    EXPECT_EQ(panel, generator.CreatePanel(frame));
    wxAuiNotebook* notebook = generator.GetPanel()->GetNotebook();
    ASSERT_EQ(2u, notebook->GetPageCount());
    EXPECT_EQ("Voltamagrams", notebook->GetPageText(0));
    EXPECT_EQ("Stimulations", notebook->GetPageText(1));
    EXPECT_EQ("CoreVariableGrid", notebook->GetPage(0)->GetName());
    frame->DestroyChildren(); // the panels go before the streams
    fscv::test::PumpEvents();
}

// A busy program may not reach an idle time for long: a stream panel handed to a new
// parent in a shown window shows there at once.
TEST_F(GridWindowTest, StreamPanelsMovedToAnotherParentShowWithoutWaitingForIdleTime)
{
    DataStreamController controller;
    DataStream sweeps("Voltamagrams", "nA", 10, true, 0, 1.0);
    controller.AddStream(&sweeps);
    DataStreamPanelGenerator streamGenerator(sweeps);
    DataStreamControllerPanelGenerator controllerGenerator(controller);
    // Both kinds of generator go through the same steps; the name only tells them apart in a
    // failure message.
    const std::pair<const char*, std::function<wxWindow*(wxWindow*)>> generators[] = {
        {"stream", [&](wxWindow* parent) { return streamGenerator.CreatePanel(parent); }},
        {"controller", [&](wxWindow* parent) { return controllerGenerator.CreatePanel(parent); }},
    };
    ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    for (const auto& [name, create] : generators) {
        wxWindow* panel = create(frame);
        auto* other = new wxPanel(frame);
        // The new parent gets its place in the shown frame before the move, so the panel arrives
        // in a window that is already laid out.
        sizer->Add(other, 1, wxEXPAND);
        frame->Layout();
        ASSERT_EQ(panel, create(other)) << name;
        EXPECT_EQ(other, panel->GetParent()) << name;
        // No events may be pumped between the move and this check: that would give the toolkit the
        // idle time the panel has to do without.
        EXPECT_TRUE(fscv::test::ToolkitShows(panel)) << name;
    }
    frame->DestroyChildren(); // the panels go before the streams
    fscv::test::PumpEvents();
}

TEST_F(GridWindowTest, OpeningTheRealEditorWithoutTypingKeepsTheValue)
{
    // The real editors must not turn a value into a text that means another
    // number when the user merely passes through the cell.
    CoreParameters set;
    ASSERT_TRUE(set.ParseLayout("double tiny;uint32 big"));
    const double tiny = 1.5e-9;
    // This is above 2147483647, the largest int, and wxSpinCtrl works with int. Opening and
    // closing its editor must not cut the value down to that limit.
    const uint32_t big = 3000000000u;
    ASSERT_TRUE(Variable(set, "tiny").SetData(&tiny));
    ASSERT_TRUE(Variable(set, "big").SetData(&big));
    CoreParametersGrid* grid = Show(&set);

    // The empty edit only opens and closes the editor, as when a user passes through the cell.
    EditCell<wxTextCtrl>(grid->GetGrid(), 0, [](wxTextCtrl*) {});
    EditCell<wxSpinCtrl>(grid->GetGrid(), 1, [](wxSpinCtrl*) {});
    Press(grid, CoreParametersGrid::ID_COMMIT);
    EXPECT_DOUBLE_EQ(1.5e-9, *static_cast<const double*>(Variable(set, "tiny").GetData()));
    EXPECT_EQ(big, *static_cast<const uint32_t*>(Variable(set, "big").GetData()));
}

TEST_F(GridWindowTest, RealValuesAreEditedAsCLocaleTextWhateverTheUserLocale)
{
    CoreParameters set;
    ASSERT_TRUE(set.ParseLayout("double gain;float scale"));
    CoreParametersGrid* grid = Show(&set);
    // The name is copied because a later setlocale call may overwrite the string returned here.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // When the locale is not installed, setlocale returns null and changes nothing, so the skip
    // has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";

    EditCell<wxTextCtrl>(grid->GetGrid(), 0, [](wxTextCtrl* text) { text->ChangeValue("2.5e-3"); });
    // A comma is no decimal mark here: the edit is refused and the cell kept.
    EditCell<wxTextCtrl>(grid->GetGrid(), 1, [](wxTextCtrl* text) { text->ChangeValue("1,5"); });
    const wxString refused = Cell(grid, 1, CoreParametersGrid::kNewValue);
    Press(grid, CoreParametersGrid::ID_COMMIT);
    // The numeric locale belongs to the whole process, so it is put back before the checks and
    // cannot leak into later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());

    EXPECT_DOUBLE_EQ(2.5e-3, *static_cast<const double*>(Variable(set, "gain").GetData()));
    // This is how the cell writes zero. The refused "1,5" was taken neither as 1.5 nor as 1 cut
    // off at the comma.
    EXPECT_EQ("0.000000e+000", refused);
    EXPECT_EQ(0.0f, *static_cast<const float*>(Variable(set, "scale").GetData()));
}

TEST_F(GridWindowTest, PanelsDestroyedAfterTheirStreamsTouchNothingOfThem)
{
    // The usual shut-down order: the device (and its streams) goes before the
    // windows that show them. Run under ASan this catches any late access.
    auto controller = std::make_unique<DataStreamController>();
    auto stream = std::make_unique<DataStream>("Voltamagrams", "nA", 10, true, 0, 1.0);
    ASSERT_TRUE(stream->GetHeader().ParseLayout("uint16 samples;double gain"));
    controller->AddStream(stream.get());
    auto generator = std::make_unique<DataStreamControllerPanelGenerator>(*controller);
    wxWindow* panel = generator->CreatePanel(frame);
    auto* notebookGrid =
        wxDynamicCast(generator->GetPanel()->GetNotebook()->GetPage(0), CoreParametersGrid);
    ASSERT_NE(nullptr, notebookGrid);
    EXPECT_EQ(2, notebookGrid->GetGrid()->GetNumberRows());

    // A second grid stands outside any generator, with a set and a lock of its own. The grid owns
    // neither; the test deletes both while the grid still exists.
    auto* lone = new CoreParameters;
    auto* loneLock = new rzMutex;
    ASSERT_TRUE(lone->ParseLayout("uint8 a"));
    auto* loneGrid = new CoreParametersGrid(frame, lone);
    loneGrid->SetLock(loneLock);

    // The generator goes first because it was built on the controller. After these five deletions
    // both windows are still alive with nothing behind them, and only then are they destroyed.
    generator.reset();
    stream.reset();
    controller.reset();
    delete lone;
    delete loneLock;
    panel->Destroy();
    loneGrid->Destroy();
    // Events still queued for the windows get their turn here, so a late access from one of them
    // would show as well.
    fscv::test::PumpEvents();
}

TEST_F(GridWindowTest, ColumnsFitTheirContentOnceRowsArrive)
{
    CoreParameters set;
    ASSERT_TRUE(set.ParseLayout("uint32 sweep_sample_rate_in_hertz;double electrode_gain"));
    Variable(set, "sweep_sample_rate_in_hertz").SetDescription("Samples per second of each sweep");
    Variable(set, "electrode_gain").FromString("38500000.125");
    CoreParametersGrid* grid = Show(&set);
    fscv::test::SaveWindowPng(frame, "core_parameters_grid");
    wxGrid* cells = grid->GetGrid();
    for (int column = 0; column < CoreParametersGrid::kColumnCount; ++column)
        for (int row = 0; row < cells->GetNumberRows(); ++row) {
            const wxString text = cells->GetCellValue(row, column);
            // The column must be strictly wider than its text. The long name, description and
            // number set above make a column left at a fixed default width likely to fail.
            EXPECT_GT(cells->GetColSize(column), fscv::test::TextWidth(cells, text))
                << row << "," << column << " " << text;
        }

    wxWindow* commit = grid->FindWindow(CoreParametersGrid::ID_COMMIT);
    wxWindow* revert = grid->FindWindow(CoreParametersGrid::ID_REVERT);
    EXPECT_GE(fscv::test::GapBetween(commit, revert), 6);
    // The button needs room for its label plus 16 pixels, 8 on each side when the text is centred.
    EXPECT_GE(commit->GetSize().x, fscv::test::TextWidth(commit, "Commit") + 16);
}
