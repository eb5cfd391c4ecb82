#include "edit/History.h"

#include <algorithm>
#include <array>
#include <bit>
#include <deque>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "edit/CueEdits.h"
#include "show/Show.h"

namespace k7 {
namespace {

using CueId = uint64_t;

// ------------------------------------------------------------ cue copies

// A cue as it was. Its value and channel lists are shared with the version
// before while they stay the same; the MIDI link is kept as the entry's
// position (1-based, 0 none), which is what a file stores too.
struct CueCopy {
    CueRecord Small; // everything but Values and Channels; Midi is none
    std::shared_ptr<const Bytes> Values;
    std::shared_ptr<const tSnapChannelList> Channels;
    int MidiLink = 0;
};
using CueCopyPtr = std::shared_ptr<const CueCopy>;

// The fields of a cue record besides its value and channel lists and its MIDI
// link. A field added to CueRecord belongs here and in SameSmallFields.
void CopySmallFields(CueRecord& to, const CueRecord& from)
{
    to.Name = from.Name;
    to.Header = from.Header;
    to.Scope = from.Scope;
    to.InputScope = from.InputScope;
    to.Flags = from.Flags;
    to.StoredMidiNumber = from.StoredMidiNumber;
    to.RelayOn = from.RelayOn;
    to.RelayPulse = from.RelayPulse;
    to.Reserved130 = from.Reserved130;
    to.InvertInputScope = from.InvertInputScope;
    to.Crossfade = from.Crossfade;
    to.Reserved16 = from.Reserved16;
    to.Reserved300 = from.Reserved300;
    to.Timing = from.Timing;
    to.SignBits = from.SignBits;
    to.Notes = from.Notes;
}

bool SameSmallFields(const CueRecord& a, const CueRecord& b)
{
    return a.Name == b.Name && a.Header.ToBytes() == b.Header.ToBytes() && a.Scope == b.Scope &&
           a.InputScope == b.InputScope && a.Flags == b.Flags && a.RelayOn == b.RelayOn &&
           a.RelayPulse == b.RelayPulse && a.Reserved130 == b.Reserved130 && a.InvertInputScope == b.InvertInputScope &&
           a.Crossfade == b.Crossfade && a.Reserved16 == b.Reserved16 && a.Reserved300 == b.Reserved300 &&
           a.Timing.ToBytes() == b.Timing.ToBytes() && a.SignBits == b.SignBits && a.Notes == b.Notes;
}

bool SameChannels(const tSnapChannelList& a, const tSnapChannelList& b)
{
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k].Data != b[k].Data) return false;
    return true;
}

int MidiLinkOf(const Show& show, const CueRecord& cue)
{
    const int index = cue.Midi ? EntryIndex(show, cue.Midi) : -1;
    return index < 0 ? 0 : index + 1;
}

bool SameCopies(const CueCopy& a, const CueCopy& b)
{
    return a.MidiLink == b.MidiLink && SameSmallFields(a.Small, b.Small) && *a.Values == *b.Values &&
           SameChannels(*a.Channels, *b.Channels);
}

bool SameCue(const CueCopy& copy, const CueRecord& cue, int midiLink)
{
    return copy.MidiLink == midiLink && SameSmallFields(copy.Small, cue) && *copy.Values == cue.Values &&
           SameChannels(*copy.Channels, cue.Channels);
}

CueCopyPtr MakeCopy(const CueRecord& cue, int midiLink, const CueCopy* previous)
{
    auto copy = std::make_shared<CueCopy>();
    CopySmallFields(copy->Small, cue);
    copy->MidiLink = midiLink;
    copy->Values =
        previous && *previous->Values == cue.Values ? previous->Values : std::make_shared<const Bytes>(cue.Values);
    copy->Channels = previous && SameChannels(*previous->Channels, cue.Channels)
                         ? previous->Channels
                         : std::make_shared<const tSnapChannelList>(cue.Channels);
    return copy;
}

void PutBack(CueRecord& cue, const CueCopy& copy)
{
    CopySmallFields(cue, copy.Small);
    cue.Values = *copy.Values;
    cue.Channels = *copy.Channels;
}

size_t SmallSize(const CueRecord& c) { return sizeof(CueRecord) + c.Name.size() + c.Notes.size() + c.SignBits.size(); }

size_t ChannelsSize(const tSnapChannelList& list)
{
    size_t n = sizeof(tSnapChannelList);
    for (const CueChannelRecord& r : list) n += sizeof(r) + r.Data.size();
    return n;
}

// What a copy holds that `other` (the version next to it) does not share.
size_t OwnSize(const CueCopy& copy, const CueCopy* other)
{
    size_t n = sizeof(CueCopy) + SmallSize(copy.Small);
    if (!other || other->Values != copy.Values) n += copy.Values->size();
    if (!other || other->Channels != copy.Channels) n += ChannelsSize(*copy.Channels);
    return n;
}

// ---------------------------------------------------------- other parts

struct PresetsCopy {
    std::array<uint8_t, 5> Kinds{};
    std::array<uint16_t, 5> Capacities{};
    std::array<std::vector<Preset>, 5> Items;
    tSnapshotMaps Maps;
};

// The show's parts besides the cues, each whole. In a step a part that did not
// change is none.
struct Parts {
    std::shared_ptr<const std::vector<MidiEntry>> Midi;
    std::shared_ptr<const std::vector<tGroup>> Groups;
    std::shared_ptr<const PresetsCopy> Presets;
    std::shared_ptr<const ChannelSetTable> Sets;
    std::shared_ptr<const MidiChannelNameTable> MidiNames;

    bool Any() const { return Midi || Groups || Presets || Sets || MidiNames; }
};

bool SameEntry(const MidiEntry& a, const MidiEntry& b)
{
    return a.Name == b.Name && a.Header.ToBytes() == b.Header.ToBytes() && a.Data == b.Data &&
           a.SecondText == b.SecondText;
}

bool SameMidi(const std::vector<MidiEntry>& copy, const tMIDIList& list)
{
    if (copy.size() != list.Entries.size()) return false;
    for (size_t i = 0; i < copy.size(); ++i)
        if (!SameEntry(copy[i], *list.Entries[i])) return false;
    return true;
}

std::shared_ptr<const std::vector<MidiEntry>> CopyMidi(const tMIDIList& list)
{
    auto copy = std::make_shared<std::vector<MidiEntry>>();
    copy->reserve(list.Entries.size());
    for (const auto& e : list.Entries) copy->push_back(*e);
    return copy;
}

