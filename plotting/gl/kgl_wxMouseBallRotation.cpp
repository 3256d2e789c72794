/*
 * Turns each drag or wheel event into one step matrix and multiplies it onto the driven transform.
 * OnMouse keeps the state of the left and right drags, and PreMultiplyDriven applies the step and
 * repaints. Only the matrix collects the steps, not the transform's stored parts, so rebuilding it
 * from those parts loses them. The owner must supply the driven transform; without it or a
 * viewport, events are ignored.
 */
#include "plotting/gl/kgl_wxMouseBallRotation.h"

#include "plotting/gl/kglMouseArithmetic.h"
#include "plotting/gl/kglTransform.h"
#include "plotting/gl/kglViewport.h"

kgl_wxMouseBallRotation::kgl_wxMouseBallRotation() : kgl_wxMouseHandler("kgl_wxMouseBallRotation")
{}

void kgl_wxMouseBallRotation::PreMultiplyDriven(const float step[16])
{
    // The product is computed on the CPU (the same as load identity, apply the
    // step, multiply the matrix and read it back) and marked valid so Apply
    // uses it instead of rebuilding it from the stored parts.
    if (!driven->matrixValid)
        driven->Update();
    // The step goes in front, so it acts after the turns made so far and follows the screen's axes
    // rather than the object's own turned ones.
    kglMouse::PreMultiply(step, driven->matrix);
    driven->matrixValid = true;
    viewport->RefreshCanvas();
}

void kgl_wxMouseBallRotation::OnMouse(wxMouseEvent& event)
{
    if (viewport == nullptr || driven == nullptr)
        return;
    wheelRotation = event.GetWheelRotation();
    if (event.LeftDown()) {
        lastX = event.GetX();
        lastY = event.GetY();
        rotating = true;
        return;
    }
    if (event.RightDown()) {
        panStartX = event.GetX();
        panStartY = event.GetY();
        viewport->ScreenToWorld(panStartX, panStartY, &panWorldX, &panWorldY);
        panning = true;
        return;
    }
    if (event.Dragging()) {
        // The flag shows that the press was seen here and the drag not cancelled; the button state
        // alone would not tell.
        if (rotating && event.LeftIsDown()) {
            currentX = event.GetX();
            currentY = event.GetY();
            // From y = 100 to y = 110 this gives 10 degrees about x. The two rotations only record
            // the step; the matrix below is what gets applied.
            firstRotation = kglRotation(float(-(double(lastY) - currentY)), 1.0f, 0.0f, 0.0f);
            secondRotation = kglRotation(float(-(double(lastX) - currentX)), 0.0f, 1.0f, 0.0f);
            float step[16];
            kglMouse::BallRotationMatrix(lastX, lastY, currentX, currentY, step);
            lastX = currentX;
            lastY = currentY;
            PreMultiplyDriven(step);
        }
        if (panning && event.RightIsDown()) {
            viewport->ScreenToWorld(event.GetX(), event.GetY(), &worldX, &worldY);
            translating =
                kglTranslation(float(worldX - panWorldX), float(worldY - panWorldY), 0.0f);
            // The pan changes the matrix and not the view box, so the saved world point remains a
            // valid base for the next step.
            panWorldX = worldX;
            panWorldY = worldY;
            float step[16];
            kglMouse::TranslationMatrix(translating.x, translating.y, 0.0f, step);
            PreMultiplyDriven(step);
        }
        return;
    }
    if (event.LeftUp()) {
        rotating = false;
        return;
    }
    if (event.RightUp()) {
        panning = false;
        return;
    }
    if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
        // GTK also reports horizontal scrolling as wheel events.
        const double s = event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL
                           ? kglMouse::WheelScale(wheelRotation)
                           : 0.0;
        // A scale of 0 would flatten the matrix beyond recovery, so such events are passed on
        // instead.
        if (s == 0.0) {
            event.Skip();
            return;
        }
        scaling = kglScale(float(s), float(s), float(s));
        float step[16];
        kglMouse::ScaleMatrix(scaling.x, scaling.y, scaling.z, step);
        // Steps compound: one up and one down leave 1.1 * 0.9 = 0.99, not 1.
        PreMultiplyDriven(step);
        return;
    }
    event.Skip();
}

void kgl_wxMouseBallRotation::ResetView()
{
    if (viewport == nullptr || driven == nullptr)
        return;
    // The drag flags are left alone, so a drag in progress goes on from the reset state.
    driven->Reset();
    driven->matrixValid = true;
    viewport->RefreshCanvas();
}
