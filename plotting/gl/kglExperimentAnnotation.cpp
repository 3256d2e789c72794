/*
 * Groups two vertical lines, a shaded band and a text label that together show one record's time
 * interval. Layout copies the record's times and comment and the group's colour into these parts,
 * so it has to run again after the record or the time origin changes. Draw then decides for each
 * frame whether the label appears.
 */
#include "plotting/gl/kglExperimentAnnotation.h"

#include "plotting/gl/kglViewport.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int32_t> annotationObjectCounter{0};

ExperimentAnnotationRecord FreshRecord()
{
    // One clock reading serves both ends, so a fresh interval has zero length.
    const rzHighTime now = rzHighTime::Now();
    return ExperimentAnnotationRecord(wxString(), -1, annotationObjectCounter.fetch_add(1) + 1, now,
                                      now);
}

} // namespace

kglExperimentAnnotation::kglExperimentAnnotation()
    : kglRenderableGroup("kglExperimentAnnotation"),
      record(FreshRecord()),
      startLine(kglPoint(0.0f, 0.0f, 0.0f)),
      endLine(kglPoint(0.0f, 0.0f, 0.0f)),
      band(0.0, 1.0, 1.0),
      label(wxString(), kglScreenString::kHorizontal, 0.1f, kglScreenString::kBottom)
{
    startLine.orientation = kglConstantLine::kVertical;
    endLine.orientation = kglConstantLine::kVertical;
    label.Transform().translation.z = 0.2f;
    label.Transform().Update();
    AddChild(&startLine);
    AddChild(&endLine);
    AddChild(&band);
    AddChild(&label);
}

kglExperimentAnnotation::~kglExperimentAnnotation()
{
    // Runs while the member children still exist; they are destroyed before the base class
    // destructor starts.
    Clear();
}

double kglExperimentAnnotation::StartSeconds() const
{
    return (record.GetStartTime() - timeOrigin).ToSeconds();
}

double kglExperimentAnnotation::EndSeconds() const
{
    return (record.GetEndTime() - timeOrigin).ToSeconds();
}

void kglExperimentAnnotation::Layout()
{
    const double s = StartSeconds();
    const double e = EndSeconds();

    label.SetText(record.GetComment());
    label.SetColor(color);
    label.Transform().translation = kglTranslation(float(s), 0.0f, 0.2f);
    label.Transform().Update();

    // Stored directly: a layout is not a user's move, so no change event.
    startLine.position.x = float(s);
    startLine.SetColor(color);
    endLine.position.x = float(e);
    endLine.SetColor(color);

    kglColor shade = color;
    shade.alpha = 0.5f;
    band.SetColor(shade);
    band.from = s;
    band.to = e;
}

void kglExperimentAnnotation::SetColor(const kglColor& c)
{
    // Comes first, because Layout hands the stored colour on to the parts.
    kglRenderableGroup::SetColor(c);
    Layout();
}

bool kglExperimentAnnotation::MeetsSpan(double from, double to) const
{
    // Ordering the ends first lets a reversed interval work: start 12 and end 8 against 9 to 10
    // gives 12 >= 9 and 8 <= 10, so it meets. Touching ends count too.
    return std::max(StartSeconds(), EndSeconds()) >= from
        && std::min(StartSeconds(), EndSeconds()) <= to;
}

void kglExperimentAnnotation::Draw(const kglBox& view, int mode)
{
    const kglBox& shown = viewport != nullptr ? viewport->viewBox : view;
    label.SetVisible(MeetsSpan(shown.min.x, shown.max.x));
    kglRenderableGroup::Draw(view, mode);
}

void kglExperimentAnnotation::SetViewport(kglViewport* vp)
{
    viewport = vp;
    label.viewport = vp;
}
