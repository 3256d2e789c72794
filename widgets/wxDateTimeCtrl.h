#pragma once
// Date-time entry: wxDateTimeCtrl (a month calendar above hour, minute,
// second and AM/PM selectors), wxDateTimeSelectDialog (one wxDateTimeCtrl
// with OK and Cancel) and wxDateTimeTextCtrl (a one-line text with a calendar
// button that opens the dialog). Values are local times. GUI thread only.

#include <wx/calctrl.h>
#include <wx/combobox.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

class wxBitmapButton;
class wxButton;

// The 12-hour selectors of an hour of the day (0 to 23): entry 0 to 11 of
// "1" to "12", and PM for hours 12 to 23. Hour 0 is "12" AM, hour 12 "12" PM.
struct TwelveHourSelection
{
    int entry = 11;
    bool pm = false;
};
TwelveHourSelection TwelveHourSelectionForHour(int hour);
// The hour of the day of a selection; entries outside 0 to 11 give -1.
int HourForTwelveHourSelection(const TwelveHourSelection& selection);

// Parses the whole text with the format; false (value untouched) when the
// text does not parse or has anything left over.
bool ParseDateTimeText(const wxString& text, const wxString& format, wxDateTime& value);

class wxDateTimeCtrl : public wxPanel
{
public:
    explicit wxDateTimeCtrl(wxWindow* parent, const wxString& name = wxT("wxDateTimeCtrl"));

    void SetDateTime(const wxDateTime& value);
    // The calendar's date with the selectors' time of day.
    wxDateTime GetDateTime() const;

    wxCalendarCtrl* GetCalendar() const { return m_calendar; }
    wxComboBox* GetHourSelector() const { return m_hour; }
    wxComboBox* GetMinuteSelector() const { return m_minute; }
    wxComboBox* GetSecondSelector() const { return m_second; }
    wxComboBox* GetAmPmSelector() const { return m_am_pm; }

private:
    wxCalendarCtrl* m_calendar = nullptr;
    wxComboBox* m_hour = nullptr;
    wxComboBox* m_minute = nullptr;
    wxComboBox* m_second = nullptr;
    wxComboBox* m_am_pm = nullptr;
};

class wxDateTimeSelectDialog : public wxDialog
{
public:
    enum
    {
        ID_OK = 5100,
        ID_CANCEL = 5101
    };

    wxDateTimeSelectDialog(wxWindow* parent, const wxString& title,
                           const wxString& name = wxT("wxDateTimeSelectDialog"));

    wxDateTimeCtrl* GetDateTimeCtrl() const { return m_ctrl; }
    // The value chosen with OK, or given by the owner before showing.
    const wxDateTime& GetChosen() const { return m_chosen; }
    void SetChosen(const wxDateTime& value) { m_chosen = value; }

private:
    void OnButton(wxCommandEvent& event);

    wxDateTimeCtrl* m_ctrl = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    wxDateTime m_chosen;

    wxDECLARE_EVENT_TABLE();
};

class wxDateTimeTextCtrl : public wxPanel
{
public:
    // The text's format. "%c" does not parse back in many locales (weekday
    // and zone names), so the text uses a fixed numeric form.
    static const wxString kDefaultFormat;

    explicit wxDateTimeTextCtrl(wxWindow* parent, const wxString& name = wxT("wxDateTimeTextCtrl"));
    ~wxDateTimeTextCtrl() override;

    // Parses the text into the value; when it does not parse, shows
    // "<text> cannot be parsed" and keeps the previous value.
    wxDateTime GetDateTime();
    void SetDateTime(const wxDateTime& value);
    // Shows the value through the format.
    void UpdateText();

    void SetFormat(const wxString& format) { m_format = format; }
    const wxString& GetFormat() const { return m_format; }
    // The last good value, without reading the text.
    const wxDateTime& GetValue() const { return m_value; }

    wxTextCtrl* GetTextCtrl() const { return m_text; }
    wxBitmapButton* GetButton() const { return m_button; }
    wxDateTimeSelectDialog* GetDialog() const { return m_dialog; }

private:
    void OnButton(wxCommandEvent& event);

    wxDateTime m_value;
    wxString m_format;
    wxTextCtrl* m_text = nullptr;
    wxBitmapButton* m_button = nullptr;
    wxDateTimeSelectDialog* m_dialog = nullptr;

    wxDECLARE_EVENT_TABLE();
};
