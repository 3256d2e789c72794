/*
 * Draws a button entirely by hand and turns mouse activity into menu commands for the parent
 * window. Mouse and program calls change m_state, RepaintNow has DrawButton compose the picture
 * for that state in the backing bitmap, and OnPaint copies the bitmap to the screen. Until the
 * first paint sets m_painted, state changes touch only members, and that paint then draws whatever
 * state has been reached. The check button reuses the drawing and adds a flag, which it shows
 * through the pressed state.
 */
#include "widgets/awxButton.h"

#include "widgets/awxLed.h"
#include "widgets/awxLedImages.h"
#include "widgets/awxToolbar.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>

namespace {

// Also sets how much a label adds to the button's height, through the font's point size in
// SetButtonLabel.
const int kLabelPointSize = 8;
const wxColour kBorderLight(255, 255, 255);
const wxColour kBorderShadow(128, 128, 128);
const wxColour kHoverFill(232, 232, 232);
const wxColour kPressedFill(214, 214, 214);
const wxColour kDisabledBorder(200, 200, 200);
// Space between the label and the button's sides and bottom.
const int kLabelPadding = 6;
const int kLabelBottomPadding = 3;

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(awxButton, wxControl);

// The handlers are virtual, so the entry for awxButton::OnMouse reaches awxCheckButton::OnMouse on
// a check button, which therefore needs no event table of its own.
wxBEGIN_EVENT_TABLE(awxButton, wxControl)
    EVT_MOUSE_EVENTS(awxButton::OnMouse)
    EVT_PAINT(awxButton::OnPaint)
    EVT_SIZE(awxButton::OnSize)
    EVT_ERASE_BACKGROUND(awxButton::OnEraseBackground)
wxEND_EVENT_TABLE()

awxButton::awxButton()
{
    InitMembers();
}

awxButton::awxButton(wxWindow* parent, wxWindowID id)
{
    // Comes before Create, because window creation and the sizing below can already send events to
    // handlers that use these members.
    InitMembers();
    // The backing bitmap covers the whole button: no system erase.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, wxDefaultValidator,
           wxT("control"));
    SetSize(kSize, kSize);
    SetMinSize(wxSize(kSize, kSize));
    SetMaxSize(wxSize(kSize, kSize));
    // The gradient setting is taken over once, here; a toolbar that changes it later has to pass
    // it on through SetToolbarGradient.
    if (auto* toolbar = dynamic_cast<awxToolbar*>(parent))
        m_toolbar_gradient = toolbar->GetGradient();
}

// Gives both constructors the same start. The images must exist before PlaceImage, which measures
// the normal one. The font, icons and bitmap made here belong to the button and are deleted in the
// destructor.
void awxButton::InitMembers()
{
    m_width = kSize;
    m_height = kSize;
    m_enabled = true;
    m_state = STATE_NORMAL;
    m_remembered_state = STATE_NORMAL;
    m_label_font = new wxFont(kLabelPointSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                              wxFONTWEIGHT_BOLD, false);
    m_images[STATE_NORMAL] = new wxIcon(awxLedGreyXpm);
    m_images[STATE_HOVER] = new wxIcon(awxLedYellowXpm);
    m_images[STATE_PRESSED] = new wxIcon(awxLedGreenXpm);
    m_images[STATE_DISABLED] = new wxIcon(awxLedGreyXpm);
    PlaceImage();
    m_backing = new wxBitmap(m_width, m_height, wxBITMAP_SCREEN_DEPTH);
}

awxButton::~awxButton()
{
    for (wxIcon*& image : m_images) {
        delete image;
        image = nullptr;
    }
    delete m_backing;
    delete m_label_font;
}

void awxButton::PlaceImage()
{
    const wxIcon* normal = m_images[STATE_NORMAL];
    const int imageWidth = normal != nullptr ? normal->GetWidth() : 16;
    const int dx = m_width - imageWidth;
    // Centred across the current width: 32 wide with a 16 pixel image gives 16 >> 1 = 8, and a
    // button widened to 62 gives 23. An image wider than the button starts at 0.
    m_image_x = dx < 0 ? 0 : dx >> 1;
    // The same height in every button, labelled or not, so a row of them keeps
    // its lamps on one line: centred in the top 32 pixels.
    const wxIcon* reference = m_images[STATE_NORMAL];
    const int imageHeight = reference != nullptr ? reference->GetHeight() : 16;
    m_image_y = std::max(0, (kSize - imageHeight) / 2);
}

