#include "plotting/plot2d/PlotLegend.h"

#include "plotting/plot2d/ComplexPlottableLine.h"
#include "tests/plotting/plot2d/Plot2dTestSupport.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/WxTestSupport.h"
#include "widgets/wxPenBrushDialog.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using namespace plot2d_test;
using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::ShowAndWait;

namespace {

// A legend whose popup is recorded instead of shown (a real popup runs its own
// loop). While it is "up", choose may pick an entry as the toolkit does: the
// menu holding the entry sends the command, and it travels up to the window
// that popped the menu up.
class RecordingLegend : public PlotLegend
{
public:
    using PlotLegend::PlotLegend;
    int popups = 0;
    std::function<void()> choose;

protected:
    void ShowPopupMenu(wxMenu* menu, const wxPoint&) override
    {
        ++popups;
        wxMenuInvokingWindowSetter poppedUpFrom(*menu, this);
        if (choose)
            choose();
    }
};

// A box whose legend submenu reuses the ids 0 to 3 and records the commands it gets.
class BoxWithLowIds : public FilledBox
{
public:
    BoxWithLowIds() : FilledBox(0, 0, 1, 1, *wxGREEN)
    {
        m_legendMenu = new wxMenu();
        for (int id = 0; id < 4; ++id)
            m_legendMenu->Append(id, wxString::Format("Own %d", id));
    }
    ~BoxWithLowIds() override { delete m_legendMenu; }
    void OnLegendMenu(wxCommandEvent& event) override { commands.push_back(event.GetId()); }
    std::vector<int> commands;
};

class LegendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "legend");
        plotter = new PlotterWindow(frame);
        legend = new RecordingLegend(frame);
        legend->SetBackgroundColour(*wxWHITE);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(plotter, 1, wxEXPAND);
        sizer->Add(legend, 0, wxALIGN_TOP);
        frame->SetSizer(sizer);
        frame->SetClientSize(300, 150);
        plotter->AddObject(legend);
        plotter->AddObject(&red);
        plotter->AddObject(&line);
        plotter->AddObject(&blue);
        legend->AddItem(&red, "red box");
        legend->AddItem(&line, "line");
        legend->AddItem(&blue, "blue box");
        // Taller than three rows, shorter than five, so the scrollable height
        // shows in GetVirtualSize (adding items sets the minimum size).
        legend->SetMinSize(wxSize(120, 60));
        frame->Layout();
        ASSERT_TRUE(ShowAndWait(frame));
    }
    void TearDown() override
    {
        if (legend)
            legend->RemoveItem(&line);
        frame->Destroy();
        PumpEvents();
    }
    void Click(int x, int y, int releaseX, int releaseY)
    {
        SendMouse(legend, wxEVT_LEFT_DOWN, x, y);
        SendMouse(legend, wxEVT_LEFT_UP, releaseX, releaseY);
    }
    void RightClick(int x, int y)
    {
        SendMouse(legend, wxEVT_RIGHT_DOWN, x, y);
        SendMouse(legend, wxEVT_RIGHT_UP, x, y);
    }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        legend->GetEventHandler()->ProcessEvent(event);
    }
    // Right-clicks the swatch of row and picks the entry id of menu (the
    // legend's menu or the row's submenu) from the popup.
    void Choose(int row, wxMenu* menu, int id)
    {
        legend->choose = [menu, id] { menu->SendEvent(id); };
        RightClick(8, 8 + PlotLegend::kRowHeight * row);
        legend->choose = nullptr;
    }
    int Id(PlotLegend::MenuEntry entry) { return legend->GetMenuId(entry); }
    wxString EntryZeroLabel()
    {
        return legend->GetRightClickMenu()->GetLabelText(Id(PlotLegend::ENTRY_TOGGLE));
    }

    FilledBox red{0, 0, 1, 1, *wxRED};
    ComplexPlottableLine line;
    FilledBox blue{0, 0, 1, 1, *wxBLUE};
    wxFrame* frame = nullptr;
    PlotterWindow* plotter = nullptr;
    RecordingLegend* legend = nullptr;
};

} // namespace

