/*
 * Moves a constant line with the pointer: a left press puts it at the press point and starts a
 * drag, each allowed drag step sets its value again, and the release ends the drag. Both the
 * viewport and the line must be set, otherwise events are ignored.
 */
#include "plotting/gl/kgl_wxMouseSlideConstantLine.h"

#include "plotting/gl/kglConstantLine.h"
#include "plotting/gl/kglMouseArithmetic.h"
#include "plotting/gl/kglViewport.h"

kgl_wxMouseSlideConstantLine::kgl_wxMouseSlideConstantLine(kglConstantLine* movedLine)
    : kgl_wxMouseHandler("kgl_wxMouseSlideConstantLine"),
      line(movedLine)
{
    toolCursor = wxCursor(wxCURSOR_HAND);
}

void kgl_wxMouseSlideConstantLine::OnMouse(wxMouseEvent& event)
{
    if (viewport == nullptr || line == nullptr)
        return;
    if (event.LeftDown()) {
        currentX = event.GetX();
        currentY = event.GetY();
        kglMouse::LinePressWorld(currentX, currentY, viewport->unitsPerPixelX,
                                 viewport->unitsPerPixelY, viewport->viewBox.min.x,
                                 viewport->viewBox.min.y, viewport->pixelHeight, &worldX, &worldY);
        line->SetValue(worldX, worldY);
        viewport->RefreshCanvas();
        lastX = currentX;
        lastY = currentY;
        dragging = true;
        return;
    }
    if (event.Dragging() && dragging) {
        currentX = event.GetX();
        currentY = event.GetY();
        // A refused step leaves the line and the drag flag as they are, so the line follows again
        // once the pointer is back in the allowed area.
        if (!kglMouse::LineMoveAllowed(currentX, currentY,
                                       line->orientation == kglConstantLine::kVertical,
                                       line->orientation == kglConstantLine::kHorizontal,
                                       viewport->pixelWidth, viewport->pixelHeight))
            return;
        // The height is read four pixels below the pointer: pointer row 100 is converted as row
        // 104.
        viewport->ScreenToWorld(currentX, currentY + 4, &worldX, &worldY);
        line->SetValue(worldX, worldY);
        viewport->RefreshCanvas();
        lastX = currentX;
        lastY = currentY;
        return;
    }
    if (event.LeftUp()) {
        dragging = false;
        return;
    }
    event.Skip();
}
