/*
 * Answers the toolkit's print dialog from a timer so that a print job ends in a PDF, then examines
 * that PDF. The PrintDialogAnswerer constructor writes the printer and output file into the shared
 * ProgramPrintSettings() before its timer starts, so it must exist before printing begins. Each
 * tick scans the open windows for the dialog; the destructor stops the timer and resets the shared
 * settings. ReadPrintedPdf then runs command-line PDF tools on the file, and its page image can go
 * to InkedPixels.
 */
#include "tests/support/PrintToFile.h"

#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "widgets/PagePrintout.h"

#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/gtk/print.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <cstdlib>

namespace fscv::test {

namespace {

// The few GTK calls the answerer needs, taken from the toolkit the program already
// loaded (the GTK headers are not installed).
struct GList
{
    // Field order must match GLib's own list node, since Notify walks nodes that GTK allocated.
    void* data;
    GList* next;
    GList* prev;
};

template <typename Function>
Function GtkCall(const char* name)
{
    // The result is null when no loaded library has the name. The cast is unchecked, so the
    // caller's signature must match the C function.
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

constexpr int kGtkResponseOk = -5;
const char* const kFilePrinter = "Print to File";

void SetOutputFile(wxPrintDialogData& settings, const std::string& pdfPath)
{
    wxPrintData& data = settings.GetPrintData();
    data.SetPrinterName(kFilePrinter);
    data.SetFilename(wxString::FromUTF8(pdfPath));
    data.SetPrintMode(wxPRINT_MODE_FILE);
    // Creates the native settings from the fields above, so the two keys set below land in an
    // up-to-date config.
    data.ConvertToNative();
    // wxWidgets does not hand the file name to GTK: set the printer's output URI.
    auto* native = static_cast<wxGtkPrintNativeData*>(data.GetNativeData());
    auto set = GtkCall<void (*)(void*, const char*, const char*)>("gtk_print_settings_set");
    const std::string uri =
        std::string(wxFileName::FileNameToURL(wxFileName(wxString::FromUTF8(pdfPath))).utf8_str());
    set(native->GetPrintConfig(), "output-uri", uri.c_str());
    set(native->GetPrintConfig(), "output-file-format", "pdf");
}

std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, got);
        // Waits for the command to exit, so files it writes are complete when this returns.
        pclose(pipe);
    }
    return output;
}

} // namespace

PrintDialogAnswerer::PrintDialogAnswerer(const std::string& pdfPath)
{
    SetOutputFile(ProgramPrintSettings(), pdfPath);
    Start(50);
}

PrintDialogAnswerer::~PrintDialogAnswerer()
{
    Stop();
    ProgramPrintSettings() = wxPrintDialogData();
}

void PrintDialogAnswerer::Notify()
{
    auto topLevels = GtkCall<GList* (*)()>("gtk_window_list_toplevels");
    auto typeName = GtkCall<const char* (*)(void*)>("g_type_name_from_instance");
    auto selectedPrinter = GtkCall<void* (*)(void*)>("gtk_print_unix_dialog_get_selected_printer");
    auto printerName = GtkCall<const char* (*)(void*)>("gtk_printer_get_name");
    auto respond = GtkCall<void (*)(void*, int)>("gtk_dialog_response");
    auto freeList = GtkCall<void (*)(GList*)>("g_list_free");
    auto mapped = GtkCall<int (*)(void*)>("gtk_widget_get_mapped");
    if (!topLevels || !typeName || !selectedPrinter || !printerName || !respond || !freeList
        || !mapped)
        return;
    // GTK hands over the list nodes, freed after the loop; the windows stay its own.
    GList* windows = topLevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        if (std::strcmp(typeName(item->data), "GtkPrintUnixDialog") != 0)
            continue;
        // "Print" stays insensitive until the printer is listed and selected.
        void* printer = selectedPrinter(item->data);
        if (printer == nullptr || std::strcmp(printerName(printer), kFilePrinter) != 0)
            continue;
        // Ticks count only while the dialog is mapped: nine are passed over and the tenth takes
        // the picture, about half a second at 50 ms each. Later dialogs are answered without this
        // wait.
        if (!pictureName.empty() && m_Answers == 0) {
            // The picture once the dialog is on the screen and painted.
            if (!mapped(item->data) || ++m_TicksShown < 10)
                continue;
            SavePng(GrabScreenAsIs(wxRect(wxPoint(0, 0), wxGetDisplaySize())), pictureName);
        }
        respond(item->data, kGtkResponseOk);
        ++m_Answers;
        m_TicksShown = 0;
    }
    freeList(windows);
}

PrintedPdf ReadPrintedPdf(const std::string& path)
{
    PrintedPdf pdf;
    const std::string bytes = ReadFileBytes(path);
    pdf.isPdf = bytes.compare(0, 5, "%PDF-") == 0;
    const std::string info = CommandOutput("pdfinfo '" + path + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    // Skips the six characters of "Pages:"; atoi passes over the padding, so "Pages:   2" gives 2.
    // Without the label, pages stays 0.
    if (at != std::string::npos)
        pdf.pages = std::atoi(info.c_str() + at + 6);
    const std::string stem = path + ".page";
    // With -singlefile the tool adds no page number, so "a.pdf" gives "a.pdf.page.png".
    CommandOutput("pdftoppm -r 50 -f 1 -l 1 -singlefile -png '" + path + "' '" + stem + "'");
    const wxString png = wxString::FromUTF8(stem + ".png");
    if (wxFileExists(png))
        pdf.firstPage.LoadFile(png, wxBITMAP_TYPE_PNG);
    return pdf;
}

int InkedPixels(const wxImage& image)
{
    if (!image.IsOk())
        return 0;
    int inked = 0;
    const unsigned char* rgb = image.GetData();
    const long count = long(image.GetWidth()) * image.GetHeight();
    // One channel below 230 is enough: (229, 255, 255) counts, (230, 230, 230) does not.
    for (long i = 0; i < count; ++i, rgb += 3)
        if (rgb[0] < 230 || rgb[1] < 230 || rgb[2] < 230)
            ++inked;
    return inked;
}

} // namespace fscv::test
