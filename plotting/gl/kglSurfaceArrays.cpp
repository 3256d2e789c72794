/*
 * Draws a surface given as strips of quads between gradient lines, in full or from reduced rows
 * when several points would share a pixel. Update mirrors the strips and lines, compares revisions
 * and marks what is stale; when strips or point counts differ, it rebuilds the chain of
 * neighbouring lines and the step samples. Draw projects those samples to choose a level, then
 * refreshes the stale rows or colours it needs. Update has to run before Draw, and strips and
 * lines must stay alive in between, because the entries point to them.
 */
#include "plotting/gl/kglSurfaceArrays.h"

#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientLinePoints.h"
#include "plotting/gl/kglGradientQuads.h"
#include "plotting/gl/kglGradientTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t kPackedFloats = 5; // x, y, z, w and the packed colour
// Steps sampled for the level choice: between the window means of lines
// across the surface, and along a few lines.
constexpr size_t kRowSamples = 64;
constexpr uint32_t kRowWindows = 16;
constexpr uint32_t kPointWindows = 32;
constexpr size_t kSampledLines = 4;
// Merged from eight points into one on: at most three stand for a block.
constexpr int kLeastShift = 3;
// What a reduced row needs: nothing, new colours, or to be made again.
constexpr uint8_t kRecolour = 1;
// Has to be the larger mark: Update raises a row's mark only to a higher one, and a refill makes
// the colours as well.
constexpr uint8_t kRefill = 2;

// The current transforms and viewport, for the screen length of a step.
struct ScreenProjection
{
    double m[16] = {}; // projection times model-view, column-major
    double halfWidth = 0, halfHeight = 0;

    // Reads the state current at construction, so the result holds only until the transforms or
    // the viewport change.
    ScreenProjection()
    {
        GLdouble mv[16], p[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, p);
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    m[c * 4 + r] += p[k * 4 + r] * mv[c * 4 + k];
        halfWidth = 0.5 * viewport[2];
        halfHeight = 0.5 * viewport[3];
    }
    // Pixels spanned by the step (dx, dy, dz) taken at (x, y, 0).
    double Pixels(double x, double y, double dx, double dy, double dz) const
    {
        // Depth is taken at the start of the step and used for both ends. A w of zero counts as no
        // size, which ShiftFor answers with no merging.
        const double w = m[3] * x + m[7] * y + m[15];
        if (w == 0)
            return 0;
        return std::hypot((m[0] * dx + m[4] * dy + m[8] * dz) * halfWidth,
                          (m[1] * dx + m[5] * dy + m[9] * dz) * halfHeight)
             / std::fabs(w);
    }
};

// Halvings that bring a spacing of `pixels` to between half a pixel and one.
int ShiftFor(double pixels)
{
    int shift = 0;
    // Merging goes on while a block twice as large still fits in one pixel. For 0.2 pixels, 0.4
    // and 0.8 fit and 1.6 does not, so the shift is 2 and four points span 0.8 pixels.
    while (shift < kglSurfaceArrays::kMaxShift && pixels > 0 && pixels * double(2 << shift) <= 1.0)
        ++shift;
    return shift;
}

// Slots of a reduced line made from `points` points merged 2^shift into one,
// the first and last kept apart.
uint32_t ReducedSlots(uint32_t points, int shift)
{
    if (shift == 0)
        return points;
    const uint32_t block = 1u << shift;
    // Rounded up so that a partial last block gets its slot: 1000 points at shift 3 give 125
    // blocks and 127 slots, 10 points give 2 blocks and 4 slots.
    return (points + block - 1) / block + 2;
}

// Source points [*from, *to) of reduced slot k.
void ReducedSource(uint32_t k, uint32_t count, uint32_t points, int shift, uint32_t* from,
                   uint32_t* to)
{
    // The end slots repeat points that the outer blocks hold too, so a reduced line ends where the
    // full one does. Ten points at shift 3 are read as [0, 1), [0, 8), [8, 10) and [9, 10).
    if (shift == 0) {
        *from = k;
        *to = k + 1;
    } else if (k == 0) {
        *from = 0;
        *to = 1;
    } else if (k + 1 == count) {
        *from = points - 1;
        *to = points;
    } else {
        *from = (k - 1) << shift;
        *to = std::min(k << shift, points);
    }
}

} // namespace