bool SameGroups(const std::vector<tGroup>& a, const std::vector<tGroup>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t g = 0; g < a.size(); ++g) {
        if (a[g].Type != b[g].Type || a[g].Entries.size() != b[g].Entries.size()) return false;
        for (size_t k = 0; k < a[g].Entries.size(); ++k) {
            const ChannelEntry& x = a[g].Entries[k];
            const ChannelEntry& y = b[g].Entries[k];
            if (x.Record.Bytes != y.Record.Bytes || x.ExtraText != y.ExtraText || x.Values != y.Values ||
                x.ValuesCapacity != y.ValuesCapacity)
                return false;
        }
    }
    return true;
}

bool SamePreset(const Preset& a, const Preset& b)
{
    return a.Name == b.Name && a.Header.ToBytes() == b.Header.ToBytes() && a.Values == b.Values &&
           a.LibraryKind == b.LibraryKind && a.Record.Bytes == b.Record.Bytes;
}

bool SameMaps(const tSnapshotMaps& a, const tSnapshotMaps& b)
{
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i) {
        const SnapshotMap* x = a.Slots[static_cast<size_t>(i)].get();
        const SnapshotMap* y = b.Slots[static_cast<size_t>(i)].get();
        if (!x || !y) {
            if (x != y) return false;
            continue;
        }
        if (x->LowKey != y->LowKey || x->HighKey != y->HighKey || x->UseCount != y->UseCount ||
            x->ChannelFree != y->ChannelFree || x->Reserved != y->Reserved || x->Keys != y->Keys)
            return false;
    }
    return true;
}

bool SamePresets(const PresetsCopy& copy, const Show& show)
{
    for (size_t l = 0; l < 5; ++l) {
        const tPresets& library = show.Presets[l];
        if (copy.Kinds[l] != library.Kind || copy.Capacities[l] != library.Capacity ||
            copy.Items[l].size() != library.Items.size())
            return false;
        for (size_t i = 0; i < library.Items.size(); ++i)
            if (!SamePreset(copy.Items[l][i], *library.Items[i])) return false;
    }
    return SameMaps(copy.Maps, show.PresetMaps);
}

std::shared_ptr<const PresetsCopy> CopyPresets(const Show& show)
{
    auto copy = std::make_shared<PresetsCopy>();
    for (size_t l = 0; l < 5; ++l) {
        const tPresets& library = show.Presets[l];
        copy->Kinds[l] = library.Kind;
        copy->Capacities[l] = library.Capacity;
        for (const auto& p : library.Items) copy->Items[l].push_back(*p);
    }
    copy->Maps = show.PresetMaps;
    return copy;
}

void PutBackPresets(Show& show, const PresetsCopy& copy)
{
    for (size_t l = 0; l < 5; ++l) {
        tPresets& library = show.Presets[l];
        library.Kind = copy.Kinds[l];
        library.Capacity = copy.Capacities[l];
        library.Items.clear();
        for (const Preset& p : copy.Items[l]) library.Items.push_back(std::make_unique<Preset>(p));
    }
    show.PresetMaps = copy.Maps;
}

size_t PartsSize(const Parts& p)
{
    size_t n = 0;
    if (p.Midi)
        for (const MidiEntry& e : *p.Midi) n += sizeof(e) + e.Data.size() + e.Name.size();
    if (p.Groups)
        for (const tGroup& g : *p.Groups) n += g.Entries.size() * sizeof(ChannelEntry);
    if (p.Presets)
        for (const auto& items : p.Presets->Items)
            for (const Preset& x : items) n += sizeof(x) + x.Values.size();
    if (p.Sets) n += sizeof(ChannelSetTable);
    if (p.MidiNames) n += sizeof(MidiChannelNameTable);
    return n;
}

// ------------------------------------------------------------------ steps

enum class StepKind {
    Other,
    Name,  // only the name of one cue (and its MIDI entry's name)
    Notes, // only the notes of one cue
};

struct CueChange {
    CueId Id = 0;
    CueCopyPtr Before; // none: the cue did not exist
    CueCopyPtr After;  // none: the cue was deleted
};

struct Step {
    std::string Name;
    StepKind Kind = StepKind::Other;
    CueId Cue = 0;
    bool OrderChanged = false;
    std::vector<CueId> OrderBefore, OrderAfter; // only when the order changed
    std::vector<CueChange> Cues;
    Parts Before, After;
    size_t Bytes = 0;

    bool Empty() const { return !OrderChanged && Cues.empty() && !After.Any(); }
};

size_t StepSize(const Step& s)
{
    size_t n = sizeof(Step) + (s.OrderBefore.size() + s.OrderAfter.size()) * sizeof(CueId);
    for (const CueChange& c : s.Cues) {
        n += sizeof(CueChange);
        if (c.Before) n += OwnSize(*c.Before, c.After.get());
        if (c.After) n += OwnSize(*c.After, c.Before.get());
    }
    return n + PartsSize(s.Before) + PartsSize(s.After);
}

// Positional differences of two lists: the first index that differs, and how
// many items differ at that place in each (the rest matches from the end).
struct Middle {
    size_t First = 0, OldCount = 0, NewCount = 0;
};
template <class Same>
Middle DifferingMiddle(size_t oldSize, size_t newSize, Same same)
{
    Middle m;
    while (m.First < oldSize && m.First < newSize && same(m.First, m.First)) ++m.First;
    size_t tail = 0;
    while (tail < oldSize - m.First && tail < newSize - m.First && same(oldSize - 1 - tail, newSize - 1 - tail)) ++tail;
    m.OldCount = oldSize - m.First - tail;
    m.NewCount = newSize - m.First - tail;
    return m;
}

std::string AliasPart(const std::string& displayName)
{
    const size_t dash = displayName.find(" - ");
    return dash == std::string::npos ? displayName : displayName.substr(dash + 3);
}

// ------------------------------------------------------------ step names
// Each step is named after what it changed, in the words of the window that
// changed it: "Rename Input 3", "CG2 on 5.50-21.50", "Move Cue 7.50".

// "Input 3": input channels by their number among the inputs (as the channel
// editor shows them), other channels by type and number.
std::string ChannelName(const std::vector<tGroup>& groups, ChannelId id)
{
    int number = 0;
    for (const tGroup& g : groups)
        for (const ChannelEntry& e : g.Entries) {
            if (g.Type == 1) ++number;
            if (e.Id() == id)
                return g.Type == 1
                           ? "Input " + std::to_string(number)
                           : "Channel " + std::to_string(ChannelNumber(id)) + " of type " + std::to_string(g.Type);
        }
    return "Channel " + std::to_string(ChannelNumber(id));
}

// "Set Leads", or "Set 5" for a set without a title.
std::string SetName(const ChannelSetTable& sets, int set)
{
    const std::string title = sets.Name(set);
    const std::string number = std::to_string(set);
    return title.empty() || title == "Set" + number ? "Set " + number : "Set " + title;
}

