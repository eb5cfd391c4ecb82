// The names of undo steps: each step is named after what it changed, in the
// words of the window that changed it: "Rename Input 3", "CG2 on 5.50-21.50",
// "Move Cue 7.50".
#include "edit/HistoryStepNames.h"

#include "edit/HistoryCopies.h"
#include "show/Show.h"
#include "util/UserText.h"

namespace k7::history {
namespace {

// "Input 3": input channels by their number among the inputs (as the channel
// editor shows them), other channels by type and number.
std::string ChannelName(const std::vector<tGroup>& groups, ChannelId id)
{
    // Counts the type-1 entries in layout order, up to and including the matching one. The second
    // type-1 entry overall is "Input 2", however the groups split.
    int number = 0;
    for (const tGroup& g : groups)
        for (const ChannelEntry& e : g.Entries) {
            if (g.Type == 1) ++number;
            if (e.Id() == id)
                return g.Type == 1 ? FillArguments(UserText("k7::Edits", "Input %1"), {std::to_string(number)})
                                   : FillArguments(UserText("k7::Edits", "Channel %1 of type %2"),
                                                   {std::to_string(ChannelNumber(id)), std::to_string(g.Type)});
        }
    // Used when the id is in no group.
    return FillArguments(UserText("k7::Edits", "Channel %1"), {std::to_string(ChannelNumber(id))});
}

// "Set Leads", or "Set 5" for a set without a title.
std::string SetName(const ChannelSetTable& sets, int set)
{
    const std::string title = sets.Name(set);
    const std::string number = std::to_string(set);
    // A set titled "Set5" or left untitled shows as "Set 5". Any other title replaces the number.
    return FillArguments(UserText("k7::Edits", "Set %1"), {title.empty() || title == "Set" + number ? number : title});
}

// "MIDI Channel A5": entries 1-16 are port A, 17-32 port B, 33-48 port T.
std::string MidiChannelText(int entry)
{
    static constexpr char Ports[] = {'A', 'B', 'T'};
    // Entry 17 gives port index (17-1)/16 = 1, which is B, and channel (16 % 16) + 1 = 1: "MIDI
    // Channel B1".
    return FillArguments(UserText("k7::Edits", "MIDI Channel %1"),
                         {std::string(1, Ports[(entry - 1) / 16]) + std::to_string((entry - 1) % 16 + 1)});
}

} // namespace

// A change of the channel layout: names and set memberships of input channels.
std::string ChannelsStepName(const std::vector<tGroup>& before, const std::vector<tGroup>& after,
                             const ChannelSetTable& sets)
{
    std::vector<std::pair<const ChannelEntry*, const ChannelEntry*>> changed;
    // Entries are paired by position within groups, as far as the shorter of each pair reaches. A
    // changed group count always falls back to the general name.
    for (size_t g = 0; g < before.size() && g < after.size(); ++g)
        for (size_t k = 0; k < before[g].Entries.size() && k < after[g].Entries.size(); ++k) {
            const ChannelEntry& x = before[g].Entries[k];
            const ChannelEntry& y = after[g].Entries[k];
            // ValuesCapacity is not compared here. An edit that changed only that gives no changed
            // pair and falls back to "Input Channels".
            if (x.Record.Bytes != y.Record.Bytes || x.ExtraText != y.ExtraText || x.Values != y.Values)
                changed.emplace_back(&x, &y);
        }
    if (changed.size() != 1 || before.size() != after.size()) return UserText("k7::Edits", "Input Channels");
    const ChannelEntry& x = *changed[0].first;
    const ChannelEntry& y = *changed[0].second;
    const std::string channel = ChannelName(after, y.Id());
    // A rename takes priority over any set change made in the same edit.
    if (x.Record.Name() != y.Record.Name()) return FillArguments(UserText("k7::Edits", "Rename %1"), {channel});
    const uint32_t was = x.Record.Sets(), now = y.Record.Sets();
    if (was != now) {
        // `one` is the lowest changed set. For example, was 0b0101 and now 0b0100 leave removed
        // 0b0001 and one = 1, giving "Take Input 3 out of Set 1".
        const uint32_t added = now & ~was, removed = was & ~now;
        const int one = std::countr_zero(added | removed) + 1;
        // Clearing counts only when every set is gone and more than one was removed. Removing the
        // single last set is still named "Take ... out of".
        if (now == 0 && std::popcount(removed) > 1)
            return FillArguments(UserText("k7::Edits", "Clear Sets of %1"), {channel});
        if (std::popcount(added | removed) == 1)
            return added ? FillArguments(UserText("k7::Edits", "Add %1 to %2"), {channel, SetName(sets, one)})
                         : FillArguments(UserText("k7::Edits", "Take %1 out of %2"), {channel, SetName(sets, one)});
        return FillArguments(UserText("k7::Edits", "Sets of %1"), {channel});
    }
    return FillArguments(UserText("k7::Edits", "Edit of %1"), {channel});
}

// A change of the alias library: an alias made, deleted or renamed.
std::string AliasStepName(const std::vector<Preset>& before, const std::vector<Preset>& after,
                          const std::vector<tGroup>& groups)
{
    // Aliases are keyed by name and channel id. Sorting both lists lets set_difference find the
    // added and removed ones: a rename shows as one added and one removed.
    const auto key = [](const Preset& p) { return std::make_pair(p.Name, p.Record.Id()); };
    std::vector<std::pair<std::string, ChannelId>> was, now, added, removed;
    for (const Preset& p : before) was.push_back(key(p));
    for (const Preset& p : after) now.push_back(key(p));
    std::sort(was.begin(), was.end());
    std::sort(now.begin(), now.end());
    std::set_difference(now.begin(), now.end(), was.begin(), was.end(), std::back_inserter(added));
    std::set_difference(was.begin(), was.end(), now.begin(), now.end(), std::back_inserter(removed));
    const auto describe = [](const std::pair<std::string, ChannelId>& alias) {
        const int number = AliasChannel(alias.first);
        return number > 0 ? FillArguments(UserText("k7::Edits", "%1 of Input %2"),
                                          {AliasPart(alias.first), std::to_string(number)})
                          : AliasPart(alias.first);
    };
    if (removed.empty() && !added.empty()) {
        // Making an alias may make the channel's current-name alias first: the
        // step is named after the other one.
        auto made = added.back();
        // Picks the last added alias whose text differs from its channel's current name, or whose
        // channel is not in the layout. If every added alias matches, the step keeps added.back().
        for (const auto& a : added) {
            const ChannelEntry* entry = nullptr;
            for (const tGroup& g : groups)
                for (const ChannelEntry& e : g.Entries)
                    if (e.Id() == a.second) entry = &e;
            if (!entry || AliasPart(a.first) != entry->Record.Name()) made = a;
        }
        return FillArguments(UserText("k7::Edits", "New Alias %1"), {describe(made)});
    }
    if (added.empty() && removed.size() == 1)
        return FillArguments(UserText("k7::Edits", "Delete Alias %1"), {describe(removed[0])});
    if (added.size() == 1 && removed.size() == 1)
        return FillArguments(UserText("k7::Edits", "Rename Alias %1"), {describe(added[0])});
    return UserText("k7::Edits", "Aliases");
}

std::string SetsStepName(const ChannelSetTable& before, const ChannelSetTable& after)
{
    std::vector<int> named, coloured;
    // Sets are numbered 1 to ChannelSetTable::Count. Only a single title change, or a single
    // colour change with nothing else, gets a specific name.
    for (int set = 1; set <= ChannelSetTable::Count; ++set) {
        if (before.Name(set) != after.Name(set)) named.push_back(set);
        if (before.Colour(set) != after.Colour(set)) coloured.push_back(set);
    }
    if (named.size() == 1 && coloured.empty())
        return FillArguments(UserText("k7::Edits", "Rename Set %1"), {std::to_string(named[0])});
    if (coloured.size() == 1 && named.empty())
        return FillArguments(UserText("k7::Edits", "Colour of Set %1"), {std::to_string(coloured[0])});
    return UserText("k7::Edits", "Channel Sets");
}

std::string MidiNamesStepName(const MIDIChannelNameTable& before, const MIDIChannelNameTable& after)
{
    std::vector<int> named, based;
    for (int n = 1; n <= MIDIChannelNameTable::Count; ++n) {
        // A change of name or id counts as a rename. A program base change counts apart, so
        // changing both gives the general name.
        if (before.Name(n) != after.Name(n) || before.Id(n) != after.Id(n)) named.push_back(n);
        if (before.ProgramBase(n) != after.ProgramBase(n)) based.push_back(n);
    }
    if (named.size() == 1 && based.empty())
        return FillArguments(UserText("k7::Edits", "Rename %1"), {MidiChannelText(named[0])});
    if (based.size() == 1 && named.empty())
        return FillArguments(UserText("k7::Edits", "Program Base of %1"), {MidiChannelText(based[0])});
    return UserText("k7::Edits", "MIDI Channel Names");
}

// The control groups a cue's channel list changed in: a group's record
// (title, flags) or a member's mask bit. 0 when only other fields changed.
uint32_t ChangedGroups(const tSnapChannelList& before, const tSnapChannelList& after)
{
    uint32_t groups = 0;
    const auto records = [](const tSnapChannelList& list) {
        // Records are keyed by id; if an id repeats, emplace keeps the first record.
        std::unordered_map<ChannelId, const CueChannelRecord*> byId;
        for (const CueChannelRecord& r : list) byId.emplace(r.Id(), &r);
        return byId;
    };
    const auto was = records(before), now = records(after);
    const auto compare = [&](const auto& from, const auto& to) {
        for (const auto& [id, r] : from) {
            const auto other = to.find(id);
            const CueChannelRecord* o = other == to.end() ? nullptr : other->second;
            // A record of type 8 numbered 1 to 32 is treated as group record `number`, and sets
            // bit number-1 when it is missing on the other side or its bytes differ. XOR of the
            // members' masks adds each group bit that flipped: 0b010 against 0b110 adds CG3.
            if (ChannelType(id) == 8 && ChannelNumber(id) >= 1 && ChannelNumber(id) <= 32 && (!o || o->Data != r->Data))
                groups |= 1u << (ChannelNumber(id) - 1);
            groups |= r->ControlGroups() ^ (o ? o->ControlGroups() : 0);
        }
    };
    // Both directions are run, so records present only after the change, or only before it, are
    // counted.
    compare(was, now);
    compare(now, was);
    return groups;
}

// "CG2", "CG1, CG3".
std::string GroupsText(uint32_t groups)
{
    std::string text;
    // 0b101 gives "CG1, CG3"; 0 gives an empty text.
    for (int g = 1; g <= 32; ++g)
        if (groups & (1u << (g - 1))) text += (text.empty() ? "CG" : ", CG") + std::to_string(g);
    return text;
}

} // namespace k7::history
