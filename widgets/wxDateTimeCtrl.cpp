/*
 * Provides date and time entry in three layers: a calendar with twelve-hour selectors, a dialog
 * around it, and a text field with a button that opens the dialog. Values pass between the layers
 * as wxDateTime, and the hour is translated to and from the twelve-hour lists by a pair of inverse
 * functions. The dialog keeps the last accepted time apart from what its controls show, so that
 * Cancel can put the controls back. The text field likewise keeps its last good value, which
 * stands in when the typed text cannot be parsed.
 */
#include "widgets/wxDateTimeCtrl.h"

#include "widgets/UserMessages.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr int kCalendarButtonId = 0;

// 12 x 12 calendar page: a red header over a grid of days.
// clang-format off
const char* const kCalendarXpm[] = {
    "12 12 4 1",
    "  c None",
    ". c #000000",
    "r c #C03030",
    "w c #FFFFFF",
    "............",
    ".rrrrrrrrrr.",
    ".rrrrrrrrrr.",
    "............",
    ".w.w.w.w.ww.",
    "............",
    ".w.w.w.w.ww.",
    "............",
    ".w.w.w.w.ww.",
    "............",
    ".w.w.w.ww.w.",
    "............"};
// clang-format on

wxArrayString NumberEntries(int first, int last, const char* format)
{
    // Both ends are included, so an entry's position is its number minus first. The minute and
    // second lists start at 0, which lets their positions be used directly as values.
    wxArrayString entries;
    for (int i = first; i <= last; ++i)
        entries.Add(wxString::Format(format, i));
    return entries;
}

// entries must not be empty, because the first one becomes the initial value.
wxComboBox* MakeSelector(wxWindow* parent, const wxArrayString& entries, const wxString& name)
{
    // Read-only: a typed text would leave no selection, and no time of day.
    return new wxComboBox(parent, wxID_ANY, entries[0], wxDefaultPosition, wxDefaultSize, entries,
                          wxCB_READONLY, wxDefaultValidator, name);
}

// A list without a selection reports a negative position, which must not reach the unsigned time
// fields of wxDateTime.
int SelectionOrZero(const wxComboBox* box)
{
    const int selection = box->GetSelection();
    return selection < 0 ? 0 : selection;
}

} // namespace

// The hour list runs from 1 to 12, so positions 0 to 10 stand for 1 to 11 and position 11 stands
// for 12. Hour 15 gives position 2 with PM, hour 12 gives position 11 with PM, and hour 0 gives
// position 11 with AM. An hour outside 0 to 23 is shown like midnight.
TwelveHourSelection TwelveHourSelectionForHour(int hour)
{
    TwelveHourSelection selection;
    if (hour >= 1 && hour <= 12)
        selection.entry = hour - 1;
    else if (hour >= 13 && hour <= 23)
        selection.entry = hour - 13;
    else
        selection.entry = 11;
    selection.pm = hour >= 12 && hour <= 23;
    return selection;
}

// The inverse of TwelveHourSelectionForHour. Position 2 with PM gives 2 + 1 + 12 = 15. A position
// outside the list gives -1, which the caller must handle.
int HourForTwelveHourSelection(const TwelveHourSelection& selection)
{
    if (selection.entry < 0 || selection.entry > 11)
        return -1;
    // The entry "12" breaks the plain sum: it is the start of its half day, so 12 AM is hour 0 and
    // 12 PM is hour 12.
    if (selection.entry == 11)
        return selection.pm ? 12 : 0;
    return selection.entry + 1 + (selection.pm ? 12 : 0);
}

bool ParseDateTimeText(const wxString& text, const wxString& format, wxDateTime& value)
{
    wxDateTime parsed;
    wxString::const_iterator end;
    // ParseFormat may stop before the end of the text, so the end position is compared too;
    // otherwise a valid time followed by stray characters would be accepted. The result goes into
    // a local first, so value stays unchanged on failure.
    if (!parsed.ParseFormat(text, format, &end) || end != text.end() || !parsed.IsValid())
        return false;
    value = parsed;
    return true;
}

// ---------------------------------------------------------------------------

