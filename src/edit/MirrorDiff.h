// Turning a difference between two states of the show into the messages that
// bring a mirrored console from one to the other: what an undo or a redo sends.
// The messages are the ones the edit operations send for the same change (a
// name as a cue parameter, a cue inserted and then sent whole, a MIDI entry
// inserted, replaced or deleted, ...).
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "edit/EditContext.h"
#include "edit/HistoryCopies.h"

namespace k7::history {

// Two states of the show as the history holds them: the parts that differ
// (none where they do not), the cue order, and the cues that changed.
struct StateChange {
    const Parts& Was;
    const Parts& Now;
    const std::vector<CueId>& OrderWas;
    const std::vector<CueId>& OrderNow;
    bool OrderChanged = false;
    // Each changed cue: its id, as it was and as it is now (none: not there).
    std::vector<std::pair<CueId, std::pair<CueCopyPtr, CueCopyPtr>>> Cues;
};

// Sends mirrored consoles what brings them from `change.Was` to `change.Now`.
// The show already holds the new state (whole cues are sent from it).
void SendDifference(EditContext& ctx, const StateChange& change);

} // namespace k7::history