TEST_F(LegendTest, ClickOnASwatchTogglesItsObject)
{
    Click(8, 8, 8, 8);
    EXPECT_FALSE(red.IsEnabled());
    EXPECT_TRUE(plotter->IsInvalidated());
    Click(8, 1, 9, 2); // just above the first row counts for it
    EXPECT_TRUE(red.IsEnabled());
    Click(8, 21, 8, 21); // row 1
    EXPECT_FALSE(line.IsEnabled());
}

TEST_F(LegendTest, ClicksOffTheSwatchOrAcrossRowsToggleNothing)
{
    Click(8, 8, 8, 21);  // press on row 0, release on row 1
    Click(30, 8, 30, 8); // on the name
    Click(8, 8, 30, 8);  // released on the name
    Click(8, 60, 8, 60); // below the last row
    EXPECT_TRUE(red.IsEnabled());
    EXPECT_TRUE(line.IsEnabled());
    EXPECT_TRUE(blue.IsEnabled());
}

TEST_F(LegendTest, RightClickOnASwatchOpensTheMenuForItsObject)
{
    RightClick(30, 8); // on the name: no menu
    EXPECT_EQ(legend->popups, 0);
    EXPECT_EQ(legend->GetCurrentItem(), nullptr);

    red.Disable();
    RightClick(8, 8);
    EXPECT_EQ(legend->popups, 1);
    EXPECT_EQ(legend->GetCurrentItem(), &red);
    EXPECT_EQ(EntryZeroLabel(), "Enable");
    EXPECT_EQ(legend->GetOptionsEntry(), nullptr);

    RightClick(8, 21); // the line brings its own submenu
    EXPECT_EQ(EntryZeroLabel(), "Disable");
    ASSERT_NE(legend->GetOptionsEntry(), nullptr);
    EXPECT_EQ(legend->GetOptionsEntry()->GetSubMenu(), line.GetLegendMenu());
    EXPECT_EQ(legend->GetRightClickMenu()->GetMenuItemCount(), 5u);

    RightClick(8, 34); // and then one without: no "Options" left
    EXPECT_EQ(legend->GetOptionsEntry(), nullptr);
    EXPECT_EQ(legend->GetRightClickMenu()->GetMenuItemCount(), 4u);
    EXPECT_NE(line.GetLegendMenu()->GetMenuItemCount(), 0u); // kept by the line
}

TEST_F(LegendTest, MenuCommandsShowAndHideObjects)
{
    Command(Id(PlotLegend::ENTRY_TOGGLE)); // no current item: nothing
    EXPECT_TRUE(red.IsEnabled());

    red.Disable();
    RightClick(8, 8);
    Command(Id(PlotLegend::ENTRY_DISABLE_OTHERS)); // on a hidden object: shows it, hides the rest
    EXPECT_TRUE(red.IsEnabled());
    EXPECT_FALSE(line.IsEnabled());
    EXPECT_FALSE(blue.IsEnabled());
    Command(Id(PlotLegend::ENTRY_TOGGLE));
    EXPECT_FALSE(red.IsEnabled());
    Command(Id(PlotLegend::ENTRY_SHOW_ALL));
    EXPECT_TRUE(red.IsEnabled() && line.IsEnabled() && blue.IsEnabled());
}

TEST_F(LegendTest, SubmenuCommandsReachTheCurrentObject)
{
    RightClick(8, 21);
    Command(ComplexPlottableLine::ID_TOGGLE_LINES);
    EXPECT_FALSE(line.AreLinesShown());
    EXPECT_EQ(line.GetLegendMenu()->GetLabelText(ComplexPlottableLine::ID_TOGGLE_LINES),
              "Show Lines");
    Command(ComplexPlottableLine::ID_TOGGLE_POINTS);
    EXPECT_TRUE(line.ArePointsShown());
    EXPECT_EQ(line.GetLegendMenu()->GetLabelText(ComplexPlottableLine::ID_TOGGLE_POINTS),
              "Hide Points");
}

