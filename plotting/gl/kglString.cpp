/*
 * Renders a text with its own font or the plot font. Draw calls BuildList directly, and BuildList
 * looks up the font each time, so a text or font replaced between frames shows in the next one
 * without a list being rebuilt.
 */
#include "plotting/gl/kglString.h"

#include "plotting/gl/kglPlotFont.h"

#include <FTGL/ftgl.h>

#include <string>

kglString::kglString(const wxString& initialText, FTFont* textFont, const char* name)
    : kglDisplayListObject(name),
      text(initialText),
      font(textFont)
{
    color = kglColor(0.0f, 0.0f, 0.0f, 1.0f);
    drawLayer = kTextLayer;
}

kglString::~kglString() = default;

FTFont* kglString::EffectiveFont() const
{
    return font != nullptr ? font : GetPlotFont();
}

void kglString::BuildList(const kglBox& view)
{
    FTFont* drawFont = EffectiveFont();
    if (drawFont == nullptr || text.empty())
        return;
    // The wide-character overload keeps labels such as "µA" or "°" intact.
    const std::wstring wide = text.ToStdWstring();
    drawFont->Render(wide.c_str(), int(wide.size()), FTPoint(0.0, 0.0, 0.0), FTPoint(0.0, 0.0, 0.0),
                     FTGL::RENDER_ALL);
}

void kglString::Draw(const kglBox& view, int mode)
{
    // Only the lowest bit marks a selection pass, so mode 3 counts as one too.
    if ((mode & 1) != 0 && !pickable)
        return;
    BuildList(view);
}

void kglString::SetText(const wxString& newText)
{
    text = newText;
    Invalidate();
}
