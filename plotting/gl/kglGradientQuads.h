#pragma once
// kglGradientQuads: a strip joining two gradient lines vertex by vertex into
// quadrilaterals (or another primitive), each vertex coloured by its own line's
// gradient. The colour surface is made of these.
//
// GUI thread only. The strip reads both lines' points under their locks (first
// line, then second), so the lines may still be filled on a worker thread.

#include "plotting/gl/kglDisplayListObject.h"
#include "plotting/gl/kglGradientLine.h"

class kglGradientQuads : public kglDisplayListObject
{
public:
    // Either line may be null (the strip then draws nothing). Lines are not owned
    // and must outlive the strip.
    kglGradientQuads(kglGradientLine* first, kglGradientLine* second);
    ~kglGradientQuads() override;

    // True exactly when the second line is present and visible; the bounds then
    // become the second line's. Otherwise false, with the first line's bounds
    // when it is present and visible, the zero box when neither line is present,
    // and the bounds unchanged in the remaining cases.
    bool UpdateBounds();
    // For i = 0 .. n-2 (n = the smaller point count) the vertices a[i], a[i+1],
    // b[i+1], b[i] with their colours; nothing when a line is missing or hidden,
    // or n < 2. A line without a gradient colours its vertices with its own colour.
    void BuildList(const kglBox& view) override;
    // Compiles again when either line changed, or was hidden or shown, since
    // the list was made (a line filled or cleared invalidates only its own
    // list), then draws.
    void Draw(const kglBox& view, int mode) override;

    // Number of quads BuildList emits for the lines as they stand.
    uint32_t QuadCount() const;

    // Every later change of the strip (its list invalidated, its colour or
    // visibility) adds one to `count`. Set before the strip is shared with
    // another thread; the surface hands in its own.
    void SetChangeCount(const kglChangeCount& count) { changeCount = count; }
    // The base's, and the change counted. Called through the strip (not
    // through a kglDisplayListObject pointer) to be counted.
    void Invalidate();
    void SetColor(const kglColor& c) override;
    void SetVisible(bool show) override;
    void Show() override;
    void Hide() override;

    void SetPrimitive(GLenum newPrimitive);
    void SetLineWidth(float width);
    void SetPointSize(float size);

    kglGradientLine* firstLine = nullptr;  // not owned
    kglGradientLine* secondLine = nullptr; // not owned
    GLenum primitive = GL_QUADS;
    float lineWidth = 1.0f;
    float pointSize = 1.0f;

private:
    void CountChange()
    {
        if (changeCount)
            changeCount->fetch_add(1, std::memory_order_acq_rel);
    }

    kglChangeCount changeCount;
    uint32_t builtFirstRevision = 0;
    uint32_t builtSecondRevision = 0;
    bool builtShown = false;
};
