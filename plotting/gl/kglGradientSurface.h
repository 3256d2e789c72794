#pragma once
// kglGradientSurface: the colour plot of current over time and sweep voltage.
// Each appended sweep line is joined to the previous one by a strip
// (kglGradientQuads); the surface owns the strips, the caller owns the lines
// and must clear the surface before it discards them.
//
// GUI thread only (the lines themselves may be filled on a worker thread).

#include "core/DataStores.h"
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglRenderableGroup.h"

#include <memory>

class kglGradientQuads;
class kglSurfaceArrays;
class kglSurfaceTexture;

FSCV_DECLARE_STORE(kglGradientQuadsPtrDataStore, kglGradientQuads*,
                   "kglGradientQuadsPtrDataStore_base", "kglGradientQuadsPtr")

class kglGradientSurface : public kglRenderableObject
{
public:
    kglGradientSurface();
    ~kglGradientSurface() override;

    // Joins line to the last appended line by a new strip (when both exist),
    // widening the bounds and value range by the line's; line then becomes the
    // last line (null forgets it).
    void AppendLine(kglGradientLine* line);
    // Draws the strips. A flat view of quads (the colour plot) draws them from
    // textures at the screen's resolution, only strips that are not a regular
    // grid as geometry. Turned views (the 3-D plot) of points, lines or quads
    // draw from vertex arrays with cached colours, merging rows and points
    // that lie closer than a pixel; selection passes and other primitives draw
    // every strip's geometry. A frame after no change to the strips or their
    // lines (see kglChangeCount) looks at no strip.
    void Draw(const kglBox& view, int mode) override;
    // The union of the bounds of every strip whose second line is shown; the
    // zero box when there is none. The value range is kept.
    void UpdateBounds();
    // Marks every strip for recompiling (after the gradient changed).
    void InvalidateStrips();
    // Gives the primitive (GL_QUADS, GL_POINTS, GL_LINES ...) to every strip.
    void SetPrimitive(int newPrimitive);
    // Deletes every strip and forgets the last line; the value range is kept.
    void Clear();

    uint32_t GetStripCount() const { return strips.GetCount(); }
    kglGradientQuads* GetStrip(uint32_t index) const { return strips.Get(index); }

    kglGradientLine* lastLine = nullptr; // not owned
    kglGradientQuadsPtrDataStore strips; // owned
    kglRenderableGroup group{"kglRenderableGroup"};
    double valueMin;
    double valueMax;
    int stripPrimitive = 7; // GL_QUADS
    float stripLineWidth = 1.0f;
    float stripPointSize = 1.0f;
    // Draws every strip's geometry even where textures would do: the way the
    // surface used to be drawn, kept for the benchmark's comparison.
    bool drawStripGeometry = false;
    // Draws turned views with every row and point, however close on screen:
    // the way they used to be drawn, kept for comparisons.
    bool drawFullDetail = false;
    // Lines and points merged into one by the last turned draw, as powers of
    // two (0 and 0: every line and point drawn).
    int GetRowShift() const;
    int GetPointShift() const;
    // Draws that looked at every strip for changes (the others found none).
    uint64_t GetStripWalks() const { return stripWalks; }
    // Bytes of the textures (0 before the first textured draw).
    size_t TextureBytes() const;
    // The most reduced copy the textures hold (0: full rows).
    int TextureLevels() const;
    // Bytes of the vertex colours cached for turned views.
    size_t ColourCacheBytes() const;

private:
    bool DrawTextured(int mode) const;
    bool DrawArrays(int mode) const;
    void CountChange() { changes->fetch_add(1, std::memory_order_acq_rel); }
    // True when something changed since `seen` was taken; takes it anew.
    bool ChangedSince(uint64_t* seen);

    // Shared with every strip and line: adds one at each change.
    kglChangeCount changes = std::make_shared<std::atomic<uint64_t>>(1);
    uint64_t textureSeen = 0;
    uint64_t arraysSeen = 0;
    uint64_t stripWalks = 0;
    std::unique_ptr<kglSurfaceTexture> texture;
    std::unique_ptr<kglSurfaceArrays> arrays;
};
