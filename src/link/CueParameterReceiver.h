// The receivers of a console's cue parameters (`CueParameter`, type 2 code
// 253) and of its timecode (`TimecodeMessage`, type 11). The mirroring
// receiver hands both message kinds to these two functions; they check every
// field they read against the message's length and the show's lists.
#pragma once

#include "edit/EditContext.h"
#include "link/NetMessage.h"
#include "link/TimecodeSource.h"

namespace k7 {

// A `CueParameter` from `connection`: applies parameter `m.Param()` to the cue
// the message names, refreshes the windows and sends nothing back (requests
// for a cue are answered to `connection`). A message that names no cue of the
// list (a first cue of an empty list may be inserted), that is shorter than its
// fields or whose parameter is unknown is ignored and logged.
void ReceiveCueParameter(EditContext& ctx, ClockViews& clockViews, CueClock& clock, int connection,
                         const NetMessage& m);

// A `TimecodeMessage` from `connection`: `SetFrameRate` with the received code,
// then `AdvanceTimecode` from that connection. Only id 128 counts; while not
// mirroring, or while another connection holds the clock, it is ignored
// whole. Nothing about timecode goes to the diagnostic log.
void ReceiveTimecode(EditContext& ctx, ClockViews& clockViews, CueClock& clock, int connection, const NetMessage& m);

// The answer to a request for cue `cue`: `CueChannelData` with id 1 and the cue
// index, addressed to `connection`.
NetMessage CueRequestAnswer(int connection, int cue);

} // namespace k7
