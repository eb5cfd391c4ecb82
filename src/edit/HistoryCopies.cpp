/*
 * Compares, copies and restores the parts of a show that the undo history keeps. A cue copy holds
 * its small fields by value and its value and channel lists through shared pointers. MakeCopy
 * reuses the previous copy's lists while they still match. Otherwise it turns the cue's own values
 * into a buffer that both the cue and the copy view, and it packs loose channel records into one
 * buffer. SameCue and the other Same functions decide whether a part changed, and PutBack and
 * PutBackPresets write copies back into the show. OwnSize and PartsSize estimate the bytes a step
 * holds, and the MIDI list, groups and presets are copied entry by entry.
 */
#include "edit/HistoryCopies.h"

#include <algorithm>

namespace k7::history {

namespace {

// Counted as a whole cue record, as the copy once was one.
size_t SmallSize(const CueFields& c) { return sizeof(CueRecord) + c.Name.size() + c.Notes.size() + c.SignBits.size(); }

// Estimates the bytes a channel list holds: the list object, plus its packed bytes when packed, or
// each record's object and data when taken apart.
size_t ChannelsSize(const tSnapChannelList& list)
{
    size_t n = sizeof(tSnapChannelList);
    if (list.IsPacked()) return n + list.PackedBytes().size();
    for (const CueChannelRecord& r : list) n += sizeof(r) + r.Data.size();
    return n;
}

// Headers are compared through their byte form, so every header field counts, including the ones
// without an operator of their own.
bool SamePreset(const Preset& a, const Preset& b)
{
    return a.Name == b.Name && a.Header.ToBytes() == b.Header.ToBytes() && a.Values == b.Values &&
           a.LibraryKind == b.LibraryKind && a.Record.Bytes == b.Record.Bytes;
}

} // namespace

namespace {

// True only when both views point at the same storage with the same length; a cheap test that
// skips comparing the bytes.
bool SameStorage(const ValueArray& a, const ValueArray& b) { return a.data() == b.data() && a.size() == b.size(); }
// Pointer identity is tried first, so values shared with the copy are never compared byte by byte.
bool SameValues(const ValueArray& a, const ValueArray& b) { return SameStorage(a, b) || a == b; }

// Packed bytes against records taken apart: record by record, as stored.
bool SamePackedAndRecords(std::span<const uint8_t> packed, const tSnapChannelList& records)
{
    // Walks the records in order, matching each against the next slice of the packed bytes. The
    // list is the same only if the records use up every packed byte: records of 4 and 6 bytes
    // match exactly 10 packed bytes.
    size_t at = 0;
    for (const CueChannelRecord& r : records) {
        if (at + r.Data.size() > packed.size() || !std::equal(r.Data.begin(), r.Data.end(), packed.begin() + at))
            return false;
        at += r.Data.size();
    }
    return at == packed.size();
}

// Whether each record's stored length is its size, so the list packed reads back as it is.
bool Packable(const tSnapChannelList& list)
{
    // A record qualifies only if its first two bytes hold its own length, between 2 and 0xFFFF. A
    // 10-byte record must start with the value 10, so that the packed form splits back into the
    // same records.
    for (const CueChannelRecord& r : list)
        if (r.Data.size() < 2 || r.Data.size() > 0xFFFF || GetU16(r.Data.data()) != r.Data.size()) return false;
    return true;
}

// The cue's values, in storage the copy can share: an array of its own becomes
// a buffer both view.
std::shared_ptr<const ValueArray> SharedValues(ValueArray& values)
{
    // The owned bytes move into a shared buffer, and the cue is made a view of that buffer. The
    // cue keeps the same contents, and the buffer lives as long as either the cue or the copy
    // holds it.
    if (!values.IsView()) {
        auto buffer = std::make_shared<const Bytes>(std::move(values.Owned()));
        values = ValueArray::View(*buffer, buffer);
    }
    return std::make_shared<const ValueArray>(values);
}

// The channel list as the copy keeps it: a list still packed is shared with
// the cue; records taken apart are kept packed (one buffer, not one per record).
std::shared_ptr<const tSnapChannelList> CopyChannels(const tSnapChannelList& list)
{
    // Packed, empty or unpackable lists are copied as they stand. Only loose records that pass
    // Packable are joined into a single buffer.
    if (list.IsPacked() || list.empty() || !Packable(list)) return std::make_shared<const tSnapChannelList>(list);
    auto buffer = std::make_shared<Bytes>();
    for (const CueChannelRecord& r : list) buffer->insert(buffer->end(), r.Data.begin(), r.Data.end());
    const std::shared_ptr<const Bytes> owner = std::move(buffer);
    // The packed list keeps `owner` alive, so the buffer outlives this function and is freed with
    // the last list that views it.
    return std::make_shared<const tSnapChannelList>(tSnapChannelList::Packed(*owner, list.size(), owner));
}

} // namespace

bool SameChannels(const tSnapChannelList& a, const tSnapChannelList& b)
{
    // A size mismatch settles the case early. Two packed lists count as equal when they share the
    // same bytes or hold equal bytes. Mixed forms are compared record by record against the packed
    // bytes, and two loose lists are compared record by record.
    if (a.size() != b.size()) return false;
    if (a.IsPacked() && b.IsPacked()) {
        const auto x = a.PackedBytes(), y = b.PackedBytes();
        if ((x.data() == y.data() && x.size() == y.size()) || std::equal(x.begin(), x.end(), y.begin(), y.end()))
            return true;
    }
    if (a.IsPacked() && !b.IsPacked()) return SamePackedAndRecords(a.PackedBytes(), b);
    if (b.IsPacked() && !a.IsPacked()) return SamePackedAndRecords(b.PackedBytes(), a);
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k].Data != b[k].Data) return false;
    return true;
}

