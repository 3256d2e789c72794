#include "widgets/wxQuadSplitter.h"

#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/weakref.h>

using fscv::test::PumpEvents;
using fscv::test::ShowAndWait;

namespace {

class QuadSplitterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "quad", wxPoint(0, 0), wxSize(1000, 800));
        // A plain panel between frame and control, so the frame does not size the control.
        auto* holder = new wxPanel(frame);
        quad = new wxQuadSplitter(holder, "wxQuadSplitter", wxPoint(0, 0), wxSize(300, 200));
        ASSERT_TRUE(ShowAndWait(frame));
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpEvents();
    }
    void Resize(int w, int h)
    {
        quad->SetSize(w, h);
        PumpEvents();
    }
    void Drag(wxSplitterWindow* splitter, int position)
    {
        for (wxEventType type :
             {wxEVT_SPLITTER_SASH_POS_CHANGING, wxEVT_SPLITTER_SASH_POS_CHANGED}) {
            wxSplitterEvent event(type, splitter);
            event.SetSashPosition(position);
            splitter->ProcessWindowEvent(event);
        }
        PumpEvents();
    }
    void ExpectSashes(int vertical, int horizontal)
    {
        EXPECT_EQ(quad->m_TopSplitter->GetSashPosition(), vertical);
        EXPECT_EQ(quad->m_BottomSplitter->GetSashPosition(), vertical);
        EXPECT_EQ(quad->m_OuterSplitter->GetSashPosition(), horizontal);
    }
    wxFrame* frame = nullptr;
    wxQuadSplitter* quad = nullptr;
};

} // namespace

TEST_F(QuadSplitterTest, ResizeCentresEverySash)
{
    Resize(801, 601);
    ExpectSashes(400, 300);
    EXPECT_EQ(quad->GetName(), "wxQuadSplitter");
    EXPECT_EQ(quad->m_TopSplitter->GetId(), 0);
    EXPECT_EQ(quad->m_BottomSplitter->GetId(), 1);
    EXPECT_EQ(quad->m_OuterSplitter->GetId(), 2);
    EXPECT_EQ(quad->m_Panels[1]->GetParent(), quad->m_TopSplitter);
    EXPECT_EQ(quad->m_Panels[2]->GetParent(), quad->m_BottomSplitter);
}

TEST_F(QuadSplitterTest, VerticalSashesMoveTogetherUntilTheNextResize)
{
    Resize(801, 601);
    Drag(quad->m_TopSplitter, 250);
    ExpectSashes(250, 300);
    Drag(quad->m_BottomSplitter, 520);
    ExpectSashes(520, 300);
    // The outer sash follows the toolkit alone.
    quad->m_OuterSplitter->SetSashPosition(400);
    ExpectSashes(520, 400);

    Resize(600, 400);
    ExpectSashes(300, 200);
}

TEST_F(QuadSplitterTest, SetWindowReplacesAndDestroysThePreviousWindow)
{
    auto* first = new wxPanel(frame);
    wxWeakRef<wxWindow> firstRef(first);
    quad->SetWindow(wxQuadSplitter::BOTTOM_LEFT, first);
    EXPECT_EQ(first->GetParent(), quad->m_Panels[2]);
    EXPECT_EQ(quad->GetWindow(2), first);

    // Giving the pane the window it holds keeps it alive.
    quad->SetWindow(wxQuadSplitter::BOTTOM_LEFT, first);
    PumpEvents();
    ASSERT_TRUE(firstRef);
    EXPECT_EQ(quad->GetWindow(2), first);

    auto* second = new wxPanel(frame);
    quad->SetWindow(wxQuadSplitter::BOTTOM_LEFT, second);
    PumpEvents();
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(quad->GetWindow(2), second);
    EXPECT_EQ(second->GetContainingSizer(), quad->m_Panels[2]->GetSizer());

    // Moving it to another pane empties the first one; refilling that pane keeps it.
    quad->SetWindow(wxQuadSplitter::TOP_RIGHT, second);
    EXPECT_EQ(quad->GetWindow(2), nullptr);
    EXPECT_EQ(second->GetContainingSizer(), quad->m_Panels[1]->GetSizer());
    wxWeakRef<wxWindow> secondRef(second);
    quad->SetWindow(wxQuadSplitter::BOTTOM_LEFT, new wxPanel(frame));
    PumpEvents();
    ASSERT_TRUE(secondRef);
    EXPECT_EQ(quad->GetWindow(1), second);

    // A pane window destroyed by its owner is forgotten, not destroyed again.
    delete second;
    EXPECT_EQ(quad->GetWindow(1), nullptr);
    quad->SetWindow(wxQuadSplitter::TOP_RIGHT, new wxPanel(frame));
    EXPECT_NE(quad->GetWindow(1), nullptr);
}

// A busy program may not reach an idle time for long: a window placed in a pane of a
// shown splitter, or moved from another pane, shows at once.
TEST_F(QuadSplitterTest, PlacedWindowsShowWithoutWaitingForIdleTime)
{
    for (int index = 0; index < wxQuadSplitter::PANE_COUNT; ++index) {
        auto* window = new wxPanel(quad);
        quad->SetWindow(index, window);
        EXPECT_TRUE(fscv::test::ToolkitShows(window)) << index;
    }
    wxWindow* moved = quad->GetWindow(wxQuadSplitter::TOP_LEFT);
    quad->SetWindow(wxQuadSplitter::BOTTOM_RIGHT, moved);
    EXPECT_TRUE(fscv::test::ToolkitShows(moved));
}
