// Text in a real GL canvas: the plot font, strings and edge-anchored labels.
#include "GLSceneFixture.h"

#include "plotting/gl/kglPlotFont.h"
#include "plotting/gl/kglScreenString.h"
#include "tests/support/TempDir.h"

using namespace glscene;

namespace {

class TextTest : public CanvasTest
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(CreatePlotFont()); }
    void SetUp() override
    {
        ASSERT_TRUE(CreatePlotFont());
        Build(200, 100);
        canvas->SetViewBox(kglBox(0, 0, -1, 10, 5, 1));
    }
    // A label as the plots make them (scale 0.1: one pixel per text cell).
    kglScreenString& Label(const wxString& text, int anchor, float x, float y)
    {
        label = std::make_unique<kglScreenString>(text, kglScreenString::kHorizontal, 0.1f, anchor);
        label->viewport = &canvas->viewport;
        label->SetColor(kglColors::DarkRed);
        label->Transform().translation = kglTranslation(x, y, 0);
        label->Transform().Update();
        canvas->AddRenderable(label.get());
        return *label;
    }
    void TearDown() override
    {
        CanvasTest::TearDown();
        label.reset();
    }
    std::unique_ptr<kglScreenString> label;
};

TEST_F(TextTest, BottomAnchoredLabelSitsOnTheBottomEdgeAtItsX)
{
    Label("Hello", kglScreenString::kBottom, 2, 0);
    const wxImage shot = canvas->GetScreenshot();
    const int x = Column(2);
    EXPECT_GT(InkIn(shot, x, 88, x + 40, 100), 30);
    EXPECT_EQ(InkIn(shot, 0, 0, 200, 80), 0);
    EXPECT_EQ(InkIn(shot, 0, 0, x, 100), 0);
    // On the view's min y in the label's frame, lifted by no more than the
    // pixel or two glyphs reach below their baseline.
    EXPECT_GE(label->rasterY, 0.0);
    EXPECT_LE(label->rasterY, 2 * 5.0 / 100);
    EXPECT_DOUBLE_EQ(label->rasterX, 0.0);

    // The text takes the label's colour.
    int reddish = 0;
    for (int row = 88; row < 100; ++row)
        for (int col = x; col < x + 40; ++col)
            if (shot.GetRed(col, row) > shot.GetGreen(col, row) + 40)
                ++reddish;
    EXPECT_GT(reddish, 10);

    // Panning keeps it on the edge.
    canvas->viewport.Pan(0, 2);
    const wxImage panned = canvas->GetScreenshot();
    EXPECT_GT(InkIn(panned, x, 88, x + 40, 100), 30);
}

TEST_F(TextTest, LabelsFollowTheOtherEdges)
{
    Label("Top", kglScreenString::kTop, 5, 0);
    wxImage shot = canvas->GetScreenshot();
    EXPECT_GT(InkIn(shot, Column(5), 0, Column(5) + 40, 12), 20);
    EXPECT_EQ(InkIn(shot, 0, 20, 200, 100), 0);
    canvas->RemoveRenderable(label.get());

    Label("Left", kglScreenString::kLeft, 0, 2.5f);
    shot = canvas->GetScreenshot();
    EXPECT_GT(InkIn(shot, 0, Row(2.5) - 12, 40, Row(2.5) + 3), 20);
    EXPECT_EQ(InkIn(shot, 60, 0, 200, 100), 0);
    canvas->RemoveRenderable(label.get());

    Label("Hi", kglScreenString::kRight, 0, 2.5f);
    shot = canvas->GetScreenshot();
    EXPECT_GT(InkIn(shot, 180, Row(2.5) - 12, 200, Row(2.5) + 3), 10);
    EXPECT_EQ(InkIn(shot, 0, 0, 170, 100), 0);
}

TEST_F(TextTest, NothingWithoutAViewportOrText)
{
    kglScreenString& l = Label("Hidden", kglScreenString::kBottom, 2, 0);
    l.viewport = nullptr;
    wxImage shot = canvas->GetScreenshot();
    EXPECT_EQ(InkIn(shot, 0, 0, 200, 100), 0);

    // An empty text draws nothing.
    l.viewport = &canvas->viewport;
    l.SetText("");
    EXPECT_EQ(l.textLength, 0);
    shot = canvas->GetScreenshot();
    EXPECT_EQ(InkIn(shot, 0, 0, 200, 100), 0);

    // Non-ASCII text is drawn, not dropped.
    l.SetText(wxString::FromUTF8("\xC2\xB5"
                                 "A"));
    EXPECT_EQ(l.textLength, 2);
    shot = canvas->GetScreenshot();
    EXPECT_GT(InkIn(shot, Column(2), 88, Column(2) + 30, 100), 10);
}

