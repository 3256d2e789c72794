#pragma once
// kglDisplayListObject: a renderable that compiles its geometry once into a GL
// display list and replays the list until something invalidates it (new points,
// colour, primitive, text). The list is compiled with the view box current at
// compile time and is not rebuilt when the view changes.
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

    // Compiles the list when it is not valid, then calls it. Draws nothing in a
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
};
