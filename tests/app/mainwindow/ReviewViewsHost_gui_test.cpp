// The review over the real plots notebook in a plain test frame: a recording
// opened through the review fills the views' ring and lines, and a session
// brings the plots' views back; the window picture holds the GL plots.
#include "app/mainwindow/ReviewViewsHost.h"

#include "app/mainwindow/SweepViews.h"
#include "core/rzMutex.h"
#include "plotting/gl/kgl_wxTimePlot.h"
#include "plotting/gl/kgl_wxXYPlot.h"
#include "plotting/plot2d/ComplexPlottableLine.h"
#include "plotting/plot2d/DefaultPlotter.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/TempDir.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <cmath>

using fscv::test::PumpUntil;

namespace {

// Sets both the processor's sweep length and the length of every record written, so the waveform
// and the sweeps in the file agree.
constexpr int kSamples = 100;

// The views, the host and the review work on one SweepProcessor: Record() sets its voltages and
// sample count, and the review is built on the same object.
class ReviewViewsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler list is global to the process, so a fixture built after another one must not
        // register the handlers again.
        if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
            wxInitAllImageHandlers();
        m_Frame = new wxFrame(nullptr, wxID_ANY, "FSCV", wxDefaultPosition, wxSize(1000, 760));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_Views = std::make_unique<SweepViews>();
        sizer->Add(m_Views->CreatePlotsNotebookPane(m_Frame), 1, wxEXPAND);
        m_Frame->SetSizer(sizer);
        // The host refers to the views and the review takes a bare pointer to the host, so they
        // are built in this order.
        m_Host = std::make_unique<ReviewViewsHost>(*m_Views);
        m_Review = std::make_unique<ReviewSide>(m_Frame, m_Views->GetProcessor(), m_Host.get());
        ASSERT_TRUE(fscv::test::ShowAndWait(m_Frame));
        ASSERT_TRUE(
            PumpUntil([this] { return m_Views->GetIntensityPlot()->canvas->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // The review was given the frame, so it goes first. Destroy() on a top-level window only
        // schedules the deletion; pumping events lets it happen while the views whose panes sit in
        // the frame still exist.
        m_Review.reset();
        m_Frame->Destroy();
        fscv::test::PumpEvents();
        m_Views.reset();
    }

    // Writes to the same path on every call and returns it; the processor's voltages and sample
    // count stay changed afterwards.
    std::string Record(int records)
    {
        SweepProcessor& processor = m_Views->GetProcessor();
        processor.SetVoltages(-0.4, 1.1);
        EXPECT_TRUE(processor.SetSamplesPerSweep(kSamples));
        const std::string path = m_Dir.File("views.fscv");
        FSCV_BinaryFile file;
        EXPECT_TRUE(file.Create(path));
        EXPECT_TRUE(file.WriteWaveform(processor.GetTriangleAxis()));
        EXPECT_TRUE(file.SetSweepPeriod(0.1));
        EXPECT_TRUE(file.SetLowPotential(-0.4f));
        EXPECT_TRUE(file.SetHighPotential(1.1f));
        for (int r = 0; r < records; ++r) {
            ComplexArray sweep;
            // The phase moves by 0.1 per record, so neighbouring sweeps differ.
            for (int k = 0; k < kSamples; ++k)
                sweep.AppendReal(100.0 * std::sin(0.05 * k + 0.1 * r));
            // Splits the time into whole seconds and tenths to match the 0.1 s period: record 13
            // falls 1 second and 0.3 after the first.
            EXPECT_TRUE(file.AppendRecord(sweep, rzHighTime(1700000000 + r / 10, 0.1 * (r % 10))));
        }
        return path;
    }

    fscv::test::TempDir m_Dir;
    fscv::test::MessageBoxCatcher m_Catcher;
    wxFrame* m_Frame = nullptr;
    std::unique_ptr<SweepViews> m_Views;
    std::unique_ptr<ReviewViewsHost> m_Host;
    std::unique_ptr<ReviewSide> m_Review;
};

} // namespace

TEST_F(ReviewViewsWindow, RecordingFillsTheViewsRingAndASessionRestoresTheirViews)
{
    // Starts at 30 lines, so the 20 expected below has to come from the recording.
    m_Views->SetSweepCount(30);
    ASSERT_TRUE(m_Review->LoadFscvFile(Record(20)));
    EXPECT_TRUE(m_Catcher.boxes.empty());
    EXPECT_EQ(m_Views->GetRingSize(), 20);
    EXPECT_EQ(m_Views->GetLineCount(), 20);
    // The colour plot's value axis spans the unfolded potentials.
    const kglBox& colour = m_Views->GetIntensityPlot()->canvas->GetViewport().viewBox;
    EXPECT_NEAR(colour.min.y, -0.4, 1e-5);
    // The sweep rises 1.5 V from -0.4 to 1.1 and returns; laid end to end, that is -0.4 + 2 * 1.5
    // = 2.6.
    EXPECT_NEAR(colour.max.y, 2.6, 1e-5);
    ASSERT_TRUE(m_Review->GenerateTimeCurrentPlot());

    const std::string session = m_Dir.File("views.fscv_session");
    m_Views->GetSecondaryLine(3)->SetEnabled(false);
    m_Views->SetSurfaceMode(1);
    m_Views->GetSurfaceModeCombo()->SetSelection(1);
    // A reference to the plot's own viewport, so the checks after the load read the restored box
    // through it.
    kglViewport& current = m_Views->GetCurrentPlot()->canvas->GetViewport();
    current.viewBox = kglBox(0.5f, -20, -1, 1.5f, 20, 1);
    kglTransform& rotation = m_Views->GetSurfaceRotationGroup().Transform();
    kglMatrix::Rotation(30.0f, 0.0f, 1.0f, 0.0f, rotation.matrix);
    rotation.matrixValid = true;
    float turned[16];
    // A copy is needed because rotation refers to the live matrix, which is overwritten below.
    std::copy(rotation.matrix, rotation.matrix + 16, turned);
    ASSERT_TRUE(m_Review->SaveSession(session));

    // Everything changed, then the session back.
    m_Views->GetSecondaryLine(3)->SetEnabled(true);
    m_Views->SetSurfaceMode(0);
    m_Views->GetSurfaceModeCombo()->SetSelection(0);
    current.viewBox = kglBox(0, 0, 0, 1, 1, 1);
    kglMatrix::Identity(rotation.matrix);
    m_Review->CloseExperiment();
    // Neither the saved 20 nor the earlier 30, so a load that left the line count alone would be
    // noticed.
    m_Views->SetSweepCount(7);
    // The working directory belongs to the whole process, so it is put back in case the load moved
    // it.
    const wxString cwd = wxGetCwd();
    ASSERT_TRUE(m_Review->LoadSession(session));
    wxSetWorkingDirectory(cwd);
    EXPECT_TRUE(m_Catcher.boxes.empty());
    EXPECT_EQ(m_Views->GetLineCount(), 20);
    EXPECT_FALSE(m_Views->GetSecondaryLine(3)->IsEnabled());
    EXPECT_TRUE(m_Views->GetSecondaryLine(4)->IsEnabled());
    EXPECT_EQ(m_Views->GetSurface3D().stripPrimitive, 1);
    EXPECT_EQ(m_Views->GetSurfaceModeCombo()->GetSelection(), 1);
    // The box set before the load had 0 here and 1 for max.y, so 0.5 and 20 can only be the saved
    // values.
    EXPECT_FLOAT_EQ(current.viewBox.min.x, 0.5f);
    EXPECT_FLOAT_EQ(current.viewBox.max.y, 20.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(rotation.matrix[i], turned[i]) << i;

    // The window picture carries the GL plots, not a blank where they sit.
    const wxImage picture = m_Review->CaptureWindowImage();
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.GetSize(), m_Frame->GetClientSize());
    kgl_wxGLCanvas* canvas = m_Views->GetIntensityPlot()->canvas;
    const wxImage shot = canvas->GetScreenshot();
    // The picture covers the frame's client area, so the canvas origin is converted to those
    // coordinates. With the canvas at (10, 40), pixel (300, 200) of the shot is (310, 240) in the
    // picture.
    const wxPoint at = m_Frame->ScreenToClient(canvas->GetScreenPosition());
    const int x = shot.GetWidth() / 2;
    const int y = shot.GetHeight() / 2;
    EXPECT_EQ(picture.GetRed(at.x + x, at.y + y), shot.GetRed(x, y));
    EXPECT_EQ(picture.GetGreen(at.x + x, at.y + y), shot.GetGreen(x, y));
    EXPECT_EQ(picture.GetBlue(at.x + x, at.y + y), shot.GetBlue(x, y));
    picture.SaveFile(wxString::FromUTF8(m_Dir.File("window.png")), wxBITMAP_TYPE_PNG);
}
