/*
 * Reads and writes the records inside session and preset sections: channel groups, map slots,
 * cues, the live snapshot, MIDI entries and presets. Each reader pulls fields from a ByteReader in
 * a fixed order, and its writer emits the same fields in the same order, so any change to one must
 * be mirrored in the other. Writers go through StyledWriter, whose Sized, List and Element apply
 * the WriteStyle's length offsets, capacities, element codes and stray tags. Cue values and
 * channel records can stay views of the reader's data when an owner is passed. MIDI data is
 * converted between the old and new port-T forms at build 321.
 */
#include "session/SectionCodec.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace k7 {

namespace {

// Element tags of groups, channel entries, an entry's value list, map slots and a cue's channel
// record list; readers compare against these and writers emit them.
constexpr uint16_t GroupTag = 202;
constexpr uint16_t EntryTag = 203;
constexpr uint16_t ValueListTag = 109;
constexpr uint16_t MapTag = 214;
constexpr uint16_t ChannelListTag = 213;
constexpr size_t AliasStored = 81; // channel record bytes 7..79 and 8 reserved bytes
// Alias records are stored from channel record byte 7 on; ReadPreset rebuilds the record's id from
// that byte.
constexpr size_t AliasFirstByte = 7;

// A list count read from a file never reserves more than the data could hold.
size_t Plausible(const ByteReader& r, size_t count, size_t minElementSize)
{
    // Only bounds reserve(): with count 1000, 100 bytes left and elements of at least 4 bytes, 25
    // are reserved. The loop still reads all `count`, and the reader throws when data runs out.
    // max(…,1) avoids dividing by zero.
    return std::min(count, r.Remaining() / std::max<size_t>(minElementSize, 1));
}

template <size_t N>
void ReadSizedInto(ByteReader& r, std::array<uint8_t, N>& a)
{
    ReadSized(r, std::span<uint8_t>(a));
}

SnapshotHeader ReadHeaderField(ByteReader& r)
{
    // Zero-initialised, so the header comes from a fixed-size buffer whatever the stored field
    // length.
    std::array<uint8_t, SnapshotHeader::Size> b{};
    ReadSizedInto(r, b);
    return SnapshotHeader::FromBytes(b);
}

Bytes ReadBytes(ByteReader& r, size_t n)
{
    // Copied, so the result stays valid after the reader's data is gone.
    auto s = r.Block(n);
    return Bytes(s.begin(), s.end());
}

// Goes past `count` cue channel records, each beginning with its total length.
void SkipChannelRecords(ByteReader& r, size_t count)
{
    // A walk over the bytes; where it finds a fault, the checked walk says what it is.
    const std::span<const uint8_t> rest = r.data().subspan(std::min(r.Pos(), r.size()));
    // Fast walk over a local span without reader checks. Each record starts with its total length,
    // length field included: records of 10 and 6 bytes give at = 16, then one Skip.
    size_t at = 0;
    size_t i = 0;
    for (; i < count && at + 2 <= rest.size(); ++i) {
        const size_t total = rest[at] | static_cast<size_t>(rest[at + 1]) << 8;
        // A total under 2 would never advance, and one past the data would overrun; both stop the
        // fast walk.
        if (total < 2 || total > rest.size() - at) break;
        at += total;
    }
    // Only when every record fit is the walked length taken at once.
    if (i == count) {
        r.Skip(at);
        return;
    }
    // The reader has not moved yet, so this repeats the walk through its own Block/Skip checks,
    // raising the error at the faulty record.
    for (i = 0; i < count; ++i) {
        const size_t total = GetU16(r.Block(2).data());
        if (total < 2) throw FileDamaged("a cue channel record is shorter than its own length field");
        r.Skip(total - 2);
    }
}

// A cue's values: a view of the data when an owner keeps it alive, a copy otherwise.
ValueArray ReadValues(ByteReader& r, size_t n, const std::shared_ptr<const void>& owner)
{
    auto s = r.Block(n);
    // The view shares ownership through `owner` instead of copying the block.
    if (owner) return ValueArray::View(s, owner);
    return Bytes(s.begin(), s.end());
}

template <class T>
std::span<const uint8_t> AsBytes(const T& a)
{
    return std::span<const uint8_t>(a.data(), a.size());
}

void PutHeader(StyledWriter& w, SnapshotHeader h, size_t valueCount)
{
    // The stored count always equals the number of value bytes written after the header; ValuesOf
    // caps those bytes at the same 0xFFFF.
    h.ValueCount = static_cast<uint16_t>(std::min<size_t>(valueCount, 0xFFFF));
    w.Sized(h.ToBytes());
}

std::span<const uint8_t> ValuesOf(std::span<const uint8_t> values)
{
    return values.first(std::min<size_t>(values.size(), 0xFFFF));
}

} // namespace

