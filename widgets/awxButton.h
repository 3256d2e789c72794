#pragma once
// Owner-drawn buttons of the awx widget set. awxButton is a 32 x 32 push
// button showing a 16 x 16 state image (normal, hover, pressed, disabled)
// with an optional bold label under it; a click sends a menu command with the
// button's id to its parent, so a row of them can stand in for toolbar tools.
// awxCheckButton flips a checked flag on each click and sends the new flag.
// On a gradient awxToolbar the buttons draw the toolbar's background under
// themselves. GUI thread only.

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/control.h>
#include <wx/font.h>
#include <wx/icon.h>

class wxDC;

class awxButton : public wxControl
{
public:
    enum State
    {
        STATE_NORMAL = 0,
        STATE_HOVER = 1,
        STATE_PRESSED = 2,
        STATE_DISABLED = 3
    };
    static const int kSize = 32;

    // A button without a window (class factory).
    awxButton();
    // Id 0 unless given: the command the button sends carries this id.
    explicit awxButton(wxWindow* parent, wxWindowID id = 0);
    ~awxButton() override;

    // Greys the button out (state 3), remembering the state; the mouse then
    // changes nothing. The native window stays enabled.
    virtual void DisableButton();
    // Back to the remembered state.
    virtual void EnableButton();
    // The window's enable operation: EnableButton or DisableButton; true.
    bool Enable(bool enable = true) override;
    bool IsButtonEnabled() const { return m_enabled; }

    virtual bool IsPressed() const { return m_state == STATE_PRESSED; }
    // To state 2 (false when already there) / from state 2 to 0 (false otherwise).
    virtual bool Press();
    virtual bool Release();

    // The label under the image; the button grows to hold it.
    virtual void SetButtonLabel(const wxString& text);
    void SetLabel(const wxString& text) override { SetButtonLabel(text); }
    wxString GetLabel() const override { return m_label; }

    // Draws the whole button into the backing bitmap; nothing on screen.
    virtual void DrawButton();
    // After the first paint: DrawButton and show it now.
    void RepaintNow();

    // Replaces the image of a state (0 to 3); null removes it.
    void SetStateImage(int state, const wxIcon* image);
    void SetToolbarGradient(bool gradient) { m_toolbar_gradient = gradient; }
    bool GetToolbarGradient() const { return m_toolbar_gradient; }

    int GetState() const { return m_state; }
    bool IsPainted() const { return m_painted; }
    wxSize GetButtonSize() const { return wxSize(m_width, m_height); }
    int GetImageX() const { return m_image_x; }
    int GetImageY() const { return m_image_y; }
    const wxBitmap& GetBackingBitmap() const { return *m_backing; }

protected:
    virtual void OnPaint(wxPaintEvent& event);
    virtual void OnEraseBackground(wxEraseEvent& event);
    virtual void OnMouse(wxMouseEvent& event);
    virtual void OnSize(wxSizeEvent& event);

    void SetState(int state) { m_state = state; }
    bool IsInside(const wxMouseEvent& event) const;
    // Sends the command to the parent, synchronously; value is the event's integer.
    void SendCommand(int value);
    // Face and bevel of the hover (raised) or pressed (sunken) look.
    void DrawBorder(wxDC& dc, bool sunken);
    void DrawEdges(wxDC& dc, const wxColour& topLeft, const wxColour& bottomRight);
    void DrawFace(wxDC& dc);

    bool m_enabled = true;
    int m_state = STATE_NORMAL;

private:
    void InitMembers();
    void PlaceImage();
    const wxIcon* ImageOf(int state) const;

    int m_width = kSize;
    int m_height = kSize;
    int m_image_x = 0;
    int m_image_y = 0;
    int m_remembered_state = STATE_NORMAL;
    wxBitmap* m_backing = nullptr;
    wxString m_label;
    wxFont* m_label_font = nullptr;
    wxIcon* m_images[4] = {nullptr, nullptr, nullptr, nullptr};
    bool m_painted = false;
    bool m_toolbar_gradient = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(awxButton);
    wxDECLARE_EVENT_TABLE();
};

class awxCheckButton : public awxButton
{
public:
    explicit awxCheckButton(wxWindow* parent, wxWindowID id = 0);

    // Pressing also checks, releasing also unchecks.
    bool Press() override;
    bool Release() override;
    bool IsChecked() const { return m_checked; }
    // Checks (drawn pressed) or unchecks (drawn normal); sends no command.
    // False when the flag already had that value.
    bool SetChecked(bool checked);

protected:
    void OnMouse(wxMouseEvent& event) override;

private:
    bool m_checked = false;
};
