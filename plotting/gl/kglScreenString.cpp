#include "plotting/gl/kglScreenString.h"

#include "plotting/gl/kglViewport.h"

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

    kglTransform& textTransform = textObject.transform;
    if (vertical) {
        textTransform.thirdRotation = kglRotation(90.0f, 0.0f, 0.0f, 1.0f);
        textTransform.Update();
    }
    textTransform.scale = kglScale(float(s * c * xp), float(s * c * yp), 1.0f);
    textTransform.Update();

    position = transform.translation;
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
