#pragma once
// The arithmetic of the mouse tools, kept apart from the event handlers so it
// can be checked without a window: pan and rotation deltas, click-zoom ranges,
// the limits of a dragged constant line, wheel scaling and the matrix steps of
// the ball rotation. Pure functions, callable from any thread.

namespace kglMouse {

// World offset to hand to kglViewport::Pan for a drag from (lastX, lastY) to
// (x, y): the content follows the pointer, so the view moves the other way
// (pixel y runs down, world y up).
void PanOffset(int lastX, int lastY, int x, int y, double unitsPerPixelX, double unitsPerPixelY,
               double* dx, double* dy);

// Degrees to add to a rotation angle for a drag from last to current (one
// degree per pixel).
inline double RotationStep(int last, int current)
{
    return double(last) - double(current);
}

// The range centred on a click: centre +- extent * halfFactor (0.25 halves the
// extent, 1 doubles it).
void ZoomAbout(double centre, double extent, double halfFactor, double* lo, double* hi);

// True when a band or box released at release applies: it moved off its press
// position and the release pixel lies inside the view.
inline bool BandApplies(double pressWorld, double releaseWorld, bool insideView)
{
    return releaseWorld != pressWorld && insideView;
}

// Pixel-to-world rule of a constant line's press: a 4-pixel offset below the
// pointer so the line sits under the hot spot of the hand cursor.
void LinePressWorld(int x, int y, double unitsPerPixelX, double unitsPerPixelY, double viewMinX,
                    double viewMinY, int pixelHeight, double* worldX, double* worldY);

// Whether a drag of a constant line to (x, y) may move it: never onto the
// outer edge pixels, and a vertical (horizontal) line never within 5 pixels
// of the right (bottom) edge.
bool LineMoveAllowed(int x, int y, bool vertical, bool horizontal, int pixelWidth, int pixelHeight);

// Scale factor of one wheel step: 1.1 for a positive rotation, 0.9 for a
// negative one, 0 for none (the event is skipped).
double WheelScale(int rotation);

// m := step * m for the column-major 4 x 4 matrices of GL (the product of
// loading identity, applying the step, multiplying by m and reading it back).
void PreMultiply(const float step[16], float m[16]);
void TranslationMatrix(float x, float y, float z, float out[16]);
void ScaleMatrix(float x, float y, float z, float out[16]);
// The ball rotation's step for a drag: about X by -(lastY - y), then about Y by
// -(lastX - x) degrees, as the product R(X) * R(Y).
void BallRotationMatrix(int lastX, int lastY, int x, int y, float out[16]);

} // namespace kglMouse
