/*
 * Builds a form of four numeric fields and carries a viewport between exact doubles and the
 * three-decimal text on screen. SetViewport stores the viewport and remembers the text each field
 * then shows. GetViewport compares the present texts with those to choose, edge by edge, between
 * the stored number and the field's own. The dialog only hosts the panel, so callers fill and read
 * it through the public pointer.
 */
#include "plotting/plot2d/ViewportDialog.h"

#include "widgets/wxFloatSpinCtrl.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cfloat>
#include <cmath>

ViewportPanel::ViewportPanel(wxWindow* parent, const wxPoint& pos, const wxSize& size,
                             const wxString& name)
    : wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL, name)
{
    auto makeField = [this] {
        return new wxFloatSpinCtrl(this, wxID_ANY, "%0.3f", wxDefaultPosition, wxDefaultSize, 0,
                                   "FloatSpinButton", -DBL_MAX, DBL_MAX, 1.0);
    };
    m_top = makeField();
    m_bottom = makeField();
    m_left = makeField();
    m_right = makeField();

    auto* grid = new wxFlexGridSizer(2, 3, 3);
    const struct
    {
        const char* label;
        wxFloatSpinCtrl* field;
    } rows[] = {{"Top:", m_top}, {"Bottom:", m_bottom}, {"Left:", m_left}, {"Right:", m_right}};
    for (const auto& row : rows) {
        grid->Add(new wxStaticText(this, wxID_ANY, row.label, wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText"),
                  0, wxEXPAND, 0);
        grid->Add(row.field, 0, wxEXPAND, 0);
    }
    SetSizer(grid);
    grid->SetSizeHints(this);
}

void ViewportPanel::SetViewport(const PlotViewport& v)
{
    m_viewport = v;
    wxFloatSpinCtrl* fields[4] = {m_top, m_bottom, m_left, m_right};
    const double edges[4] = {v.top, v.bottom, v.left, v.right};
    // The text is read back from the control after SetValue, so the later comparison uses the
    // control's own formatting and not a second one made here.
    for (int i = 0; i < 4; ++i) {
        fields[i]->SetValue(edges[i]);
        m_written[i] = fields[i]->GetTextCtrl()->GetValue();
    }
}

// An edge of 0.12345 shows as "0.123"; while that text stands, 0.12345 comes back, and after
// typing 0.200 the field's value does. A stored edge that is not finite is never returned.
double ViewportPanel::EdgeFrom(wxFloatSpinCtrl* field, const wxString& written, double exact)
{
    if (field->GetTextCtrl()->GetValue() == written && std::isfinite(exact))
        return exact;
    return field->GetValue();
}

PlotViewport ViewportPanel::GetViewport()
{
    // All four edges are read before the first setter runs, because the setters change m_viewport,
    // which supplies the exact values.
    const double top = EdgeFrom(m_top, m_written[0], m_viewport.top);
    const double bottom = EdgeFrom(m_bottom, m_written[1], m_viewport.bottom);
    const double left = EdgeFrom(m_left, m_written[2], m_viewport.left);
    const double right = EdgeFrom(m_right, m_written[3], m_viewport.right);
    m_viewport.SetTop(top);
    m_viewport.SetBottom(bottom);
    m_viewport.SetLeft(left);
    m_viewport.SetRight(right);
    return m_viewport;
}

// The extents are tested apart from the edges: the distance between finite edges such as 1e308 and
// -1e308 overflows to infinity. Negative extents pass.
bool ViewportPanel::IsUsable(const PlotViewport& v)
{
    return std::isfinite(v.top) && std::isfinite(v.bottom) && std::isfinite(v.left)
        && std::isfinite(v.right) && std::isfinite(v.height) && std::isfinite(v.width)
        && v.height != 0.0 && v.width != 0.0;
}

ViewportDialog::ViewportDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& pos, const wxSize& size, long style,
                               const wxString& name)
    : GenericDialog(parent, id, title, pos, size, style, name)
{
    panel = new ViewportPanel(this, wxDefaultPosition, wxDefaultSize, "Viewport Panel");
    SetContent(panel);
    AddButton(wxID_OK, "OK");
    AddButton(wxID_CANCEL, "Cancel");
}
