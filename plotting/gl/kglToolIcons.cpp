/*
 * Holds the toolbar pictures as XPM text and turns them into bitmaps on request. Each array lists
 * a size line, one line per colour and then sixteen pixel rows, whose characters are looked up in
 * that colour table. The functions at the end only choose an array and hand it to wxBitmap, so
 * nothing is cached between calls. When a picture is edited, the counts in its size line must
 * still match the lines that follow.
 */
#include "plotting/gl/kglToolIcons.h"

namespace {

// clang-format off
const char* const kAutoScaleWidthXpm[] = {
    "16 16 3 1",
    ". c None",
    "b c #1040C0",
    "k c #000000",
    "................",
    "................",
    "................",
    "k..............k",
    "k....b....b....k",
    "k...bb....bb...k",
    "k..bbb....bbb..k",
    "k.bbbbbbbbbbbb.k",
    "k.bbbbbbbbbbbb.k",
    "k..bbb....bbb..k",
    "k...bb....bb...k",
    "k....b....b....k",
    "k..............k",
    "................",
    "................",
    "................"};

// The width picture transposed pixel for pixel, so a change to one needs the mirrored change in
// the other to keep the pair matching. The size line reads 16 wide, 16 high, 3 colours, 1
// character per pixel.
const char* const kAutoScaleHeightXpm[] = {
    "16 16 3 1",
    ". c None",
    "b c #1040C0",
    "k c #000000",
    "...kkkkkkkkkk...",
    "................",
    ".......bb.......",
    "......bbbb......",
    ".....bbbbbb.....",
    "....bbbbbbbb....",
    ".......bb.......",
    ".......bb.......",
    ".......bb.......",
    ".......bb.......",
    "....bbbbbbbb....",
    ".....bbbbbb.....",
    "......bbbb......",
    ".......bb.......",
    "................",
    "...kkkkkkkkkk..."};

// Both double arrows cross inside four corner brackets. The arms run from row or column 1 to 14,
// which leaves the outermost pixels to the brackets.
const char* const kAutoScaleXpm[] = {
    "16 16 3 1",
    ". c None",
    "b c #1040C0",
    "k c #000000",
    "kkkk........kkkk",
    "k......bb......k",
    "k.....bbbb.....k",
    "k....bbbbbb....k",
    ".......bb.......",
    "...b...bb...b...",
    "..bb...bb...bb..",
    ".bbbbbbbbbbbbbb.",
    ".bbbbbbbbbbbbbb.",
    "..bb...bb...bb..",
    "...b...bb...b...",
    ".......bb.......",
    "k....bbbbbb....k",
    "k.....bbbb.....k",
    "k......bb......k",
    "kkkk........kkkk"};

// A mouse pointer with its tip in the top left pixel. The white inside the outline is a real
// colour, not None, so the arrow stays visible on a dark toolbar.
const char* const kPickerXpm[] = {
    "16 16 3 1",
    ". c None",
    "k c #000000",
    "w c #FFFFFF",
    "k...............",
    "kk..............",
    "kwk.............",
    "kwwk............",
    "kwwwk...........",
    "kwwwwk..........",
    "kwwwwwk.........",
    "kwwwwwwk........",
    "kwwwwwwwk.......",
    "kwwwwwkkkk......",
    "kwwkwwk.........",
    "kwk.kwwk........",
    "kk..kwwk........",
    "k....kwwk.......",
    ".....kwwk.......",
    "......kk........"};

// The black line is the axis, with its arrow mark at column 14. The blue loop is squeezed into six
// columns to look like a circle seen nearly edge on; the axis replaces its pixels in row 8, and
// the wide part in rows 4 to 6 is an arrowhead pointing down.
const char* const kRotateXXpm[] = {
    "16 16 3 1",
    ". c None",
    "b c #1040C0",
    "k c #000000",
    "................",
    "......bbbb......",
    ".....b....b.....",
    ".....b....b.....",
    ".....b..bbbbb...",
    ".....b...bbb....",
    ".....b....b.....",
    ".....b....b...k.",
    "kkkkkkkkkkkkkkkk",
    ".....b....b...k.",
    ".....b....b.....",
    ".....b....b.....",
    ".....b....b.....",
    ".....b....b.....",
    "......bbbb......",
    "................"};

// The axis stands upright in column 8 and the loop is flattened to rows 5 to 10. The loop's
// arrowhead sits on its lower edge, in rows 8 to 12, and points right.
const char* const kRotateYXpm[] = {
    "16 16 3 1",
    ". c None",
    "b c #1040C0",
    "k c #000000",
    "........k.......",
    "........k.......",
    "........k.......",
    "........k.......",
    "........k.......",
    "..bbbbbbkbbbbb..",
    ".b......k.....b.",
    ".b......k.....b.",
    ".b..b...k.....b.",
    ".b..bb..k.....b.",
    "..bbbbbbkbbbbb..",
    "....bb..k.......",
    "....b...k.......",
    "........k.......",
    ".......kkk......",
    "........k......."};

// The axis points at the viewer, so it shrinks to the two by two dot in the middle and the loop
// appears fully round, with its arrowhead on the right in rows 4 to 6.
const char* const kRotateZXpm[] = {
    "16 16 3 1",
    ". c None",
    "b c #1040C0",
    "k c #000000",
    "................",
    "....bbbbbbbb....",
    "...b........b...",
    "..b..........b..",
    "..b........bbbbb",
    "..b.........bbb.",
    "..b..........b..",
    "..b....kk....b..",
    "..b....kk....b..",
    "..b..........b..",
    "..b..........b..",
    "..b..........b..",
    "...b........b...",
    "....bbbbbbbb....",
    "................",
    "................"};

// White fills the lens as a fourth colour, so the size line counts 4. The plus is centred on
// column 5, row 4, and the last three rows hold the axis arrow.
const char* const kZoomInXXpm[] = {
    "16 16 4 1",
    ". c None",
    "b c #1040C0",
    "k c #000000",
    "w c #FFFFFF",
    "...kkkk.........",
    ".kkwwwwkk.......",
    ".kwwwbwwk.......",
    "kwwwwbwwwk......",
    "kwwbbbbbwk......",
    "kwwwwbwwwk......",
    ".kwwwbwwk.......",
    ".kkwwwwkkk......",
    "...kkkk.kkk.....",
    ".........kkk....",
    "..........kk....",
    "................",
    "................",
    "..b.........b...",
    ".bbbbbbbbbbbbb..",
    "..b.........b..."};

// Differs from the zoom-in picture in four pixels: column 5 of rows 2, 3, 5 and 6 is white instead
// of blue, which turns the plus into a minus. Other edits belong in both arrays.
const char* const kZoomOutXXpm[] = {
    "16 16 4 1",
    ". c None",
    "b c #1040C0",
    "k c #000000",
    "w c #FFFFFF",
    "...kkkk.........",
    ".kkwwwwkk.......",
    ".kwwwwwwk.......",
    "kwwwwwwwwk......",
    "kwwbbbbbwk......",
    "kwwwwwwwwk......",
    ".kwwwwwwk.......",
    ".kkwwwwkkk......",
    "...kkkk.kkk.....",
    ".........kkk....",
    "..........kk....",
    "................",
    "................",
    "..b.........b...",
    ".bbbbbbbbbbbbb..",
    "..b.........b..."};

// Lens and handle are drawn as for X. The axis arrow stands in column 14, clear of the handle,
// which ends at column 11.
const char* const kZoomInYXpm[] = {
    "16 16 4 1",
    ". c None",
    "b c #1040C0",
    "k c #000000",
    "w c #FFFFFF",
    "...kkkk.........",
    ".kkwwwwkk.....b.",
    ".kwwwbwwk....bbb",
    "kwwwwbwwwk....b.",
    "kwwbbbbbwk....b.",
    "kwwwwbwwwk....b.",
    ".kwwwbwwk.....b.",
    ".kkwwwwkkk....b.",
    "...kkkk.kkk...b.",
    ".........kkk..b.",
    "..........kk..b.",
    "..............b.",
    "..............b.",
    ".............bbb",
    "..............b.",
    "................"};

// As with X, only the upright of the plus separates this picture from its zoom-in partner.
const char* const kZoomOutYXpm[] = {
    "16 16 4 1",
    ". c None",
    "b c #1040C0",
    "k c #000000",
    "w c #FFFFFF",
    "...kkkk.........",
    ".kkwwwwkk.....b.",
    ".kwwwwwwk....bbb",
    "kwwwwwwwwk....b.",
    "kwwbbbbbwk....b.",
    "kwwwwwwwwk....b.",
    ".kwwwwwwk.....b.",
    ".kkwwwwkkk....b.",
    "...kkkk.kkk...b.",
    ".........kkk..b.",
    "..........kk..b.",
    "..............b.",
    "..............b.",
    ".............bbb",
    "..............b.",
    "................"};

// In the pale blue's line the first c is the pixel character and the second is XPM's keyword for a
// colour value. The dashed frame spans columns 0 to 13 and rows 2 to 15, and the plus is centred
// in that frame, not in the whole picture.
const char* const kZoomBoxXpm[] = {
    "16 16 4 1",
    ". c None",
    "b c #1040C0",
    "c c #C0D8F0",
    "k c #000000",
    "................",
    "................",
    "kk.kk.kk.kk.kk..",
    "k............k..",
    "..cccccccccc....",
    "k.cccccccccc.k..",
    "k.ccccbbcccc.k..",
    "..ccccbbcccc....",
    "k.cbbbbbbbbc.k..",
    "k.cbbbbbbbbc.k..",
    "..ccccbbcccc....",
    "k.ccccbbcccc.k..",
    "k.cccccccccc.k..",
    "..cccccccccc....",
    "k............k..",
    "kk.kk.kk.kk.kk.."};

// The outline is left open in the bottom row, so the hand seems to continue past the edge.
const char* const kPanXpm[] = {
    "16 16 3 1",
    ". c None",
    "k c #000000",
    "w c #FFFFFF",
    "................",
    ".......kk.......",
    "...kk.kwwkkk....",
    "..kwwkkwwkwwk...",
    "..kwwkkwwkwwk.k.",
    "...kwwkwwkwwkkwk",
    "...kwwkwwkwwkwwk",
    ".kk.kwwwwwwwkwwk",
    "kwwkkwwwwwwwwwwk",
    "kwwwkwwwwwwwwwk.",
    ".kwwwwwwwwwwwwk.",
    "..kwwwwwwwwwwwk.",
    "..kwwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "....kwwwwwwwk...",
    "....kwwwwwwwk..."};

// The ring is broken on the right, where the arrowhead in rows 6 to 8 points down into the gap.
const char* const kResetViewXpm[] = {
    "16 16 2 1",
    ". c None",
    "b c #1040C0",
    "................",
    ".....bbbbbb.....",
    "...bbbbbbbbbb...",
    "..bbb......bbb..",
    ".bbb........b...",
    ".bb.............",
    "bbb.......bbbbbb",
    "bb.........bbbb.",
    "bb..........bb..",
    "bbb.............",
    ".bb.............",
    ".bbb........bb..",
    "..bbb......bbb..",
    "...bbbbbbbbbb...",
    ".....bbbbbb.....",
    "................"};

// The disk covers the page's corner from column 8 and row 8 on, so page and disk share the outline
// in that column.
const char* const kSaveDataXpm[] = {
    "16 16 5 1",
    ". c None",
    "G c #808080",
    "b c #1040C0",
    "k c #000000",
    "w c #FFFFFF",
    "kkkkkkkkkk......",
    "kwwwwwwwkwk.....",
    "kwbbwbbwkwwk....",
    "kwwwwwwwkkkkk...",
    "kwbbwbbwbbwwk...",
    "kwwwwwwwwwwwk...",
    "kwbbwbbwbbwwk...",
    "kwwwwwwwwwwwk...",
    "kwbbwbbwkkkkkkkk",
    "kwwwwwwwkbbwwbbk",
    "kwbbwbbwkbbwwbbk",
    "kwwwwwwwkbbbbbbk",
    "kwwwwwwwkbkkkkbk",
    "kkkkkkkkkbkGGkbk",
    ".........bkGGkbk",
    ".........kkkkkkk"};
// clang-format on

} // namespace

