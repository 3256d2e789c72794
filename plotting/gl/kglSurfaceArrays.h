#pragma once
// kglSurfaceArrays: draws the strips of a colour surface in a turned view (the
// 3-D plot) from vertex arrays instead of one display list per strip. Positions
// come straight from the lines' points; colours from a cache of packed colours
// per line, made again only when the line or one of its strips changed (a new
// gradient or new colour limits invalidate the strips). So a gradient change
// costs a table lookup per point, not a recompiled list per strip.
//
// Points and lines draw what the strips would: each line's points, or each
// line as a polyline, up to the shorter line of its strips. Quads draw each
// strip's quads from its two lines.
//
// GUI thread only; Draw needs the GL context to be current. The lines may be
// filled on a worker meanwhile: they are read under their locks, and a line
// changed during a read is coloured again on the next Update.

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

class kglGradientColor;
class kglGradientLine;
class kglGradientQuads;
class kglGradientTable;

class kglSurfaceArrays
{
public:
    kglSurfaceArrays();
    ~kglSurfaceArrays();
    kglSurfaceArrays(const kglSurfaceArrays&) = delete;
    kglSurfaceArrays& operator=(const kglSurfaceArrays&) = delete;

    // True for the primitives Draw handles (GL_POINTS, GL_LINES, GL_QUADS).
    static bool Handles(int primitive);

    // Brings the colour caches up to date with the strips (in surface order).
    void Update(kglGradientQuads* const* strips, uint32_t count);
    // Draws every visible strip with the given primitive.
    void Draw(int primitive, float lineWidth, float pointSize);
    // Forgets every strip and frees the caches.
    void Reset();
    // Bytes held in colour caches (for the benchmark's memory figure).
    size_t ColourBytes() const;

private:
    struct LineEntry
    {
        kglGradientLine* line = nullptr;
        uint32_t revision = 0;
        bool known = false;
        std::vector<uint32_t> colours;
        uint32_t drawn = 0; // points the strips draw of it
    };
    struct StripEntry
    {
        kglGradientQuads* strip = nullptr;
        uint32_t revision = 0;
        bool known = false;
        int first = -1; // indices into m_Lines; -1 without a line
        int second = -1;
    };

    int LineIndex(kglGradientLine* line);
    void Colour(LineEntry& entry);
    const kglGradientTable& TableFor(const kglGradientColor* gradient);
    void CountDrawnPoints();
    void DrawLines(GLenum mode);
    void DrawQuads();

    std::vector<StripEntry> m_Strips;
    std::vector<LineEntry> m_Lines;
    std::unordered_map<kglGradientLine*, int> m_LineIndex;
    std::deque<kglGradientTable> m_Tables; // built once per Update that needs them
    std::vector<float> m_Packed;           // one strip's vertices: x, y, z, w, colour
    std::vector<GLuint> m_Indices;         // its quads' corners
    uint32_t m_IndexedPoints = 0;
};
