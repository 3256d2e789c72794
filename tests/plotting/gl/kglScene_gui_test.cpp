// Drawing, display lists, transforms and picking in a real GL context.
#include "GLSceneFixture.h"

#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglRenderableGroup.h"
#include "widgets/WidgetEvents.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace glscene;

namespace {

class SceneTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        Build(200, 100);
        canvas->SetViewBox(kglBox(0, 0, -50000, 10, 5, 50000));
    }
    kglRenderableObject* PickAt(double x, double y)
    {
        EXPECT_TRUE(kglContext::MakeCurrent(canvas));
        // Mouse rows count from the top, as image rows do.
        return canvas->viewport.PickObject(Column(x), Row(y));
    }
};

TEST_F(SceneTest, ObjectsDrawWhereTheViewBoxMapsThem)
{
    Quad quad(2, 1, 4, 3);
    canvas->AddRenderable(&quad);
    wxImage shot = canvas->GetScreenshot();
    ASSERT_TRUE(shot.IsOk());
    ASSERT_EQ(shot.GetWidth(), 200);
    EXPECT_TRUE(IsColour(shot, Column(3), Row(2), 255, 0, 0));
    EXPECT_TRUE(IsColour(shot, Column(1), Row(2), 255, 255, 255));
    EXPECT_TRUE(IsColour(shot, Column(3), Row(4), 255, 255, 255));
    // 20 pixels per unit: the quad covers 40 x 40 pixels.
    EXPECT_NEAR(InkIn(shot, 0, 0, 200, 100), 1600, 90);

    // The object's own transform and the scene transform both move it.
    quad.Transform().translation = kglTranslation(4, 0, 0);
    quad.Transform().Update();
    shot = canvas->GetScreenshot();
    EXPECT_TRUE(IsColour(shot, Column(7), Row(2), 255, 0, 0));
    EXPECT_TRUE(IsColour(shot, Column(3), Row(2), 255, 255, 255));
    canvas->viewport.sceneTransform.translation = kglTranslation(0, 1, 0);
    canvas->viewport.sceneTransform.Update();
    shot = canvas->GetScreenshot();
    EXPECT_TRUE(IsColour(shot, Column(7), Row(3.5), 255, 0, 0));
    EXPECT_TRUE(IsColour(shot, Column(7), Row(1.5), 255, 255, 255));

    quad.Hide();
    shot = canvas->GetScreenshot();
    EXPECT_EQ(InkIn(shot, 0, 0, 200, 100), 0);
}

TEST_F(SceneTest, NearerObjectCoversAndGroupsNest)
{
    Quad back(1, 1, 5, 4, -100, kglColors::Red);
    Quad front(3, 2, 8, 3, 100, kglColors::Green);
    kglRenderableGroup group;
    group.AddChild(&front);
    canvas->AddRenderable(&group);
    canvas->AddRenderable(&back); // drawn later, but behind
    const wxImage shot = canvas->GetScreenshot();
    EXPECT_TRUE(IsColour(shot, Column(4), Row(2.5), 0, 255, 0));
    EXPECT_TRUE(IsColour(shot, Column(2), Row(2.5), 255, 0, 0));
}

TEST_F(SceneTest, DisplayListCompilesOnceUnchangedUntilInvalidated)
{
    CountingQuad quad(2, 1, 4, 3);
    canvas->AddRenderable(&quad);
    // Drawn directly first, compiled when drawn again unchanged, then replayed.
    canvas->Render();
    EXPECT_EQ(quad.builds, 1);
    EXPECT_EQ(quad.GetListId(), 0u);
    canvas->Render();
    EXPECT_EQ(quad.builds, 2);
    ASSERT_NE(quad.GetListId(), 0u);
    EXPECT_TRUE(glIsList(quad.GetListId()));
    wxImage shot = canvas->GetScreenshot();
    EXPECT_EQ(quad.builds, 2);
    EXPECT_TRUE(IsColour(shot, Column(3), Row(2), 0, 0, 255));

    // The colour is compiled into the list: a new colour draws at once.
    quad.SetColor(kglColors::Green);
    shot = canvas->GetScreenshot();
    EXPECT_EQ(quad.builds, 3);
    EXPECT_TRUE(IsColour(shot, Column(3), Row(2), 0, 255, 0));
    shot = canvas->GetScreenshot();
    EXPECT_EQ(quad.builds, 4);

    // The list keeps the geometry of its compile until invalidated.
    quad.bounds = kglBox(6, 1, 0, 8, 3, 0);
    shot = canvas->GetScreenshot();
    EXPECT_EQ(quad.builds, 4);
    EXPECT_TRUE(IsColour(shot, Column(3), Row(2), 0, 255, 0));
    quad.Invalidate();
    shot = canvas->GetScreenshot();
    EXPECT_EQ(quad.builds, 5);
    EXPECT_TRUE(IsColour(shot, Column(7), Row(2), 0, 255, 0));
    EXPECT_TRUE(IsColour(shot, Column(3), Row(2), 255, 255, 255));
    canvas->RemoveRenderable(&quad);
}