void StyledWriter::Sized(std::span<const uint8_t> bytes)
{
    // Example: SizedExtra 4 with 8 bytes stores 12, writes the 8 bytes and 4 ExtraFill bytes.
    // SizedExtra -4 with 20 bytes stores 16 and writes the first 16. Fields under 16 bytes keep
    // their size.
    int extra = Style.SizedExtra;
    // Older consoles write shorter records, never shorter small fields.
    if (extra < 0 && bytes.size() < 16) extra = 0;
    const size_t stored =
        static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(bytes.size()) + extra, 0, 0xFFFF));
    W.U16(static_cast<uint16_t>(stored));
    W.Block(bytes.first(std::min(stored, bytes.size())));
    if (stored > bytes.size()) W.Buffer().insert(W.Buffer().end(), stored - bytes.size(), Style.ExtraFill);
}

size_t StyledWriter::Strays(size_t count) const
{
    // Ceiling of count / StrayEvery, matching Element: StrayEvery 3 and 7 elements give strays
    // before indices 0, 3 and 6, so 3.
    return Style.StrayEvery > 0
               ? (count + static_cast<size_t>(Style.StrayEvery) - 1) / static_cast<size_t>(Style.StrayEvery)
               : 0;
}

void StyledWriter::List(uint16_t tag, size_t count)
{
    // The header count includes stray tags, because ReadElements counts every tag it meets,
    // skipped or not.
    const size_t n = std::min<size_t>(count + Strays(count), 0xFFFF);
    WriteListHeader(W, {tag, static_cast<uint16_t>(n),
                        static_cast<uint16_t>(std::min<size_t>(n + Style.CapacityExtra, 0xFFFF)), Style.ListCode});
}

void StyledWriter::Element(uint16_t tag, size_t index)
{
    // Index 0 always gets a stray when StrayEvery is set.
    if (Style.StrayEvery > 0 && index % static_cast<size_t>(Style.StrayEvery) == 0) W.U16(StrayTag);
    W.U16(tag);
}

// ---- console layout ----

void ReadGroups(ByteReader& r, tConsole& console, size_t count)
{
    ReadElements(r, count, GroupTag, [&] {
        tGroup group;
        std::array<uint8_t, 1> type{};
        // The group type is a one-byte sized field.
        ReadSizedInto(r, type);
        group.Type = type[0];
        const size_t n = r.U16();
        r.Skip(4); // capacity, element code
        group.Entries.reserve(Plausible(r, n, 2));
        ReadElements(r, n, EntryTag, [&] {
            ChannelEntry entry;
            ReadSizedInto(r, entry.Record.Bytes);
            entry.ExtraText = ReadText(r);
            const ListHeader values = ReadListHeader(r);
            entry.ValuesCapacity = values.Capacity;
            entry.Values.reserve(Plausible(r, values.Count, 4));
            // Each value is stored in 32 bits but only its low 16 bits are kept; WriteGroup widens
            // them back.
            for (size_t v = 0; v < values.Count; ++v) entry.Values.push_back(static_cast<uint16_t>(r.U32()));
            // The two blocks after each entry are read past and not kept; WriteGroup writes
            // Style.EntryBlock in their place.
            ReadBlock(r);
            ReadBlock(r);
            group.Entries.push_back(std::move(entry));
        });
        console.Groups.push_back(std::move(group));
    });
}

