#pragma once
// kglDisplayListObject: a renderable that compiles its geometry once into a GL
// display list and replays the list until something invalidates it (new points,
// colour, primitive, text). The list is compiled with the view box current at
// compile time and is not rebuilt when the view changes.
//
// An object that changed since it was last drawn is drawn directly, and compiled
// only when it is drawn again unchanged: a live trace that changes before every
// frame never compiles a list it would replay once. Mesa keeps part of what each
// compile stores for good, so compiling on every frame grows the program for hours.
//
// Drawing is GUI-thread only; Invalidate may be called from any thread.

#include "plotting/gl/kglRenderableObject.h"

#include <atomic>

class kglDisplayListObject : public kglRenderableObject
{
public:
    explicit kglDisplayListObject(const char* name);
    ~kglDisplayListObject() override;

    // Issues the geometry while the list is being compiled.
    virtual void BuildList(const kglBox& view) = 0;

    // Calls the list when it is valid; else draws directly when the object changed
    // since its last draw, or compiles the list and calls it. Draws nothing in a
    // selection pass when the object is not pickable.
    void Draw(const kglBox& view, int mode) override;
    // Sets the colour and invalidates the list (the colour is compiled into it).
    void SetColor(const kglColor& c) override;

    void Invalidate()
    {
        listValid = false;
        revision.fetch_add(1, std::memory_order_release);
    }
    // Counts the invalidations: a reader that caches something made from this
    // object's contents compares it with the count it cached.
    uint32_t GetRevision() const { return revision.load(std::memory_order_acquire); }
    bool IsListValid() const { return listValid; }
    GLuint GetListId() const { return listId; }

protected:
    std::atomic<bool> listValid{false};
    GLuint listId = 0; // 0 = none yet
    std::atomic<uint32_t> revision{0};

private:
    void DrawDirectly(const kglBox& view);
    void CompileList(const kglBox& view);

    // The revision last drawn directly; none before the first draw.
    uint32_t drawnRevision = 0;
    bool drawnOnce = false;
};
