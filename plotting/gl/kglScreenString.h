#pragma once
// kglScreenString: a text placed relative to the edges of the visible region,
// so that a label stays readable at the top, bottom, left or right of the view
// whatever the zoom. Its position in the world is the translation of its own
// transform; move it by setting that translation and calling Update.
//
// GUI thread only.

#include "plotting/gl/kglRenderableObject.h"
#include "plotting/gl/kglString.h"

class kglViewport;

class kglScreenString : public kglRenderableObject
{
public:
    enum Orientation
    {
        kHorizontal = 4,
        kVertical = 8
    };
    enum Anchor
    {
        kNoAnchor = 0,
        kTop = 1,
        kBottom = 2,
        kLeft = 3,
        kRight = 4
    };

    kglScreenString(const wxString& text, int orientation, float scale, int anchor,
                    const char* name = "kglScreenString");

    // Stores the text, invalidates the text's list and stores its length.
    void SetText(const wxString& text);
    const wxString& GetText() const { return textObject.text; }
    // Draws nothing without a viewport.
    void Draw(const kglBox& view, int mode) override;

    kglViewport* viewport = nullptr; // not owned
    kglString textObject;
    int textLength = 0;
    int cellSize = 10;
    float scale;
    int orientation; // kHorizontal or kVertical
    int anchor;      // Anchor
    kglTranslation offset;
    kglTranslation position;
    double rasterX = 0.0, rasterY = 0.0;

private:
    // Moves the raster position so that a horizontal text stays whole inside
    // the view box (a label on a cursor at the view's right or top edge).
    void KeepInside(const kglBox& box, double xp, double yp);
};