wxDateTimeCtrl::wxDateTimeCtrl(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name)
{
    // Read once, so the calendar and the selectors start from the same moment even if midnight
    // passes during construction.
    const wxDateTime now = wxDateTime::Now();
    m_calendar = new wxCalendarCtrl(this, wxID_ANY, now, wxDefaultPosition, wxDefaultSize,
                                    wxCAL_SHOW_HOLIDAYS | wxTAB_TRAVERSAL, wxT("CalendarCtrl"));
    m_hour = MakeSelector(this, NumberEntries(1, 12, "%d"), wxT("hour"));
    m_minute = MakeSelector(this, NumberEntries(0, 59, "%02d"), wxT("minute"));
    m_second = MakeSelector(this, NumberEntries(0, 59, "%02d"), wxT("second"));
    wxArrayString amPm;
    amPm.Add(wxT("AM"));
    amPm.Add(wxT("PM"));
    m_am_pm = MakeSelector(this, amPm, wxT("ampm"));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_hour, 0, wxALIGN_CENTRE_VERTICAL);
    row->Add(new wxStaticText(this, wxID_ANY, wxT(":")), 0,
             wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRIGHT, 2);
    row->Add(m_minute, 0, wxALIGN_CENTRE_VERTICAL);
    row->Add(new wxStaticText(this, wxID_ANY, wxT(":")), 0,
             wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRIGHT, 2);
    row->Add(m_second, 0, wxALIGN_CENTRE_VERTICAL);
    row->Add(m_am_pm, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 4);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_calendar, 0, wxALL, 2);
    sizer->Add(row, 0, wxALL, 2);
    SetSizerAndFit(sizer);

    // The selectors were created on their first entries; this moves them to the current time and
    // must come after all of them exist.
    SetDateTime(now);
}

void wxDateTimeCtrl::SetDateTime(const wxDateTime& value)
{
    // An invalid time has no fields to show, so the controls keep what they had.
    if (!value.IsValid())
        return;
    m_calendar->SetDate(value);
    const wxDateTime::Tm tm = value.GetTm();
    m_minute->SetSelection(tm.min);
    m_second->SetSelection(tm.sec);
    const TwelveHourSelection hour = TwelveHourSelectionForHour(tm.hour);
    m_hour->SetSelection(hour.entry);
    m_am_pm->SetSelection(hour.pm ? 1 : 0);
    Refresh();
}

wxDateTime wxDateTimeCtrl::GetDateTime() const
{
    // Only the day, month and year are taken from the calendar; the time of day comes entirely
    // from the selectors.
    const wxDateTime date = m_calendar->GetDate();
    TwelveHourSelection selection;
    selection.entry = m_hour->GetSelection();
    selection.pm = m_am_pm->GetSelection() == 1;
    // With no hour selected the conversion gives -1, which becomes hour 0 here.
    int hour = HourForTwelveHourSelection(selection);
    if (hour < 0)
        hour = 0;
    // The milliseconds are left at the constructor's default of 0, so a time set with SetDateTime
    // comes back cut to the whole second.
    return wxDateTime(date.GetDay(), date.GetMonth(), date.GetYear(),
                      static_cast<wxDateTime::wxDateTime_t>(hour),
                      static_cast<wxDateTime::wxDateTime_t>(SelectionOrZero(m_minute)),
                      static_cast<wxDateTime::wxDateTime_t>(SelectionOrZero(m_second)));
}

// ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(wxDateTimeSelectDialog, wxDialog)
    EVT_BUTTON(wxDateTimeSelectDialog::ID_OK, wxDateTimeSelectDialog::OnButton)
    EVT_BUTTON(wxDateTimeSelectDialog::ID_CANCEL, wxDateTimeSelectDialog::OnButton)
wxEND_EVENT_TABLE()

wxDateTimeSelectDialog::wxDateTimeSelectDialog(wxWindow* parent, const wxString& title,
                                               const wxString& name)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               name)
{
    m_ctrl = new wxDateTimeCtrl(this, wxT("wxDateTimeCtrl"));
    m_ok = new wxButton(this, ID_OK, wxT("OK"));
    m_cancel = new wxButton(this, ID_CANCEL, wxT("Cancel"));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_ok, 0);
    buttons->Add(m_cancel, 0, wxLEFT, 8);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_ctrl, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 10);
    // Sized to the content: no empty band beside the calendar.
    SetSizerAndFit(sizer);
    m_ok->SetDefault();
    SetDefaultItem(m_ok);
    // Tells wxDialog which of its buttons accept and dismiss. Escape and the window's close button
    // then act as a press of Cancel, so they pass through OnButton and restore the controls as
    // well.
    SetAffirmativeId(ID_OK);
    SetEscapeId(ID_CANCEL);
    // Gives Cancel a time to return to even if the dialog is shown before a caller has set one.
    m_chosen = m_ctrl->GetDateTime();
}

