/*
 * Finds a TrueType file, reads it into memory and builds the single FTGL font that GetPlotFont
 * hands out. CreatePlotFont collects candidates, tries them in order through
 * CreatePlotFontFromFile and asks for the message only when all have failed. plotFont and
 * fontBytes belong together: the buffer must be filled before the font is made and must outlive
 * it, and each creating function returns early while a font exists.
 */
#include "plotting/gl/kglPlotFont.h"

#include "widgets/UserMessages.h"

#include <FTGL/ftgl.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>

namespace {

FTFont* plotFont = nullptr;
// FTGL reads the face from this buffer for as long as the font lives.
std::vector<unsigned char> fontBytes;

bool ReadFile(const char* path, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    if (path == nullptr)
        return false;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    unsigned char chunk[16384];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // fread returns 0 at the end and on an error alike, so ferror tells them apart; an empty file
    // counts as a failure.
    const bool ok = std::ferror(file) == 0 && !bytes.empty();
    std::fclose(file);
    return ok;
}

// The file of fontconfig's best match for the pattern ("DejaVu Sans",
// "sans-serif"), or empty.
std::string MatchingFontFile(const std::string& name)
{
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (pattern == nullptr)
        return file;
    // Both substitutions have to be made before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* path = nullptr;
        // path points into match, so it is copied before that pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// Without the font the plots lose their texts without a sign: say so, once.
void TellNoPlotFont()
{
    static bool told = false;
    if (told)
        return;
    // Set before the message appears, so a call arriving while it is open does not show a second
    // one.
    told = true;
    ShowUserMessage(NoPlotFontMessage(), "Message", wxOK | wxCENTRE);
}

} // namespace

const char* PlotFontPath()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

const char* PlotFontFamily()
{
    return "DejaVu Sans";
}

const char* NoPlotFontMessage()
{
    return "No usable font was found for the texts in the plots: cursor read-outs and "
           "annotations are not shown. Install a TrueType font such as DejaVu Sans "
           "(fonts-dejavu-core) and start the program again.";
}

std::vector<std::string> PlotFontCandidates(const std::string& configuredPath,
                                            const std::string& family)
{
    std::vector<std::string> files;
    for (const std::string& file :
         {configuredPath, MatchingFontFile(family), MatchingFontFile("sans-serif")}) {
        // Where all three sources name the same file, it is tried just once.
        if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
    }
    return files;
}

bool CreatePlotFont()
{
    if (plotFont != nullptr)
        return true;
    return CreatePlotFontFromCandidates(PlotFontCandidates(PlotFontPath(), PlotFontFamily()));
}

bool CreatePlotFontFromCandidates(const std::vector<std::string>& files)
{
    if (plotFont != nullptr)
        return true;
    for (const std::string& file : files)
        if (CreatePlotFontFromFile(file.c_str()))
            return true;
    TellNoPlotFont();
    return false;
}

bool CreatePlotFontFromFile(const char* path)
{
    // Has to precede ReadFile, which clears the buffer a living font still reads from.
    if (plotFont != nullptr)
        return true;
    if (!ReadFile(path, fontBytes)) {
        fontBytes.clear();
        return false;
    }
    auto* font = new FTPixmapFont(fontBytes.data(), fontBytes.size());
    if (font->Error() != 0 || !font->FaceSize(12, 72)) {
        // The font goes first, then the bytes it reads; the caller can then try the next file with
        // an empty buffer.
        delete font;
        fontBytes.clear();
        return false;
    }
    font->Depth(2.0f);
    font->CharMap(ft_encoding_unicode);
    font->UseDisplayList(false);
    plotFont = font;
    return true;
}

void DeletePlotFont()
{
    delete plotFont;
    plotFont = nullptr;
    fontBytes.clear();
    // clear keeps the capacity, so this asks for the memory back.
    fontBytes.shrink_to_fit();
}

FTFont* GetPlotFont()
{
    return plotFont;
}