kglSurfaceArrays::kglSurfaceArrays() = default;

kglSurfaceArrays::~kglSurfaceArrays() = default;

bool kglSurfaceArrays::Handles(int primitive)
{
    // GL_LINES is drawn as one GL_LINE_STRIP per line or reduced row, not as separate pairs of
    // points.
    return primitive == GL_POINTS || primitive == GL_LINES || primitive == GL_QUADS;
}

void kglSurfaceArrays::Reset()
{
    m_Strips.clear();
    m_Lines.clear();
    m_LineIndex.clear();
    m_Chain.clear();
    m_Runs.clear();
    m_ChainRepeats = false;
    m_RowSteps.clear();
    m_PointSteps.clear();
    m_Reduced = {};
    m_Tables.clear();
    m_Extremes.clear();
    m_Extremes.shrink_to_fit();
    m_Packed.clear();
    m_Packed.shrink_to_fit();
    m_Indices.clear();
    m_Indices.shrink_to_fit();
    // Goes with the emptied m_Indices: a count left here would make IndexQuadsBetweenRows return
    // early, and the next quads would have no indices.
    m_IndexedPoints = 0;
}

size_t kglSurfaceArrays::ColourBytes() const
{
    size_t bytes = 0;
    for (const LineEntry& entry : m_Lines)
        bytes += entry.colours.capacity() * sizeof(uint32_t);
    for (const Reduced& reduced : m_Reduced)
        bytes += reduced.colours.capacity() * sizeof(uint32_t);
    return bytes;
}

// Finds or adds the entry of a line. Strips that share a line get the same index, so it is
// coloured once and Rechain recognises the joint by comparing indices.
int kglSurfaceArrays::LineIndex(kglGradientLine* line)
{
    if (line == nullptr)
        return -1;
    const auto found = m_LineIndex.find(line);
    if (found != m_LineIndex.end())
        return found->second;
    m_Lines.emplace_back();
    m_Lines.back().line = line;
    const int index = int(m_Lines.size()) - 1;
    m_LineIndex.emplace(line, index);
    return index;
}

// One table per gradient, found by address and kept until the end of Draw, so lines with the same
// gradient share it. The gradient must not be null; callers handle plain colours themselves.
const kglGradientTable& kglSurfaceArrays::TableFor(const kglGradientColor* gradient)
{
    for (const kglGradientTable& table : m_Tables)
        if (table.Gradient() == gradient)
            return table;
    m_Tables.emplace_back(*gradient);
    return m_Tables.back();
}

void kglSurfaceArrays::Colour(LineEntry& entry)
{
    kglGradientLine& line = *entry.line;
    line.points.Lock();
    const kglLinePoints points = line.ReadPointsUnlocked();
    const uint32_t count = points.count;
    entry.colours.resize(count);
    if (line.gradient == nullptr) {
        std::fill(entry.colours.begin(), entry.colours.end(),
                  kglGradientTable::Pack(line.GetColor()));
    } else {
        const kglGradientTable& table = TableFor(line.gradient);
        for (uint32_t i = 0; i < count; ++i)
            entry.colours[i] = table.Colour(points.Value(i));
    }
    line.points.Unlock();
    entry.coloured = true;
}

// Zero means the strip is not drawn: a line is missing, something is hidden, or there are too few
// points for a quad. Otherwise the shorter line decides: 100 and 80 points give 80.
uint32_t kglSurfaceArrays::StripPoints(const StripEntry& entry) const
{
    if (entry.first < 0 || entry.second < 0 || !entry.strip->IsVisible())
        return 0;
    const LineEntry& a = m_Lines[size_t(entry.first)];
    const LineEntry& b = m_Lines[size_t(entry.second)];
    if (!kglLineShown(a.line) || !kglLineShown(b.line))
        return 0;
    const uint32_t n = std::min(a.count, b.count);
    return n < 2 ? 0 : n;
}

