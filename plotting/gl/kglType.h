#pragma once
// kglType, the named base of the GL scene's objects, and its small value
// types: colour, point, box, translation, scale and rotation. Each value knows
// the one fixed-function GL call that applies it. Values are plain: no name and
// no table of virtual functions, as every renderable holds several of them and
// a review holds thousands of renderables.
//
// GUI thread only; Apply needs a current GL context.

#include <GL/gl.h>

// Named objects (renderables, the viewport, gradients) applied through the base.
// Never deleted through it.
class kglType
{
public:
    constexpr explicit kglType(const char* typeName) : name(typeName) {}

    virtual void Apply() = 0;

    const char* GetName() const { return name; }

    // Class name text, e.g. "kglColor".
    const char* name;

protected:
    // Not virtual: values are never deleted through the base.
    ~kglType() = default;
    constexpr kglType(const kglType&) = default;
    kglType& operator=(const kglType&) = default;
};

// RGBA colour, components in 0..1, kept contiguous for glColor4fv.
class kglColor
{
public:
    constexpr kglColor() = default;
    constexpr kglColor(float r, float g, float b, float a = 1.0f)
        : red(r),
          green(g),
          blue(b),
          alpha(a)
    {}

    void Apply() const { glColor4fv(&red); }

    const float* Data() const { return &red; }
    bool operator==(const kglColor& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const kglColor& o) const { return !(*this == o); }

    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
};
static_assert(sizeof(kglColor) == 4 * sizeof(float), "a colour is its four floats");

// Homogeneous point, kept contiguous for glVertex4fv. The w of a default point
// is 1 so that a point emitted as a vertex is a real position (w = 0 would be a
// direction at infinity and get clipped away).
class kglPoint
{
public:
    kglPoint() = default;
    kglPoint(float px, float py, float pz, float pw = 1.0f) : x(px), y(py), z(pz), w(pw) {}

    void Apply() const { glVertex4fv(&x); }

    // Component by axis index: 0 x, 1 y, 2 z, anything larger w.
    float& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : axis == 2 ? z : w; }
    float operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : axis == 2 ? z : w; }
    const float* Data() const { return &x; }

    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};
static_assert(sizeof(kglPoint) == 4 * sizeof(float), "a point is its four floats");

// An extent: bounds of objects, view boxes and zoom ranges. Nothing requires
// min <= max until Normalize.
class kglBox
{
public:
    kglBox() = default;
    kglBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
        : min(minX, minY, minZ),
          max(maxX, maxY, maxZ)
    {}
    kglBox(const kglBox& other) = default;
    kglBox& operator=(const kglBox& other) = default;

    // Swaps the two corner coordinates on every axis where max < min.
    void Normalize();
    // Widens this box by both corners of other, whatever their order.
    void Include(const kglBox& other);
    // Normalizes, then widens the box to contain p.
    void IncludePoint(const kglPoint& p);
    // Emits the eight corners as vertices for styles 0, 1 and 2; the caller
    // brackets it with glBegin/glEnd.
    void Apply() const;

    float Extent(int axis) const { return max[axis] - min[axis]; }

    kglPoint min;
    kglPoint max;
    int style = 0;
};

class kglTranslation
{
public:
    kglTranslation() = default;
    kglTranslation(float tx, float ty, float tz) : x(tx), y(ty), z(tz) {}

    void Apply() const { glTranslatef(x, y, z); }

    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class kglScale
{
public:
    kglScale() = default;
    kglScale(float sx, float sy, float sz) : x(sx), y(sy), z(sz) {}

    void Apply() const { glScalef(x, y, z); }

    float x = 1.0f, y = 1.0f, z = 1.0f;
};

// Rotation by an angle in degrees about an axis (as glRotatef).
class kglRotation
{
public:
    kglRotation() = default;
    kglRotation(float degrees, float ax, float ay, float az) : angle(degrees), x(ax), y(ay), z(az)
    {}

    void Apply() const { glRotatef(angle, x, y, z); }

    float angle = 0.0f;
    float x = 1.0f, y = 0.0f, z = 0.0f;
};

// The library's shared constant colours (alpha 1).
namespace kglColors {
extern const kglColor Cyan;
extern const kglColor Magenta;
extern const kglColor Yellow;
extern const kglColor Blue;
extern const kglColor DarkBlue;
extern const kglColor DarkRed;
extern const kglColor DarkGreen;
extern const kglColor Red;
extern const kglColor Black;
extern const kglColor Green;
extern const kglColor White;
} // namespace kglColors