// clang-format off
const char* const kglSaveXpm[] = {
    "16 16 5 1",
    ". c None",
    "G c #808080",
    "b c #1040C0",
    "k c #000000",
    "w c #FFFFFF",
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kbbkwwwwbbkbbk.",
    ".kbbkwwwwbbkbbk.",
    ".kbbkwwwwbbkbbk.",
    ".kbbkwwwwbbkbbk.",
    ".kbbkkkkkkkkbbk.",
    ".kbbbbbbbbbbbbk.",
    ".kbbbbbbbbbbbbk.",
    ".kbbkkkkkkkkbbk.",
    ".kbbkGGGGGGkbbk.",
    ".kbbkGGGGGGkbbk.",
    ".kbbkGGGGGGkbbk.",
    ".kbbkGGGGGGkbbk.",
    ".kkkkkkkkkkkkkk.",
    "................"};

// A const array at namespace scope has internal linkage by default; the header's extern
// declaration, seen first, is what lets other sources link to it. Colour characters are case
// sensitive: G is the grey print on the sheet, g the green light on the printer.
const char* const kglPrintXpm[] = {
    "16 16 6 1",
    ". c None",
    "G c #808080",
    "g c #10A020",
    "k c #000000",
    "l c #C0C0C0",
    "w c #FFFFFF",
    "................",
    "....kkkkkkkk....",
    "....kwwwwwwk....",
    "....kwwwwwwk....",
    "....kwwwwwwk....",
    ".kkkkkkkkkkkkkk.",
    ".kllllllllllllk.",
    ".kllllllllllglk.",
    ".kllllllllllllk.",
    ".kllkkkkkkkkllk.",
    ".kllkwwwwwwkllk.",
    ".kkkkwGGGGwkkkk.",
    "....kwwwwwwk....",
    "....kwwwwwwk....",
    "....kkkkkkkk....",
    "................"};
