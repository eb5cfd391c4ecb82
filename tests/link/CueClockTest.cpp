// The cue clock driven tick by tick: the local transport started, stopped and
// located by a fired cue's machine-control points, step-time following that
// fires the next cue, and who holds the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/CueEdits.h"
#include "edit/EditFixture.h"
#include "link/ClockRecorder.h"
#include "link/TimecodeSource.h"

namespace k7::test {
namespace {

// At 30 frames per second one second is 120 quarter-frames; the local transport
// moves 4 of them per tick.
constexpr Timecode Seconds(int s) { return s * 120; }

struct ClockFixture : EditFixture {
    ClockRecorder ClockViews; // the clock's own views, beside the edit views
    CueClock Clock;

    ClockFixture() : EditFixture({100, 200, 300}) {}

    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) LocalTransportTick(Ctx, ClockViews, Clock);
    }
};

TEST(CueClock, FiredCueRunsStopsAndLocatesTheTransport)
{
    struct Case {
        const char* What;
        uint8_t Flags;
        Timecode PlayTo;
        int Ticks;
        Timecode Shown;
        int32_t Rate;
    };
    // Play From 10 s, Locate To 5 s; the clock stands at 1 s before the fire.
    const Case cases[] = {
        {"nothing: the clock stands", 0, Seconds(12), 10, Seconds(1), 0},
        {"play from: runs on", McPlayFrom, Seconds(12), 100, Seconds(10) + 400, 4},
        {"play from and to: one tick before the stop", McPlayFrom | McPlayTo, Seconds(12), 59, Seconds(12) - 4, 4},
        {"play from and to: stops at play to", McPlayFrom | McPlayTo, Seconds(12), 60, Seconds(12), 0},
        {"play from and to: stays stopped", McPlayFrom | McPlayTo, Seconds(12), 80, Seconds(12), 0},
        {"stop point between ticks: first tick past it", McPlayFrom | McPlayTo, Seconds(12) + 2, 61, Seconds(12) + 4,
         0},
        {"play to alone runs from the current time", McPlayTo, Seconds(12), 330, Seconds(12), 0},
        {"play to and locate: jumps after the stop", McPlayFrom | McPlayTo | McLocateTo, Seconds(12), 60, Seconds(5),
         0},
        {"play to and locate: stays there", McPlayFrom | McPlayTo | McLocateTo, Seconds(12), 90, Seconds(5), 0},
        {"locate alone: jumps at once and stands", McLocateTo, Seconds(12), 10, Seconds(5), 0},
        {"play from and locate: locate wins", McPlayFrom | McLocateTo, Seconds(12), 10, Seconds(5), 0},
    };
    for (const Case& c : cases) {
        ClockFixture f;
        f.TheShow.ShownTimecode = Seconds(1);
        CueTiming& t = f.Cue(1).Timing;
        t.MachineControl = c.Flags;
        t.PlayFrom = Seconds(10);
        t.PlayTo = c.PlayTo;
        t.LocateTo = Seconds(5);
        CueFire(f.Ctx, 1, false);
        f.Ticks(c.Ticks);
        EXPECT_EQ(f.TheShow.ShownTimecode, c.Shown) << c.What;
        EXPECT_EQ(f.TheShow.TransportRate, c.Rate) << c.What;
        EXPECT_EQ(f.TheShow.TickClock, 4 * c.Ticks) << c.What;
    }
}

TEST(CueClock, StopPointIsUsedOnce)
{
    ClockFixture f;
    CueTiming& t = f.Cue(0).Timing;
    t.MachineControl = McPlayFrom | McPlayTo | McLocateTo;
    t.PlayFrom = Seconds(10);
    t.PlayTo = Seconds(11);
    t.LocateTo = Seconds(2);
    CueFire(f.Ctx, 0, false);
    f.Ticks(30);
    EXPECT_EQ(f.TheShow.ShownTimecode, Seconds(2));
    EXPECT_EQ(f.TheShow.Snapshots.StopAt, -1);
    EXPECT_EQ(f.TheShow.Snapshots.LocateAfterStop, -1);
    // Started by hand past the old stop point, the transport keeps running.
    f.TheShow.TransportRate = 4;
    f.Ticks(400);
    EXPECT_EQ(f.TheShow.ShownTimecode, Seconds(2) + 1600);
}

TEST(CueClock, DisplayIsToldOnlyWhenTheTimecodeMoves)
{
    ClockFixture f;
    f.Ticks(5);
    EXPECT_EQ(f.ClockViews.TimecodeChanges, 0);
    f.TheShow.TransportRate = 4;
    f.Ticks(5);
    EXPECT_EQ(f.ClockViews.TimecodeChanges, 5);
    EXPECT_EQ(f.TheShow.ShownTimecode, 20);
}

