/*
 * Edits an annotation's time as the wall clock of one zone and turns it back into UTC for storing.
 * SetAnnotation loads the zone and the time that the clock and the OK check rely on, so it has to
 * come before the dialog is shown. While the box is ticked, a one-second timer shows the current
 * time, and the result is the moment of the GetAnnotationTime call, not the time on display.
 * Otherwise the fields pass through wxDateTime and CivilTime into the arithmetic of DialogLogic.
 */
#include "app/AnnotationDialog.h"

#include "app/DialogLogic.h"
#include "widgets/UserMessages.h"
#include "widgets/wxDateTimeCtrl.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {

// The text control works in the process's local time; the dialog shows the zone's wall
// clock, so the calendar fields are carried over one to one.
wxDateTime LocalDateTimeFromCivil(const CivilTime& civil)
{
    // wxDateTime numbers its months from 0 and CivilTime from 1: May is 5 in civil.month and 4
    // here.
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(civil.day),
                      static_cast<wxDateTime::Month>(civil.month - 1), civil.year,
                      static_cast<wxDateTime::wxDateTime_t>(civil.hour),
                      static_cast<wxDateTime::wxDateTime_t>(civil.minute),
                      static_cast<wxDateTime::wxDateTime_t>(civil.second));
}

CivilTime CivilFromLocalDateTime(const wxDateTime& value)
{
    CivilTime civil;
    // An invalid value gives CivilTime's defaults, midnight on 1 January 1970. Read back in zone
    // +2 that is -7200 seconds, which becomes the invalid time and is refused by OK.
    if (!value.IsValid())
        return civil;
    const wxDateTime::Tm tm = value.GetTm();
    civil.year = tm.year;
    civil.month = static_cast<int>(tm.mon) + 1;
    civil.day = tm.mday;
    civil.hour = tm.hour;
    civil.minute = tm.min;
    civil.second = tm.sec;
    return civil;
}

} // namespace

wxBEGIN_EVENT_TABLE(AnnotationDialog, GenericDialog)
    EVT_CHECKBOX(AnnotationDialog::ID_SET_ON_EXIT, AnnotationDialog::OnSetOnExit)
    EVT_TIMER(AnnotationDialog::ID_CLOCK_TIMER, AnnotationDialog::OnClockTimer)
wxEND_EVENT_TABLE()

AnnotationDialog::AnnotationDialog(wxWindow* parent, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& name)
    : GenericDialog(parent, wxID_ANY, title, pos, size, style, name)
{
    m_ContentPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    m_SetOnExitCheck = new wxCheckBox(m_ContentPanel, ID_SET_ON_EXIT, wxT("Set On Exit"));
    m_SetOnExitCheck->SetValue(false);
    m_TimeCtrl = new wxDateTimeTextCtrl(m_ContentPanel, wxT("wxDateTimeTextCtrl"));
    m_FractionSpin = new wxFloatSpinCtrl(m_ContentPanel, wxID_ANY, wxT("%0.3f"), wxDefaultPosition,
                                         wxDefaultSize, 0, wxT("FloatSpinButton"), 0.0, 1.0, 0.001);
    m_ChannelCombo =
        new wxComboBox(m_ContentPanel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                       nullptr, 0, wxDefaultValidator, wxT("comboBox"));
    m_CommentText = new wxTextCtrl(m_ContentPanel, wxID_ANY, wxString(), wxDefaultPosition,
                                   wxDefaultSize, wxTE_MULTILINE, wxDefaultValidator, wxT("text"));

    row->Add(m_TimeCtrl, 0, wxALIGN_CENTRE_VERTICAL);
    row->Add(m_FractionSpin, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 6);

    // A label sits close above its field; the groups keep apart.
    const int gap = 8, labelGap = 3;
    column->Add(new wxStaticText(m_ContentPanel, wxID_ANY, wxT("Time:")), 0, wxBOTTOM, labelGap);
    column->Add(m_SetOnExitCheck, 0, wxBOTTOM, labelGap);
    column->Add(row, 0, wxBOTTOM, gap);
    column->Add(new wxStaticText(m_ContentPanel, wxID_ANY, wxT("Channel:")), 0, wxBOTTOM, labelGap);
    column->Add(m_ChannelCombo, 0, wxEXPAND | wxBOTTOM, gap);
    column->Add(new wxStaticText(m_ContentPanel, wxID_ANY, wxT("Comment:")), 0, wxBOTTOM, labelGap);
    // The comment field is the one item of the column with proportion 1, so it takes the spare
    // height; 80 pixels is its minimum.
    m_CommentText->SetMinSize(wxSize(-1, 80));
    column->Add(m_CommentText, 1, wxEXPAND, 0);
    m_ContentPanel->SetSizer(column);

    SetContent(m_ContentPanel);
    wxButton* ok = AddButton(ID_OK, wxT("OK"));
    AddButton(ID_CANCEL, wxT("Cancel"));
    // Bound on the button itself, so it runs before the dialog's own handler closes it.
    ok->Bind(wxEVT_BUTTON, &AnnotationDialog::OnOk, this);

    m_ClockRunning = false;
}

