#pragma once
// PagePrintout: a print job of one page (pages 1 to 1) that a function draws, and
// PrintOnePage, which runs such a job through the print dialog and the printer the
// user chooses there, "Print to File" (PDF) included. GUI thread only.

#include <wx/print.h>

#include <functional>

class PagePrintout : public wxPrintout
{
public:
    // Draws on the started page; false when nothing could be drawn.
    using PageDrawer = std::function<bool(wxDC& dc)>;

    PagePrintout(const wxString& title, PageDrawer drawer);

    bool OnPrintPage(int page) override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override;

    // The printer asked for the page.
    bool PageAsked() const { return m_PageAsked; }
    // The page was drawn.
    bool PageDrawn() const { return m_PageDrawn; }

private:
    PageDrawer m_Drawer;
    bool m_PageAsked = false;
    bool m_PageDrawn = false;
};

// The print settings every print of the program starts from; each print keeps
// what the user chose in its dialog (printer, output file) for the next one.
wxPrintDialogData& ProgramPrintSettings();

// Shows the print dialog and prints the one page where the user chose. A print that
// fails, or a page that cannot be drawn, is told as "Unable to print" (caption
// "Error"); a cancelled dialog does nothing. True when the page was printed.
bool PrintOnePage(wxWindow* parent, PagePrintout& printout);
