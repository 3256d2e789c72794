#pragma once
// FittingStatusBar: a status bar whose first field, the program's state, is as wide as
// its text (at least a third of the bar), and whose second field, a note of what the
// last command did, takes what is left. A state such as "No data from the instrument
// since 14:02:11; reconnecting to /dev/ttyUSB0 (attempt 3)" is then read whole.

#include <wx/statusbr.h>

class FittingStatusBar : public wxStatusBar
{
public:
    explicit FittingStatusBar(wxWindow* parent, wxWindowID id = wxID_ANY,
                              long style = wxSTB_DEFAULT_STYLE,
                              const wxString& name = wxASCII_STR(wxStatusBarNameStr));

    // The width the first field takes for its text now.
    int StateFieldWidth() const;

protected:
    void DoUpdateStatusText(int field) override;

private:
    void FitFields();
    void OnSize(wxSizeEvent& event);
};
