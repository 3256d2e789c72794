/*
 * Turns pixel positions from the mouse into world ranges, offsets and matrices, writing most
 * results through pointers and keeping no state.
 */
#include "plotting/gl/kglMouseArithmetic.h"

#include "plotting/gl/kglTransform.h"

namespace kglMouse {

void PanOffset(int lastX, int lastY, int x, int y, double unitsPerPixelX, double unitsPerPixelY,
               double* dx, double* dy)
{
    // Converted to double before subtracting, so the difference cannot overflow an int. A drag
    // from x 100 to 110 at 0.5 units per pixel gives -5.
    const double worldDx = (double(lastX) - x) * unitsPerPixelX;
    const double worldDy = (double(lastY) - y) * unitsPerPixelY;
    if (dx != nullptr)
        *dx = worldDx;
    if (dy != nullptr)
        *dy = -worldDy;
}

void ZoomAbout(double centre, double extent, double halfFactor, double* lo, double* hi)
{
    // With extent 8, factor 0.25 and centre 5, half is 2 and the range 3 to 7.
    const double half = extent * halfFactor;
    if (lo != nullptr)
        *lo = centre - half;
    if (hi != nullptr)
        *hi = centre + half;
}

void LinePressWorld(int x, int y, double unitsPerPixelX, double unitsPerPixelY, double viewMinX,
                    double viewMinY, int pixelHeight, double* worldX, double* worldY)
{
    if (worldX != nullptr)
        *worldX = x * unitsPerPixelX + viewMinX;
    // In a view 100 pixels high, y 20 lies 76 pixels above the lower edge after the offset.
    if (worldY != nullptr)
        *worldY = (double(pixelHeight) - y - 4) * unitsPerPixelY + viewMinY;
}

bool LineMoveAllowed(int x, int y, bool vertical, bool horizontal, int pixelWidth, int pixelHeight)
{
    if (x < 1 || y < 5)
        return false;
    if (vertical && x + 5 > pixelWidth)
        return false;
    if (horizontal && y + 5 > pixelHeight)
        return false;
    return true;
}

double WheelScale(int rotation)
{
    if (rotation == 0)
        return 0.0;
    return rotation < 0 ? 0.9 : 1.1;
}

void PreMultiply(const float step[16], float m[16])
{
    // m is both right factor and result, so this relies on Multiply allowing its output to alias
    // an input.
    kglMatrix::Multiply(step, m, m);
}

void TranslationMatrix(float x, float y, float z, float out[16])
{
    kglMatrix::Identity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

void ScaleMatrix(float x, float y, float z, float out[16])
{
    kglMatrix::Identity(out);
    out[0] = x;
    out[5] = y;
    out[10] = z;
}

void BallRotationMatrix(int lastX, int lastY, int x, int y, float out[16])
{
    float aboutX[16], aboutY[16];
    // Moving the pointer 10 pixels down, from 100 to 110, turns +10 degrees about X.
    kglMatrix::Rotation(float(-(double(lastY) - y)), 1.0f, 0.0f, 0.0f, aboutX);
    kglMatrix::Rotation(float(-(double(lastX) - x)), 0.0f, 1.0f, 0.0f, aboutY);
    kglMatrix::Multiply(aboutX, aboutY, out);
}

} // namespace kglMouse
