#pragma once
// kglString: a text compiled into a display list, drawn with its own FTGL font
// or, without one, the plot font. A pixmap font draws at the current raster
// position; the raster colour is compiled into the list, so a colour change
// recompiles it. Black at construction. Without any usable font nothing is drawn.
//
// GUI thread only.

#include "plotting/gl/kglDisplayListObject.h"

#include <wx/string.h>

class FTFont;

class kglString : public kglDisplayListObject {
public:
    explicit kglString(const wxString& text = wxString(), FTFont* font = nullptr,
                       const char* name = "kglString");
    ~kglString() override;

    // Renders the whole text (Unicode) at pen position (0, 0, 0).
    void BuildList(const kglBox& view) override;

    void SetText(const wxString& newText);
    const wxString& GetText() const { return text; }
    // The font used for drawing: own font, else the plot font, else null.
    FTFont* EffectiveFont() const;

    wxString text;
    FTFont* font;  // not owned; null means the plot font
};
