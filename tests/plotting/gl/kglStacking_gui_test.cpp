// Stacking in a 2-D plot: grids, bands, markers and text lie over the data in
// a fixed order whatever the data's depth (the colour plot's depth is the
// current, which may be far above or below zero).
#include "GLSceneFixture.h"

#include "plotting/gl/kglExperimentAnnotation.h"
#include "plotting/gl/kglGridLines.h"
#include "plotting/gl/kglPlotFont.h"
#include "plotting/gl/kglVerticalBand.h"

using namespace glscene;

namespace {

class StackingTest : public CanvasTest, public ::testing::WithParamInterface<float>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreatePlotFont());
        Build(200, 100);
        canvas->SetViewBox(kglBox(0, 0, -50000, 10, 5, 50000));
    }
};

// The data quad is drawn after the overlays on purpose: insertion order must
// not decide either.
TEST_P(StackingTest, GridLiesOverTheDataAtAnyDepth)
{
    kglGridLines grid;
    grid.viewport = &canvas->viewport;
    grid.xGrid.spacingMode = kglGridAxisStyle::kFixedStep;
    grid.xGrid.fixedStep = 2.5;
    grid.xGrid.stippleOn = false;
    grid.yGrid.shown = false;
    Quad data(0, 0, 10, 5, GetParam(), kglColors::Red);
    canvas->AddRenderable(&grid);
    canvas->AddRenderable(&data);
    const wxImage shot = canvas->GetScreenshot();
    SavePlotPng(shot, "stacking-grid");
    const int x = Column(5.0);
    int black = 0;
    for (int col = x - 1; col <= x + 1; ++col)
        black += IsColour(shot, col, 50, 0, 0, 0) ? 1 : 0;
    EXPECT_GE(black, 1) << "grid line hidden by data at depth " << GetParam();
    EXPECT_TRUE(IsColour(shot, Column(3.7), 50, 255, 0, 0));
}

TEST_P(StackingTest, AnnotationCommentLiesOverItsBandAndTheData)
{
    Quad data(0, 0, 10, 5, GetParam(), kglColors::White);
    kglExperimentAnnotation annotation;
    const rzHighTime origin = rzHighTime::FromSeconds(1000.0);
    annotation.timeOrigin = origin;
    annotation.record.SetStartTime(rzHighTime::AddSeconds(origin, 1.0));
    annotation.record.SetEndTime(rzHighTime::AddSeconds(origin, 9.0));
    annotation.record.SetComment("WWWWWW");
    annotation.SetViewport(&canvas->viewport);
    annotation.SetColor(kglColor(0.0f, 0.0f, 1.0f, 1.0f));
    // Placed high like the colour plot's annotations.
    annotation.Transform().translation = kglTranslation(0.0f, 0.0f, 19001.0f);
    annotation.Transform().Update();
    canvas->AddRenderable(&annotation);
    canvas->AddRenderable(&data);
    const wxImage shot = canvas->GetScreenshot();
    SavePlotPng(shot, "stacking-annotation");
    // The band is half-transparent blue over white; the text is solid blue.
    int solid = 0, band = 0;
    for (int row = 85; row < 100; ++row)
        for (int col = Column(1.0) + 2; col < Column(1.0) + 60; ++col) {
            solid += IsColour(shot, col, row, 0, 0, 255) ? 1 : 0;
            band += IsColour(shot, col, row, 127, 127, 255) ? 1 : 0;
        }
    EXPECT_GT(solid, 15) << "comment hidden";
    EXPECT_GT(band, 40);
    EXPECT_TRUE(IsColour(shot, Column(5.0), 30, 127, 127, 255)) << "band under the data";
}

// An annotation beyond the shown span is not drawn at all: its comment kept inside the
// view would stand at the edge as if it were there. One inside is drawn.
TEST_F(CanvasTest, AnAnnotationBeyondTheShownSpanLeavesNoCommentAtTheEdge)
{
    ASSERT_TRUE(CreatePlotFont());
    Build(200, 100);
    canvas->SetViewBox(kglBox(0, 0, -1, 9, 5, 1));
    const rzHighTime origin = rzHighTime::FromSeconds(1000.0);
    kglExperimentAnnotation annotation;
    annotation.timeOrigin = origin;
    annotation.record.SetComment("drug injected");
    annotation.SetViewport(&canvas->viewport);
    annotation.SetColor(kglColor(0.0f, 0.0f, 1.0f, 1.0f));
    canvas->AddRenderable(&annotation);
    const auto blue = [](const wxImage& shot) {
        int count = 0;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
                count += shot.GetBlue(x, y) > 150 && shot.GetRed(x, y) < 100
                      && shot.GetGreen(x, y) < 100;
        return count;
    };
    for (double seconds : {72.3, -3.0, 4.5}) {
        SCOPED_TRACE(seconds);
        annotation.record.SetStartTime(rzHighTime::AddSeconds(origin, seconds));
        annotation.record.SetEndTime(annotation.record.GetStartTime());
        annotation.Layout();
        const wxImage shot = canvas->GetScreenshot();
        SavePlotPng(shot, seconds > 0 && seconds < 9 ? "annotation-inside" : "annotation-beyond");
        if (seconds > 0 && seconds < 9)
            EXPECT_GT(blue(shot), 30);
        else
            EXPECT_EQ(blue(shot), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(DataDepth, StackingTest,
                         ::testing::Values(-500.0f, 0.0f, 500.0f, 19500.0f));

} // namespace
