#include "plotting/gl/kglSurfaceArrays.h"

#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientLinePoints.h"
#include "plotting/gl/kglGradientQuads.h"
#include "plotting/gl/kglGradientTable.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kPackedFloats = 5; // x, y, z, w and the packed colour

} // namespace

kglSurfaceArrays::kglSurfaceArrays() = default;

kglSurfaceArrays::~kglSurfaceArrays() = default;

bool kglSurfaceArrays::Handles(int primitive)
{
    return primitive == GL_POINTS || primitive == GL_LINES || primitive == GL_QUADS;
}

void kglSurfaceArrays::Reset()
{
    m_Strips.clear();
    m_Lines.clear();
    m_LineIndex.clear();
    m_Tables.clear();
    m_Packed.clear();
    m_Packed.shrink_to_fit();
    m_Indices.clear();
    m_Indices.shrink_to_fit();
    m_IndexedPoints = 0;
}

size_t kglSurfaceArrays::ColourBytes() const
{
    size_t bytes = 0;
    for (const LineEntry& entry : m_Lines)
        bytes += entry.colours.capacity() * sizeof(uint32_t);
    return bytes;
}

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
    uint32_t count = 0;
    const kgl_gradient_point_t* points = kglLinearPoints(line, &count);
    entry.colours.resize(count);
    if (line.gradient == nullptr) {
        std::fill(entry.colours.begin(), entry.colours.end(),
                  kglGradientTable::Pack(line.GetColor()));
    } else {
        const kglGradientTable& table = TableFor(line.gradient);
        for (uint32_t i = 0; i < count; ++i)
            entry.colours[i] = table.Colour(points[i].value);
    }
    line.points.Unlock();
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
    if (same < m_Strips.size())
        Reset();
    for (size_t k = m_Strips.size(); k < count; ++k) {
        StripEntry entry;
        entry.strip = strips[k];
        entry.first = LineIndex(strips[k]->firstLine);
        entry.second = LineIndex(strips[k]->secondLine);
        m_Strips.push_back(entry);
    }

    // A strip invalidated (new colours) colours both its lines again.
    for (StripEntry& entry : m_Strips) {
        const uint32_t revision = entry.strip->GetRevision();
        if (entry.known && entry.revision == revision)
            continue;
        entry.known = true;
        entry.revision = revision;
        for (int index : {entry.first, entry.second})
            if (index >= 0)
                m_Lines[size_t(index)].known = false;
    }
    m_Tables.clear();
    for (LineEntry& entry : m_Lines) {
        // The revision is read before the points, so a change that lands
        // during the read is seen on the next update.
        const uint32_t revision = entry.line->GetRevision();
        if (entry.known && entry.revision == revision)
            continue;
        entry.known = true;
        entry.revision = revision;
        Colour(entry);
    }
    m_Tables.clear();
}

void kglSurfaceArrays::CountDrawnPoints()
{
    for (LineEntry& entry : m_Lines)
        entry.drawn = 0;
    for (const StripEntry& entry : m_Strips) {
        if (entry.first < 0 || entry.second < 0 || !entry.strip->IsVisible())
            continue;
        LineEntry& a = m_Lines[size_t(entry.first)];
        LineEntry& b = m_Lines[size_t(entry.second)];
        if (!kglLineShown(a.line) || !kglLineShown(b.line))
            continue;
        const uint32_t n = std::min(a.line->GetPointCount(), b.line->GetPointCount());
        if (n < 2)
            continue;
        a.drawn = std::max(a.drawn, n);
        b.drawn = std::max(b.drawn, n);
    }
}

void kglSurfaceArrays::DrawLines(GLenum mode)
{
    for (LineEntry& entry : m_Lines) {
        if (entry.drawn == 0)
            continue;
        kglGradientLine& line = *entry.line;
        line.points.Lock();
        uint32_t count = 0;
        const kgl_gradient_point_t* points = kglLinearPoints(line, &count);
        // A line grown since its colours were made shows its coloured part.
        const uint32_t n = std::min({entry.drawn, count, uint32_t(entry.colours.size())});
        if (n > 0) {
            glVertexPointer(4, GL_FLOAT, sizeof(kgl_gradient_point_t), &points[0].x);
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, entry.colours.data());
            glDrawArrays(mode, 0, GLsizei(n));
        }
        line.points.Unlock();
    }
}

void kglSurfaceArrays::DrawQuads()
{
    for (const StripEntry& entry : m_Strips) {
        if (entry.first < 0 || entry.second < 0 || !entry.strip->IsVisible())
            continue;
        LineEntry& a = m_Lines[size_t(entry.first)];
        LineEntry& b = m_Lines[size_t(entry.second)];
        if (!kglLineShown(a.line) || !kglLineShown(b.line))
            continue;
        // Both locks for the whole read, first line then second, as the strip does.
        a.line->points.Lock();
        b.line->points.Lock();
        uint32_t countA = 0, countB = 0;
        const kgl_gradient_point_t* pa = kglLinearPoints(*a.line, &countA);
        const kgl_gradient_point_t* pb = kglLinearPoints(*b.line, &countB);
        const uint32_t n =
            std::min({countA, countB, uint32_t(a.colours.size()), uint32_t(b.colours.size())});
        if (n >= 2) {
            m_Packed.resize(size_t(2) * n * kPackedFloats);
            float* out = m_Packed.data();
            for (const auto& [points, colours] :
                 {std::pair{pa, a.colours.data()}, std::pair{pb, b.colours.data()}})
                for (uint32_t i = 0; i < n; ++i, out += kPackedFloats) {
                    std::memcpy(out, &points[i].x, 4 * sizeof(float));
                    std::memcpy(out + 4, &colours[i], sizeof(uint32_t));
                }
        }
        b.line->points.Unlock();
        a.line->points.Unlock();
        if (n < 2)
            continue;
        if (m_IndexedPoints != n) {
            // Quad i: a[i], a[i + 1], b[i + 1], b[i], the strip's own order.
            m_IndexedPoints = n;
            m_Indices.resize(size_t(4) * (n - 1));
            for (GLuint i = 0; i + 1 < n; ++i) {
                GLuint* quad = &m_Indices[size_t(4) * i];
                quad[0] = i;
                quad[1] = i + 1;
                quad[2] = n + i + 1;
                quad[3] = n + i;
            }
        }
        const GLsizei stride = GLsizei(kPackedFloats * sizeof(float));
        glVertexPointer(4, GL_FLOAT, stride, m_Packed.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, m_Packed.data() + 4);
        glDrawElements(GL_QUADS, GLsizei(m_Indices.size()), GL_UNSIGNED_INT, m_Indices.data());
    }
}

void kglSurfaceArrays::Draw(int primitive, float lineWidth, float pointSize)
{
    glPushAttrib(GL_CURRENT_BIT | GL_POINT_BIT | GL_LINE_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glLineWidth(lineWidth);
    glPointSize(pointSize);
    if (primitive == GL_QUADS) {
        DrawQuads();
    } else {
        CountDrawnPoints();
        DrawLines(primitive == GL_POINTS ? GL_POINTS : GL_LINE_STRIP);
    }
    glPopClientAttrib();
    glPopAttrib();
}