// Stores its own copy of the icon, so the caller keeps ownership of the one passed in. A state
// outside 0 to 3 is ignored. The image position is not worked out again here, so a replacement is
// drawn where the previous one stood.
void awxButton::SetStateImage(int state, const wxIcon* image)
{
    if (state < STATE_NORMAL || state > STATE_DISABLED)
        return;
    delete m_images[state];
    m_images[state] = image != nullptr ? new wxIcon(*image) : nullptr;
    RepaintNow();
}

// Treats a removed image and an invalid one alike, as null, so DrawButton has a single test for
// its fallbacks. The state is used as an index unchecked and must be 0 to 3.
const wxIcon* awxButton::ImageOf(int state) const
{
    const wxIcon* image = m_images[state];
    return image != nullptr && image->IsOk() ? image : nullptr;
}

void awxButton::DisableButton()
{
    // A second call must stop here: it would store STATE_DISABLED as the remembered state, and
    // EnableButton would then bring back the grey look.
    if (!m_enabled)
        return;
    m_remembered_state = m_state;
    m_enabled = false;
    m_state = STATE_DISABLED;
    RepaintNow();
}

void awxButton::EnableButton()
{
    if (m_enabled)
        return;
    m_state = m_remembered_state;
    m_enabled = true;
    RepaintNow();
}

// Replaces the base class operation without calling it, and answers true even when nothing
// changed.
bool awxButton::Enable(bool enable)
{
    if (enable)
        EnableButton();
    else
        DisableButton();
    return true;
}

// Changes the look only: no command is sent, unlike a click with the mouse.
bool awxButton::Press()
{
    if (m_state == STATE_PRESSED)
        return false;
    m_state = STATE_PRESSED;
    RepaintNow();
    return true;
}

bool awxButton::Release()
{
    if (m_state != STATE_PRESSED)
        return false;
    m_state = STATE_NORMAL;
    RepaintNow();
    return true;
}

void awxButton::SetButtonLabel(const wxString& text)
{
    m_label = text;
    // The size follows the label: 32 x 32 without one, and one label line
    // (point size + 2) higher and wide enough for the text with one.
    m_width = kSize;
    m_height = kSize;
    if (!m_label.empty()) {
        int textWidth = 0, textHeight = 0;
        // Measured with the label font, since the window's own font may differ from the one
        // DrawButton selects.
        GetTextExtent(m_label, &textWidth, &textHeight, nullptr, nullptr, m_label_font);
        // Room at both ends, so the text keeps clear of the border.
        if (m_width < textWidth + 2 * kLabelPadding)
            m_width = textWidth + 2 * kLabelPadding;
        // Example: a text 50 pixels wide needs 50 + 2 * 6 = 62, so the button becomes 62 wide and
        // 32 + 8 + 2 = 42 high. A 10 pixel text needs only 22 and leaves the width at 32.
        m_height = kSize + m_label_font->GetPointSize() + 2;
    }
    const wxSize size(m_width, m_height);
    // Both limits move along with the size, so that a sizer neither squeezes nor stretches the
    // button away from the size its bitmap is made for.
    SetMinSize(size);
    SetMaxSize(size);
    SetSize(size);
    PlaceImage();
    // The bitmap has to match m_width and m_height, so it is made anew after they change. A size
    // event sent from SetSize above may still have drawn into the old one; RepaintNow fills the
    // new one.
    delete m_backing;
    m_backing = new wxBitmap(m_width, m_height, wxBITMAP_SCREEN_DEPTH);
    RepaintNow();
}

// Refresh only marks the window as needing paint; Update makes the paint happen before this
// returns, so a change shows even while the program is too busy to reach its event loop.
void awxButton::RepaintNow()
{
    if (!m_painted)
        return;
    DrawButton();
    wxWindow::Refresh(false);
    Update();
}

void awxButton::DrawBorder(wxDC& dc, bool sunken)
{
    // On a gradient toolbar the fill is left out, so the toolbar's background stays visible inside
    // the bevel.
    if (!m_toolbar_gradient) {
        dc.SetBrush(wxBrush(sunken ? kPressedFill : kHoverFill));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(1, 1, m_width - 2, m_height - 2);
    }
    // Light from the top left makes the face look raised; swapping the two colours makes it look
    // sunken.
    DrawEdges(dc, sunken ? kBorderShadow : kBorderLight, sunken ? kBorderLight : kBorderShadow);
}

void awxButton::DrawEdges(wxDC& dc, const wxColour& topLeft, const wxColour& bottomRight)
{
    // wx lines leave out their end point: each end is one past the last pixel.
    // The top-left corner pixel stays the background, as a rounded button's.
    dc.SetPen(wxPen(topLeft, 1));
    // For 32 x 32 the top runs from x 1 to 30, the left side from y 1 to 30, the bottom from x 1
    // to 31 and the right side from y 1 to 30. Only the bottom right corner pixel is painted.
    dc.DrawLine(1, 0, m_width - 1, 0);
    dc.DrawLine(0, 1, 0, m_height - 1);
    dc.SetPen(wxPen(bottomRight, 1));
    dc.DrawLine(1, m_height - 1, m_width, m_height - 1);
    dc.DrawLine(m_width - 1, 1, m_width - 1, m_height - 1);
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
}