// A change of the channel layout: names and set memberships of input channels.
std::string ChannelsStepName(const std::vector<tGroup>& before, const std::vector<tGroup>& after,
                             const ChannelSetTable& sets)
{
    std::vector<std::pair<const ChannelEntry*, const ChannelEntry*>> changed;
    for (size_t g = 0; g < before.size() && g < after.size(); ++g)
        for (size_t k = 0; k < before[g].Entries.size() && k < after[g].Entries.size(); ++k) {
            const ChannelEntry& x = before[g].Entries[k];
            const ChannelEntry& y = after[g].Entries[k];
            if (x.Record.Bytes != y.Record.Bytes || x.ExtraText != y.ExtraText || x.Values != y.Values)
                changed.emplace_back(&x, &y);
        }
    if (changed.size() != 1 || before.size() != after.size()) return "Input Channels";
    const ChannelEntry& x = *changed[0].first;
    const ChannelEntry& y = *changed[0].second;
    const std::string channel = ChannelName(after, y.Id());
    if (x.Record.Name() != y.Record.Name()) return "Rename " + channel;
    const uint32_t was = x.Record.Sets(), now = y.Record.Sets();
    if (was != now) {
        const uint32_t added = now & ~was, removed = was & ~now;
        const int one = std::countr_zero(added | removed) + 1;
        if (now == 0 && std::popcount(removed) > 1) return "Clear Sets of " + channel;
        if (std::popcount(added | removed) == 1)
            return added ? "Add " + channel + " to " + SetName(sets, one)
                         : "Take " + channel + " out of " + SetName(sets, one);
        return "Sets of " + channel;
    }
    return "Edit of " + channel;
}

// "07 - Vox" -> 7 (0 when the display name does not start with a number).
int AliasChannel(const std::string& displayName)
{
    int n = 0;
    for (char c : displayName) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
    }
    return n;
}

// A change of the alias library: an alias made, deleted or renamed.
std::string AliasStepName(const std::vector<Preset>& before, const std::vector<Preset>& after,
                          const std::vector<tGroup>& groups)
{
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
        return AliasPart(alias.first) + (number > 0 ? " of Input " + std::to_string(number) : std::string());
    };
    if (removed.empty() && !added.empty()) {
        // Making an alias may make the channel's current-name alias first: the
        // step is named after the other one.
        auto made = added.back();
        for (const auto& a : added) {
            const ChannelEntry* entry = nullptr;
            for (const tGroup& g : groups)
                for (const ChannelEntry& e : g.Entries)
                    if (e.Id() == a.second) entry = &e;
            if (!entry || AliasPart(a.first) != entry->Record.Name()) made = a;
        }
        return "New Alias " + describe(made);
    }
    if (added.empty() && removed.size() == 1) return "Delete Alias " + describe(removed[0]);
    if (added.size() == 1 && removed.size() == 1) return "Rename Alias " + describe(added[0]);
    return "Aliases";
}

std::string SetsStepName(const ChannelSetTable& before, const ChannelSetTable& after)
{
    std::vector<int> named, coloured;
    for (int set = 1; set <= ChannelSetTable::Count; ++set) {
        if (before.Name(set) != after.Name(set)) named.push_back(set);
        if (before.Colour(set) != after.Colour(set)) coloured.push_back(set);
    }
    if (named.size() == 1 && coloured.empty()) return "Rename Set " + std::to_string(named[0]);
    if (coloured.size() == 1 && named.empty()) return "Colour of Set " + std::to_string(coloured[0]);
    return "Channel Sets";
}

// "MIDI Channel A5": entries 1-16 are port A, 17-32 port B, 33-48 port T.
std::string MidiChannelText(int entry)
{
    static constexpr char Ports[] = {'A', 'B', 'T'};
    return "MIDI Channel " + std::string(1, Ports[(entry - 1) / 16]) + std::to_string((entry - 1) % 16 + 1);
}

std::string MidiNamesStepName(const MidiChannelNameTable& before, const MidiChannelNameTable& after)
{
    std::vector<int> named, based;
    for (int n = 1; n <= MidiChannelNameTable::Count; ++n) {
        if (before.Name(n) != after.Name(n) || before.Id(n) != after.Id(n)) named.push_back(n);
        if (before.ProgramBase(n) != after.ProgramBase(n)) based.push_back(n);
    }
    if (named.size() == 1 && based.empty()) return "Rename " + MidiChannelText(named[0]);
    if (based.size() == 1 && named.empty()) return "Program Base of " + MidiChannelText(based[0]);
    return "MIDI Channel Names";
}

// The control groups a cue's channel list changed in: a group's record
// (title, flags) or a member's mask bit. 0 when only other fields changed.
uint32_t ChangedGroups(const tSnapChannelList& before, const tSnapChannelList& after)
{
    uint32_t groups = 0;
    const auto records = [](const tSnapChannelList& list) {
        std::unordered_map<ChannelId, const CueChannelRecord*> byId;
        for (const CueChannelRecord& r : list) byId.emplace(r.Id(), &r);
        return byId;
    };
    const auto was = records(before), now = records(after);
    const auto compare = [&](const auto& from, const auto& to) {
        for (const auto& [id, r] : from) {
            const auto other = to.find(id);
            const CueChannelRecord* o = other == to.end() ? nullptr : other->second;
            if (ChannelType(id) == 8 && ChannelNumber(id) >= 1 && ChannelNumber(id) <= 32 && (!o || o->Data != r->Data))
                groups |= 1u << (ChannelNumber(id) - 1);
            groups |= r->ControlGroups() ^ (o ? o->ControlGroups() : 0);
        }
    };
    compare(was, now);
    compare(now, was);
    return groups;
}

// "CG2", "CG1, CG3".
std::string GroupsText(uint32_t groups)
{
    std::string text;
    for (int g = 1; g <= 32; ++g)
        if (groups & (1u << (g - 1))) text += (text.empty() ? "CG" : ", CG") + std::to_string(g);
    return text;
}

} // namespace

// ================================================================== Impl

struct EditHistory::Impl {
    // The show as it stood after the last step.
    std::unordered_map<const CueRecord*, CueId> Ids;
    std::vector<CueId> Order;
    std::unordered_map<CueId, CueCopyPtr> Cues;
    Parts Current;
    CueId NextId = 1;

    std::deque<Step> Steps;
    size_t Position = 0;             // steps before it are done, from it on undone
    std::optional<size_t> Saved = 0; // the position of the saved state, if still reachable
    bool Dirty = false;              // a change that is no step came since the save
    bool MergeOpen = false;
    size_t Bytes = 0;

