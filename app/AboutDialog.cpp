/*
 * Paints a fixed picture with three lines of text on it and places one real button by hand. The
 * constructor composes the strings, creates the button and decodes the logo; a paint event then
 * goes to DrawContents, which takes any device context, so the same picture can also be drawn off
 * screen. Positions are fixed pixels from the top left corner and no sizer takes part.
 */
#include "app/AboutDialog.h"

#include "app/AboutLogoImage.h"
#include "widgets/WindowUtilities.h"

#include <wx/button.h>
#include <wx/dcclient.h>

const wxPoint AboutDialog::kProductPosition(225, 50);
const wxPoint AboutDialog::kVersionPosition(225, 90);
const wxPoint AboutDialog::kBuiltPosition(225, 110);
const wxPoint AboutDialog::kOKPosition(290, 425);

wxBEGIN_EVENT_TABLE(AboutDialog, wxDialog)
    EVT_BUTTON(AboutDialog::ID_OK, AboutDialog::OnOK)
    EVT_PAINT(AboutDialog::OnPaint)
wxEND_EVENT_TABLE()

AboutDialog::AboutDialog(wxWindow* parent, const wxString& productText, const wxString& versionText,
                         const wxString& buildDate, const wxString& buildTime, wxWindowID id,
                         const wxString& title, const wxPoint& pos, const wxSize& size, long style,
                         const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name),
      // White: the texts lie on the logo's dark blue sky, where black is unreadable.
      m_ProductText(productText),
      m_ProductColour(*wxWHITE),
      m_VersionText(versionText),
      m_VersionColour(*wxWHITE),
      m_BuiltText(wxString::Format(wxT("Built: %s %s"), buildDate, buildTime))
{
    m_OKButton = new wxButton(this, ID_OK, wxT("OK"), wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT, wxDefaultValidator, wxT("button"));
    m_OKButton->SetSize(wxRect(kOKPosition, m_OKButton->GetBestSize()));
    SetDefaultItem(m_OKButton);
    // ID_OK is 0 here, not the toolkit's wxID_OK that Escape would look for by itself, so the
    // button has to be named.
    SetEscapeId(ID_OK);
    Refresh();
    m_Logo = BitmapFromMemory(kAboutLogoJpeg, kAboutLogoJpegSize);
}

void AboutDialog::DrawContents(wxDC& dc) const
{
    // A logo that could not be decoded is left out and the texts are still drawn.
    if (m_Logo.IsOk())
        dc.DrawBitmap(m_Logo, 0, 0, false);

    // This is a copy of the context's font, so a change to it takes effect only with the next
    // SetFont.
    wxFont font = dc.GetFont();
    font.SetPointSize(24);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(font);
    dc.SetTextForeground(m_ProductColour);
    dc.DrawText(m_ProductText, kProductPosition);

    font.SetPointSize(10);
    font.SetWeight(wxFONTWEIGHT_LIGHT);
    dc.SetFont(font);
    dc.SetTextForeground(m_VersionColour);
    dc.DrawText(m_VersionText, kVersionPosition);
    dc.DrawText(m_BuiltText, kBuiltPosition);

    font.SetWeight(wxFONTWEIGHT_NORMAL);
    dc.SetFont(font);
}

bool AboutDialog::Layout()
{
    // The pointer is null until the constructor has made the button; a call before that does
    // nothing.
    if (m_OKButton)
        m_OKButton->SetSize(wxRect(kOKPosition, m_OKButton->GetBestSize()));
    return true;
}

void AboutDialog::OnOK(wxCommandEvent&)
{
    // The window is hidden and not destroyed, so it can be shown again.
    Hide();
}

void AboutDialog::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    DrawContents(dc);
}
