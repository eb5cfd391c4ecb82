/*
 * Edits of input channels, aliases and channel sets, each made to the show through the EditContext
 * and then reported to the views and, when a console is mirrored, to the link. A channel is found
 * by its number: the code walks the groups of input type in order and counts their entries.
 * Aliases are presets in the alias library. AddAlias makes sure an alias's display name starts
 * with the channel's present number. Names and aliases are sent while mirroring; set membership,
 * titles and colours only redraw the views and mark the session modified.
 */
#include "edit/ChannelEdits.h"

#include <string>
#include <utility>

#include "show/Show.h"

namespace k7 {
namespace {

// Alias names are stored in the alias's copy of the channel record.
std::string AliasName(std::string_view text) { return std::string(text.substr(0, ChannelRecord::NameField - 1)); }

// Alias names travel with the alias library's code: PresetDisplayName for the
// display name of a new current-name alias, PresetAliasName for an alias name.

void ChannelChanged(EditContext& ctx, ChannelId id)
{
    // The common end of name and alias edits: the channel's row redraws, the channel selector is
    // marked to refresh, and the session counts as changed.
    ctx.Views.RedrawChannel(id);
    ctx.Views.MarkChannelSelectorForRefresh();
    ctx.Views.SetSessionModified(true);
}

// Finds a preset by pointer rather than by index, so an alias can be located again after
// RenamePreset without assuming it kept its place; -1 when it is absent.
int IndexOf(const tPresets& library, const Preset* preset)
{
    for (int i = 0; i < library.Count(); ++i)
        if (library.Items[static_cast<size_t>(i)].get() == preset) return i;
    return -1;
}

// AddPreset names an alias by the channel's identity; the display name must
// start with the channel's number, which differs once channels were moved.
int AddAlias(Show& show, tPresets& library, const ChannelEntry& entry, int number, const std::string& name)
{
    const int k = AddPreset(show, library, entry, name);
    // Nothing more is needed when the add failed or the display name already carries the right
    // number. For example, if the preset reports channel 5 but the channel is now number 7, it is
    // renamed with AliasDisplayName(7, name).
    if (k < 0 || PresetChannelNumber(library, k) == number) return k;
    // The pointer is taken before the rename, and the index is looked up again from it afterwards.
    const Preset* added = GetPreset(library, k);
    RenamePreset(library, k, AliasDisplayName(number, name));
    return IndexOf(library, added);
}

} // namespace

std::vector<ChannelEntry*> InputChannels(Show& show)
{
    std::vector<ChannelEntry*> out;
    for (tGroup& g : show.Console.Groups)
        if (g.Type == InputChannelType)
            for (ChannelEntry& e : g.Entries) out.push_back(&e);
    return out;
}

std::vector<const ChannelEntry*> InputChannels(const Show& show)
{
    std::vector<const ChannelEntry*> out;
    for (const tGroup& g : show.Console.Groups)
        if (g.Type == InputChannelType)
            for (const ChannelEntry& e : g.Entries) out.push_back(&e);
    return out;
}

const ChannelEntry* InputChannel(const Show& show, int number)
{
    // Numbers run 1-based across all input groups. With groups of 8 and 16 entries, number 10
    // passes the first group (10 - 8 = 2) and gives the second group's entry at index 1.
    if (number < 1) return nullptr;
    for (const tGroup& g : show.Console.Groups) {
        if (g.Type != InputChannelType) continue;
        if (number <= static_cast<int>(g.Entries.size())) return &g.Entries[static_cast<size_t>(number - 1)];
        number -= static_cast<int>(g.Entries.size());
    }
    return nullptr;
}

ChannelEntry* InputChannel(Show& show, int number)
{
    // The non-const overload reuses the const walk; the entry it returns belongs to the non-const
    // show passed in.
    return const_cast<ChannelEntry*>(InputChannel(std::as_const(show), number));
}

int CurrentNameAlias(const Show& show, int number)
{
    const ChannelEntry* entry = InputChannel(show, number);
    const tPresets* library = PresetLibrary(show, AliasLibrary);
    if (!entry || !library) return -1;
    // Matches the alias of this channel whose name equals the channel's present name; -1 when
    // there is no such channel or no alias library.
    return FindAlias(*library, number, entry->Record.Name());
}

void RenameAlias(EditContext& ctx, int alias, std::string_view text)
{
    tPresets* library = PresetLibrary(ctx.TheShow, AliasLibrary);
    Preset* preset = library ? GetPreset(*library, alias) : nullptr;
    if (!preset) return;
    const std::string name = AliasName(text);
    preset->Record.SetName(name);
    // Only the alias name is sent. The display name is rebuilt locally from the channel number the
    // preset already carries.
    if (ctx.Link.Mirroring()) ctx.Link.SendCueText(AliasTextCode, PresetAliasName, alias, name);
    RenamePreset(*library, alias, AliasDisplayName(PresetChannelNumber(*library, alias), name));
    ctx.Views.MarkChannelSelectorForRefresh();
    ctx.Views.SetSessionModified(true);
}

void SetChannelName(EditContext& ctx, int number, std::string_view text)
{
    ChannelEntry* entry = InputChannel(ctx.TheShow, number);
    if (!entry) return;
    // The current-name alias is looked up before the channel is renamed, because the match is
    // against the old name; after both renames the two still match.
    const int alias = CurrentNameAlias(ctx.TheShow, number);
    if (alias >= 0) RenameAlias(ctx, alias, text);
    entry->Record.SetName(text);
    if (ctx.Link.Mirroring()) ctx.Link.SendChannelName(*entry);
    ChannelChanged(ctx, entry->Id());
}

void DeleteAlias(EditContext& ctx, int alias, ChannelId channel)
{
    tPresets* library = PresetLibrary(ctx.TheShow, AliasLibrary);
    if (!library || !GetPreset(*library, alias)) return;
    DeletePreset(*library, alias);
    if (ctx.Link.Mirroring()) ctx.Link.SendPresetChange(PresetDelete, AliasLibrary, alias, channel);
    ChannelChanged(ctx, channel);
}

int CreateAlias(EditContext& ctx, int number, std::string_view text)
{
    ChannelEntry* entry = InputChannel(ctx.TheShow, number);
    tPresets* library = PresetLibrary(ctx.TheShow, AliasLibrary);
    if (!entry || !library) return -1;
    const ChannelId id = entry->Id();
    const std::string current = entry->Record.Name();
    const std::string name = AliasName(text);
    const bool mirroring = ctx.Link.Mirroring();
    int made = -1;
    // A channel with no alias of its current name gets one first. If that add fails, nothing
    // further is made.
    if (FindAlias(*library, number, current) < 0) {
        const int j = AddAlias(ctx.TheShow, *library, *entry, number, current);
        if (j < 0) return -1;
        made = j;
        if (mirroring) {
            ctx.Link.SendPresetChange(PresetAdd, AliasLibrary, j, id);
            ctx.Link.SendCueText(AliasTextCode, PresetDisplayName, j, GetPreset(*library, j)->Name);
        }
    }
    int k = -1;
    // When the text is the current name, no second alias is made and -1 is returned, even if a
    // current-name alias was just created.
    if (name != current) {
        k = AddAlias(ctx.TheShow, *library, *entry, number, name);
        if (k >= 0 && mirroring) {
            ctx.Link.SendPresetChange(PresetAdd, AliasLibrary, k, id);
            ctx.Link.SendCueText(AliasTextCode, PresetAliasName, k, name);
        }
    }
    // The views are told once, whichever alias was made.
    if (made >= 0 || k >= 0) ChannelChanged(ctx, id);
    return k;
}

void ToggleChannelSet(EditContext& ctx, int number, int set)
{
    ChannelEntry* entry = InputChannel(ctx.TheShow, number);
    if (!entry || set < 0 || set >= ChannelSetTable::Count) return;
    // Each set is one bit of the mask. Set 3 flips bit 0x8, so a second toggle removes it again.
    entry->Record.SetSets(entry->Record.Sets() ^ (1u << set));
    ctx.Views.RedrawChannel(entry->Id());
    ctx.Views.SetSessionModified(true);
}

void ClearChannelSets(EditContext& ctx, int number)
{
    ChannelEntry* entry = InputChannel(ctx.TheShow, number);
    if (!entry) return;
    entry->Record.SetSets(0);
    ctx.Views.RedrawChannel(entry->Id());
    ctx.Views.SetSessionModified(true);
}

void ChannelSetsChanged(EditContext& ctx)
{
    ctx.Views.RepaintChannelSets();
    ctx.Views.SetSessionModified(true);
}

void SetChannelSetTitle(EditContext& ctx, int set, std::string_view text)
{
    // Titles and colours take 1-based set numbers, whereas ToggleChannelSet takes a 0-based bit
    // index.
    if (set < 1 || set > ChannelSetTable::Count) return;
    ctx.TheShow.ChannelSets.SetName(set, text.substr(0, 15));
    ChannelSetsChanged(ctx);
}

void SetChannelSetColour(EditContext& ctx, int set, uint32_t colour)
{
    if (set < 1 || set > ChannelSetTable::Count) return;
    ctx.TheShow.ChannelSets.SetColour(set, colour);
    ChannelSetsChanged(ctx);
}

} // namespace k7
