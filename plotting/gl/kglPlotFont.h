#pragma once
// The one process-wide GL text font: an FTGL pixmap font made from a TrueType
// font held in memory (face size 12 at 72 dpi). A pixmap font draws at the
// current raster position in the raster colour.
//
// Created once during start-up, before any canvas; GUI thread only.

class FTFont;

// True when the plot font exists or could be created from the program's
// TrueType font. On failure the font stays null.
bool CreatePlotFont();
// The same from a given TrueType file (its bytes are kept in memory for the
// font's lifetime); does nothing and returns true when the font exists already.
bool CreatePlotFontFromFile(const char* path);
// Deletes the font and frees its font bytes.
void DeletePlotFont();
// The plot font, or null when it was not created.
FTFont* GetPlotFont();
// Path of the TrueType font CreatePlotFont uses.
const char* PlotFontPath();
