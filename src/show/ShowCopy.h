// A deep copy of a show, for working out what an operation would do without
// doing it to the show itself (the GO preview fires its cue on a copy).
#pragma once
#include <memory>

#include "show/Show.h"

namespace k7 {

// Everything the show holds, with the copy's links (cue to MIDI entry, base cue,
// sorted key lists) pointing into the copy. Hooks are not copied: whatever the
// copy does stays with it.
// Without `withCues` the copy's cue list is empty (its owner fills it).
std::unique_ptr<Show> CopyShow(const Show& show, bool withCues = true);

} // namespace k7
