// Crossfade, step time and machine control of a cue: the edits the cue list and
// the machine control window make, and the command-line tool with them. Each
// applies the change as a console's cue parameter would (ApplyCueTimingParameter),
// which redraws the rows that show it and marks the session modified, then tells
// mirrored consoles. The typed-time checks are here too, so that every editor
// refuses the same texts with the same words.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "edit/EditContext.h"
#include "edit/ProtocolNumbers.h"
#include "show/Cues.h"
#include "util/UserText.h"

namespace k7 {

// One of the three transport points a cue can drive when it fires: its flag
// bit, the cue parameters that carry it, and the message for a time that
// cannot be read.
struct MachinePoint {
    uint8_t Flag;   // MachineControlFlags
    int ValueParam; // cue parameter of the time
    int FlagParam;  // cue parameter of the flag (255 on, 0 off)
    const char* InvalidMessage;
};
// Play From, Play To, Locate To, in this order.
extern const std::array<MachinePoint, 3> MachinePoints;
const MachinePoint& MachinePointOfFlag(uint8_t flag);
Timecode& MachinePointTime(CueTiming& timing, const MachinePoint& point);
Timecode MachinePointTime(const CueTiming& timing, const MachinePoint& point);

// Marked for translation; looked up with UserText where they are shown.
inline constexpr const char* InvalidCrossfadeText = K7_TEXT_NOOP("k7::Edits", "Invalid crossfade time entered");
inline constexpr const char* InvalidStepDurationText = K7_TEXT_NOOP("k7::Edits", "Invalid step duration entered");

// A typed time in the show's form: an empty text is 0, a text without a digit
// cannot be read (-1).
Timecode ReadTypedTime(std::string_view text, const Show& show);
// A typed crossfade: below one minute (hours and minutes, when typed, are
// zero), its seconds below 60 and its frames (hundredths) below one second. -1
// when it is none; otherwise the time in quarter frames.
Timecode ReadTypedCrossfade(std::string_view text, const Show& show);

// Sets the crossfade of cue `index` (a time in quarter frames; the cue keeps
// whole frames). The consoles are told even when it does not change.
void CueSetCrossfade(EditContext& ctx, int index, Timecode time);
// Sets the step duration of cue `index`.
void CueSetStepDuration(EditContext& ctx, int index, Timecode duration);
// Switches the step time of cue `index` on or off.
void CueSetStepTime(EditContext& ctx, int index, bool on);
// Switches one transport point of cue `index` on or off.
void CueSetMachinePointUsed(EditContext& ctx, int index, const MachinePoint& point, bool on);
// Sets the time of one transport point, as typed into its cell: a cleared
// cell (`cleared`, time 0) switches the point off, a time typed where there
// was none switches it on, and otherwise the switch stays as it was.
void CueSetMachinePoint(EditContext& ctx, int index, const MachinePoint& point, Timecode time, bool cleared);

} // namespace k7
