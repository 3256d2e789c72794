/*
 * Draws a straight line from one side of the view box to the other and places a label at its
 * start. GetEnds works out the end points afresh from the view at each Draw, so position matters
 * only on the axes the line does not span.
 */
#include "plotting/gl/kglConstantLine.h"

kglConstantLine::kglConstantLine(const kglPoint& linePosition)
    : kglRenderableObject("ConstantLine"),
      position(linePosition),
      label(wxString(), kglScreenString::kHorizontal, 0.1f, kglScreenString::kNoAnchor)
{
    drawLayer = kMarkerLayer;
    color = kglColor(0.0f, 0.0f, 0.0f, 1.0f);
    autoscale = false;
    pickable = false;
}

void kglConstantLine::GetEnds(const kglBox& view, double from[3], double to[3]) const
{
    from[0] = to[0] = position.x;
    from[1] = to[1] = position.y;
    from[2] = to[2] = position.z;
    // The orientation is the index of the axis the line spans.
    if (orientation <= kAlongZ) {
        // A vertical line at x = 2 in a view with y from 0 to 5 runs from (2, 0) to (2, 5).
        from[orientation] = view.min[orientation];
        to[orientation] = view.max[orientation];
    }
}

void kglConstantLine::Draw(const kglBox& view, int mode)
{
    double from[3], to[3];
    GetEnds(view, from, to);
    color.Apply();
    glLineWidth(GLfloat(lineWidth));
    glBegin(GL_LINES);
    // An orientation beyond kAlongZ emits no vertices and leaves the label where it last was.
    if (orientation <= kAlongZ) {
        glVertex3d(from[0], from[1], from[2]);
        glVertex3d(to[0], to[1], to[2]);
    }
    glEnd();
    if (orientation <= kAlongZ) {
        label.Transform().translation =
            kglTranslation(float(from[0]), float(from[1]), float(from[2]));
        label.Transform().Update();
    }
    label.RenderIn(view, mode);
}

double kglConstantLine::GetValue() const
{
    switch (orientation) {
    case kHorizontal:
        return position.y;
    case kVertical:
        return position.x;
    default:
        return 0.0;
    }
}

void kglConstantLine::SetValue(double x, double y)
{
    if (orientation == kHorizontal)
        position.y = float(y);
    else if (orientation == kVertical)
        position.x = float(x);
    NotifyChanged();
}