void kglSurfaceArrays::Update(kglGradientQuads* const* strips, uint32_t count)
{
    // Strips only come and go at the end of a surface; anything else starts afresh.
    size_t same = 0;
    while (same < m_Strips.size() && same < count && m_Strips[same].strip == strips[same]
           && (m_Strips[same].first < 0 ? nullptr : m_Lines[size_t(m_Strips[same].first)].line)
                  == strips[same]->firstLine
           && (m_Strips[same].second < 0 ? nullptr : m_Lines[size_t(m_Strips[same].second)].line)
                  == strips[same]->secondLine)
        ++same;
    // Settled before Reset empties m_Strips and the loop below appends to it. Strips added at the
    // end need a new layout too, but the old entries keep their colours.
    bool laidOut = same == m_Strips.size() && same == count;
    if (same < m_Strips.size())
        Reset();
    for (size_t k = m_Strips.size(); k < count; ++k) {
        StripEntry entry;
        entry.strip = strips[k];
        entry.first = LineIndex(strips[k]->firstLine);
        entry.second = LineIndex(strips[k]->secondLine);
        m_Strips.push_back(entry);
    }

    // A strip invalidated (new colours) colours both its lines again; a line
    // whose own revision moved is read again.
    std::vector<int> changed, recoloured;
    for (StripEntry& entry : m_Strips) {
        const uint32_t revision = entry.strip->GetRevision();
        if (entry.known && entry.revision == revision)
            continue;
        entry.known = true;
        entry.revision = revision;
        for (int index : {entry.first, entry.second})
            if (index >= 0) {
                m_Lines[size_t(index)].coloured = false;
                recoloured.push_back(index);
            }
    }
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        LineEntry& entry = m_Lines[i];
        // The revision is read before the points, so a change that lands
        // during the read is seen on the next update.
        const uint32_t revision = entry.line->GetRevision();
        if (entry.known && entry.revision == revision)
            continue;
        entry.known = true;
        entry.revision = revision;
        entry.coloured = false;
        entry.count = entry.line->GetPointCount();
        changed.push_back(int(i));
    }
    for (StripEntry& entry : m_Strips) {
        // Worked out for every strip, not just changed ones, because hiding a strip or line shows
        // up here as 0. Any difference invalidates the runs and slot counts.
        const uint32_t points = StripPoints(entry);
        laidOut = laidOut && points == entry.points;
        entry.points = points;
    }
    if (!laidOut) {
        Rechain();
        return;
    }
    if (changed.empty() && recoloured.empty())
        return;
    // Only the reduced rows made from a changed line are made again, and
    // only coloured again when just a strip changed.
    std::vector<uint8_t> changedAt(m_Chain.size(), 0);
    // Recolouring is written first and refilling second, so a line in both lists ends up with the
    // stronger mark. Lines outside the chain belong to no reduced row and are passed over.
    for (const auto& [lines, mark] :
         {std::pair{&recoloured, kRecolour}, std::pair{&changed, kRefill}})
        for (int index : *lines)
            if (m_Lines[size_t(index)].chain >= 0)
                changedAt[size_t(m_Lines[size_t(index)].chain)] = mark;
    // A line that occurs twice in the chain knows only its last position, so its other rows cannot
    // be found from it; all rows are refilled instead.
    if (m_ChainRepeats && !changed.empty())
        std::fill(changedAt.begin(), changedAt.end(), kRefill);
    for (Reduced& reduced : m_Reduced) {
        if (reduced.rowShift < 0)
            continue;
        for (size_t r = 0; r < reduced.rows.size(); ++r) {
            const Row& row = reduced.rows[r];
            // The strongest mark among the row's lines wins: 0, 1, 2, 0 means a refill. Marks
            // still waiting from an earlier update are not lowered.
            const uint8_t mark =
                *std::max_element(changedAt.begin() + row.begin, changedAt.begin() + row.end);
            if (mark > reduced.dirty[r]) {
                reduced.dirty[r] = mark;
                reduced.anyDirty = true;
            }
        }
    }
}

