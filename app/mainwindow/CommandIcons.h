#pragma once
// The icons of the menus, toolbars and main window, held in the program as XPM data.

#include <wx/bitmap.h>

enum class CommandIcon
{
    None,
    Connect,
    Save,
    Open,
    Image,
    Print,
    Sweep,
    Continuous,
    SweepStim,
    Background,
    Median,
    Settings,
    Autoscale,
    PreviousAnnotation,
    NextAnnotation,
    Back,
    Play,
    Record,
    Stop,
    Pause,
    Forward,
    App, // the 32 x 32 window icon
};

// The icon's XPM lines; null for None.
const char* const* CommandIconXpm(CommandIcon icon);

// The icon as a bitmap (16 x 16, the window icon 32 x 32); an invalid bitmap for None.
inline wxBitmap CommandIconBitmap(CommandIcon icon)
{
    const char* const* xpm = CommandIconXpm(icon);
    return xpm != nullptr ? wxBitmap(xpm) : wxBitmap();
}
