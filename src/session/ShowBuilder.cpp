/*
 * Builds whole session and preset file images in memory from a Show and a ConsoleStyle, and fills
 * a Show from code with channels, maps, cues, live values, MIDI entries and presets. Each file
 * starts as a header, followed by the leading block; sections are then appended one by one, and
 * each section's tag and start offset are recorded. The directory inside the header is written
 * last, because the offsets are known only once every section is in the buffer. The builder
 * helpers only append to the show's lists and link entries to what is already there, so maps must
 * be added before the cues that use them.
 */
#include "session/ShowBuilder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace k7 {

namespace {

// The header is FileHeaderSize zero bytes with three ranges set to style.HeaderFill and the build
// number at BuildOffset. The directory bytes stay zero until WriteDirectory fills them.
Bytes NewHeader(const tConsole& console, const ConsoleStyle& style)
{
    Bytes out(FileHeaderSize, 0);
    std::fill(out.begin(), out.begin() + BuildOffset, style.HeaderFill);
    std::fill(out.begin() + 113, out.begin() + DirectoryOffset, style.HeaderFill);
    std::fill(out.begin() + 252, out.end(), style.HeaderFill);
    PutU16(out.data() + BuildOffset, style.Fields.Build);
    std::memcpy(out.data() + ConsoleRecordOffset, console.ConsoleRecord.data(), tConsole::RecordSize);
    return out;
}

// Each entry takes 4 bytes, with the tag shifted into the top byte and ORed with the offset; tag 3
// at offset 512 gives 0x03000200. It throws before writing an entry whose offset exceeds
// MaxSectionOffset, and before writing any entry when there are more sections than
// DirectoryEntries.
void WriteDirectory(Bytes& out, const std::vector<std::pair<uint8_t, size_t>>& sections)
{
    if (sections.size() > static_cast<size_t>(DirectoryEntries))
        throw std::invalid_argument("a file holds at most 31 sections");
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].second > MaxSectionOffset) throw std::invalid_argument("the show is too large for its file");
        PutU32(out.data() + DirectoryOffset + 4 * i,
               static_cast<uint32_t>(sections[i].first) << 24 | static_cast<uint32_t>(sections[i].second));
    }
}

// w writes with style.Fields and kept writes with the Kept style; both write into the same buffer.
// The console list header takes its count from w's strays but its capacity and list code from
// kept, so the count and the capacity can differ. A tag with no case here writes nothing.
void WriteSessionSection(StyledWriter& w, StyledWriter& kept, const Show& show, const ConsoleStyle& style, uint8_t tag)
{
    switch (tag) {
    case TagConsole: {
        const auto& groups = show.Console.Groups;
        const size_t n = groups.size();
        WriteListHeader(w.W,
                        {TagConsole, static_cast<uint16_t>(n + w.Strays(n)),
                         static_cast<uint16_t>(n + kept.Strays(n) + kept.Style.CapacityExtra), kept.Style.ListCode});
        for (size_t i = 0; i < n; ++i) WriteGroup(w, groups[i], i);
        break;
    }
    case TagBankNames: kept.Sized(show.BankNames.Bytes); break;
    case TagChannelSets: w.Sized(show.ChannelSets.Bytes); break;
    case TagMidiChannelNames: w.Sized(show.MidiChannelNames.Bytes); break;
    case TagCueList: {
        w.W.U16(TagCueList);
        WriteSized(w.W, style.CueListBlock);
        w.Sized(CueListField(style.CueListReserved, show.Snapshots));
        WriteMapSlots(kept, show.CueMaps);
        const auto& cues = show.Snapshots.Cues;
        w.List(ListTag, cues.size());
        const auto midi = CueMidiNumbers(show);
        for (size_t i = 0; i < cues.size(); ++i) WriteCue(w, *cues[i], midi[i], i);
        break;
    }
    // Dereferences LiveSnapshot unchecked; BuildSessionFile skips this tag when it is null.
    case TagLiveSnapshot: WriteLiveSnapshot(w, *show.Snapshots.LiveSnapshot); break;
    case TagMidiList: {
        w.W.U16(TagMidiList);
        WriteSized(w.W, style.MidiListBlock);
        const auto& entries = show.MIDIList.Entries;
        w.List(ListTag, entries.size());
        for (size_t i = 0; i < entries.size(); ++i) WriteMidiEntry(w, *entries[i], i);
        break;
    }
    default: break;
    }
}

bool KnownSessionTag(uint8_t tag)
{
    return tag == TagConsole || tag == TagBankNames || tag == TagChannelSets || tag == TagCueList ||
           tag == TagLiveSnapshot || tag == TagMidiList || tag == TagMidiChannelNames;
}

} // namespace

