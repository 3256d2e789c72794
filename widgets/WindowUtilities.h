#pragma once
// Window helpers shared by the windows of the program: icons decoded from bytes held in
// memory, centring a window and keeping it on the screen, repainting at once, the Tab
// order, moving a window into another parent, plain scroll bars and printing an image on
// one page. GUI thread only.

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <initializer_list>
#include <string>

class wxDC;
class wxTopLevelWindow;
class wxWindow;

// The image file bytes (PNG, JPEG, ... with automatic format detection) as a bitmap of the
// screen's depth; an invalid bitmap when no registered image handler reads them.
// The image handlers must be registered first (wxInitAllImageHandlers at start-up).
wxBitmap BitmapFromMemory(const void* data, int size);

// Where a window of the given size sits centred on the reference rectangle
// (halves truncate toward zero).
wxPoint CentredPosition(const wxSize& window, const wxRect& reference);

// Moves the window to the centre of the reference window, or of the display without one.
// Nothing happens for a null window; its size is not changed.
void CentreWindowOn(wxWindow* window, wxWindow* reference);

// The rectangle made to fit the area: no larger than the area, and moved inside it by
// as little as it takes. An empty area leaves the rectangle as it is.
wxRect FitRectInArea(const wxRect& rect, const wxRect& area);

// The work area (the display without panels and docks) of the display that shows most
// of the window, or of its parent when the window is not placed yet.
wxRect WorkAreaOf(const wxWindow* window);

// Where the toolkit has the top-level window on the screen. A native dialog (the GTK
// file chooser) sizes itself and leaves the window's own idea of its size behind.
wxRect ToolkitWindowRect(wxTopLevelWindow* window);
// Moves and resizes the top-level window as the toolkit has it (native dialogs too).
void SetToolkitWindowRect(wxTopLevelWindow* window, const wxRect& rect);
// Brings a top-level window larger than its work area, or reaching out of it, inside.
void FitTopLevelOnScreen(wxTopLevelWindow* window);

// Lays out and repaints the window and its children now rather than when the event loop
// gets to it: what a change of layout uncovers must not show the old picture meanwhile.
// Not from inside the toolkit's own layout (a size event): call it after that.
void RepaintNow(wxWindow* window);

// Tab goes through the windows (children of one parent) in the order given, as they
// stand on screen, whatever order they were made in. Null entries are skipped.
void SetTabOrder(std::initializer_list<wxWindow*> order);

// Call after enabling a window that holds groups of controls (panels, spin fields).
// The toolkit's Tab order of a window leaves out the groups that could not take the
// focus when it was made, such as disabled ones, and is made again only when the order
// changes: Tab would pass the enabled groups by. The orders in and above the window
// are made again at the next idle time.
void RenewTabOrder(wxWindow* window);

// Moves the window into the parent (Reparent) and shows it there at once. GTK hides a
// window moved into a visible parent until the next idle time, and a later Show waits
// for it as well: a busy program may not reach an idle time for minutes, and the window
// stays blank. Nothing happens for a null window or parent.
void MoveIntoParentShown(wxWindow* window, wxWindow* parent);

// Keeps the window's scroll bars beside its contents, shown whenever the contents do not
// fit: GTK 3 draws them by default as overlay indicators that appear only while the pointer
// moves over the window, which tells a user nothing about rows out of sight. False when
// the window has no such bars (it was made without wxHSCROLL or wxVSCROLL). With plain
// false the bars float over the contents again, taking no room of their own.
bool ShowPlainScrollBars(wxWindow* window, bool plain = true);

// Saves the image as a JPEG file at path, encoded in memory first and put in place only
// when the whole file was written: a picture that cannot be made or written leaves the
// file there as it was. On failure error (when given) says why.
bool SaveImageAsJpeg(const wxImage& image, const std::string& path, std::string* error = nullptr);

// The file dialog wildcard ("Description | *.ext") without the spaces around its
// descriptions and patterns: GTK's file chooser takes " *.ext" for a pattern of names
// that begin with a space, and lists none of the files the filter names.
wxString PlainWildcard(const wxString& wildcard);

// How PrintImage sizes the image on the page.
enum PrintImageMode
{
    PRINT_IMAGE_NATURAL = 0,    // one image pixel per device pixel
    PRINT_IMAGE_PAGE_WIDTH = 1, // as wide as the page, height scaled by the same factor
    PRINT_IMAGE_MILLIMETRES = 2 // the given height and width in mm; -1 for one keeps the aspect
};

// The page as the printer device context reports it.
struct PrintPageGeometry
{
    int widthPixels = 0;
    int heightPixels = 0;
    int widthMillimetres = 0;
};

// The printed size of an image of imageSize pixels, or an empty size when it cannot be
// printed (an empty image, a page without size). Mode 2 with both sizes -1, and unknown
// modes, fit the image inside the page keeping its aspect ratio.
wxSize ComputePrintImageSize(int mode, int heightMm, int widthMm, const PrintPageGeometry& page,
                             const wxSize& imageSize);

// Draws the image on a started page of the device context, at the page origin and scaled
// as ComputePrintImageSize says. False when nothing was drawn.
bool DrawImageOnPage(wxDC& dc, const wxImage& image, int mode, int height, int width);

// Shows the print dialog and prints the image on one page of a document named "FSCV Plot"
// (DrawImageOnPage) where the user chose; a failure is told (PrintOnePage). The caller's
// image is left unchanged. True when printed.
bool PrintImage(wxWindow* parent, const wxImage& image, int mode, int height, int width);
