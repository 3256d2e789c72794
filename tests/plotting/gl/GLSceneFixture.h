#pragma once
// Shared pieces of the GL scene tests: a shown frame with one canvas, simple
// renderables with known geometry, and pixel helpers for screenshots.

#include "plotting/gl/kglContext.h"
#include "plotting/gl/kglDisplayListObject.h"
#include "plotting/gl/kglRenderableObject.h"
#include "plotting/gl/kgl_wxGLCanvas.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace glscene {

// A filled rectangle in the z = depth plane; its bounds are the rectangle.
class Quad : public kglRenderableObject
{
public:
    Quad(float x0, float y0, float x1, float y1, float depth = 0.0f,
         const kglColor& c = kglColors::Red)
        : kglRenderableObject("Quad"),
          z(depth)
    {
        bounds = kglBox(x0, y0, depth, x1, y1, depth);
        autoscale = true;
        SetColor(c);
    }
    void Draw(const kglBox&, int) override
    {
        glBegin(GL_QUADS);
        glVertex3f(bounds.min.x, bounds.min.y, z);
        glVertex3f(bounds.max.x, bounds.min.y, z);
        glVertex3f(bounds.max.x, bounds.max.y, z);
        glVertex3f(bounds.min.x, bounds.max.y, z);
        glEnd();
    }
    float z;
};

// A display-list rectangle that counts its compilations.
class CountingQuad : public kglDisplayListObject
{
public:
    CountingQuad(float x0, float y0, float x1, float y1) : kglDisplayListObject("CountingQuad")
    {
        bounds = kglBox(x0, y0, 0, x1, y1, 0);
        SetColor(kglColors::Blue);
    }
    void BuildList(const kglBox&) override
    {
        ++builds;
        color.Apply();
        glBegin(GL_QUADS);
        glVertex2f(bounds.min.x, bounds.min.y);
        glVertex2f(bounds.max.x, bounds.min.y);
        glVertex2f(bounds.max.x, bounds.max.y);
        glVertex2f(bounds.min.x, bounds.max.y);
        glEnd();
    }
    int builds = 0;
};

inline bool IsColour(const wxImage& image, int x, int y, int r, int g, int b)
{
    return std::abs(image.GetRed(x, y) - r) < 8 && std::abs(image.GetGreen(x, y) - g) < 8
        && std::abs(image.GetBlue(x, y) - b) < 8;
}

// Pixels in [x0, x1) x [y0, y1) (image rows, top first) that are not white.
inline int InkIn(const wxImage& image, int x0, int y0, int x1, int y1)
{
    int ink = 0;
    for (int y = std::max(0, y0); y < std::min(image.GetHeight(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.GetWidth(), x1); ++x)
            if (!IsColour(image, x, y, 255, 255, 255))
                ++ink;
    return ink;
}

// Keeps a screenshot for looking at: $FSCV_PLOT_PNG_DIR/<name>.png when the
// variable is set.
inline void SavePlotPng(const wxImage& image, const char* name)
{
    const char* dir = std::getenv("FSCV_PLOT_PNG_DIR");
    if (dir == nullptr || !image.IsOk())
        return;
    ::mkdir(dir, 0755);
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    image.SaveFile(wxString(dir) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

// A frame with one canvas of a fixed drawable size at the top-left of a panel.
class CanvasTest : public ::testing::Test
{
protected:
    void Build(int width = 200, int height = 100)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "gl scene", wxDefaultPosition, wxSize(320, 260));
        panel = new wxPanel(frame);
        canvas = new kgl_wxGLCanvas(panel, wxSize(width, height), "canvas");
        canvas->SetClientSize(width, height);
        ASSERT_TRUE(fscv::test::ShowAndWait(frame));
        ASSERT_TRUE(fscv::test::PumpUntil([&] {
            return canvas->sizeWidth == width && canvas->sizeHeight == height;
        })) << canvas->sizeWidth
            << " x " << canvas->sizeHeight;
    }
    // The tests' renderables live on their stacks and are gone by now: empty
    // the scene before the frame gets a chance to repaint.
    void TearDown() override
    {
        if (canvas != nullptr)
            canvas->viewport.root.Clear();
        if (frame != nullptr)
            frame->Destroy();
        fscv::test::PumpEvents();
    }
    // Pixel column and image row of a world point in the current view.
    int Column(double x) const
    {
        const kglViewport& vp = canvas->viewport;
        return int((x - vp.viewBox.min.x) / vp.unitsPerPixelX);
    }
    int Row(double y) const
    {
        const kglViewport& vp = canvas->viewport;
        return vp.pixelHeight - 1 - int((y - vp.viewBox.min.y) / vp.unitsPerPixelY);
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    kgl_wxGLCanvas* canvas = nullptr;
};

} // namespace glscene