// Each section's offset is out.size() taken just before it is written.
Bytes BuildSessionFile(const Show& show, const ConsoleStyle& style)
{
    Bytes out = NewHeader(show.Console, style);
    ByteWriter w(out);
    StyledWriter sw(w, style.Fields);
    StyledWriter kept(w, style.Kept ? *style.Kept : style.Fields);
    WriteSized(w, style.LeadingBlock);
    WriteText(w, show.SessionName);

    std::vector<std::pair<uint8_t, size_t>> sections;
    // Marks the Unknown entries already written, so a tag repeated in Order places the next entry
    // with that tag rather than the same one again. A tag in Order with no unplaced match writes
    // nothing.
    std::vector<bool> unknownPlaced(style.Unknown.size(), false);
    auto placeUnknown = [&](size_t u) {
        sections.emplace_back(style.Unknown[u].first, out.size());
        w.Block(style.Unknown[u].second);
        unknownPlaced[u] = true;
    };
    for (uint8_t tag : style.Order) {
        if (KnownSessionTag(tag)) {
            // A show without live values gets no live section and no directory entry for it.
            if (tag == TagLiveSnapshot && !show.Snapshots.LiveSnapshot) continue;
            sections.emplace_back(tag, out.size());
            // A known tag listed twice in Order is written twice, with two directory entries.
            WriteSessionSection(sw, kept, show, style, tag);
            continue;
        }
        for (size_t u = 0; u < style.Unknown.size(); ++u)
            if (!unknownPlaced[u] && style.Unknown[u].first == tag) {
                placeUnknown(u);
                break;
            }
    }
    // Unknown sections not named in Order follow, in their Unknown order.
    for (size_t u = 0; u < style.Unknown.size(); ++u)
        if (!unknownPlaced[u]) placeUnknown(u);
    WriteDirectory(out, sections);
    return out;
}

// Unlike a session file, it carries no session name. The maps section always comes first, and
// unknown sections go either between the maps and the libraries or after the libraries.
Bytes BuildPresetFile(const Show& show, const ConsoleStyle& style)
{
    Bytes out = NewHeader(show.Console, style);
    ByteWriter w(out);
    StyledWriter sw(w, style.Fields);
    WriteSized(w, style.LeadingBlock);

    std::vector<std::pair<uint8_t, size_t>> sections;
    sections.emplace_back(TagPresetMaps, out.size());
    WriteMapSlots(sw, show.PresetMaps);
    auto unknown = [&] {
        for (const auto& [tag, bytes] : style.PresetUnknown) {
            sections.emplace_back(tag, out.size());
            w.Block(bytes);
        }
    };
    if (style.PresetUnknownBeforeLibraries) unknown();
    // The library count is clamped, so -1 writes none and a count above PresetLibraryKinds.size()
    // writes that many. show.Presets must hold at least that many libraries.
    const int libraries = std::clamp(style.PresetLibraries, 0, static_cast<int>(PresetLibraryKinds.size()));
    for (int i = 0; i < libraries; ++i) {
        sections.emplace_back(TagPresetLibrary, out.size());
        WritePresetLibrary(sw, show.Presets[static_cast<size_t>(i)]);
    }
    if (!style.PresetUnknownBeforeLibraries) unknown();
    WriteDirectory(out, sections);
    return out;
}

ChannelEntry& AddChannel(Show& show, uint8_t type, uint8_t number, std::string_view name, uint8_t kind)
{
    tGroup* group = FindGroup(show.Console, type);
    if (!group) {
        show.Console.Groups.push_back(tGroup{type, {}});
        group = &show.Console.Groups.back();
    }
    ChannelEntry entry;
    // The position is the group's entry count after this add, narrowed to 8 bits; the first
    // channel of a group gets 1.
    const auto position = static_cast<uint8_t>(group->Entries.size() + 1);
    entry.Record.SetId(MakeChannelId(type, number));
    entry.Record.SetNumber(position);
    entry.Record.SetPositionByte(position);
    entry.Record.SetKind(kind);
    entry.Record.SetName(name);
    group->Entries.push_back(std::move(entry));
    return group->Entries.back();
}

namespace {

// An empty slot holds no map. Otherwise LowKey and HighKey are the first and last keys as given,
// without sorting, and stay default when keys is empty. The id returned is maps.Count() - 1, taken
// after the push.
int AddMapTo(tSnapshotMaps& maps, std::vector<ParameterKey> keys, bool emptySlot, bool channelFree)
{
    if (emptySlot) {
        maps.Slots.emplace_back();
    } else {
        auto map = std::make_unique<SnapshotMap>();
        if (!keys.empty()) {
            map->LowKey = keys.front();
            map->HighKey = keys.back();
        }
        map->ChannelFree = channelFree ? 1 : 0;
        map->Keys = std::move(keys);
        maps.Slots.push_back(std::move(map));
    }
    return maps.Count() - 1;
}

} // namespace

