#pragma once
// kglGridLines: dotted lines at regular x positions (vertical lines, the x grid)
// and y positions (horizontal lines, the y grid) across the view box. The step
// of each axis comes from a pixel count, a fixed step, a number of divisions or
// the nice-tick rule. Nothing is drawn until the owner gives it the viewport.
//
// GUI thread only; GridPositions is a pure function usable from any thread.

#include "plotting/gl/kglRenderableObject.h"

#include <cstdint>
#include <vector>

class kglViewport;

// The settings of one axis of a grid.
struct kglGridAxisStyle
{
    enum SpacingMode
    {
        kPixelCount = 0,
        kFixedStep = 1,
        kDivisions = 2,
        kNiceTicks = 3
    };

    int spacingMode = kNiceTicks;
    unsigned int pixelCount = 10;
    double fixedStep = 0.1;
    unsigned int divisions = 5;
    bool shown = true;
    kglColor colour{0.0f, 0.0f, 0.0f, 1.0f};
    double lineWidth = 1.0;
    bool stippleOn = true;
    int stippleFactor = 1;
    uint16_t stipplePattern = 0xAAAA;
};

class kglGridLines : public kglRenderableObject
{
public:
    // Lines per axis beyond which that axis draws nothing (a denser grid would
    // only fill the view, and could take unbounded time).
    static constexpr size_t kMaxLinesPerAxis = 1000;

    kglGridLines();

    // Without a viewport nothing; else the x grid, then the y grid, when shown.
    void Draw(const kglBox& view, int mode) override;

    // The positions lo, lo + step, ... below hi + step, for one axis over
    // lo .. hi with the given units per pixel; empty for an unknown mode, a
    // step that is not positive and finite, or more than kMaxLinesPerAxis lines.
    static std::vector<double> GridPositions(const kglGridAxisStyle& style, double lo, double hi,
                                             double unitsPerPixel);

    kglGridAxisStyle xGrid;
    kglGridAxisStyle yGrid;
    kglBox gridViewBox;
    kglViewport* viewport = nullptr; // not owned

private:
    // axis 0: vertical lines at x positions; 1: horizontal lines at y positions.
    void DrawAxis(const kglGridAxisStyle& style, int axis);
};