    void Reset(const Show& show)
    {
        Ids.clear();
        Order.clear();
        Cues.clear();
        Steps.clear();
        Position = 0;
        Saved = 0;
        Dirty = false;
        MergeOpen = false;
        Bytes = 0;
        for (const auto& cue : show.Snapshots.Cues) {
            const CueId id = NextId++;
            Ids[cue.get()] = id;
            Order.push_back(id);
            Cues[id] = MakeCopy(*cue, MidiLinkOf(show, *cue), nullptr);
        }
        Current.Midi = CopyMidi(show.MIDIList);
        Current.Groups = std::make_shared<const std::vector<tGroup>>(show.Console.Groups);
        Current.Presets = CopyPresets(show);
        Current.Sets = std::make_shared<const ChannelSetTable>(show.ChannelSets);
        Current.MidiNames = std::make_shared<const MidiChannelNameTable>(show.MidiChannelNames);
    }

    // What changed since the last step; the copy is brought up to the show.
    Step Take(const Show& show)
    {
        Step s;
        std::unordered_map<const CueRecord*, CueId> newIds;
        std::vector<CueId> newOrder;
        newOrder.reserve(show.Snapshots.Cues.size());
        for (const auto& cue : show.Snapshots.Cues) {
            const auto known = Ids.find(cue.get());
            const CueId id = known != Ids.end() ? known->second : NextId++;
            newIds[cue.get()] = id;
            newOrder.push_back(id);
            const int link = MidiLinkOf(show, *cue);
            const auto it = Cues.find(id);
            const CueCopy* previous = it != Cues.end() ? it->second.get() : nullptr;
            if (previous && SameCue(*previous, *cue, link)) continue;
            CueCopyPtr after = MakeCopy(*cue, link, previous);
            s.Cues.push_back({id, previous ? it->second : nullptr, after});
        }
        if (newOrder != Order) {
            const std::unordered_set<CueId> present(newOrder.begin(), newOrder.end());
            for (CueId id : Order)
                if (!present.count(id)) s.Cues.push_back({id, Cues[id], nullptr});
            s.OrderChanged = true;
            s.OrderBefore = Order;
            s.OrderAfter = newOrder;
        }
        for (const CueChange& c : s.Cues) {
            if (c.After)
                Cues[c.Id] = c.After;
            else
                Cues.erase(c.Id);
        }
        Order = std::move(newOrder);
        Ids = std::move(newIds);

        if (!SameMidi(*Current.Midi, show.MIDIList)) {
            s.Before.Midi = Current.Midi;
            Current.Midi = s.After.Midi = CopyMidi(show.MIDIList);
        }
        if (!SameGroups(*Current.Groups, show.Console.Groups)) {
            s.Before.Groups = Current.Groups;
            Current.Groups = s.After.Groups = std::make_shared<const std::vector<tGroup>>(show.Console.Groups);
        }
        if (!SamePresets(*Current.Presets, show)) {
            s.Before.Presets = Current.Presets;
            Current.Presets = s.After.Presets = CopyPresets(show);
        }
        if (Current.Sets->Bytes != show.ChannelSets.Bytes) {
            s.Before.Sets = Current.Sets;
            Current.Sets = s.After.Sets = std::make_shared<const ChannelSetTable>(show.ChannelSets);
        }
        if (Current.MidiNames->Bytes != show.MidiChannelNames.Bytes) {
            s.Before.MidiNames = Current.MidiNames;
            Current.MidiNames = s.After.MidiNames = std::make_shared<const MidiChannelNameTable>(show.MidiChannelNames);
        }
        return s;
    }

    void DropRedo()
    {
        while (Steps.size() > Position) {
            Bytes -= Steps.back().Bytes;
            Steps.pop_back();
        }
        if (Saved && *Saved > Position) Saved.reset();
    }

    void DropOldest(size_t count)
    {
        for (size_t k = 0; k < count && !Steps.empty(); ++k) {
            Bytes -= Steps.front().Bytes;
            Steps.pop_front();
            --Position;
            if (Saved) Saved = *Saved == 0 ? std::nullopt : std::optional<size_t>(*Saved - 1);
        }
    }

    void Trim()
    {
        while (Position > 0 && (Steps.size() > MaxSteps || (Bytes > MemoryBudget && Steps.size() > MinSteps)))
            DropOldest(1);
    }

    static bool Mergeable(const Step& top, const Step& next)
    {
        return top.Kind != StepKind::Other && top.Kind == next.Kind && top.Cue == next.Cue && !top.OrderChanged &&
               !next.OrderChanged;
    }

    // A merged step whose cues ended as they were before it.
    static bool ChangesNothing(const Step& s)
    {
        return !s.OrderChanged && !s.After.Any() && std::all_of(s.Cues.begin(), s.Cues.end(), [](const CueChange& c) {
            return c.Before && c.After && SameCopies(*c.Before, *c.After);
        });
    }

    static void Merge(Step& top, const Step& next)
    {
        for (const CueChange& c : next.Cues) {
            auto it = std::find_if(top.Cues.begin(), top.Cues.end(), [&](const CueChange& t) { return t.Id == c.Id; });
            if (it != top.Cues.end())
                it->After = c.After;
            else
                top.Cues.push_back(c);
        }
        auto part = [](auto& topBefore, auto& topAfter, const auto& before, const auto& after) {
            if (!after) return;
            if (!topBefore) topBefore = before;
            topAfter = after;
        };
        part(top.Before.Midi, top.After.Midi, next.Before.Midi, next.After.Midi);
        part(top.Before.Groups, top.After.Groups, next.Before.Groups, next.After.Groups);
        part(top.Before.Presets, top.After.Presets, next.Before.Presets, next.After.Presets);
        part(top.Before.Sets, top.After.Sets, next.Before.Sets, next.After.Sets);
        part(top.Before.MidiNames, top.After.MidiNames, next.Before.MidiNames, next.After.MidiNames);
    }

    int IndexOf(CueId id) const
    {
        const auto it = std::find(Order.begin(), Order.end(), id);
        return it == Order.end() ? -1 : static_cast<int>(it - Order.begin());
    }

    static std::string CueLabel(const CueCopyPtr& copy)
    {
        return copy ? " Cue " + CueNumberText(copy->Small.Timing.Number) : std::string();
    }

    CueCopyPtr CurrentCopy(CueId id) const
    {
        const auto it = Cues.find(id);
        return it == Cues.end() ? nullptr : it->second;
    }

    // The one cue that left its place when the order changed, or none.
    CueId MovedCue(const std::vector<CueId>& before, const std::vector<CueId>& after) const
    {
        size_t i = 0;
        while (i < before.size() && i < after.size() && before[i] == after[i]) ++i;
        if (i >= before.size() || i >= after.size()) return 0;
        for (CueId candidate : {before[i], after[i]}) {
            std::vector<CueId> x = before, y = after;
            std::erase(x, candidate);
            std::erase(y, candidate);
            if (x == y) return candidate;
        }
        return 0;
    }

