#pragma once
// Icons of the plots' toolbars, drawn for this program as 16 x 16 XPM data
// in the style of the main window's toolbars.

#include <wx/bitmap.h>

wxBitmap kglPickerIcon();
// axis: 'X', 'Y' or 'Z'.
wxBitmap kglRotateIcon(char axis);
// A magnifier with a plus or a minus over the axis' double arrow; axis 'X' or 'Y'.
wxBitmap kglZoomIcon(char axis, bool zoomIn);
wxBitmap kglZoomBoxIcon();
// A hand: grab and move.
wxBitmap kglPanIcon();
// A turning arrow: the view back to its start.
wxBitmap kglResetViewIcon();
// A page of data with a disk: the data written to a file.
wxBitmap kglSaveDataIcon();
wxBitmap kglAutoScaleIcon();
wxBitmap kglAutoScaleWidthIcon();
wxBitmap kglAutoScaleHeightIcon();
// The save and print pictures are the main window's too (its "Save" and "Print" commands).
extern const char* const kglSaveXpm[];
extern const char* const kglPrintXpm[];

wxBitmap kglSaveIcon();
wxBitmap kglPrintIcon();