// Joins drawn strips that share a line into runs. Strips (0, 1), (1, 2), (2, 3) become the chain
// 0, 1, 2, 3 in one run; a strip that is not drawn ends the run.
void kglSurfaceArrays::Rechain()
{
    for (LineEntry& entry : m_Lines) {
        entry.drawn = 0;
        entry.chain = -1;
    }
    m_Chain.clear();
    m_Runs.clear();
    m_ChainRepeats = false;
    bool open = false;
    for (const StripEntry& entry : m_Strips) {
        if (entry.points == 0) {
            open = false;
            continue;
        }
        LineEntry& a = m_Lines[size_t(entry.first)];
        LineEntry& b = m_Lines[size_t(entry.second)];
        // A line between strips of different length is drawn as far as the longer one needs. The
        // run takes the shortest instead, since its rows must all have the same number of points.
        a.drawn = std::max(a.drawn, entry.points);
        b.drawn = std::max(b.drawn, entry.points);
        if (open && m_Chain.back() == entry.first) {
            m_Chain.push_back(entry.second);
            m_Runs.back().end = uint32_t(m_Chain.size());
            m_Runs.back().points = std::min(m_Runs.back().points, entry.points);
        } else {
            Run run;
            run.begin = uint32_t(m_Chain.size());
            m_Chain.push_back(entry.first);
            m_Chain.push_back(entry.second);
            run.end = uint32_t(m_Chain.size());
            run.points = entry.points;
            m_Runs.push_back(run);
            open = true;
        }
    }
    for (size_t k = 0; k < m_Chain.size(); ++k) {
        LineEntry& entry = m_Lines[size_t(m_Chain[k])];
        m_ChainRepeats = m_ChainRepeats || entry.chain >= 0;
        entry.chain = int(k);
    }
    m_ChainPoints = 0;
    for (const Run& run : m_Runs)
        m_ChainPoints += size_t(run.end - run.begin) * run.points;
    for (Reduced& reduced : m_Reduced)
        reduced.rowShift = reduced.pointShift = -1;
    SampleSteps();
}

// Stores steps in the surface's own units, so ChooseShifts can project them for any zoom without
// reading the points again. The fourth number is how many lines or points a step counts for.
void kglSurfaceArrays::SampleSteps()
{
    m_RowSteps.clear();
    m_PointSteps.clear();
    // Means of windows of points: the surface's shape without its noise.
    std::vector<std::array<float, 3>> means, previous;
    const auto windowMeans = [&](kglGradientLine& line, uint32_t windows, uint32_t* window) {
        means.clear();
        line.points.Lock();
        const kglLinePoints points = line.ReadPointsUnlocked();
        const uint32_t count = points.count;
        *window = std::max(1u, count / windows);
        // Only whole windows are averaged: 1000 points in 16 windows give windows of 62 and leave
        // the last 8 out. An empty line gives no means.
        for (uint32_t from = 0; from + *window <= count; from += *window) {
            double sum[3] = {0, 0, 0};
            for (uint32_t i = from; i < from + *window; ++i) {
                sum[0] += points.X(i);
                sum[1] += points.Y(i);
                sum[2] += points.Z(i);
            }
            means.push_back(
                {float(sum[0] / *window), float(sum[1] / *window), float(sum[2] / *window)});
        }
        line.points.Unlock();
    };
    uint32_t window = 0;
    const size_t stride = std::max<size_t>(1, m_Chain.size() / kRowSamples);
    for (const Run& run : m_Runs) {
        previous.clear();
        for (size_t k = run.begin; k < run.end; k += stride) {
            // The middle line of each stride stands for it, limited to the run. One run of 256
            // lines has a stride of 4 and is sampled at 2, 6, 10 and so on.
            const size_t at = std::min<size_t>(k + stride / 2, run.end - 1);
            windowMeans(*m_Lines[size_t(m_Chain[at])].line, kRowWindows, &window);
            for (size_t w = 0; w < std::min(means.size(), previous.size()); ++w)
                m_RowSteps.push_back({means[w][0] - previous[w][0], means[w][1] - previous[w][1],
                                      means[w][2] - previous[w][2], float(stride)});
            std::swap(means, previous);
        }
    }
    const size_t lineStride = std::max<size_t>(1, m_Chain.size() / kSampledLines);
    for (size_t k = lineStride / 2; k < m_Chain.size(); k += lineStride) {
        windowMeans(*m_Lines[size_t(m_Chain[k])].line, kPointWindows, &window);
        for (size_t w = 1; w < means.size(); ++w)
            m_PointSteps.push_back({means[w][0] - means[w - 1][0], means[w][1] - means[w - 1][1],
                                    means[w][2] - means[w - 1][2], float(window)});
    }
}

