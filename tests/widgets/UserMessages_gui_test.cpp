/*
 * Sends messages through ShowUserMessage and checks who sees them and where the answer comes from.
 * The fixture's observer records each message, with or without a handler. A handler replaces the
 * message box and supplies the return value; without one the box is raised, and MessageBoxCatcher
 * stands in for the user.
 */
#include "widgets/UserMessages.h"

#include "tests/support/MessageBoxCatcher.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <string>
#include <vector>

using fscv::test::MessageBoxCatcher;

namespace {

struct Seen
{
    std::string text;
    std::string caption;
    long style;
};

class UserMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUserMessageObserver([this](const wxString& text, const wxString& caption, long style) {
            seen.push_back({text.ToStdString(), caption.ToStdString(), style});
        });
    }
    void TearDown() override
    {
        // The observer captures this fixture, so it must be cleared before the fixture goes; a
        // later message would otherwise write into a destroyed vector.
        SetUserMessageObserver({});
        SetUserMessageHandler({});
    }
    std::vector<Seen> seen;
};

} // namespace

TEST_F(UserMessagesTest, WithoutHandlerTheBoxIsShownAndItsAnswerReturned)
{
    MessageBoxCatcher catcher;
    catcher.QueueAnswer(wxID_NO);
    // The box is answered with the dialog id wxID_NO, but the caller gets the message box flag
    // wxNO.
    EXPECT_EQ(ShowUserMessage("Data is unsaved, save?", "Unsaved", wxYES_NO), wxNO);
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].message, "Data is unsaved, save?");
    EXPECT_EQ(catcher.boxes[0].caption, "Unsaved");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Data is unsaved, save?");
    EXPECT_EQ(seen[0].style, long(wxYES_NO));
}

TEST_F(UserMessagesTest, AHandlerAnswersInsteadOfTheBoxAndTheObserverStillSeesIt)
{
    MessageBoxCatcher catcher;
    std::vector<std::string> handled;
    SetUserMessageHandler([&](const wxString& text, const wxString&, long) {
        handled.push_back(text.ToStdString());
        // The style offers only OK, so wxCANCEL coming back shows that the handler's value is
        // returned as it is.
        return wxCANCEL;
    });
    EXPECT_EQ(ShowUserMessage("Error opening file", "Message", wxOK | wxCENTRE), wxCANCEL);
    EXPECT_TRUE(catcher.boxes.empty());
    EXPECT_EQ(handled, std::vector<std::string>{"Error opening file"});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Message");

    SetUserMessageHandler({});
    EXPECT_EQ(ShowUserMessage("Unable to create jpg.", "Message", wxOK | wxCENTRE), wxOK);
    EXPECT_EQ(catcher.boxes.size(), 1u) << "an empty handler restores the box";
    EXPECT_EQ(seen.size(), 2u);
}
