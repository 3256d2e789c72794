#pragma once
// kglViewport: the camera of one GL canvas. It holds the visible region of the
// world (the view box), the pixel rectangle it maps onto, the scene transform and
// the root group of renderables; it sets up the projection for normal and
// selection passes, converts pixels to world units, pans, sets ranges and
// autoscales.
//
// Pixel coordinates are those of mouse events: x to the right, y down from the
// top of the canvas. World y grows upwards.
//
// GUI thread only; Apply and Pick need the canvas's GL context to be current.

#include "plotting/gl/kglRenderableGroup.h"
#include "plotting/gl/kglTransform.h"
#include "plotting/gl/kglType.h"

#include <GL/gl.h>

class wxWindow;

class kglViewport : public kglType
{
public:
    // Values in the selection buffer of Pick.
    static constexpr int kSelectBufferSize = 512;
    // Side of the square pick region, in pixels.
    static constexpr double kPickRegion = 4.0;

    kglViewport();

    // No canvas, identity scene transform, view box (-1, -1, -50000)-(1, 1, 50000),
    // 1 x 1 pixels at 0, 0, orthographic, margins (1.0, 1.2, 1.0, 1.0).
    void SetDefaults();
    // The normal pass: viewport, projection of the view box onto the model-view
    // matrix, scene transform, then the root group.
    void Apply() override;
    // The selection pass at a pixel into a buffer of kSelectBufferSize values;
    // the caller then calls glFlush and glRenderMode(GL_RENDER) for the hit
    // count. Nothing happens for a null buffer.
    void Pick(int px, int py, GLuint* buffer);
    // Pick, then the object under the pixel by ResolveHits (null for none).
    kglRenderableObject* PickObject(int px, int py);
    // The object of the nearest hit record: smallest minimum depth (unsigned),
    // the earlier record on a tie; its names index the root's children, then the
    // children of each group found so far. A negative count (buffer overflow)
    // uses the complete records only. Records whose names do not lead to an
    // object of the current scene are skipped.
    kglRenderableObject* ResolveHits(const GLuint* buffer, int hits, int bufferSize);

    void UpdateScale();
    void Pan(double dx, double dy);
    // Ranges in either order; an equal pair or a non-finite value leaves that
    // axis as it was (a zero extent cannot be projected).
    void SetXRange(double a, double b);
    void SetYRange(double a, double b);
    void SetXYRange(double x0, double x1, double y0, double y1);
    void ResetDepthRange();
    void ScreenToWorld(int px, int py, double* x, double* y) const;
    bool Contains(int px, int py) const;
    // Fits the view to the autoscalable bounds on one axis (0 x, 1 y, 2 z),
    // padded by the axis margin.
    void AutoScaleAxis(int axis);
    // Fits x and y (padded by the margins) and sets z to -10000..10000.
    void AutoScale();
    // Asks the canvas, if any, to repaint.
    void RefreshCanvas();

    // True when the view box has a finite, non-zero extent on x and y.
    bool HasProjectableBox() const;

    wxWindow* canvas = nullptr; // the owning canvas; not owned
    kglRenderableGroup root;
    kglTransform sceneTransform;
    kglBox viewBox;
    double unitsPerPixelX = 2.0;
    double unitsPerPixelY = 2.0;
    double unitsPerPixelZ = 100000.0;
    int pixelWidth = 1;
    int pixelHeight = 1;
    int pixelX = 0;
    int pixelY = 0;
    kglPoint margins;
    bool perspective = false;

private:
    void LoadProjection(bool allowPerspective);
    bool SetRange(int axis, double a, double b);
};
