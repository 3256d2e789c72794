#include "plotting/gl/kglScreenString.h"

#include "plotting/gl/kglViewport.h"

#include <FTGL/ftgl.h>

#include <algorithm>
#include <cmath>
#include <string>

kglScreenString::kglScreenString(const wxString& text, int textOrientation, float textScale,
                                 int textAnchor, const char* name)
    : kglRenderableObject(name),
      textObject(wxString(), nullptr, "kglString"),
      scale(textScale),
      orientation(textOrientation),
      anchor(textAnchor)
{
    drawLayer = kTextLayer;
    textObject.useTransform = true;
    SetText(text);
}

void kglScreenString::SetText(const wxString& text)
{
    textObject.SetText(text);
    textLength = int(text.length());
}

void kglScreenString::KeepInside(const kglBox& box, double xp, double yp)
{
    FTFont* font = textObject.EffectiveFont();
    if (font == nullptr || textObject.text.empty())
        return;
    // The ink's box around the raster position in whole pixels (pixmap font
    // metrics are pixels), widened by the pixel the smoothed glyph edges reach
    // past it.
    const std::wstring wide = textObject.text.ToStdWstring();
    const FTBBox ink = font->BBox(wide.c_str(), int(wide.size()));
    const double left = (std::floor(ink.Lower().X()) - 1.0) * xp;
    const double right = (std::ceil(ink.Upper().X()) + 1.0) * xp;
    const double below = (std::floor(ink.Lower().Y()) - 1.0) * yp;
    const double above = (std::ceil(ink.Upper().Y()) + 1.0) * yp;
    auto keep = [](double at, double from, double to) {
        return to < from ? from : std::clamp(at, from, to);
    };
    // The anchored side stays on its edge; one more pixel of room on the far sides.
    if (anchor != kLeft && anchor != kRight)
        rasterX = keep(position.x + rasterX, box.min.x - left, box.max.x - right - xp) - position.x;
    if (anchor == kBottom)
        rasterY = std::max(rasterY, box.min.y - below - position.y);
    else if (anchor == kTop)
        rasterY = std::min(rasterY, box.max.y - above - yp - position.y);
    else
        rasterY =
            keep(position.y + rasterY, box.min.y - below, box.max.y - above - yp) - position.y;
    offset.x = float(rasterX);
    offset.y = float(rasterY);
}

void kglScreenString::Draw(const kglBox& view, int mode)
{
    if (viewport == nullptr)
        return;
    const double xp = viewport->unitsPerPixelX;
    const double yp = viewport->unitsPerPixelY;
    const double c = cellSize;
    const double s = scale;
    const double cellHeight = s * c * yp;
    const double textWidth = textLength * s * c * xp;
    const bool vertical = orientation == kVertical;
    const kglBox& box = viewport->viewBox;

    kglTransform& textTransform = textObject.Transform();
    if (vertical) {
        textTransform.thirdRotation = kglRotation(90.0f, 0.0f, 0.0f, 1.0f);
        textTransform.Update();
    }
    textTransform.scale = kglScale(float(s * c * xp), float(s * c * yp), 1.0f);
    textTransform.Update();

    position = Transform().translation;
    offset = kglTranslation(0.0f, 0.0f, 0.0f);
    rasterX = 0.0;
    rasterY = 0.0;
    switch (anchor) {
    case kTop:
        offset.y = float(box.max.y - position.y - (vertical ? 7.0 * textWidth : 10.0 * cellHeight));
        rasterY = offset.y;
        break;
    case kBottom:
        offset.y = box.min.y - position.y;
        rasterY = offset.y;
        break;
    case kLeft:
        offset.x = float(box.min.x - position.x + (vertical ? 10.0 * cellHeight : 0.0));
        rasterX = offset.x;
        break;
    case kRight:
        offset.x = float(box.max.x - position.x - (vertical ? 5.0 * cellHeight : 7.0 * textWidth));
        rasterX = offset.x;
        break;
    default:
        break;
    }

    if (!vertical)
        KeepInside(box, xp, yp);

    // The raster position is given in this label's own frame (its translation
    // is current): the offset from its position to the anchored edge.
    if (mode != 1) {
        // Half a pixel inwards: a raster position exactly on the view's edge can
        // round outside the clip volume, and then the whole text is dropped.
        glRasterPos2d(rasterX + 0.5 * xp, rasterY + 0.5 * yp);
    }
    offset.Apply();
    textObject.SetColor(GetColor());
    textObject.RenderIn(view, mode);
}
