/*
 * Takes a picture of the frame's client area and either saves it as a JPEG or prints it.
 * CaptureWindowImage copies the ordinary window content first and then pastes each visible GL
 * canvas over its place. Print sizes enter through SetPrintSettings, which keeps them in range,
 * and MakePrintRequest turns them into whole millimetres.
 */
#include "app/mainwindow/WindowPictures.h"

#include "app/mainwindow/ReviewDialogs.h"
#include "app/mainwindow/ReviewSide.h"
#include "plotting/gl/kgl_wxGLCanvas.h"
#include "widgets/WindowUtilities.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kMaxPrintMillimetres = 100000.0;

} // namespace

WindowPictures::WindowPictures(ReviewDialogs& dialogs, ReviewSideHost& host)
    : m_Dialogs(dialogs),
      m_Host(host)
{}

void WindowPictures::SetPrintSettings(bool autoFit, double heightMm, double widthMm)
{
    // The print pane's spins run from 10 mm; stored values outside are brought in.
    const auto clampMm = [](double mm) {
        // NaN and infinity become the minimum, since clamp would pass NaN through. So 3 gives 10,
        // and 250 stays 250.
        return std::isfinite(mm) ? std::clamp(mm, kMinPrintMillimetres, kMaxPrintMillimetres)
                                 : kMinPrintMillimetres;
    };
    m_PrintAuto = autoFit;
    m_PrintHeight = clampMm(heightMm);
    m_PrintWidth = clampMm(widthMm);
}

void WindowPictures::TakePrintPaneSettings()
{
    // Starting from the current settings means a value the host leaves untouched keeps what it
    // had.
    bool autoFit = m_PrintAuto;
    double height = m_PrintHeight;
    double width = m_PrintWidth;
    if (m_Host.GetPrintSettings(&autoFit, &height, &width))
        SetPrintSettings(autoFit, height, width);
}

wxImage WindowPictures::CaptureWindowImage()
{
    wxTopLevelWindow* frame = m_Dialogs.GetFrame();
    if (frame == nullptr)
        return wxImage();
    // Refresh only marks the window and Update paints it; wxYield then handles pending events, so
    // other handlers can run inside this call.
    frame->Refresh();
    frame->Update();
    wxYield();
    // The client area: window decorations belong to the window manager, and
    // GL canvases are not in the window's drawable, so each is read back itself.
    const wxSize size = frame->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxImage();
    wxBitmap bitmap(size);
    {
        // The inner block ends before the conversion, so the memory DC has released the bitmap by
        // then.
        wxClientDC window(frame);
        wxMemoryDC memory(bitmap);
        memory.SetBackground(*wxWHITE_BRUSH);
        memory.Clear();
        memory.Blit(0, 0, size.x, size.y, &window, 0, 0, wxCOPY);
    }
    wxImage image = bitmap.ConvertToImage();
    std::vector<wxWindow*> pending(frame->GetChildren().begin(), frame->GetChildren().end());
    while (!pending.empty()) {
        wxWindow* window = pending.back();
        pending.pop_back();
        // Skipping a hidden or top-level window also skips everything inside it, as its children
        // are never queued.
        if (!window->IsShownOnScreen() || window->IsTopLevel())
            continue;
        if (auto* canvas = dynamic_cast<kgl_wxGLCanvas*>(window)) {
            const wxImage shot = canvas->GetScreenshot();
            if (shot.IsOk()) {
                // Converts to the picture's coordinates: a canvas at screen (300, 200) in a client
                // area starting at (100, 150) is pasted at (200, 50).
                const wxPoint at = frame->ScreenToClient(canvas->GetScreenPosition());
                image.Paste(shot, at.x, at.y);
            }
            continue;
        }
        pending.insert(pending.end(), window->GetChildren().begin(), window->GetChildren().end());
    }
    return image;
}

bool WindowPictures::SaveScreenImage(const std::string& chosen)
{
    const std::string path =
        chosen.empty() ? m_Dialogs.AskForFile("Save Screen", "*.jpg", "*.jpg", true, true, true)
                       : chosen;
    if (path.empty())
        return false;
    const wxImage image = CaptureWindowImage();
    // This text is shown when the capture itself failed, because SaveImageAsJpeg is then not
    // called.
    std::string error = "The picture of the window cannot be made.";
    const bool ok = image.IsOk() && SaveImageAsJpeg(image, path, &error);
    if (!ok)
        m_Dialogs.ShowMessage(ReviewDialogs::WithReason(
            "Unable to save the picture:  " + ReviewDialogs::FromUtf8(path), error));
    else
        m_Dialogs.ShowStatusNote("Saved the window's picture to " + ReviewDialogs::FromUtf8(path));
    return ok;
}

WindowPictures::PrintRequest WindowPictures::MakePrintRequest()
{
    TakePrintPaneSettings();
    PrintRequest request;
    // Automatic fit returns the defaults, mode 1 with both sizes zero.
    if (m_PrintAuto)
        return request;
    request.mode = 2;
    request.heightMm = std::max(1, int(std::lround(m_PrintHeight)));
    request.widthMm = std::max(1, int(std::lround(m_PrintWidth)));
    return request;
}

void WindowPictures::PrintPlots()
{
    // The capture handles pending events, so the print pane is read after them.
    const wxImage image = CaptureWindowImage();
    const PrintRequest request = MakePrintRequest();
    PrintImage(m_Dialogs.GetFrame(), image, request.mode, request.heightMm, request.widthMm);
}