void awxButton::DrawFace(wxDC& dc)
{
    // A loose button looks like a button in every state: a raised face, sunk
    // while pressed, flat and pale when disabled.
    switch (m_state) {
    case STATE_HOVER:
        DrawBorder(dc, false);
        break;
    case STATE_PRESSED:
        DrawBorder(dc, true);
        break;
    case STATE_DISABLED:
        DrawEdges(dc, kDisabledBorder, kDisabledBorder);
        break;
    default:
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(1, 1, m_width - 2, m_height - 2);
        DrawEdges(dc, kBorderLight, kBorderShadow);
        break;
    }
}

// Composes from back to front: background or face, then the state's image, then the label. It uses
// m_width and m_height rather than the window's size, and leaves the screen to OnPaint.
void awxButton::DrawButton()
{
    if (m_backing == nullptr || !m_backing->IsOk())
        return;
    wxMemoryDC dc(*m_backing);
    if (m_toolbar_gradient) {
        if (auto* toolbar = dynamic_cast<awxToolbar*>(GetParent())) {
            // The toolbar supplies the piece of its background that lies behind this button, which
            // makes the button blend into the gradient.
            const wxBitmap slice = toolbar->GetChildBackground(this);
            if (slice.IsOk())
                dc.DrawBitmap(slice, 0, 0, false);
        }
    } else {
        // Outside the face (its corners) the window behind shows.
        dc.SetBackground(wxBrush(ParentBackgroundColour(this)));
        dc.Clear();
        DrawFace(dc);
    }
    dc.SetFont(*m_label_font);
    int shift = 0;
    const wxIcon* normal = ImageOf(STATE_NORMAL);
    switch (m_state) {
    case STATE_NORMAL:
        if (normal)
            dc.DrawIcon(*normal, m_image_x, m_image_y);
        break;
    case STATE_HOVER:
        if (const wxIcon* hover = ImageOf(STATE_HOVER)) {
            dc.DrawIcon(*hover, m_image_x, m_image_y);
        } else {
            // Without a hover image the bevel has to show the state. Off a gradient toolbar
            // DrawFace has drawn it already.
            if (m_toolbar_gradient)
                DrawBorder(dc, false);
            if (normal)
                dc.DrawIcon(*normal, m_image_x, m_image_y);
        }
        break;
    case STATE_PRESSED:
        if (const wxIcon* pressed = ImageOf(STATE_PRESSED)) {
            dc.DrawIcon(*pressed, m_image_x, m_image_y);
        } else {
            if (m_toolbar_gradient)
                DrawBorder(dc, true);
            if (normal)
                dc.DrawIcon(*normal, m_image_x + 1, m_image_y + 1);
        }
        // The label moves one pixel right and down while pressed, as the normal image does when it
        // stands in for a missing pressed one.
        shift = 1;
        break;
    case STATE_DISABLED:
        if (const wxIcon* disabled = ImageOf(STATE_DISABLED)) {
            // Faded, so a disabled button does not pass for an enabled one.
            wxBitmap picture;
            picture.CopyFromIcon(*disabled);
            const wxImage faded = picture.ConvertToImage().ConvertToDisabled();
            dc.DrawBitmap(wxBitmap(faded), m_image_x, m_image_y, true);
        }
        break;
    default:
        // Releases the bitmap from the memory context before it is used elsewhere; an unknown
        // state gets neither image nor label.
        dc.SelectObject(wxNullBitmap);
        return;
    }
    if (!m_label.empty()) {
        wxSize extent = dc.GetTextExtent(m_label);
        extent.x = std::min(extent.x, m_width);
        extent.y = std::min(extent.y, m_height);
        // With a width of 62 and a text of 50 this gives 6 + 1 = 7, or 8 while pressed. The extent
        // was capped at the button's width, so x never becomes negative.
        const int x = ((m_width - extent.x) >> 1) + 1 + shift;
        const int y = m_height - extent.y - kLabelBottomPadding + shift;
        if (m_enabled) {
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(m_label, x, y);
        } else {
            // Engraved: a white copy under a grey one, one pixel up and left.
            dc.SetTextForeground(*wxWHITE);
            dc.DrawText(m_label, x, y);
            dc.SetTextForeground(kBorderShadow);
            dc.DrawText(m_label, x - 1, y - 1);
        }
    }
    dc.SelectObject(wxNullBitmap);
}

