#pragma once
// ReviewProgressDialog: the progress dialog of the review's long work
// ("Processing"), shown with a Cancel button where the work can stop. The
// dialog is made on the first update and goes with the object.
//
// GUI thread only.

#include "voltammetry/OfflineReview.h"

#include <chrono>
#include <memory>

class wxProgressDialog;
class wxWindow;

class ReviewProgressDialog : public ReviewProgress
{
public:
    ReviewProgressDialog(wxWindow* parent, const wxString& title, const wxString& message,
                         int maximum, bool canCancel);
    ~ReviewProgressDialog() override;
    ReviewProgressDialog(const ReviewProgressDialog&) = delete;
    ReviewProgressDialog& operator=(const ReviewProgressDialog&) = delete;

    // False once the user pressed Cancel.
    bool Update(int value, int maximum, const wxString& text) override;

private:
    wxWindow* m_Parent;
    wxString m_Title;
    wxString m_Message;
    int m_Maximum;
    bool m_CanCancel;
    std::unique_ptr<wxProgressDialog> m_Dialog;
    bool m_Updated = false;
    std::chrono::steady_clock::time_point m_LastUpdate;
};
