// The time display and the time axis on real windows.
#include "widgets/wx_rzHighTimeAxis.h"
#include "widgets/wx_rzHighTimeDisplay.h"

#include "core/TextUtilities.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

using fscv::test::PumpEvents;
using fscv::test::ShowAndWait;

namespace {

// Start of the axis in the axis tests. The quarter second cancels out wherever this same value is
// also the reference, so the expected texts stay round.
const rzHighTime kTime(1700000000, 0.25);

// Counts the menus the display would pop up instead of running a popup loop.
class ObservedDisplay : public wx_rzHighTimeDisplay
{
public:
    using wx_rzHighTimeDisplay::wx_rzHighTimeDisplay;
    int popups = 0;

protected:
    void ShowRightClickMenu() override { ++popups; }
};

class ObservedAxis : public wx_rzHighTimeAxis
{
public:
    using wx_rzHighTimeAxis::wx_rzHighTimeAxis;
    int popups = 0;

protected:
    void ShowRightClickMenu() override { ++popups; }
};

// Delivers a mouse event straight to the window's handlers, without moving the real pointer. The
// position is in the window's own client coordinates.
void SendMouse(wxWindow* window, wxEventType type, int x = 3, int y = 4)
{
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetPosition(wxPoint(x, y));
    // A real press reports its button as held; a release does not, so the flag stays false there.
    if (type == wxEVT_RIGHT_DOWN)
        event.m_rightDown = true;
    // ProcessEvent runs the handlers before it returns, so the caller can check counters and texts
    // without pumping events.
    window->GetEventHandler()->ProcessEvent(event);
}

// Sends the full pair, because the display opens its menu on the release and only when a press
// came first.
void RightClick(wxWindow* window, int x = 3, int y = 4)
{
    SendMouse(window, wxEVT_RIGHT_DOWN, x, y);
    SendMouse(window, wxEVT_RIGHT_UP, x, y);
}

// Sends only the command. Unlike a real click it does not toggle a check item, so tests of the DST
// item set its check state first.
void ChooseMenu(wxWindow* window, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// Holds a frame with one panel and a vertical sizer. The widgets under test are children of the
// panel and go with the frame, so tests never delete them.
class TimeWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "time");
        host = new wxPanel(frame, wxID_ANY);
        sizer = new wxBoxSizer(wxVERTICAL);
        host->SetSizer(sizer);
        // Mouse events do not climb to the parent window by themselves in wxWidgets. A release
        // counted here was therefore aimed at the panel or handed on by the widget under test.
        host->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& event) {
            ++parentRightUps;
            lastSource = event.GetEventObject();
        });
    }
    // Called after the widgets are in the sizer, so that they are laid out at this size and their
    // positions can be compared.
    void Show()
    {
        frame->SetClientSize(700, 120);
        ASSERT_TRUE(ShowAndWait(frame));
    }
    void TearDown() override
    {
        // A top-level window is deleted later, from the event loop. Pumping events here completes
        // that before the next test builds its own frame.
        frame->Destroy();
        PumpEvents();
    }

    wxFrame* frame = nullptr;
    wxPanel* host = nullptr;
    wxBoxSizer* sizer = nullptr;
    int parentRightUps = 0;
    // Event object of the last release that reached the panel; it tells whether a widget put
    // itself in as the source.
    wxObject* lastSource = nullptr;
};