AnnotationDialog::~AnnotationDialog()
{
    // The timer is a plain heap object and not a child window, so the toolkit would not delete it
    // with the dialog, and a running one would still have this dialog as its event target.
    StopClock();
}

void AnnotationDialog::SetAnnotation(int8_t zoneHours, bool daylightSaving, const rzHighTime& time)
{
    // The zone is stored first because ShowWholeSeconds reads it. If the clock is running, its
    // next tick replaces the seconds shown here, while m_StoredTime keeps the loaded time for
    // unticking.
    m_ZoneHours = zoneHours;
    m_DaylightSaving = daylightSaving;
    m_StoredTime = time;
    ShowWholeSeconds(time.GetSeconds());
    m_FractionSpin->SetValue(time.GetFraction());
}

rzHighTime AnnotationDialog::GetAnnotationTime(int8_t zoneHours, bool daylightSaving)
{
    // Read afresh at each call, so the time that OK checked and the one a later call returns can
    // differ slightly. The zone plays no part, as the current time is already UTC.
    if (m_SetOnExitCheck->GetValue())
        return rzHighTime::Now();
    // For example, 01:30 on 1 January 1970 typed in zone +1 without daylight saving is 5400 - 3600
    // = 1800 seconds UTC.
    const CivilTime wallClock = CivilFromLocalDateTime(m_TimeCtrl->GetDateTime());
    return AnnotationTimeFromWallClock(wallClock, m_FractionSpin->GetValue(), zoneHours,
                                       daylightSaving);
}

wxString AnnotationDialog::GetComment() const
{
    return m_CommentText->GetValue();
}

void AnnotationDialog::SetSetOnExit(bool ticked)
{
    // SetValue sends no event, so OnSetOnExit would not run and the clock would not follow the
    // box. The event made below carries the state in its int, where IsChecked finds it.
    m_SetOnExitCheck->SetValue(ticked);
    wxCommandEvent click(wxEVT_CHECKBOX, ID_SET_ON_EXIT);
    click.SetEventObject(m_SetOnExitCheck);
    click.SetInt(ticked ? 1 : 0);
    ProcessWindowEvent(click);
}

void AnnotationDialog::ReportProblem(const wxString& message)
{
    ShowUserMessage(message, wxT("Message"), wxOK | wxCENTRE, this);
}

void AnnotationDialog::OnSetOnExit(wxCommandEvent& event)
{
    // Unticking puts the loaded seconds back only if the clock was running; without a clock, a
    // time typed by the user stays. The fraction field is not touched in either case.
    if (event.IsChecked())
        StartClock();
    else if (m_ClockRunning) {
        StopClock();
        ShowWholeSeconds(m_StoredTime.GetSeconds());
    }
}

void AnnotationDialog::OnClockTimer(wxTimerEvent&)
{
    ShowWholeSeconds(rzHighTime::Now().GetSeconds());
}

void AnnotationDialog::OnOk(wxCommandEvent& event)
{
    // Runs the same conversion that yields the stored time, with the zone of the last
    // SetAnnotation, so what is checked here is what the fields really stand for.
    const wxString problem =
        AnnotationTimeProblem(GetAnnotationTime(m_ZoneHours, m_DaylightSaving));
    if (!problem.empty()) {
        ReportProblem(problem);
        return; // the dialog stays open
    }
    // Without Skip the event would end here, and a valid time could not close the dialog either.
    event.Skip();
}

void AnnotationDialog::StartClock()
{
    // The handler can be told "ticked" twice in a row, for instance by SetSetOnExit(true) on a
    // ticked box; a second timer would then replace the pointer to the first and leak it.
    if (m_ClockRunning)
        return;
    m_ClockTimer = new wxTimer(this, ID_CLOCK_TIMER);
    m_ClockTimer->Start(1000, wxTIMER_CONTINUOUS);
    m_ClockRunning = true;
}

void AnnotationDialog::StopClock()
{
    // Calling this with no clock running is allowed; the destructor relies on it.
    if (!m_ClockRunning)
        return;
    m_ClockRunning = false;
    m_ClockTimer->Stop();
    delete m_ClockTimer;
    m_ClockTimer = nullptr;
}

void AnnotationDialog::ShowWholeSeconds(int64_t utcSeconds)
{
    // In zone +1 with daylight saving, 0 seconds UTC becomes 7200 and is shown as 02:00:00 on 1
    // January 1970, whatever zone the computer is set to.
    const CivilTime wallClock =
        CivilFromSeconds(WallClockFromUtc(utcSeconds, m_ZoneHours, m_DaylightSaving));
    m_TimeCtrl->SetDateTime(LocalDateTimeFromCivil(wallClock));
}