TEST_F(LegendTest, SubmenuIdsNeverClashWithTheLegendsOwnEntries)
{
    fscv::test::MessageBoxCatcher noDialog; // id 3 must not open the style dialog
    BoxWithLowIds box;
    plotter->AddObject(&box);
    legend->AddItem(&box, "own ids");
    wxMenu* own = box.GetLegendMenu();
    for (int id = 0; id < 4; ++id)
        Choose(3, own, id);
    EXPECT_EQ(box.commands, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(red.IsEnabled() && line.IsEnabled() && blue.IsEnabled() && box.IsEnabled());

    // The legend's entries still act, also on the item with such a submenu.
    wxMenu* menu = legend->GetRightClickMenu();
    Choose(3, menu, Id(PlotLegend::ENTRY_TOGGLE));
    EXPECT_FALSE(box.IsEnabled());
    Choose(0, menu, Id(PlotLegend::ENTRY_DISABLE_OTHERS));
    EXPECT_TRUE(red.IsEnabled());
    EXPECT_FALSE(line.IsEnabled() || blue.IsEnabled() || box.IsEnabled());
    Choose(3, menu, Id(PlotLegend::ENTRY_SHOW_ALL));
    EXPECT_TRUE(red.IsEnabled() && line.IsEnabled() && blue.IsEnabled() && box.IsEnabled());
    EXPECT_EQ(box.commands.size(), 4u);

    // And the line's submenu keeps its own commands.
    Choose(1, line.GetLegendMenu(), ComplexPlottableLine::ID_TOGGLE_LINES);
    EXPECT_FALSE(line.AreLinesShown());
    EXPECT_EQ(legend->popups, 8);

    legend->RemoveItem(&box);
    plotter->RemoveObject(&box);
}

TEST_F(LegendTest, EditStyleTakesThePenAndBrushOnOkOnly)
{
    RightClick(8, 8);
    bool brushShown = true;
    wxTEST_DIALOG(Command(Id(PlotLegend::ENTRY_EDIT_STYLE)),
                  ActOnModal<wxPenBrushDialog>([&](wxPenBrushDialog* dialog) {
                      brushShown = dialog->GetBrushLabel()->IsShown();
                      dialog->SetPen(wxPen(*wxGREEN, 3));
                      return wxID_CANCEL;
                  }));
    EXPECT_FALSE(brushShown); // the box shows a pen swatch only
    EXPECT_EQ(red.GetPen().GetColour(), *wxRED);

    wxTEST_DIALOG(Command(Id(PlotLegend::ENTRY_EDIT_STYLE)),
                  ActOnModal<wxPenBrushDialog>([&](wxPenBrushDialog* dialog) {
                      EXPECT_EQ(dialog->GetPen().GetColour(), *wxRED);
                      dialog->SetPen(wxPen(*wxGREEN, 3));
                      return wxID_OK;
                  }));
    EXPECT_EQ(red.GetPen().GetColour(), *wxGREEN);
    EXPECT_EQ(red.GetPen().GetWidth(), 3);
    EXPECT_EQ(red.GetColour(), *wxGREEN);
}

// A line shows a pen and a brush swatch; a new pen colour with the brush left
// alone reaches both, so the row shows the colour the line is drawn in.
TEST_F(LegendTest, ALineRowFollowsItsNewPen)
{
    RightClick(8, 8 + PlotLegend::kRowHeight);
    wxTEST_DIALOG(Command(Id(PlotLegend::ENTRY_EDIT_STYLE)),
                  ActOnModal<wxPenBrushDialog>([&](wxPenBrushDialog* dialog) {
                      dialog->SetPen(wxPen(*wxRED, 3));
                      return wxID_OK;
                  }));
    EXPECT_EQ(line.GetPen().GetColour(), *wxRED);
    EXPECT_EQ(line.GetPen().GetWidth(), 3);
    legend->RebuildIfDirty();
    const wxImage picture = legend->GetBackBuffer().ConvertToImage();
    const int rowTop = 3 + PlotLegend::kRowHeight;
    EXPECT_EQ(PixelAt(legend->GetBackBuffer(), 8, rowTop + 5), *wxRED); // inside the swatch
    int redInk = 0, blackInk = 0;
    for (int y = rowTop; y < rowTop + PlotLegend::kRowHeight - 3; ++y)
        for (int x = 20; x < picture.GetWidth(); ++x) {
            const wxColour ink(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y));
            redInk += ink.Red() > 150 && ink.Green() < 100 && ink.Blue() < 100;
            blackInk += ink.Red() < 60 && ink.Green() < 60 && ink.Blue() < 60;
        }
    EXPECT_GT(redInk, 10) << "the name in the new colour";
    EXPECT_EQ(blackInk, 0) << "no name left in the old colour";
}

