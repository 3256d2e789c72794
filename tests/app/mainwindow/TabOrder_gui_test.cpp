// Every pane and dialog of the main window from the keyboard: Tab, pressed as a user
// presses it (real key events through the X server), takes the focus through every
// control that can take it, in the order the controls stand on screen: row by row from
// the top, each row from the left, a group (a box of settings, a spin field) as a whole
// where it stands.
#include "app/AboutDialog.h"
#include "app/AnnotationDialog.h"
#include "app/CountDownDialog.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/PaneLayout.h"
#include "plotting/plot2d/ViewportDialog.h"
#include "tests/app/mainwindow/ConnectedMainWindow.h"
#include "tests/support/WxTestSupport.h"
#include "tests/support/X11UserDriver.h"
#include "widgets/wxDateTimeCtrl.h"
#include "widgets/wxPenBrushDialog.h"

#include <gtest/gtest.h>
#include <wx/aui/aui.h>
#include <wx/combobox.h>
#include <wx/notebook.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace fscv::test;
using namespace std::chrono_literals;

namespace {

std::string Describe(wxWindow* window)
{
    if (window == nullptr)
        return "(nothing)";
    std::string text = wxString(window->GetClassInfo()->GetClassName()).ToStdString();
    const wxString label = window->GetLabel();
    if (!label.empty())
        text += " \"" + label.ToStdString() + "\"";
    // A field is told by what stands before it: its parent's name and its place there.
    wxWindow* parent = window->GetParent();
    if (parent != nullptr) {
        const wxWindowList& siblings = parent->GetChildren();
        const auto at = std::find(siblings.begin(), siblings.end(), window);
        text += " #" + std::to_string(std::distance(siblings.begin(), at)) + " of "
              + parent->GetName().ToStdString();
        if (label.empty() && parent->GetName() == "FloatSpinButton" && parent->GetParent())
            text += " in " + parent->GetParent()->GetName().ToStdString();
    }
    return text;
}

// A window that takes the focus from the keyboard, or a group of them, with its place on
// screen (in its parent's coordinates).
struct Block
{
    wxRect rect;
    std::vector<wxWindow*> windows;
};

// The rows of the blocks, each from the left: two blocks share a row when their middles
// lie closer together than half the lower one's height.
std::vector<wxWindow*> ReadingOrder(std::vector<Block> blocks)
{
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        return a.rect.y + a.rect.height / 2 < b.rect.y + b.rect.height / 2;
    });
    std::vector<wxWindow*> order;
    for (size_t first = 0; first < blocks.size();) {
        const int middle = blocks[first].rect.y + blocks[first].rect.height / 2;
        size_t end = first + 1;
        while (end < blocks.size()) {
            const wxRect& next = blocks[end].rect;
            const int lower = std::min(blocks[first].rect.height, next.height);
            if (next.y + next.height / 2 - middle >= std::max(lower / 2, 1))
                break;
            ++end;
        }
        std::stable_sort(blocks.begin() + long(first), blocks.begin() + long(end),
                         [](const Block& a, const Block& b) { return a.rect.x < b.rect.x; });
        for (size_t i = first; i < end; ++i)
            order.insert(order.end(), blocks[i].windows.begin(), blocks[i].windows.end());
        first = end;
    }
    return order;
}

// The controls of `window` that Tab should reach, in screen order: shown, enabled,
// taking the focus from the keyboard. A window that takes the focus and holds more (a
// notebook's tabs above its pages) comes before what it holds.
std::vector<wxWindow*> FocusableInScreenOrder(wxWindow* window)
{
    std::vector<Block> blocks;
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled())
            continue;
        Block block{child->GetRect(), FocusableInScreenOrder(child)};
        if (child->AcceptsFocusFromKeyboard()
            && (block.windows.empty() || dynamic_cast<wxNotebook*>(child) != nullptr))
            block.windows.insert(block.windows.begin(), child);
        if (!block.windows.empty())
            blocks.push_back(block);
    }
    return ReadingOrder(blocks);
}

class TabOrderTest : public ConnectedMainWindowTest
{
protected:
    void SetUp() override
    {
        ConnectedMainWindowTest::SetUp();
        ASSERT_TRUE(m_Driver.IsUsable());
        m_Frame->SetSize(wxRect(0, 0, 1280, 1000));
        ASSERT_TRUE(PumpUntil([&] { return m_Frame->GetSize() == wxSize(1280, 1000); }));
    }

