#include "plotting/gl/kgl_wxGLCanvas.h"

#include "plotting/gl/kglContext.h"
#include "plotting/gl/kglRenderableObject.h"
#include "plotting/gl/kgl_wxMouseHandler.h"
#include "widgets/WidgetEvents.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

wxBEGIN_EVENT_TABLE(kgl_wxGLCanvas, wxGLCanvas)
    EVT_SIZE(kgl_wxGLCanvas::OnSize)
    EVT_PAINT(kgl_wxGLCanvas::OnPaint)
    EVT_ERASE_BACKGROUND(kgl_wxGLCanvas::OnEraseBackground)
    EVT_MOUSE_EVENTS(kgl_wxGLCanvas::OnMouse)
    EVT_MOUSE_CAPTURE_LOST(kgl_wxGLCanvas::OnCaptureLost)
    EVT_IDLE(kgl_wxGLCanvas::OnIdle)
    EVT_CONTEXT_MENU(kgl_wxGLCanvas::OnContextMenu)
wxEND_EVENT_TABLE()

kgl_wxGLCanvas::kgl_wxGLCanvas(wxWindow* parent, const wxSize& size, const wxString& name)
    : wxGLCanvas(parent, kglContext::CanvasAttributes(), wxID_ANY, wxDefaultPosition, size,
                 wxSUNKEN_BORDER, name),
      changeEvent(wxEVT_COMMAND_VALUE_UPDATED)
{
    Init();
}

kgl_wxGLCanvas::kgl_wxGLCanvas(wxWindow* parent, const wxString& name)
    : wxGLCanvas(parent, kglContext::CanvasAttributes(), kPlotCanvasId, wxDefaultPosition,
                 wxDefaultSize, wxSUNKEN_BORDER, name),
      changeEvent(wxEVT_COMMAND_VALUE_UPDATED)
{
    Init();
}

kgl_wxGLCanvas::~kgl_wxGLCanvas()
{
    // A tool shared through a toolbar outlives the canvas: it must not keep a
    // pointer to this viewport.
    if (mouseTool != nullptr) {
        DetachTool();
        mouseTool->SetViewport(nullptr);
        mouseTool = nullptr;
    }
    viewport.root.Clear();
    viewport.canvas = nullptr;
    kglContext::ForgetCanvas(this);
}

void kgl_wxGLCanvas::Init()
{
    background = kglColor(1.0f, 1.0f, 1.0f, 1.0f);
    redrawOnIdle = false;
    SetMouseHandler(nullptr);
    contextMenu = nullptr;
    glInitPending = true;
    viewport.canvas = this;
    changeEvent.SetEventObject(this);
    changeEvent.SetEventType(wxEVT_COMMAND_VALUE_UPDATED);
    aspectX = 0.0;
    aspectY = 0.0;
}

void kgl_wxGLCanvas::PostChanged()
{
    auto* event = static_cast<wxCommandEvent*>(changeEvent.Clone());
    event->SetId(GetId());
    event->SetEventObject(this);
    GetEventHandler()->QueueEvent(event);
}

