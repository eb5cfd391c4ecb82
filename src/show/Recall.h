// What the console does when a cue is recalled and when a parameter changes
// live, simulated on the cue store so that the cue list stays the console's.
#pragma once
#include <cstdint>

#include "show/Layout.h"

namespace k7 {

struct Show;

// Recalls cue i: makes it current, copies in-scope channel attributes into the
// layout and in-scope values into the live snapshot, sets the timing fields.
// Returns which channel attributes changed (CueFlags bit values, 0x0040 = a name).
uint16_t RecallCue(Show& show, int i);
// Carries a live value change into the cues that track it.
void ApplyLiveValue(Show& show, ParameterKey key, int value);
// key = ChannelId << 16 | operation << 8 | attribute code.
void ApplyChannelAttribute(Show& show, ParameterKey key, int value, bool currentOnly);
void SetRelative(Show& show, int i, bool on);
void RefreshBaseCopy(Show& show);

} // namespace k7