// The time is 3 days plus 3723 seconds, which is 1 hour, 2 minutes and 3 seconds, and a half. With
// the zero reference this reads 03:01:02:03.500.
TEST_F(TimeWidgetTest, NewDisplayShowsDaysSinceItsZeroReference)
{
    auto* display =
        new wx_rzHighTimeDisplay(host, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                 "panel", rzHighTime(3 * 86400 + 3723, 0.5));
    sizer->Add(display);
    Show();
    EXPECT_EQ(display->GetName(), "panel");
    EXPECT_EQ(display->GetDisplayMode(), RZ_TIME_DAYS);
    EXPECT_EQ(display->GetText(), "03:01:02:03.500");
    EXPECT_TRUE(display->GetRightClickMenu()->IsChecked(HighTimeModeMenuId(RZ_TIME_DAYS)));
    EXPECT_EQ(display->GetFormat(), "%x %X");
    EXPECT_EQ(display->GetDST(), IsLocalDaylightSavingNow());
    EXPECT_TRUE(display->GetDstMenuItem()->IsChecked() == display->GetDST());

    // The reference is now half a second after the time. The difference is negative, and the sign
    // stands once, before the days.
    display->SetReferenceTime(rzHighTime(3 * 86400 + 3724, 0.0));
    EXPECT_EQ(display->GetText(), "-00:00:00:00.500");
    display->SetTime(rzHighTime(3 * 86400 + 3724, 0.0));
    EXPECT_EQ(display->GetText(), "00:00:00:00.000");
    // Time and reference are equal here, yet the stamp is not zero: this mode shows the time
    // itself, 259200 + 3724 = 262924 seconds.
    display->SetDisplayMode(RZ_TIME_STAMP);
    EXPECT_EQ(display->GetText(), "262924.000");
    EXPECT_TRUE(display->GetRightClickMenu()->IsChecked(HighTimeModeMenuId(RZ_TIME_STAMP)));
    // A number that is no mode leaves the current mode in place.
    display->SetDisplayMode(42);
    EXPECT_EQ(display->GetDisplayMode(), RZ_TIME_STAMP);
}

TEST_F(TimeWidgetTest, MenuHoldsTheModesTheZonesAndDst)
{
    auto* display = new wx_rzHighTimeDisplay(host);
    sizer->Add(display);
    wxMenu* menu = display->GetRightClickMenu();
    const char* labels[] = {"Time Stamp", "GMT",     "Local", "Time Zone", "Milliseconds",
                            "Seconds",    "Minutes", "Hours", "Days"};
    // The mode items have the ids 1 to 9 in label order, so the label index is the id less one.
    for (int id = 1; id <= 9; ++id) {
        wxMenuItem* item = menu->FindItem(id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetItemLabelText(), labels[id - 1]);
        EXPECT_EQ(item->GetKind(), wxITEM_RADIO);
    }
    EXPECT_EQ(menu->FindItem(4)->GetHelp(), "Formmated for selected time zone");
    EXPECT_EQ(menu->FindItem(7)->GetHelp(), "Minitues since some time.");
    EXPECT_EQ(menu->GetMenuItemCount(), 11u);
    // Positions count from zero, so 10 is the last of the 11 items. The label "Time Zone" also
    // belongs to mode item 4, so the submenu is fetched by position.
    wxMenuItem* zoneItem = menu->FindItemByPosition(10);
    EXPECT_EQ(zoneItem->GetItemLabelText(), "Time Zone");
    EXPECT_EQ(zoneItem->GetHelp(), "Select a specific timezone");
    wxMenu* zones = zoneItem->GetSubMenu();
    ASSERT_EQ(zones, display->GetZoneMenu());
    EXPECT_EQ(zones->GetMenuItemCount(), 27u);
    // The zone ids run from 13 for -12 to 37 for +12, one for each hour, which puts zone 0 at 25.
    EXPECT_EQ(zones->FindItem(13)->GetItemLabelText(), "-12");
    EXPECT_EQ(zones->FindItem(37)->GetItemLabelText(), "12");
    EXPECT_EQ(zones->FindItem(10)->GetItemLabelText(), "DST");
    EXPECT_EQ(zones->FindItem(10)->GetHelp(), "Whether the region is in daylight savings or now.");
    const int localZone = GetLocalStandardTimeOffsetHours();
    // Some regions lie beyond +12 hours, and the menu has no item for them that could be checked.
    if (localZone >= -12 && localZone <= 12) {
        EXPECT_TRUE(zones->IsChecked(HighTimeZoneMenuId(localZone)));
    }
}

