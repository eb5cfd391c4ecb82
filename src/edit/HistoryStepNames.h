// The names of undo steps for the parts of a show a step can change besides
// its cues: the channel layout, the alias library, the channel sets, the MIDI
// channel names, and the control groups a cue's channel list changed in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "show/Show.h"

namespace k7::history {

// A change of the channel layout: names and set memberships of input channels.
std::string ChannelsStepName(const std::vector<tGroup>& before, const std::vector<tGroup>& after,
                             const ChannelSetTable& sets);
// A change of the alias library: an alias made, deleted or renamed.
std::string AliasStepName(const std::vector<Preset>& before, const std::vector<Preset>& after,
                          const std::vector<tGroup>& groups);
// A change of the channel sets' titles or colours.
std::string SetsStepName(const ChannelSetTable& before, const ChannelSetTable& after);
// A change of the MIDI channel names or program bases.
std::string MidiNamesStepName(const MIDIChannelNameTable& before, const MIDIChannelNameTable& after);
// The control groups a cue's channel list changed in: a group's record
// (title, flags) or a member's mask bit. 0 when only other fields changed.
uint32_t ChangedGroups(const tSnapChannelList& before, const tSnapChannelList& after);
// "CG2", "CG1, CG3".
std::string GroupsText(uint32_t groups);

} // namespace k7::history
