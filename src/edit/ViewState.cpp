/*
 * Writes window values straight into the show; row heights are clamped to 8..255 to fit their
 * byte, and a negative index is ignored.
 */
#include "edit/ViewState.h"

#include <algorithm>

#include "show/Show.h"

namespace k7 {

void CueSetRowHeight(Show& show, int index, int height)
{
    if (CueRecord* cue = index >= 0 ? GetCue(show, index) : nullptr)
        cue->Timing.RowHeight = static_cast<uint8_t>(std::clamp(height, 8, 255));
}

void SetTopCue(Show& show, int index) { show.Snapshots.TopCue = index; }

void SetTimecodeDecimal(Show& show, bool decimal) { show.TimecodeDecimal = decimal; }

} // namespace k7
