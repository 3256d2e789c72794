/*
 * Fills one quad between two y values, taking its x range from the view on each draw so that it
 * spans the width after a pan or zoom.
 */
#include "plotting/gl/kglHorizontalBand.h"

kglHorizontalBand::kglHorizontalBand(double bandFrom, double bandTo, double bandDepth)
    : kglRenderableObject("kglRenderableObject"),
      from(bandFrom),
      to(bandTo),
      depth(bandDepth)
{
    drawLayer = kBandLayer;
}

void kglHorizontalBand::Draw(const kglBox& view, int mode)
{
    if ((mode & 1) != 0)
        return;
    glMatrixMode(GL_MODELVIEW);
    glBegin(GL_QUADS);
    glColor4fv(color.Data());
    glVertex3d(view.min.x, from, depth);
    glVertex3d(view.max.x, from, depth);
    glVertex3d(view.max.x, to, depth);
    glVertex3d(view.min.x, to, depth);
    glEnd();
}