void wxDateTimeSelectDialog::OnButton(wxCommandEvent& event)
{
    // OK takes over what the controls show; Cancel sets them back to the last chosen time, so the
    // abandoned edit is gone when the dialog is shown again.
    if (event.GetId() == ID_OK)
        m_chosen = m_ctrl->GetDateTime();
    else
        m_ctrl->SetDateTime(m_chosen);
    // EndModal is valid only while ShowModal is running. A dialog shown with Show is hidden
    // instead, with the return code set so the caller can still read the result.
    if (IsModal())
        EndModal(event.GetId());
    else {
        SetReturnCode(event.GetId());
        Hide();
    }
}

// ---------------------------------------------------------------------------

const wxString wxDateTimeTextCtrl::kDefaultFormat = wxT("%Y-%m-%d %H:%M:%S");

wxBEGIN_EVENT_TABLE(wxDateTimeTextCtrl, wxPanel)
    EVT_BUTTON(kCalendarButtonId, wxDateTimeTextCtrl::OnButton)
wxEND_EVENT_TABLE()

wxDateTimeTextCtrl::wxDateTimeTextCtrl(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name),
      m_value(wxDateTime::Now()),
      m_format(kDefaultFormat)
{
    // Uses m_value and m_format, which the initialiser list has already set.
    m_text = new wxTextCtrl(this, wxID_ANY, m_value.Format(m_format), wxDefaultPosition,
                            wxDefaultSize, 0, wxDefaultValidator, wxT("text"));
    m_button =
        new wxBitmapButton(this, kCalendarButtonId, wxBitmap(kCalendarXpm), wxDefaultPosition,
                           wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, wxT("button"));
    // Wide enough for a whole date and time in the format, the widest digits included.
    const wxString widest = wxDateTime(28, wxDateTime::Dec, 2088, 20, 58, 58).Format(m_format);
    // The additional "0" leaves a little room beyond the sample text. A height of -1 keeps the
    // control's natural height, and the sizer may still widen the field.
    m_text->SetMinSize(
        wxSize(m_text->GetSizeFromTextSize(m_text->GetTextExtent(widest + wxT("0")).x).x, -1));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_text, 1, wxALIGN_CENTRE_VERTICAL);
    sizer->Add(m_button, 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, 4);
    SetSizer(sizer);
    // Built once and kept for the life of the control; it is hidden between uses, not destroyed.
    m_dialog = new wxDateTimeSelectDialog(this, wxT("Select Time"), wxT("wxDateTimeSelectDialog"));
}

wxDateTimeTextCtrl::~wxDateTimeTextCtrl()
{
    delete m_dialog;
}

wxDateTime wxDateTimeTextCtrl::GetDateTime()
{
    const wxString text = m_text->GetValue();
    // On failure m_value still holds the last good time, so after the message the caller gets that
    // one. The typed text stays in the field for the user to correct.
    if (!ParseDateTimeText(text, m_format, m_value))
        ShowUserMessage(wxString::Format(wxT("%s cannot be parsed"), text), wxT("Message"), wxOK,
                        this);
    return m_value;
}

void wxDateTimeTextCtrl::SetDateTime(const wxDateTime& value)
{
    if (!value.IsValid())
        return;
    m_value = value;
    UpdateText();
}

void wxDateTimeTextCtrl::UpdateText()
{
    // ChangeValue, unlike SetValue, sends no text event, so an update made by the program does not
    // look like typing.
    m_text->ChangeValue(m_value.Format(m_format));
}

void wxDateTimeTextCtrl::OnButton(wxCommandEvent& /*event*/)
{
    // Takes in what the user typed before the dialog opens. If it cannot be parsed, the message
    // appears first and the dialog then starts from the last good time.
    m_value = GetDateTime();
    // Both calls are needed: the chosen time is what Cancel goes back to, and the control is what
    // the user sees and edits.
    m_dialog->SetChosen(m_value);
    m_dialog->GetDateTimeCtrl()->SetDateTime(m_value);
    // After Cancel neither m_value nor the text is touched, so text that could not be parsed also
    // remains in the field.
    if (m_dialog->ShowModal() == wxDateTimeSelectDialog::ID_OK) {
        m_value = m_dialog->GetChosen();
        UpdateText();
    }
}