void kglSurfaceArrays::ChooseShifts(bool filled, int* rowShift, int* pointShift)
{
    const ScreenProjection projection;
    // Where the surface lies, for a perspective's depth.
    const kgl_gradient_point_t origin =
        m_Chain.empty() ? kgl_gradient_point_t{} : m_Lines[size_t(m_Chain[0])].line->GetPoint(0);
    // Gives pixels per single line or point. For quads this is the mean: 30 pixels over 120 lines
    // make 0.25, hence a shift of 2. No samples give 0, hence no merging.
    const auto spacing = [&](const std::vector<std::array<float, 4>>& steps) {
        // Quads cover the surface at any spacing: the grid's own (in x and
        // y) decides. Points and lines leave gaps where the surface is
        // steep: nearly the widest steps decide.
        m_Spacings.clear();
        double pixels = 0, spanned = 0;
        for (const auto& step : steps) {
            const double across =
                projection.Pixels(origin.x, origin.y, step[0], step[1], filled ? 0.0f : step[2]);
            pixels += across;
            spanned += step[3];
            m_Spacings.push_back(across / step[3]);
        }
        if (filled || m_Spacings.empty())
            return spanned > 0 ? pixels / spanned : 0.0;
        // Of 100 spacings this is the one at index 90 in sorted order, which nth_element puts in
        // place without sorting the rest.
        const auto at = m_Spacings.begin() + ptrdiff_t(m_Spacings.size() * 9 / 10);
        std::nth_element(m_Spacings.begin(), at, m_Spacings.end());
        return *at;
    };
    *rowShift = ShiftFor(spacing(m_RowSteps));
    *pointShift = ShiftFor(spacing(m_PointSteps));
}

kglSurfaceArrays::Reduced& kglSurfaceArrays::ReducedFor(int rowShift, int pointShift,
                                                        uint32_t perSlot)
{
    // Two levels are kept, so a surface drawn in two ways by turns need not be laid out each time.
    // perSlot is part of the key because points use three places a slot, lines and quads two.
    Reduced* chosen = nullptr;
    for (Reduced& reduced : m_Reduced)
        if (reduced.rowShift == rowShift && reduced.pointShift == pointShift
            && reduced.perSlot == perSlot)
            chosen = &reduced;
    if (chosen == nullptr) {
        // The one used longest ago makes room.
        chosen = &m_Reduced[m_Reduced[0].used <= m_Reduced[1].used ? 0 : 1];
        chosen->rowShift = rowShift;
        chosen->pointShift = pointShift;
        chosen->perSlot = perSlot;
        Layout(*chosen);
    }
    chosen->used = ++m_Draws;
    // The other level stays only while both together hold less than a
    // quarter of the points.
    Reduced& other = m_Reduced[chosen == &m_Reduced[0] ? 1 : 0];
    // Sizes are in stored vertices: for 1,000,000 chain points, levels of 40,000 and 220,000 make
    // 1,040,000 after the factor of four, so the other one is emptied.
    if (other.rowShift >= 0 && 4 * (chosen->colours.size() + other.colours.size()) > m_ChainPoints)
        other = Reduced{};
    return *chosen;
}

void kglSurfaceArrays::Layout(Reduced& reduced) const
{
    reduced.rows.clear();
    reduced.joined.clear();
    const uint32_t block = 1u << reduced.rowShift;
    uint32_t offset = 0;
    for (uint32_t r = 0; r < uint32_t(m_Runs.size()); ++r) {
        const Run& run = m_Runs[r];
        const uint32_t count = reduced.perSlot * ReducedSlots(run.points, reduced.pointShift);
        const auto add = [&](uint32_t begin, uint32_t end) {
            reduced.rows.push_back(Row{r, begin, end, offset, count});
            offset += count;
        };
        if (reduced.rowShift == 0) {
            for (uint32_t k = run.begin; k < run.end; ++k)
                add(k, k + 1);
        } else {
            // The first and last line of a run also get rows of their own, so the surface keeps
            // its outline. Ten lines at row shift 2 give the rows {0}, {0..3}, {4..7}, {8, 9} and
            // {9}.
            add(run.begin, run.begin + 1);
            for (uint32_t k = run.begin; k < run.end; k += block)
                add(k, std::min(k + block, run.end));
            add(run.end - 1, run.end);
        }
        // Each new row starts out joined to the one after it; the last row of a run is set apart,
        // or quads would be drawn over the gap to the next run.
        reduced.joined.resize(reduced.rows.size(), 1);
        reduced.joined.back() = 0;
    }
    reduced.vertices.assign(size_t(offset) * 3, 0.0f);
    reduced.values.assign(offset, 0.0f);
    reduced.colours.assign(offset, 0u);
    reduced.dirty.assign(reduced.rows.size(), kRefill);
    reduced.anyDirty = true;
}

