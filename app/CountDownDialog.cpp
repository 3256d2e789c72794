/*
 * Shows a count running down in a modal box and reports how it ended. Run starts the counter and a
 * one-second timer; at a tick the dialog asks CountDownCounter what to show for the present clock
 * time, so the timer only prompts and does not count. The end of the count, both buttons and the
 * close box lead to Finish, which stops timer and counter before the result code goes back to
 * Run's caller.
 */
#include "app/CountDownDialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxBEGIN_EVENT_TABLE(CountDownDialog, wxDialog)
    EVT_BUTTON(CountDownDialog::ID_PROCEED, CountDownDialog::OnProceed)
    EVT_BUTTON(CountDownDialog::ID_CANCEL, CountDownDialog::OnCancel)
    EVT_TIMER(CountDownDialog::ID_TIMER, CountDownDialog::OnTimer)
    EVT_CLOSE(CountDownDialog::OnClose)
wxEND_EVENT_TABLE()

CountDownDialog::CountDownDialog(wxWindow* parent, const wxString& message)
    : wxDialog(parent, wxID_ANY, wxT("Count Down"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, wxT("dialog")),
      m_Message(message),
      m_CountTimer(this, ID_TIMER)
{
    m_MessageText = new wxStaticText(this, wxID_ANY, wxT("Insert a message here"));
    m_Gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                          wxDefaultValidator, wxT("gauge"));
    m_ProceedButton = new wxButton(this, ID_PROCEED, wxT("Proceed"));
    m_CancelButton = new wxButton(this, ID_CANCEL, wxT("Cancel"));

    const int margin = 10, gap = 8;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_ProceedButton);
    row->Add(m_CancelButton, 0, wxLEFT, gap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_MessageText, 0, wxLEFT | wxRIGHT | wxTOP, margin);
    column->Add(m_Gauge, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    column->Add(row, 0, wxALIGN_RIGHT | wxALL, margin);
    SetSizer(column);
    GetSizer()->Fit(this);
}

CountDownDialog::~CountDownDialog()
{
    m_CountTimer.Stop();
}

int CountDownDialog::Run(int seconds)
{
    // The counter starts first because the gauge and the text below take their values from it.
    // Run(-5) counts as 0, which gives a gauge of range 1 standing at 0.
    m_Counter.Start(seconds, m_Clock.Now());
    m_CountTimer.Start(1000, wxTIMER_CONTINUOUS);
    // A gauge of range 0 has no meaning; keep at least 1.
    m_Gauge->SetRange(m_Counter.GetRemaining() > 0 ? m_Counter.GetRemaining() : 1);
    ShowCount(m_Counter.GetRemaining());
    // Sized once for the first, longest count: the box keeps its width while the
    // number shrinks ("10" to "9") and when it reads "Done".
    m_MessageText->SetMinSize(wxDefaultSize);
    m_MessageText->SetMinSize(m_MessageText->GetBestSize());
    GetSizer()->Fit(this);
    return ShowModal();
}

void CountDownDialog::OnTimer(wxTimerEvent&)
{
    const int shown = m_Counter.Tick(m_Clock.Now());
    // Only a negative value means the end. 0 can still be a count to show: Run(0) with a tick that
    // comes before half a second has passed.
    if (shown < 0) {
        Finish(RESULT_PROCEED);
        return;
    }
    ShowCount(shown);
}

void CountDownDialog::OnProceed(wxCommandEvent&)
{
    Finish(RESULT_PROCEED);
}

void CountDownDialog::OnCancel(wxCommandEvent&)
{
    Finish(RESULT_CANCEL);
}

void CountDownDialog::OnClose(wxCloseEvent&)
{
    // The close box cancels, so the timer never outlives the modal loop.
    Finish(RESULT_CANCEL);
}

void CountDownDialog::Finish(int code)
{
    // The timer stops before the label changes, so no further tick is scheduled that would replace
    // "Done" with a number.
    m_CountTimer.Stop();
    m_Counter.Stop();
    m_MessageText->SetLabel(wxT("Done"));
    // EndModal may be called only while a modal loop runs. Otherwise the code is kept as the
    // return code and the window hidden; either way the dialog still exists for another Run.
    if (IsModal())
        EndModal(code);
    else {
        SetReturnCode(code);
        Hide();
    }
}

void CountDownDialog::ShowCount(int seconds)
{
    m_Gauge->SetValue(seconds);
    m_MessageText->SetLabel(FormatCountDownMessage(m_Message, seconds));
}
