#pragma once
// awxToolbar: the strip control of the awx widget set. It paints a background
// for a row of owner-drawn buttons into its own bitmap: the system button
// face, or a light blue-grey gradient that darkens from the top and bottom
// edges towards the middle. Buttons on a gradient toolbar draw the slice of
// that background under themselves. GUI thread only.

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/sizer.h>

class wxDC;

// Rows of the gradient bands, from the edge inwards (each colour twice).
constexpr int kAwxToolbarGradientRows = 14;
extern const unsigned char kAwxToolbarGradient[kAwxToolbarGradientRows][3];

// Draws the gradient background on a width x height device context.
void DrawAwxToolbarGradient(wxDC& dc, int width, int height);

// The part of a child rectangle (in toolbar client coordinates) that lies on a
// toolbar of the given size; empty when none does.
wxRect ClipChildToToolbar(const wxRect& child, const wxSize& toolbar);

class awxToolbar : public wxControl
{
public:
    awxToolbar() { Init(); }
    awxToolbar(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxNO_BORDER,
               const wxString& name = wxT("awxToolbar"));
    ~awxToolbar() override;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxNO_BORDER,
                const wxValidator& validator = wxDefaultValidator,
                const wxString& name = wxT("awxToolbar"));

    // Renders the background into the backing bitmap; draws nothing on screen.
    virtual void DrawBackground();

    // The background under the child with that id (or under that child); the
    // null bitmap before the background is ready or when the child lies
    // outside the toolbar.
    wxBitmap GetChildBackground(int childId);
    wxBitmap GetChildBackground(wxWindow* child);

    // Switches the gradient on or off, for the toolbar and the buttons on it,
    // and repaints.
    void SetGradient(bool gradient);
    bool GetGradient() const { return m_gradient; }

    // Appends a button (a child of this toolbar) to the row of buttons.
    void AddButton(wxWindow* button);
    wxBoxSizer* GetButtonSizer() const { return m_sizer; }

    bool IsBackgroundReady() const { return m_background_ready; }
    const wxBitmap& GetBackingBitmap() const { return *m_backing; }

private:
    void Init();
    void PlaceButtons();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent& event);

    wxBitmap* m_backing = nullptr;
    wxBoxSizer* m_sizer = nullptr;
    int m_width = 20;
    int m_height = 20;
    bool m_background_ready = false;
    bool m_gradient = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(awxToolbar);
    wxDECLARE_EVENT_TABLE();
};