    // Presses Tab until the focus has met as many controls as `expected` holds, starting
    // from its first, and tells where the walk left the screen's order.
    void ExpectTabWalk(wxTopLevelWindow* top, const std::vector<wxWindow*>& expected,
                       const std::string& where)
    {
        SCOPED_TRACE(where);
        if (expected.size() < 2)
            return; // one control or none: Tab has no order to keep
        const X11UserDriver::WindowId window =
            m_Driver.FindTopLevel(getpid(), top->GetTitle().ToStdString());
        ASSERT_NE(window, 0u) << top->GetTitle();
        ASSERT_TRUE(m_Driver.Focus(window));
        expected.front()->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == expected.front(); }, 10s))
            << "focus on " << Describe(expected.front()) << ", not "
            << Describe(wxWindow::FindFocus());
        std::vector<wxWindow*> walked = {expected.front()};
        for (size_t i = 1; i < expected.size(); ++i) {
            wxWindow* before = wxWindow::FindFocus();
            m_Driver.Press("Tab");
            PumpUntil([&] { return wxWindow::FindFocus() != before; }, 5s);
            // GTK's combo box takes the focus once more on its arrow, a part of its own
            // that is no window of the program: the next Tab leaves the control.
            if (wxWindow::FindFocus() == nullptr && dynamic_cast<wxComboBox*>(before)) {
                m_Driver.Press("Tab");
                PumpUntil([&] { return wxWindow::FindFocus() != nullptr; }, 5s);
            }
            walked.push_back(wxWindow::FindFocus());
        }
        std::string listing;
        for (size_t i = 0; i < expected.size(); ++i)
            listing += "\n  " + std::to_string(i) + ": " + Describe(walked[i])
                     + (walked[i] == expected[i] ? "" : "   <- expected " + Describe(expected[i]));
        EXPECT_EQ(walked, expected) << "Tab walk:" << listing;
    }

    void ExpectPaneWalk(const wxString& pane)
    {
        PaneLayout& layout = m_Frame->GetPaneLayout();
        ASSERT_TRUE(layout.HasPane(pane)) << pane;
        layout.ShowPane(pane);
        wxWindow* content = layout.GetContent(pane);
        ASSERT_NE(content, nullptr) << pane;
        ASSERT_TRUE(PumpUntil([&] { return content->IsShownOnScreen(); }, 20s)) << pane;
        // A pane shown from the menu floats in a frame of its own.
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(content));
        ASSERT_NE(top, nullptr) << pane;
        ASSERT_TRUE(PumpUntilSettled(top)) << pane << " kept moving";
        ExpectTabWalk(top, FocusableInScreenOrder(content), pane.ToStdString());
        wxAuiManager& manager = layout.GetManager();
        manager.GetPane(content).Hide();
        manager.Update();
        PumpEvents();
    }

    void ExpectDialogWalk(wxDialog* dialog)
    {
        ASSERT_NE(dialog, nullptr);
        dialog->Show();
        ASSERT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); }, 20s));
        ASSERT_TRUE(PumpUntilSettled(dialog)) << "the dialog kept moving";
        ExpectTabWalk(dialog, FocusableInScreenOrder(dialog), dialog->GetTitle().ToStdString());
        dialog->Hide();
        PumpEvents();
    }

    X11UserDriver m_Driver;
};

} // namespace

// The side panes, the instrument connected so that its panes take input.
TEST_F(TabOrderTest, EveryPaneTakesTabThroughItsControlsAsTheyStand)
{
    ConnectInstrument();
    for (const char* pane :
         {"SettingsNoteBook", "FilterSettings", "SweepStimSweep", "File Settings", "Color Controls",
          "Print Settings", "Experiment Info", "Information", "Pump Controls", "Servo Controls",
          "Auto Stim", "Stim Controller"})
        ExpectPaneWalk(pane);
}

TEST_F(TabOrderTest, EveryDialogTakesTabThroughItsControlsAsTheyStand)
{
    ExpectDialogWalk(m_Frame->GetConnectionDialog());
    ExpectDialogWalk(m_Frame->GetAnnotationDialog());
    ExpectDialogWalk(m_Frame->GetCountDownDialog());
    ExpectDialogWalk(m_Frame->GetAboutDialog());
    // Those made when asked for: the annotation time's calendar, a plot line's pen and
    // brush, a plot's viewport.
    wxDialog* made[] = {new wxDateTimeSelectDialog(m_Frame.get(), "Select Time"),
                        new wxPenBrushDialog(m_Frame.get()), new ViewportDialog(m_Frame.get())};
    for (wxDialog* dialog : made) {
        ExpectDialogWalk(dialog);
        dialog->Destroy();
    }
}
