#include "plotting/gl/kgl_wxMouseToolBar.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace {

const char* const kToolNames[20] = {
    "",           "",           "Pick",          "",         "Box",
    "Zoom In",    "Zoom Out",   "Zoom Out X",    "Zoom Out Y", "Zoom In X",
    "Zoom In Y",  "Pan Tool",   "",              "",         "Rotate X Axis",
    "Rotate Y Axis", "Rotate Z Axis", "Slide Z Axis", "Zoom Z Axis", ""};

// Plain drawn icons: an arrow for the picker, a circular arrow with the axis
// letter for the rotations.
wxBitmap PickerIcon()
{
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    const wxPoint arrow[] = {{3, 1}, {3, 13}, {6, 10}, {9, 15}, {11, 14}, {8, 9}, {12, 9}};
    dc.DrawPolygon(7, arrow);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxBitmap RotateIcon(const wxString& letter)
{
    wxBitmap bitmap(24, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(*wxBLACK, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawEllipticArc(2, 2, 20, 20, 30, 330);
    dc.SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(letter, &w, &h);
    dc.DrawText(letter, (24 - w) / 2, (24 - h) / 2);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

} // namespace

kgl_wxMouseToolBar::kgl_wxMouseToolBar(wxWindow* parent, const wxString& name)
    : wxToolBar(parent, 0, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxNO_BORDER, name)
{
    AddPickerTool();
    AddRotateTools();
    Realize();
    FillHandlerTable();
}

kgl_wxMouseToolBar::~kgl_wxMouseToolBar()
{
    for (wxToolBarToolBase*& tool : removedTools) {
        delete tool;
        tool = nullptr;
    }
}

void kgl_wxMouseToolBar::FillHandlerTable()
{
    for (kgl_wxMouseHandler*& handler : handlers)
        handler = nullptr;
    handlers[2] = &picker;
    handlers[4] = &boxZoom;
    handlers[5] = &zoomIn;
    handlers[6] = &zoomOut;
    handlers[7] = &xZoomOut;
    handlers[8] = &yZoomOut;
    handlers[9] = &xZoomIn;
    handlers[10] = &yZoomIn;
    handlers[11] = &slideXY;
    handlers[14] = &rotateX;
    handlers[15] = &rotateY;
    handlers[16] = &rotateZ;
}

void kgl_wxMouseToolBar::AddPickerTool()
{
    AddRadioTool(GetId() + 2, "Picking Tool", PickerIcon(), wxNullBitmap, "Picking tools, varies");
}

void kgl_wxMouseToolBar::AddRotateTools()
{
    AddRadioTool(GetId() + 14, "Rotate X", RotateIcon("X"), wxNullBitmap, "Rotate around the X-Axis.");
    AddRadioTool(GetId() + 15, "Rotate Y", RotateIcon("Y"), wxNullBitmap, "Rotate around the Y-Axis.");
    AddRadioTool(GetId() + 16, "Rotate Z", RotateIcon("Z"), wxNullBitmap, "Rotate around the Z-Axis.");
}

kgl_wxMouseHandler* kgl_wxMouseToolBar::GetHandler(int id)
{
    const int index = id - GetId();
    if (index < 0 || index >= kToolCount)
        return nullptr;
    return handlers[index];
}

void kgl_wxMouseToolBar::Remove3DTools()
{
    list3DTools = false;
    for (int index = 13; index <= 18; ++index) {
        DeleteTool(GetId() + index);
        delete removedTools[index];
        removedTools[index] = nullptr;
    }
}

bool kgl_wxMouseToolBar::RemoveAndKeep(int index)
{
    if (index < 0 || index >= kToolCount)
        return false;
    wxToolBarToolBase* tool = RemoveTool(GetId() + index);
    if (tool == nullptr)
        return false;
    delete removedTools[index];
    removedTools[index] = tool;
    return true;
}

wxString kgl_wxMouseToolBar::ToolName(int index)
{
    if (index < 0 || index >= 20)
        return wxString();
    return wxString(kToolNames[index]);
}
