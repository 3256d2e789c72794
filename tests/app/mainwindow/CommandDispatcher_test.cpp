/*
 * Checks how command ids are tied to actions: single ids and ranges, what an id without a route
 * reports, and the availability check that a route may carry. Plain numbers serve as ids and no
 * window is needed. The last test lets the program end in child processes, so the dispatcher in
 * the test itself lives on.
 */
#include "app/mainwindow/CommandDispatcher.h"

#include <gtest/gtest.h>
#include <wx/event.h>

TEST(CommandDispatcher, RoutesEachIdToItsActionAndReportsUnroutedIds)
{
    CommandDispatcher dispatcher;
    std::vector<int> seen;
    dispatcher.Route(56, [&](wxCommandEvent& e) { seen.push_back(e.GetId()); });
    dispatcher.RouteRange(87, 89, [&](wxCommandEvent& e) { seen.push_back(e.GetId()); });

    EXPECT_TRUE(dispatcher.Dispatch(56));
    EXPECT_TRUE(dispatcher.Dispatch(88));
    EXPECT_FALSE(dispatcher.Dispatch(57));
    EXPECT_EQ(seen, (std::vector<int>{56, 88}));
    EXPECT_FALSE(dispatcher.IsRouted(57));
    EXPECT_FALSE(dispatcher.IsEnabled(57));
    EXPECT_EQ(dispatcher.RoutedIds(), (std::vector<int>{56, 87, 88, 89}));

    // A range is routed id by id, so one can be taken out of its middle.
    dispatcher.Unroute(88);
    EXPECT_FALSE(dispatcher.Dispatch(88));
}

TEST(CommandDispatcher, EnabledCheckDecidesAvailabilityButNotRouting)
{
    CommandDispatcher dispatcher;
    bool connected = false;
    // The check runs on each question, so a change of the flag shows at once, without a new route.
    dispatcher.Route(
        71, [](wxCommandEvent&) {}, [&] { return connected; });
    EXPECT_TRUE(dispatcher.IsRouted(71));
    EXPECT_FALSE(dispatcher.IsEnabled(71));
    connected = true;
    EXPECT_TRUE(dispatcher.IsEnabled(71));
}

// A second route would silently take the first one's place: the program stops at once,
// naming the id, also for an id that a range routed. Once unrouted an id takes a route.
TEST(CommandDispatcherDeathTest, SecondRouteForAnIdEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CommandDispatcher dispatcher;
    dispatcher.Route(60, [](wxCommandEvent&) {});
    dispatcher.RouteRange(87, 89, [](wxCommandEvent&) {});
    EXPECT_DEATH(dispatcher.Route(60, [](wxCommandEvent&) {}), "command 60 is routed twice");
    // Only the last id of 80 .. 87 is taken already; one overlap is enough.
    EXPECT_DEATH(dispatcher.RouteRange(80, 87, [](wxCommandEvent&) {}),
                 "command 87 is routed twice");
    dispatcher.Unroute(60);
    bool ran = false;
    dispatcher.Route(60, [&](wxCommandEvent&) { ran = true; });
    EXPECT_TRUE(dispatcher.Dispatch(60));
    EXPECT_TRUE(ran);
}
