// Leaving out of a plot the lines that lie beyond its edges: the picture
// stays the same pixel for pixel as every line drawn, while lines out of
// view are not stroked.

#include "plotting/plot2d/ComplexPlottableLine.h"
#include "plotting/plot2d/PlotterWindow.h"
#include "tests/plotting/plot2d/Plot2dTestSupport.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace plot2d_test;

namespace {

class CulledPlot : public ::testing::Test
{
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;

    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "culled");
        plotter = new PlotterWindow(frame);
        plotter->SetBackgroundColour(*wxWHITE);
        frame->SetClientSize(kWidth, kHeight);
        ASSERT_TRUE(fscv::test::ShowAndWait(frame));
    }
    void TearDown() override
    {
        for (auto& line : lines)
            plotter->RemoveObject(line.get());
        frame->Destroy();
        fscv::test::PumpEvents();
    }

    ComplexPlottableLine& AddLine(const ComplexArray& x, const ComplexArray& y, const wxPen& pen)
    {
        lines.push_back(std::make_unique<ComplexPlottableLine>());
        lines.back()->SetPen(pen);
        lines.back()->SetData(x, y);
        plotter->AddObject(lines.back().get());
        return *lines.back();
    }

    static PlotViewport ViewOf(PlotViewport area, double left, double right, double bottom,
                               double top)
    {
        area.pixWidth = area.pixRight = kWidth;
        area.pixHeight = area.pixBottom = kHeight;
        area.SetLeft(left);
        area.SetWidth(right - left);
        area.SetTop(top);
        area.SetHeight(top - bottom);
        return area;
    }

    static size_t DifferingBytes(const wxImage& a, const wxImage& b)
    {
        if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
            return size_t(-1);
        size_t differing = 0;
        for (int i = 0; i < a.GetWidth() * a.GetHeight() * 3; ++i)
            differing += a.GetData()[i] != b.GetData()[i];
        return differing;
    }

    // The plot drawn into a bitmap of its size; the segments its lines stroked.
    wxImage Draw(const PlotViewport& view, uint64_t* stroked)
    {
        plotter->SetViewport(view);
        const wxBitmap picture =
            DrawToBitmap(kWidth, kHeight, [&](wxDC& dc) { plotter->DrawObjects(dc); });
        *stroked = 0;
        for (auto& line : lines)
            *stroked += line->GetStrokedSegmentCount();
        return picture.ConvertToImage();
    }

    // The reference: each enabled line as one poly-line per run of finite
    // points, unsmoothed, its gaps and points marked, with nothing left out.
    wxImage DrawAsPolyLines(const PlotViewport& view)
    {
        const wxBitmap picture = DrawToBitmap(kWidth, kHeight, [&](wxDC& dc) {
            for (auto& line : lines) {
                if (!line->IsEnabled())
                    continue;
                const std::vector<double> xs = line->GetXValues();
                const std::vector<double> ys = line->GetYValues();
                const size_t n = std::min(xs.size(), ys.size());
                const auto finite = [&](size_t i) {
                    return i < n && std::isfinite(xs[i]) && std::isfinite(ys[i]);
                };
                const auto pixel = [&](size_t i) {
                    return wxPoint(view.XToPixel(xs[i]), view.YToPixel(ys[i]));
                };
                dc.SetPen(line->GetPen());
                dc.SetBrush(line->GetBrush());
                dc.GetGraphicsContext()->SetAntialiasMode(wxANTIALIAS_NONE);
                std::vector<wxPoint> run;
                for (size_t i = 0; i <= n; ++i) {
                    if (finite(i)) {
                        run.push_back(pixel(i));
                        continue;
                    }
                    if (run.size() >= 2)
                        dc.DrawLines(int(run.size()), run.data());
                    run.clear();
                }
                dc.GetGraphicsContext()->SetAntialiasMode(wxANTIALIAS_DEFAULT);
                for (size_t i = 0; i < n; ++i) {
                    const bool nextToGap =
                        (i > 0 && !finite(i - 1)) || (i + 1 < n && !finite(i + 1));
                    if (finite(i) && nextToGap)
                        dc.DrawEllipse(pixel(i).x - 2, pixel(i).y - 2, 4, 4);
                }
                if (line->ArePointsShown())
                    for (size_t i = 0; i < n; ++i)
                        if (finite(i))
                            dc.DrawEllipse(pixel(i).x - 2, pixel(i).y - 2, 4, 4);
            }
        });
        return picture.ConvertToImage();
    }

    wxFrame* frame = nullptr;
    PlotterWindow* plotter = nullptr;
    std::vector<std::unique_ptr<ComplexPlottableLine>> lines;
};

} // namespace

