#include "plotting/gl/kglContext.h"

#include <wx/glcanvas.h>
#include <wx/module.h>

#include <vector>

namespace {

wxGLContext* sharedContext = nullptr;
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
        delete sharedContext;
        sharedContext = nullptr;
    }

private:
    wxDECLARE_DYNAMIC_CLASS(kglContextModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(kglContextModule, wxModule);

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
    if (sharedContext == nullptr)
        sharedContext = new wxGLContext(canvas);
    if (!sharedContext->IsOK() || !canvas->SetCurrent(*sharedContext))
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
