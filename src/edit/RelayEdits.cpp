/*
 * Reads and steps each cue's relay states, held in two 32-bit masks where relay r uses bit r-1.
 * RelayStep rewrites one cue's masks, sends the new state to mirroring consoles as that relay's
 * cue parameter, and repaints the cue and the next one. With auto scope it then calls
 * RelayScopeRefresh on both cues, which flips the relay scope flag through CueSetFlag only when it
 * disagrees with RelaysUnchanged.
 */
#include "edit/RelayEdits.h"

#include "edit/CueEdits.h"
#include "show/Show.h"
#include "util/UserText.h"

namespace k7 {

RelayState ShownRelayState(const CueRecord& cue, int relay)
{
    const uint32_t bit = 1u << (relay - 1);
    if (cue.RelayPulse & bit) return RelayPulse;
    return (cue.RelayOn & bit) ? RelayOn : RelayOff;
}

int RelayStateNumber(const CueRecord& cue, int relay)
{
    const uint32_t bit = 1u << (relay - 1);
    return ((cue.RelayOn & bit) ? 1 : 0) + ((cue.RelayPulse & bit) ? 1 : 0);
}

const char* RelayStateText(RelayState state)
{
    return state == RelayPulse ? K7_TEXT_NOOP("k7::Edits", "Pulse")
           : state == RelayOn  ? K7_TEXT_NOOP("k7::Edits", "ON")
                               : K7_TEXT_NOOP("k7::Edits", "off");
}

void RelayStep(EditContext& ctx, int cue, int relay, bool up)
{
    Show& show = ctx.TheShow;
    if (!InCueList(show, cue) || relay < 1 || relay > RelayCount) return;
    CueRecord& c = *GetCue(show, cue);
    const uint32_t bit = 1u << (relay - 1);
    const int on = (c.RelayOn & bit) ? 1 : 0;
    const int pulse = (c.RelayPulse & bit) ? 1 : 0;
    // Down from off gives 0 - 1 = -1, which wraps to 2 (pulse); down from a stepped pulse (both
    // bits set) gives 1 - 0 = 1 (on). Up gives off 0 -> 1, on 1 -> 2, stepped pulse 2 -> 0.
    int s = up ? (on + pulse + 1) % 3 : on - (1 - pulse);
    if (s < 0) s = 2;
    // A pulse set here keeps both bits, so RelayStateNumber reads it back as 2 and the next step
    // continues from pulse.
    c.RelayOn = s != RelayOff ? (c.RelayOn | bit) : (c.RelayOn & ~bit);
    c.RelayPulse = s == RelayPulse ? (c.RelayPulse | bit) : (c.RelayPulse & ~bit);
    // RelayParameter is 0-based, so relay 1 goes out as parameter 120.
    if (ctx.Link.Mirroring()) ctx.Link.SendCueValue(CueParameterCode, RelayParameter(relay - 1), cue, s);
    // Grid rows are one ahead of cue indexes, as row 0 holds the headings.
    ctx.Views.RepaintRowAll(cue + 1);
    if (show.AutoScope) {
        RelayScopeRefresh(ctx, cue);
        RelayScopeRefresh(ctx, cue + 1);
    }
    // The next cue's relays may have become (un)changed: its colours follow.
    if (InCueList(show, cue + 1)) ctx.Views.RepaintRowAll(cue + 2);
    ctx.Views.SetSessionModified(true);
}

void RelayScopeRefresh(EditContext& ctx, int cue)
{
    if (!InCueList(ctx.TheShow, cue)) return;
    const bool needed = !RelaysUnchanged(ctx.TheShow, cue);
    const bool flagged = (GetCue(ctx.TheShow, cue)->Flags & CueFlagRelays) != 0;
    // The flag is sent only on a mismatch, so an unchanged scope produces no message.
    if (needed != flagged) CueSetFlag(ctx, cue, ParamRelayScope, needed ? 1 : 0);
}

} // namespace k7