// clang-format on

wxBitmap kglPickerIcon()
{
    // wxWidgets must be initialised before a bitmap is created, so the icon functions are not for
    // static initialisers.
    return wxBitmap(kPickerXpm);
}

wxBitmap kglRotateIcon(char axis)
{
    if (axis == 'X')
        return wxBitmap(kRotateXXpm);
    if (axis == 'Y')
        return wxBitmap(kRotateYXpm);
    // Any character other than 'X' and 'Y' ends here, lower case ones included.
    return wxBitmap(kRotateZXpm);
}

wxBitmap kglAutoScaleIcon()
{
    return wxBitmap(kAutoScaleXpm);
}
wxBitmap kglAutoScaleWidthIcon()
{
    return wxBitmap(kAutoScaleWidthXpm);
}
wxBitmap kglAutoScaleHeightIcon()
{
    return wxBitmap(kAutoScaleHeightXpm);
}
wxBitmap kglSaveIcon()
{
    return wxBitmap(kglSaveXpm);
}
wxBitmap kglPrintIcon()
{
    return wxBitmap(kglPrintXpm);
}
wxBitmap kglZoomIcon(char axis, bool zoomIn)
{
    if (axis == 'X')
        return wxBitmap(zoomIn ? kZoomInXXpm : kZoomOutXXpm);
    // Any axis other than 'X' gets the vertical arrow; zoomIn only selects the sign in the lens.
    return wxBitmap(zoomIn ? kZoomInYXpm : kZoomOutYXpm);
}
wxBitmap kglZoomBoxIcon()
{
    return wxBitmap(kZoomBoxXpm);
}
wxBitmap kglPanIcon()
{
    return wxBitmap(kPanXpm);
}
wxBitmap kglResetViewIcon()
{
    return wxBitmap(kResetViewXpm);
}
wxBitmap kglSaveDataIcon()
{
    return wxBitmap(kSaveDataXpm);
}
