#include "plotting/gl/kglPlotFont.h"

#include <FTGL/ftgl.h>

#include <cstdio>
#include <vector>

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
    const bool ok = std::ferror(file) == 0 && !bytes.empty();
    std::fclose(file);
    return ok;
}

} // namespace

const char* PlotFontPath()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

bool CreatePlotFont()
{
    return CreatePlotFontFromFile(PlotFontPath());
}

bool CreatePlotFontFromFile(const char* path)
{
    if (plotFont != nullptr)
        return true;
    if (!ReadFile(path, fontBytes)) {
        fontBytes.clear();
        return false;
    }
    auto* font = new FTPixmapFont(fontBytes.data(), fontBytes.size());
    if (font->Error() != 0 || !font->FaceSize(12, 72)) {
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
    fontBytes.shrink_to_fit();
}

FTFont* GetPlotFont()
{
    return plotFont;
}
