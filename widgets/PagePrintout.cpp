/*
 * Runs a one-page job and tells a cancelled dialog from a failed print. wxPrinter calls back into
 * the printout, which records whether the page was asked for and whether it was drawn.
 * PrintOnePage reads both flags afterwards to choose between silence, a status note and an error
 * message.
 */
#include "widgets/PagePrintout.h"

#include "widgets/UserMessages.h"

#include <utility>

PagePrintout::PagePrintout(const wxString& title, PageDrawer drawer)
    : wxPrintout(title),
      m_Drawer(std::move(drawer))
{}

bool PagePrintout::OnPrintPage(int page)
{
    if (page != 1)
        return false;
    m_PageAsked = true;
    wxDC* dc = GetDC();
    // An empty drawer counts as a failure instead of being called.
    m_PageDrawn = dc != nullptr && dc->IsOk() && m_Drawer && m_Drawer(*dc);
    return m_PageDrawn;
}

bool PagePrintout::HasPage(int page)
{
    return page == 1;
}

void PagePrintout::GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage)
{
    *minPage = 1;
    *maxPage = 1;
    *fromPage = 1;
    *toPage = 1;
}

wxPrintDialogData& ProgramPrintSettings()
{
    static wxPrintDialogData settings;
    return settings;
}

bool PrintOnePage(wxWindow* parent, PagePrintout& printout)
{
    // A reference to the shared object: the range is set anew for each job, and the assignment
    // after printing is what the next job starts from.
    wxPrintDialogData& settings = ProgramPrintSettings();
    // The dialog offers the one page there is (a dialog of its own would offer "0-").
    settings.SetMinPage(1);
    settings.SetMaxPage(1);
    settings.SetFromPage(1);
    settings.SetToPage(1);
    settings.SetAllPages(true);
    wxPrinter printer(&settings);
    const bool printed = printer.Print(parent, &printout, true);
    // Cancelling before the page was asked for is the user's choice: no message, and the dialog's
    // choices are not kept.
    if (!printed && wxPrinter::GetLastError() == wxPRINTER_CANCELLED && !printout.PageAsked())
        return false;
    settings = printer.GetPrintDialogData();
    if (printed && printout.PageDrawn()) {
        const wxPrintData& data = settings.GetPrintData();
        const wxString printerName = data.GetPrinterName();
        ShowStatusNote(
            parent,
            data.GetPrintMode() == wxPRINT_MODE_FILE
                ? wxString::Format("Printed \"%s\" to %s", printout.GetTitle(), data.GetFilename())
                : wxString::Format("Printed \"%s\" on %s", printout.GetTitle(),
                                   printerName.empty() ? wxString("the default printer")
                                                       : printerName));
        return true;
    }
    ShowUserMessage("Unable to print", "Error", wxOK | wxCENTRE, parent);
    return false;
}
