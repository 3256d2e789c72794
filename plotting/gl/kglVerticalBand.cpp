/*
 * Fills a quad between two x values over the full height of the view box, then traces the same
 * corners as a dotted black outline.
 */
#include "plotting/gl/kglVerticalBand.h"

kglVerticalBand::kglVerticalBand(double bandFrom, double bandTo, double bandDepth)
    : kglRenderableObject("kglRenderableObject"),
      from(bandFrom),
      to(bandTo),
      depth(bandDepth)
{
    drawLayer = kBandLayer;
}

void kglVerticalBand::Draw(const kglBox& view, int mode)
{
    if ((mode & 1) != 0)
        return;
    const double bottom = view.min.y, top = view.max.y;
    // Perimeter order, so the same four vertices serve both the filled quad and the closed
    // outline.
    auto corners = [&] {
        glVertex3d(from, bottom, depth);
        glVertex3d(from, top, depth);
        glVertex3d(to, top, depth);
        glVertex3d(to, bottom, depth);
    };
    glMatrixMode(GL_MODELVIEW);
    glBegin(GL_QUADS);
    glColor4fv(color.Data());
    corners();
    glEnd();
    // The dotted outline must not leave stippling or black on for what is drawn
    // after the band.
    glPushAttrib(GL_LINE_BIT | GL_CURRENT_BIT);
    glColor3f(0.0f, 0.0f, 0.0f);
    glEnable(GL_LINE_STIPPLE);
    // Factor 1 with 0x0F0F gives four pixels on, then four off.
    glLineStipple(1, 0x0F0F);
    glBegin(GL_LINE_LOOP);
    corners();
    glEnd();
    glPopAttrib();
}
