// Icons of the menus, toolbars and window, drawn for this program as XPM data.

#include "app/mainwindow/CommandIcons.h"

#include "plotting/gl/kglToolIcons.h"

namespace {

// clang-format off
const char* const kConnectXpm[] = {
    "16 16 4 1",
    ". c None",
    "d c #404040",
    "k c #000000",
    "l c #C0C0C0",
    "................",
    "................",
    "................",
    "................",
    "...........dd...",
    ".....kkkk..d....",
    ".....kllkkkd....",
    ".....kllk..d....",
    ".kkkkkllk..dkkk.",
    ".....kllk..d....",
    ".....kllkkkd....",
    ".....kkkk..d....",
    "...........dd...",
    "................",
    "................",
    "................"};

// The first string gives width, height, number of colours and characters per pixel, and the
// strings after it must match. Here "16 16 4 1" means four colour lines and then sixteen rows of
// sixteen characters, 21 strings in all. The array holds no length, so a reader relies on these
// numbers: adding a colour or a row without changing them shifts or cuts the picture.
const char* const kOpenXpm[] = {
    "16 16 4 1",
    ". c None",
    "k c #000000",
    "o c #E07010",
    "y c #E8C020",
    "................",
    "................",
    "................",
    ".kkkkkkkkkkkkk..",
    ".kyyyyy......k..",
    ".kyyyyyyyyyyyk..",
    ".kyyyyyyyyyyyk..",
    ".kyyyyyyyyyyyk..",
    ".kykkkkkkkkkkkkk",
    ".koooooooooooo.k",
    ".kooooooooooook.",
    ".kooooooooooook.",
    ".ooooooooooook..",
    ".kkkkkkkkkkkkk..",
    "................",
    "................"};

// Five colours, so the rows start at the sixth string after the header line is counted. The sky
// and the hill fill the frame completely, which leaves only the two rows above and the two below
// it transparent.
const char* const kImageXpm[] = {
    "16 16 5 1",
    ". c None",
    "c c #30A0D0",
    "g c #10A020",
    "k c #000000",
    "y c #E8C020",
    "................",
    "................",
    "kkkkkkkkkkkkkkkk",
    "kcccccccccccccck",
    "kcccccccccyyycck",
    "kcccccccccyyycck",
    "kcccccccccyyycck",
    "kccccggcccccccck",
    "kcccggggccgcccck",
    "kccgggggggggccck",
    "kcgggggggggggcck",
    "kgggggggggggggck",
    "kcccccccccccccck",
    "kkkkkkkkkkkkkkkk",
    "................",
    "................"};

// The grey axis on row 8, counted from 0, is broken wherever the blue curve crosses it, because a
// pixel has one character and so one colour. Moving the curve means putting the G back where it
// was.
const char* const kSweepXpm[] = {
    "16 16 3 1",
    ". c None",
    "G c #808080",
    "b c #1040C0",
    "................",
    "................",
    "................",
    "....bb..........",
    "...b..b.........",
    "..b...b.........",
    "..b...b.........",
    "..b....b........",
    "GbGGGGGGbGGGGGbG",
    "........b.....b.",
    "........b....b..",
    ".........b..b...",
    "..........b.b...",
    "..........bb....",
    "................",
    "................"};

// Colour keys are case-sensitive: G is the grey of the axis and g the green of the small arrow at
// the top right. Changing the case of one letter gives another colour without any error.
const char* const kContinuousXpm[] = {
    "16 16 4 1",
    ". c None",
    "G c #808080",
    "b c #1040C0",
    "g c #10A020",
    "................",
    "............g...",
    "............gg..",
    "............gg..",
    "...b.....b..g...",
    "..bb....b.b.....",
    "..b.b...b.b.....",
    ".b..b...b.b.....",
    "GbGGbGGGbGGbGGbG",
    "....b..b...b..b.",
    ".....b.b...b.b..",
    ".....bb.....bb..",
    "......b.....b...",
    "................",
    "................",
    "................"};

// The bolt in y and o is drawn over the axis on row 10 between two blue curves. All five keys are
// used, so the colour count has to stay 5 unless a key is dropped from both the list and the rows.
const char* const kSweepStimXpm[] = {
    "16 16 5 1",
    ". c None",
    "G c #808080",
    "b c #1040C0",
    "o c #E07010",
    "y c #E8C020",
    "................",
    "........ooo.....",
    ".......yy.......",
    ".......yy.......",
    "......yyy.......",
    "......yy........",
    "......yyyy......",
    ".b...yyyy..b....",
    ".bb....yy..bb...",
    "b.b....y..b.b...",
    "bGbGGbGyGGbGbGGb",
    "...b.by......b.b",
    "...bb.y......bb.",
    "....b.........b.",
    "................",
    "................"};

// Inside the grey frame the fill is the light grey l and not the transparent key, so the panel
// looks the same on a light or a dark toolbar. Only the outermost ring of pixels lets the toolbar
// show through.
const char* const kBackgroundXpm[] = {
    "16 16 5 1",
    ". c None",
    "G c #808080",
    "k c #000000",
    "l c #C0C0C0",
    "r c #D01010",
    "................",
    ".GGGGGGGGGGGGGG.",
    ".GllllllllllllG.",
    ".GllllllllllllG.",
    ".GllrrllllllllG.",
    ".GllrlrlllllllG.",
    ".GlrllrlllllllG.",
    ".GrllllrllllllG.",
    ".GkkkkkkkkkkkkG.",
    ".GllllllrlllrlG.",
    ".GllllllrlllrlG.",
    ".GlllllllrllrlG.",
    ".GllllllllrrllG.",
    ".GllllllllllllG.",
    ".GGGGGGGGGGGGGG.",
    "................"};

// The red level on row 9 replaces the bar pixels it crosses. Four of the six blue bars rise above
// it, while those in columns 3 and 13 start just below, so the line reads as a middle value.
const char* const kMedianXpm[] = {
    "16 16 4 1",
    ". c None",
    "b c #1040C0",
    "k c #000000",
    "r c #D01010",
    "................",
    ".k..............",
    ".k..............",
    ".k.....b........",
    ".k.....b........",
    ".k.....b...b....",
    ".k.....b...b....",
    ".k...b.b...b....",
    ".k...b.b.b.b....",
    ".krrrrrrrrrrrrr.",
    ".k.b.b.b.b.b.b..",
    ".k.b.b.b.b.b.b..",
    ".k.b.b.b.b.b.b..",
    ".k.b.b.b.b.b.b..",
    ".kkkkkkkkkkkkkk.",
    "................"};

// The hub is opaque white, not transparent, so it stays white on a toolbar of another colour. The
// single G pixels at the edges are the teeth of the wheel.
const char* const kSettingsXpm[] = {
    "16 16 4 1",
    ". c None",
    "G c #808080",
    "l c #C0C0C0",
    "w c #FFFFFF",
    ".......G........",
    "................",
    ".....GGGGGG.....",
    "...GGGGGGGGGG...",
    "...GGllllllGG...",
    "..GGllllllllGG..",
    "..GGlllwwlllGG..",
    "..GGllwwwwllGG..",
    "G.GGllwwwwllGGG.",
    "..GGlllwwlllGG..",
    "..GGllllllllGG..",
    "...GGllllllGG...",
    "...GGGGGGGGGG...",
    ".....GGGGGG.....",
    "........G.......",
    "................"};

// This picture uses row 0 and row 15, so it has no empty margin at top or bottom, unlike most of
// the 16 x 16 icons here. The two arrows point away from the bar in the middle.
const char* const kAutoscaleXpm[] = {
    "16 16 4 1",
    ". c None",
    "b c #1040C0",
    "c c #30A0D0",
    "k c #000000",
    "........k.......",
    ".......kk.......",
    "......kkkk......",
    ".....kkkkkk.....",
    "........k.......",
    "........k.......",
    "..bbbbbbbbbbbb..",
    "..bccccccccccb..",
    "..bccccccccccb..",
    "..bbbbbbbbbbbb..",
    "........k.......",
    ".....kkkkkk.....",
    "......kkkk......",
    ".......kk.......",
    "........k.......",
    "........k......."};

// The triangle points left at the bar in column 2. Its orange fill and black outline set it apart
// from the plain green triangles of the playback icons.
const char* const kPreviousAnnotationXpm[] = {
    "16 16 3 1",
    ". c None",
    "k c #000000",
    "o c #E07010",
    "................",
    "................",
    "..k.......ok....",
    "..k......okk....",
    "..k.....okok....",
    "..k....kkook....",
    "..k...kooook....",
    "..k..koooook....",
    "..k.kooooook....",
    "..k..koooook....",
    "..k...kooook....",
    "..k....kkook....",
    "..k......kok....",
    "..k.......kk....",
    "..k........k....",
    "................"};

// Counterpart of the icon before it: the triangle points right and the bar stands in column 13. A
// change to the shape of one should be made in the other, since the two are a pair.
const char* const kNextAnnotationXpm[] = {
    "16 16 3 1",
    ". c None",
    "k c #000000",
    "o c #E07010",
    "................",
    "................",
    "....k........k..",
    "....kk.......k..",
    "....kok......k..",
    "....kookk....k..",
    "....kooook...k..",
    "....koooook..k..",
    "....kooooook.k..",
    "....koooook..k..",
    "....kooook...k..",
    "....kookk....k..",
    "....kok......k..",
    "....kk.......k..",
    "....k........k..",
    "................"};

// One colour besides the transparent key, so the body of the bar in columns 2 to 4 is a hole
// through which the toolbar shows.
const char* const kBackXpm[] = {
    "16 16 2 1",
    ". c None",
    "g c #10A020",
    "................",
    "................",
    "..ggg........g..",
    "..g.g.......gg..",
    "..g.g......ggg..",
    "..g.g....ggggg..",
    "..g.g...gggggg..",
    "..g.g..ggggggg..",
    "..g.g..ggggggg..",
    "..g.g...gggggg..",
    "..g.g....ggggg..",
    "..g.g......ggg..",
    "..g.g.......gg..",
    "..ggg........g..",
    "................",
    "................"};

// A triangle without a bar. That missing bar is what tells it from the step icons, which use the
// same green.
const char* const kPlayXpm[] = {
    "16 16 2 1",
    ". c None",
    "g c #10A020",
    "................",
    "...g............",
    "...gg...........",
    "...gggg.........",
    "...gggggg.......",
    "...ggggggg......",
    "...ggggggggg....",
    "...gggggggggg...",
    "...gggggggggg...",
    "...ggggggggg....",
    "...ggggggg......",
    "...gggggg.......",
    "...gggg.........",
    "...gg...........",
    "...g............",
    "................"};

// The outline is black, so the red disc keeps a clear edge on any background. It fills rows 2 to
// 13, the same height as the stop and pause icons.
const char* const kRecordXpm[] = {
    "16 16 3 1",
    ". c None",
    "k c #000000",
    "r c #D01010",
    "................",
    "................",
    "......kkkk......",
    "....kkrrrrkk....",
    "...krrrrrrrrk...",
    "...krrrrrrrrk...",
    "..krrrrrrrrrrk..",
    "..krrrrrrrrrrk..",
    "..krrrrrrrrrrk..",
    "..krrrrrrrrrrk..",
    "...krrrrrrrrk...",
    "...krrrrrrrrk...",
    "....kkrrrrkk....",
    "......kkkk......",
    "................",
    "................"};

// A 12 x 12 square: one outline row, ten filled rows and one more outline row, with two empty rows
// above and two below, which adds up to 16.
const char* const kStopXpm[] = {
    "16 16 3 1",
    ". c None",
    "d c #404040",
    "k c #000000",
    "................",
    "................",
    "..kkkkkkkkkkkk..",
    "..kddddddddddk..",
    "..kddddddddddk..",
    "..kddddddddddk..",
    "..kddddddddddk..",
    "..kddddddddddk..",
    "..kddddddddddk..",
    "..kddddddddddk..",
    "..kddddddddddk..",
    "..kddddddddddk..",
    "..kddddddddddk..",
    "..kkkkkkkkkkkk..",
    "................",
    "................"};

// Two bars, four pixels wide, in columns 3 to 6 and 9 to 12, which leaves three clear columns on
// either side and two between them.
const char* const kPauseXpm[] = {
    "16 16 2 1",
    ". c None",
    "b c #1040C0",
    "................",
    "................",
    "...bbbb..bbbb...",
    "...bbbb..bbbb...",
    "...bbbb..bbbb...",
    "...bbbb..bbbb...",
    "...bbbb..bbbb...",
    "...bbbb..bbbb...",
    "...bbbb..bbbb...",
    "...bbbb..bbbb...",
    "...bbbb..bbbb...",
    "...bbbb..bbbb...",
    "...bbbb..bbbb...",
    "...bbbb..bbbb...",
    "................",
    "................"};

// Exact mirror image of kBackXpm: reversing the characters of each row there gives the row here.
// Edit both together to keep them matched.
const char* const kForwardXpm[] = {
    "16 16 2 1",
    ". c None",
    "g c #10A020",
    "................",
    "................",
    "..g........ggg..",
    "..gg.......g.g..",
    "..ggg......g.g..",
    "..ggggg....g.g..",
    "..gggggg...g.g..",
    "..ggggggg..g.g..",
    "..ggggggg..g.g..",
    "..gggggg...g.g..",
    "..ggggg....g.g..",
    "..ggg......g.g..",
    "..gg.......g.g..",
    "..g........ggg..",
    "................",
    "................"};

// The one 32 x 32 picture, so it needs 32 characters in each of 32 rows; with the header and four
// colour lines that makes 37 strings. White is opaque inside the black ring, and only the corners
// outside it are transparent.
const char* const kAppXpm[] = {
    "32 32 4 1",
    ". c None",
    "k c #000000",
    "r c #D01010",
    "w c #FFFFFF",
    "................................",
    "...........kkkkkkkkkk...........",
    "........kkkkkkkkkkkkkkkk........",
    ".......kkkkwwwwwwwwwwkkkk.......",
    "......kkkwwwwwwwwwwwwwwkkk......",
    ".....kkkwwwwwwwwwwwwwwwwkkk.....",
    "....kkwwwwwwwwwwwwwwwwwwwwkk....",
    "...kkkwwwwwwwwwwwwwwwwwwwwkkk...",
    "..kkkwwwwrrrwwwwwwwwwwwwwwwkkk..",
    "..kkwwwwrrrrrwwwwwwwwwwwwwwwkk..",
    "..kkwwwrrwwwrrwwwwwwwwwwwwwwkk..",
    ".kkwwwrrwwwwwrrwwwwwwwwwwwwwwkk.",
    ".kkwwwrwwwwwwwrwwwwwwwwwwwwwwkk.",
    ".kkwwwrwwwwwwwrwwwwwwwwwwwwwwkk.",
    ".kkwwrrwwwwwwwrrwwwwwwwwwwwwwkk.",
    ".kkwrrwwwwwwwwwrrwwwwwwwwwwwwkk.",
    ".kkwrwwwwwwwwwwwrwwwwwwwwwwwwkk.",
    ".kkwrwwwwwwwwwwwrwwwwwwwwwwwwkk.",
    ".kkwwwwwwwwwwwwwrrwwwwwwwwwrwkk.",
    ".kkwwwwwwwwwwwwwwrrwwwwwwwrrwkk.",
    ".kkwwwwwwwwwwwwwwwrwwwwwwwrwwkk.",
    "..kkwwwwwwwwwwwwwwrwwwwwwwrwkk..",
    "..kkwwwwwwwwwwwwwwrrwwwwwrrwkk..",
    "..kkkwwwwwwwwwwwwwwrrwwwrrwkkk..",
    "...kkkwwwwwwwwwwwwwwrrrrrwkkk...",
    "....kkwwwwwwwwwwwwwwwrrrwwkk....",
    ".....kkkwwwwwwwwwwwwwwwwkkk.....",
    "......kkkwwwwwwwwwwwwwwkkk......",
    ".......kkkkwwwwwwwwwwkkkk.......",
    "........kkkkkkkkkkkkkkkk........",
    "...........kkkkkkkkkk...........",
    "................................"};
// clang-format on

} // namespace