    // "5.50" or "5.50-21.50": the cues of `ids` by their numbers, first and last in list order.
    std::string CueRange(std::vector<CueId> ids) const
    {
        std::sort(ids.begin(), ids.end(), [&](CueId a, CueId b) { return IndexOf(a) < IndexOf(b); });
        const auto number = [&](CueId id) {
            const CueCopyPtr copy = CurrentCopy(id);
            return copy ? CueNumberText(copy->Small.Timing.Number) : std::string("?");
        };
        return ids.size() == 1 ? number(ids.front()) : number(ids.front()) + "-" + number(ids.back());
    }

    // Whether a cue's change only follows an edit of another cue: its scope
    // flags brought up to date, or its MIDI entry moved up or down the list.
    static bool Incidental(const CueChange& c)
    {
        if (!c.Before || !c.After || c.Before->Values != c.After->Values || c.Before->Channels != c.After->Channels ||
            (c.Before->MidiLink == 0) != (c.After->MidiLink == 0))
            return false;
        CueRecord x, y;
        CopySmallFields(x, c.Before->Small);
        CopySmallFields(y, c.After->Small);
        y.Flags = x.Flags;
        y.Scope = x.Scope;
        y.InputScope = x.InputScope;
        return SameSmallFields(x, y);
    }

    // Names the step after what changed and tells whether it may merge.
    void Describe(Step& s) const
    {
        if (s.OrderChanged) {
            size_t added = 0, removed = 0;
            CueCopyPtr one;
            for (const CueChange& c : s.Cues) {
                if (!c.Before) ++added, one = c.After;
                if (!c.After) ++removed, one = one ? one : c.Before;
            }
            if (added == 1 && removed == 0)
                s.Name = "Insert" + CueLabel(one);
            else if (removed == 1 && added == 0)
                s.Name = "Delete" + CueLabel(one);
            else if (added == 0 && removed == 0) {
                // Named by the number the cue had where it was taken from.
                const CueId moved = MovedCue(s.OrderBefore, s.OrderAfter);
                CueCopyPtr copy = CurrentCopy(moved);
                for (const CueChange& c : s.Cues)
                    if (c.Id == moved && c.Before) copy = c.Before;
                s.Name = moved ? "Move" + CueLabel(copy) : "Move Cues";
            } else
                s.Name = "Cue List";
            return;
        }
        // Windows that change the show's other parts.
        if (s.After.Groups) {
            s.Name = ChannelsStepName(*s.Before.Groups, *s.After.Groups, *Current.Sets);
            return;
        }
        if (s.After.Presets) {
            s.Name = AliasStepName(s.Before.Presets->Items[0], s.After.Presets->Items[0], *Current.Groups);
            return;
        }
        if (s.After.Sets) {
            s.Name = SetsStepName(*s.Before.Sets, *s.After.Sets);
            return;
        }
        if (s.After.MidiNames) {
            s.Name = MidiNamesStepName(*s.Before.MidiNames, *s.After.MidiNames);
            return;
        }
        if (s.Cues.empty()) {
            s.Name = MidiListStepName(*s.Before.Midi, *s.After.Midi);
            return;
        }
        // Control groups: the groups changed and the cues they changed in.
        uint32_t groups = 0;
        std::vector<CueId> grouped;
        for (const CueChange& c : s.Cues) {
            if (!c.Before || !c.After || c.Before->Channels == c.After->Channels) continue;
            const uint32_t changed = ChangedGroups(*c.Before->Channels, *c.After->Channels);
            if (changed) grouped.push_back(c.Id);
            groups |= changed;
        }
        if (groups) {
            s.Name = GroupsText(groups) + " on " + CueRange(grouped);
            return;
        }
        // One cue, or cues whose numbers alone changed.
        const bool onlyNumbers = std::all_of(s.Cues.begin(), s.Cues.end(), [](const CueChange& c) {
            if (!c.Before || !c.After || c.Before->Values != c.After->Values || c.Before->Channels != c.After->Channels)
                return false;
            CueRecord x, y;
            CopySmallFields(x, c.Before->Small);
            CopySmallFields(y, c.After->Small);
            y.Timing.Number = x.Timing.Number;
            return SameSmallFields(x, y);
        });
        if (onlyNumbers) {
            s.Name = s.Cues.size() == 1 ? "Number of" + CueLabel(s.Cues.front().After) : "Renumber Cues";
            return;
        }
        // An edit of one cue that changed others only incidentally is named after that cue.
        std::vector<const CueChange*> main;
        for (const CueChange& c : s.Cues)
            if (!Incidental(c)) main.push_back(&c);
        if (main.empty()) main.push_back(&s.Cues.front());
        const CueChange& first = *main.front();
        if (!first.Before || !first.After) {
            s.Name = "Cue List";
            return;
        }
        if (main.size() > 1) {
            std::vector<CueId> ids;
            bool channels = false;
            for (const CueChange* c : main) {
                ids.push_back(c->Id);
                channels = channels || (c->Before && c->After && c->Before->Channels != c->After->Channels);
            }
            s.Name = (channels ? "Channels on " : s.After.Midi ? "MIDI on " : "Cues ") + CueRange(ids);
            return;
        }
        const bool single = s.Cues.size() == 1;
        const CueRecord& a = first.Before->Small;
        const CueRecord& b = first.After->Small;
        const std::string label = CueLabel(first.After);
        const bool listsSame = first.Before->Values == first.After->Values &&
                               first.Before->Channels == first.After->Channels &&
                               first.Before->MidiLink == first.After->MidiLink;
        CueRecord x, y;
        CopySmallFields(x, a);
        CopySmallFields(y, b);
        y.Name = x.Name;
        const bool onlyName = listsSame && SameSmallFields(x, y) && a.Name != b.Name;
        y.Name = b.Name;
        y.Notes = x.Notes;
        const bool onlyNotes = listsSame && SameSmallFields(x, y) && a.Notes != b.Notes;
        if (onlyName && single) {
            s.Name = "Rename" + label;
            s.Kind = StepKind::Name;
            s.Cue = first.Id;
        } else if (onlyNotes && single && !s.After.Any()) {
            s.Name = "Notes of" + label;
            s.Kind = StepKind::Notes;
            s.Cue = first.Id;
        } else if (s.After.Midi || first.Before->MidiLink != first.After->MidiLink) {
            s.Name = "MIDI of" + label;
        } else if (first.Before->Channels != first.After->Channels) {
            s.Name = "Channels of" + label;
        } else if (a.Header.Kind != b.Header.Kind) {
            s.Name = "Relative" + label;
        } else if (a.Timing.TextColour != b.Timing.TextColour || a.Timing.BackColour != b.Timing.BackColour) {
            s.Name = "Colour of" + label;
        } else if (a.Crossfade != b.Crossfade) {
            s.Name = "Crossfade of" + label;
        } else if (a.Timing.StepDuration != b.Timing.StepDuration || a.Timing.UseStepTime != b.Timing.UseStepTime) {
            s.Name = "Step Time of" + label;
        } else if (a.Timing.MachineControl != b.Timing.MachineControl || a.Timing.PlayFrom != b.Timing.PlayFrom ||
                   a.Timing.PlayTo != b.Timing.PlayTo || a.Timing.LocateTo != b.Timing.LocateTo) {
            s.Name = "Machine Control of" + label;
        } else if (a.RelayOn != b.RelayOn || a.RelayPulse != b.RelayPulse) {
            const uint32_t relays = (a.RelayOn ^ b.RelayOn) | (a.RelayPulse ^ b.RelayPulse);
            s.Name = std::popcount(relays) == 1
                         ? "Relay " + std::to_string(std::countr_zero(relays) + 1) + " of" + label
                         : "Relays of" + label;
        } else if (a.Flags != b.Flags || a.Scope != b.Scope || a.InputScope != b.InputScope) {
            s.Name = "Scope of" + label;
        } else if (a.Timing.RowHeight != b.Timing.RowHeight) {
            s.Name = "Row Height of" + label;
        } else if (*first.Before->Values != *first.After->Values) {
            s.Name = "Values of" + label;
        } else {
            s.Name = "Edit of" + label;
        }
    }

