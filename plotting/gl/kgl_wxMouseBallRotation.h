#pragma once
// kgl_wxMouseBallRotation: turns, pans and scales a transform about the screen
// axes. A left drag rotates (one degree per pixel), a right drag pans in world
// units, the vertical wheel scales by 1.1 or 0.9 a step. Each step multiplies
// the driven matrix directly, so steps accumulate; ResetView starts again.
//
// GUI thread only.

#include "plotting/gl/kgl_wxMouseHandler.h"

class kglTransform;

class kgl_wxMouseBallRotation : public kgl_wxMouseHandler
{
public:
    kgl_wxMouseBallRotation();
    void OnMouse(wxMouseEvent& event) override;
    void CancelDrag() override
    {
        rotating = false;
        panning = false;
    }
    // The driven transform back to its identity parts; repaint.
    void ResetView();

    kglRotation firstRotation;
    kglRotation secondRotation;
    kglScale scaling;
    kglTranslation translating;
    bool rotating = false;
    bool panning = false;
    int wheelRotation = 0;
    int panStartX = 0, panStartY = 0;
    double panWorldX = 0.0, panWorldY = 0.0; // world position of the last pan step
    kglTransform* driven = nullptr;          // set by the owner; not owned

private:
    // driven := step * driven, kept as the matrix its Apply uses.
    void PreMultiplyDriven(const float step[16]);
};