TEST(CueClock, StepTimeFiresTheNextCueUpToTheLast)
{
    ClockFixture f;
    for (int i = 0; i < 3; ++i) {
        f.Cue(i).Timing.UseStepTime = 1;
        f.Cue(i).Timing.StepDuration = 20; // five ticks
    }
    CueFire(f.Ctx, 0, false);
    EXPECT_EQ(f.TheShow.Snapshots.FollowDue, 20);

    f.Ticks(4);
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 0);
    EXPECT_EQ(f.ClockViews.StepBarRows, (std::vector<int>{1, 1, 1, 1}));
    f.Ticks(1);
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 1);
    EXPECT_EQ(f.TheShow.Snapshots.FollowDue, 40); // the fired cue's own step starts

    f.Ticks(5);
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 2);
    // The last cue's step runs out without firing anything.
    f.Ticks(5);
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 2);
    EXPECT_EQ(f.TheShow.Snapshots.FollowDue, -1);
    f.ClockViews.StepBarRows.clear();
    f.Ticks(20);
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 2);
    EXPECT_TRUE(f.ClockViews.StepBarRows.empty());
    // Cues fired by the clock are not sent to consoles.
    EXPECT_TRUE(f.Link.Sent.empty());
}

TEST(CueClock, StepOfACueWithoutStepTimeEndsTheFollow)
{
    ClockFixture f;
    f.Cue(0).Timing.UseStepTime = 1;
    f.Cue(0).Timing.StepDuration = 8;
    CueFire(f.Ctx, 0, false);
    f.Ticks(2);
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 1);
    EXPECT_EQ(f.TheShow.Snapshots.FollowDue, -1);
    f.Ticks(10);
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 1);
}

TEST(CueClock, NothingRunsOrFiresWhileMirroring)
{
    ClockFixture f;
    f.Cue(0).Timing.UseStepTime = 1;
    f.Cue(0).Timing.StepDuration = 8;
    f.Cue(0).Timing.MachineControl = McPlayFrom;
    f.Cue(0).Timing.PlayFrom = Seconds(3);
    CueFire(f.Ctx, 0, false);
    f.Link.MirroringOn = true;
    // The main timer no longer steps the clock.
    f.Ticks(10);
    EXPECT_EQ(f.TheShow.ShownTimecode, Seconds(3));
    EXPECT_EQ(f.TheShow.TickClock, 0);
    // A console's timecode does, but the editor leaves firing to the console.
    for (int i = 1; i <= 3; ++i) AdvanceTimecode(f.Ctx, f.ClockViews, f.Clock, 2, Seconds(3) + 4 * i);
    EXPECT_EQ(f.TheShow.ShownTimecode, Seconds(3) + 12);
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 0);
    EXPECT_EQ(f.TheShow.Snapshots.FollowDue, -1);
}

TEST(CueClock, FirstSourceHoldsTheClockUntilReleased)
{
    ClockFixture f;
    struct Step {
        int Source;
        Timecode T;
        Timecode Shown; // afterwards
        int Holder;
    };
    const Step steps[] = {
        {3, 100, 100, 3},
        {5, 900, 100, 3},  // a second console is ignored
        {-1, 104, 100, 3}, // so is the local transport
        {3, 108, 108, 3},
    };
    int ticks = 0;
    for (const Step& s : steps) {
        AdvanceTimecode(f.Ctx, f.ClockViews, f.Clock, s.Source, s.T);
        if (s.Source == f.Clock.TimecodeSource) ++ticks;
        EXPECT_EQ(f.TheShow.ShownTimecode, s.Shown) << "source " << s.Source;
        EXPECT_EQ(f.Clock.TimecodeSource, s.Holder) << "source " << s.Source;
    }
    EXPECT_EQ(f.TheShow.TickClock, 4 * ticks);

    ReleaseTimecodeSource(f.Clock, 5); // not the holder
    EXPECT_EQ(f.Clock.TimecodeSource, 3);
    ReleaseTimecodeSource(f.Clock, 3);
    EXPECT_EQ(f.Clock.TimecodeSource, -1);
    f.TheShow.TransportRate = 4;
    f.Ticks(1);
    EXPECT_EQ(f.TheShow.ShownTimecode, 112);
    AdvanceTimecode(f.Ctx, f.ClockViews, f.Clock, 5, 900);
    EXPECT_EQ(f.Clock.TimecodeSource, 5);
    EXPECT_EQ(f.TheShow.ShownTimecode, 900);
}

} // namespace
} // namespace k7::test