void WriteGroup(StyledWriter& w, const tGroup& group, size_t index)
{
    w.Element(GroupTag, index);
    const std::array<uint8_t, 1> type{group.Type};
    w.Sized(type);
    // The list header is written by hand, not through List, because its element code is GroupCode
    // rather than ListCode.
    const size_t n = std::min<size_t>(group.Entries.size(), 0xFFFF);
    const size_t strays = w.Strays(n);
    // Counted with strays so the header matches the Element calls below.
    w.W.U16(static_cast<uint16_t>(n + strays));
    w.W.U16(static_cast<uint16_t>(n + strays + w.Style.CapacityExtra));
    w.W.U16(w.Style.GroupCode);
    for (size_t i = 0; i < n; ++i) {
        const ChannelEntry& e = group.Entries[i];
        w.Element(EntryTag, i);
        w.Sized(e.Record.Bytes);
        WriteText(w.W, e.ExtraText);
        const size_t v = std::min<size_t>(e.Values.size(), 0xFFFF);
        size_t capacity = std::max<size_t>(e.ValuesCapacity, v);
        // Capacity is at least the value count, rounded up to even and capped at the even 0xFFFE:
        // stored capacity 5 with 3 values gives 6.
        capacity = std::min<size_t>(capacity + (capacity & 1), 0xFFFE);
        WriteListHeader(w.W, {ValueListTag, static_cast<uint16_t>(v), static_cast<uint16_t>(capacity), 2});
        for (size_t k = 0; k < v; ++k) w.W.U32(e.Values[k]);
        for (int b = 0; b < 2; ++b) {
            w.W.U16(static_cast<uint16_t>(w.Style.EntryBlock.size()));
            w.W.Block(w.Style.EntryBlock);
        }
    }
}

// ---- maps ----

bool ReadMapSlots(ByteReader& r, tSnapshotMaps& maps, size_t count)
{
    // Tag 0 is an empty slot, kept as a null pointer so later slots keep their positions.
    maps.Slots.reserve(Plausible(r, count, 2));
    for (size_t i = 0; i < count; ++i) {
        const uint16_t tag = r.U16();
        if (tag == 0) {
            maps.Slots.emplace_back();
            continue;
        }
        // Slots read so far are kept and the reader stays after the unknown tag.
        if (tag != MapTag) return false;
        auto map = std::make_unique<SnapshotMap>();
        const size_t n = r.U16();
        // Skips capacity and element code.
        r.Skip(4); // capacity, element code
        map->LowKey = r.U32();
        map->HighKey = r.U32();
        map->UseCount = r.U16();
        map->ChannelFree = r.U8();
        map->Reserved = r.U8();
        // The keys are taken as one block, so a list running past the data fails before Keys is
        // resized.
        auto keys = r.Block(4 * n);
        map->Keys.resize(n);
        for (size_t k = 0; k < n; ++k) map->Keys[k] = GetU32(keys.data() + 4 * k);
        maps.Slots.push_back(std::move(map));
    }
    return true;
}

