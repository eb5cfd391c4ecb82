// The link's part of the cue clock: which connection's timecode steps it.
// While the editor mirrors a console, that console's timecode messages step the
// clock; otherwise the main timer steps it every 40 ms as a local transport that
// moves `ShownTimecode` by `TransportRate` quarter-frames per tick. The clock
// itself is the edit layer's (edit/CueClock.h).
#pragma once

#include "edit/CueClock.h"

namespace k7 {

// The source of the local transport.
constexpr int LocalTimecodeSource = -1;

// Link state of the clock.
struct CueClock {
    // `TimecodeSource`: the connection whose timecode is followed, or none (local transport).
    int TimecodeSource = LocalTimecodeSource;
};

// `AdvanceTimecode` (source, t): one clock step to timecode t from `source`.
// The first source that steps the clock holds it until it is released; steps
// from any other source are ignored. See StepClock for the step.
void AdvanceTimecode(EditContext& ctx, ClockViews& views, CueClock& clock, int source, Timecode t);

// One tick of the 40 ms main timer: while not mirroring, the local transport
// steps the clock to `ShownTimecode` + `TransportRate`.
void LocalTransportTick(EditContext& ctx, ClockViews& views, CueClock& clock);

// A connection was closed or stopped being mirrored: when it held the clock,
// the clock is free again (the local transport takes it at its next tick).
void ReleaseTimecodeSource(CueClock& clock, int connection);

} // namespace k7