// Maps an icon to the first string of its XPM array. The arrays are static constants, so the
// pointer stays valid for the whole run and the caller must not free it. CommandIconBitmap builds
// its bitmap from the result after testing it for null.
const char* const* CommandIconXpm(CommandIcon icon)
{
    // The switch has no default, so a compiler that checks enum switches can warn when a new
    // CommandIcon has no case here. Adding a default would silence that warning.
    switch (icon) {
    case CommandIcon::Connect:
        return kConnectXpm;
    case CommandIcon::Save:
        // Save and Print take their pictures from the plotting library's header instead of this
        // file, so a change to those pictures there also changes these commands.
        return kglSaveXpm;
    case CommandIcon::Open:
        return kOpenXpm;
    case CommandIcon::Image:
        return kImageXpm;
    case CommandIcon::Print:
        return kglPrintXpm;
    case CommandIcon::Sweep:
        return kSweepXpm;
    case CommandIcon::Continuous:
        return kContinuousXpm;
    case CommandIcon::SweepStim:
        return kSweepStimXpm;
    case CommandIcon::Background:
        return kBackgroundXpm;
    case CommandIcon::Median:
        return kMedianXpm;
    case CommandIcon::Settings:
        return kSettingsXpm;
    case CommandIcon::Autoscale:
        return kAutoscaleXpm;
    case CommandIcon::PreviousAnnotation:
        return kPreviousAnnotationXpm;
    case CommandIcon::NextAnnotation:
        return kNextAnnotationXpm;
    case CommandIcon::Back:
        return kBackXpm;
    case CommandIcon::Play:
        return kPlayXpm;
    case CommandIcon::Record:
        return kRecordXpm;
    case CommandIcon::Stop:
        return kStopXpm;
    case CommandIcon::Pause:
        return kPauseXpm;
    case CommandIcon::Forward:
        return kForwardXpm;
    case CommandIcon::App:
        // Unlike the other cases this yields a 32 x 32 picture, so it does not fit where a 16 x 16
        // tool or menu icon is expected.
        return kAppXpm;
    case CommandIcon::None:
        // Leaves the switch instead of returning, so None shares the return below.
        break;
    }
    // Reached for None and also for a number cast to CommandIcon that matches no case. A caller
    // must test for null before it reads the strings.
    return nullptr;
}