int MidiLinkOf(const Show& show, const CueRecord& cue)
{
    // Turns the entry pointer into a 1-based position: the entry at index 4 gives 5. A cue without
    // an entry, or with an entry not found in the show, gives 0.
    const int index = cue.Midi ? EntryIndex(show, cue.Midi) : -1;
    return index < 0 ? 0 : index + 1;
}

bool SameCue(const CueCopy& copy, const CueRecord& cue, int midiLink)
{
    return copy.MidiLink == midiLink && copy.Small == cue.Fields() && SameValues(*copy.Values, cue.Values) &&
           SameChannels(*copy.Channels, cue.Channels);
}

bool SameCopies(const CueCopy& a, const CueCopy& b)
{
    return a.MidiLink == b.MidiLink && a.Small == b.Small && SameValues(*a.Values, *b.Values) &&
           SameChannels(*a.Channels, *b.Channels);
}

// The cue is not const, because SharedValues and ShareLists may change the storage behind its
// values. The contents stay the same.
CueCopyPtr MakeCopy(CueRecord& cue, int midiLink, const CueCopy* previous)
{
    auto copy = std::make_shared<CueCopy>();
    copy->Small = cue.Fields();
    copy->MidiLink = midiLink;
    // This must run before the SameStorage test. Values that equal the previous copy's are first
    // pointed back at its storage, so that the test below succeeds and the previous shared pointer
    // is reused.
    if (previous) ShareLists(cue, *previous);
    copy->Values = previous && SameStorage(*previous->Values, cue.Values) ? previous->Values : SharedValues(cue.Values);
    const tSnapChannelList& channels = cue.Channels;
    copy->Channels =
        previous && SameChannels(*previous->Channels, channels) ? previous->Channels : CopyChannels(channels);
    return copy;
}

void ShareLists(CueRecord& cue, const CueCopy& copy)
{
    const CueRecord& read = cue;
    // Rebinds the cue only when its values sit in separate storage but hold equal bytes. The cue
    // then gives up its duplicate and views the copy's buffer.
    if (!SameStorage(*copy.Values, read.Values) && *copy.Values == read.Values) cue.Values = *copy.Values;
}

void PutBack(CueRecord& cue, const CueCopy& copy)
{
    // The MIDI link is left alone; the caller restores it, since it is a position in the show's
    // MIDI list.
    cue.Fields() = copy.Small;
    cue.Values = *copy.Values;
    cue.Channels = *copy.Channels;
}

size_t OwnSize(const CueCopy& copy, const CueCopy* other)
{
    // A list is counted only when `other` does not hold the same shared pointer. With no
    // neighbour, the whole copy counts.
    size_t n = sizeof(CueCopy) + SmallSize(copy.Small);
    if (!other || other->Values != copy.Values) n += copy.Values->size();
    if (!other || other->Channels != copy.Channels) n += ChannelsSize(*copy.Channels);
    return n;
}

bool SameEntry(const MIDIEntry& a, const MIDIEntry& b)
{
    return a.Name == b.Name && a.Header.ToBytes() == b.Header.ToBytes() && a.Data == b.Data &&
           a.SecondText == b.SecondText;
}

// Compares position by position, so a moved entry counts as a change of the list.
bool SameMidi(const std::vector<MIDIEntry>& copy, const tMIDIList& list)
{
    if (copy.size() != list.Entries.size()) return false;
    for (size_t i = 0; i < copy.size(); ++i)
        if (!SameEntry(copy[i], *list.Entries[i])) return false;
    return true;
}

std::shared_ptr<const std::vector<MIDIEntry>> CopyMidi(const tMIDIList& list)
{
    auto copy = std::make_shared<std::vector<MIDIEntry>>();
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
    // The show always has five preset libraries. Each is checked for kind, capacity and item count
    // before any item is compared.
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
        // The library's items are replaced by new allocations copied from the history; nothing of
        // the old items is kept.
        library.Items.clear();
        for (const Preset& p : copy.Items[l]) library.Items.push_back(std::make_unique<Preset>(p));
    }
    show.PresetMaps = copy.Maps;
}

size_t PartsSize(const Parts& p)
{
    size_t n = 0;
    // This is a rough size: MIDI entries count their data and name, groups count only their entry
    // objects, presets count their values, and the set and MIDI-name tables count their fixed
    // size.
    if (p.Midi)
        for (const MIDIEntry& e : *p.Midi) n += sizeof(e) + e.Data.size() + e.Name.size();
    if (p.Groups)
        for (const tGroup& g : *p.Groups) n += g.Entries.size() * sizeof(ChannelEntry);
    if (p.Presets)
        for (const auto& items : p.Presets->Items)
            for (const Preset& x : items) n += sizeof(x) + x.Values.size();
    if (p.Sets) n += sizeof(ChannelSetTable);
    if (p.MidiNames) n += sizeof(MIDIChannelNameTable);
    return n;
}

std::string AliasPart(const std::string& displayName)
{
    // For "07 - Vox", the " - " is found at 2, and the text from 5 on gives "Vox". A name without
    // " - " is returned whole.
    const size_t dash = displayName.find(" - ");
    return dash == std::string::npos ? displayName : displayName.substr(dash + 3);
}

int AliasChannel(const std::string& displayName)
{
    int n = 0;
    for (char c : displayName) {
        // Reads leading digits only: "07 - Vox" gives 7, and "Vox" gives 0.
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace k7::history
