#pragma once
// PlotViewport: the two-dimensional plotter's mapping of data units to the
// pixels of a plot area, shared by the plotter window and every object it
// draws; PlotBounds: the data extent an object reports for autoscaling.
//
// Plain values, copied whole. Pure arithmetic, callable from any thread.

#include <cstdint>

struct PlotBounds
{
    double top = 0.0;    // largest y
    double left = 0.0;   // smallest x
    double bottom = 0.0; // smallest y
    double right = 0.0;  // largest x
};

struct PlotViewport
{
    double top = 1.0;    // data y at the top pixel row
    double left = 0.0;   // data x at the left pixel column
    double height = 1.0; // data extent bottom to top
    double width = 1.0;  // data extent left to right
    int32_t pixTop = 0;
    int32_t pixLeft = 0;
    int32_t pixHeight = 100;
    int32_t pixWidth = 100;
    double bottom = 0.0; // top - height
    double right = 1.0;  // left + width
    int32_t pixBottom = 100;
    int32_t pixRight = 100;
    double xPerPixel = 0.01;
    double yPerPixel = -0.01; // negative: data y grows upwards
    // Pinned edges: while set, SetLeft (SetTop) changes the extent and keeps
    // the right (bottom) edge where it is.
    bool keepRight = false;
    bool keepBottom = false;

    void SetTop(double t);
    void SetLeft(double l);
    void SetHeight(double h);
    void SetWidth(double w);
    void SetBottom(double b);
    void SetRight(double r);
    // Takes the pixel origin and size of other; pixBottom and pixRight are
    // brought along so the edges never disagree with the size.
    void SetPixelArea(const PlotViewport& other);
    // xPerPixel = width / pixWidth (1 without pixels), yPerPixel likewise and negative.
    void UpdatePerPixel();

    // Data to pixels, truncated toward zero. Results are held within
    // +-kPixelLimit so that far-off or non-finite values never overflow the cast
    // (NaN maps to the area's origin; callers that must skip NaN test first).
    int32_t XToPixel(double x) const;
    int32_t YToPixel(double y) const;
    double PixelToX(double px) const { return (px - pixLeft) * xPerPixel + left; }
    double PixelToY(double py) const { return (py - pixTop) * yPerPixel + top; }

    // True when both agree in top, left, height, width and the pixel area
    // (origin and size): the fields a change of view is detected by.
    bool SameView(const PlotViewport& other) const;

    static constexpr double kPixelLimit = 1.0e6;
    // A double converted to a pixel coordinate as the plotter does it.
    static int32_t ToPixel(double value);
};

// The fields SameView compares: what each of a plot's thousands of objects
// keeps of the view it was last drawn in, half of a whole viewport.
struct PlotViewKey
{
    PlotViewKey() : PlotViewKey(PlotViewport()) {}
    explicit PlotViewKey(const PlotViewport& v)
        : top(v.top),
          left(v.left),
          height(v.height),
          width(v.width),
          pixTop(v.pixTop),
          pixLeft(v.pixLeft),
          pixHeight(v.pixHeight),
          pixWidth(v.pixWidth)
    {}
    bool operator==(const PlotViewKey& o) const
    {
        return top == o.top && left == o.left && height == o.height && width == o.width
            && pixTop == o.pixTop && pixLeft == o.pixLeft && pixHeight == o.pixHeight
            && pixWidth == o.pixWidth;
    }

    double top, left, height, width;
    int32_t pixTop, pixLeft, pixHeight, pixWidth;
};
