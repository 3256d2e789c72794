/*
 * Draws a toolbar strip into an off-screen bitmap and lays out the buttons on it. A size event
 * stores the new size, redraws the bitmap and places the buttons; painting then only copies the
 * bitmap to the screen. GetChildBackground hands out slices of the same bitmap, so that a button's
 * background can join up with the strip around it.
 */
#include "widgets/awxToolbar.h"

#include "widgets/awxButton.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>

const unsigned char kAwxToolbarGradient[kAwxToolbarGradientRows][3] = {
    {243, 247, 249}, {243, 247, 249}, {238, 243, 247}, {238, 243, 247}, {234, 240, 244},
    {234, 240, 244}, {230, 236, 241}, {230, 236, 241}, {226, 233, 239}, {226, 233, 239},
    {221, 229, 236}, {221, 229, 236}, {217, 226, 234}, {217, 226, 234},
};

namespace {

wxColour GradientColour(int row)
{
    const unsigned char* rgb = kAwxToolbarGradient[row];
    return wxColour(rgb[0], rgb[1], rgb[2]);
}

} // namespace

void DrawAwxToolbarGradient(wxDC& dc, int width, int height)
{
    // The innermost colour fills the whole area first, so it is what remains between the bands. At
    // height 30 the loop covers rows 0 to 13 and 16 to 29, which leaves rows 14 and 15 to this
    // fill.
    dc.SetBackground(wxBrush(GradientColour(kAwxToolbarGradientRows - 1)));
    dc.Clear();
    // Each row is a one-pixel band filled as a rectangle: a cairo line would be
    // blended at its ends. Bottom rows are drawn last, so they win where a low
    // toolbar overlaps the bands.
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int i = 0; i < kAwxToolbarGradientRows; ++i) {
        dc.SetBrush(wxBrush(GradientColour(i)));
        dc.DrawRectangle(0, i, width, 1);
        dc.DrawRectangle(0, height - i - 1, width, 1);
    }
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
}

// A 30 x 16 child at (50, 2) on a 60 x 20 toolbar gives 10 x 16 at (50, 2). Without an overlap the
// result is a default wxRect, whatever position the intersection had.
wxRect ClipChildToToolbar(const wxRect& child, const wxSize& toolbar)
{
    const wxRect clipped = child.Intersect(wxRect(wxPoint(0, 0), toolbar));
    if (clipped.width <= 0 || clipped.height <= 0)
        return wxRect();
    return clipped;
}

wxIMPLEMENT_DYNAMIC_CLASS(awxToolbar, wxControl);

wxBEGIN_EVENT_TABLE(awxToolbar, wxControl)
    EVT_PAINT(awxToolbar::OnPaint)
    EVT_SIZE(awxToolbar::OnSize)
    EVT_ERASE_BACKGROUND(awxToolbar::OnEraseBackground)
wxEND_EVENT_TABLE()

awxToolbar::awxToolbar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style, const wxString& name)
{
    // A size event can arrive while the window is being created, and OnSize uses the bitmap and
    // the sizer, so both must exist first.
    Init();
    Create(parent, id, pos, size, style, wxDefaultValidator, name);
}

void awxToolbar::Init()
{
    m_width = 20;
    m_height = 20;
    m_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_sizer->SetDimension(2, 1, m_width - 4, m_height - 2);
    m_backing = new wxBitmap(m_width, m_height, wxBITMAP_SCREEN_DEPTH);
    m_background_ready = false;
    m_gradient = false;
}

bool awxToolbar::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                        long style, const wxValidator& validator, const wxString& name)
{
    // The backing bitmap covers the whole control: no system erase.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    return wxControl::Create(parent, id, pos, size, style, validator, name);
}

awxToolbar::~awxToolbar()
{
    delete m_backing;
    // The sizer is not the window's sizer: detach the buttons and free it here.
    m_sizer->Clear(false);
    delete m_sizer;
}

void awxToolbar::DrawBackground()
{
    if (m_width <= 0 || m_height <= 0)
        return;
    if (!m_backing->IsOk() || m_backing->GetWidth() != m_width
        || m_backing->GetHeight() != m_height) {
        delete m_backing;
        m_backing = new wxBitmap(m_width, m_height, wxBITMAP_SCREEN_DEPTH);
        m_background_ready = true;
    }
    wxMemoryDC dc(*m_backing);
    if (m_gradient) {
        DrawAwxToolbarGradient(dc, m_width, m_height);
    } else {
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.Clear();
    }
    dc.SelectObject(wxNullBitmap);
}

wxBitmap awxToolbar::GetChildBackground(int childId)
{
    return GetChildBackground(FindWindow(childId));
}

wxBitmap awxToolbar::GetChildBackground(wxWindow* child)
{
    // GetRect is relative to the child's parent, so it fits this bitmap only for a direct child.
    // GetSubBitmap in turn needs a rectangle inside the bitmap, hence the clipping below against
    // the bitmap's own size.
    if (!m_background_ready || child == nullptr || child == this || child->GetParent() != this)
        return wxNullBitmap;
    const wxRect slice =
        ClipChildToToolbar(child->GetRect(), wxSize(m_backing->GetWidth(), m_backing->GetHeight()));
    if (slice.IsEmpty())
        return wxNullBitmap;
    return m_backing->GetSubBitmap(slice);
}

void awxToolbar::SetGradient(bool gradient)
{
    m_gradient = gradient;
    // Walks the child windows rather than the sizer, so buttons that were not added with AddButton
    // are switched too; children of other classes are skipped.
    for (wxWindow* child : GetChildren())
        if (auto* button = dynamic_cast<awxButton*>(child))
            button->SetToolbarGradient(gradient);
    DrawBackground();
    Refresh(false);
}

void awxToolbar::AddButton(wxWindow* button)
{
    if (button == nullptr || button->GetParent() != this)
        return;
    m_sizer->Add(button, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 2);
    PlaceButtons();
}

// The window does not know the sizer, so a size change or an added button has to come through here
// to be laid out. Margins are 2 pixels at the sides and 1 above and below: 100 x 24 gives 96 x 22
// at (2, 1). A width of 3 gives 0 instead of -1.
void awxToolbar::PlaceButtons()
{
    m_sizer->SetDimension(2, 1, std::max(0, m_width - 4), std::max(0, m_height - 2));
}

void awxToolbar::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    if (m_backing->IsOk())
        dc.DrawBitmap(*m_backing, 0, 0, false);
}

void awxToolbar::OnSize(wxSizeEvent& event)
{
    m_width = event.GetSize().x;
    m_height = event.GetSize().y;
    DrawBackground();
    PlaceButtons();
    Refresh(false);
}

void awxToolbar::OnEraseBackground(wxEraseEvent& /*event*/)
{
    const wxSize client = GetClientSize();
    m_width = client.x;
    m_height = client.y;
}