void WriteMapSlots(StyledWriter& w, const tSnapshotMaps& maps)
{
    // Map slots never carry stray tags: any tag but 0 and 214 ends the list.
    const size_t slots = std::min<size_t>(maps.Slots.size(), 0xFFFF);
    WriteListHeader(w.W,
                    {ListTag, static_cast<uint16_t>(slots),
                     static_cast<uint16_t>(std::min<size_t>(slots + w.Style.CapacityExtra, 0xFFFF)), w.Style.ListCode});
    for (size_t i = 0; i < maps.Slots.size(); ++i) {
        const SnapshotMap* m = maps.Slots[i].get();
        // An empty slot is the tag 0 alone.
        if (!m) {
            w.W.U16(0);
            continue;
        }
        const size_t n = std::min<size_t>(m->Keys.size(), 0xFFFF);
        // Fields follow the order ReadMapSlots reads them.
        WriteListHeader(w.W,
                        {MapTag, static_cast<uint16_t>(n),
                         static_cast<uint16_t>(std::min<size_t>(n + w.Style.CapacityExtra, 0xFFFF)), w.Style.ListCode});
        w.W.U32(m->LowKey);
        w.W.U32(m->HighKey);
        w.W.U16(m->UseCount);
        w.W.U8(m->ChannelFree);
        w.W.U8(m->Reserved);
        for (size_t k = 0; k < n; ++k) w.W.U32(m->Keys[k]);
    }
}

// ---- cues ----

std::unique_ptr<CueRecord> ReadCue(ByteReader& r, const std::shared_ptr<const void>& owner)
{
    auto cue = std::make_unique<CueRecord>();
    cue->Name = ReadText(r);
    cue->Header = ReadHeaderField(r);
    const size_t n = cue->Header.ValueCount;
    cue->Values = ReadValues(r, n, owner);
    ReadSizedInto(r, cue->Scope);

    // Channel records are not decoded: their extent is measured by SkipChannelRecords and kept as
    // one packed span, a view or a copy depending on `owner`.
    const ListHeader channels = ReadListHeader(r);
    const size_t recordsAt = r.Pos();
    SkipChannelRecords(r, channels.Count);
    cue->Channels = tSnapChannelList::Packed(r.data().subspan(recordsAt, r.Pos() - recordsAt), channels.Count, owner);
    // A single byte follows the records; WriteCue writes 0 there.
    r.Skip(1);

    ReadSizedInto(r, cue->InputScope);
    std::array<uint8_t, 2> flags{};
    ReadSizedInto(r, flags);
    cue->Flags = GetU16(flags.data());
    cue->StoredMidiNumber = r.U32();
    std::array<uint8_t, 8> relays{};
    ReadSizedInto(r, relays);
    cue->RelayOn = GetU32(relays.data());
    cue->RelayPulse = GetU32(relays.data() + 4);
    ReadSizedInto(r, cue->Reserved130);
    std::array<uint8_t, 1> invert{};
    ReadSizedInto(r, invert);
    cue->InvertInputScope = invert[0];
    std::array<uint8_t, 2> crossfade{};
    ReadSizedInto(r, crossfade);
    cue->Crossfade = GetU16(crossfade.data());
    ReadSizedInto(r, cue->Reserved16);
    ReadSizedInto(r, cue->Reserved300);
    std::array<uint8_t, CueTiming::Size> timing{};
    ReadSizedInto(r, timing);
    cue->Timing = CueTiming::FromBytes(timing);
    // Row heights under 18 and a back colour of 0xFFFFFF are replaced on reading, so saving writes
    // the replaced values.
    if (cue->Timing.RowHeight < 18) cue->Timing.RowHeight = 18;
    if (cue->Timing.BackColour == 0xFFFFFFu) cue->Timing.BackColour = DefaultBackColour;
    // One sign bit per value, for relative cues only: 10 values take 2 bytes.
    if (cue->Relative() && n > 0) cue->SignBits = ReadBytes(r, (n + 7) / 8);
    cue->Notes = ReadText(r);
    return cue;
}

