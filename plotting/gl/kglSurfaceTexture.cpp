/*
 * Draws the evenly sampled strips of a surface as textured quads, with one texture row of colours
 * per line. Update compares the strips with the entries it holds, measures the changed ones, marks
 * their rows dirty and lays out the quads, but computes no colours. Draw then picks a reduction
 * level per tile from the current transforms, and the dirty rows are coloured, halved and uploaded
 * before the quads go out. Row flags and m_VerticesStale carry the work between these steps.
 * Strips and lines are held as plain pointers, so they must outlive their entries.
 */
#include "plotting/gl/kglSurfaceTexture.h"

#include "plotting/gl/kglContext.h"
#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientLinePoints.h"
#include "plotting/gl/kglGradientQuads.h"
#include "plotting/gl/kglGradientTable.h"

#include <algorithm>
#include <cmath>

namespace {

// A NaN on either side makes the comparison false, so a bad point counts as out of place.
bool Near(float a, float b, float tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

// Rows filled and uploaded in one go.
constexpr int kRunRows = 256;

// Per channel, the rounded mean of two packed colours.
uint32_t MeanColour(uint32_t a, uint32_t b)
{
    // a | b equals the common bits plus a ^ b, so taking off half of a ^ b leaves the mean, with
    // halves rounded up. The mask drops the bit that the shift brings in from the next channel.
    // For 3 and 6: 7 - (5 >> 1) = 5.
    return (a | b) - (((a ^ b) >> 1) & 0x7f7f7f7fu);
}

// Rows 2j and 2j + 1 of `rows` rows of `width` texels become row j (an odd last
// row stays as it is); returns the new row count.
int HalveRows(uint32_t* texels, int rows, int width)
{
    // Works in place from the top: row j is written after rows 2j and 2j + 1 were read, and later
    // rows lie further down. Five rows become three, the last a plain copy of row 4.
    const int half = (rows + 1) / 2;
    for (int j = 0; j < half; ++j) {
        const uint32_t* a = texels + size_t(2 * j) * size_t(width);
        uint32_t* out = texels + size_t(j) * size_t(width);
        if (2 * j + 1 < rows) {
            const uint32_t* b = a + width;
            for (int i = 0; i < width; ++i)
                out[i] = MeanColour(a[i], b[i]);
        } else if (out != a) {
            // With a single row the source is the target, and std::copy must not be given
            // overlapping ranges of that kind.
            std::copy(a, a + width, out);
        }
    }
    return half;
}

GLuint NewTexture(int width, int rows)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Only level 0 is ever given, so the minifying filter must not ask for mipmaps, or the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The storage starts with undefined contents; a tile's used rows must be dirty when its
    // texture is made.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

// Screen pixels per unit of x under the current transforms and viewport.
double PixelsPerX()
{
    // OpenGL matrices are stored by column, so m[0..3] is the image of the x direction and
    // m[12..15] that of the origin.
    GLdouble m[16], p[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Clip coordinates of the x direction and of the origin's w.
    double clip[4], w = 0;
    for (int r = 0; r < 4; ++r) {
        clip[r] = 0;
        for (int k = 0; k < 4; ++k) {
            clip[r] += p[k * 4 + r] * m[k];
            if (r == 3)
                w += p[k * 4 + 3] * m[12 + k];
        }
    }
    if (w == 0)
        return 0;
    // Normalised coordinates span 2 across the viewport, hence the halves. A view of 10 units over
    // 1000 pixels gives 0.2 * 1000 * 0.5 = 100 pixels per unit. The origin's w is used for the
    // whole surface, which is exact when w does not vary along x.
    return std::hypot(clip[0] * viewport[2] * 0.5, clip[1] * viewport[3] * 0.5) / std::fabs(w);
}

} // namespace

kglSurfaceTexture::kglSurfaceTexture() = default;

kglSurfaceTexture::~kglSurfaceTexture()
{
    Reset();
}

void kglSurfaceTexture::Reset()
{
    for (Tile& tile : m_Tiles)
        kglContext::ReleaseTexture(tile.texture);
    m_Tiles.clear();
    m_Entries.clear();
    m_Irregular.clear();
    // A width of 0 lets the next Update choose one afresh; m_MaxWidth stays, being a limit of the
    // GL implementation.
    m_Width = 0;
    m_VerticesStale = true;
}

size_t kglSurfaceTexture::TextureBytes() const
{
    size_t bytes = 0;
    for (const Tile& tile : m_Tiles)
        if (tile.texture != 0)
            bytes += size_t(m_Width) * size_t(tile.rows >> tile.level) * 4;
    return bytes;
}

int kglSurfaceTexture::ReducedLevels() const
{
    int levels = 0;
    for (const Tile& tile : m_Tiles)
        if (tile.texture != 0)
            levels = std::max(levels, tile.level);
    return levels;
}

void kglSurfaceTexture::ReleaseTexture(Tile& tile)
{
    kglContext::ReleaseTexture(tile.texture);
    tile.texture = 0;
    // No colours are kept on the CPU side, so a new texture can only be filled by colouring every
    // row again.
    std::fill(tile.rowDirty.begin(), tile.rowDirty.end(), uint8_t(1));
}

// Doubles from 64 up to 2048, so 300 lines get 512 rows. A new tile has rows == 0 and is therefore
// always sized here, which must happen before RebuildVertices divides by tile.rows.
void kglSurfaceTexture::SizeTiles()
{
    for (Tile& tile : m_Tiles) {
        int rows = kMinTileRows;
        while (rows < int(tile.rowLines.size()) && rows < kTileRows)
            rows *= 2;
        if (rows == tile.rows)
            continue;
        ReleaseTexture(tile);
        tile.rows = rows;
        m_VerticesStale = true;
    }
}

void kglSurfaceTexture::Allocate(StripEntry& entry, const StripEntry* previous)
{
    if (m_Tiles.empty())
        m_Tiles.emplace_back();
    Tile* tile = &m_Tiles.back();
    const int lastTile = int(m_Tiles.size()) - 1;
    const int used = int(tile->rowLines.size());
    // A strip that continues the previous one shares its second line's row.
    if (previous != nullptr && previous->second == entry.first && previous->tile == lastTile
        && previous->firstRow + 2 == used && used < kTileRows) {
        entry.tile = lastTile;
        entry.firstRow = used - 1;
        tile->rowLines.push_back(entry.second);
        tile->rowDirty.push_back(1);
        return;
    }
    // Both rows of a strip must lie in one tile, since its quad samples one texture; a single free
    // row at the end stays empty.
    if (used + 2 > kTileRows) {
        m_Tiles.emplace_back();
        tile = &m_Tiles.back();
    }
    entry.tile = int(m_Tiles.size()) - 1;
    entry.firstRow = int(tile->rowLines.size());
    tile->rowLines.push_back(entry.first);
    tile->rowLines.push_back(entry.second);
    tile->rowDirty.push_back(1);
    tile->rowDirty.push_back(1);
}

// Sets the entry's geometry and flags from its two lines. A strip that is hidden or has fewer than
// two common points stays regular but not drawn, so it is neither textured nor reported as
// irregular.
void kglSurfaceTexture::Measure(StripEntry& entry)
{
    entry.regular = true;
    entry.drawn = false;
    entry.points = 0;
    kglGradientLine* a = entry.first;
    kglGradientLine* b = entry.second;
    if (!kglLineShown(a) || !kglLineShown(b))
        return;
    a->points.Lock();
    b->points.Lock();
    const kglLinePoints pa = a->ReadPointsUnlocked();
    const kglLinePoints pb = b->ReadPointsUnlocked();
    // Only the points both lines have are compared and drawn; y1 is taken at the last of these,
    // even if the first line goes on.
    const uint32_t n = std::min(pa.count, pb.count);
    if (n >= 2) {
        entry.x0 = pa.X(0);
        entry.x1 = pb.X(0);
        entry.y0 = pa.Y(0);
        entry.y1 = pa.Y(n - 1);
        const float step = (entry.y1 - entry.y0) / float(n - 1);
        // A hundredth of a row is far below a pixel at any zoom that shows rows.
        const float tolerance = 0.01f * std::fabs(step);
        // The x tolerance grows with the value, as float precision does: 0.002 at x = 2000, and
        // never below 1e-6.
        const float xToleranceA = 1e-6f * std::max(1.0f, std::fabs(entry.x0));
        const float xToleranceB = 1e-6f * std::max(1.0f, std::fabs(entry.x1));
        bool regular = std::isfinite(step) && step != 0.0f && std::isfinite(entry.x0)
                    && std::isfinite(entry.x1) && n <= uint32_t(m_MaxWidth > 0 ? m_MaxWidth : n);
        for (uint32_t i = 0; regular && i < n; ++i) {
            const float y = entry.y0 + float(i) * step;
            regular = Near(pa.X(i), entry.x0, xToleranceA) && Near(pb.X(i), entry.x1, xToleranceB)
                   && Near(pa.Y(i), y, tolerance) && Near(pb.Y(i), y, tolerance);
        }
        entry.regular = regular;
        entry.drawn = regular;
        entry.points = n;
    }
    b->points.Unlock();
    a->points.Unlock();
}

const kglGradientTable& kglSurfaceTexture::TableFor(const kglGradientColor* gradient)
{
    // Tables are matched by the gradient's address alone, so they must be cleared before a
    // gradient may have changed. A deque keeps the references returned earlier valid while more
    // tables are added.
    for (const kglGradientTable& table : m_Tables)
        if (table.Gradient() == gradient)
            return table;
    m_Tables.emplace_back(*gradient);
    return m_Tables.back();
}

void kglSurfaceTexture::FillRow(kglGradientLine* line, uint32_t* row)
{
    // The staging buffer can still hold texels of an earlier run, so the whole row is cleared
    // first. A missing line, and the texels past a line's last point, stay zero.
    std::fill(row, row + m_Width, 0u);
    if (line == nullptr)
        return;
    line->points.Lock();
    const kglLinePoints points = line->ReadPointsUnlocked();
    const uint32_t count = std::min(points.count, uint32_t(m_Width));
    if (line->gradient == nullptr) {
        std::fill(row, row + count, kglGradientTable::Pack(line->GetColor()));
    } else {
        const kglGradientTable& table = TableFor(line->gradient);
        for (uint32_t i = 0; i < count; ++i)
            row[i] = table.Colour(points.Value(i));
    }
    line->points.Unlock();
}

// The width is shared by all tiles and only grows until Reset: 1000 points give 1024 texels, and a
// later 300 leave it at that. The texture coordinates divide by it, so the quads are laid out
// again too.
void kglSurfaceTexture::EnsureTextureWidth(uint32_t points)
{
    if (m_MaxWidth == 0) {
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        m_MaxWidth = std::max(64, int(maxSize));
    }
    points = std::min(points, uint32_t(m_MaxWidth));
    if (int(points) <= m_Width && m_Width > 0)
        return;
    int width = 64;
    while (width < int(points))
        width *= 2;
    m_Width = std::min(width, m_MaxWidth);
    // Every texture is made again at the new width, so every row is refilled.
    for (Tile& tile : m_Tiles)
        ReleaseTexture(tile);
    m_VerticesStale = true;
}

void kglSurfaceTexture::UploadDirtyRows(Tile& tile)
{
    const int height = tile.rows >> tile.level;
    if (tile.texture == 0)
        tile.texture = NewTexture(m_Width, height);
    // Rows go in runs of whole blocks, a block being the rows that make one
    // row of the copy held, so its rows are made from the rows just filled.
    const int block = 1 << tile.level;
    const int used = int(tile.rowLines.size());
    const auto dirtyIn = [&](int from, int to) {
        return std::find(tile.rowDirty.begin() + from, tile.rowDirty.begin() + to, uint8_t(1))
            != tile.rowDirty.begin() + to;
    };
    int row = 0;
    while (row < used) {
        while (row < used && tile.rowDirty[size_t(row)] == 0)
            ++row;
        if (row == used)
            break;
        // Rounds down to the start of the block: at level 2, row 13 starts at 12. Clean rows of
        // the block are coloured as well, because the averages need them.
        const int start = row & ~(block - 1);
        int end = start;
        while (end < used && end - start < kRunRows) {
            const int blockEnd = std::min(end + block, used);
            // The first block is always taken, as it holds the dirty row found above; further
            // blocks join while they hold a dirty row.
            if (end > start && !dirtyIn(end, blockEnd))
                break;
            end = blockEnd;
        }
        int rows = end - start;
        // One spare row repeats the last, for the filter to blend with.
        m_Staging.resize(size_t(rows + 1) * size_t(m_Width));
        for (int r = start; r < end; ++r) {
            FillRow(tile.rowLines[size_t(r)],
                    m_Staging.data() + size_t(r - start) * size_t(m_Width));
            tile.rowDirty[size_t(r)] = 0;
        }
        for (int level = 1; level <= tile.level; ++level)
            rows = HalveRows(m_Staging.data(), rows, m_Width);
        const int first = start >> tile.level;
        int upload = rows;
        if (tile.level > 0 && end == used && first + rows < height) {
            std::copy(m_Staging.data() + size_t(rows - 1) * size_t(m_Width),
                      m_Staging.data() + size_t(rows) * size_t(m_Width),
                      m_Staging.data() + size_t(rows) * size_t(m_Width));
            ++upload;
        }
        glBindTexture(GL_TEXTURE_2D, tile.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, m_Width, upload, GL_RGBA, GL_UNSIGNED_BYTE,
                        m_Staging.data());
        row = end;
    }
}

// A tile without quads gets no texture; its rows keep their dirty flags until it has something to
// draw.
bool kglSurfaceTexture::NeedsUpload(const Tile& tile)
{
    return !tile.vertices.empty()
        && (tile.texture == 0
            || std::find(tile.rowDirty.begin(), tile.rowDirty.end(), uint8_t(1))
                   != tile.rowDirty.end());
}

void kglSurfaceTexture::UploadTiles()
{
    if (std::none_of(m_Tiles.begin(), m_Tiles.end(), NeedsUpload))
        return;
    // The caller's unpack settings would change how the staging rows are read; they are set to
    // tightly packed rows here and restored afterwards.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    for (Tile& tile : m_Tiles)
        if (NeedsUpload(tile))
            UploadDirtyRows(tile);
    glPopClientAttrib();
    // Dropped after each pass, so a later zoom that colours rows again builds its tables from the
    // gradients as they are then.
    m_Tables.clear();
    m_Staging.clear();
    m_Staging.shrink_to_fit();
}

void kglSurfaceTexture::Update(kglGradientQuads* const* strips, uint32_t count)
{
    // Strips only come and go at the end of a surface; anything else (a
    // cleared and refilled surface, lines swapped in a strip) starts afresh.
    size_t same = 0;
    while (same < m_Entries.size() && same < count && m_Entries[same].strip == strips[same]
           && m_Entries[same].first == strips[same]->firstLine
           && m_Entries[same].second == strips[same]->secondLine)
        ++same;
    // Also taken when the list got shorter: 99 strips against 100 entries stop at 99, and
    // everything is built again. The old pointers are compared but not followed up to here.
    if (same < m_Entries.size())
        Reset();
    for (size_t k = m_Entries.size(); k < count; ++k) {
        StripEntry entry;
        entry.strip = strips[k];
        entry.first = strips[k]->firstLine;
        entry.second = strips[k]->secondLine;
        Allocate(entry, m_Entries.empty() ? nullptr : &m_Entries.back());
        m_Entries.push_back(entry);
        m_VerticesStale = true;
    }

    m_Tables.clear();
    uint32_t widest = 0;
    for (StripEntry& entry : m_Entries) {
        // Revisions are read before the points, so a change that lands during
        // the read is seen on the next update.
        const uint32_t stripRevision = entry.strip->GetRevision();
        const uint32_t firstRevision = entry.first != nullptr ? entry.first->GetRevision() : 0;
        const uint32_t secondRevision = entry.second != nullptr ? entry.second->GetRevision() : 0;
        // Visibility is compared on its own as well as the revisions, so that showing or hiding a
        // line is noticed either way.
        const bool shown = kglLineShown(entry.first) && kglLineShown(entry.second);
        if (entry.known && entry.stripRevision == stripRevision
            && entry.firstRevision == firstRevision && entry.secondRevision == secondRevision
            && entry.shown == shown)
            continue;
        entry.known = true;
        entry.shown = shown;
        entry.stripRevision = stripRevision;
        entry.firstRevision = firstRevision;
        entry.secondRevision = secondRevision;
        Measure(entry);
        Tile& tile = m_Tiles[size_t(entry.tile)];
        tile.rowDirty[size_t(entry.firstRow)] = 1;
        tile.rowDirty[size_t(entry.firstRow) + 1] = 1;
        // Only changed strips are counted, which is enough because the width does not shrink.
        widest = std::max(widest, entry.first != nullptr ? entry.first->GetPointCount() : 0);
        widest = std::max(widest, entry.second != nullptr ? entry.second->GetPointCount() : 0);
        m_VerticesStale = true;
    }
    if (m_Entries.empty())
        return;
    // The order matters: the width fixes s, the tile height fixes t, and the quads are built from
    // both.
    EnsureTextureWidth(widest);
    SizeTiles();
    if (m_VerticesStale)
        RebuildVertices();
}

size_t kglSurfaceTexture::MergedRunEnd(size_t first) const
{
    const StripEntry& e = m_Entries[first];
    const float spacing = e.x1 - e.x0;
    // Times far from zero carry float rounding of a few units in the last
    // place into each spacing.
    const float magnitude = std::max(std::fabs(e.x0), std::fabs(e.x1));
    // Near x = 100000 neighbouring floats are 0.0078 apart, so this allows about 0.031 on top of a
    // thousandth of the spacing.
    const float rounding = 4.0f * (std::nextafter(magnitude, INFINITY) - magnitude);
    const float tolerance = 1e-3f * std::fabs(spacing) + rounding;
    size_t last = first;
    while (last + 1 < m_Entries.size()) {
        const StripEntry& n = m_Entries[last + 1];
        const StripEntry& p = m_Entries[last];
        // Besides even spacing, one quad needs adjoining rows of one tile, the same point count
        // and exactly equal y ends, since it has a single set of corners.
        if (!n.regular || !n.drawn || n.tile != e.tile || n.firstRow != p.firstRow + 1
            || n.points != e.points || n.y0 != e.y0 || n.y1 != e.y1 || n.x0 != p.x1
            || !Near(n.x1 - n.x0, spacing, tolerance))
            break;
        ++last;
    }
    // Small differences between spacings must not add up: every line has to
    // lie within a tenth of a strip of where the one quad puts it.
    for (;;) {
        const double x0 = e.x0;
        const double step = (double(m_Entries[last].x1) - x0) / double(last + 1 - first);
        size_t bad = last + 1;
        for (size_t i = first; i <= last && bad > last; ++i)
            if (std::fabs(double(m_Entries[i].x1) - (x0 + step * double(i + 1 - first)))
                > 0.1 * std::fabs(spacing))
                bad = i;
        if (bad > last)
            return last;
        last = bad > first ? bad - 1 : first;
        if (last == first)
            return last;
    }
}

void kglSurfaceTexture::RebuildVertices()
{
    m_VerticesStale = false;
    m_Irregular.clear();
    for (Tile& tile : m_Tiles) {
        tile.vertices.clear();
        tile.rowsDrawn = 0;
        tile.lengthDrawn = 0;
    }
    const float width = float(m_Width);
    size_t k = 0;
    while (k < m_Entries.size()) {
        const StripEntry& e = m_Entries[k];
        if (!e.regular)
            m_Irregular.push_back(uint32_t(k));
        if (!e.regular || !e.drawn) {
            ++k;
            continue;
        }
        // Strips that continue each other in one tile, over the same potentials
        // and evenly spaced in time, are one quad: thousands of quads narrower
        // than a pixel would cost the rasteriser far more than their texels.
        const size_t last = MergedRunEnd(k);
        const StripEntry& end = m_Entries[last];
        Tile& tile = m_Tiles[size_t(e.tile)];
        // Texel centres on the vertices: the first and last point, the rows of
        // the first and the last line (exact in every copy, the heights being
        // powers of two).
        const float s0 = 0.5f / width;
        // Point i sits at (i + 0.5) / width, so 1000 points in 1024 texels run from 0.5 / 1024 to
        // 999.5 / 1024, and the cleared texels beyond are not reached.
        const float s1 = (float(e.points) - 0.5f) / width;
        const float t0 = (float(e.firstRow) + 0.5f) / float(tile.rows);
        // The extra 1 is the second line's row of the last strip. Dividing by the full height, not
        // the height held, lets the same quads serve every level.
        const float t1 = (float(end.firstRow) + 1.5f) / float(tile.rows);
        const float corners[16] = {e.x0,   e.y0, s0, t0, e.x0,   e.y1, s1, t0,
                                   end.x1, e.y1, s1, t1, end.x1, e.y0, s0, t1};
        tile.vertices.insert(tile.vertices.end(), corners, corners + 16);
        tile.rowsDrawn += float(end.firstRow + 1 - e.firstRow);
        tile.lengthDrawn += std::fabs(end.x1 - e.x0);
        k = last + 1;
    }
}

int kglSurfaceTexture::LevelFor(const Tile& tile, double pixelsPerX) const
{
    const double pixels = double(tile.lengthDrawn) * pixelsPerX;
    // Written this way round so that NaN, as well as an empty tile or a scale of 0, gives the full
    // copy.
    if (!(pixels > 0))
        return 0;
    const double rowsPerPixel = double(tile.rowsDrawn) / pixels;
    int level = 0;
    // 2000 strips over 300 pixels are 6.7 rows per pixel: that reaches 2 and 4 but not 8, so level
    // 2 is chosen, with 1.7 rows per pixel left.
    while (level < kMaxLevel && rowsPerPixel >= double(2 << level))
        ++level;
    return level;
}

void kglSurfaceTexture::Draw(float z)
{
    // A tile holds only the copy the view draws: another zoom colours its
    // rows again; a tile with nothing to draw holds none.
    const double pixelsPerX = PixelsPerX();
    for (Tile& tile : m_Tiles) {
        const int level = LevelFor(tile, pixelsPerX);
        // The texture's height depends on the level, so another level needs a new texture. This
        // has to come before UploadTiles, which creates and fills whatever is absent at the level
        // set here.
        if (tile.texture != 0 && (tile.vertices.empty() || level != tile.level))
            ReleaseTexture(tile);
        tile.level = level;
    }
    UploadTiles();

    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnable(GL_TEXTURE_2D);
    // The texel replaces the fragment's colour, so the current colour and lighting do not tint the
    // surface.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, z);
    for (const Tile& tile : m_Tiles) {
        if (tile.texture == 0 || tile.vertices.empty())
            continue;
        glBindTexture(GL_TEXTURE_2D, tile.texture);
        // Each corner is four floats, x, y, s, t, hence the stride and the offset of 2 for the
        // texture coordinates. These are addresses in client memory, so no array buffer may be
        // bound here.
        glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), tile.vertices.data());
        glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), tile.vertices.data() + 2);
        glDrawArrays(GL_QUADS, 0, GLsizei(tile.vertices.size() / 4));
    }
    glPopMatrix();
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopClientAttrib();
    glPopAttrib();
}
