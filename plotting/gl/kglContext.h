#pragma once
// The GL contexts the canvases of the process draw with: one per canvas, all in one
// share group. Display lists and textures belong to the group, so a renderable's list
// stays valid in every canvas, and deleting a list can never hit another list of the
// same name. The group is created with the first canvas that asks for it and freed
// when the toolkit shuts down.
//
// GUI thread only.

#include <GL/gl.h>

#include <cstddef>

class wxGLAttributes;
class wxGLCanvas;

namespace kglContext {

// Pixel format of every canvas: RGBA, double-buffered, with a depth buffer.
const wxGLAttributes& CanvasAttributes();

// Makes the canvas's context current on it. False (and nothing done) when
// the canvas is not shown on screen: GTK cannot bind an unrealised window.
bool MakeCurrent(wxGLCanvas* canvas);

// True while the context is current on a canvas that still exists.
bool HasCurrentCanvas();

// Called by a canvas that is being destroyed: GL calls made afterwards must not
// go to its drawable, and its context goes with it.
void ForgetCanvas(wxGLCanvas* canvas);

// Deletes a display list now when the context is current, otherwise at the next
// MakeCurrent. List 0 is ignored.
void ReleaseList(GLuint list);

// The same for a texture name.
void ReleaseTexture(GLuint texture);
// Lists waiting for deletion (for tests).
size_t PendingListReleases();

} // namespace kglContext
