#pragma once
// A fixed box without a title bar: the logo over the whole box, the product line, the
// version, the build date and time, and "OK", which hides it (ending a modal showing).
// GUI thread only.

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dialog.h>

class wxButton;
class wxDC;
class wxPaintEvent;

class AboutDialog : public wxDialog
{
public:
    enum
    {
        ID_OK = 0
    };

    AboutDialog(wxWindow* parent, const wxString& productText, const wxString& versionText,
                const wxString& buildDate, const wxString& buildTime, wxWindowID id = wxID_ANY,
                const wxString& title = wxT("About"), const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(640, 480), long style = 0,
                const wxString& name = wxT("AboutDialog"));

    void SetProductColour(const wxColour& colour) { m_ProductColour = colour; }
    void SetVersionColour(const wxColour& colour) { m_VersionColour = colour; }

    const wxString& GetProductText() const { return m_ProductText; }
    const wxString& GetVersionText() const { return m_VersionText; }
    const wxString& GetBuiltText() const { return m_BuiltText; }
    const wxColour& GetProductColour() const { return m_ProductColour; }
    const wxColour& GetVersionColour() const { return m_VersionColour; }
    const wxBitmap& GetLogo() const { return m_Logo; }
    wxButton* GetOKButton() const { return m_OKButton; }

    // Draws the box's picture on any device context (the paint handler uses it).
    void DrawContents(wxDC& dc) const;

    // Keeps "OK" at its place and size: a top-level window without a sizer
    // would stretch its only child over the whole box.
    bool Layout() override;

    static const wxPoint kProductPosition;
    static const wxPoint kVersionPosition;
    static const wxPoint kBuiltPosition;
    static const wxPoint kOKPosition;

private:
    void OnOK(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);

    wxBitmap m_Logo;
    wxString m_ProductText;
    wxColour m_ProductColour;
    wxString m_VersionText;
    wxColour m_VersionColour;
    wxString m_BuiltText;
    wxButton* m_OKButton = nullptr;

    wxDECLARE_EVENT_TABLE();
};