TEST(BrushAfterStyleEdit, FollowsThePenOnlyWhereItDidAndWasLeftAlone)
{
    const wxPen black(*wxBLACK, 1), red(*wxRED, 3);
    struct Case
    {
        const char* what;
        wxBrush oldBrush, newBrush;
        wxColour kept;
    };
    const Case cases[] = {
        {"matched the pen, left alone", *wxBLACK_BRUSH, *wxBLACK_BRUSH, *wxRED},
        {"matched the pen, changed", *wxBLACK_BRUSH, *wxBLUE_BRUSH, *wxBLUE},
        {"a colour of its own, left alone", *wxGREEN_BRUSH, *wxGREEN_BRUSH, *wxGREEN},
        {"matched the pen, restyled", *wxBLACK_BRUSH, wxBrush(*wxBLACK, wxBRUSHSTYLE_CROSS_HATCH),
         *wxBLACK},
    };
    for (const Case& c : cases) {
        const wxBrush brush = BrushAfterStyleEdit(black, c.oldBrush, red, c.newBrush);
        EXPECT_EQ(brush.GetColour(), c.kept) << c.what;
        EXPECT_EQ(brush.GetStyle(), c.newBrush.GetStyle()) << c.what;
    }
}

TEST_F(LegendTest, PictureShowsSwatchesAndGreysHiddenObjects)
{
    blue.Disable();
    legend->SetDirty(true);
    legend->RebuildIfDirty();
    const wxBitmap& picture = legend->GetBackBuffer();
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.GetSize(), legend->GetClientSize());
    EXPECT_EQ(PixelAt(picture, 8, 7), *wxRED);    // inside row 0's swatch (pen and fill)
    EXPECT_EQ(PixelAt(picture, 8, 20), *wxBLACK); // the line: black pen, black brush
    EXPECT_EQ(PixelAt(picture, 5, 33), wxColour(100, 100, 100)); // hidden: grey
    // The black cross over the hidden swatch: its first stroke passes (8, 34).
    bool crossed = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            crossed |= PixelAt(picture, 8 + dx, 34 + dy).Red() < 60;
    EXPECT_TRUE(crossed);
    EXPECT_FALSE(legend->IsDirty());
}

