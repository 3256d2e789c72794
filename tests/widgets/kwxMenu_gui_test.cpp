#include "widgets/kwxMenu.h"

#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

namespace {

// A concrete menu with a number of plain items that records the offsets it handles.
class CountingMenu : public kwxMenu
{
public:
    explicit CountingMenu(int items) : m_items(items) { Rebase(0); }

    void SetIdBase(int base) override
    {
        m_idBase = base;
        for (int i = 0; i < m_items; ++i)
            Append(base + i, wxString::Format("Item %d", i));
        m_ownIdEnd = base + m_items;
    }
    void OnMenuCommand(wxCommandEvent& event) override
    {
        offsets.push_back(event.GetId() - GetIdBase());
    }

    std::vector<int> offsets;

private:
    int m_items;
};

// What wxGTK does when an item is activated: the menu that holds the item gets it first.
bool ActivateAsToolkit(wxMenu& top, int id)
{
    wxMenu* holder = nullptr;
    if (top.FindItem(id, &holder) == nullptr || holder == nullptr)
        return false;
    return holder->SendEvent(id);
}

// Delivery straight to the top menu's handler (how other ports route popup commands).
bool DeliverToTop(wxMenu& top, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    return top.ProcessEvent(event);
}

void ExpectBlock(const kwxMenu& menu, int base, int ownEnd, int next)
{
    EXPECT_EQ(menu.GetIdBase(), base);
    EXPECT_EQ(menu.GetOwnIdEnd(), ownEnd);
    EXPECT_EQ(menu.GetNextId(), next);
}

// A menu that keeps one of its own items in a plain (non-kwxMenu) sub-menu, as
// concrete menus may do to group entries.
class MenuWithPlainGroup : public kwxMenu
{
public:
    MenuWithPlainGroup() { Rebase(0); }
    ~MenuWithPlainGroup() override { DropGroup(); }

    void SetIdBase(int base) override
    {
        m_idBase = base;
        Append(base, "Own");
        auto* group = new wxMenu;
        group->Append(base + 1, "Grouped");
        m_group = AppendSubMenu(group, "Group");
        m_ownIdEnd = base + 2;
    }
    void OnMenuCommand(wxCommandEvent& event) override
    {
        offsets.push_back(event.GetId() - GetIdBase());
    }
    void Clear() override
    {
        kwxMenu::Clear();
        DropGroup();
    }

    std::vector<int> offsets;

private:
    // The group's entry has an automatic id, outside the block bookkeeping.
    void DropGroup()
    {
        if (m_group != nullptr)
            Destroy(m_group);
        m_group = nullptr;
    }
    wxMenuItem* m_group = nullptr;
};

class HostWithTwo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.AddSubMenu(&zoom, "Zoom");
        host.AddSubMenu(&autoscale, "AutoScale");
    }
    void TearDown() override
    {
        host.RemoveSubMenu(&zoom);
        host.RemoveSubMenu(&autoscale);
    }
    CountingMenu zoom{19};
    CountingMenu autoscale{4};
    kwxBlankMenu host;
};

} // namespace

TEST(KwxMenu, FreshBlankMenuHasAnEmptyBlockAtZero)
{
    kwxBlankMenu menu;
    ExpectBlock(menu, 0, 0, 0);
    EXPECT_EQ(menu.GetMenuItemCount(), 0u);
    EXPECT_TRUE(menu.IsKindOf(wxCLASSINFO(kwxMenu)));
}

TEST_F(HostWithTwo, SubMenusTakeConsecutiveBlocks)
{
    ExpectBlock(zoom, 0, 19, 19);
    ExpectBlock(autoscale, 19, 23, 23);
    ExpectBlock(host, 0, 0, 23);
    ASSERT_EQ(host.GetMenuItemCount(), 2u);
    EXPECT_EQ(host.FindItemByPosition(0)->GetItemLabelText(), "Zoom");
    EXPECT_EQ(host.FindItemByPosition(1)->GetItemLabelText(), "AutoScale");
    EXPECT_EQ(zoom.GetHost(), &host);
}

TEST_F(HostWithTwo, CommandsReachTheOwningMenuWithTheirOffset)
{
    struct Case
    {
        int id;
        CountingMenu* owner;
        int offset;
    };
    const Case cases[] = {{0, &zoom, 0},
                          {18, &zoom, 18},
                          {19, &autoscale, 0},
                          {20, &autoscale, 1},
                          {22, &autoscale, 3}};
    for (const Case& c : cases) {
        for (auto deliver : {&ActivateAsToolkit, &DeliverToTop}) {
            zoom.offsets.clear();
            autoscale.offsets.clear();
            EXPECT_TRUE(deliver(host, c.id)) << "id " << c.id;
            CountingMenu* other = c.owner == &zoom ? &autoscale : &zoom;
            EXPECT_EQ(c.owner->offsets, std::vector<int>{c.offset}) << "id " << c.id;
            EXPECT_TRUE(other->offsets.empty()) << "id " << c.id;
        }
    }
}

