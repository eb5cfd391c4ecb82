#include "edit/HistoryCopies.h"

namespace k7::history {

namespace {

// Counted as a whole cue record, as the copy once was one.
size_t SmallSize(const CueFields& c) { return sizeof(CueRecord) + c.Name.size() + c.Notes.size() + c.SignBits.size(); }

size_t ChannelsSize(const tSnapChannelList& list)
{
    size_t n = sizeof(tSnapChannelList);
    for (const CueChannelRecord& r : list) n += sizeof(r) + r.Data.size();
    return n;
}

bool SamePreset(const Preset& a, const Preset& b)
{
    return a.Name == b.Name && a.Header.ToBytes() == b.Header.ToBytes() && a.Values == b.Values &&
           a.LibraryKind == b.LibraryKind && a.Record.Bytes == b.Record.Bytes;
}

} // namespace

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

bool SameCue(const CueCopy& copy, const CueRecord& cue, int midiLink)
{
    return copy.MidiLink == midiLink && copy.Small == cue.Fields() && *copy.Values == cue.Values &&
           SameChannels(*copy.Channels, cue.Channels);
}

bool SameCopies(const CueCopy& a, const CueCopy& b)
{
    return a.MidiLink == b.MidiLink && a.Small == b.Small && *a.Values == *b.Values &&
           SameChannels(*a.Channels, *b.Channels);
}

CueCopyPtr MakeCopy(const CueRecord& cue, int midiLink, const CueCopy* previous)
{
    auto copy = std::make_shared<CueCopy>();
    copy->Small = cue.Fields();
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
    cue.Fields() = copy.Small;
    cue.Values = *copy.Values;
    cue.Channels = *copy.Channels;
}

size_t OwnSize(const CueCopy& copy, const CueCopy* other)
{
    size_t n = sizeof(CueCopy) + SmallSize(copy.Small);
    if (!other || other->Values != copy.Values) n += copy.Values->size();
    if (!other || other->Channels != copy.Channels) n += ChannelsSize(*copy.Channels);
    return n;
}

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

std::string AliasPart(const std::string& displayName)
{
    const size_t dash = displayName.find(" - ");
    return dash == std::string::npos ? displayName : displayName.substr(dash + 3);
}

int AliasChannel(const std::string& displayName)
{
    int n = 0;
    for (char c : displayName) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace k7::history
