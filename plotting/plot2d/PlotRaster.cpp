/*
 * Draws lines and marks into a colour buffer with a separate alpha buffer, then lays the result
 * over a device context as one image. DrawLine and DrawPolyline lead to DrawSegment, which clips
 * and then steps through the pixels; DrawMark tests its pixels one by one. An alpha of 255 means
 * drawn and 0 untouched, so emptying the buffer resets alpha and leaves old colours behind. Reset
 * has to give the buffer a size before drawing has an effect.
 */
#include "plotting/plot2d/PlotRaster.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Clips the segment to the box of the buffer's pixels [0, w - 1] x [0, h - 1]
// (Liang-Barsky) and rounds its ends to pixels; false when none of it lies inside.
bool Clip(wxPoint& from, wxPoint& to, int w, int h)
{
    const double x0 = from.x, y0 = from.y;
    const double dx = double(to.x) - x0, dy = double(to.y) - y0;
    // Each row holds p and q of the condition p * t <= q, where t runs from 0 at from to 1 at to.
    // With w = 10, a segment from (-5, 0) to (5, 0) gives p = -10 and q = -5 for the left edge, so
    // t0 becomes 0.5 and the clipped line runs from (0, 0) to (5, 0).
    const double edges[4][2] = {{-dx, x0}, {dx, w - 1 - x0}, {-dy, y0}, {dy, h - 1 - y0}};
    double t0 = 0.0, t1 = 1.0;
    for (const auto& edge : edges) {
        const double p = edge[0], q = edge[1];
        // The segment is parallel to this edge: a negative q puts all of it outside, and q / p
        // must not be computed.
        if (p == 0.0) {
            if (q < 0.0)
                return false;
            continue;
        }
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
    }
    // The clamp catches rounding error at the border. It needs size >= 1, which DrawSegment checks
    // before it calls Clip.
    const auto pixel = [](double v, int size) {
        return int(std::clamp(std::floor(v + 0.5), 0.0, double(size - 1)));
    };
    from = wxPoint(pixel(x0 + t0 * dx, w), pixel(y0 + t0 * dy, h));
    to = wxPoint(pixel(x0 + t1 * dx, w), pixel(y0 + t1 * dy, h));
    return true;
}

} // namespace

void PlotRaster::Reset(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    const size_t pixels = size_t(width) * size_t(height);
    if (width != m_width || height != m_height) {
        m_width = width;
        m_height = height;
        m_rgb.assign(pixels * 3, 0);
        m_alpha.assign(pixels, 0);
    } else if (m_drawn) {
        std::fill(m_alpha.begin(), m_alpha.end(), 0);
    }
    m_drawn = false;
}

void PlotRaster::Release()
{
    // Swapping with empty vectors gives the memory back, where clear() would keep the capacity.
    std::vector<unsigned char>().swap(m_rgb);
    std::vector<unsigned char>().swap(m_alpha);
    m_width = m_height = 0;
    m_drawn = false;
}

// Writes without a bounds check, so callers must pass a pixel inside the buffer. With m_width 10,
// pixel (3, 2) has index 23 and its colour starts at byte 69.
void PlotRaster::Set(int x, int y, const Rgb& colour)
{
    const size_t at = size_t(y) * size_t(m_width) + size_t(x);
    unsigned char* rgb = &m_rgb[at * 3];
    rgb[0] = colour.red;
    rgb[1] = colour.green;
    rgb[2] = colour.blue;
    m_alpha[at] = 255;
}

bool PlotRaster::Inside(wxPoint p) const
{
    return p.x >= 0 && p.y >= 0 && p.x < m_width && p.y < m_height;
}

void PlotRaster::DrawLine(wxPoint from, wxPoint to, const wxColour& colour)
{
    DrawSegment(from, to, Rgb{colour.Red(), colour.Green(), colour.Blue()});
}

void PlotRaster::DrawSegment(wxPoint from, wxPoint to, const Rgb& colour)
{
    if (m_width <= 0 || m_height <= 0)
        return;
    if ((!Inside(from) || !Inside(to)) && !Clip(from, to, m_width, m_height))
        return;
    m_drawn = true;
    // Bresenham: every step moves one pixel along the longer axis.
    int x = from.x, y = from.y;
    const int ex = to.x, ey = to.y;
    const int dx = std::abs(ex - x), sx = x < ex ? 1 : -1;
    const int dy = -std::abs(ey - y), sy = y < ey ? 1 : -1;
    // From (0, 0) to (3, 1), dx is 3, dy is -1 and error starts at 2; the pixels set are (0, 0),
    // (1, 0), (2, 1) and (3, 1). Both tests below use the same value of twice, so one step can
    // move x and y together.
    int error = dx + dy;
    while (true) {
        Set(x, y, colour);
        if (x == ex && y == ey)
            return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void PlotRaster::DrawPolyline(const wxPoint* points, size_t count, const wxColour& colour)
{
    const Rgb rgb{colour.Red(), colour.Green(), colour.Blue()};
    for (size_t i = 1; i < count; ++i)
        DrawSegment(points[i - 1], points[i], rgb);
}

void PlotRaster::DrawMark(wxPoint centre, const wxColour& outline, const wxColour& fill)
{
    const Rgb edge{outline.Red(), outline.Green(), outline.Blue()};
    const Rgb inside{fill.Red(), fill.Green(), fill.Blue()};
    // A square of even size has no middle pixel: for a centre at 10 it covers 8 to 11, with the
    // fill on 9 and 10.
    for (int dy = -2; dy <= 1; ++dy) {
        for (int dx = -2; dx <= 1; ++dx) {
            const int x = centre.x + dx, y = centre.y + dy;
            if (x < 0 || y < 0 || x >= m_width || y >= m_height)
                continue;
            const bool inner = dx >= -1 && dx <= 0 && dy >= -1 && dy <= 0;
            Set(x, y, inner ? inside : edge);
            m_drawn = true;
        }
    }
}

bool PlotRaster::IsDrawn(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    return m_alpha[size_t(y) * size_t(m_width) + size_t(x)] != 0;
}

wxColour PlotRaster::ColourAt(int x, int y) const
{
    if (!IsDrawn(x, y))
        return wxColour();
    const unsigned char* rgb = &m_rgb[(size_t(y) * size_t(m_width) + size_t(x)) * 3];
    return wxColour(rgb[0], rgb[1], rgb[2]);
}

void PlotRaster::DrawOnto(wxDC& dc)
{
    if (!m_drawn)
        return;
    // The image only borrows the buffers. A vector context takes it in one
    // pass; a bitmap made from it first costs many times that.
    wxImage image(m_width, m_height, m_rgb.data(), m_alpha.data(), true);
    if (wxGraphicsContext* graphics = dc.GetGraphicsContext()) {
        const wxGraphicsBitmap bitmap = graphics->CreateBitmapFromImage(image);
        graphics->DrawBitmap(bitmap, 0, 0, m_width, m_height);
    } else {
        const wxBitmap bitmap(image);
        if (bitmap.IsOk())
            dc.DrawBitmap(bitmap, 0, 0, true);
    }
    // Has to come after the drawing, because image reads m_alpha in place.
    std::fill(m_alpha.begin(), m_alpha.end(), 0);
    m_drawn = false;
}
