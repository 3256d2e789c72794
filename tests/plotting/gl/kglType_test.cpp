/*
 * Checks the point, box and transform values behind the GL drawing. Boxes are grown, put in order
 * and compared end by end through ExpectBox. A transform is filled in field by field, turned into
 * its matrix by Update, and tested by sending points through that matrix; the matrix is derived
 * state, so the fields have the last word.
 */
#include "plotting/gl/kglTransform.h"
#include "plotting/gl/kglType.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void ExpectBox(const kglBox& b, float x0, float y0, float z0, float x1, float y1, float z1)
{
    EXPECT_FLOAT_EQ(b.min.x, x0);
    EXPECT_FLOAT_EQ(b.min.y, y0);
    EXPECT_FLOAT_EQ(b.min.z, z0);
    EXPECT_FLOAT_EQ(b.max.x, x1);
    EXPECT_FLOAT_EQ(b.max.y, y1);
    EXPECT_FLOAT_EQ(b.max.z, z1);
}

// What glVertex4fv and glColor4fv are handed: vertices are positions, not directions at
// infinity, and the four floats of a point lie together.
TEST(kglValues, PointsArePositionsWithTheirFourFloatsTogether)
{
    EXPECT_EQ(kglPoint().w, 1.0f);
    EXPECT_EQ(kglPoint(1, 2, 3).w, 1.0f);
    EXPECT_EQ(kglBox(1, 2, 3, 4, 5, 6).max.w, 1.0f);
    const kglPoint p(1, 2, 3, 4);
    EXPECT_EQ(p.Data()[0], 1.0f);
    EXPECT_EQ(p.Data()[3], 4.0f);
}

TEST(kglBox, ReversedAxisStaysUntilNormalizeButIncludeUsesBothEnds)
{
    kglBox reversed(5, 0, 0, 2, 1, 1); // x reversed
    EXPECT_FLOAT_EQ(reversed.min.x, 5);
    kglBox grown(3, 0, 0, 4, 1, 1);
    // x 5..2 covers 2 to 5, so 3..4 grows to 2..5; comparing min with min and max with max would
    // leave 3..4.
    grown.Include(reversed);
    ExpectBox(grown, 2, 0, 0, 5, 1, 1);

    reversed.Normalize();
    ExpectBox(reversed, 2, 0, 0, 5, 1, 1);
}

TEST(kglBox, IncludePointNormalizesFirst)
{
    // Reversed on all three axes. Normalizing gives -1..1, then the point moves only max x to 3
    // and min z to -2; its y of 0 already lies inside.
    kglBox box(1, 1, 1, -1, -1, -1);
    box.IncludePoint(kglPoint(3, 0, -2));
    ExpectBox(box, -1, -1, -2, 3, 1, 1);
}

TEST(kglBox, ZeroBoxGrownByIncludeContainsTheOrigin)
{
    // The default box is the point at the origin, not an empty box, so the union starts at 0 and
    // not at 2 and 3.
    kglBox box;
    box.Include(kglBox(2, 3, 0, 4, 5, 0));
    ExpectBox(box, 0, 0, 0, 4, 5, 0);
}

// Applies the matrix to (x, y, z, 1).
void Transform(const kglTransform& t, float x, float y, float z, float out[4])
{
    const float in[3] = {x, y, z};
    t.TransformPoint(in, out);
}

TEST(kglTransform, ComposesTranslationScaleAndRotationsFirstRotationFirst)
{
    // The first point tells the order apart: with the Z turn applied first, (0, 1, 0) would go to
    // (-1, 0, 0), stay there about X, and end at (8, 20, 30).
    kglTransform t;
    t.firstRotation.angle = 90; // about X
    t.thirdRotation.angle = 90; // about Z
    t.scale = kglScale(2, 2, 2);
    t.translation = kglTranslation(10, 20, 30);
    t.Update();
    // (0, 1, 0): about X to (0, 0, 1); about Z stays; scaled to (0, 0, 2); moved.
    float out[4];
    Transform(t, 0, 1, 0, out);
    EXPECT_NEAR(out[0], 10, 1e-5);
    EXPECT_NEAR(out[1], 20, 1e-5);
    EXPECT_NEAR(out[2], 32, 1e-5);
    EXPECT_NEAR(out[3], 1, 1e-6);
    // (1, 0, 0): about X stays; about Z to (0, 1, 0).
    Transform(t, 1, 0, 0, out);
    EXPECT_NEAR(out[0], 10, 1e-5);
    EXPECT_NEAR(out[1], 22, 1e-5);
    EXPECT_NEAR(out[2], 30, 1e-5);
}

TEST(kglTransform, NewTransformIsIdentityAndNotYetValid)
{
    kglTransform t;
    float identity[16];
    kglMatrix::Identity(identity);
    EXPECT_EQ(std::memcmp(t.matrix, identity, sizeof(identity)), 0);
    EXPECT_FALSE(t.matrixValid);
    EXPECT_EQ(t.secondRotation.y, 1.0f);
    EXPECT_EQ(t.thirdRotation.z, 1.0f);
}

TEST(kglTransform, UpdateDiscardsDirectMatrixChanges)
{
    kglTransform t;
    t.translation = kglTranslation(1, 2, 3);
    t.Update();
    float expected[16];
    std::memcpy(expected, t.matrix, sizeof(expected));
    // A ball rotation pre-multiplies the matrix directly.
    float turn[16];
    kglMatrix::Rotation(30, 0, 1, 0, turn);
    kglMatrix::Multiply(turn, t.matrix, t.matrix);
    EXPECT_NE(std::memcmp(t.matrix, expected, sizeof(expected)), 0);
    // Update builds the matrix afresh from the fields, so the turn is lost and the same fields
    // give the same bits again.
    t.Update();
    EXPECT_EQ(std::memcmp(t.matrix, expected, sizeof(expected)), 0);

    t.Reset();
    EXPECT_EQ(t.translation.x, 0.0f);
    float identity[16];
    kglMatrix::Identity(identity);
    EXPECT_EQ(std::memcmp(t.matrix, identity, sizeof(identity)), 0);
}

TEST(kglMatrix, ZeroAxisRotationIsIdentity)
{
    float m[16], identity[16];
    // An axis of zero length cannot be normalized: dividing by its length would fill the matrix
    // with NaN.
    kglMatrix::Rotation(45, 0, 0, 0, m);
    kglMatrix::Identity(identity);
    EXPECT_EQ(std::memcmp(m, identity, sizeof(m)), 0);
}

} // namespace