TEST_F(TimeWidgetTest, ZoneSettingsAndZoneMenu)
{
    auto* display = new wx_rzHighTimeDisplay(host);
    sizer->Add(display);
    display->SetFormat("%H:%M");
    // Noon GMT on the first day of the epoch, so each expected hour below is 12 plus the zone,
    // plus one with DST.
    display->SetTime(rzHighTime(12 * 3600, 0.0));
    // On a single display, setting the zone also switches the mode to the zone mode.
    display->SetTimeZone(2, false);
    EXPECT_EQ(display->GetDisplayMode(), RZ_TIME_ZONE);
    EXPECT_EQ(display->GetText(), "14:00");
    EXPECT_TRUE(display->GetZoneMenu()->IsChecked(HighTimeZoneMenuId(2)));

    // Out of range: nothing changes.
    display->SetDisplayMode(RZ_TIME_DAYS);
    const wxString days = display->GetText();
    // The zone and its flag are refused together: DST stays off although true was passed.
    display->SetTimeZone(13, true);
    EXPECT_EQ(display->GetDisplayMode(), RZ_TIME_DAYS);
    EXPECT_EQ(display->GetTimeZone(), 2);
    EXPECT_FALSE(display->GetDST());
    EXPECT_EQ(display->GetText(), days);

    // "Time Zone" re-applies the stored zone and flag.
    ChooseMenu(display, 4);
    EXPECT_EQ(display->GetDisplayMode(), RZ_TIME_ZONE);
    EXPECT_EQ(display->GetText(), "14:00");

    // A zone item sets the zone; 38 lies beyond the items and is ignored.
    ChooseMenu(display, HighTimeZoneMenuId(-3));
    // 12 - 3 = 9, with the DST flag still off from the earlier call.
    EXPECT_EQ(display->GetText(), "09:00");
    ChooseMenu(display, 38);
    EXPECT_EQ(display->GetTimeZone(), -3);

    // DST from the check state of its item.
    display->GetDstMenuItem()->Check(true);
    ChooseMenu(display, RZ_TIME_MENU_DST);
    EXPECT_TRUE(display->GetDST());
    // DST adds one hour to the 09:00 of zone -3.
    EXPECT_EQ(display->GetText(), "10:00");

    ChooseMenu(display, 6);
    EXPECT_EQ(display->GetDisplayMode(), RZ_TIME_SECONDS);

    // The text is shown as it is: an ampersand is no mnemonic.
    display->SetFormat("%H & %M");
    // The display is in seconds mode at this point; this call brings back the zone mode, in which
    // the format counts, and turns DST off.
    display->SetTimeZone(0, false);
    EXPECT_EQ(display->GetText(), "12 & 00");
}

TEST_F(TimeWidgetTest, RightClickPopsTheMenuOnlyAfterAPress)
{
    auto* display = new ObservedDisplay(host);
    sizer->Add(display);
    Show();
    // A release alone can come from a press made in another window, so it must not open the menu.
    SendMouse(display, wxEVT_RIGHT_UP);
    EXPECT_EQ(display->popups, 0);
    RightClick(display, 5, 6);
    EXPECT_EQ(display->popups, 1);
    EXPECT_EQ(display->GetClickX(), 5);
    EXPECT_EQ(display->GetClickY(), 6);
    // On the text as well, with the position taken in the display.
    RightClick(display->GetTextControl(), 1, 1);
    EXPECT_EQ(display->popups, 2);
    // The click was at x = 1 in the text control, so the display has to add the control's own
    // offset.
    EXPECT_EQ(display->GetClickX(), display->GetTextControl()->GetPosition().x + 1);
    EXPECT_EQ(parentRightUps, 0);
}

// With its menu off, the display passes a click on. The last click lands on the text control, yet
// the panel sees the display as the source, so the inner control stays hidden from the parent.
TEST_F(TimeWidgetTest, DisabledPopupHandsTheClickToTheParent)
{
    auto* display = new ObservedDisplay(host);
    sizer->Add(display);
    Show();
    display->EnablePopupMenu(false);
    RightClick(display);
    RightClick(display->GetTextControl());
    EXPECT_EQ(display->popups, 0);
    EXPECT_EQ(parentRightUps, 2);
    EXPECT_EQ(lastSource, display);
}

