#pragma once
// kglSurfaceTexture: draws the strips of a colour surface from textures at the
// screen's resolution instead of as millions of sub-pixel quads. Each line
// joined by a strip becomes one texture row of its colours (point index along
// the row); a strip is then one textured quad between its two rows, which
// linear filtering blends as the quad's vertex colours would. Only a changed
// line's row is coloured and uploaded again, so an appended sweep costs a row.
//
// When strips outnumber the pixels across them, a reduced copy of a tile
// (every two rows averaged into one, again and again) keeps the texels sampled
// per pixel few. Each tile holds on the GPU only the copy its view draws, as
// many rows as its lines need (a power of two); a zoom that wants another copy
// colours the tile's rows again from its lines.
//
// A strip can be drawn this way when both lines hold their points at one x
// each, at the same, evenly spaced y (a sweep of the colour plot). Other strips
// report themselves as irregular and the caller draws their geometry.
//
// GUI thread only; Update and Draw need the GL context to be current. The
// lines may be filled on a worker meanwhile: their points are read under their
// locks, and a line changed during a read is read again on the next Update.

#include "plotting/gl/kglGradientTable.h"
#include "plotting/gl/kglType.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class kglGradientColor;
class kglGradientLine;
class kglGradientQuads;

class kglSurfaceTexture
{
public:
    // Lines per tile at most.
    static constexpr int kTileRows = 2048;
    // The most reduced copy holds one row per 2^kMaxLevel lines.
    static constexpr int kMaxLevel = 6;
    // Rows of the smallest tile, so that its most reduced copy keeps a row.
    static constexpr int kMinTileRows = 1 << kMaxLevel;

    kglSurfaceTexture();
    ~kglSurfaceTexture();
    kglSurfaceTexture(const kglSurfaceTexture&) = delete;
    kglSurfaceTexture& operator=(const kglSurfaceTexture&) = delete;

    // Brings the textures up to date with the strips (in surface order):
    // new strips get rows, changed lines are coloured and uploaded again.
    void Update(kglGradientQuads* const* strips, uint32_t count);
    // Draws every regular strip at depth z, from the copy of each texture
    // with one to two rows per pixel (or the full one when rows are wider),
    // making that copy first where the tile holds another.
    void Draw(float z);
    // Strips that Draw leaves out because they are not regular (and not empty).
    const std::vector<uint32_t>& IrregularStrips() const { return m_Irregular; }
    // Frees the textures and forgets every strip.
    void Reset();
    // Bytes held in textures (for the benchmark's memory figure).
    size_t TextureBytes() const;
    // The most reduced copy held (0: full textures only).
    int ReducedLevels() const;

private:
    struct StripEntry
    {
        kglGradientQuads* strip = nullptr;
        kglGradientLine* first = nullptr;
        kglGradientLine* second = nullptr;
        uint32_t stripRevision = 0;
        uint32_t firstRevision = 0;
        uint32_t secondRevision = 0;
        bool known = false; // revisions above are valid
        bool shown = false; // both lines present and visible
        int tile = 0;
        int firstRow = 0; // the second line's row is firstRow + 1
        bool regular = false;
        bool drawn = false; // regular and at least two points
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        uint32_t points = 0;
    };
    struct Tile
    {
        GLuint texture = 0;
        int level = 0;                          // the texture holds rows >> level rows
        int rows = 0;                           // rows of the full copy, a power of two
        std::vector<kglGradientLine*> rowLines; // line of each used row
        std::vector<uint8_t> rowDirty;
        std::vector<float> vertices; // x, y, s, t per corner of each drawn strip
        float rowsDrawn = 0;         // strips its quads span ...
        float lengthDrawn = 0;       // ... and their length along x
    };
    void Allocate(StripEntry& entry, const StripEntry* previous);
    void Measure(StripEntry& entry);
    static bool NeedsUpload(const Tile& tile);
    void UploadDirtyRows(Tile& tile);
    void UploadTiles();
    // Each tile as tall as its used rows need; a tile that grows is refilled.
    void SizeTiles();
    // Frees a tile's texture, so that its rows are coloured again when drawn.
    void ReleaseTexture(Tile& tile);
    int LevelFor(const Tile& tile, double pixelsPerX) const;
    void FillRow(kglGradientLine* line, uint32_t* row);
    const kglGradientTable& TableFor(const kglGradientColor* gradient);
    void RebuildVertices();
    // The last strip of the run from `first` that one quad can draw.
    size_t MergedRunEnd(size_t first) const;
    void EnsureTextureWidth(uint32_t points);

    std::vector<StripEntry> m_Entries;
    std::vector<Tile> m_Tiles;
    std::vector<uint32_t> m_Irregular;
    std::deque<kglGradientTable> m_Tables; // built once per Update that needs them
    std::vector<uint32_t> m_Staging;
    int m_Width = 0; // texels per row (a power of two)
    int m_MaxWidth = 0;
    bool m_VerticesStale = true;
};
