#pragma once
// A modal count-down of whole seconds with a message, a gauge, "Proceed" and "Cancel".
// Run returns 4 when the count ran out or "Proceed" was pressed, 16 for "Cancel" or the
// close box. Created once by the main window and reused. GUI thread only.

#include "app/DialogLogic.h"

#include <wx/dialog.h>
#include <wx/timer.h>

class wxButton;
class wxGauge;
class wxStaticText;

class CountDownDialog : public wxDialog
{
public:
    enum
    {
        ID_TIMER = 0,
        ID_CANCEL = 1,
        ID_PROCEED = 2
    };
    // The toolkit's message-box codes for OK and Cancel.
    enum
    {
        RESULT_PROCEED = 4,
        RESULT_CANCEL = 16
    };

    CountDownDialog(wxWindow* parent, const wxString& message);
    ~CountDownDialog() override;

    int Run(int seconds);

    wxStaticText* GetMessageText() const { return m_MessageText; }
    wxGauge* GetGauge() const { return m_Gauge; }
    wxButton* GetProceedButton() const { return m_ProceedButton; }
    wxButton* GetCancelButton() const { return m_CancelButton; }
    bool IsCounting() const { return m_CountTimer.IsRunning(); }

private:
    void OnTimer(wxTimerEvent& event);
    void OnProceed(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void Finish(int code);
    void ShowCount(int seconds);

    wxString m_Message;
    wxTimer m_CountTimer;
    wxStaticText* m_MessageText = nullptr;
    wxGauge* m_Gauge = nullptr;
    wxButton* m_ProceedButton = nullptr;
    wxButton* m_CancelButton = nullptr;
    CountDownCounter m_Counter;
    SteadyClock m_Clock;

    wxDECLARE_EVENT_TABLE();
};
