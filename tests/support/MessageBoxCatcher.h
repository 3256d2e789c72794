#pragma once
// Answers every modal dialog at once, so a test never hangs on one, and records
// the message boxes it saw. A test can queue answers (wxID_YES, wxID_NO, ...)
// for the next boxes, or handle other dialogs (file choosers, the program's
// own dialogs) itself; a dialog nobody expected fails the test.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace fscv::test {

class MessageBoxCatcher : public wxModalDialogHook
{
public:
    struct Box
    {
        std::string message;
        std::string caption;
        long style = 0;
    };
    // Returns the dialog's result, or wxID_NONE to leave the dialog to the default rule,
    // or kShowDialog to let it show as it does for a user.
    using DialogHandler = std::function<int(wxDialog*)>;
    static constexpr int kShowDialog = -100;

    MessageBoxCatcher() { Register(); }
    ~MessageBoxCatcher() override { Unregister(); }

    std::vector<Box> boxes;

    // Answers the next message boxes in order; without one a box gets its default
    // (wxID_OK, or wxID_YES for a yes/no box).
    void QueueAnswer(int answer) { m_Answers.push_back(answer); }
    // Called for every dialog that is not a message box (and for message boxes first).
    void SetDialogHandler(DialogHandler handler) { m_Handler = std::move(handler); }

    bool Saw(const std::string& message) const
    {
        for (const auto& box : boxes)
            if (box.message == message)
                return true;
        return false;
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (m_Handler) {
            int result = m_Handler(dialog);
            if (result == kShowDialog)
                return wxID_NONE;
            if (result != wxID_NONE)
                return result;
        }
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            boxes.push_back({box->GetMessage().ToStdString(), box->GetCaption().ToStdString(),
                             box->GetMessageDialogStyle()});
            if (!m_Answers.empty()) {
                int answer = m_Answers.front();
                m_Answers.pop_front();
                return answer;
            }
            return (box->GetMessageDialogStyle() & wxYES_NO) ? wxID_YES : wxID_OK;
        }
        ADD_FAILURE() << "unexpected dialog " << dialog->GetTitle().ToStdString();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    std::deque<int> m_Answers;
    DialogHandler m_Handler;
};

} // namespace fscv::test