    // The MIDI list changed, no cue did: the entries of cues edited in the MIDI windows.
    std::string MidiListStepName(const std::vector<MidiEntry>& before, const std::vector<MidiEntry>& after) const
    {
        if (before.size() != after.size()) return "MIDI";
        std::vector<CueId> cues;
        for (size_t i = 0; i < after.size(); ++i) {
            if (SameEntry(before[i], after[i])) continue;
            for (CueId id : Order)
                if (CurrentCopy(id)->MidiLink == static_cast<int>(i) + 1) cues.push_back(id);
        }
        if (cues.empty()) return "MIDI";
        return cues.size() == 1 ? "MIDI of" + CueLabel(CurrentCopy(cues[0])) : "MIDI on " + CueRange(cues);
    }

    void Record(Step&& s)
    {
        DropRedo();
        Describe(s);
        if (MergeOpen && Position > 0 && Position == Steps.size() && Saved != Position && Mergeable(Steps.back(), s)) {
            Bytes -= Steps.back().Bytes;
            Merge(Steps.back(), s);
            if (ChangesNothing(Steps.back())) {
                // Typing that ended where it began (a name put back by Escape) is no step.
                Steps.pop_back();
                --Position;
                MergeOpen = false;
                return;
            }
            Steps.back().Bytes = StepSize(Steps.back());
            Bytes += Steps.back().Bytes;
        } else {
            s.Bytes = StepSize(s);
            Bytes += s.Bytes;
            Steps.push_back(std::move(s));
            ++Position;
        }
        MergeOpen = Steps.back().Kind != StepKind::Other;
        Trim();
    }

    static bool Touches(const Step& step, const Step& received)
    {
        if (received.After.Midi) return true;
        if (received.OrderChanged && step.OrderChanged) return true;
        if ((received.After.Groups && step.After.Groups) || (received.After.Presets && step.After.Presets) ||
            (received.After.Sets && step.After.Sets) || (received.After.MidiNames && step.After.MidiNames))
            return true;
        for (const CueChange& r : received.Cues)
            for (const CueChange& c : step.Cues)
                if (r.Id == c.Id) return true;
        return false;
    }

    // -------------------------------------------------------- putting back

    void Apply(EditContext& ctx, const Step& s, bool toBefore)
    {
        Show& show = ctx.TheShow;
        const Parts& target = toBefore ? s.Before : s.After;
        const Parts& from = toBefore ? s.After : s.Before;
        const std::vector<CueId> oldOrder = Order;
        const std::vector<CueId>& newOrder = s.OrderChanged ? (toBefore ? s.OrderBefore : s.OrderAfter) : Order;

        if (target.Groups) show.Console.Groups = *target.Groups;
        if (target.Sets) show.ChannelSets = *target.Sets;
        if (target.MidiNames) show.MidiChannelNames = *target.MidiNames;
        if (target.Presets) PutBackPresets(show, *target.Presets);
        if (target.Midi) {
            show.MIDIList.Entries.clear();
            for (const MidiEntry& e : *target.Midi) show.MIDIList.Entries.push_back(std::make_unique<MidiEntry>(e));
        }

        // The cue list: cues that stay keep their objects (windows may point at them).
        tSnapshots& list = show.Snapshots;
        const int current = list.CurrentCue;
        const CueId currentId = current >= 0 && current < static_cast<int>(oldOrder.size()) ? oldOrder[current] : 0;
        std::unordered_map<CueId, std::unique_ptr<CueRecord>> objects;
        for (size_t i = 0; i < list.Cues.size() && i < oldOrder.size(); ++i)
            objects[oldOrder[i]] = std::move(list.Cues[i]);
        std::unordered_map<CueId, CueCopyPtr> wanted;
        for (const CueChange& c : s.Cues) wanted[c.Id] = toBefore ? c.Before : c.After;
        list.BaseCue = nullptr;
        list.Cues.clear();
        for (CueId id : newOrder) {
            auto it = objects.find(id);
            std::unique_ptr<CueRecord> cue =
                it != objects.end() ? std::move(it->second) : std::make_unique<CueRecord>();
            if (auto w = wanted.find(id); w != wanted.end() && w->second) PutBack(*cue, *w->second);
            list.Cues.push_back(std::move(cue));
        }
        objects.clear();

        // The history's copy follows.
        for (const auto& [id, copy] : wanted) {
            if (copy)
                Cues[id] = copy;
            else
                Cues.erase(id);
        }
        Order = newOrder;
        Ids.clear();
        for (size_t i = 0; i < list.Cues.size(); ++i) {
            CueRecord* cue = list.Cues[i].get();
            Ids[cue] = Order[i];
            const int link = Cues[Order[i]]->MidiLink;
            cue->Midi = link > 0 ? GetEntry(show, link - 1) : nullptr;
        }
        if (target.Midi) Current.Midi = target.Midi;
        if (target.Groups) Current.Groups = target.Groups;
        if (target.Presets) Current.Presets = target.Presets;
        if (target.Sets) Current.Sets = target.Sets;
        if (target.MidiNames) Current.MidiNames = target.MidiNames;

        const int count = list.Count();
        const auto found = std::find(Order.begin(), Order.end(), currentId);
        list.CurrentCue = found != Order.end() ? static_cast<int>(found - Order.begin()) : std::min(current, count - 1);
        if (list.TopCue >= count) list.TopCue = std::max(0, count - 1);
        RefreshBaseCopy(show);

        ctx.Views.ShowRestored();
        if (!ctx.Link.Mirroring()) return;

        // What mirrored consoles need to reach the same state.
        if (target.Midi) SendMidiList(ctx, *from.Midi, *target.Midi);
        std::unordered_set<CueId> sentWhole;
        if (s.OrderChanged) SendOrder(ctx, oldOrder, newOrder, sentWhole);
        for (const CueChange& c : s.Cues) {
            const CueCopyPtr& now = toBefore ? c.Before : c.After;
            const CueCopyPtr& was = toBefore ? c.After : c.Before;
            if (!now || !was || sentWhole.count(c.Id)) continue;
            SendCueDifferences(ctx, IndexOf(c.Id), *was, *now);
        }
        if (target.Groups) SendChannelNames(ctx, *from.Groups, *target.Groups);
        if (target.Presets) SendAliases(ctx, from.Presets->Items[0], target.Presets->Items[0]);
        if (target.MidiNames)
            for (int n = 1; n <= MidiChannelNameTable::Count; ++n)
                if (from.MidiNames->Name(n) != target.MidiNames->Name(n) ||
                    from.MidiNames->ProgramBase(n) != target.MidiNames->ProgramBase(n) ||
                    from.MidiNames->Id(n) != target.MidiNames->Id(n))
                    ctx.Link.SendMIDIChannelName(n);
    }

