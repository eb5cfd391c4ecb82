// The show builder: writes whole session and preset files the way a console
// does, from a show described in code. The editor itself never creates these
// files; tests, the demo show and the console simulator do, through this.
//
// A ConsoleStyle says how the console writes: its build number, longer or
// shorter records, list capacities and element codes, stray element tags,
// sections the editor does not know, section order, missing sections, and the
// bytes of the blocks the editor keeps without reading them.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "session/SectionCodec.h"
#include "show/Show.h"

namespace k7 {

// A ConsoleStyle left as constructed is the editor's own way of writing: what a
// load and save gives back.
struct ConsoleStyle {
    WriteStyle Fields; // Fields.Build also goes into the header
    // How the parts that the editor keeps as they are were written: the list
    // header of the console layout (but for its count), the cue maps and the
    // bank names. Fields when not set.
    std::optional<WriteStyle> Kept;
    // Session sections in file and directory order. Leave out 249 or 250 for a
    // console that does not write them; tags of Unknown sections may be placed here.
    std::vector<uint8_t> Order{TagConsole,      TagBankNames, TagChannelSets,     TagCueList,
                               TagLiveSnapshot, TagMidiList,  TagMidiChannelNames};
    // Sections the editor does not know: tag and contents. Those not named in
    // Order follow the known sections.
    std::vector<std::pair<uint8_t, Bytes>> Unknown;
    // Preset file: library sections after the maps (at most 5) and unknown sections after them.
    int PresetLibraries = 5;
    std::vector<std::pair<uint8_t, Bytes>> PresetUnknown;
    bool PresetUnknownBeforeLibraries = false; // between the maps and the libraries
    // Blocks the editor keeps as they are.
    Bytes LeadingBlock;
    Bytes CueListBlock;
    std::array<uint8_t, 4> CueListReserved{};
    Bytes MidiListBlock;
    // Reserved header bytes (0-33, 113-127, 252-255) are filled with this value.
    uint8_t HeaderFill = 0;
};

Bytes BuildSessionFile(const Show& show, const ConsoleStyle& style = {});
Bytes BuildPresetFile(const Show& show, const ConsoleStyle& style = {});

// Short descriptions of a show in code.
// Adds a channel to the group of its type (a new group at the end when none):
// number = position + 1, position byte, entry kind, name.
ChannelEntry& AddChannel(Show& show, uint8_t type, uint8_t number, std::string_view name, uint8_t kind);
// Adds a cue map slot with these keys (an empty slot for none); returns its id.
int AddCueMap(Show& show, std::vector<ParameterKey> keys, bool emptySlot = false);
int AddPresetMap(Show& show, std::vector<ParameterKey> keys, bool channelFree);
// Appends a cue with zero values for its map run; number in hundredths.
CueRecord& AddCue(Show& show, int32_t number, std::string_view name, int mapId = 0, int mapCount = 1,
                  bool relative = false);
// Gives the show its live values for a map run (all zero).
CueRecord& SetLiveSnapshot(Show& show, int mapId = 0, int mapCount = 1);
// Appends a MIDI entry and links it with cue `cue` (none for -1), taking the cue's name.
MIDIEntry& AddMidiEntry(Show& show, int cue, Bytes data, std::string_view secondText = {});
// Appends a preset to the library of `kind`; aliases (kind 0) take a copy of the
// channel's record with the alias name and the display name "07 - Name".
Preset& AddPresetEntry(Show& show, uint8_t kind, std::string_view name, int mapId, Bytes values,
                       const ChannelEntry* channel = nullptr);

} // namespace k7
