// What the show keeps for the windows: row heights, the top cue of the cue
// list and the form times are shown in. They are saved with the show but are
// not edits: nothing is redrawn, marked modified or sent to a console.
#pragma once

namespace k7 {

struct Show;

// The height of cue `index`'s rows (kept between 8 and 255 pixels).
void CueSetRowHeight(Show& show, int index, int height);
// The cue shown at the top of the cue list.
void SetTopCue(Show& show, int index);
// Times shown as hh:mm:ss.cc (`decimal`) or hh:mm:ss:ff.
void SetTimecodeDecimal(Show& show, bool decimal);

} // namespace k7