void awxButton::OnPaint(wxPaintEvent& /*event*/)
{
    // A paint handler must create this context even if it draws nothing, or the system may keep
    // asking for the same paint.
    wxPaintDC dc(this);
    if (!m_painted) {
        // From here on RepaintNow and OnSize do their work.
        m_painted = true;
        DrawButton();
    }
    if (m_backing->IsOk())
        dc.DrawBitmap(*m_backing, 0, 0, false);
}

void awxButton::OnEraseBackground(wxEraseEvent& event)
{
    RepaintNow();
    event.Skip();
}

void awxButton::OnSize(wxSizeEvent& event)
{
    // Not RepaintNow: no synchronous paint from inside a size event.
    if (m_painted) {
        DrawButton();
        wxWindow::Refresh(false);
    }
    event.Skip();
}

bool awxButton::IsInside(const wxMouseEvent& event) const
{
    const wxSize size = GetSize();
    return event.GetX() >= 0 && event.GetY() >= 0 && event.GetX() < size.x && event.GetY() < size.y;
}

// The event names the parent as its object, so a handler tells buttons apart by id. ProcessEvent
// returns only after the handler has run, and the callers go on using the button, so a handler
// must not delete it on the spot.
void awxButton::SendCommand(int value)
{
    wxWindow* parent = GetParent();
    if (parent == nullptr)
        return;
    wxCommandEvent command(wxEVT_MENU, GetId());
    command.SetEventObject(parent);
    command.SetInt(value);
    parent->GetEventHandler()->ProcessEvent(command);
}

void awxButton::OnMouse(wxMouseEvent& event)
{
    if (!m_enabled)
        return;
    if (event.ButtonDown()) {
        m_state = STATE_PRESSED;
        RepaintNow();
    } else if (event.ButtonUp()) {
        // Set before the command goes out, so a handler that changes the state, by disabling the
        // button for instance, has the last word, and the repaint below shows its choice.
        m_state = STATE_HOVER;
        if (IsInside(event))
            SendCommand(0);
        RepaintNow();
    } else if (event.Entering()) {
        m_state = STATE_HOVER;
        RepaintNow();
    } else if (event.Leaving()) {
        if (m_state == STATE_HOVER || m_state == STATE_PRESSED) {
            m_state = STATE_NORMAL;
            RepaintNow();
        }
    }
}

// ---------------------------------------------------------------------------

awxCheckButton::awxCheckButton(wxWindow* parent, wxWindowID id) : awxButton(parent, id)
{
    m_checked = false;
}

// The flag follows only when the base class really changed the state, so the result also tells
// whether the flag was set here.
bool awxCheckButton::Press()
{
    if (!awxButton::Press())
        return false;
    m_checked = true;
    return true;
}

bool awxCheckButton::Release()
{
    if (!awxButton::Release())
        return false;
    m_checked = false;
    return true;
}

bool awxCheckButton::SetChecked(bool checked)
{
    if (checked == m_checked)
        return false;
    m_checked = checked;
    // A greyed-out button keeps its look; it shows the flag when enabled again.
    if (m_enabled)
        m_state = checked ? STATE_PRESSED : STATE_NORMAL;
    RepaintNow();
    return true;
}

// While checked, entering and leaving are ignored, so the button keeps its pressed look with the
// pointer elsewhere.
void awxCheckButton::OnMouse(wxMouseEvent& event)
{
    if (!m_enabled)
        return;
    if (event.ButtonDown()) {
        m_state = STATE_PRESSED;
        RepaintNow();
    } else if (event.ButtonUp()) {
        if (!IsInside(event))
            return;
        const bool wasChecked = m_checked;
        // The flag is flipped before the command, so a handler that asks IsChecked gets the new
        // value. A click on an unchecked button sends 1 and leaves it pressed; the next one sends
        // 0 and leaves it in the hover look, as the pointer is still over it.
        m_checked = !wasChecked;
        m_state = wasChecked ? STATE_HOVER : STATE_PRESSED;
        SendCommand(m_checked ? 1 : 0);
        RepaintNow();
    } else if (event.Entering()) {
        if (!m_checked) {
            m_state = STATE_HOVER;
            RepaintNow();
        }
    } else if (event.Leaving()) {
        // Also clears the pressed look of an unchecked button when the pointer leaves before the
        // release, so a click broken off leaves no trace.
        if (!m_checked && (m_state == STATE_HOVER || m_state == STATE_PRESSED)) {
            m_state = STATE_NORMAL;
            RepaintNow();
        }
    }
}
