#include "plotting/gl/kglDisplayListObject.h"

#include "plotting/gl/kglContext.h"

kglDisplayListObject::kglDisplayListObject(const char* name) : kglRenderableObject(name) {}

kglDisplayListObject::~kglDisplayListObject()
{
    kglContext::ReleaseList(listId);
}

void kglDisplayListObject::Draw(const kglBox& view, int mode)
{
    if ((mode & 1) != 0 && !pickable)
        return;
    // The list sets its own line width, point size and stipple: they must not
    // carry over to whatever is drawn next.
    glPushAttrib(GL_LINE_BIT | GL_POINT_BIT);
    glPushMatrix();
    if (!listValid) {
        const uint32_t now = revision.load(std::memory_order_acquire);
        if (!drawnOnce || now != drawnRevision) {
            drawnOnce = true;
            drawnRevision = now;
            DrawDirectly(view);
        } else {
            CompileList(view);
        }
    }
    if (listValid)
        glCallList(listId);
    glPopMatrix();
    glPopAttrib();
}

void kglDisplayListObject::DrawDirectly(const kglBox& view)
{
    // A list from before the change is never called again.
    if (listId != 0) {
        glDeleteLists(listId, 1);
        listId = 0;
    }
    glPushMatrix();
    BuildList(view);
    glPopMatrix();
}

void kglDisplayListObject::CompileList(const kglBox& view)
{
    if (listId == 0)
        listId = glGenLists(1);
    if (listId == 0)
        return;
    // Marked valid before building: an Invalidate from another thread during the
    // build then forces one more compile instead of being lost.
    listValid = true;
    glNewList(listId, GL_COMPILE);
    glPushMatrix();
    BuildList(view);
    glPopMatrix();
    glEndList();
}

void kglDisplayListObject::SetColor(const kglColor& c)
{
    kglRenderableObject::SetColor(c);
    Invalidate();
}