// The owner's own entry right after the block (a "Save JPG" item at the next id) must
// reach the window: the block ends before the next id and unowned ids are skipped.
TEST_F(HostWithTwo, EntryAtTheNextIdReachesTheWindow)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "menu owner");
    std::vector<int> windowIds;
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { windowIds.push_back(e.GetId()); });
    host.Append(23, "Save JPG");
    host.SetInvokingWindow(frame);

    EXPECT_FALSE(DeliverToTop(host, 23));
    host.SendEvent(23);
    host.SendEvent(20);
    EXPECT_EQ(windowIds, std::vector<int>{23});
    EXPECT_EQ(autoscale.offsets, std::vector<int>{1});

    host.SetInvokingWindow(nullptr);
    frame->Destroy();
    fscv::test::PumpEvents();
}

TEST(KwxMenu, RebasePlacesSiblingsAfterNestedBlocks)
{
    CountingMenu outer(3), inner(2), sibling(4);
    kwxBlankMenu host;
    outer.AddSubMenu(&inner, "Inner");
    host.AddSubMenu(&outer, "Outer");
    host.AddSubMenu(&sibling, "Sibling");
    ExpectBlock(outer, 0, 3, 5);
    ExpectBlock(inner, 3, 5, 5);
    ExpectBlock(sibling, 5, 9, 9);

    host.Rebase(100);
    ExpectBlock(host, 100, 100, 109);
    ExpectBlock(outer, 100, 103, 105);
    ExpectBlock(inner, 103, 105, 105);
    ExpectBlock(sibling, 105, 109, 109);

    // Every id is held by exactly one item, and each command still finds its menu,
    // also when delivered to the host after the rebase.
    struct Case
    {
        int id;
        CountingMenu* owner;
        int offset;
    };
    const Case cases[] = {{100, &outer, 0}, {102, &outer, 2},   {103, &inner, 0},
                          {104, &inner, 1}, {105, &sibling, 0}, {108, &sibling, 3}};
    for (const Case& c : cases) {
        for (auto deliver : {&ActivateAsToolkit, &DeliverToTop}) {
            outer.offsets.clear();
            inner.offsets.clear();
            sibling.offsets.clear();
            EXPECT_TRUE(deliver(host, c.id)) << "id " << c.id;
            EXPECT_EQ(c.owner->offsets, std::vector<int>{c.offset}) << "id " << c.id;
            EXPECT_EQ(outer.offsets.size() + inner.offsets.size() + sibling.offsets.size(), 1u);
        }
    }
    host.RemoveSubMenu(&outer);
    host.RemoveSubMenu(&sibling);
    outer.RemoveSubMenu(&inner);
}

TEST_F(HostWithTwo, RemovingTheFirstKeepsTheSecondUntilARebase)
{
    host.RemoveSubMenu(&zoom);
    EXPECT_EQ(host.GetSubMenuCount(), 1u);
    EXPECT_EQ(host.GetMenuItemCount(), 1u);
    EXPECT_EQ(zoom.GetHost(), nullptr);
    EXPECT_EQ(zoom.GetParent(), nullptr);
    ExpectBlock(host, 0, 0, 23);
    ExpectBlock(autoscale, 19, 23, 23);
    EXPECT_TRUE(DeliverToTop(host, 20));
    EXPECT_EQ(autoscale.offsets, std::vector<int>{1});
    // The removed menu's ids no longer reach it through the host.
    EXPECT_FALSE(DeliverToTop(host, 5));
    EXPECT_TRUE(zoom.offsets.empty());
    // The removed menu is intact and can be hosted again.
    EXPECT_EQ(zoom.GetMenuItemCount(), 19u);

    host.Rebase(0);
    ExpectBlock(autoscale, 0, 4, 4);
    ExpectBlock(host, 0, 0, 4);
}

