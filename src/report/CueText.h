// How one cue and its parts read in reports: the texts the cue sheet, the show
// comparison and the GO preview share. Texts are UTF-8 (show texts are 8-bit
// and converted here).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "show/Show.h"

namespace k7 {

// The lit scope dots of a cue, as the cue list's legend names them ("ctrlrs", "routes", ...).
std::vector<std::string> ScopeSummary(const CueRecord& cue);
// "Cue 2.50 Overture" (no name: "Cue 2.50").
std::string CueTitle(const CueRecord& cue);
// The crossfade as the cue list shows it ("02:15"), in the show's timecode
// form; empty for none. Every window and report writes a crossfade so.
std::string CrossfadeText(const Show& show, const CueRecord& cue);
// The same at a frame rate and with decimal frames or not.
std::string CrossfadeText(const CueRecord& cue, uint8_t framesPerSecond, bool decimal);
// A crossfade of `frames` as a whole timecode in frames ("00:00:02:15"): the
// show comparison and merge, where a crossfade a console stored at a minute
// or more must not read as the one below it.
std::string CrossfadeTimecodeText(uint16_t frames, uint8_t framesPerSecond);
// The step duration as a full timecode, as the cue list shows it; empty when
// the cue neither uses step time nor has a duration.
std::string StepDurationText(const CueRecord& cue, uint8_t framesPerSecond, bool decimal);
// The same in the show's form, with " (off)" after it when the cue has a
// duration but does not use it.
std::string StepText(const Show& show, const CueRecord& cue);
// A cue's notes with their line breaks as "\n" (the console writes "\r\n").
std::string NotesText(std::string_view notes);
// The first line of a cue's notes, as the cue list shows it.
std::string NotesFirstLine(std::string_view notes);
// Notes typed with "\n" line breaks as a cue stores them, with "\r\n" (8-bit
// text in and out).
std::string StoredNotes(std::string_view lines);
// "Play From 00:01:00:00; Play To ...; Locate To ..." for the points the cue sets.
std::string MachineControlText(const Show& show, const CueRecord& cue);
// The relays that are not off: "1 ON, 3 Pulse"; empty when all are off.
std::string RelaysText(const CueRecord& cue);
// The events of a cue's MIDI entry, one text each, as a musician reads them:
// "port A, ch 5 (Keys 1), note on 64 vel 100", "port T, ch 1, program 2" (from
// the channel's program base), "port B, system exclusive F0 43 F7". None
// without an entry.
std::vector<std::string> MidiEventTexts(const Show& show, const CueRecord& cue);
// "Input 3", "CG2", "Type 4 channel 1".
std::string ChannelIdText(ChannelId id);
// A channel with its name as the layout has it now: "Input 3 Mrs Pea".
std::string ChannelLabel(const Show& show, ChannelId id);
// "fader", "mute", or "parameter 3.1" (section and item) for a parameter without a name.
std::string ParameterText(ParameterKey key);
// A colour as #RRGGBB (or "default" for the window system's background).
std::string ColourText(uint32_t colour);
std::string Join(const std::vector<std::string>& items, const std::string& separator);

} // namespace k7
