/*
 * Puts the review's questions and notices to the user, with the frame as parent of the dialogs and
 * message boxes. An installed file chooser or progress factory takes the place of the built-in
 * dialog, so a command runs the same way with either. The two refusal checks ask the host for its
 * state and show their own message before returning true, so the caller only has to give up.
 * Chosen paths leave here as UTF-8, and an empty one means cancelled.
 */
#include "app/mainwindow/ReviewDialogs.h"

#include "app/mainwindow/ReviewProgressDialog.h"
#include "app/mainwindow/ReviewSide.h"
#include "widgets/UserMessages.h"
#include "widgets/WindowUtilities.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

ReviewDialogs::ReviewDialogs(wxTopLevelWindow* frame, const ReviewSideHost& host)
    : m_Frame(frame),
      m_Host(host)
{}

std::string ReviewDialogs::AskForFile(const wxString& title, const wxString& defaultFile,
                                      const wxString& filter, bool save, bool overwritePrompt,
                                      bool changeDirectory)
{
    // An installed chooser gets the whole request and its answer is final: no dialog opens and the
    // frame is not repainted.
    if (m_FileChooser)
        return m_FileChooser(
            FileRequest{title, defaultFile, filter, save, overwritePrompt, changeDirectory});
    // Opening insists on an existing file. The overwrite question belongs to saving, so
    // overwritePrompt has no effect when save is false.
    long style = save ? wxFD_SAVE : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (save && overwritePrompt)
        style |= wxFD_OVERWRITE_PROMPT;
    if (changeDirectory)
        style |= wxFD_CHANGE_DIR;
    wxFileDialog dialog(m_Frame, title, wxString(), defaultFile, PlainWildcard(filter), style);
    const int answer = dialog.ShowModal();
    // A file chosen is read next, for seconds: the window shows again first, rather than
    // the closed chooser's picture over a frozen window.
    RepaintNow(m_Frame);
    if (answer != wxID_OK)
        return std::string();
    return dialog.GetPath().utf8_string();
}

void ReviewDialogs::ShowMessage(const wxString& text)
{
    ShowUserMessage(text, kCaption, wxOK | wxCENTRE, m_Frame);
}

void ReviewDialogs::ShowStatusNote(const wxString& text)
{
    ::ShowStatusNote(m_Frame, text);
}

bool ReviewDialogs::RefuseWhileRecording()
{
    if (!m_Host.IsRecording())
        return false;
    ShowMessage("A recording is running. Stop it before opening another file.");
    return true;
}

bool ReviewDialogs::RefuseSessionWhileRunning()
{
    if (!m_Host.IsRunActive())
        return false;
    ShowMessage("The instrument is running. Let the run end, or stop it, before loading a "
                "session: a session sets the sweep and stimulation the instrument runs with.");
    return true;
}

void ReviewDialogs::SetTitle(const wxString& title)
{
    // Without a frame the title is dropped.
    if (m_Frame != nullptr)
        m_Frame->SetTitle(title);
}

std::unique_ptr<ReviewProgress> ReviewDialogs::MakeProgress(const wxString& title,
                                                            const wxString& message, int maximum)
{
    if (m_ProgressFactory)
        return m_ProgressFactory(title, message, maximum);
    return std::make_unique<ReviewProgressDialog>(m_Frame, title, message, maximum, true);
}

wxString ReviewDialogs::WithReason(const wxString& text, const std::string& reason)
{
    return reason.empty() ? text : text + "\n" + FromUtf8(reason);
}

bool ReviewDialogs::EndsWithNoCase(const std::string& text, const std::string& ending)
{
    // The sizes are unsigned, so a text shorter than the ending would wrap the subtraction below
    // and make substr throw. With "RUN.FSCV" and ".fscv", 8 - 5 = 3 leaves ".FSCV", which matches
    // because case is ignored.
    if (text.size() < ending.size())
        return false;
    return wxString(FromUtf8(text.substr(text.size() - ending.size())))
        .IsSameAs(FromUtf8(ending), false);
}
