/*
 * Decides which source may step the cue clock, a connection's timecode or the local transport, and
 * passes each accepted step on to StepClock.
 */
#include "link/TimecodeSource.h"

#include "show/Show.h"
#include "util/IntHelpers.h"

namespace k7 {

void AdvanceTimecode(EditContext& ctx, ClockViews& views, CueClock& clock, int source, Timecode t)
{
    // The first source keeps the clock until it is released.
    if (source != clock.TimecodeSource) {
        // A clock already held by another connection drops the step; only a clock held by the
        // local transport is taken over.
        if (clock.TimecodeSource != LocalTimecodeSource) return;
        clock.TimecodeSource = source;
    }
    StepClock(ctx, views, t);
}

void LocalTransportTick(EditContext& ctx, ClockViews& views, CueClock& clock)
{
    // While mirroring, the console's timecode steps the clock, so the local tick does nothing.
    if (ctx.Link.Mirroring()) return;
    const Show& show = ctx.TheShow;
    AdvanceTimecode(ctx, views, clock, LocalTimecodeSource, AddWrapping(show.ShownTimecode, show.TransportRate));
}

void ReleaseTimecodeSource(CueClock& clock, int connection)
{
    // The local source is never released, and a release from a connection that does not hold the
    // clock changes nothing.
    if (connection != LocalTimecodeSource && clock.TimecodeSource == connection)
        clock.TimecodeSource = LocalTimecodeSource;
}

} // namespace k7
