// Where the plot font comes from, without a window: the configured file, else the
// same family wherever fontconfig finds it; and a word to the user when there is none.
#include "plotting/gl/kglPlotFont.h"
#include "tests/support/TempDir.h"
#include "widgets/UserMessages.h"

#include <FTGL/ftgl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string FileName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// Every message the program would show, in order.
class ShownMessages
{
public:
    ShownMessages()
    {
        SetUserMessageHandler([this](const wxString& text, const wxString& caption, long) {
            texts.push_back(std::string(text.utf8_str()));
            captions.push_back(std::string(caption.utf8_str()));
            return wxOK;
        });
    }
    ~ShownMessages() { SetUserMessageHandler(nullptr); }
    std::vector<std::string> texts;
    std::vector<std::string> captions;
};

TEST(PlotFont, AMissingConfiguredFileStillFindsTheFamilyThroughFontconfig)
{
    ShownMessages shown;
    DeletePlotFont();
    const std::vector<std::string> files =
        PlotFontCandidates("/nonexistent/fonts/DejaVuSans.ttf", PlotFontFamily());
    ASSERT_GE(files.size(), 2u);
    EXPECT_EQ(files[0], "/nonexistent/fonts/DejaVuSans.ttf");
    // The family's own file, not a fallback face.
    EXPECT_EQ(FileName(files[1]), "DejaVuSans.ttf");
    ASSERT_TRUE(CreatePlotFontFromCandidates(files));
    ASSERT_NE(GetPlotFont(), nullptr);
    EXPECT_GT(GetPlotFont()->Advance("0.600 V"), 10.0f);
    EXPECT_TRUE(shown.texts.empty());
    DeletePlotFont();
}

TEST(PlotFont, NoUsableFontIsToldOnceAndLeavesNoFont)
{
    ShownMessages shown;
    DeletePlotFont();
    fscv::test::TempDir dir;
    fscv::test::WriteFileBytes(dir.File("bad.ttf"), "this is not a font");
    const std::vector<std::string> unusable = {"/nonexistent/font.ttf", dir.File("bad.ttf")};
    EXPECT_FALSE(CreatePlotFontFromCandidates(unusable));
    EXPECT_EQ(GetPlotFont(), nullptr);
    EXPECT_FALSE(CreatePlotFontFromCandidates(unusable));
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(shown.texts[0], NoPlotFontMessage());
    EXPECT_EQ(shown.captions[0], "Message");
    // A usable file later still makes the font, and nothing more is said.
    ASSERT_TRUE(CreatePlotFontFromCandidates({PlotFontPath()}));
    EXPECT_EQ(shown.texts.size(), 1u);
    DeletePlotFont();
}

} // namespace
