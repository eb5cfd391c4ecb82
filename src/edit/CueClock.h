// The cue clock: one running timecode and the step timing of the cue list.
//
// While the editor mirrors a console, that console's timecode messages step the
// clock; otherwise the main timer steps it every 40 ms as a local transport that
// moves `ShownTimecode` by `TransportRate` quarter-frames per tick. Firing a cue
// (RecallCue) sets where the transport starts, stops and locates to, and when
// the next cue fires by itself (its step time); this unit carries those out.
//
// The clock's values live in the show (`ShownTimecode`, `TransportRate`,
// `TickClock`, and the cue store's `FollowDue`, `StopAt`, `LocateAfterStop`);
// only the connection that holds the clock is link state (link/TimecodeSource.h).
#pragma once

#include "edit/EditContext.h"
#include "show/Timecode.h"

namespace k7 {

// What the clock redraws while it runs.
class ClockViews {
public:
    virtual ~ClockViews() = default;
    // `ShownTimecode` changed: the machine control window brings its display up to date.
    virtual void TimecodeChanged() = 0;
    // A step is running: the cue list redraws the step bar in cell (column 1, row).
    virtual void StepBarChanged(int row) = 0;
};

// A clock nobody watches (the command-line tool, the console simulator).
class NoClockViews : public ClockViews {
public:
    void TimecodeChanged() override {}
    void StepBarChanged(int) override {}
};

// One step of the clock to timecode t (from whichever source holds it): stops
// the transport at `StopAt` (and jumps to `LocateAfterStop`), advances
// `TickClock` by 4 and, when the running step runs out, fires the next cue
// (never past the last cue, never while mirroring).
void StepClock(EditContext& ctx, ClockViews& views, Timecode t);

// `SetFrameRate` (code): when a console layout is loaded and `code` is a
// frame-rate code (1..6) other than the layout's: the layout takes it,
// `FramesPerSecond` follows (24, 25 or 30), `ShownTimecode` starts again at 0
// and the cue list and machine control window are rebuilt. Returns true when
// the rate changed.
bool SetFrameRate(EditContext& ctx, int code);

// A console starts (`on`) or cancels the step of cue i: only when that cue uses
// step time, the next cue is due its step duration from now (or never); the
// cue list redraws the cue's step bar.
void StepFollow(EditContext& ctx, ClockViews& views, int i, bool on);

} // namespace k7
