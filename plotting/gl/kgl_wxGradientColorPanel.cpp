/*
 * Keeps two spin controls, a GL colour bar and the caller's gradient in step. A spin edit goes
 * through ApplyRange, which replaces the stops, and RebuildBar then turns the stops into the two
 * edge lines of the bar and fits the view to them. SetGradient enters the same path from outside,
 * but sends no event. The controls have to exist before a gradient is shown, because its end
 * values are written straight into them.
 */
#include "plotting/gl/kgl_wxGradientColorPanel.h"

#include "widgets/WidgetEvents.h"

#include <wx/sizer.h>

#include <cfloat>
#include <cmath>

wxBEGIN_EVENT_TABLE(kgl_wxGradientColorPanel, wxPanel)
    EVT_FLOAT_SPIN_UPDATED(kgl_wxGradientColorPanel::kUpperSpinId,
                           kgl_wxGradientColorPanel::OnSpinUpdated)
    EVT_FLOAT_SPIN_UPDATED(kgl_wxGradientColorPanel::kLowerSpinId,
                           kgl_wxGradientColorPanel::OnSpinUpdated)
    EVT_SIZE(kgl_wxGradientColorPanel::OnSize)
wxEND_EVENT_TABLE()

kgl_wxGradientColorPanel::kgl_wxGradientColorPanel(wxWindow* parent, kglGradientColor* shown,
                                                   const wxPoint& pos, const wxSize& size,
                                                   const wxString& name)
    : wxPanel(parent, kPanelId, pos, size, 0, name),
      bar(&leftLine, &rightLine)
{
    bar.UpdateBounds();
    bar.Invalidate();
    CreateControls();
    SetGradient(shown);
}

kgl_wxGradientColorPanel::~kgl_wxGradientColorPanel()
{
    // The canvas (a child) outlives these members.
    canvas->RemoveRenderable(&bar);
}

void kgl_wxGradientColorPanel::CreateControls()
{
    // Built once: a second call would leave the first controls behind.
    if (canvas != nullptr)
        return;
    // The limits span the whole double range, so a value that float cannot hold, such as 1e39, can
    // get as far as ApplyRange, which has to refuse it.
    auto makeSpin = [this](wxWindowID id) {
        return new wxFloatSpinCtrl(this, id, "%0.3f", wxDefaultPosition, wxDefaultSize, 0,
                                   "FloatSpinButton", -DBL_MAX, DBL_MAX, 1.0);
    };
    upperSpin = makeSpin(kUpperSpinId);
    canvas = new kgl_wxGLCanvas(this, wxSize(-1, 100), "KGLCanvas");
    lowerSpin = makeSpin(kLowerSpinId);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 0 keeps each spin control at its own height, while the canvas with proportion 1
    // takes all the height that is left.
    sizer->Add(upperSpin, 0, wxEXPAND);
    sizer->Add(canvas, 1, wxEXPAND);
    sizer->Add(lowerSpin, 0, wxEXPAND);
    SetSizer(sizer, true);

    // The bar's edges lie at x = 0 and x = 1, so the view spans exactly that width. The y range
    // stays as it was until RebuildBar knows the stops.
    kglBox box = canvas->viewport.viewBox;
    box.min.x = 0.0f;
    box.max.x = 1.0f;
    canvas->SetViewBox(box);
    canvas->AddRenderable(&bar);
}

void kgl_wxGradientColorPanel::OnSize(wxSizeEvent& event)
{
    const int width = GetClientSize().GetWidth();
    for (wxFloatSpinCtrl* spin : {upperSpin, lowerSpin}) {
        // The pointers are null until CreateControls has run, and a size event may come before
        // that.
        if (spin == nullptr)
            continue;
        const int sideBySide =
            spin->GetTextCtrl()->GetMinSize().GetWidth() + spin->GetSpinButton()->GetBestSize().x;
        // With a text minimum of 60 and arrows 20 wide, a pane of 79 pixels stacks them and one of
        // 80 does not.
        spin->SetStacked(width < sideBySide);
    }
    // Skipping lets the default size handling, which lays out the sizer, still run.
    event.Skip();
}