void kglSurfaceArrays::FillRow(Reduced& reduced, const Row& row)
{
    const uint32_t points = m_Runs[row.run].points;
    const uint32_t perSlot = reduced.perSlot;
    const uint32_t slots = row.count / perSlot;
    const uint32_t middleLine = row.begin + (row.end - row.begin) / 2;
    // Per slot, the lowest point in z of its lines and points, one from its
    // middle and the highest.
    m_Extremes.assign(size_t(row.count), kgl_gradient_point_t{0, 0, 0, NAN, 1});
    for (uint32_t k = row.begin; k < row.end; ++k) {
        kglGradientLine& line = *m_Lines[size_t(m_Chain[k])].line;
        line.points.Lock();
        const kglLinePoints p = line.ReadPointsUnlocked();
        const uint32_t count = std::min(p.count, points);
        for (uint32_t slot = 0; slot < slots; ++slot) {
            uint32_t from = 0, to = 0;
            ReducedSource(slot, slots, points, reduced.pointShift, &from, &to);
            // With two places they are the lowest and the highest point; with three, the middle
            // sits between them at index 1. Whole points are copied, so each extreme keeps its own
            // x, y and value.
            kgl_gradient_point_t* out = &m_Extremes[size_t(slot) * perSlot];
            kgl_gradient_point_t& low = out[0];
            kgl_gradient_point_t& high = out[perSlot - 1];
            to = std::min(to, count);
            for (uint32_t i = from; i < to; ++i) {
                // NaN never wins over a number; the first point fills an empty slot.
                const float z = p.Z(i);
                if (z < low.z || std::isnan(low.z))
                    low = p[i];
                if (z > high.z || std::isnan(high.z))
                    high = p[i];
            }
            if (perSlot > 2 && k == middleLine && from < to)
                out[1] = p[from + (to - from) / 2];
        }
        line.points.Unlock();
    }
    // A middle line emptied since the last update: the lowest stands in.
    for (uint32_t slot = 0; perSlot > 2 && slot < slots; ++slot)
        if (std::isnan(m_Extremes[size_t(slot) * perSlot + 1].z))
            m_Extremes[size_t(slot) * perSlot + 1] = m_Extremes[size_t(slot) * perSlot];
    // One colour source serves the whole row: the gradient or plain colour of its first line.
    const kglGradientLine& first = *m_Lines[size_t(m_Chain[row.begin])].line;
    const kglGradientTable* table = first.gradient != nullptr ? &TableFor(first.gradient) : nullptr;
    const uint32_t plain = kglGradientTable::Pack(first.GetColor());
    float* vertex = &reduced.vertices[size_t(row.offset) * 3];
    float* value = &reduced.values[row.offset];
    uint32_t* colour = &reduced.colours[row.offset];
    for (uint32_t k = 0; k < row.count; ++k, vertex += 3) {
        const kgl_gradient_point_t& p = m_Extremes[k];
        vertex[0] = p.x;
        vertex[1] = p.y;
        vertex[2] = p.z;
        value[k] = p.value;
        colour[k] = table != nullptr ? table->Colour(p.value) : plain;
    }
}

// Uses the values FillRow stored, so new colours need neither the points nor their locks.
void kglSurfaceArrays::RecolourRow(Reduced& reduced, const Row& row)
{
    const kglGradientLine& first = *m_Lines[size_t(m_Chain[row.begin])].line;
    const kglGradientTable* table = first.gradient != nullptr ? &TableFor(first.gradient) : nullptr;
    const uint32_t plain = kglGradientTable::Pack(first.GetColor());
    const float* value = &reduced.values[row.offset];
    uint32_t* colour = &reduced.colours[row.offset];
    for (uint32_t k = 0; k < row.count; ++k)
        colour[k] = table != nullptr ? table->Colour(value[k]) : plain;
}