void WriteCue(StyledWriter& w, const CueRecord& cue, uint32_t midiNumber, size_t index)
{
    w.Element(CueTag, index);
    WriteText(w.W, cue.Name);
    const auto values = ValuesOf(cue.Values);
    PutHeader(w, cue.Header, values.size());
    w.W.View(values);
    w.Sized(cue.Scope);

    const size_t records = std::min<size_t>(cue.Channels.size(), 0xFFFF);
    WriteListHeader(w.W, {ChannelListTag, static_cast<uint16_t>(records),
                          static_cast<uint16_t>(std::min<size_t>(records + w.Style.CapacityExtra, 0xFFFF)),
                          w.Style.ListCode});
    // Records as read and never touched are their stored bytes.
    if (cue.Channels.IsPacked()) w.W.View(cue.Channels.PackedBytes());
    for (size_t i = 0; i < records && !cue.Channels.IsPacked(); ++i) {
        const Bytes& data = cue.Channels[i].Data;
        // The stored length field always tells the record's true size.
        const size_t total = std::clamp<size_t>(data.size(), 2, 0xFFFF);
        w.W.U16(static_cast<uint16_t>(total));
        if (data.size() > 2)
            w.W.Block(std::span<const uint8_t>(data).subspan(2, total - 2));
        else
            w.W.Zeros(total - 2);
    }
    w.W.U8(0);

    w.Sized(cue.InputScope);
    std::array<uint8_t, 2> flags{};
    PutU16(flags.data(), cue.Flags);
    w.Sized(flags);
    // The number comes from the caller (see CueMidiNumbers), not from StoredMidiNumber.
    w.W.U32(midiNumber);
    std::array<uint8_t, 8> relays{};
    PutU32(relays.data(), cue.RelayOn);
    PutU32(relays.data() + 4, cue.RelayPulse);
    w.Sized(relays);
    w.Sized(cue.Reserved130);
    const std::array<uint8_t, 1> invert{cue.InvertInputScope};
    w.Sized(invert);
    std::array<uint8_t, 2> crossfade{};
    PutU16(crossfade.data(), cue.Crossfade);
    w.Sized(crossfade);
    w.Sized(cue.Reserved16);
    w.Sized(cue.Reserved300);
    w.Sized(cue.Timing.ToBytes());
    if (cue.Relative() && !values.empty()) {
        // Sign bytes follow the written value count: a short SignBits is padded with zeros and a
        // long one cut.
        const size_t signSize = (values.size() + 7) / 8;
        const size_t have = std::min(signSize, cue.SignBits.size());
        w.W.Block(std::span<const uint8_t>(cue.SignBits).first(have));
        w.W.Zeros(signSize - have);
    }
    WriteText(w.W, cue.Notes);
}

std::unique_ptr<CueRecord> ReadLiveSnapshot(ByteReader& r, const std::shared_ptr<const void>& owner)
{
    // The element tag is already consumed; only name, header and values follow.
    auto live = std::make_unique<CueRecord>();
    live->Name = ReadText(r);
    live->Header = ReadHeaderField(r);
    live->Values = ReadValues(r, live->Header.ValueCount, owner);
    return live;
}

void WriteLiveSnapshot(StyledWriter& w, const CueRecord& live)
{
    // Unlike ReadLiveSnapshot, the writer emits its own tag.
    w.W.U16(TagLiveSnapshot);
    WriteText(w.W, live.Name);
    const auto values = ValuesOf(live.Values);
    PutHeader(w, live.Header, values.size());
    w.W.View(values);
}

// ---- MIDI list ----

namespace {

bool IsStatus(uint8_t b) { return b >= 0x80; }

// Walks old-form data event by event; `emit` receives the bytes of the new form.
template <class Emit>
void WalkOldMidi(std::span<const uint8_t> data, Emit emit)
{
    size_t i = 0;
    while (i < data.size() && data[i] == 0) ++i;
    while (i < data.size()) {
        // A status byte where a port letter is expected is an old port-T event: 'T' is emitted
        // without consuming. Any other byte is the port letter and is copied.
        if (IsStatus(data[i]))
            emit('T');
        else
            emit(data[i++]);
        if (i >= data.size()) break;
        // An event is 2 bytes when it starts in 0xC0..0xCF, otherwise 3: 90 3C 64 becomes 'T' 90
        // 3C 64. A cut-off last event is copied as far as it goes.
        const size_t len = (data[i] >= 0xC0 && data[i] <= 0xCF) ? 2 : 3;
        for (size_t k = 0; k < len && i < data.size(); ++k) emit(data[i++]);
    }
}

} // namespace