bool kgl_wxGLCanvas::InitGL()
{
    if (!kglContext::MakeCurrent(this))
        return false;
    glFrontFace(GL_CW);
    glClearColor(background.red, background.green, background.blue, background.alpha);
    glShadeModel(GL_SMOOTH);
    // 0x0BF1 is the colour-index logic op, which does nothing in RGBA mode;
    // GL_COLOR_LOGIC_OP (0x0BF2) would replace blending.
    glEnable(0x0BF1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    viewport.sceneTransform.Update();
    glInitPending = false;
    return true;
}

void kgl_wxGLCanvas::DrawScene()
{
    // A colour set while the canvas was hidden never reached its context.
    glClearColor(background.red, background.green, background.blue, background.alpha);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    viewport.Apply();
    glFlush();
}

void kgl_wxGLCanvas::OnPaint(wxPaintEvent& event)
{
    // The paint device context validates the damaged region (GTK repaints
    // endlessly otherwise); the drawing itself goes through GL.
    wxPaintDC dc(this);
    if (!kglContext::MakeCurrent(this))
        return;
    if (glInitPending && !InitGL())
        return;
    glRenderMode(GL_RENDER);
    DrawScene();
    SwapBuffers();
}

void kgl_wxGLCanvas::Render()
{
    if (!IsShownOnScreen() || !kglContext::MakeCurrent(this))
        return;
    // A redraw before the first paint still needs the fixed GL state.
    if (glInitPending && !InitGL())
        return;
    glRenderMode(GL_RENDER);
    DrawScene();
    SwapBuffers();
}

void kgl_wxGLCanvas::OnSize(wxSizeEvent& event)
{
    // The GL drawable is the client area: the border lies outside it, so the
    // viewport covers the whole client area.
    const wxSize client = GetClientSize();
    sizeWidth = client.GetWidth();
    sizeHeight = client.GetHeight();
    borderWidth = 0;
    borderHeight = 0;
    ApplyAspectRatio();
    event.Skip();
}

void kgl_wxGLCanvas::ApplyAspectRatio()
{
    const int w = sizeWidth, h = sizeHeight;
    // A hidden page or collapsed pane has no pixels: keep the last layout.
    if (w <= 0 || h <= 0)
        return;
    if (aspectX != 0.0 && aspectY != 0.0) {
        kglScale& scale = viewport.sceneTransform.scale;
        scale.z = 1.0f;
        if (aspectX * w > aspectY * h) {
            scale.y = 1.0f;
            scale.x = float(aspectX * h / w);
        } else {
            scale.x = 1.0f;
            scale.y = float(aspectY * w / h);
        }
        viewport.sceneTransform.Update();
    }
    viewport.pixelX = borderWidth / 2;
    viewport.pixelY = borderHeight / 2;
    viewport.pixelWidth = w - borderWidth / 2;
    viewport.pixelHeight = h - borderHeight / 2;
    viewport.UpdateScale();
    Refresh(true);
}

void kgl_wxGLCanvas::UpdateReadout(const wxMouseEvent& event)
{
    if (!showXReadout && !showYReadout) {
        UnsetToolTip();
        return;
    }
    const double x = event.GetX() * viewport.unitsPerPixelX + viewport.viewBox.min.x;
    const double y =
        (viewport.pixelHeight - event.GetY()) * viewport.unitsPerPixelY + viewport.viewBox.min.y;
    if (showXReadout && showYReadout)
        SetToolTip(wxString::Format("%0.3f, %0.3f", x, y));
    else if (showXReadout)
        SetToolTip(wxString::Format("%0.3f", x));
    else
        SetToolTip(wxString::Format("%0.3f", y));
}

void kgl_wxGLCanvas::OnMouse(wxMouseEvent& event)
{
    UpdateReadout(event);
    if (mouseTool == nullptr) {
        event.Skip();
        return;
    }
    if (event.ButtonDown()) {
        // One capture however many buttons go down.
        if (!HasCapture())
            CaptureMouse();
        SetFocus();
    } else if (event.ButtonUp()) {
        // Keep the capture while another button is still held.
        const int released = event.GetButton();
        const bool otherDown = (released != wxMOUSE_BTN_LEFT && event.LeftIsDown())
                            || (released != wxMOUSE_BTN_MIDDLE && event.MiddleIsDown())
                            || (released != wxMOUSE_BTN_RIGHT && event.RightIsDown());
        if (HasCapture() && !otherDown)
            ReleaseMouse();
    }
    mouseTool->ProcessEvent(event);
    PostChanged();
    // GTK raises the context-menu event from an unhandled right press only;
    // let it through so the plot menu still opens while a tool is active.
    if (event.GetEventType() == wxEVT_RIGHT_DOWN)
        event.Skip();
}

void kgl_wxGLCanvas::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    if (mouseTool != nullptr)
        mouseTool->CancelDrag();
}

