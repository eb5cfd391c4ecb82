// The undo history's copies of the show: each cue as it was (sharing its value
// and channel lists with the version before while they stay the same), and the
// show's other parts whole. Comparing a copy with the show, making one and
// putting one back are here; the history (History.cpp) keeps them per step, and
// MirrorDiff turns two of them into console messages.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "show/Show.h"

namespace k7::history {

using CueId = uint64_t;

// A cue as it was. Its value and channel lists are shared with the version
// before while they stay the same, and with the show itself: the copy views
// the storage the show's cue views (the file read, or a buffer the two share),
// and the show's cue makes its own copy on its first change. The MIDI link is
// kept as the entry's position (1-based, 0 none), which is what a file stores too.
struct CueCopy {
    CueFields Small; // everything but the value and channel lists and the MIDI link
    std::shared_ptr<const ValueArray> Values;
    std::shared_ptr<const tSnapChannelList> Channels;
    int MidiLink = 0;
};
using CueCopyPtr = std::shared_ptr<const CueCopy>;

// Whether two channel lists hold the same records; lists still packed are
// compared as stored and never taken apart.
bool SameChannels(const tSnapChannelList& a, const tSnapChannelList& b);
// The MIDI link of a cue as a position (1-based, 0 none).
int MidiLinkOf(const Show& show, const CueRecord& cue);
bool SameCue(const CueCopy& copy, const CueRecord& cue, int midiLink);
bool SameCopies(const CueCopy& a, const CueCopy& b);
// A copy of the cue; the lists are shared with `previous` where they are the
// same, and the values with the cue: values the cue holds on its own become a
// buffer the two share (the cue's bytes stay as they are).
CueCopyPtr MakeCopy(CueRecord& cue, int midiLink, const CueCopy* previous);
// The cue's values, where they hold what the copy's hold but in storage of
// their own, share the copy's again.
void ShareLists(CueRecord& cue, const CueCopy& copy);
// The copy's fields and lists into the cue (not its MIDI link).
void PutBack(CueRecord& cue, const CueCopy& copy);
// What a copy holds that `other` (the version next to it) does not share.
size_t OwnSize(const CueCopy& copy, const CueCopy* other);

struct PresetsCopy {
    std::array<uint8_t, 5> Kinds{};
    std::array<uint16_t, 5> Capacities{};
    std::array<std::vector<Preset>, 5> Items;
    tSnapshotMaps Maps;
};

// The show's parts besides the cues, each whole. In a step a part that did not
// change is none.
struct Parts {
    std::shared_ptr<const std::vector<MIDIEntry>> Midi;
    std::shared_ptr<const std::vector<tGroup>> Groups;
    std::shared_ptr<const PresetsCopy> Presets;
    std::shared_ptr<const ChannelSetTable> Sets;
    std::shared_ptr<const MIDIChannelNameTable> MidiNames;

    bool Any() const { return Midi || Groups || Presets || Sets || MidiNames; }
};

bool SameEntry(const MIDIEntry& a, const MIDIEntry& b);
bool SameMidi(const std::vector<MIDIEntry>& copy, const tMIDIList& list);
std::shared_ptr<const std::vector<MIDIEntry>> CopyMidi(const tMIDIList& list);
bool SameGroups(const std::vector<tGroup>& a, const std::vector<tGroup>& b);
bool SamePresets(const PresetsCopy& copy, const Show& show);
std::shared_ptr<const PresetsCopy> CopyPresets(const Show& show);
void PutBackPresets(Show& show, const PresetsCopy& copy);
size_t PartsSize(const Parts& p);

// "Vox" of the alias display name "07 - Vox".
std::string AliasPart(const std::string& displayName);
// 7 of the alias display name "07 - Vox" (0 when it does not start with a number).
int AliasChannel(const std::string& displayName);

} // namespace k7::history