// A trace that changes before every frame is drawn directly every time: it never
// compiles a list it would replay once (each compile costs memory the GL keeps).
TEST_F(SceneTest, AnObjectChangedBeforeEveryFrameNeverCompilesAList)
{
    CountingQuad quad(2, 1, 4, 3);
    canvas->AddRenderable(&quad);
    for (int frame = 0; frame < 5; ++frame) {
        quad.bounds = kglBox(2 + frame, 1, 0, 3 + frame, 3, 0);
        quad.Invalidate();
        const wxImage shot = canvas->GetScreenshot();
        EXPECT_EQ(quad.builds, frame + 1);
        EXPECT_EQ(quad.GetListId(), 0u);
        EXPECT_TRUE(IsColour(shot, Column(2.5 + frame), Row(2), 0, 0, 255)) << frame;
    }
    // Once it stops changing, it is compiled and the list from before is gone.
    canvas->Render();
    const GLuint list = quad.GetListId();
    ASSERT_NE(list, 0u);
    quad.Invalidate();
    canvas->Render();
    EXPECT_FALSE(glIsList(list));
    canvas->RemoveRenderable(&quad);
}

TEST_F(SceneTest, ListLineStateStaysInsideTheObject)
{
    kglGradientLine line;
    line.lineWidth = 5.0;
    line.pointSize = 7.0;
    line.drawPoints = true;
    line.AddPoint(1, 1, 0, 0);
    line.AddPoint(9, 4, 0, 0);
    ASSERT_TRUE(kglContext::MakeCurrent(canvas));
    glLineWidth(1.0f);
    glPointSize(1.0f);
    line.Draw(canvas->viewport.viewBox, 0);
    GLfloat width = 0, size = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    glGetFloatv(GL_POINT_SIZE, &size);
    // What is drawn after the line does not inherit its width or point size.
    EXPECT_FLOAT_EQ(width, 1.0f);
    EXPECT_FLOAT_EQ(size, 1.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneTest, ListsAreSharedBetweenCanvasesAndReleasedSafely)
{
    auto* second = new kgl_wxGLCanvas(panel, wxSize(60, 40), "second");
    second->Move(0, 150);
    ASSERT_TRUE(
        fscv::test::PumpUntil([&] { return second->IsShownOnScreen() && second->sizeWidth > 0; }));
    second->SetViewBox(kglBox(0, 0, -1, 10, 5, 1));

    auto quad = std::make_unique<CountingQuad>(2, 1, 4, 3);
    canvas->AddRenderable(quad.get());
    second->AddRenderable(quad.get());
    canvas->Render();
    canvas->Render();
    ASSERT_NE(quad->GetListId(), 0u);
    const wxImage small = second->GetScreenshot();
    EXPECT_EQ(quad->builds, 2); // one context: the list is valid in both
    EXPECT_GT(InkIn(small, 0, 0, small.GetWidth(), small.GetHeight()), 0);

    // Destroyed while no canvas is current: the list waits for the next MakeCurrent.
    const GLuint list = quad->GetListId();
    second->RemoveRenderable(quad.get());
    canvas->RemoveRenderable(quad.get());
    ASSERT_TRUE(kglContext::MakeCurrent(second));
    delete second; // at once: no repaint of the other canvas in between
    EXPECT_FALSE(kglContext::HasCurrentCanvas());
    quad.reset();
    EXPECT_EQ(kglContext::PendingListReleases(), 1u);
    ASSERT_TRUE(kglContext::MakeCurrent(canvas));
    EXPECT_EQ(kglContext::PendingListReleases(), 0u);
    EXPECT_FALSE(glIsList(list));
}

TEST_F(SceneTest, TransformMatchesTheGLMatrixAndAppliesOnce)
{
    ASSERT_TRUE(kglContext::MakeCurrent(canvas));
    kglTransform t;
    t.translation = kglTranslation(1, -2, 3);
    t.scale = kglScale(2, 0.5f, 1);
    t.firstRotation.angle = 30;
    t.secondRotation.angle = -45;
    t.thirdRotation.angle = 60;
    t.Update();

    float gl[16];
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(1, -2, 3);
    glScalef(2, 0.5f, 1);
    glRotatef(60, 0, 0, 1);
    glRotatef(-45, 0, 1, 0);
    glRotatef(30, 1, 0, 0);
    glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(t.matrix[i], gl[i], 1e-5) << i;

    // A new transform computes its matrix on the first Apply only: a later
    // direct change of the matrix is applied as it stands.
    kglTransform fresh;
    fresh.translation = kglTranslation(5, 0, 0);
    glLoadIdentity();
    fresh.Apply();
    glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    EXPECT_FLOAT_EQ(gl[12], 5);
    fresh.matrix[13] = 7;
    glLoadIdentity();
    fresh.Apply();
    glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    EXPECT_FLOAT_EQ(gl[13], 7);
    glPopMatrix();
}

TEST_F(SceneTest, PickFindsTheNearestPickableObject)
{
    Quad plain(0, 0, 10, 5, 200); // covers everything, nearest, not pickable
    Quad back(1, 1, 5, 4, -100), front(3, 2, 8, 3, 100), twin(3, 2, 8, 3, 100);
    back.pickable = front.pickable = twin.pickable = true;
    kglRenderableGroup group;
    group.AddChild(&front);
    group.AddChild(&twin);
    canvas->AddRenderable(&plain);
    canvas->AddRenderable(&back);
    canvas->AddRenderable(&group);

    EXPECT_EQ(PickAt(2, 1.5), &back);
    // Front and its twin tie in depth: the one drawn first wins.
    EXPECT_EQ(PickAt(4, 2.5), &front);
    EXPECT_EQ(PickAt(9, 4.5), nullptr);

    // Picking keeps the orthographic volume in perspective mode.
    canvas->viewport.perspective = true;
    EXPECT_EQ(PickAt(2, 1.5), &back);
    canvas->viewport.perspective = false;

    // An invisible object is not picked.
    back.Hide();
    EXPECT_EQ(PickAt(2, 1.5), nullptr);
}

TEST_F(SceneTest, PickWithMoreHitsThanTheBufferHolds)
{
    std::vector<std::unique_ptr<Quad>> stack;
    for (int i = 0; i < 300; ++i) {
        stack.push_back(std::make_unique<Quad>(1, 1, 5, 4, float(i)));
        stack.back()->pickable = true;
        canvas->AddRenderable(stack.back().get());
    }
    kglRenderableObject* hit = PickAt(2, 2);
    bool known = false;
    for (const auto& quad : stack)
        known = known || quad.get() == hit;
    EXPECT_TRUE(known);
}

TEST_F(SceneTest, RenderableQueuesItsChangeEvent)
{
    wxEvtHandler receiver;
    int events = 0;
    int lastId = 0;
    kglRenderableObject* sender = nullptr;
    receiver.Bind(wxEVT_COMMAND_VALUE_UPDATED, [&](wxCommandEvent& e) {
        ++events;
        lastId = e.GetId();
        sender = kglRenderableObject::FromChangeEvent(e);
    });
    Quad quad(0, 0, 1, 1);
    quad.NotifyChanged(); // no handler: nothing
    quad.notifyHandler = &receiver;
    quad.NotifyChanged();
    EXPECT_EQ(events, 0); // queued, not sent
    receiver.ProcessPendingEvents();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(lastId, quad.id);
    EXPECT_EQ(sender, &quad);
    Quad other(0, 0, 1, 1);
    EXPECT_NE(other.id, quad.id);
}

} // namespace