// Adds an axis that spans 90 seconds from kTime. Each test calls Build itself, and the two display
// pointers are only borrowed from the axis.
class AxisTest : public TimeWidgetTest
{
protected:
    void Build()
    {
        axis = new ObservedAxis(host, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                "axis", kTime, rzHighTime::AddSeconds(kTime, 90));
        // wxEXPAND gives the axis the full width of the panel, which the check of the end
        // display's right edge relies on.
        sizer->Add(axis, 0, wxEXPAND);
        Show();
        start = axis->GetStartDisplay();
        end = axis->GetEndDisplay();
    }
    ObservedAxis* axis = nullptr;
    wx_rzHighTimeDisplay* start = nullptr;
    wx_rzHighTimeDisplay* end = nullptr;
};

TEST_F(AxisTest, ShowsStartLeftAndEndRightInDays)
{
    Build();
    EXPECT_EQ(start->GetDisplayMode(), RZ_TIME_DAYS);
    EXPECT_EQ(end->GetDisplayMode(), RZ_TIME_DAYS);
    EXPECT_TRUE(axis->GetRightClickMenu()->IsChecked(9));
    // The displays' own menus are off, so that their right clicks are handed to the axis.
    EXPECT_FALSE(start->IsPopupMenuEnabled());
    EXPECT_LT(start->GetPosition().x, axis->GetStretchPanel()->GetPosition().x);
    EXPECT_LT(axis->GetStretchPanel()->GetPosition().x, end->GetPosition().x);
    // Leaves 40 pixels for borders between the end display and the right edge of the axis.
    EXPECT_GT(end->GetRect().GetRight(), axis->GetClientSize().x - 40);
    EXPECT_EQ(axis->GetDstMenuItem()->IsChecked(), IsLocalDaylightSavingNow());

    axis->SetReferenceTime(kTime);
    axis->ShowSeconds();
    EXPECT_EQ(start->GetText(), "0.000");
    EXPECT_EQ(end->GetText(), "90.000");
    axis->SetTimes(rzHighTime::AddSeconds(kTime, 1), rzHighTime::AddSeconds(kTime, 2.5));
    EXPECT_EQ(start->GetText(), "1.000");
    EXPECT_EQ(end->GetText(), "2.500");
    // Sets the end alone; SetTimes above replaces both.
    axis->SetEndTime(rzHighTime::AddSeconds(kTime, 3));
    EXPECT_EQ(end->GetText(), "3.000");
}

// The two displays are put in different modes first. The axis must pass the zone to both without
// the mode switch that SetTimeZone makes on a single display.
TEST_F(AxisTest, TimeZoneKeepsTheDisplayModes)
{
    Build();
    start->SetFormat("%H:%M");
    end->SetFormat("%H:%M");
    const wxString endBefore = end->GetText();
    start->SetDisplayMode(RZ_TIME_ZONE);
    axis->SetDST(false);
    // Gives a known base: kTime is 22:13 in zone 0 and 03:13 in zone 5, so the start text has to
    // change.
    axis->SetTimeZone(0);
    const wxString startBefore = start->GetText();
    axis->SetTimeZone(5);
    EXPECT_EQ(start->GetDisplayMode(), RZ_TIME_ZONE);
    EXPECT_EQ(end->GetDisplayMode(), RZ_TIME_DAYS);
    EXPECT_NE(start->GetText(), startBefore);
    // Days since the reference do not depend on the zone.
    EXPECT_EQ(end->GetText(), endBefore);
    EXPECT_EQ(end->GetTimeZone(), 5);
    EXPECT_TRUE(axis->GetZoneMenu()->IsChecked(HighTimeZoneMenuId(5)));
    // The menu of a display follows the zone too, even though its popup is off.
    EXPECT_TRUE(end->GetZoneMenu()->IsChecked(HighTimeZoneMenuId(5)));

    // From the axis's zone menu; the item beyond +12 is ignored.
    ChooseMenu(axis, HighTimeZoneMenuId(-7));
    EXPECT_EQ(start->GetTimeZone(), -7);
    ChooseMenu(axis, 38);
    EXPECT_EQ(start->GetTimeZone(), -7);

    axis->GetDstMenuItem()->Check(true);
    ChooseMenu(axis, RZ_TIME_MENU_DST);
    EXPECT_TRUE(start->GetDST());
    EXPECT_TRUE(end->GetDST());
    EXPECT_TRUE(end->GetDstMenuItem()->IsChecked());
}

