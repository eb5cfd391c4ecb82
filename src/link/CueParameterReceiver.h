// The receivers of a console's cue parameters (`CueParameter`, type 2 code
// 253) and of its timecode (`TimecodeMessage`, type 11). The mirroring
// receiver hands both message kinds to these two functions; they check every
// field they read against the message's length and the show's lists.
#pragma once

#include "edit/EditContext.h"
#include "link/CueClock.h"
#include "link/NetMessage.h"

namespace k7 {

// A `CueParameter` from `connection`: applies parameter `m.Param()` to the cue
// the message names, refreshes the windows and sends nothing back.
void ReceiveCueParameter(EditContext& ctx, ClockViews& clockViews, CueClock& clock, int connection,
                         const NetMessage& m);

// A `TimecodeMessage` from `connection`: `SetFrameRate` with the received code,
// then `AdvanceTimecode` from that connection.
void ReceiveTimecode(EditContext& ctx, ClockViews& clockViews, CueClock& clock, int connection, const NetMessage& m);

} // namespace k7