TEST_F(LegendTest, PlotRepaintsShowWhatChangedInTheItems)
{
    plotter->Refresh();
    plotter->Update();
    ASSERT_TRUE(PumpUntil([&] { return blue.draws > 0 && !legend->IsDirty(); }));
    red.Disable();
    plotter->Refresh();
    plotter->Update();
    // Read through a copy: the image of a bitmap held by a memory DC is not
    // read again after the DC draws.
    const auto swatch = [&](int row) {
        return PixelAt(legend->GetBackBuffer().GetSubBitmap(wxRect(5, 7 + 13 * row, 1, 1)), 0, 0);
    };
    const auto nameStrip = [&] {
        return legend->GetBackBuffer().GetSubBitmap(wxRect(20, 0, 60, 13)).ConvertToImage();
    };
    ASSERT_TRUE(PumpUntil([&] { return swatch(0).Red() == 100; }));
    const wxImage oldName = nameStrip();

    // Each change reaches the legend with the next repaint of the plot, also
    // one that copies the kept picture (the hidden box's changes are not in it).
    struct Case
    {
        const char* change;
        std::function<void()> apply;
        std::function<bool()> shown;
        bool pictureKept;
    };
    const Case cases[] = {
        {"pen of a shown item", [&] { blue.SetPen(wxPen(*wxGREEN, 1)); },
         [&] { return swatch(2) == *wxGREEN; }, false},
        {"name of a hidden item", [&] { red.SetName("red box, renamed"); },
         [&] {
             const wxImage name = nameStrip();
             return std::memcmp(name.GetData(), oldName.GetData(), 60 * 13 * 3) != 0;
         },
         true},
        {"hidden item shown without a repaint request", [&] { red.Enable(); },
         [&] { return swatch(0) == *wxRED; }, false},
    };
    for (const Case& c : cases) {
        const int drawsBefore = blue.draws;
        c.apply();
        plotter->Refresh();
        plotter->Update();
        EXPECT_TRUE(PumpUntil(c.shown)) << c.change;
        EXPECT_EQ(blue.draws == drawsBefore, c.pictureKept) << c.change;
    }
}

TEST_F(LegendTest, RemovingItemsKeepsTheScrollableHeightAndTheCurrentItemGoes)
{
    FilledBox more[2] = {{0, 0, 1, 1, *wxGREEN}, {0, 0, 1, 1, *wxCYAN}};
    legend->AddItem(&more[0], "green");
    legend->AddItem(&more[1], "cyan");
    const int height = legend->GetVirtualSize().y;
    EXPECT_EQ(height, 13 * 5 + 9);
    legend->RemoveItem(&more[0]);
    legend->RemoveItem(&more[1]);
    RightClick(8, 21);
    ASSERT_NE(legend->GetOptionsEntry(), nullptr);
    legend->RemoveItem(&line);
    EXPECT_EQ(legend->GetCurrentItem(), nullptr);
    EXPECT_EQ(legend->GetOptionsEntry(), nullptr);
    EXPECT_EQ(legend->GetItems().size(), 2u);
    EXPECT_EQ(legend->GetVirtualSize().y, height);
    Click(8, 21, 8, 21); // row 1 is now the blue box
    EXPECT_FALSE(blue.IsEnabled());
}

TEST_F(LegendTest, DestroyingTheLegendWithAnOptionsEntryKeepsTheSubmenu)
{
    RightClick(8, 21);
    ASSERT_NE(legend->GetOptionsEntry(), nullptr);
    plotter->RemoveObject(legend);
    legend->Destroy();
    legend = nullptr;
    PumpEvents();
    EXPECT_EQ(line.GetLegendMenu()->GetMenuItemCount(), 3u);
}

