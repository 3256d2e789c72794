#pragma once
// kglString: a text drawn with its own FTGL font or, without one, the plot font.
// A pixmap font draws at the current raster position in the raster colour.
// Black at construction. Without any usable font nothing is drawn.
//
// The text is rendered afresh on every frame instead of from a display list:
// the pixmap font moves the raster position between glyphs, and those moves
// do not survive compilation on Mesa (a replayed list drew the first glyph only).
//
// GUI thread only.

#include "plotting/gl/kglDisplayListObject.h"

#include <wx/string.h>

class FTFont;

class kglString : public kglDisplayListObject
{
public:
    explicit kglString(const wxString& text = wxString(), FTFont* font = nullptr,
                       const char* name = "kglString");
    ~kglString() override;

    // Renders the whole text (Unicode) at pen position (0, 0, 0).
    void BuildList(const kglBox& view) override;
    // Renders the text directly (never through the list); nothing in a
    // selection pass unless pickable.
    void Draw(const kglBox& view, int mode) override;

    void SetText(const wxString& newText);
    const wxString& GetText() const { return text; }
    // The font used for drawing: own font, else the plot font, else null.
    FTFont* EffectiveFont() const;

    wxString text;
    FTFont* font; // not owned; null means the plot font
};
