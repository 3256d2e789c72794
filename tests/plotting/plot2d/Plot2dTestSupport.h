#pragma once
// Shared helpers of the plotter's window tests: a modal-dialog stand-in that
// acts on the dialog, pixel reads, synthetic mouse events and a small object
// that fills its data rectangle.

#include "plotting/plot2d/PlottableObject.h"
#include "plotting/plot2d/PlotterWindow.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/window.h>

#include <wx/dcscreen.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>

namespace plot2d_test {

// Stands in for the user of a modal dialog of type T: acts on it and returns
// the id of the button the user would press.
template <class T>
class ActOnModal : public wxExpectModalBase<T, ActOnModal<T>>
{
public:
    explicit ActOnModal(std::function<int(T*)> act) : m_act(std::move(act)) {}

protected:
    int OnInvoked(T* dialog) const override { return m_act(dialog); }

private:
    std::function<int(T*)> m_act;
};

// Records the text of a message box and dismisses it with OK.
inline ActOnModal<wxMessageDialog> ExpectMessage(wxString* text)
{
    return ActOnModal<wxMessageDialog>([text](wxMessageDialog* dialog) {
        if (text)
            *text = dialog->GetMessage();
        return wxID_OK;
    });
}

inline wxColour PixelAt(const wxBitmap& bitmap, int x, int y)
{
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

inline bool IsDark(const wxColour& c)
{
    return c.Red() < 100 && c.Green() < 100 && c.Blue() < 100;
}
inline bool IsWhite(const wxColour& c)
{
    return c.Red() == 255 && c.Green() == 255 && c.Blue() == 255;
}
inline bool IsReddish(const wxColour& c)
{
    return c.Red() > 200 && c.Green() < 180 && c.Blue() < 180;
}

// The window as it is on screen (a grab of the display).
inline wxImage GrabWindow(wxWindow* window)
{
    window->Update();
    const wxRect area = window->GetScreenRect();
    wxBitmap bitmap(area.width, area.height, 24);
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    memory.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

// Keeps a grab for looking at: $FSCV_PLOT_PNG_DIR/<name>.png when it is set.
inline void SaveWindowPng(wxWindow* window, const char* name)
{
    const char* dir = std::getenv("FSCV_PLOT_PNG_DIR");
    if (dir == nullptr)
        return;
    ::mkdir(dir, 0755);
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    GrabWindow(window).SaveFile(wxString(dir) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

// A white bitmap of w x h drawn by draw through a memory DC.
inline wxBitmap DrawToBitmap(int w, int h, const std::function<void(wxDC&)>& draw)
{
    wxBitmap bitmap(w, h, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    draw(dc);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Sends a mouse event of type to the window as the toolkit would.
inline void SendMouse(wxWindow* window, wxEventType type, int x, int y)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(window);
    // A motion between a left down and up is a drag.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION)
        event.SetLeftDown(true);
    window->GetEventHandler()->ProcessEvent(event);
}

// Fills its data rectangle [left, right] x [bottom, top] with a colour and
// counts its draws; its bounds take part in autoscaling.
class FilledBox : public PlottableObject
{
public:
    FilledBox(double left, double bottom, double right, double top, const wxColour& colour)
        : m_fill(colour)
    {
        m_bounds.left = left;
        m_bounds.bottom = bottom;
        m_bounds.right = right;
        m_bounds.top = top;
        m_autoscale = true;
        m_penSwatch = true;
        m_pen = wxPen(colour, 1);
    }
    void Draw(wxDC& dc, const PlotViewport& v) override
    {
        ++draws;
        lastViewport = v;
        dirtyWhenDrawn = m_dirty;
        dc.SetPen(wxPen(m_fill));
        dc.SetBrush(wxBrush(m_fill));
        const int x0 = v.XToPixel(m_bounds.left), x1 = v.XToPixel(m_bounds.right);
        const int y0 = v.YToPixel(m_bounds.top), y1 = v.YToPixel(m_bounds.bottom);
        dc.DrawRectangle(x0, y0, x1 - x0, y1 - y0);
        m_dirty = false;
    }
    int draws = 0;
    bool dirtyWhenDrawn = false;
    PlotViewport lastViewport;

private:
    wxColour m_fill;
};

} // namespace plot2d_test