void kglSurfaceArrays::FillDirtyRows(Reduced& reduced)
{
    if (!reduced.anyDirty)
        return;
    for (size_t r = 0; r < reduced.rows.size(); ++r) {
        if (reduced.dirty[r] == kRefill)
            FillRow(reduced, reduced.rows[r]);
        else if (reduced.dirty[r] == kRecolour)
            RecolourRow(reduced, reduced.rows[r]);
        // Cleared here and anyDirty below, so later draws of this level return at the first test
        // until Update marks something again.
        reduced.dirty[r] = 0;
    }
    reduced.anyDirty = false;
}

void kglSurfaceArrays::IndexQuadsBetweenRows(uint32_t n)
{
    // The pattern depends on nothing but n, so it is kept from pair to pair. n must be at least 2,
    // as n - 1 is unsigned; both callers skip shorter rows.
    if (m_IndexedPoints == n)
        return;
    // Quad i: a[i], a[i + 1], b[i + 1], b[i], the strips' order.
    m_IndexedPoints = n;
    m_Indices.resize(size_t(4) * (n - 1));
    for (GLuint i = 0; i + 1 < n; ++i) {
        GLuint* quad = &m_Indices[size_t(4) * i];
        quad[0] = i;
        quad[1] = i + 1;
        // The second row is expected to start n vertices after the first: for n = 4, the first
        // quad is 0, 1, 5, 4 and the last one 2, 3, 7, 6.
        quad[2] = n + i + 1;
        quad[3] = n + i;
    }
}

void kglSurfaceArrays::DrawReduced(const Reduced& reduced, int primitive)
{
    if (reduced.rows.empty())
        return;
    // Client arrays are read when a glDraw call runs, so the vectors must not be resized before
    // then.
    glVertexPointer(3, GL_FLOAT, 0, reduced.vertices.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, reduced.colours.data());
    if (primitive == GL_QUADS) {
        // The rows of a run lie one after the other with as many points each:
        // one pattern of quads serves every pair, drawn from the pair's first row.
        for (size_t j = 0; j + 1 < reduced.rows.size(); ++j) {
            if (reduced.joined[j] == 0)
                continue;
            const Row& row = reduced.rows[j];
            const uint32_t n = row.count;
            if (n < 2)
                continue;
            IndexQuadsBetweenRows(n);
            glVertexPointer(3, GL_FLOAT, 0, &reduced.vertices[size_t(row.offset) * 3]);
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, &reduced.colours[row.offset]);
            glDrawElements(GL_QUADS, GLsizei(m_Indices.size()), GL_UNSIGNED_INT, m_Indices.data());
        }
    } else if (primitive == GL_POINTS) {
        glDrawArrays(GL_POINTS, 0, GLsizei(reduced.colours.size()));
    } else {
        for (const Row& row : reduced.rows)
            glDrawArrays(GL_LINE_STRIP, GLint(row.offset), GLsizei(row.count));
    }
}

void kglSurfaceArrays::DrawLines(GLenum mode)
{
    for (LineEntry& entry : m_Lines) {
        if (entry.drawn == 0)
            continue;
        if (!entry.coloured)
            Colour(entry);
        kglGradientLine& line = *entry.line;
        // Held until after glDrawArrays: stored points are passed to OpenGL without a copy, so the
        // line must not change before the array has been read.
        line.points.Lock();
        const kglLinePoints points = line.ReadPointsUnlocked();
        // A line grown since its colours were made shows its coloured part.
        const uint32_t n = std::min({entry.drawn, points.count, uint32_t(entry.colours.size())});
        if (n > 0) {
            if (points.stored != nullptr) {
                glVertexPointer(4, GL_FLOAT, sizeof(kgl_gradient_point_t), &points.stored[0].x);
            } else {
                // A column's vertices are made where the array reader can take them.
                m_Packed.resize(size_t(4) * n);
                for (uint32_t i = 0; i < n; ++i) {
                    const kgl_gradient_point_t p = points[i];
                    std::memcpy(&m_Packed[size_t(4) * i], &p.x, 4 * sizeof(float));
                }
                glVertexPointer(4, GL_FLOAT, 0, m_Packed.data());
            }
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, entry.colours.data());
            glDrawArrays(mode, 0, GLsizei(n));
        }
        line.points.Unlock();
    }
}

