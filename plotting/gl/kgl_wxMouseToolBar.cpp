/*
 * Maps toolbar ids to mouse tools through a table of pointers to the toolbar's own members. The
 * constructor adds the picker and rotation buttons, realizes the bar and fills the table that
 * GetHandler reads. Buttons and tools are separate, so taking a button off leaves its table entry
 * in place. A tool obtained here must not be used once the toolbar is gone.
 */
#include "plotting/gl/kgl_wxMouseToolBar.h"

#include "plotting/gl/kglToolIcons.h"

namespace {

// The position is the index, so the empty entries must stay. Indices 17 and 18 have a name
// although the handler table holds null for them.
const char* const kToolNames[20] = {"",
                                    "",
                                    "Pick",
                                    "",
                                    "Box",
                                    "Zoom In",
                                    "Zoom Out",
                                    "Zoom Out X",
                                    "Zoom Out Y",
                                    "Zoom In X",
                                    "Zoom In Y",
                                    "Pan Tool",
                                    "",
                                    "",
                                    "Rotate X Axis",
                                    "Rotate Y Axis",
                                    "Rotate Z Axis",
                                    "Slide Z Axis",
                                    "Zoom Z Axis",
                                    ""};

} // namespace

kgl_wxMouseToolBar::kgl_wxMouseToolBar(wxWindow* parent, const wxString& name)
    : wxToolBar(parent, 0, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxNO_BORDER, name)
{
    AddPickerTool();
    AddRotateTools();
    // Tools added before this call appear without another Realize; those added later need one.
    Realize();
    FillHandlerTable();
}

kgl_wxMouseToolBar::~kgl_wxMouseToolBar()
{
    for (wxToolBarToolBase*& tool : removedTools) {
        // RemoveTool hands the button over to its caller, so the base class no longer deletes it.
        // Empty slots are null, which delete accepts.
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
    // Radio tools added one after another form a group, so the picker and the rotations release
    // each other when pressed.
    AddRadioTool(GetId() + 2, "Picking Tool", kglPickerIcon(), wxNullBitmap,
                 "Picking tools, varies");
}

void kgl_wxMouseToolBar::AddRotateTools()
{
    AddRadioTool(GetId() + 14, "Rotate X", kglRotateIcon('X'), wxNullBitmap,
                 "Rotate around the X-Axis.");
    AddRadioTool(GetId() + 15, "Rotate Y", kglRotateIcon('Y'), wxNullBitmap,
                 "Rotate around the Y-Axis.");
    AddRadioTool(GetId() + 16, "Rotate Z", kglRotateIcon('Z'), wxNullBitmap,
                 "Rotate around the Z-Axis.");
}

kgl_wxMouseHandler* kgl_wxMouseToolBar::GetHandler(int id)
{
    // With the toolbar id 0, id 14 gives the X rotation, while -1 and 19 fall outside the table
    // and give null.
    const int index = id - GetId();
    if (index < 0 || index >= kToolCount)
        return nullptr;
    return handlers[index];
}

void kgl_wxMouseToolBar::Remove3DTools()
{
    list3DTools = false;
    for (int index = 13; index <= 18; ++index) {
        // DeleteTool does nothing for an index without a button. A button removed earlier is no
        // longer on the bar, so the copy kept in its slot is deleted separately.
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
    // Whoever puts a kept button back must clear this slot, or both the toolbar and the destructor
    // would delete it.
    removedTools[index] = tool;
    return true;
}

wxString kgl_wxMouseToolBar::ToolName(int index)
{
    // The bound is the size of the name table, which has one entry more than the handler table.
    if (index < 0 || index >= 20)
        return wxString();
    return wxString(kToolNames[index]);
}