TEST_F(HostWithTwo, ClearKeepsTheRecordsForAppendSubMenus)
{
    host.Clear();
    ExpectBlock(host, 0, 0, 0);
    EXPECT_EQ(host.GetMenuItemCount(), 0u);
    ASSERT_EQ(host.GetSubMenuCount(), 2u);
    EXPECT_EQ(host.GetSubMenuInfo(0)->item, nullptr);
    // The sub-menus themselves survive the clear with their items.
    EXPECT_EQ(zoom.GetMenuItemCount(), 19u);

    host.AppendSubMenus();
    ASSERT_EQ(host.GetMenuItemCount(), 2u);
    EXPECT_EQ(host.FindItemByPosition(0)->GetItemLabelText(), "Zoom");
    EXPECT_EQ(host.FindItemByPosition(1)->GetItemLabelText(), "AutoScale");
    EXPECT_EQ(host.FindItemByPosition(1)->GetSubMenu(), &autoscale);
    ExpectBlock(zoom, 0, 19, 19);
    ExpectBlock(autoscale, 19, 23, 23);
    EXPECT_TRUE(ActivateAsToolkit(host, 21));
    EXPECT_EQ(autoscale.offsets, std::vector<int>{2});
}

TEST(KwxMenu, NullAndSelfSubMenusAreIgnored)
{
    kwxBlankMenu host;
    host.AddSubMenu(nullptr, "none");
    host.AddSubMenu(&host, "self");
    host.RemoveSubMenu(nullptr);
    EXPECT_EQ(host.GetSubMenuCount(), 0u);
    EXPECT_EQ(host.GetMenuItemCount(), 0u);
}

// Run under ASan: either deletion order must leave no dangling pointer behind.
TEST(KwxMenu, DestroyingAHostLeavesItsSubMenusAlive)
{
    auto zoom = std::make_unique<CountingMenu>(19);
    {
        kwxBlankMenu host;
        host.AddSubMenu(zoom.get(), "Zoom");
    }
    EXPECT_EQ(zoom->GetHost(), nullptr);
    EXPECT_EQ(zoom->GetMenuItemCount(), 19u);
    kwxBlankMenu next;
    next.AddSubMenu(zoom.get(), "Zoom");
    EXPECT_TRUE(ActivateAsToolkit(next, 7));
    EXPECT_EQ(zoom->offsets, std::vector<int>{7});
    next.RemoveSubMenu(zoom.get());
}

TEST(KwxMenu, DestroyingAHostedSubMenuTakesItOutOfItsHost)
{
    kwxBlankMenu host;
    auto zoom = std::make_unique<CountingMenu>(19);
    CountingMenu autoscale(4);
    host.AddSubMenu(zoom.get(), "Zoom");
    host.AddSubMenu(&autoscale, "AutoScale");
    zoom.reset();
    EXPECT_EQ(host.GetSubMenuCount(), 1u);
    EXPECT_EQ(host.GetMenuItemCount(), 1u);
    EXPECT_FALSE(DeliverToTop(host, 3));
    EXPECT_TRUE(DeliverToTop(host, 19));
    EXPECT_EQ(autoscale.offsets, std::vector<int>{0});
    host.Rebase(0);
    ExpectBlock(autoscale, 0, 4, 4);
    host.RemoveSubMenu(&autoscale);
}

TEST(KwxMenu, MovingASubMenuToAnotherHost)
{
    CountingMenu zoom(3);
    kwxBlankMenu first, second;
    first.AddSubMenu(&zoom, "Zoom");
    second.AddSubMenu(&zoom, "Zoom");
    EXPECT_EQ(first.GetSubMenuCount(), 0u);
    EXPECT_EQ(first.GetMenuItemCount(), 0u);
    EXPECT_EQ(zoom.GetHost(), &second);
    EXPECT_TRUE(DeliverToTop(second, 2));
    EXPECT_EQ(zoom.offsets, std::vector<int>{2});
    second.RemoveSubMenu(&zoom);
}

// Ids held by a plain wxMenu inside a block: the holder is not a kwxMenu, and a
// command of such an item still reaches the kwxMenu that owns the id.
TEST(KwxMenu, ItemsInAPlainNestedMenuReachTheirOwner)
{
    MenuWithPlainGroup grouped;
    CountingMenu after(2);
    kwxBlankMenu host;
    host.AddSubMenu(&grouped, "Grouped");
    host.AddSubMenu(&after, "After");
    ExpectBlock(grouped, 0, 2, 2);
    ExpectBlock(after, 2, 4, 4);
    for (auto deliver : {&ActivateAsToolkit, &DeliverToTop}) {
        grouped.offsets.clear();
        EXPECT_TRUE(deliver(host, 1));
        EXPECT_EQ(grouped.offsets, std::vector<int>{1});
    }
    host.Rebase(10);
    ExpectBlock(grouped, 10, 12, 12);
    ExpectBlock(after, 12, 14, 14);
    grouped.offsets.clear();
    EXPECT_TRUE(DeliverToTop(host, 11));
    EXPECT_EQ(grouped.offsets, std::vector<int>{1});
    host.RemoveSubMenu(&grouped);
    host.RemoveSubMenu(&after);
}
