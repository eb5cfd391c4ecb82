// Control groups of cues: their titles and member channels, as the control
// group editor changes them.
//
// A change made in one cue ripples forward: it is made in cue N and in the
// cues after it for as long as each carries the group with the title it had
// in cue N before the change. The first cue without the group, or with another
// title, ends the ripple; it and all later cues stay as they were.
//
// An edit that a cue cannot take is refused whole, with a message to the user
// saying why: a title typed into, or an assignment to, a group the cue holds no
// record of, and an assignment of a channel that a cue of the ripple holds no
// record of (a console writes a record for every channel and group of its
// layout into every cue, so only a damaged or hand-made show lacks one).
//
// Cue indexes are 0-based; g is a control-group number (1..32, the editor shows
// 1..24). The operations that ripple return the last cue they changed (-1 when
// they changed nothing). While mirroring, every changed channel record is sent
// (`SendCueChannelEntry`) and every value set here (`SendCueChannelFlag`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "edit/EditContext.h"

namespace k7 {

constexpr uint8_t ControlGroupType = 8;
constexpr int ControlGroupColumns = 24; // groups shown by the editor
constexpr int MaxControlGroup = 32;     // groups a membership mask can hold
// Control-group record flags.
constexpr uint8_t CGEditedHere = 0x01; // changed by hand in this cue (shown blue)
constexpr uint8_t CGToggled = 0x02;    // set with CGEditedHere by a toggled assignment
// The cue parameter of the control-group scope.
constexpr int ParamControlGroupScope = 241;
constexpr int NoAlias = -1;

// Group g's record in cue i, or none.
CueChannelRecord* ControlGroupRecord(Show& show, int i, int g);
const CueChannelRecord* ControlGroupRecord(const Show& show, int i, int g);

// The groups in a membership mask as the warnings list them: "1, 3".
std::string GroupList(uint32_t mask);

// Typing a title into group g of cue N: N is marked edited here, the following
// cues of the ripple take the title too (and are no longer marked). A title
// equal to the present one changes nothing.
int SetControlGroupTitle(EditContext& ctx, int cue, int g, std::string_view title);

// Clears group g in cue N and the following cues of the ripple: no title, no members.
int ClearControlGroup(EditContext& ctx, int cue, int g);

// Takes every member out of group g in one cue (no ripple). Members that leave
// their last group are muted while auto-muting is on.
void EmptyControlGroup(EditContext& ctx, int cue, int g);

// Makes a channel a member of group g in one cue, or with `toggle` takes it
// out when it is one. A channel already in a group gets the warning
// "Warning: Channel 7 - Vox is already assigned to CG 1, 3 in cue 2.00" and
// joins all the same. Nothing happens when the cue has no record of the channel.
void AssignChannelToGroup(EditContext& ctx, int cue, ChannelId id, int g, bool toggle);

// Mutes (255) or unmutes (0) a channel in one cue by its mute switch. Channel
// types without a mute switch are left alone.
void SetAutoMute(EditContext& ctx, int cue, ChannelId id, bool muted);

// A click on a channel or alias: channel type `type` number `number` (the
// number part of its ChannelId) becomes group g's member, under alias `alias`
// (an index of the alias library) or NoAlias. A plain click replaces the
// members and titles the group with the channel's name; `toggle` adds or
// removes the channel and keeps the title. A later cue where the channel is in
// another group under another name stops the ripple with a warning box.
int AssignChannel(EditContext& ctx, int cue, int g, uint8_t type, bool toggle, int alias, uint8_t number);

// Gives a cue's channel record the identity of alias `alias`: its attributes,
// its name and its stored values (set in the cue and sent).
void ApplyAlias(EditContext& ctx, int cue, CueChannelRecord& record, int alias);

// A click on a bank name: the eight input channels of bank `bank` (1-based).
int AssignBank(EditContext& ctx, int cue, int g, int bank, bool toggle);

// A click on a set: the channels of type `type` in set `set` (0-based) become
// the members, titled with the set's title. Never toggles.
int AssignSet(EditContext& ctx, int cue, int g, uint8_t type, int set);

// Whether a cue needs a control-group scope: one of its 24 groups is not a plain
// carry-over of the cue before (the first cue's groups never are).
bool NeedsControlGroupScope(const Show& show, int cue);

// With the scope auto-update option on, brings the cue's control-group scope
// flag in line with NeedsControlGroupScope (and sends it). The rippling
// operations above run this themselves for the cue they start in and the cue
// after the ripple.
void RefreshCGScope(EditContext& ctx, int cue);

} // namespace k7
