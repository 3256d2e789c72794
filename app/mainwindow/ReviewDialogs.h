#pragma once
// ReviewDialogs: what the review's commands ask and tell the user through: the
// file dialogs, the messages, the progress of long work and the window title. Tests
// may answer the file dialogs and show the progress themselves.
//
// GUI thread only.

#include "voltammetry/OfflineReview.h"

#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>

class ReviewSideHost;
class wxTopLevelWindow;

class ReviewDialogs
{
public:
    // Caption of the review's messages.
    static constexpr const char* kCaption = "Message";

    // What a file dialog asks.
    struct FileRequest
    {
        wxString title;
        wxString defaultFile;
        wxString filter;
        bool save = false;
        bool overwritePrompt = false;
        bool changeDirectory = false;
    };
    // The chosen path, empty when cancelled.
    using FileChooser = std::function<std::string(const FileRequest&)>;
    using ProgressFactory = std::function<std::unique_ptr<ReviewProgress>(
        const wxString& title, const wxString& message, int maximum)>;

    ReviewDialogs(wxTopLevelWindow* frame, const ReviewSideHost& host);

    std::string AskForFile(const wxString& title, const wxString& defaultFile,
                           const wxString& filter, bool save, bool overwritePrompt,
                           bool changeDirectory = false);
    void ShowMessage(const wxString& text);
    // The status bar's note of what a command did (empty clears it).
    void ShowStatusNote(const wxString& text);
    // True, after saying so, while a recording runs: no file opens then.
    bool RefuseWhileRecording();
    // True, after saying so, while the instrument runs: a session would set the
    // settings it runs with.
    bool RefuseSessionWhileRunning();
    void SetTitle(const wxString& title);
    std::unique_ptr<ReviewProgress> MakeProgress(const wxString& title, const wxString& message,
                                                 int maximum);
    wxTopLevelWindow* GetFrame() const { return m_Frame; }

    void SetProgressFactory(ProgressFactory factory) { m_ProgressFactory = std::move(factory); }
    void SetFileChooser(FileChooser chooser) { m_FileChooser = std::move(chooser); }

    static wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text); }
    // The message of a failed operation, with the reason on a line of its own.
    static wxString WithReason(const wxString& text, const std::string& reason);
    // The ending decides a file's kind whatever its case ("RUN.FSCV").
    static bool EndsWithNoCase(const std::string& text, const std::string& ending);

private:
    wxTopLevelWindow* m_Frame;
    const ReviewSideHost& m_Host;
    ProgressFactory m_ProgressFactory;
    FileChooser m_FileChooser;
};
