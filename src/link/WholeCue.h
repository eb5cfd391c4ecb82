// The whole-cue form: one cue of the cue list as a console sends it inside a
// `CueChannelData` message (id 0), field by field in the order of the cue
// record. The MIDI entry travels as its 0-based list index; Locate To does not
// travel at all.
#pragma once
#include <memory>
#include <span>
#include <string>

#include "show/Cues.h"
#include "util/ByteIO.h"

namespace k7 {

// The MIDI list index of "no entry".
constexpr uint16_t NoMidiIndex = 65535;

// The form of cue `cue` of the show (its MIDI entry as the show's list index).
Bytes EncodeWholeCue(const Show& show, const CueRecord& cue);

// A decoded cue and the MIDI list index it names (NoMidiIndex: none).
struct DecodedCue {
    std::unique_ptr<CueRecord> Cue;
    uint16_t MidiIndex = NoMidiIndex;
};

// Reads the form; nothing (and why in `problem`) when a field runs past the
// bytes given or a channel record's own length does not fit.
DecodedCue DecodeWholeCue(std::span<const uint8_t> bytes, std::string* problem);

} // namespace k7