    static void SendMidiList(EditContext& ctx, const std::vector<MidiEntry>& was, const std::vector<MidiEntry>& now)
    {
        const Middle m =
            DifferingMiddle(was.size(), now.size(), [&](size_t i, size_t j) { return SameEntry(was[i], now[j]); });
        const size_t replaced = std::min(m.OldCount, m.NewCount);
        for (size_t k = 0; k < replaced; ++k) ctx.Link.SendMIDIEntry(202, static_cast<int>(m.First + k));
        for (size_t k = m.OldCount; k > replaced; --k) ctx.Link.SendMIDIEntry(205, static_cast<int>(m.First + k - 1));
        for (size_t k = replaced; k < m.NewCount; ++k) ctx.Link.SendMIDIEntry(201, static_cast<int>(m.First + k));
    }

    // Deletes, moves and inserts that turn the old order into the new one.
    void SendOrder(EditContext& ctx, std::vector<CueId> work, const std::vector<CueId>& target,
                   std::unordered_set<CueId>& sentWhole) const
    {
        auto value = [&](int param, int cue, int32_t v) { ctx.Link.SendCueValue(CueParameterCode, param, cue, v); };
        const std::unordered_set<CueId> wanted(target.begin(), target.end());
        for (size_t i = work.size(); i-- > 0;) {
            if (wanted.count(work[i])) continue;
            value(ParamDeleteCue, static_cast<int>(i), 0);
            work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
        }
        const std::unordered_set<CueId> kept(work.begin(), work.end());
        std::vector<CueId> staying;
        for (CueId id : target)
            if (kept.count(id)) staying.push_back(id);
        for (size_t i = 0; i < staying.size(); ++i) {
            if (work[i] == staying[i]) continue;
            const size_t j = static_cast<size_t>(std::find(work.begin(), work.end(), staying[i]) - work.begin());
            value(ParamMoveCue, static_cast<int>(j), static_cast<int>(i));
            const CueId moving = work[j];
            work.erase(work.begin() + static_cast<std::ptrdiff_t>(j));
            work.insert(work.begin() + static_cast<std::ptrdiff_t>(i), moving);
        }
        for (size_t i = 0; i < target.size(); ++i) {
            if (kept.count(target[i])) continue;
            // A console inserts a copy of the cue before; the whole cue then replaces it.
            value(ParamInsertCue, i > 0 ? static_cast<int>(i) - 1 : 0, 0);
            if (i == 0 && !work.empty()) value(ParamMoveCue, 1, 0);
            work.insert(work.begin() + static_cast<std::ptrdiff_t>(i), target[i]);
            ctx.Link.SendWholeCue(static_cast<int>(i));
            sentWhole.insert(target[i]);
        }
    }

    static void SendCueDifferences(EditContext& ctx, int i, const CueCopy& was, const CueCopy& now)
    {
        LinkSender& link = ctx.Link;
        const CueRecord& a = was.Small;
        const CueRecord& b = now.Small;
        bool whole = a.Header.ToBytes() != b.Header.ToBytes() || *was.Values != *now.Values || a.Scope != b.Scope ||
                     a.InputScope != b.InputScope || a.Flags != b.Flags || a.SignBits != b.SignBits ||
                     a.InvertInputScope != b.InvertInputScope || a.Reserved130 != b.Reserved130 ||
                     a.Reserved16 != b.Reserved16 || a.Reserved300 != b.Reserved300 || a.RelayPulse != b.RelayPulse;
        std::vector<size_t> records;
        if (!whole && !SameChannels(*was.Channels, *now.Channels)) {
            if (was.Channels->size() != now.Channels->size()) whole = true;
            for (size_t k = 0; !whole && k < now.Channels->size(); ++k) {
                if ((*was.Channels)[k].Id() != (*now.Channels)[k].Id()) whole = true;
                if ((*was.Channels)[k].Data != (*now.Channels)[k].Data) records.push_back(k);
            }
        }
        if (whole) {
            link.SendWholeCue(i);
            return;
        }
        auto value = [&](int param, int32_t v) { link.SendCueValue(CueParameterCode, param, i, v); };
        if (a.Name != b.Name) link.SendCueText(CueParameterCode, ParamCueName, i, b.Name);
        if (a.Timing.Number != b.Timing.Number) value(ParamCueNumber, b.Timing.Number);
        if (a.Timing.TextColour != b.Timing.TextColour || a.Timing.BackColour != b.Timing.BackColour) {
            value(ParamTextColour, static_cast<int32_t>(b.Timing.TextColour));
            value(ParamBackColour, static_cast<int32_t>(b.Timing.BackColour));
        }
        if (a.Notes != b.Notes) link.SendCueText(CueParameterCode, ParamCueNotes, i, b.Notes);
        if (a.Crossfade != b.Crossfade) value(180, b.Crossfade);
        if (a.Timing.StepDuration != b.Timing.StepDuration) value(171, b.Timing.StepDuration);
        if (a.Timing.UseStepTime != b.Timing.UseStepTime) value(170, b.Timing.UseStepTime ? 255 : 0);
        const uint8_t mcA = a.Timing.MachineControl, mcB = b.Timing.MachineControl;
        if (a.Timing.PlayFrom != b.Timing.PlayFrom) value(174, b.Timing.PlayFrom);
        if ((mcA ^ mcB) & 1) value(173, mcB & 1 ? 255 : 0);
        if (a.Timing.PlayTo != b.Timing.PlayTo) value(177, b.Timing.PlayTo);
        if ((mcA ^ mcB) & 2) value(176, mcB & 2 ? 255 : 0);
        if (a.Timing.LocateTo != b.Timing.LocateTo) value(168, b.Timing.LocateTo);
        if ((mcA ^ mcB) & 4) value(167, mcB & 4 ? 255 : 0);
        for (int r = 0; r < 32; ++r) {
            const uint32_t bit = 1u << r;
            if ((a.RelayOn ^ b.RelayOn) & bit) value(120 + r, (b.RelayOn & bit ? 1 : 0) + (b.RelayPulse & bit ? 1 : 0));
        }
        if ((was.MidiLink == 0) != (now.MidiLink == 0)) value(ParamMidiLink, now.MidiLink);
        for (size_t k : records) link.SendCueChannelEntry(i, (*now.Channels)[k]);
    }

