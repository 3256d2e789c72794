/*
 * Builds a two-by-two grid from an outer splitter, which divides the rows, and one inner splitter
 * per row, which divides the columns. Each pane is a permanent panel with its own sizer, and
 * SetWindow swaps the content inside it, so the splitters never see the change. Sash events of
 * either inner splitter are copied to both, and a resize recomputes all positions from the new
 * size.
 */
#include "widgets/wxQuadSplitter.h"

#include "widgets/WindowUtilities.h"

#include <wx/sizer.h>

QuadSashPositions CentredQuadSashes(int width, int height)
{
    // Integer division drops the odd pixel: 401 x 300 gives a vertical sash at 200 and a
    // horizontal one at 150.
    return {width / 2, height / 2};
}

// The outer splitter has no entry, since its sash has no partner to follow it. Handling CHANGING
// as well as CHANGED moves the other row during the drag, not just at its end.
wxBEGIN_EVENT_TABLE(wxQuadSplitter, wxPanel)
    EVT_SPLITTER_SASH_POS_CHANGING(wxQuadSplitter::ID_TOP, wxQuadSplitter::OnSashChanged)
    EVT_SPLITTER_SASH_POS_CHANGED(wxQuadSplitter::ID_TOP, wxQuadSplitter::OnSashChanged)
    EVT_SPLITTER_SASH_POS_CHANGING(wxQuadSplitter::ID_BOTTOM, wxQuadSplitter::OnSashChanged)
    EVT_SPLITTER_SASH_POS_CHANGED(wxQuadSplitter::ID_BOTTOM, wxQuadSplitter::OnSashChanged)
    EVT_SIZE(wxQuadSplitter::OnSize)
wxEND_EVENT_TABLE()

wxQuadSplitter::wxQuadSplitter(wxWindow* parent, const wxString& name, const wxPoint& pos,
                               const wxSize& size)
    : wxPanel(parent, wxID_ANY, pos, size, wxSP_3D, name)
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_OuterSplitter = new wxSplitterWindow(this, ID_OUTER, wxDefaultPosition, wxDefaultSize,
                                           wxSP_3D, wxT("splitter"));
    m_TopSplitter = new wxSplitterWindow(m_OuterSplitter, ID_TOP, wxDefaultPosition, wxDefaultSize,
                                         wxSP_3D, wxT("splitter"));
    m_BottomSplitter = new wxSplitterWindow(m_OuterSplitter, ID_BOTTOM, wxDefaultPosition,
                                            wxDefaultSize, wxSP_3D, wxT("splitter"));
    for (wxSplitterWindow* splitter : {m_OuterSplitter, m_TopSplitter, m_BottomSplitter})
        splitter->SetSashGravity(0.5);

    for (int i = 0; i < PANE_COUNT; ++i) {
        // Panes 0 and 1 belong to the top row, 2 and 3 to the bottom row, so the order of the Pane
        // values decides the parent.
        wxWindow* row = i < BOTTOM_LEFT ? m_TopSplitter : m_BottomSplitter;
        m_Panels[i] = new wxPanel(row, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel"));
        m_paneSizers[i] = new wxBoxSizer(wxHORIZONTAL);
        m_Panels[i]->SetSizer(m_paneSizers[i]);
    }
    // Position 0 asks wxSplitterWindow for a sash in the middle.
    m_TopSplitter->SplitVertically(m_Panels[TOP_LEFT], m_Panels[TOP_RIGHT], 0);
    m_BottomSplitter->SplitVertically(m_Panels[BOTTOM_LEFT], m_Panels[BOTTOM_RIGHT], 0);
    m_OuterSplitter->SplitHorizontally(m_TopSplitter, m_BottomSplitter, 0);

    sizer->Add(m_OuterSplitter, 1, wxEXPAND | wxALL, 0);
    SetSizer(sizer);
    // With a minimum of 0, dragging a sash to the edge would unsplit the window and hide a pane; 1
    // keeps both panes.
    for (wxSplitterWindow* splitter : {m_OuterSplitter, m_TopSplitter, m_BottomSplitter})
        splitter->SetMinimumPaneSize(1);
}

wxQuadSplitter::~wxQuadSplitter() = default;

void wxQuadSplitter::SetWindow(int index, wxWindow* window)
{
    if (index < 0 || index >= PANE_COUNT) {
        wxFAIL_MSG("wxQuadSplitter pane index out of range");
        return;
    }
    // Destroying the window the pane already holds and then placing it would use it freed.
    if (window == m_windows[index].get())
        return;
    // A window moved from another pane leaves that pane empty: its sizer must not keep
    // a window of another panel, and replacing that pane later must not destroy it.
    for (int other = 0; window != nullptr && other < PANE_COUNT; ++other) {
        if (other != index && m_windows[other].get() == window) {
            m_paneSizers[other]->Detach(window);
            // Only the weak reference is dropped; the window itself lives on and is placed in its
            // new pane below.
            m_windows[other].Release();
        }
    }
    if (wxWindow* previous = m_windows[index].get()) {
        m_paneSizers[index]->Detach(previous);
        previous->Destroy();
    }
    // A null window ends here and leaves the pane empty.
    m_windows[index] = window;
    if (window != nullptr) {
        // Moved first, because a sizer lays out children of its own window.
        MoveIntoParentShown(window, m_Panels[index]);
        m_paneSizers[index]->Add(window, 1, wxEXPAND | wxALL, 0);
    }
    m_Panels[index]->Layout();
}

wxWindow* wxQuadSplitter::GetWindow(int index) const
{
    return index >= 0 && index < PANE_COUNT ? m_windows[index].get() : nullptr;
}

void wxQuadSplitter::OnSashChanged(wxSplitterEvent& event)
{
    // Not vetoed: the dragged splitter takes the position as well.
    const int position = event.GetSashPosition();
    m_TopSplitter->SetSashPosition(position, true);
    m_BottomSplitter->SetSashPosition(position, true);
    Refresh();
}

void wxQuadSplitter::PlaceSashes(const QuadSashPositions& sashes)
{
    m_OuterSplitter->SetSashPosition(sashes.horizontal, true);
    m_TopSplitter->SetSashPosition(sashes.vertical, true);
    m_BottomSplitter->SetSashPosition(sashes.vertical, true);
}

void wxQuadSplitter::OnSize(wxSizeEvent& event)
{
    // Computed once and used twice, so both placements agree.
    const QuadSashPositions sashes =
        CentredQuadSashes(event.GetSize().GetWidth(), event.GetSize().GetHeight());
    PlaceSashes(sashes);
    event.Skip();
    Layout();
    Update();
    Refresh();
    // The layout may have moved the sashes again.
    PlaceSashes(sashes);
}