void kgl_wxGLCanvas::DetachTool()
{
    const int32_t index = viewport.root.FindChild(mouseTool);
    if (index >= 0)
        viewport.root.children.RemoveAt(uint32_t(index));
    viewport.root.UpdateBounds();
    SetCursor(wxNullCursor);
}

void kgl_wxGLCanvas::SetMouseHandler(kgl_wxMouseHandler* tool)
{
    if (mouseTool != nullptr)
        DetachTool();
    mouseTool = tool;
    if (tool == nullptr)
        return;
    tool->SetViewport(&viewport);
    AddRenderable(tool);
    SetCursor(tool->GetToolCursor());
}

void kgl_wxGLCanvas::AddRenderable(kglRenderableObject* object)
{
    viewport.root.AddChild(object);
    PostChanged();
}

bool kgl_wxGLCanvas::RemoveRenderable(kglRenderableObject* object)
{
    if (!viewport.root.RemoveChild(object))
        return false;
    viewport.root.UpdateBounds();
    PostChanged();
    return true;
}

void kgl_wxGLCanvas::SetViewBox(const kglBox& box)
{
    for (int axis = 0; axis < 2; ++axis)
        if (!std::isfinite(box.min[axis]) || !std::isfinite(box.max[axis])
            || box.min[axis] == box.max[axis])
            return;
    viewport.viewBox.min = box.min;
    viewport.viewBox.max = box.max;
    viewport.UpdateScale();
    PostChanged();
}

void kgl_wxGLCanvas::AutoScale()
{
    viewport.AutoScale();
    PostChanged();
}

void kgl_wxGLCanvas::AutoScaleX()
{
    viewport.AutoScaleAxis(0);
    PostChanged();
}

void kgl_wxGLCanvas::AutoScaleY()
{
    viewport.AutoScaleAxis(1);
    PostChanged();
}

wxImage kgl_wxGLCanvas::GetScreenshot()
{
    const int w = sizeWidth, h = sizeHeight;
    if (w <= 0 || h <= 0 || !kglContext::MakeCurrent(this))
        return wxImage();
    if (glInitPending && !InitGL())
        return wxImage();
    // The back buffer is undefined after a swap: draw the frame again and read
    // it before any swap.
    glRenderMode(GL_RENDER);
    DrawScene();
    glFinish();
    const size_t rowBytes = size_t(w) * 3;
    std::vector<unsigned char> pixels(rowBytes * size_t(h), 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // wxImage takes ownership of malloc'd data.
    auto* image = static_cast<unsigned char*>(std::malloc(pixels.size()));
    if (image == nullptr)
        return wxImage();
    // GL's bottom row becomes the image's last row.
    for (int row = 0; row < h; ++row)
        std::memcpy(image + size_t(row) * rowBytes, pixels.data() + size_t(h - 1 - row) * rowBytes,
                    rowBytes);
    return wxImage(w, h, image);
}

void kgl_wxGLCanvas::SetClearColor(const kglColor& color)
{
    background = color;
    if (!glInitPending && kglContext::MakeCurrent(this))
        glClearColor(color.red, color.green, color.blue, color.alpha);
}

void kgl_wxGLCanvas::OnIdle(wxIdleEvent& event)
{
    if (redrawOnIdle)
        Refresh(true);
    event.Skip();
}

void kgl_wxGLCanvas::OnContextMenu(wxContextMenuEvent& event)
{
    if (contextMenu == nullptr)
        return;
    // The event gives the point on the screen (the default position for the menu
    // key); the menu's commands read it on the canvas.
    const wxPoint screen =
        event.GetPosition() == wxDefaultPosition ? wxGetMousePosition() : event.GetPosition();
    const wxPoint position = ScreenToClient(screen);
    contextMenuX = position.x;
    contextMenuY = position.y;
    PopupMenu(contextMenu);
}
