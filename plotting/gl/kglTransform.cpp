/*
 * Composes translation, scale and three rotations into one matrix on the CPU and multiplies it
 * onto OpenGL's current matrix. A changed part reaches the matrix only when Update runs: called
 * directly, through Reset, or through Apply while matrixValid is false. The kglMatrix helpers do
 * the arithmetic on plain arrays and need no context.
 */
#include "plotting/gl/kglTransform.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace kglMatrix {

void Identity(float m[16])
{
    // The diagonal lies at indexes 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Multiply(const float a[16], const float b[16], float out[16])
{
    // Collected apart from out because Update passes m as both input and output; writing there
    // directly would overwrite elements still to be read.
    float result[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += double(a[k * 4 + row]) * double(b[column * 4 + k]);
            result[column * 4 + row] = float(sum);
        }
    std::memcpy(out, result, sizeof(result));
}

void Rotation(float degrees, float x, float y, float z, float out[16])
{
    Identity(out);
    const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    // GL leaves the matrix unchanged for a (near) zero axis.
    if (length < 1e-4)
        return;
    const double ux = x / length, uy = y / length, uz = z / length;
    const double radians = double(degrees) * M_PI / 180.0;
    // For 90 degrees about Z, c = 0, s = 1 and t = 1, so out[1] = 1 and out[4] = -1: the X axis
    // turns onto Y.
    const double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
    // Element (row, column) at [column * 4 + row].
    out[0] = float(ux * ux * t + c);
    out[1] = float(uy * ux * t + uz * s);
    out[2] = float(ux * uz * t - uy * s);
    out[4] = float(ux * uy * t - uz * s);
    out[5] = float(uy * uy * t + c);
    out[6] = float(uy * uz * t + ux * s);
    out[8] = float(ux * uz * t + uy * s);
    out[9] = float(uy * uz * t - ux * s);
    out[10] = float(uz * uz * t + c);
}

} // namespace kglMatrix

kglTransform::kglTransform()
    : firstRotation(0.0f, 1.0f, 0.0f, 0.0f),
      secondRotation(0.0f, 1.0f, 0.0f, 0.0f),
      thirdRotation(0.0f, 1.0f, 0.0f, 0.0f)
{
    kglMatrix::Identity(matrix);
    Reset();
    Update();
    // The first Apply computes the matrix again, inside a live context.
    matrixValid = false;
}

void kglTransform::Update()
{
    float m[16];
    kglMatrix::Identity(m);
    m[12] = translation.x;
    m[13] = translation.y;
    m[14] = translation.z;
    float s[16];
    kglMatrix::Identity(s);
    s[0] = scale.x;
    s[5] = scale.y;
    s[10] = scale.z;
    // Translation stays unscaled: with scale 2 and translation 5 in x, 1 goes to 2 * 1 + 5 = 7.
    kglMatrix::Multiply(m, s, m);
    float r[16];
    // Each factor is appended on the right, and the rightmost one reaches a vertex first, hence
    // the order from third to first.
    for (const kglRotation* rotation : {&thirdRotation, &secondRotation, &firstRotation}) {
        kglMatrix::Rotation(rotation->angle, rotation->x, rotation->y, rotation->z, r);
        kglMatrix::Multiply(m, r, m);
    }
    std::memcpy(matrix, m, sizeof(matrix));
}

void kglTransform::Apply()
{
    // Direct edits of matrix made while the flag is false are overwritten here.
    if (!matrixValid) {
        Update();
        matrixValid = true;
    }
    glMultMatrixf(matrix);
}

void kglTransform::Reset()
{
    std::memset(matrix, 0, sizeof(matrix));
    firstRotation = kglRotation(0.0f, 1.0f, 0.0f, 0.0f);
    secondRotation = kglRotation(0.0f, 0.0f, 1.0f, 0.0f);
    thirdRotation = kglRotation(0.0f, 0.0f, 0.0f, 1.0f);
    scale = kglScale(1.0f, 1.0f, 1.0f);
    translation = kglTranslation(0.0f, 0.0f, 0.0f);
    Update();
}

void kglTransform::TransformPoint(const float in[3], float out[4]) const
{
    // Reads the matrix as it stands, whatever matrixValid says. The 1 in fourth place lets the
    // translation take effect.
    const double v[4] = {in[0], in[1], in[2], 1.0};
    for (int row = 0; row < 4; ++row) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k)
            sum += double(matrix[k * 4 + row]) * v[k];
        out[row] = float(sum);
    }
}
