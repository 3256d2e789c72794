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
    if (!listValid) {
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
    // The list sets its own line width, point size and stipple: they must not
    // carry over to whatever is drawn next.
    glPushAttrib(GL_LINE_BIT | GL_POINT_BIT);
    glPushMatrix();
    glCallList(listId);
    glPopMatrix();
    glPopAttrib();
}

void kglDisplayListObject::SetColor(const kglColor& c)
{
    kglRenderableObject::SetColor(c);
    Invalidate();
}
