#include "app/mainwindow/UnsavedDataPrompt.h"

#include "app/mainwindow/ReviewSide.h"
#include "widgets/UserMessages.h"

#include <wx/msgdlg.h>
#include <wx/toplevel.h>

namespace {

constexpr const char* kQuestion = "Data is unsaved, save?";
constexpr const char* kCaption = "Unsaved";

} // namespace

UnsavedDataPrompt::UnsavedDataPrompt(wxTopLevelWindow* frame, ReviewSide& review,
                                     ReviewSideHost& host)
    : m_Frame(frame),
      m_Review(review),
      m_Host(host)
{}

void UnsavedDataPrompt::PromptBeforeRun()
{
    if (!Asks())
        return;
    if (ShowUserMessage(kQuestion, kCaption, wxYES_NO, m_Frame) == wxYES)
        m_Review.SaveDataAsTsv();
}

bool UnsavedDataPrompt::HandleClose(bool canVeto)
{
    if (Asks()) {
        // Where the close can be refused, Cancel keeps the window and a save
        // that did not happen keeps it too: the data are never lost unasked.
        const long buttons = canVeto ? (wxYES_NO | wxCANCEL) : wxYES_NO;
        const int answer = ShowUserMessage(kQuestion, kCaption, buttons, m_Frame);
        if (answer == wxCANCEL && canVeto)
            return false;
        if (answer == wxYES && !m_Review.SaveDataAsTsv() && canVeto)
            return false;
    }
    m_Host.StopAcquisition();
    m_Review.CloseExperiment();
    return true;
}