Bytes ConvertOldMidiData(std::span<const uint8_t> data)
{
    // First pass: does anything change at all?
    bool changes = !data.empty() && data[0] == 0;
    WalkOldMidi(data, [&, i = size_t(0)](uint8_t b) mutable {
        if (i >= data.size() || data[i] != b) changes = true;
        ++i;
    });
    if (!changes) return Bytes(data.begin(), data.end());
    Bytes out;
    // Room for a 'T' in front of every 2-byte event.
    out.reserve(data.size() + data.size() / 2);
    WalkOldMidi(data, [&](uint8_t b) { out.push_back(b); });
    // The value count is 16-bit: an entry that would grow past it keeps its whole events only.
    if (out.size() > 0xFFFF) {
        size_t keep = 0;
        while (keep < out.size()) {
            // max(1, …) makes each step advance by at least one byte.
            const size_t len =
                static_cast<size_t>(std::max(1, MidiEventLength(std::span<const uint8_t>(out).subspan(keep))));
            if (keep + len > 0xFFFF) break;
            keep += len;
        }
        out.resize(keep);
    }
    return out;
}

Bytes StripPortTLetters(std::span<const uint8_t> data)
{
    Bytes out;
    size_t i = 0;
    while (i < data.size()) {
        const size_t len = static_cast<size_t>(std::max(1, MidiEventLength(data.subspan(i))));
        // Only a leading 'T' of an event longer than one byte is dropped; other port letters stay.
        const size_t skip = (data[i] == 'T' && len > 1) ? 1 : 0;
        out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(i + skip),
                   data.begin() + static_cast<ptrdiff_t>(std::min(i + len, data.size())));
        i += len;
    }
    return out;
}

std::unique_ptr<MIDIEntry> ReadMidiEntry(ByteReader& r, uint16_t build)
{
    auto entry = std::make_unique<MIDIEntry>();
    entry->Name = ReadText(r);
    entry->Header = ReadHeaderField(r);
    // The value count is the length of the MIDI data.
    entry->Data = ReadBytes(r, entry->Header.ValueCount);
    if (build >= 330) entry->SecondText = ReadText(r);
    if (build < 321) {
        entry->Data = ConvertOldMidiData(entry->Data);
        // The count is updated to the converted length, which can differ from the stored one.
        entry->Header.ValueCount = static_cast<uint16_t>(entry->Data.size());
    }
    // In memory the map fields are not used; the file's link bytes are rewritten on saving.
    entry->Header.MapId = 0;
    entry->Header.MapCount = 0;
    return entry;
}

void WriteMidiEntry(StyledWriter& w, const MIDIEntry& entry, size_t index)
{
    w.Element(MidiEntryTag, index);
    WriteText(w.W, entry.Name);
    // The stripped copy lives in `data` so the span in `values` stays valid.
    const Bytes data = w.Style.Build < 321 ? StripPortTLetters(entry.Data) : Bytes{};
    const auto values = ValuesOf(w.Style.Build < 321 ? data : entry.Data);
    SnapshotHeader h = entry.Header;
    // Written link bytes are always 0xFFFF and 0, whatever is in memory.
    h.MapId = 0xFFFF;
    h.MapCount = 0;
    PutHeader(w, h, values.size());
    w.W.Block(values);
    if (w.Style.Build >= 330) WriteText(w.W, entry.SecondText);
}

