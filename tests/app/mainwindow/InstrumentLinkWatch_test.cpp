// The rules by which the window tells a lost instrument, on times the test gives.
#include "app/mainwindow/InstrumentLinkWatch.h"

#include <gtest/gtest.h>

namespace {

const rzHighTime kWall(1'700'000'000, 0.0);

rzHighTime WallAt(double seconds)
{
    return rzHighTime::AddSeconds(kWall, seconds);
}

} // namespace

// A run streaming, its link closing (or its silence rule reconnecting), attempts failing,
// and the sweeps coming back.
TEST(InstrumentLinkWatch, ALossIsToldOnceAndEndsWhenSweepsComeOverAnOpenLink)
{
    InstrumentLinkWatch watch;
    watch.Start(0.0, WallAt(0.0), 0);
    EXPECT_FALSE(watch.Observe(1.0, WallAt(1.0), true, 5).Any());
    // Quiet for a moment is not lost: only a closed link or a reconnect says so.
    EXPECT_FALSE(watch.Observe(5.0, WallAt(5.0), true, 5).Any());
    EXPECT_FALSE(watch.IsLost());

    InstrumentLinkWatch::Changes changes = watch.Observe(6.0, WallAt(6.0), false, 5);
    EXPECT_TRUE(changes.lost);
    EXPECT_TRUE(watch.IsLost());
    EXPECT_EQ(watch.GetLastDataTime(), WallAt(1.0));
    EXPECT_FALSE(watch.Observe(7.0, WallAt(7.0), false, 5).lost) << "told once";
    EXPECT_FALSE(watch.OnReconnectAttempt(7.5).Any());
    EXPECT_EQ(watch.GetAttempts(), 1);
    // Not answering after 30 s without data, once, whatever comes after.
    EXPECT_FALSE(watch.Observe(30.5, WallAt(30.5), false, 5).notAnswering);
    EXPECT_TRUE(watch.Observe(31.0, WallAt(31.0), false, 5).notAnswering);
    EXPECT_FALSE(watch.OnReconnectAttempt(41.0).notAnswering);
    EXPECT_FALSE(watch.Observe(42.0, WallAt(42.0), false, 5).notAnswering);
    // The port opens again but nothing came yet: still lost.
    EXPECT_FALSE(watch.Observe(43.0, WallAt(43.0), true, 5).Any());
    changes = watch.Observe(44.0, WallAt(44.0), true, 9);
    EXPECT_TRUE(changes.returned);
    EXPECT_FALSE(watch.IsLost());
    EXPECT_EQ(watch.GetAttempts(), 0);

    // A silence reconnect on an open link is a loss too, with its own notice later.
    EXPECT_TRUE(watch.OnReconnectAttempt(55.0).lost);
    EXPECT_TRUE(watch.Observe(74.0, WallAt(74.0), true, 9).notAnswering);
}

// With nothing running nothing reconnects: a closed link is shown, but no notice comes,
// and a watch stopped (disconnected) or restarted (a new run) forgets the loss.
TEST(InstrumentLinkWatch, AnIdleClosedLinkIsLostWithoutNoticeAndStartForgetsIt)
{
    InstrumentLinkWatch watch;
    EXPECT_FALSE(watch.Observe(1.0, WallAt(1.0), false, 0).Any()) << "not watching";
    watch.Start(0.0, WallAt(0.0), 0);
    EXPECT_TRUE(watch.Observe(1.0, WallAt(1.0), false, 0).lost);
    EXPECT_FALSE(watch.Observe(100.0, WallAt(100.0), false, 0).notAnswering);
    EXPECT_TRUE(
        watch.LossStatusText("/dev/ttyUSB0", false).Contains("the link to /dev/ttyUSB0 is closed"));
    watch.Start(101.0, WallAt(101.0), 0);
    EXPECT_FALSE(watch.IsLost());
    EXPECT_TRUE(watch.OnReconnectAttempt(102.0).lost);
    watch.Stop();
    EXPECT_FALSE(watch.IsLost());
    EXPECT_FALSE(watch.OnReconnectAttempt(103.0).Any());

    // A run stopped during a loss: the loss stays, its attempts are over, no notice comes.
    watch.Start(104.0, WallAt(104.0), 0);
    watch.OnReconnectAttempt(105.0);
    EXPECT_TRUE(watch.IsReconnecting());
    watch.EndReconnecting();
    EXPECT_TRUE(watch.IsLost());
    EXPECT_FALSE(watch.IsReconnecting());
    EXPECT_FALSE(watch.Observe(200.0, WallAt(200.0), false, 0).notAnswering);
}

TEST(InstrumentLinkWatch, TextsNameTheTimeThePortAndTheAttempt)
{
    InstrumentLinkWatch watch;
    watch.Start(0.0, WallAt(0.0), 0);
    watch.OnReconnectAttempt(10.0);
    watch.OnReconnectAttempt(20.0);
    watch.OnReconnectAttempt(30.0);
    const wxString since = InstrumentLinkWatch::ClockText(WallAt(0.0));
    EXPECT_EQ(since.length(), 8u);
    EXPECT_EQ(watch.LossStatusText("/dev/ttyUSB0", false),
              "No data from the instrument since " + since
                  + "; reconnecting to /dev/ttyUSB0 (attempt 3)");
    EXPECT_EQ(watch.DisconnectedStatusText("/dev/ttyUSB0"),
              "No data from the instrument since " + since + "; disconnected from /dev/ttyUSB0");
    watch.EndReconnecting();
    EXPECT_EQ(watch.ReconnectEndLogText("/dev/ttyUSB0"),
              "No longer reconnecting to /dev/ttyUSB0: the run stopped with no data since " + since
                  + " (3 reconnect attempts)");
    EXPECT_EQ(watch.LossStatusText("/dev/ttyUSB0", false),
              "No data from the instrument since " + since
                  + "; the link to /dev/ttyUSB0 is closed (Connect opens it again)");
    EXPECT_EQ(watch.LossStatusText("/dev/ttyUSB0", true),
              "No data from the instrument since " + since
                  + "; no longer reconnecting to /dev/ttyUSB0 (Connect tries it again)");
    EXPECT_EQ(watch.AttemptLogText("/dev/ttyUSB0", false, "No such file"),
              "Reconnect to /dev/ttyUSB0 (attempt 3) failed: No such file");
    EXPECT_FALSE(watch.NotAnsweringText("/dev/ttyUSB0", "").Contains("recording"));
    EXPECT_TRUE(watch.NotAnsweringText("/dev/ttyUSB0", "/data/rec1.fscv")
                    .Contains("/data/rec1.fscv is kept up to its last sweep"));
}
