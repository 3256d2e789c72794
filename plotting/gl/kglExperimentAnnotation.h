#pragma once
// kglExperimentAnnotation: one annotation of an experiment on the current-
// versus-time plot: a shaded interval between a line at its start and one at
// its end, and the comment as a label at the bottom of the view. Times are
// shown as seconds since the plot's time origin.
//
// GUI thread only.

#include "core/rzHighTime.h"
#include "plotting/gl/kglConstantLine.h"
#include "plotting/gl/kglRenderableGroup.h"
#include "plotting/gl/kglScreenString.h"
#include "plotting/gl/kglVerticalBand.h"
#include "storage/files/ExperimentRecords.h"

class kglViewport;

class kglExperimentAnnotation : public kglRenderableGroup
{
public:
    // An empty comment of channel -1 starting and ending now; the object's id
    // comes from a counter of annotation objects (first 1), not from the
    // database's id counter.
    kglExperimentAnnotation();
    ~kglExperimentAnnotation() override;

    // Moves the lines, band and label to the record's times relative to the
    // time origin and gives them the annotation's colour (the band at alpha 0.5).
    void Layout();
    // Sets the colour, then lays out.
    void SetColor(const kglColor& c) override;
    // Gives the label the viewport it needs to draw (null: no label).
    void SetViewport(kglViewport* vp);
    // Its lines and band; its label only while the annotation meets the shown span
    // (the label keeps inside the view, so one beyond it would sit at the edge as if
    // it were there).
    void Draw(const kglBox& view, int mode) override;
    // Whether the annotation's interval meets the times from..to (seconds from the origin).
    bool MeetsSpan(double from, double to) const;

    // Seconds from the time origin to the start and to the end.
    double StartSeconds() const;
    double EndSeconds() const;

    ExperimentAnnotationRecord record;
    rzHighTime timeOrigin;
    kglConstantLine startLine;
    kglConstantLine endLine;
    kglVerticalBand band;
    kglScreenString label;
    kglViewport* viewport = nullptr; // not owned
};