void kgl_wxGradientColorPanel::ShowGradientEnds()
{
    // The gradient must not be null here, so callers test it first. A gradient without stops shows
    // 0 in both controls.
    const uint32_t count = gradient->GetStopCount();
    upperSpin->SetValue(count > 0 ? gradient->stops.Get(count - 1).position : 0.0);
    lowerSpin->SetValue(count > 0 ? gradient->stops.Get(0).position : 0.0);
}

void kgl_wxGradientColorPanel::SetGradient(kglGradientColor* shown)
{
    gradient = shown;
    // With no gradient the spin controls keep their last values and only the bar's lines are
    // emptied.
    if (gradient != nullptr)
        ShowGradientEnds();
    RebuildBar();
}

void kgl_wxGradientColorPanel::OnSpinUpdated(wxCommandEvent&)
{
    // The spin event is not skipped, so it ends here and the parent hears only the panel's own
    // event.
    if (gradient != nullptr)
        ApplyRange();
}

bool kgl_wxGradientColorPanel::ApplyRange()
{
    if (gradient == nullptr)
        return false;
    // Narrowing comes before the test because the stops are made from floats: 0.1 and 0.1 + 1e-12
    // differ as doubles but give the same float.
    const float a = float(upperSpin->GetValue());
    const float b = float(lowerSpin->GetValue());
    // One value would give a gradient of zero extent and a view that cannot be
    // projected; values beyond float range would give NaN stops.
    if (a == b || !std::isfinite(a) || !std::isfinite(b)) {
        ShowGradientEnds();
        return false;
    }
    // The new gradient is built aside and only its stops are copied, so the object that the caller
    // and both lines point to stays the same.
    const kglGradientColor fresh = MakeDefaultGradient(a, b);
    if (!CopyFrom(gradient->stops, fresh.stops))
        return false;
    RebuildBar();
    SendUpdate();
    return true;
}

void kgl_wxGradientColorPanel::RebuildBar()
{
    for (kglGradientLine* line : {&leftLine, &rightLine}) {
        line->Clear();
        line->gradient = gradient;
    }
    if (gradient == nullptr) {
        bar.Invalidate();
        return;
    }
    const uint32_t count = gradient->GetStopCount();
    // A stop at 2.5 gives the points (0, 2.5) and (1, 2.5), so both lines have equally many points
    // at equal heights.
    for (uint32_t i = 0; i < count; ++i) {
        const double v = gradient->stops.Get(i).position;
        leftLine.AddPoint(0.0, v, 0.0, v);
        rightLine.AddPoint(1.0, v, 0.0, v);
    }
    // The bounds depend on the points, so they are updated only after both lines are filled.
    bar.UpdateBounds();
    bar.Invalidate();
    if (count > 0) {
        kglBox box = canvas->viewport.viewBox;
        box.min.x = 0.0f;
        box.max.x = 1.0f;
        // First and last stops at 1 and 4 give a view from y = 1 to y = 4, which the bar fills
        // exactly.
        box.min.y = gradient->stops.Get(0).position;
        box.max.y = gradient->stops.Get(count - 1).position;
        canvas->SetViewBox(box); // refuses a box of zero height
    }
    if (canvas->IsShownOnScreen())
        canvas->Render();
}

void kgl_wxGradientColorPanel::SendUpdate()
{
    wxCommandEvent event(wxEVT_COMMAND_VALUE_UPDATED, kPanelId);
    event.SetEventObject(this);
    // QueueEvent takes ownership, hence the heap clone of the local event. Handlers run later from
    // the event loop, after the new stops are in place.
    GetEventHandler()->QueueEvent(event.Clone());
}
