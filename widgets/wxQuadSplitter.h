#pragma once
// Four windows in a two-by-two grid of splitters. The two vertical sashes move together
// so the columns stay straight, and every resize puts all sashes back to the middle.
//
// GUI thread only.

#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/weakref.h>

class wxBoxSizer;

// Where the sashes stand for a control of the given size: halves truncated toward zero.
struct QuadSashPositions
{
    int vertical;   // top and bottom splitters
    int horizontal; // outer splitter
};
QuadSashPositions CentredQuadSashes(int width, int height);

class wxQuadSplitter : public wxPanel
{
public:
    enum
    {
        ID_TOP = 0,
        ID_BOTTOM = 1,
        ID_OUTER = 2
    };
    enum Pane
    {
        TOP_LEFT = 0,
        TOP_RIGHT = 1,
        BOTTOM_LEFT = 2,
        BOTTOM_RIGHT = 3,
        PANE_COUNT = 4
    };

    wxQuadSplitter(wxWindow* parent, const wxString& name = wxT("wxQuadSplitter"),
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~wxQuadSplitter() override;

    // Puts the window into pane index (0 top left, 1 top right, 2 bottom left, 3 bottom
    // right); the control takes it over. A window already in the pane is destroyed.
    // Indices outside 0 to 3 are ignored, as is the window the pane already holds.
    void SetWindow(int index, wxWindow* window);
    wxWindow* GetWindow(int index) const;

    // Accessible to owners, which may set a sash directly (it holds until the next resize).
    wxSplitterWindow* m_TopSplitter = nullptr;
    wxSplitterWindow* m_BottomSplitter = nullptr;
    wxSplitterWindow* m_OuterSplitter = nullptr;
    wxPanel* m_Panels[PANE_COUNT] = {};

private:
    void OnSashChanged(wxSplitterEvent& event);
    void OnSize(wxSizeEvent& event);
    void PlaceSashes(const QuadSashPositions& sashes);

    wxBoxSizer* m_paneSizers[PANE_COUNT] = {};
    // Weak: a pane window its owner destroys is not destroyed a second time here.
    wxWeakRef<wxWindow> m_windows[PANE_COUNT];

    wxDECLARE_EVENT_TABLE();
};