void kglSurfaceArrays::DrawQuads()
{
    for (const StripEntry& entry : m_Strips) {
        if (entry.points == 0)
            continue;
        LineEntry& a = m_Lines[size_t(entry.first)];
        LineEntry& b = m_Lines[size_t(entry.second)];
        // Colour takes and releases a line's lock itself, so missing colours are made before both
        // locks are taken below.
        for (LineEntry* line : {&a, &b})
            if (!line->coloured)
                Colour(*line);
        // Both locks for the whole read, first line then second, as the strip does.
        a.line->points.Lock();
        b.line->points.Lock();
        const kglLinePoints pa = a.line->ReadPointsUnlocked();
        const kglLinePoints pb = b.line->ReadPointsUnlocked();
        // Counted again under the locks: since Update a line may have grown or shrunk, and its
        // colours may be of yet another length.
        const uint32_t n =
            std::min({pa.count, pb.count, uint32_t(a.colours.size()), uint32_t(b.colours.size())});
        if (n >= 2) {
            // All of the first line, then all of the second, as the index pattern expects: 100
            // common points make 200 vertices of five floats. With this copy the locks can go
            // before OpenGL reads anything.
            m_Packed.resize(size_t(2) * n * kPackedFloats);
            float* out = m_Packed.data();
            for (const auto& [points, colours] :
                 {std::pair{pa, a.colours.data()}, std::pair{pb, b.colours.data()}})
                for (uint32_t i = 0; i < n; ++i, out += kPackedFloats) {
                    const kgl_gradient_point_t p = points[i];
                    std::memcpy(out, &p.x, 4 * sizeof(float));
                    std::memcpy(out + 4, &colours[i], sizeof(uint32_t));
                }
        }
        b.line->points.Unlock();
        a.line->points.Unlock();
        if (n < 2)
            continue;
        IndexQuadsBetweenRows(n);
        const GLsizei stride = GLsizei(kPackedFloats * sizeof(float));
        glVertexPointer(4, GL_FLOAT, stride, m_Packed.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, m_Packed.data() + 4);
        glDrawElements(GL_QUADS, GLsizei(m_Indices.size()), GL_UNSIGNED_INT, m_Indices.data());
    }
}

void kglSurfaceArrays::Draw(int primitive, float lineWidth, float pointSize, bool fullDetail)
{
    int rowShift = 0, pointShift = 0;
    if (!fullDetail && !m_Chain.empty())
        ChooseShifts(primitive == GL_QUADS, &rowShift, &pointShift);
    // The shifts add up because blocks merge in both directions: 1 and 2 make blocks of 2 by 4,
    // eight points, while 2 and 0 merge only four and are drawn in full.
    if (rowShift + pointShift < kLeastShift)
        rowShift = pointShift = 0;
    m_DrawnRowShift = rowShift;
    m_DrawnPointShift = pointShift;
    // The current colour is saved too, because OpenGL leaves it undefined after drawing with a
    // colour array.
    glPushAttrib(GL_CURRENT_BIT | GL_POINT_BIT | GL_LINE_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // An array left enabled by earlier drawing would be read along with these, from a pointer that
    // has nothing to do with this surface.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glLineWidth(lineWidth);
    glPointSize(pointSize);
    // Three points stand for each merged block: worth it from eight points on.
    if (rowShift + pointShift >= kLeastShift) {
        // Lines and quads zigzag between a block's lowest and highest point,
        // which fills the noise's thickness; points need one between.
        Reduced& reduced = ReducedFor(rowShift, pointShift, primitive == GL_POINTS ? 3u : 2u);
        FillDirtyRows(reduced);
        DrawReduced(reduced, primitive);
    } else if (primitive == GL_QUADS) {
        DrawQuads();
    } else {
        DrawLines(primitive == GL_POINTS ? GL_POINTS : GL_LINE_STRIP);
    }
    glPopClientAttrib();
    glPopAttrib();
    // Tables are found by the gradient's address, so one kept longer could still give the old
    // colours after its gradient changed.
    m_Tables.clear();
}