std::vector<uint32_t> CueMidiNumbers(const Show& show)
{
    // Entries are matched by pointer, numbered from 1 by list position.
    std::unordered_map<const MIDIEntry*, uint32_t> number;
    number.reserve(show.MIDIList.Entries.size());
    for (size_t i = 0; i < show.MIDIList.Entries.size(); ++i)
        number.emplace(show.MIDIList.Entries[i].get(), static_cast<uint32_t>(i + 1));
    std::vector<uint32_t> out;
    out.reserve(show.Snapshots.Cues.size());
    for (const auto& cue : show.Snapshots.Cues) {
        // A cue without Midi, or whose entry is not in the list, gets 0: a cue pointing to
        // Entries[2] gets 3.
        auto it = cue->Midi ? number.find(cue->Midi) : number.end();
        out.push_back(it == number.end() ? 0 : it->second);
    }
    return out;
}

// ---- presets ----

std::unique_ptr<Preset> ReadPreset(ByteReader& r)
{
    auto preset = std::make_unique<Preset>();
    preset->Name = ReadText(r);
    preset->Header = ReadHeaderField(r);
    preset->Values = ReadBytes(r, preset->Header.ValueCount);
    // Kind 0 (an alias) is followed by an alias record and a value list; other kinds end here.
    preset->LibraryKind = r.U8();
    if (preset->LibraryKind == 0) {
        std::array<uint8_t, AliasStored> stored{};
        ReadSizedInto(r, stored);
        auto& rec = preset->Record.Bytes;
        // Bytes 0..6 of the record are not stored; the 8 reserved bytes after the copied part are
        // dropped.
        std::memcpy(rec.data() + AliasFirstByte, stored.data(), ChannelRecord::Size - AliasFirstByte);
        // The id is rebuilt from the first stored byte, shifted into the high byte.
        preset->Record.SetId(static_cast<ChannelId>(rec[AliasFirstByte] << 8));
        const ListHeader values = ReadListHeader(r);
        // The alias value list is passed over, 4 bytes per value.
        r.Skip(4 * static_cast<size_t>(values.Count));
    }
    return preset;
}

void WritePreset(StyledWriter& w, const Preset& preset, size_t index)
{
    w.Element(PresetTag, index);
    WriteText(w.W, preset.Name);
    const auto values = ValuesOf(preset.Values);
    PutHeader(w, preset.Header, values.size());
    w.W.View(values);
    w.W.U8(preset.LibraryKind);
    if (preset.LibraryKind == 0) {
        std::array<uint8_t, AliasStored> stored{};
        std::memcpy(stored.data(), preset.Record.Bytes.data() + AliasFirstByte, ChannelRecord::Size - AliasFirstByte);
        // The reserved tail is refilled from the style, not from what was read.
        std::fill(stored.begin() + (ChannelRecord::Size - AliasFirstByte), stored.end(), w.Style.AliasReservedFill);
        w.Sized(stored);
        // Capacity 4, element code 4; values are 0, 1, 2… up to AliasValueCount.
        WriteListHeader(w.W, {ValueListTag, w.Style.AliasValueCount, 4, 4});
        for (uint16_t v = 0; v < w.Style.AliasValueCount; ++v) w.W.U32(v);
    }
}

void WritePresetLibrary(StyledWriter& w, const tPresets& library)
{
    const size_t n = std::min<size_t>(library.Items.size(), 0xFFFF);
    // List adds the stray count; each WritePreset emits its own Element tag.
    w.List(ListTag, n);
    for (size_t i = 0; i < n; ++i) WritePreset(w, *library.Items[i], i);
}

std::array<uint8_t, 8> CueListField(std::span<const uint8_t> kept, const tSnapshots& cues)
{
    std::array<uint8_t, 8> field{};
    // Bytes 0..3 come from `kept`, zero where it is shorter; TopCue and CurrentCue are cut to 16
    // bits.
    std::copy_n(kept.begin(), std::min<size_t>(kept.size(), 4), field.begin());
    PutU16(field.data() + 4, static_cast<uint16_t>(cues.TopCue));
    PutU16(field.data() + 6, static_cast<uint16_t>(cues.CurrentCue));
    return field;
}

} // namespace k7
