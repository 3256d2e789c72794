#pragma once
// The one process-wide GL text font: an FTGL pixmap font made from a TrueType
// font held in memory (face size 12 at 72 dpi). A pixmap font draws at the
// current raster position in the raster colour.
//
// Created once during start-up, before any canvas; GUI thread only.

#include <string>
#include <vector>

class FTFont;

// True when the plot font exists or could be created from the first usable file
// of PlotFontCandidates(PlotFontPath(), PlotFontFamily()). When none is usable
// the font stays null and the user is told once (NoPlotFontMessage).
bool CreatePlotFont();
// The same from the given files, tried in order.
bool CreatePlotFontFromCandidates(const std::vector<std::string>& files);
// The same from one TrueType file (its bytes are kept in memory for the font's
// lifetime); does nothing and returns true when the font exists already. Tells
// nobody on failure.
bool CreatePlotFontFromFile(const char* path);
// Deletes the font and frees its font bytes.
void DeletePlotFont();
// The plot font, or null when it was not created.
FTFont* GetPlotFont();

// The TrueType file the plot font is made from when it is there, and its family.
const char* PlotFontPath();
const char* PlotFontFamily();
// The files to make the plot font from, best first: the configured file, then
// what fontconfig offers for the family and, failing that, for any sans-serif
// face (a system without the file may have the family elsewhere).
std::vector<std::string> PlotFontCandidates(const std::string& configuredPath,
                                            const std::string& family);
// What the user is told, once per process, when no plot font could be made.
const char* NoPlotFontMessage();