TEST_F(AxisTest, MenuChoiceSetsBothDisplaysAndChecksTheAxisMenu)
{
    Build();
    axis->SetReferenceTime(kTime);
    ChooseMenu(axis, 6);
    EXPECT_EQ(start->GetDisplayMode(), RZ_TIME_SECONDS);
    EXPECT_EQ(end->GetDisplayMode(), RZ_TIME_SECONDS);
    EXPECT_EQ(end->GetText(), "90.000");
    EXPECT_TRUE(axis->GetRightClickMenu()->IsChecked(6));

    // "Time Zone" switches the mode without touching the zone.
    axis->SetTimeZone(3);
    ChooseMenu(axis, 4);
    EXPECT_EQ(start->GetDisplayMode(), RZ_TIME_ZONE);
    EXPECT_EQ(start->GetTimeZone(), 3);
    EXPECT_TRUE(axis->GetRightClickMenu()->IsChecked(4));

    using Show = void (*)(wx_rzHighTimeAxis*);
    // The order of this table matters: entry n must select mode n, since the loop below uses the
    // index as the expected mode.
    const Show shows[] = {[](wx_rzHighTimeAxis* a) { a->ShowTimeStamp(); },
                          [](wx_rzHighTimeAxis* a) { a->ShowGMT(); },
                          [](wx_rzHighTimeAxis* a) { a->ShowLocal(); },
                          [](wx_rzHighTimeAxis* a) { a->ShowTimeZone(); },
                          [](wx_rzHighTimeAxis* a) { a->ShowMilliseconds(); },
                          [](wx_rzHighTimeAxis* a) { a->ShowSeconds(); },
                          [](wx_rzHighTimeAxis* a) { a->ShowMinutes(); },
                          [](wx_rzHighTimeAxis* a) { a->ShowHours(); },
                          [](wx_rzHighTimeAxis* a) { a->ShowDays(); }};
    for (int mode = 0; mode < 9; ++mode) {
        shows[mode](axis);
        EXPECT_EQ(start->GetDisplayMode(), mode);
        EXPECT_EQ(end->GetDisplayMode(), mode);
        // Menu ids start at 1 and modes at 0.
        EXPECT_TRUE(axis->GetRightClickMenu()->IsChecked(mode + 1));
    }
}

TEST_F(AxisTest, RightClickOnAnyPartOpensTheAxisMenu)
{
    Build();
    RightClick(end, 3, 4);
    EXPECT_EQ(axis->popups, 1);
    // The click position is the axis's, not the display's.
    EXPECT_EQ(axis->GetClickX(), end->GetPosition().x + 3);
    EXPECT_EQ(axis->GetClickY(), end->GetPosition().y + 4);
    RightClick(end->GetTextControl());
    RightClick(start);
    RightClick(axis->GetStretchPanel());
    RightClick(axis);
    // One popup for each of the five clicks: the end display, its text, the start display, the
    // stretch panel and the axis itself.
    EXPECT_EQ(axis->popups, 5);
    // The release clears the display's pressed state even when the axis opens the menu, so a later
    // lone release cannot count as a click.
    EXPECT_FALSE(end->IsRightClickArmed());
    EXPECT_EQ(parentRightUps, 0);

    axis->EnablePopupMenu(false);
    RightClick(end);
    EXPECT_EQ(axis->popups, 5);
    // With both menus off, the click climbs from the display through the axis to the panel, and
    // the axis is the source the panel sees.
    EXPECT_EQ(parentRightUps, 1);
    EXPECT_EQ(lastSource, axis);
}

} // namespace
