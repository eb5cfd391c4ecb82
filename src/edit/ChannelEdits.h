// Edits of the input channels and the channel sets: current names, aliases,
// set membership, set titles and colours. Names and aliases go to mirrored
// consoles; sets are session data only and are never sent.
//
// A channel's number is its 1-based position among the input channels (every
// group of type 1, in group and list order); an alias belongs to the channel
// whose number starts its display name ("07 - Vox").
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "edit/EditContext.h"

namespace k7 {

constexpr uint8_t InputChannelType = 1;
// The alias library's kind.
constexpr uint8_t AliasLibrary = 0;

// The input channels in number order (number = index + 1).
std::vector<ChannelEntry*> InputChannels(Show& show);
std::vector<const ChannelEntry*> InputChannels(const Show& show);
// The input channel of a number, or none.
ChannelEntry* InputChannel(Show& show, int number);
const ChannelEntry* InputChannel(const Show& show, int number);

// The channel's current-name alias (the alias of that channel named as the
// channel is now), or -1.
int CurrentNameAlias(const Show& show, int number);

// Gives input channel `number` a new current name (cut to 31 characters); its
// current-name alias, when it has one, is renamed with it.
void SetChannelName(EditContext& ctx, int number, std::string_view text);

// Gives alias `alias` a new name (its display name keeps its channel number).
void RenameAlias(EditContext& ctx, int alias, std::string_view text);

// Deletes alias `alias`; `channel` is the channel it belonged to (sent with it).
void DeleteAlias(EditContext& ctx, int alias, ChannelId channel);

// Creates an alias of input channel `number` under `text` with the channel's
// present values, first making the channel's current-name alias when it has
// none. Returns the new alias's index, or -1 when none was made (no such
// channel, or the text is the channel's own name, which needs no second alias).
int CreateAlias(EditContext& ctx, int number, std::string_view text);

// Adds or removes input channel `number` to or from set `set` (0-based, 0..31).
void ToggleChannelSet(EditContext& ctx, int number, int set);
// Takes input channel `number` out of every set.
void ClearChannelSets(EditContext& ctx, int number);

// Set `set` (1..32) gets a new title (cut to 15 characters) or colour (0x00BBGGRR).
void SetChannelSetTitle(EditContext& ctx, int set, std::string_view text);
void SetChannelSetColour(EditContext& ctx, int set, uint32_t colour);
// Windows that show set titles and colours redraw; the session counts as changed.
void ChannelSetsChanged(EditContext& ctx);

} // namespace k7
