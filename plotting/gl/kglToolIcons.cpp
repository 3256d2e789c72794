#include "plotting/gl/kglToolIcons.h"

namespace {

const char* const kAutoScaleWidthXpm[] = {
    "16 16 3 1",        ". c None",         "b c #1040C0",      "k c #000000",
    "................", "................", "................", "k..............k",
    "k....b....b....k", "k...bb....bb...k", "k..bbb....bbb..k", "k.bbbbbbbbbbbb.k",
    "k.bbbbbbbbbbbb.k", "k..bbb....bbb..k", "k...bb....bb...k", "k....b....b....k",
    "k..............k", "................", "................", "................"};

const char* const kAutoScaleHeightXpm[] = {
    "16 16 3 1",        ". c None",         "b c #1040C0",      "k c #000000",
    "...kkkkkkkkkk...", "................", ".......bb.......", "......bbbb......",
    ".....bbbbbb.....", "....bbbbbbbb....", ".......bb.......", ".......bb.......",
    ".......bb.......", ".......bb.......", "....bbbbbbbb....", ".....bbbbbb.....",
    "......bbbb......", ".......bb.......", "................", "...kkkkkkkkkk..."};

const char* const kAutoScaleXpm[] = {
    "16 16 3 1",        ". c None",         "b c #1040C0",      "k c #000000",
    "kkkk........kkkk", "k......bb......k", "k.....bbbb.....k", "k....bbbbbb....k",
    ".......bb.......", "...b...bb...b...", "..bb...bb...bb..", ".bbbbbbbbbbbbbb.",
    ".bbbbbbbbbbbbbb.", "..bb...bb...bb..", "...b...bb...b...", ".......bb.......",
    "k....bbbbbb....k", "k.....bbbb.....k", "k......bb......k", "kkkk........kkkk"};

const char* const kPickerXpm[] = {
    "16 16 3 1",        ". c None",         "k c #000000",      "w c #FFFFFF",
    "k...............", "kk..............", "kwk.............", "kwwk............",
    "kwwwk...........", "kwwwwk..........", "kwwwwwk.........", "kwwwwwwk........",
    "kwwwwwwwk.......", "kwwwwwkkkk......", "kwwkwwk.........", "kwk.kwwk........",
    "kk..kwwk........", "k....kwwk.......", ".....kwwk.......", "......kk........"};

const char* const kRotateXXpm[] = {
    "16 16 3 1",        ". c None",         "b c #1040C0",      "k c #000000",
    "................", "......bbbb......", ".....b....b.....", ".....b....b.....",
    ".....b..bbbbb...", ".....b...bbb....", ".....b....b.....", ".....b....b...k.",
    "kkkkkkkkkkkkkkkk", ".....b....b...k.", ".....b....b.....", ".....b....b.....",
    ".....b....b.....", ".....b....b.....", "......bbbb......", "................"};

const char* const kRotateYXpm[] = {
    "16 16 3 1",        ". c None",         "b c #1040C0",      "k c #000000",
    "........k.......", "........k.......", "........k.......", "........k.......",
    "........k.......", "..bbbbbbkbbbbb..", ".b......k.....b.", ".b......k.....b.",
    ".b..b...k.....b.", ".b..bb..k.....b.", "..bbbbbbkbbbbb..", "....bb..k.......",
    "....b...k.......", "........k.......", ".......kkk......", "........k......."};

const char* const kRotateZXpm[] = {
    "16 16 3 1",        ". c None",         "b c #1040C0",      "k c #000000",
    "................", "....bbbbbbbb....", "...b........b...", "..b..........b..",
    "..b........bbbbb", "..b.........bbb.", "..b..........b..", "..b....kk....b..",
    "..b....kk....b..", "..b..........b..", "..b..........b..", "..b..........b..",
    "...b........b...", "....bbbbbbbb....", "................", "................"};

} // namespace

const char* const kglSaveXpm[] = {
    "16 16 5 1",        ". c None",         "G c #808080",      "b c #1040C0",
    "k c #000000",      "w c #FFFFFF",      "................", ".kkkkkkkkkkkkkk.",
    ".kbbkwwwwbbkbbk.", ".kbbkwwwwbbkbbk.", ".kbbkwwwwbbkbbk.", ".kbbkwwwwbbkbbk.",
    ".kbbkkkkkkkkbbk.", ".kbbbbbbbbbbbbk.", ".kbbbbbbbbbbbbk.", ".kbbkkkkkkkkbbk.",
    ".kbbkGGGGGGkbbk.", ".kbbkGGGGGGkbbk.", ".kbbkGGGGGGkbbk.", ".kbbkGGGGGGkbbk.",
    ".kkkkkkkkkkkkkk.", "................"};

const char* const kglPrintXpm[] = {
    "16 16 6 1",        ". c None",         "G c #808080",      "g c #10A020",
    "k c #000000",      "l c #C0C0C0",      "w c #FFFFFF",      "................",
    "....kkkkkkkk....", "....kwwwwwwk....", "....kwwwwwwk....", "....kwwwwwwk....",
    ".kkkkkkkkkkkkkk.", ".kllllllllllllk.", ".kllllllllllglk.", ".kllllllllllllk.",
    ".kllkkkkkkkkllk.", ".kllkwwwwwwkllk.", ".kkkkwGGGGwkkkk.", "....kwwwwwwk....",
    "....kwwwwwwk....", "....kkkkkkkk....", "................"};

wxBitmap kglPickerIcon()
{
    return wxBitmap(kPickerXpm);
}

wxBitmap kglRotateIcon(char axis)
{
    if (axis == 'X')
        return wxBitmap(kRotateXXpm);
    if (axis == 'Y')
        return wxBitmap(kRotateYXpm);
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