    static void SendChannelNames(EditContext& ctx, const std::vector<tGroup>& was, const std::vector<tGroup>& now)
    {
        for (const tGroup& g : now)
            for (const ChannelEntry& e : g.Entries) {
                const ChannelEntry* old = nullptr;
                for (const tGroup& h : was)
                    for (const ChannelEntry& f : h.Entries)
                        if (f.Id() == e.Id()) old = &f;
                if (old && old->Record.Name() != e.Record.Name()) ctx.Link.SendChannelName(e);
            }
    }

    static void SendAliases(EditContext& ctx, const std::vector<Preset>& was, const std::vector<Preset>& now)
    {
        const Middle m = DifferingMiddle(was.size(), now.size(), [&](size_t i, size_t j) {
            return was[i].Name == now[j].Name && was[i].Record.Id() == now[j].Record.Id();
        });
        const size_t renamed = std::min(m.OldCount, m.NewCount);
        for (size_t k = 0; k < renamed; ++k) {
            const int i = static_cast<int>(m.First + k);
            ctx.Link.SendCueText(3000, 208, i, AliasPart(now[m.First + k].Name));
        }
        for (size_t k = m.OldCount; k > renamed; --k) {
            const size_t i = m.First + k - 1;
            ctx.Link.SendPresetChange(203, 0, static_cast<int>(i), was[i].Record.Id());
        }
        for (size_t k = renamed; k < m.NewCount; ++k) {
            const size_t i = m.First + k;
            ctx.Link.SendPresetChange(200, 0, static_cast<int>(i), now[i].Record.Id());
            ctx.Link.SendCueText(3000, 208, static_cast<int>(i), AliasPart(now[i].Name));
        }
    }
};

// ============================================================ EditHistory

EditHistory::EditHistory() : impl_(std::make_unique<Impl>()) {}
EditHistory::~EditHistory() = default;

void EditHistory::Reset(const Show& show, bool saved)
{
    impl_->Reset(show);
    impl_->Dirty = !saved;
}

bool EditHistory::Commit(const Show& show)
{
    Step s = impl_->Take(show);
    if (s.Empty()) return false;
    impl_->Record(std::move(s));
    return true;
}

void EditHistory::Absorb(const Show& show)
{
    impl_->MergeOpen = false;
    if (impl_->Take(show).Empty()) return;
    // Redoing would overwrite the change.
    impl_->Dirty = true;
    impl_->DropRedo();
}

void EditHistory::ConsoleEdited(const Show& show)
{
    Impl& h = *impl_;
    const Step received = h.Take(show);
    if (received.Empty()) return;
    h.Dirty = true;
    h.MergeOpen = false;
    h.DropRedo();
    for (size_t j = h.Position; j-- > 0;)
        if (Impl::Touches(h.Steps[j], received)) {
            h.DropOldest(j + 1);
            break;
        }
}

void EditHistory::BreakMerge() { impl_->MergeOpen = false; }

bool EditHistory::CanUndo() const { return impl_->Position > 0; }
bool EditHistory::CanRedo() const { return impl_->Position < impl_->Steps.size(); }

std::string EditHistory::UndoText() const { return CanUndo() ? impl_->Steps[impl_->Position - 1].Name : std::string(); }

std::string EditHistory::RedoText() const { return CanRedo() ? impl_->Steps[impl_->Position].Name : std::string(); }

bool EditHistory::Undo(EditContext& ctx)
{
    Commit(ctx.TheShow);
    Impl& h = *impl_;
    h.MergeOpen = false;
    if (h.Position == 0) return false;
    --h.Position;
    h.Apply(ctx, h.Steps[h.Position], true);
    ctx.Views.SetSessionModified(Modified());
    return true;
}

bool EditHistory::Redo(EditContext& ctx)
{
    Commit(ctx.TheShow);
    Impl& h = *impl_;
    h.MergeOpen = false;
    if (h.Position >= h.Steps.size()) return false;
    h.Apply(ctx, h.Steps[h.Position], false);
    ++h.Position;
    ctx.Views.SetSessionModified(Modified());
    return true;
}

void EditHistory::MarkSaved()
{
    impl_->Saved = impl_->Position;
    impl_->Dirty = false;
    impl_->MergeOpen = false;
}

bool EditHistory::Modified() const { return impl_->Dirty || impl_->Saved != impl_->Position; }

std::function<void(Show&)> EditHistory::CommittedCues() const
{
    std::vector<CueCopyPtr> copies;
    copies.reserve(impl_->Order.size());
    for (CueId id : impl_->Order) copies.push_back(impl_->Cues.at(id));
    return [copies = std::move(copies)](Show& show) {
        show.Snapshots.Cues.clear();
        for (const CueCopyPtr& copy : copies) {
            auto cue = std::make_unique<CueRecord>();
            PutBack(*cue, *copy);
            cue->Midi = copy->MidiLink > 0 ? GetEntry(show, copy->MidiLink - 1) : nullptr;
            show.Snapshots.Cues.push_back(std::move(cue));
        }
    };
}

size_t EditHistory::UndoCount() const { return impl_->Position; }
size_t EditHistory::RedoCount() const { return impl_->Steps.size() - impl_->Position; }
size_t EditHistory::MemoryUse() const { return impl_->Bytes; }

} // namespace k7