TEST_F(LegendTest, ThousandsOfRowsPaintScrollAndClickToTheLast)
{
    // Far more rows than the tallest bitmap the toolkit can make holds.
    const int extra = 6000;
    std::vector<std::unique_ptr<FilledBox>> boxes;
    for (int k = 0; k < extra; ++k) {
        boxes.push_back(
            std::make_unique<FilledBox>(0, 0, 1, 1, k + 1 < extra ? *wxBLUE : *wxGREEN));
        legend->AddItem(boxes.back().get(), wxString::Format("sweep %d", k));
    }
    const int rows = 3 + extra;
    // The scroll bars may still come and change the client size: each paint
    // takes the size it finds.
    EXPECT_TRUE(PumpUntil([&] {
        legend->Refresh();
        legend->Update();
        return legend->GetBackBuffer().IsOk()
            && legend->GetBackBuffer().GetSize() == legend->GetClientSize();
    }));

    legend->Scroll(0, legend->GetVirtualSize().y / PlotLegend::kRowHeight);
    const wxPoint origin = legend->GetScrollOrigin();
    ASSERT_GT(origin.y, 32767);
    const int lastTop = 3 + PlotLegend::kRowHeight * (rows - 1) - origin.y;
    ASSERT_GE(lastTop, 0);
    ASSERT_LE(lastTop + 10, legend->GetClientSize().y); // the last swatch is whole
    EXPECT_TRUE(PumpUntil([&] {
        const wxImage screen = GrabWindow(legend);
        const wxPoint at =
            legend->ClientToScreen(wxPoint(8, lastTop + 5)) - legend->GetScreenPosition();
        return wxColour(screen.GetRed(at.x, at.y), screen.GetGreen(at.x, at.y),
                        screen.GetBlue(at.x, at.y))
            == *wxGREEN;
    }));
    EXPECT_EQ(PixelAt(legend->GetBackBuffer(), 8, lastTop + 5), *wxGREEN);

    Click(8, lastTop + 5, 8, lastTop + 5);
    EXPECT_FALSE(boxes.back()->IsEnabled());
    EXPECT_TRUE(boxes[extra - 2]->IsEnabled());
    RightClick(8, lastTop + 5);
    EXPECT_EQ(legend->GetCurrentItem(), boxes.back().get());

    for (auto& box : boxes)
        legend->RemoveItem(box.get());
}

TEST_F(LegendTest, TheWidthFitsTheWidestNameInEveryLegendAndAfterARename)
{
    // Widths are remembered by name across legends: each must still fit what
    // it shows as measured in its own window.
    const wxFont nameFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    auto widthFor = [&](PlotLegend* in, const wxString& name) {
        int w = 0, h = 0;
        in->GetTextExtent(name, &w, &h, nullptr, nullptr, &nameFont);
        return 20 + w + 8;
    };
    const wxString wide = "a name far wider than the legend's own minimum";
    FilledBox first{0, 0, 1, 1, *wxGREEN};
    legend->AddItem(&first, wide);
    EXPECT_EQ(legend->GetVirtualSize().x, widthFor(legend, wide));

    auto* second = new PlotLegend(frame);
    FilledBox copy{0, 0, 1, 1, *wxGREEN};
    second->AddItems({&copy}, {wide});
    EXPECT_EQ(second->GetVirtualSize().x, widthFor(second, wide));
    second->Destroy();

    const wxString wider = wide + ", and then renamed to a wider one still";
    line.SetName(wider);
    legend->RemoveItem(&first);
    EXPECT_EQ(legend->GetVirtualSize().x, widthFor(legend, wider));
}

TEST_F(LegendTest, NamesComeBackAsGivenWhateverTheirCharacters)
{
    // Names are kept in UTF-8: each must come back character for character.
    const wxString names[] = {
        wxString(),
        "FSCV 4999",
        wxString::FromUTF8("\xce\x94I at 0.6 V, \xc2\xb5"
                           "A"),
        wxString::FromUTF8("\xe9\x9b\xbb\xe6\xb5\x81 \xe2\x80\x93 5 \xc2\xb0"
                           "C"),
        wxString::FromUTF8("\xf0\x9f\xa7\xaa beyond the basic plane"),
    };
    for (const wxString& name : names) {
        FilledBox box{0, 0, 1, 1, *wxGREEN};
        legend->AddItem(&box, name);
        EXPECT_EQ(box.GetName(), name) << name.utf8_string();
        legend->RemoveItem(&box);
    }
}
