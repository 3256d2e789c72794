#pragma once
// kglTransform: translation, scale and three rotations composed into one 4 x 4
// matrix, multiplied onto the model-view matrix by Apply.
//
// The matrix is T * S * R3 * R2 * R1 (a vertex is turned by the first rotation
// first), stored column by column as glGetFloatv returns it. It is computed on
// the CPU, so transforms can be built and updated before any GL context exists.
//
// GUI thread only; Apply needs a current GL context.

#include "plotting/gl/kglType.h"

class kglTransform
{
public:
    kglTransform();
    kglTransform(const kglTransform&) = default;
    kglTransform& operator=(const kglTransform&) = default;

    // Rebuilds the matrix from the stored parts, discarding direct changes to it.
    void Update();
    // Computes the matrix on the first call (or after Invalidate), then glMultMatrixf.
    void Apply();
    // Zero angles about X, Y and Z (first, second, third), unit scale, no
    // translation; then Update.
    void Reset();
    // The next Apply recomputes the matrix from the parts.
    void Invalidate() { matrixValid = false; }

    // Transforms (x, y, z, 1) by the matrix; out receives x, y, z, w.
    void TransformPoint(const float in[3], float out[4]) const;

    // Column-major matrix (element [column * 4 + row]). Tools may change it
    // directly; the stored parts then no longer describe it until Update.
    float matrix[16];
    kglScale scale;
    kglRotation firstRotation;  // about X after Reset
    kglRotation secondRotation; // about Y after Reset
    kglRotation thirdRotation;  // about Z after Reset
    kglTranslation translation;
    bool matrixValid = false;
};

// Column-major 4 x 4 helpers (the GL layout), exposed for tools and tests.
namespace kglMatrix {
void Identity(float m[16]);
// out = a * b; out may alias either argument.
void Multiply(const float a[16], const float b[16], float out[16]);
// The matrix glRotatef(angle, x, y, z) would multiply on (identity for a zero axis).
void Rotation(float degrees, float x, float y, float z, float out[16]);
} // namespace kglMatrix
