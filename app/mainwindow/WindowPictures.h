#pragma once
// WindowPictures: a picture of the main window, saved as a JPEG ("Save image") or
// printed ("Print") at the size the print pane asks, with the print settings the
// window keeps between runs.
//
// GUI thread only.

#include <wx/image.h>

#include <string>

class ReviewDialogs;
class ReviewSideHost;

class WindowPictures
{
public:
    // How a print is sized: fitted to the page width, or at a size in mm.
    struct PrintRequest
    {
        int mode = 1;
        int heightMm = 0;
        int widthMm = 0;
    };

    static constexpr double kMinPrintMillimetres = 10.0;

    WindowPictures(ReviewDialogs& dialogs, ReviewSideHost& host);

    // The window's client area with its plots; invalid without a window.
    wxImage CaptureWindowImage();
    bool SaveScreenImage(const std::string& path = std::string());
    PrintRequest MakePrintRequest();
    void PrintPlots();

    void SetPrintSettings(bool autoFit, double heightMm, double widthMm);
    // Takes what the print pane shows now, when it shows any.
    void TakePrintPaneSettings();
    bool GetPrintAuto() const { return m_PrintAuto; }
    double GetPrintHeight() const { return m_PrintHeight; }
    double GetPrintWidth() const { return m_PrintWidth; }

private:
    ReviewDialogs& m_Dialogs;
    ReviewSideHost& m_Host;
    bool m_PrintAuto = true;
    double m_PrintHeight = kMinPrintMillimetres;
    double m_PrintWidth = kMinPrintMillimetres;
};
