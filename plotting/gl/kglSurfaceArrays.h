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
// Level of detail: when neighbouring lines, or neighbouring points along the
// lines, lie closer than a pixel in the current view, a reduced copy is drawn
// instead: lines merged 2^k into one, points 2^j into one, so that rows and
// points lie half a pixel to a pixel apart (only from eight into one on).
// A block keeps its lowest and its highest point in z (and, for points, one
// from its middle), real points with their own colours, so that noise keeps
// its thickness and peaks their height: lines and quads zigzag between them. The
// first and last line of each run of joined strips, and the first and last
// point of each line, are merged apart, so the surface keeps its extent.
// Spacing is measured between means of windows of points, so that noise in
// the data does not keep every row apart: for quads in x and y only (the
// grid's spacing; quads leave no gaps), for points and lines with z, by
// nearly the widest steps (they would leave gaps where the surface is steep).
// Reduced copies are kept for the last two levels used (one when they are
// large) and follow changed lines row by row.
//
// GUI thread only; Draw needs the GL context to be current. The lines may be
// filled on a worker meanwhile: they are read under their locks, and a line
// changed during a read is read again on the next Update.

#include "plotting/gl/kglGradientLine.h"

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

class kglGradientColor;
class kglGradientQuads;
class kglGradientTable;

class kglSurfaceArrays
{
public:
    // Lines or points merged into one at most: 2^kMaxShift.
    static constexpr int kMaxShift = 10;

    kglSurfaceArrays();
    ~kglSurfaceArrays();
    kglSurfaceArrays(const kglSurfaceArrays&) = delete;
    kglSurfaceArrays& operator=(const kglSurfaceArrays&) = delete;

    // True for the primitives Draw handles (GL_POINTS, GL_LINES, GL_QUADS).
    static bool Handles(int primitive);

    // Brings the caches up to date with the strips (in surface order).
    void Update(kglGradientQuads* const* strips, uint32_t count);
    // Draws every visible strip with the given primitive, from a reduced copy
    // where the view puts lines or points closer than a pixel (never with
    // fullDetail).
    void Draw(int primitive, float lineWidth, float pointSize, bool fullDetail = false);
    // Forgets every strip and frees the caches.
    void Reset();
    // Bytes held in colour caches (for the benchmark's memory figure).
    size_t ColourBytes() const;
    // Lines and points merged into one by the last Draw, as powers of two.
    int RowShift() const { return m_DrawnRowShift; }
    int PointShift() const { return m_DrawnPointShift; }

private:
    struct LineEntry
    {
        kglGradientLine* line = nullptr;
        uint32_t revision = 0;
        bool known = false;    // revision above is valid
        bool coloured = false; // colours match the points and the gradient
        std::vector<uint32_t> colours;
        uint32_t count = 0; // points at the last Update
        uint32_t drawn = 0; // points the strips draw of it
        int chain = -1;     // position in m_Chain, -1 when no drawn strip has it
    };
    struct StripEntry
    {
        kglGradientQuads* strip = nullptr;
        uint32_t revision = 0;
        bool known = false;
        int first = -1; // indices into m_Lines; -1 without a line
        int second = -1;
        uint32_t points = 0; // drawn quads + 1; 0 when the strip draws nothing
    };
    // Lines joined one after the other by drawn strips: m_Chain[begin, end).
    struct Run
    {
        uint32_t begin = 0, end = 0;
        uint32_t points = 0; // the fewest points of its strips
    };
    struct Row
    {
        uint32_t run = 0;
        uint32_t begin = 0, end = 0; // the lines averaged: m_Chain[begin, end)
        uint32_t offset = 0, count = 0;
    };
    struct Reduced
    {
        int rowShift = -1, pointShift = -1;
        uint32_t perSlot = 2; // points standing for each merged block
        uint64_t used = 0;
        std::vector<Row> rows;
        std::vector<float> vertices; // x, y, z per point
        std::vector<float> values;
        std::vector<uint32_t> colours;
        std::vector<uint8_t> joined; // quads join row j to row j + 1 (same run)
        std::vector<uint8_t> dirty;  // per row: 0, recolour or refill
        bool anyDirty = false;
    };

    int LineIndex(kglGradientLine* line);
    void Colour(LineEntry& entry);
    const kglGradientTable& TableFor(const kglGradientColor* gradient);
    uint32_t StripPoints(const StripEntry& entry) const;
    void Rechain();
    void SampleSteps();
    void ChooseShifts(bool filled, int* rowShift, int* pointShift);
    Reduced& ReducedFor(int rowShift, int pointShift, uint32_t perSlot);
    void Layout(Reduced& reduced) const;
    void FillRow(Reduced& reduced, const Row& row);
    void RecolourRow(Reduced& reduced, const Row& row);
    void FillDirtyRows(Reduced& reduced);
    void DrawReduced(const Reduced& reduced, int primitive);
    void DrawLines(GLenum mode);
    void DrawQuads();
    // Corners of the quads between two rows of n points, made once per n.
    void IndexQuadsBetweenRows(uint32_t n);

    std::vector<StripEntry> m_Strips;
    std::vector<LineEntry> m_Lines;
    std::unordered_map<kglGradientLine*, int> m_LineIndex;
    std::vector<int> m_Chain; // line indices, run after run
    std::vector<Run> m_Runs;
    bool m_ChainRepeats = false; // a line appears twice in the chain
    size_t m_ChainPoints = 0;    // points the runs hold
    // Sampled steps (dx, dy, dz, lines or points spanned) for the level choice.
    std::vector<std::array<float, 4>> m_RowSteps;
    std::vector<std::array<float, 4>> m_PointSteps;
    std::vector<double> m_Spacings;
    std::array<Reduced, 2> m_Reduced;
    uint64_t m_Draws = 0;
    int m_DrawnRowShift = 0;
    int m_DrawnPointShift = 0;
    std::vector<kgl_gradient_point_t> m_Extremes; // per slot of a row: lowest, middle, highest
    std::deque<kglGradientTable> m_Tables;        // built once per pass that needs them
    // One strip's vertices: x, y, z, w, colour (a column line's: x, y, z, w).
    std::vector<float> m_Packed;
    std::vector<GLuint> m_Indices; // quad corners between two rows of m_IndexedPoints
    uint32_t m_IndexedPoints = 0;
};