TEST_F(TextTest, MissingFontDrawsNothingAndCanBeCreatedAgain)
{
    FTFont* font = GetPlotFont();
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(CreatePlotFont()); // a second call changes nothing
    EXPECT_EQ(GetPlotFont(), font);

    DeletePlotFont();
    EXPECT_EQ(GetPlotFont(), nullptr);
    EXPECT_FALSE(CreatePlotFontFromFile("/nonexistent/font.ttf"));
    fscv::test::TempDir dir;
    fscv::test::WriteFileBytes(dir.File("bad.ttf"), "this is not a font");
    EXPECT_FALSE(CreatePlotFontFromFile(dir.File("bad.ttf").c_str()));
    EXPECT_EQ(GetPlotFont(), nullptr);

    Label("No font", kglScreenString::kBottom, 2, 0);
    const wxImage shot = canvas->GetScreenshot();
    EXPECT_EQ(InkIn(shot, 0, 0, 200, 100), 0);

    EXPECT_TRUE(CreatePlotFont());
    label->SetText("Font");
    EXPECT_GT(InkIn(canvas->GetScreenshot(), 0, 80, 200, 100), 20);
}

} // namespace

namespace {

// The whole text draws, not only its first glyph, also when the text object's
// list is replayed on a later frame.
TEST_F(TextTest, EveryGlyphOfALabelIsDrawn)
{
    Label("WWWWWWWW", kglScreenString::kBottom, 1, 0);
    const int x = Column(1);
    for (int frame = 0; frame < 2; ++frame) {
        const wxImage shot = canvas->GetScreenshot();
        SavePlotPng(shot, "text-whole-label");
        EXPECT_GT(InkIn(shot, x, 86, x + 12, 100), 10) << "frame " << frame;
        EXPECT_GT(InkIn(shot, x + 40, 86, x + 80, 100), 40) << "frame " << frame;
    }
}

} // namespace

namespace {

// A label moved along its anchored axis still sits on the view's edge; along
// the other axis it keeps its own place.
TEST_F(TextTest, AnchoredLabelSitsOnTheEdgeWhateverItsTranslation)
{
    struct Case
    {
        int anchor;
        float x, y;
        int x0, y0, x1, y1; // where its ink must be
    } cases[] = {
        {kglScreenString::kBottom, 2.0f, 2.5f, 40, 80, 90, 100}, // lifted by the g's tail
        {kglScreenString::kTop, 2.0f, 2.5f, 40, 0, 90, 14},
        {kglScreenString::kLeft, 6.0f, 2.5f, 0, 36, 40, 52},
    };
    for (const Case& c : cases) {
        Label("Edge", c.anchor, c.x, c.y);
        const wxImage shot = canvas->GetScreenshot();
        SavePlotPng(shot, "text-anchored");
        const int inside = InkIn(shot, c.x0, c.y0, c.x1, c.y1);
        EXPECT_GT(inside, 20) << "anchor " << c.anchor;
        EXPECT_EQ(InkIn(shot, 0, 0, 200, 100), inside) << "anchor " << c.anchor;
        canvas->RemoveRenderable(label.get());
    }
}

} // namespace

namespace {

// A cursor label at the view's far edges is moved inside and drawn whole:
// as much ink as the same label in the middle of the view.
TEST_F(TextTest, LabelsAtTheFarEdgesStayWholeInsideTheView)
{
    Label("5.0", kglScreenString::kNoAnchor, 5.0f, 2.5f);
    const int whole = InkIn(canvas->GetScreenshot(), 0, 0, 200, 100);
    canvas->RemoveRenderable(label.get());
    ASSERT_GT(whole, 10);
    struct Case
    {
        int anchor;
        float x, y;
    } cases[] = {
        {kglScreenString::kBottom, 9.95f, 0.0f}, // an x cursor at the right edge
        {kglScreenString::kTop, 9.95f, 0.0f},
        {kglScreenString::kLeft, 0.0f, 4.95f}, // a y cursor at the top edge
        {kglScreenString::kNoAnchor, 10.0f, 5.0f},
        {kglScreenString::kNoAnchor, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Label("5.0", c.anchor, c.x, c.y);
        const wxImage shot = canvas->GetScreenshot();
        SavePlotPng(shot, "text-at-edge");
        EXPECT_EQ(InkIn(shot, 0, 0, 200, 100), whole)
            << "anchor " << c.anchor << " at " << c.x << ", " << c.y;
        // Not on the outermost pixels either.
        EXPECT_EQ(InkIn(shot, 199, 0, 200, 100) + InkIn(shot, 0, 0, 200, 1), 0)
            << "anchor " << c.anchor << " at " << c.x << ", " << c.y;
        canvas->RemoveRenderable(label.get());
    }
}

} // namespace
