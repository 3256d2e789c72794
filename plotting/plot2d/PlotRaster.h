#pragma once
// PlotRaster: plot lines drawn pixel by pixel, without smoothing, into a
// buffer of the window's size, then laid over a device context's picture in
// one bitmap. The plotter window draws its lines this way while the view is
// dragged: stroking thousands of segments through the vector renderer cannot
// keep up with the mouse, setting pixels can. Lines are one pixel wide
// (Bresenham), marks small filled squares; everything is clipped to the buffer.
//
// GUI thread only (DrawOnto makes a bitmap).

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class wxDC;

class PlotRaster
{
public:
    // An empty (transparent) buffer of width x height pixels.
    void Reset(int width, int height);
    // Frees the buffer.
    void Release();
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // True while nothing is drawn since the last Reset or DrawOnto.
    bool IsEmpty() const { return !m_drawn; }

    void DrawLine(wxPoint from, wxPoint to, const wxColour& colour);
    // Joins the points in order.
    void DrawPolyline(const wxPoint* points, size_t count, const wxColour& colour);
    // A square of four by four pixels on the point in the outline colour, its
    // inner two by two in the fill colour: where a small circle would be.
    void DrawMark(wxPoint centre, const wxColour& outline, const wxColour& fill);

    // Whether the pixel is drawn, and its colour (for tests).
    bool IsDrawn(int x, int y) const;
    wxColour ColourAt(int x, int y) const;

    // Lays what is drawn over dc at (0, 0) and empties the buffer; nothing
    // when it is empty.
    void DrawOnto(wxDC& dc);

private:
    struct Rgb
    {
        unsigned char red, green, blue;
    };
    void Set(int x, int y, const Rgb& colour);
    bool Inside(wxPoint p) const;
    void DrawSegment(wxPoint from, wxPoint to, const Rgb& colour);

    int m_width = 0;
    int m_height = 0;
    std::vector<unsigned char> m_rgb;
    std::vector<unsigned char> m_alpha;
    bool m_drawn = false;
};
