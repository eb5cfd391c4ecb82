// Cue parameters that local commands and received messages apply alike: recall
// scope, cue flags, relays and the cue-store options; and the MIDI entry
// bookkeeping that goes with deleting cues.
#pragma once

#include <cstdint>

#include "edit/EditContext.h"

namespace k7 {

// True for the parameters ApplyCueParameter handles: 120..151, 156, 158, 159,
// 163, 164, 185, 211..218, 220..229, 240, 241, 243..245, 248, 249, 253.
bool IsAppliedCueParameter(int param);

// True for 156, 158, 159 and 185: the cue store's live-update state and options.
// They belong to the running session, not to its files: setting one is no change
// to the show (156 may fire a cue first, which is).
bool IsCueStoreOption(int param);

// Applies one parameter to cue i with the 16-bit value w. Nothing happens when
// the parameter is not one of the above or i is outside the cue list. With
// `echo` and while mirroring, the same parameter is then sent to the consoles.
// Grids are not refreshed (callers do), except that parameter 243 rebuilds the
// MIDI grids and 156 reports the new live-update state. Returns true when applied.
bool ApplyCueParameter(EditContext& ctx, int param, int i, uint16_t w, bool echo);

// The crossfade, step time and machine-control parameters of cue i as a console
// sends them: 167, 173, 176 switch Locate To, Play From, Play To on (v != 0) or
// off; 168, 174, 177 set those times; 170 switches the step time on or off, 171
// sets the step duration and 180 the crossfade (frames, the low 16 bits of v).
// The cue list and the machine control window redraw the cue's row where they
// show what changed. Nothing is sent. Returns true when applied.
bool ApplyCueTimingParameter(EditContext& ctx, int param, int i, int32_t v);

// A cue's MIDI entry was deleted or changed: the cue list redraws the cue's row
// and, while mirroring, the consoles are told (205 and, unless keepLink, the link
// reset 243; or 202 for a change).
void MIDIEntryChanged(EditContext& ctx, int cue, int entryIndex, bool entryDeleted, bool keepLink);

// A cue got a new MIDI entry: the cue list redraws its row and, while
// mirroring, the consoles get the entry (201) and the cue's link (243).
void MIDIEntryCreated(EditContext& ctx, int cue);

// When cue i links a MIDI entry that no other cue links, deletes that entry.
// `send` tells mirrored consoles (local deletes); a delete received from a
// console passes false, as the console releases its own entry.
// Returns the deleted entry's index, or -1.
int ReleaseCueMIDIEntry(EditContext& ctx, int i, bool send);

} // namespace k7
