#pragma once
// Printing to a PDF file with no one at the print dialog, and what the printed file holds.
//
// wxPrinter::Print without its dialog cannot print to a file on GTK: the print operation
// then skips virtual printers ("Print to File") and waits for a real one, which a test
// machine does not have. So the program's print settings name "Print to File" and the
// output file, the dialog opens as it does for a user, and a timer presses "Print" once
// the dialog shows that printer selected.

#include <wx/image.h>
#include <wx/timer.h>

#include <string>

namespace fscv::test {

class PrintDialogAnswerer : public wxTimer
{
public:
    // Points the program's print settings at the PDF file and starts answering.
    explicit PrintDialogAnswerer(const std::string& pdfPath);
    ~PrintDialogAnswerer() override;
    PrintDialogAnswerer(const PrintDialogAnswerer&) = delete;
    PrintDialogAnswerer& operator=(const PrintDialogAnswerer&) = delete;

    // Times a print dialog was answered.
    int Answers() const { return m_Answers; }
    // When set, the screen is saved under this name (SavePng) before the first answer.
    wxString pictureName;
    void Notify() override;

private:
    int m_Answers = 0;
    int m_TicksShown = 0;
};

struct PrintedPdf
{
    bool isPdf = false; // starts with "%PDF-"
    int pages = 0;      // as pdfinfo counts them
    wxImage firstPage;  // rendered by pdftoppm at 50 dpi; invalid when it could not be
};

PrintedPdf ReadPrintedPdf(const std::string& path);

// Pixels of the image that are not (near) white.
int InkedPixels(const wxImage& image);

} // namespace fscv::test