int AddCueMap(Show& show, std::vector<ParameterKey> keys, bool emptySlot)
{
    return AddMapTo(show.CueMaps, std::move(keys), emptySlot, false);
}

int AddPresetMap(Show& show, std::vector<ParameterKey> keys, bool channelFree)
{
    const int id = AddMapTo(show.PresetMaps, std::move(keys), false, channelFree);
    // AddMapTo never adds an empty slot here, so back() holds a map.
    show.PresetMaps.Slots.back()->UseCount = 1;
    return id;
}

namespace {

// The value count is RunValueCount over mapCount maps starting at mapId. The count and the ids are
// narrowed to 16 bits, and every value starts at zero.
void ShapeSnapshot(CueRecord& cue, const tSnapshotMaps& maps, int mapId, int mapCount)
{
    const int n = RunValueCount(maps, mapId, mapCount);
    cue.Header.MapId = static_cast<uint16_t>(mapId);
    cue.Header.MapCount = static_cast<uint16_t>(mapCount);
    cue.Header.ValueCount = static_cast<uint16_t>(n);
    cue.Values.assign(static_cast<size_t>(n), 0);
}

} // namespace

CueRecord& AddCue(Show& show, int32_t number, std::string_view name, int mapId, int mapCount, bool relative)
{
    auto cue = std::make_unique<CueRecord>();
    cue->Name = std::string(name);
    ShapeSnapshot(*cue, show.CueMaps, mapId, mapCount);
    cue->Header.Kind = relative ? KindRelative : KindAbsolute;
    // One sign bit per value, rounded up to whole bytes: 10 values give (10 + 7) / 8 = 2 bytes.
    if (relative) cue->SignBits.assign((cue->Values.size() + 7) / 8, 0);
    cue->Timing.Number = number;
    show.Snapshots.Cues.push_back(std::move(cue));
    return *show.Snapshots.Cues.back();
}

CueRecord& SetLiveSnapshot(Show& show, int mapId, int mapCount)
{
    show.Snapshots.LiveSnapshot = std::make_unique<CueRecord>();
    ShapeSnapshot(*show.Snapshots.LiveSnapshot, show.CueMaps, mapId, mapCount);
    return *show.Snapshots.LiveSnapshot;
}

MIDIEntry& AddMidiEntry(Show& show, int cue, Bytes data, std::string_view secondText)
{
    auto entry = std::make_unique<MIDIEntry>();
    entry->Header.Kind = KindMidiEntry;
    entry->Header.ValueCount = static_cast<uint16_t>(data.size());
    entry->Data = std::move(data);
    entry->SecondText = std::string(secondText);
    MIDIEntry& e = *entry;
    show.MIDIList.Entries.push_back(std::move(entry));
    // The entry is appended before linking, so StoredMidiNumber is the list's new count; the first
    // entry links as 1. A negative cue, or one GetCue does not find, leaves the entry unlinked and
    // with no name.
    if (CueRecord* c = GetCue(show, cue); c && cue >= 0) {
        e.Name = c->Name;
        c->Midi = &e;
        c->Flags |= CueFlagMidi;
        c->StoredMidiNumber = static_cast<uint32_t>(show.MIDIList.Count());
    }
    return e;
}

Preset& AddPresetEntry(Show& show, uint8_t kind, std::string_view name, int mapId, Bytes values,
                       const ChannelEntry* channel)
{
    tPresets* library = PresetLibrary(show, kind);
    if (!library) throw std::invalid_argument("no preset library of kind " + std::to_string(kind));
    auto preset = std::make_unique<Preset>();
    preset->Name = std::string(name);
    // An alias built from a channel gets a display name from AliasDisplayName, while the copied
    // channel record keeps the plain name.
    if (kind == 0 && channel) {
        preset->Name = AliasDisplayName(ChannelNumber(channel->Id()), name);
        preset->Record = channel->Record;
        preset->Record.SetName(name);
    }
    // The timestamp is a constant rather than the current time, and every preset refers to exactly
    // one map.
    preset->Header.TimeStamp = PackedFileTime(2024, 3, 14, 19, 30, 0);
    preset->Header.MapId = static_cast<uint16_t>(mapId);
    preset->Header.MapCount = 1;
    preset->Header.ValueCount = static_cast<uint16_t>(values.size());
    preset->Values = std::move(values);
    preset->LibraryKind = kind;
    library->Items.push_back(std::move(preset));
    return *library->Items.back();
}

} // namespace k7
