/*
 * Drives the show's clock and cue step timing. StepClock sets the shown timecode, carries out a
 * pending stop and locate, advances TickClock, and fires the next cue once TickClock reaches
 * FollowDue. StepFollow arms or cancels FollowDue against the same TickClock. SetFrameRate changes
 * the layout's rate and restarts the timecode at 0.
 */
#include "edit/CueClock.h"

#include <cstdint>

#include "edit/CueEdits.h"
#include "show/Show.h"
#include "util/IntHelpers.h"

namespace k7 {

void StepClock(EditContext& ctx, ClockViews& views, Timecode t)
{
    Show& show = ctx.TheShow;
    tSnapshots& cues = show.Snapshots;

    // 1. The timecode moves; the transport stops at its stop point.
    if (t != show.ShownTimecode) {
        show.ShownTimecode = t;
        // StopAt and LocateAfterStop use -1 for none pending. Both are cleared once used, so a
        // stop and its locate happen only once.
        if (cues.StopAt != -1 && show.ShownTimecode >= cues.StopAt) {
            show.TransportRate = 0;
            cues.StopAt = -1;
            if (cues.LocateAfterStop != -1) {
                show.ShownTimecode = cues.LocateAfterStop;
                cues.LocateAfterStop = -1;
            }
        }
        views.TimecodeChanged();
    }

    // 2. The step clock.
    show.TickClock = AddWrapping(show.TickClock, 4);

    // 3. A running step: its bar shrinks, and when it runs out the next cue fires.
    if (cues.FollowDue == -1) return;
    const int current = cues.CurrentCue;
    // Grid rows are the cue index plus one.
    if (InCueList(show, current)) views.StepBarChanged(current + 1);
    if (show.TickClock < cues.FollowDue) return;
    // FollowDue is cleared before the fire, so a step fires at most once. There is no next cue
    // after the last one, and nothing fires here while mirroring.
    cues.FollowDue = -1;
    if (current >= 0 && current < cues.Count() - 1 && !ctx.Link.Mirroring()) CueFire(ctx, current + 1, false);
}

bool SetFrameRate(EditContext& ctx, int code)
{
    Show& show = ctx.TheShow;
    // Returns false with no change when no layout is loaded, when the code is outside 1..6, or
    // when the code equals the current one.
    if (show.Console.Groups.empty() || code < 1 || code > 6 || code == show.Console.FrameRateCode()) return false;
    show.Console.SetFrameRateCode(static_cast<uint8_t>(code));
    show.FramesPerSecond = FramesForRateCode(static_cast<uint8_t>(code));
    show.ShownTimecode = 0;
    ctx.Views.RefreshEditorRow(EditorKind::CueList, 0);
    ctx.Views.RefreshEditorRow(EditorKind::MachineControl, 0);
    return true;
}

void StepFollow(EditContext& ctx, ClockViews& views, int i, bool on)
{
    Show& show = ctx.TheShow;
    const CueRecord* cue = GetCue(show, i);
    if (!InCueList(show, i) || !cue->Timing.UseStepTime) return;
    // For example, with TickClock at 100 and a StepDuration of 40, FollowDue becomes 140, which
    // StepClock reaches after ten ticks of 4. Passing `on` false sets -1, which cancels the step.
    show.Snapshots.FollowDue = on ? AddWrapping(show.TickClock, cue->Timing.StepDuration) : -1;
    views.StepBarChanged(i + 1);
}

} // namespace k7
