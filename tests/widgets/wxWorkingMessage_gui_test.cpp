/*
 * Checks the small message window reached through the global TheWorkingMessage and the free
 * function ShowWorkingMessage. The fixture creates the window as a child of a main frame, so
 * destroying that frame also takes the message down. Most tests replace the one-second timer with
 * Tick, which makes the dot animation immediate and exact; one test waits for the real timer.
 */
#include "widgets/wxWorkingMessage.h"

#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include <thread>

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;

namespace {

class WorkingMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mainWindow = new wxFrame(nullptr, wxID_ANY, "main");
        TheWorkingMessage = new wxWorkingMessage(wxString(), mainWindow);
    }
    void TearDown() override
    {
        mainWindow->Destroy();
        // Lets the deferred deletion finish, so the old message window is gone before the next
        // SetUp assigns the global again.
        PumpEvents();
    }
    // What the timer does once a second.
    void Tick()
    {
        // The event is built from the window's own timer and therefore carries that timer's id, as
        // a real tick would.
        wxTimerEvent tick(*TheWorkingMessage->GetTimer());
        TheWorkingMessage->ProcessWindowEvent(tick);
    }
    // Measures the text with room for four dots, then adds 20 pixels to each dimension: a text of
    // 100 x 15 gives 120 x 35.
    wxSize ExpectedSize(const wxString& message)
    {
        wxClientDC dc(TheWorkingMessage);
        dc.SetFont(TheWorkingMessage->GetTextFont());
        const wxSize text = dc.GetTextExtent(message + "....");
        return text + wxSize(20, 20);
    }
    wxFrame* mainWindow = nullptr;
};

} // namespace

TEST_F(WorkingMessageTest, StartsHiddenWithABoldEnlargedFontAndItsTimerRunsOnlyWhileShown)
{
    EXPECT_FALSE(TheWorkingMessage->IsShown());
    EXPECT_EQ(TheWorkingMessage->GetName(), "wxWorkingMessage");
    EXPECT_EQ(TheWorkingMessage->GetParent(), mainWindow);
    EXPECT_TRUE(TheWorkingMessage->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(TheWorkingMessage->GetTextFont().GetWeight(), wxFONTWEIGHT_BOLD);
    // The size is relative to the main window's font: 9 points there give 13 here.
    EXPECT_EQ(TheWorkingMessage->GetTextFont().GetPointSize(),
              mainWindow->GetFont().GetPointSize() + 4);
    // Hidden, it has nothing to show, and its timer would only wake the program.
    EXPECT_FALSE(TheWorkingMessage->GetTimer()->IsRunning());
    TheWorkingMessage->Show();
    EXPECT_TRUE(TheWorkingMessage->GetTimer()->IsRunning());
    EXPECT_EQ(TheWorkingMessage->GetTimer()->GetInterval(), 1000);
    TheWorkingMessage->Hide();
    EXPECT_FALSE(TheWorkingMessage->GetTimer()->IsRunning());
}

TEST_F(WorkingMessageTest, DotsGrowToFourAndStartAgain)
{
    ShowWorkingMessage("Loading");
    EXPECT_EQ(TheWorkingMessage->GetLabelText(), "Loading");
    // The dot count runs 0, 1, 2, 3, 4 and back to 0, so the fifth tick shows the bare message and
    // the sixth starts over.
    const char* const expected[] = {"Loading.",    "Loading..", "Loading...",
                                    "Loading....", "Loading",   "Loading."};
    for (const char* label : expected) {
        Tick();
        EXPECT_EQ(TheWorkingMessage->GetLabelText(), label);
    }
    // A new message starts without dots.
    ShowWorkingMessage("Saving");
    EXPECT_EQ(TheWorkingMessage->GetLabelText(), "Saving");
    EXPECT_EQ(TheWorkingMessage->GetDotCount(), 0);
    // An ampersand is shown, not taken as a mnemonic.
    ShowWorkingMessage("Saving A&B");
    Tick();
    // GetLabelText strips mnemonic markers, so an ampersand that was not escaped in the label
    // would read back as "Saving AB.".
    EXPECT_EQ(TheWorkingMessage->GetLabelText(), "Saving A&B.");
}

TEST_F(WorkingMessageTest, TheRealTimerAddsADotWhileTheWindowShows)
{
    ShowWorkingMessage("Loading");
    TheWorkingMessage->Show();
    // The limit is far above the one-second interval, so a slow machine does not fail the test.
    EXPECT_TRUE(PumpUntil([] { return TheWorkingMessage->GetLabelText() == "Loading."; },
                          std::chrono::milliseconds(10000)));
    TheWorkingMessage->Hide();
}

TEST_F(WorkingMessageTest, SizeFitsTheMessageWithFourDotsWhateverIsShown)
{
    ShowWorkingMessage("Processing sweeps");
    // Two ticks put two dots in the label, yet the size must already allow for four; the window
    // then keeps its size through the whole cycle.
    Tick();
    Tick();
    const wxSize expected = ExpectedSize("Processing sweeps");
    EXPECT_EQ(TheWorkingMessage->GetFittedSize(), expected);
    EXPECT_EQ(TheWorkingMessage->GetSize(), expected);
    ShowWorkingMessage("Processing sweeps");
    EXPECT_EQ(TheWorkingMessage->GetSize(), expected);
}

TEST_F(WorkingMessageTest, ShowingAMessageKeepsTheVisibility)
{
    // Setting a message neither shows a hidden window nor hides a visible one; showing it is left
    // to the caller.
    ShowWorkingMessage("Loading");
    EXPECT_FALSE(TheWorkingMessage->IsShown());
    TheWorkingMessage->Show();
    ShowWorkingMessage("Still loading");
    EXPECT_TRUE(TheWorkingMessage->IsShown());
}

TEST_F(WorkingMessageTest, MessagesFromAWorkerThreadArriveOnTheGuiThread)
{
    std::thread worker([] { ShowWorkingMessage("From worker"); });
    // The GUI thread is blocked in join, so a call that waited for it would hang here. The message
    // arrives only once events are pumped below.
    worker.join();
    EXPECT_TRUE(PumpUntil([] { return TheWorkingMessage->GetMessage() == "From worker"; }));
}

// Without an instance, and after the main window took it down, calls do nothing.
TEST_F(WorkingMessageTest, NoInstanceMeansNothingHappens)
{
    mainWindow->Destroy();
    PumpEvents();
    // TearDown destroys mainWindow, so it needs a fresh frame in place of the one destroyed above.
    mainWindow = new wxFrame(nullptr, wxID_ANY, "main");
    EXPECT_EQ(TheWorkingMessage, nullptr);
    ShowWorkingMessage("Nobody listens");
}
