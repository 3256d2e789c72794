#pragma once
// kgl_wxMouseToolBar: the toolbar that owns one instance of each mouse tool of
// a plot and maps a tool index (0 to 18) to it. The toolbar's id is 0, so a
// toolbar tool's id is its index; indices without a tool give none.
//
// Index: 2 picker, 4 box zoom, 5 zoom in, 6 zoom out, 7 X zoom out, 8 Y zoom
// out, 9 X zoom in, 10 Y zoom in, 11 pan, 14-16 rotate X, Y, Z. The picker and
// the rotations get buttons here; the owners add buttons for the others.
//
// GUI thread only.

#include "plotting/gl/kgl_wxMouseTools.h"

#include <wx/toolbar.h>

class kgl_wxMouseToolBar : public wxToolBar
{
public:
    static constexpr int kToolCount = 19;
    static constexpr int kPickerIndex = 2;

    kgl_wxMouseToolBar(wxWindow* parent, const wxString& name);
    ~kgl_wxMouseToolBar() override;

    // The tool for a toolbar tool id (index = id - the toolbar's id), or null.
    kgl_wxMouseHandler* GetHandler(int id);
    // Takes the rotation buttons (ids 13 to 18) off the toolbar and off the
    // tool menu; the tools themselves stay reachable by index.
    void Remove3DTools();
    // Takes a button off the toolbar and keeps it for deletion with the toolbar
    // (or for putting back); false when there is no such button.
    bool RemoveAndKeep(int index);

    void AddPickerTool();
    void AddRotateTools();

    // The tool menu's text of an index, empty for an index without an entry.
    static wxString ToolName(int index);

    kgl_wxMouseSlideXY slideXY;
    kgl_wxMouseBoxZoom boxZoom;
    kgl_wxMouseXZoomIn xZoomIn;
    kgl_wxMouseYZoomIn yZoomIn;
    kgl_wxMouseZoomIn zoomIn;
    kgl_wxMouseXZoomOut xZoomOut;
    kgl_wxMouseYZoomOut yZoomOut;
    kgl_wxMouseZoomOut zoomOut;
    kgl_wxMouseRotateX rotateX;
    kgl_wxMouseRotateY rotateY;
    kgl_wxMouseRotateZ rotateZ;
    kgl_wxMousePicker picker;

    kgl_wxMouseHandler* handlers[kToolCount] = {};
    wxToolBarToolBase* removedTools[kToolCount] = {};
    bool list2DTools = true; // the tool menu lists indices 0 to 11
    bool list3DTools = true; // the tool menu lists indices 13 to 18

private:
    void FillHandlerTable();
};
