// The axis strips of the plots in the real main window, at its default size
// and larger: range controls whole inside their strips, titles clear of them.
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/SweepViews.h"
#include "plotting/gl/kgl_wxAxis.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "plotting/plot2d/PlotAxisLabel.h"
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <utility>
#include <vector>

namespace {

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;

using PlotStripsInTheMainWindow = fscv::test::MainWindowTest;

bool AnyDark(const wxImage& image, const wxRect& area)
{
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 128)
                return true;
    return false;
}

void ExpectWholeInItsStrip(kgl_wxAxis* axis, const char* name)
{
    SCOPED_TRACE(name);
    const wxRect strip(axis->GetClientSize());
    const wxRect title = axis->TitleRect();
    EXPECT_TRUE(strip.Contains(title));
    for (wxFloatSpinCtrl* spin : {axis->GetLowerSpin(), axis->GetUpperSpin()}) {
        const wxRect control = spin->GetRect();
        const wxRect arrows(control.GetPosition() + spin->GetSpinButton()->GetPosition(),
                            spin->GetSpinButton()->GetSize());
        EXPECT_TRUE(strip.Contains(control) && strip.Contains(arrows))
            << control.x << "," << control.y << " " << control.width << "x" << control.height
            << " in " << strip.width << "x" << strip.height;
        EXPECT_FALSE(title.Intersects(control));
    }
}

} // namespace

TEST_F(PlotStripsInTheMainWindow, RangeControlsAndTitlesLieWholeInTheirStrips)
{
    SweepViews& views = m_Frame->GetViews();
    for (const wxSize& size : {wxSize(1024, 768), wxSize(1280, 1000)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        m_Frame->SetSize(wxRect(wxPoint(0, 0), size));
        ASSERT_TRUE(PumpUntil([&] { return m_Frame->GetSize() == size; }));
        for (int i = 0; i < 20; ++i) {
            PumpEvents();
            wxMilliSleep(20);
        }
        ExpectWholeInItsStrip(views.GetIntensityPlot()->valueAxis, "colour plot");
        const std::pair<kgl_wxXYPlot*, const char*> plots[] = {
            {views.GetVoltammogramGLPlot(), "voltammogram"}, {views.GetCurrentPlot(), "current"}};
        for (const auto& plot : plots) {
            ExpectWholeInItsStrip(plot.first->valueAxis, plot.second);
            ExpectWholeInItsStrip(plot.first->xAxis, plot.second);
        }

        // The 2-D voltammogram's "Bias (V)": drawn whole, nowhere under an end field
        // (below the end values, which the fields show over themselves).
        PlotAxisLabel* label = views.GetVoltammogramPlotter()->xLabel;
        const wxSize strip = label->GetClientSize();
        wxBitmap bitmap(strip.x, strip.y);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            label->Render(dc, 0, 0);
        }
        const wxImage image = bitmap.ConvertToImage();
        const wxRect belowValues(0, 15, strip.x, strip.y - 15);
        EXPECT_TRUE(AnyDark(image, wxRect(0, 17, strip.x, strip.y - 17)));
        EXPECT_FALSE(AnyDark(image, wxRect(0, strip.y - 1, strip.x, 1)));
        for (wxTextCtrl* field : {label->GetLowerField(), label->GetUpperField()}) {
            const wxRect covered = field->GetRect().Intersect(belowValues);
            if (!covered.IsEmpty()) {
                EXPECT_FALSE(AnyDark(image, covered)) << field->GetRect().x;
            }
        }
    }
}
