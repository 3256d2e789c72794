/*
 * Drives a GenericDialog through its public calls: SetContent and AddButton fill it, and it is
 * then run modally, shown modelessly or measured. The fixture gives each test a fresh dialog
 * without a parent and destroys it afterwards. Button presses are simulated by handing the event
 * straight to the button. Content is built either under the dialog or under another frame, which
 * covers SetContent taking over a panel from elsewhere.
 */
#include "widgets/GenericDialog.h"

#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

using fscv::test::PumpEvents;

namespace {

constexpr int kOk = 5100;
constexpr int kCancel = 5101;

// What the toolkit does on a click: the button sends its clicked event.
void Click(wxButton* button)
{
    // ProcessWindowEvent runs the handlers before it returns, so a test can check the dialog on
    // the line after Click.
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

wxPanel* ContentPanel(wxWindow* parent, const wxSize& minimum)
{
    auto* panel = new wxPanel(parent);
    panel->SetMinSize(minimum);
    return panel;
}

class GenericDialogTest : public ::testing::Test
{
protected:
    // The id 77 differs from the button ids used in the tests, so a dialog id overwritten by a
    // button's id would be noticed.
    void SetUp() override { dialog = new GenericDialog(nullptr, 77, "Annotation"); }
    void TearDown() override
    {
        // Deletion of a top-level window is deferred; pumping events completes it before the next
        // test starts.
        dialog->Destroy();
        PumpEvents();
    }
    GenericDialog* dialog = nullptr;
};

} // namespace

TEST_F(GenericDialogTest, ShowModalReturnsTheIdOfThePressedButton)
{
    dialog->SetContent(ContentPanel(dialog, wxSize(200, 100)));
    wxButton* ok = dialog->AddButton(kOk, "OK");
    wxButton* cancel = dialog->AddButton(kCancel, "Cancel");
    wxButton* custom = dialog->AddButton(42, "Other");
    for (wxButton* pressed : {ok, cancel, custom}) {
        // ShowModal blocks, so the press must be queued beforehand; it runs once the modal loop
        // handles events. One dialog goes through three modal runs, which return 5100, 5101 and
        // 42.
        dialog->CallAfter([pressed] { Click(pressed); });
        EXPECT_EQ(dialog->ShowModal(), pressed->GetId());
        EXPECT_FALSE(dialog->IsModal());
    }
    EXPECT_EQ(dialog->GetId(), 77);
}

TEST_F(GenericDialogTest, ButtonOfAModelessDialogHidesItAndKeepsItAlive)
{
    wxButton* ok = dialog->AddButton(kOk, "OK");
    dialog->Show();
    PumpEvents();
    Click(ok);
    EXPECT_FALSE(dialog->IsShown());
    // Showing the dialog a second time works only because the press hid it without destroying it.
    dialog->Show();
    EXPECT_TRUE(dialog->IsShown());
}

TEST_F(GenericDialogTest, ButtonsStandLeftToRightInTheOrderAdded)
{
    dialog->AddButton(kCancel, "Cancel");
    dialog->AddButton(kOk, "OK");
    // The dialog is not shown in this test, so the layout is run explicitly before the x positions
    // are compared.
    dialog->Layout();
    ASSERT_EQ(dialog->GetButtonCount(), 2u);
    EXPECT_EQ(dialog->GetButton(0)->GetId(), kCancel);
    EXPECT_LT(dialog->GetButton(0)->GetPosition().x, dialog->GetButton(1)->GetPosition().x);
}

TEST_F(GenericDialogTest, ReplacedContentLeavesTheLayoutButStaysAChild)
{
    // Built elsewhere: SetContent moves it into the dialog.
    wxFrame* elsewhere = new wxFrame(nullptr, wxID_ANY, "elsewhere");
    wxPanel* first = ContentPanel(elsewhere, wxSize(50, 50));
    wxPanel* second = ContentPanel(dialog, wxSize(60, 40));
    dialog->SetContent(first);
    EXPECT_EQ(first->GetParent(), dialog);
    EXPECT_NE(first->GetContainingSizer(), nullptr);

    dialog->SetContent(second);
    EXPECT_EQ(dialog->GetContent(), second);
    EXPECT_EQ(first->GetParent(), dialog);
    // As a child the old panel is still deleted with the dialog, but without a sizer it takes no
    // part in the layout.
    EXPECT_EQ(first->GetContainingSizer(), nullptr);
    // Hidden, so it does not lie over the new content.
    EXPECT_FALSE(first->IsShown());

    dialog->SetContent(nullptr);
    EXPECT_EQ(dialog->GetContent(), nullptr);
    EXPECT_EQ(second->GetContainingSizer(), nullptr);
    // Both panels are children of the dialog by now, so destroying the frame does not take them
    // with it.
    elsewhere->Destroy();
}

TEST_F(GenericDialogTest, GrowsToFitEachButtonRow)
{
    dialog->SetContent(ContentPanel(dialog, wxSize(10, 10)));
    // The content is only 10 pixels wide, so the button row decides the width and each further
    // button has to widen the dialog.
    int lastWidth = dialog->GetSize().GetWidth();
    for (int i = 0; i < 3; ++i) {
        dialog->AddButton(1000 + i, wxString::Format("Button number %d", i));
        const wxSize size = dialog->GetSize();
        EXPECT_GT(size.GetWidth(), lastWidth) << "after button " << i;
        // The size is already right when AddButton returns, with no Layout or Show call needed in
        // between.
        EXPECT_EQ(size, GenericDialog::FittedSize(dialog->GetSizer()->GetMinSize()));
        lastWidth = size.GetWidth();
    }
}

TEST_F(GenericDialogTest, ContentAndButtonsKeepMarginsAndTheFirstButtonIsTheDefault)
{
    wxPanel* content = ContentPanel(dialog, wxSize(200, 100));
    dialog->SetContent(content);
    wxButton* ok = dialog->AddButton(kOk, "OK");
    wxButton* cancel = dialog->AddButton(kCancel, "Cancel");
    dialog->Show();
    ASSERT_TRUE(fscv::test::PumpUntil([this] { return dialog->IsShownOnScreen(); }));
    fscv::test::SaveWindowPng(dialog, "generic_dialog");

    for (wxWindow* child : {static_cast<wxWindow*>(content), static_cast<wxWindow*>(ok),
                            static_cast<wxWindow*>(cancel)})
        EXPECT_GE(fscv::test::MarginInside(child, dialog), GenericDialog::kMargin)
            << child->GetLabel();
    EXPECT_GE(fscv::test::GapBetween(ok, cancel), GenericDialog::kButtonGap);
    // Nothing here chooses a default: OK holds it by being added first, and adding Cancel does not
    // take it away.
    EXPECT_EQ(dialog->GetDefaultItem(), ok);
}

// A busy program may not reach an idle time for long: content made elsewhere and placed
// in a shown dialog shows at once.
TEST_F(GenericDialogTest, ContentPlacedInAShownDialogShowsWithoutWaitingForIdleTime)
{
    dialog->SetContent(ContentPanel(dialog, wxSize(200, 100)));
    dialog->AddButton(kOk, "OK");
    ASSERT_TRUE(fscv::test::ShowAndWait(dialog));
    auto* elsewhere = new wxFrame(nullptr, wxID_ANY, "elsewhere");
    wxPanel* content = ContentPanel(elsewhere, wxSize(220, 120));
    dialog->SetContent(content);
    EXPECT_EQ(content->GetParent(), dialog);
    // No events are pumped between SetContent and this check. Pumping here would let idle work
    // run, and the test could then pass for content that shows only at idle time.
    EXPECT_TRUE(fscv::test::ToolkitShows(content));
    elsewhere->Destroy();
    PumpEvents();
}