TEST_F(CulledPlot, PictureStaysTheSameWithWhatLiesBeyondTheEdgesLeftOut)
{
    // Sweeps as a review shows them: a noisy ramp with a peak that changes
    // slowly from sweep to sweep, running out of the zoomed view and back;
    // among them a thick, a dashed and a butt-capped pen, gaps and marks.
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.2);
    ComplexArray axis, gapped, flat;
    for (int k = 0; k < 600; ++k) {
        axis.AppendReal(-0.4 + 3.0 * k / 600.0);
        gapped.AppendReal(k % 97 == 5 ? std::nan("") : 2.0 + std::sin(k * 0.05));
        flat.AppendReal(4.0);
    }
    wxPen dashed(*wxRED, 1, wxPENSTYLE_SHORT_DASH);
    wxPen butt(*wxBLACK, 1);
    butt.SetCap(wxCAP_BUTT);
    for (int s = 0; s < 340; ++s) {
        ComplexArray y;
        const double peak = s < 300 ? 4.0 * (1.0 + std::sin(s * 0.02)) : 0.0;
        for (int k = 0; k < 600; ++k) {
            const double d = k - 180.0;
            y.AppendReal(0.02 * k + peak * std::exp(-d * d / 150.0) + noise(random)
                         + (s % 50 == 0 ? 9.0 : 0.0));
        }
        ComplexPlottableLine& line =
            AddLine(axis, y, wxPen(wxColour(s % 256, 40, 255 - s % 256), 1));
        if (s == 40)
            line.SetData(axis, gapped);
        else if (s == 60)
            line.ShowPoints(true);
        else if (s == 80)
            line.Disable();
        else if (s == 100)
            AddLine(axis, flat, wxPen(*wxGREEN, 3));
        else if (s == 150)
            AddLine(axis, y, dashed);
        else if (s == 200)
            AddLine(axis, flat, butt);
    }

    PlotViewport area = plotter->GetViewport();
    area.pixWidth = area.pixRight = kWidth;
    area.pixHeight = area.pixBottom = kHeight;
    struct View
    {
        const char* what;
        double left, right, bottom, top;
    };
    std::vector<uint64_t> strokedIn;
    for (const View& v : {View{"whole", -0.5, 2.7, -10.0, 10.0},
                          View{"zoomed, lines running out", 0.0, 0.6, 0.0, 6.0},
                          View{"every line above", 1.5, 2.6, -10.0, -2.0}}) {
        PlotViewport view = area;
        view.SetLeft(v.left);
        view.SetWidth(v.right - v.left);
        view.SetTop(v.top);
        view.SetHeight(v.top - v.bottom);
        const wxImage reference = DrawAsPolyLines(view);
        uint64_t stroked = 0;
        const wxImage picture = Draw(view, &stroked);
        ASSERT_EQ(reference.GetWidth(), picture.GetWidth());
        size_t differing = 0;
        for (int i = 0; i < reference.GetWidth() * reference.GetHeight() * 3; ++i)
            differing += reference.GetData()[i] != picture.GetData()[i];
        EXPECT_EQ(differing, 0u) << v.what;
        strokedIn.push_back(stroked);
    }
    // Lines partly in view are stroked whole, lines wholly out of it not at
    // all but for the dashed one (its dashes would start again).
    EXPECT_GT(strokedIn[1], 300u * 500u);
    EXPECT_LE(strokedIn[2], 600u);
}

TEST_F(CulledPlot, PictureAndValuesStayTheSameWhateverFormTheLineKeepsThemIn)
{
    // Noisy sweeps, every other one made of float samples as a recording's
    // are (kept as floats), the others not; views from the whole plot, where
    // each point moves a few pixels, to one zoomed so far in that the pixels
    // lie beyond 16 bits.
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 0.3);
    ComplexArray axis;
    for (int k = 0; k < 800; ++k)
        axis.AppendReal(-0.4 + 1.5 * k / 800.0);
    std::vector<std::vector<double>> given;
    for (int s = 0; s < 6; ++s) {
        ComplexArray y;
        given.emplace_back();
        for (int k = 0; k < 800; ++k) {
            const double d = k - 300.0;
            double v = 0.01 * k + (3.0 + s) * std::exp(-d * d / 400.0) + noise(random);
            if (s % 2 == 0)
                v = double(float(v));
            y.AppendReal(v);
            given.back().push_back(v);
        }
        AddLine(axis, y, wxPen(wxColour(40 * s, 90, 250 - 40 * s), 1));
    }
    for (size_t s = 0; s < lines.size(); ++s) {
        EXPECT_EQ(lines[s]->KeepsYValuesAsFloats(), s % 2 == 0) << s;
        EXPECT_EQ(lines[s]->GetYValues(), given[s]) << s;
        const PlotBounds b = lines[s]->GetBounds();
        EXPECT_EQ(b.bottom, *std::min_element(given[s].begin(), given[s].end())) << s;
        EXPECT_EQ(b.top, *std::max_element(given[s].begin(), given[s].end())) << s;
    }

    struct View
    {
        const char* what;
        double left, right, bottom, top;
        PlotPixelPack::Form form;
    };
    using Form = PlotPixelPack::Form;
    for (const View& v : {View{"whole", -0.5, 1.2, -2.0, 14.0, Form::Steps},
                          View{"zoomed", 0.1, 0.3, 4.5, 5.0, Form::Shorts},
                          View{"beyond 16 bits", 0.2, 0.2004, 4.0, 4.004, Form::Points}}) {
        const PlotViewport view = ViewOf(plotter->GetViewport(), v.left, v.right, v.bottom, v.top);
        const wxImage reference = DrawAsPolyLines(view);
        uint64_t stroked = 0;
        const wxImage picture = Draw(view, &stroked);
        EXPECT_EQ(DifferingBytes(reference, picture), 0u) << v.what;
        // Drawn again from the pixels kept.
        EXPECT_EQ(DifferingBytes(reference, Draw(view, &stroked)), 0u) << v.what;
        for (auto& line : lines)
            EXPECT_EQ(int(line->GetPixelForm()), int(v.form)) << v.what;
    }
}
