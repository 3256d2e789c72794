#include "plotting/gl/kglContext.h"

#include <wx/glcanvas.h>
#include <wx/module.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// The first context of the share group: it draws nothing and lives until shutdown, so
// the lists and textures of the group outlive every canvas.
wxGLContext* rootContext = nullptr;
// Each canvas draws with a context of its own in the root's share group. Binding one
// context to canvas after canvas makes a software renderer drop and reallocate the
// drawable's buffers at every switch: fresh memory for each frame of each plot.
std::map<wxGLCanvas*, std::unique_ptr<wxGLContext>> canvasContexts;
wxGLCanvas* currentCanvas = nullptr;
std::vector<GLuint> pendingReleases;
std::vector<GLuint> pendingTextureReleases;

void ReleasePendingLists()
{
    for (GLuint list : pendingReleases)
        glDeleteLists(list, 1);
    pendingReleases.clear();
    if (!pendingTextureReleases.empty())
        glDeleteTextures(GLsizei(pendingTextureReleases.size()), pendingTextureReleases.data());
    pendingTextureReleases.clear();
}

// Frees the context while the display connection still exists.
class kglContextModule : public wxModule
{
public:
    bool OnInit() override { return true; }
    void OnExit() override
    {
        currentCanvas = nullptr;
        pendingReleases.clear();
        pendingTextureReleases.clear();
        canvasContexts.clear();
        delete rootContext;
        rootContext = nullptr;
    }

private:
    wxDECLARE_DYNAMIC_CLASS(kglContextModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(kglContextModule, wxModule);

wxGLContext* ContextOf(wxGLCanvas* canvas)
{
    if (rootContext == nullptr)
        rootContext = new wxGLContext(canvas);
    if (!rootContext->IsOK())
        return nullptr;
    std::unique_ptr<wxGLContext>& context = canvasContexts[canvas];
    if (context == nullptr)
        context = std::make_unique<wxGLContext>(canvas, rootContext);
    return context->IsOK() ? context.get() : nullptr;
}

} // namespace

namespace kglContext {

const wxGLAttributes& CanvasAttributes()
{
    static const wxGLAttributes attributes = [] {
        wxGLAttributes a;
        a.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
        return a;
    }();
    return attributes;
}

bool MakeCurrent(wxGLCanvas* canvas)
{
    if (canvas == nullptr || !canvas->IsShownOnScreen())
        return false;
    wxGLContext* context = ContextOf(canvas);
    if (context == nullptr || !canvas->SetCurrent(*context))
        return false;
    currentCanvas = canvas;
    ReleasePendingLists();
    return true;
}

bool HasCurrentCanvas()
{
    return currentCanvas != nullptr;
}

void ForgetCanvas(wxGLCanvas* canvas)
{
    if (currentCanvas == canvas)
        currentCanvas = nullptr;
    canvasContexts.erase(canvas);
}

void ReleaseList(GLuint list)
{
    if (list == 0)
        return;
    if (currentCanvas != nullptr)
        glDeleteLists(list, 1);
    else
        pendingReleases.push_back(list);
}

void ReleaseTexture(GLuint texture)
{
    if (texture == 0)
        return;
    if (currentCanvas != nullptr)
        glDeleteTextures(1, &texture);
    else
        pendingTextureReleases.push_back(texture);
}

size_t PendingListReleases()
{
    return pendingReleases.size();
}

} // namespace kglContext
