/*
 * Merges three versions of a show into a new show: a common base, the editor's copy ("here") and
 * the console's copy. The new show starts as a copy of here and takes console-side changes field
 * by field. Merger::Run walks the session name, the console layout, the fixed tables, optionally
 * the presets, then the cues and the live values, in that order. Every field goes through Decide,
 * which logs one-sided changes in MergeResult::Changes and records differing two-sided changes as
 * conflicts, each answered from MergeOptions by its position in the conflict list. Stored byte
 * records are split by Part tables that name byte ranges and format them for reports, and bytes
 * outside every part are handled one by one.
 */
#include "report/ShowMerge.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "report/CueMatch.h"
#include "report/CueText.h"
#include "report/ParameterNames.h"
#include "show/ShowCopy.h"
#include "util/Text8.h"
#include "util/UserText.h"

namespace k7 {

namespace {

using ByteSpan = std::span<const uint8_t>;

std::string Quoted(std::string_view latin1) { return "\"" + Latin1ToUtf8(latin1) + "\""; }
// Little-endian reads: U16 takes the bytes at `at` and `at + 1`, low byte first, so {0x34, 0x12}
// gives 0x1234. U32 joins two such halves and needs four bytes from `at`.
uint32_t U16(ByteSpan b, size_t at) { return static_cast<uint32_t>(b[at] | b[at + 1] << 8); }
uint32_t U32(ByteSpan b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// Formats a raw field by its width. Two bytes give a signed 16-bit number ({0xFF, 0xFF} gives
// "-1"), four give a signed 32-bit number and one gives an unsigned byte. Any other width, such as
// a whole record or list, becomes space-separated hex: {0x01, 0xA0, 0x05} gives "01 A0 05", and an
// empty span gives an empty string.
std::string NumberText(ByteSpan b)
{
    if (b.size() == 2) return std::to_string(static_cast<int16_t>(U16(b, 0)));
    if (b.size() == 4) return std::to_string(static_cast<int32_t>(U32(b, 0)));
    std::string out;
    for (uint8_t v : b) {
        char hex[4];
        // The first byte gets no leading space. The 4-byte buffer holds two hex digits, the space
        // and the terminator.
        std::snprintf(hex, sizeof hex, out.empty() ? "%02X" : " %02X", v);
        out += hex;
    }
    return b.size() == 1 ? std::to_string(b[0]) : out;
}
// Takes the text up to the first zero byte, or the whole span when there is none.
std::string NulName(ByteSpan b) { return Quoted(std::string(b.begin(), std::find(b.begin(), b.end(), uint8_t{0}))); }
// Reads the field text with a length one less than the field's size.
std::string ShortName(ByteSpan b) { return Quoted(FieldText(b, b.size() - 1)); }
// Lists the set bits of the first four bytes, numbered from 1: a mask of 0x05 gives "1, 3", and no
// set bits gives the translated "none". The span must hold at least four bytes.
std::string MaskText(ByteSpan b)
{
    std::vector<std::string> on;
    for (int bit = 0; bit < 32; ++bit)
        if (U32(b, 0) & (1u << bit)) on.push_back(std::to_string(bit + 1));
    return on.empty() ? UserText("k7::Reports", "none") : Join(on, ", ");
}
// These three read a little-endian 32-bit value from the start of the field and pass it to the
// shared formatters; the cue number is read as signed.
std::string GroupsText(ByteSpan b) { return ControlGroupsText(U32(b, 0)); }
std::string ColourField(ByteSpan b) { return ColourText(U32(b, 0)); }
std::string CueNumberField(ByteSpan b) { return CueNumberText(static_cast<int32_t>(U32(b, 0)), '.'); }
std::string OnOff(bool on) { return on ? UserText("k7::Reports", "on") : UserText("k7::Reports", "off"); }

// A named part of a stored record; width 0 reaches to the end.
struct Part {
    size_t Offset;
    size_t Width;
    // A translation key that Range passes to UserText. When it is null, Range labels the field
    // "byte N" from Offset.
    const char* Label;
    // Formats the part's bytes for conflict texts; Decide calls it only when the part is a
    // conflict.
    std::function<std::string(ByteSpan)> Text;
};

// The parts of the console layout's channel record, of a cue channel record and of the tables.
const std::vector<Part>& ChannelRecordParts()
{
    // Built once on first call. Offsets index the channel record bytes, and Record merges and
    // reports every byte not listed here on its own.
    static const std::vector<Part> Parts{
        {2, 1, K7_TEXT_NOOP("k7::Reports", "number"), NumberText},
        {4, 1, K7_TEXT_NOOP("k7::Reports", "position byte"), NumberText},
        {7, 1, K7_TEXT_NOOP("k7::Reports", "kind"), NumberText},
        {8, 1, K7_TEXT_NOOP("k7::Reports", "width"), NumberText},
        {9, 2, K7_TEXT_NOOP("k7::Reports", "attribute 16"), NumberText},
        {11, 2, K7_TEXT_NOOP("k7::Reports", "attribute 249"), NumberText},
        {13, 2, K7_TEXT_NOOP("k7::Reports", "attribute 246"), NumberText},
        {15, 2, K7_TEXT_NOOP("k7::Reports", "attribute 251"), NumberText},
        {17, 1, K7_TEXT_NOOP("k7::Reports", "hold"), NumberText},
        {22, 4, K7_TEXT_NOOP("k7::Reports", "sets"), MaskText},
        {ChannelRecord::NameOffset, ChannelRecord::NameField, K7_TEXT_NOOP("k7::Reports", "name"), NulName},
        {58, 1, K7_TEXT_NOOP("k7::Reports", "attribute 254"), NumberText},
        {76, 4, K7_TEXT_NOOP("k7::Reports", "control groups"), GroupsText},
    };
    return Parts;
}

const std::vector<Part>& CueChannelParts()
{
    // The last part has width 0, so everything from FixedSize to the record's end is one field.
    // NumberText shows it as hex unless its length is 1, 2 or 4.
    static const std::vector<Part> Parts{
        {5, 2, K7_TEXT_NOOP("k7::Reports", "attribute 16"), NumberText},
        {7, 2, K7_TEXT_NOOP("k7::Reports", "attribute 249"), NumberText},
        {9, 2, K7_TEXT_NOOP("k7::Reports", "attribute 246"), NumberText},
        {11, 2, K7_TEXT_NOOP("k7::Reports", "attribute 251"), NumberText},
        {13, 1, K7_TEXT_NOOP("k7::Reports", "flags"), NumberText},
        {CueChannelRecord::NameOffset, CueChannelRecord::NameField, K7_TEXT_NOOP("k7::Reports", "name"), NulName},
        {30, 1, K7_TEXT_NOOP("k7::Reports", "attribute 254"), NumberText},
        {31, 4, K7_TEXT_NOOP("k7::Reports", "control groups"), GroupsText},
        {CueChannelRecord::FixedSize, 0, K7_TEXT_NOOP("k7::Reports", "attribute-248 list"), NumberText},
    };
    return Parts;
}

// Unpacks a packed date and time. The year is 1980 plus bits 25-31, the month is bits 21-24, the
// day bits 16-20, the hours bits 11-15 and the minutes bits 5-10. Seconds are stored halved in
// bits 0-4, so a low field of 5 shows as 10 seconds.
std::string TimeStampText(ByteSpan b)
{
    const uint32_t t = U32(b, 0);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (t >> 25), (t >> 21) & 15, (t >> 16) & 31,
                  (t >> 11) & 31, (t >> 5) & 63, (t & 31) * 2);
    return text;
}

// Byte layout of a snapshot header in ToBytes form, used for presets and cue values; the 4-byte
// time stamp comes first.
const std::vector<Part>& HeaderParts()
{
    static const std::vector<Part> Parts{
        {0, 4, K7_TEXT_NOOP("k7::Reports", "time stamp"), TimeStampText},
        {4, 1, K7_TEXT_NOOP("k7::Reports", "kind"), NumberText},
        {5, 2, K7_TEXT_NOOP("k7::Reports", "value count"), NumberText},
        {7, 2, K7_TEXT_NOOP("k7::Reports", "first map"), NumberText},
        {9, 2, K7_TEXT_NOOP("k7::Reports", "map count"), NumberText},
    };
    return Parts;
}

// Serialises a whole preset (header bytes, values, library kind byte, record bytes) into one
// string. A preset present on only some sides can then be compared as a single value.
std::string PresetContent(const Preset& p)
{
    std::string out;
    const auto header = p.Header.ToBytes();
    out.append(header.begin(), header.end());
    out.append(p.Values.begin(), p.Values.end());
    out.push_back(static_cast<char>(p.LibraryKind));
    out.append(p.Record.Bytes.begin(), p.Record.Bytes.end());
    return out;
}

// Comparable form of a cue's MIDI entry: "none" when there is no entry, otherwise "entry" followed
// by the first seven header bytes, the data, a zero separator and the second text. The entry's
// Name field is not included, so a name alone is not a MIDI difference here.
std::string MidiContent(const CueRecord& c)
{
    if (!c.Midi) return "none";
    std::string out = "entry";
    const auto header = c.Midi->Header.ToBytes();
    out.append(header.begin(), header.begin() + 7);
    out.append(c.Midi->Data.begin(), c.Midi->Data.end());
    // The zero byte keeps data and second text apart, so shifting a byte from one into the other
    // still compares different.
    out += '\0';
    out += c.Midi->SecondText;
    return out;
}

// One cue of the merged list and where it came from.
struct Slot {
    // Owns the cue until the list is rebuilt at the end of Cues; the cue is either moved out of
    // the merged show or copied from the console.
    std::unique_ptr<CueRecord> Cue;
    // Index in here's cue list, or -1 for a cue that came from the console.
    int Here = -1;
    // Index of the paired cue in the console's list, or -1 when the console has none.
    int Console = -1;
    // Set when the console's deletion wins. Place ignores such slots and the final rebuild drops
    // them.
    bool Removed = false;
};

// Holds the three input shows, the options and the result for one merge. Every step writes into
// r_, which Run points at the copy it stores in the result.
class Merger {
public:
    Merger(const Show& base, const Show& here, const Show& console, const MergeOptions& options, bool presets,
           MergeResult& out)
        : b_(base), h_(here), c_(console), options_(options), presets_(presets), out_(out)
    {}

    // The steps run in a fixed order. Console sets FramesPerSecond, which Cue uses to show times.
    // The order of conflicts decides which entry of MergeOptions::Choices answers each one, so
    // reordering steps changes which choice applies where.
    void Run()
    {
        // Later steps index groups, channels and cue maps of the three shows in parallel, so when
        // structures differ the merge stops with only a refusal text.
        if (!SameConsoleStructure(b_, h_) || !SameConsoleStructure(b_, c_)) {
            out_.Refusal = UserText("k7::Reports", MergeStructureRefusal);
            return;
        }
        // The merged show starts as here's state, and a field changes only when Decide picks the
        // console.
        out_.Merged = CopyShow(h_);
        r_ = out_.Merged.get();
        Session();
        Console();
        Tables();
        if (presets_) Presets();
        Cues();
        LiveValues();
    }

private:
    using Texts = std::array<std::string, 3>;

    // Decides one field: the side whose state the merged show holds. The texts
    // are asked for only when the field is a conflict.
    template <class TextFn>
    MergeSide Decide(const std::string& section, const std::string& subject, const std::string& field, bool hereChanged,
                     bool consoleChanged, bool same, TextFn texts)
    {
        // Neither side changed, so nothing is reported.
        if (!hereChanged && !consoleChanged) return MergeSide::Here;
        // Here's value stays when the console left the field alone or both made the same change.
        // The final flag tells the report whether the console changed it too.
        if (!consoleChanged || (hereChanged && same)) {
            out_.Changes.push_back({MergeSide::Here, section, subject, field, consoleChanged});
            return MergeSide::Here;
        }
        // Only the console changed the field, so its value is taken without a conflict.
        if (!hereChanged) {
            out_.Changes.push_back({MergeSide::Console, section, subject, field, false});
            return MergeSide::Console;
        }
        // Both sides changed the field differently. The k-th conflict of the run takes Choices[k]
        // and falls back to All; with two Choices, for example, the third conflict uses All.
        const size_t k = out_.Conflicts.size();
        const MergeSide side = k < options_.Choices.size() ? options_.Choices[k] : options_.All;
        Texts t = texts();
        out_.Conflicts.push_back(
            {section, subject, field, std::move(t[0]), std::move(t[1]), std::move(t[2]), cueB_, cueH_, cueC_, side});
        return side;
    }

    // A field held as a comparable value; true when the merged show takes the console's.
    template <class T, class TextFn>
    bool Value(const std::string& section, const std::string& subject, const std::string& field, const T& b, const T& h,
               const T& c, TextFn text)
    {
        // A side counts as changed when it is unequal to base, so T needs ==. Each value is
        // formatted by text only when the field is a conflict.
        return Decide(section, subject, field, !(h == b), !(c == b), h == c, [&] {
                   return Texts{text(b), text(h), text(c)};
               }) == MergeSide::Console;
    }

    // Merges a stored record part by part into `out` (here's bytes); bytes outside
    // the parts byte by byte. Records of different lengths are one field: true
    // when the merged show takes the console's record whole.
    bool Record(const std::string& section, const std::string& subject, const std::string& prefix, ByteSpan b,
                ByteSpan h, ByteSpan c, std::span<uint8_t> out, const std::vector<Part>& parts)
    {
        // When lengths differ, the bytes can't be split into parts, so the whole record is one hex
        // field. On a true return the caller must copy the console's record itself.
        if (b.size() != h.size() || b.size() != c.size()) {
            const auto whole = [](ByteSpan s) { return std::vector<uint8_t>(s.begin(), s.end()); };
            return Value(section, subject, prefix + UserText("k7::Reports", "record"), whole(b), whole(h), whole(c),
                         [](const std::vector<uint8_t>& v) { return NumberText(v); });
        }
        // When the console matches here or base, no console bytes are needed. Parts are walked
        // only to report here's changes, and bytes outside parts go unreported in that case.
        if (std::equal(h.begin(), h.end(), c.begin()) || std::equal(b.begin(), b.end(), c.begin())) {
            if (!std::equal(b.begin(), b.end(), h.begin()))
                for (const Part& p : parts) Range(section, subject, prefix, b, h, c, out, p);
            return false;
        }
        // Marks the bytes claimed by any part so that every other byte becomes its own field,
        // labelled by offset. A 20-byte record whose parts cover bytes 0-15 gets the fields "byte
        // 16" to "byte 19".
        std::vector<bool> covered(b.size());
        for (const Part& p : parts) {
            Range(section, subject, prefix, b, h, c, out, p);
            // Width 0 reaches the record's end, and a part running past the end is cut short.
            const size_t end = p.Width == 0 ? b.size() : std::min(b.size(), p.Offset + p.Width);
            for (size_t k = p.Offset; k < end; ++k) covered[k] = true;
        }
        for (size_t k = 0; k < b.size(); ++k)
            if (!covered[k]) Range(section, subject, prefix, b, h, c, out, {k, 1, nullptr, NumberText});
        return false;
    }

    void Range(const std::string& section, const std::string& subject, const std::string& prefix, ByteSpan b,
               ByteSpan h, ByteSpan c, std::span<uint8_t> out, const Part& p)
    {
        // A part that starts beyond a shorter record is skipped. The width is cut so that the
        // three subspans and the copy stay within b's length.
        if (p.Offset >= b.size()) return;
        const size_t width = p.Width == 0 ? b.size() - p.Offset : std::min(p.Width, b.size() - p.Offset);
        const ByteSpan pb = b.subspan(p.Offset, width), ph = h.subspan(p.Offset, width),
                       pc = c.subspan(p.Offset, width);
        const auto same = [](ByteSpan x, ByteSpan y) { return std::equal(x.begin(), x.end(), y.begin()); };
        // A part without a key is named by its zero-based offset.
        const std::string label = p.Label
                                      ? UserText("k7::Reports", p.Label)
                                      : FillArguments(UserText("k7::Reports", "byte %1"), {std::to_string(p.Offset)});
        // When the console wins, its bytes for this part overwrite the same range of out; other
        // ranges are left alone.
        if (Decide(section, subject, prefix + label, !same(ph, pb), !same(pc, pb), same(ph, pc), [&] {
                return Texts{p.Text(pb), p.Text(ph), p.Text(pc)};
            }) == MergeSide::Console)
            std::copy(pc.begin(), pc.end(), out.begin() + static_cast<ptrdiff_t>(p.Offset));
    }

    // ---- session, console layout and tables ----

    void Session()
    {
        if (Value("session", UserText("k7::Reports", "Session"), UserText("k7::Reports", "name"), b_.SessionName,
                  h_.SessionName, c_.SessionName, Quoted))
            r_->SessionName = c_.SessionName;
    }

    void Console()
    {
        // The console record has one named part, the frame rate byte at offset 26; every other
        // byte is merged as its own field.
        Record("console", UserText("k7::Reports", "Console"), "", b_.Console.ConsoleRecord, h_.Console.ConsoleRecord,
               c_.Console.ConsoleRecord, r_->Console.ConsoleRecord,
               {{26, 1, K7_TEXT_NOOP("k7::Reports", "frame rate"), NumberText}});
        // Derives frames per second from the merged frame rate code. A zero result leaves the
        // earlier value in place.
        if (const uint8_t fps = FramesForRateCode(r_->Console.FrameRateCode())) r_->FramesPerSecond = fps;
        // Groups are matched by index and channels by id. SameConsoleStructure checked that every
        // group has the same type and ids on all three sides, so FindChannel finds each id.
        for (size_t g = 0; g < r_->Console.Groups.size(); ++g) {
            const tGroup &gb = b_.Console.Groups[g], &gh = h_.Console.Groups[g], &gc = c_.Console.Groups[g];
            tGroup& gr = r_->Console.Groups[g];
            for (ChannelEntry& e : gr.Entries) {
                const ChannelId id = e.Id();
                const ChannelEntry &eb = *FindChannel(b_.Console, id), &eh = *FindChannel(h_.Console, id),
                                   &ec = *FindChannel(c_.Console, id);
                const std::string subject = ChannelIdText(id);
                // Merged in place into the merged entry's bytes.
                Record("channel", subject, "", eb.Record.Bytes, eh.Record.Bytes, ec.Record.Bytes, e.Record.Bytes,
                       ChannelRecordParts());
                if (Value("channel", subject, UserText("k7::Reports", "extra text"), eb.ExtraText, eh.ExtraText,
                          ec.ExtraText, Quoted))
                    e.ExtraText = ec.ExtraText;
                if (Value("channel", subject, UserText("k7::Reports", "attribute-248 list"), eb.Values, eh.Values,
                          ec.Values, ListText)) {
                    e.Values = ec.Values;
                    e.ValuesCapacity = ec.ValuesCapacity;
                }
            }
            // The channel order of each group is a separate field: the group's ids in stored
            // order.
            const auto order = [](const tGroup& group) {
                std::vector<ChannelId> ids;
                for (const ChannelEntry& e : group.Entries) ids.push_back(e.Id());
                return ids;
            };
            if (Value("channel", FillArguments(UserText("k7::Reports", "Channels of %1"), {std::to_string(gr.Type)}),
                      "order", order(gb), order(gh), order(gc), [](const std::vector<ChannelId>& ids) {
                          std::vector<std::string> parts;
                          for (ChannelId id : ids) parts.push_back(ChannelIdText(id));
                          return Join(parts, ", ");
                      })) {
                // Rebuilds the group in the console's order by moving over each merged entry with
                // a matching id. The id sets match, so no entry is left out.
                std::vector<ChannelEntry> entries;
                for (ChannelId id : order(gc))
                    for (ChannelEntry& e : gr.Entries)
                        if (e.Id() == id) entries.push_back(std::move(e));
                gr.Entries = std::move(entries);
            }
        }
    }

    // Shows {1, 2} as "[1, 2]".
    static std::string ListText(const std::vector<uint16_t>& list)
    {
        std::vector<std::string> parts;
        for (uint16_t v : list) parts.push_back(std::to_string(v));
        return "[" + Join(parts, ", ") + "]";
    }

    // Cuts a fixed table into entries of entrySize bytes and merges each one as a record. The
    // subject is prefix filled with the 1-based entry number, so "Set %1" and entry 0 give "Set
    // 1". Merged bytes go straight into the same range of r.
    template <size_t N>
    void Table(const std::string& section, const std::string& prefix, const std::array<uint8_t, N>& b,
               const std::array<uint8_t, N>& h, const std::array<uint8_t, N>& c, std::array<uint8_t, N>& r,
               size_t entrySize, const std::vector<Part>& parts)
    {
        for (size_t k = 0; k * entrySize < N; ++k) {
            const auto at = [&](const std::array<uint8_t, N>& t) {
                return ByteSpan(t).subspan(k * entrySize, entrySize);
            };
            Record(section, FillArguments(prefix, {std::to_string(k + 1)}), "", at(b), at(h), at(c),
                   std::span<uint8_t>(r).subspan(k * entrySize, entrySize), parts);
        }
    }

    // Set entries split into a 16-byte name and a 4-byte colour, and bank entries are a single
    // name. MIDI channel entries have a name, a two-byte port and channel, and a first program
    // byte. Any other bytes in an entry are merged one by one.
    void Tables()
    {
        Table("set", UserText("k7::Reports", "Set %1"), b_.ChannelSets.Bytes, h_.ChannelSets.Bytes,
              c_.ChannelSets.Bytes, r_->ChannelSets.Bytes, ChannelSetTable::EntrySize,
              {{0, 16, K7_TEXT_NOOP("k7::Reports", "name"), ShortName},
               {16, 4, K7_TEXT_NOOP("k7::Reports", "colour"), ColourField}});
        Table("bank", UserText("k7::Reports", "Bank %1"), b_.BankNames.Bytes, h_.BankNames.Bytes, c_.BankNames.Bytes,
              r_->BankNames.Bytes, BankNameTable::EntrySize,
              {{0, BankNameTable::EntrySize, K7_TEXT_NOOP("k7::Reports", "name"), ShortName}});
        Table("midi channel", UserText("k7::Reports", "MIDI channel %1"), b_.MidiChannelNames.Bytes,
              h_.MidiChannelNames.Bytes, c_.MidiChannelNames.Bytes, r_->MidiChannelNames.Bytes,
              MIDIChannelNameTable::EntrySize,
              {{0, 16, K7_TEXT_NOOP("k7::Reports", "name"), ShortName},
               {16, 2, K7_TEXT_NOOP("k7::Reports", "port and channel"), NumberText},
               {18, 1, K7_TEXT_NOOP("k7::Reports", "first program"), NumberText}});
    }

    // ---- presets ----

    void Presets()
    {
        // The preset maps are a single field; their texts only say whether each side changed them.
        const bool hereMaps = !SameMaps(b_.PresetMaps, h_.PresetMaps);
        const bool consoleMaps = !SameMaps(b_.PresetMaps, c_.PresetMaps);
        if (Decide("preset", UserText("k7::Reports", "Preset maps"), UserText("k7::Reports", "maps"), hereMaps,
                   consoleMaps, SameMaps(h_.PresetMaps, c_.PresetMaps), [] {
                       return Texts{UserText("k7::Reports", "as before"), UserText("k7::Reports", "changed"),
                                    UserText("k7::Reports", "changed")};
                   }) == MergeSide::Console)
            r_->PresetMaps = c_.PresetMaps;
        // Libraries are matched by index across the three shows.
        for (size_t k = 0; k < r_->Presets.size(); ++k) Library(k);
    }

    void Library(size_t k)
    {
        const tPresets &lb = b_.Presets[k], &lh = h_.Presets[k], &lc = c_.Presets[k];
        tPresets& lr = r_->Presets[k];
        // Library 0 holds aliases. Other libraries keep a literal %1 in the prefix so the preset
        // name can be filled in per preset.
        const std::string section = k == 0 ? "alias" : "preset";
        const std::string prefix = k == 0 ? UserText("k7::Reports", "Alias %1")
                                          : FillArguments(UserText("k7::Reports", "Preset %1 %2"),
                                                          {std::to_string(PresetLibraryKinds[k]), "%1"});
        const auto find = [](const tPresets& l, const std::string& name) -> const Preset* {
            for (const auto& p : l.Items)
                if (p->Name == name) return p.get();
            return nullptr;
        };
        // The union of names from all three libraries, in sorted order, so each name is visited
        // once and conflicts come in a stable order.
        std::set<std::string> names;
        for (const tPresets* l : {&lb, &lh, &lc})
            for (const auto& p : l->Items) names.insert(p->Name);
        bool added = false;
        for (const std::string& name : names) {
            const Preset *pb = find(lb, name), *ph = find(lh, name), *pc = find(lc, name);
            const std::string subject = FillArguments(prefix, {Quoted(name)});
            // A preset present on all three sides is merged field by field into the merged preset,
            // which exists because the merged show began as a copy of here.
            if (pb && ph && pc) {
                Preset& pr =
                    **std::find_if(lr.Items.begin(), lr.Items.end(), [&](const auto& p) { return p->Name == name; });
                // Only alias records use the channel record layout.
                if (k == 0)
                    Record(section, subject, "", pb->Record.Bytes, ph->Record.Bytes, pc->Record.Bytes, pr.Record.Bytes,
                           ChannelRecordParts());
                // The header is merged in byte form and converted back, so a console part lands in
                // the matching header field.
                const auto hb = pb->Header.ToBytes(), hh = ph->Header.ToBytes(), hc = pc->Header.ToBytes();
                auto hr = pr.Header.ToBytes();
                Record(section, subject, "", hb, hh, hc, hr, HeaderParts());
                pr.Header = SnapshotHeader::FromBytes(hr);
                if (Value(section, subject, UserText("k7::Reports", "values"), pb->Values, ph->Values, pc->Values,
                          [](const Bytes& v) { return NumberText(v); }))
                    pr.Values = pc->Values;
                if (Value(section, subject, UserText("k7::Reports", "library"), pb->LibraryKind, ph->LibraryKind,
                          pc->LibraryKind, [](uint8_t v) { return std::to_string(v); }))
                    pr.LibraryKind = pc->LibraryKind;
                continue;
            }
            // Presence differs, so the whole preset is one field, with a marker string standing
            // for absence.
            const auto content = [](const Preset* p) { return p ? PresetContent(*p) : std::string("\x01none"); };
            // If base holds the preset, a side deleted it; otherwise a side inserted it.
            if (!Value(section, subject,
                       pb ? (ph && pc ? UserText("k7::Reports", "settings") : UserText("k7::Reports", "deleted"))
                          : UserText("k7::Reports", "inserted"),
                       content(pb), content(ph), content(pc), [](const std::string& s) {
                           return s == "\x01none" ? UserText("k7::Reports", "none")
                                                  : UserText("k7::Reports", "present");
                       }))
                continue;
            // Applying the console side: remove the preset when the console lacks it, overwrite
            // the merged copy when one exists, otherwise append a copy of the console's.
            auto at = std::find_if(lr.Items.begin(), lr.Items.end(), [&](const auto& p) { return p->Name == name; });
            if (!pc) {
                if (at != lr.Items.end()) lr.Items.erase(at);
            } else if (at != lr.Items.end()) {
                **at = *pc;
            } else {
                lr.Items.push_back(std::make_unique<Preset>(*pc));
                added = true;
            }
        }
        // Sorts once after all names are handled, and only if a preset was appended.
        if (added) SortPresets(lr);
    }

    // ---- cues ----

    std::string CueSubject(const CueRecord& c) const
    {
        return FillArguments(UserText("k7::Reports", "Cue %1"), {CueNumberText(c.Timing.Number, '.')});
    }

    // Number and CueContent must both match. This tells whether a side changed a cue that the
    // other side deleted.
    static bool SameCue(const CueRecord& x, const CueRecord& y)
    {
        return x.Timing.Number == y.Timing.Number && CueContent(x) == CueContent(y);
    }

    // A copy of a console cue for the merged show, with its own MIDI entry.
    std::unique_ptr<CueRecord> CopyConsoleCue(int j)
    {
        // The copy still points at the console show's MIDI entry. A copy of that entry is added to
        // the merged list and the cue re-pointed at it, so the merged show refers only to its own
        // entries.
        auto cue = std::make_unique<CueRecord>(*GetCue(c_, j));
        if (cue->Midi) {
            r_->MIDIList.Entries.push_back(std::make_unique<MIDIEntry>(*cue->Midi));
            cue->Midi = r_->MIDIList.Entries.back().get();
        }
        return cue;
    }

    void Cues()
    {
        // Pairs base with here and base with console. PartnerOfA maps a base index to its partner,
        // PartnerOfB maps a here or console index to its base cue, and -1 means unmatched.
        const CuePairing ph = MatchCues(b_, h_), pc = MatchCues(b_, c_);
        std::vector<Slot> slots;
        auto& cues = r_->Snapshots.Cues;
        // The current cue is remembered by pointer before the cues are moved out, so it can be
        // found again after reordering.
        const CueRecord* current = GetCue(*r_, r_->Snapshots.CurrentCue);
        // Each merged cue starts as a slot in here's order, and its console partner is found
        // through the base cue both share.
        for (size_t k = 0; k < cues.size(); ++k) {
            const int bi = ph.PartnerOfB[k];
            slots.push_back(
                {std::move(cues[k]), static_cast<int>(k), bi >= 0 ? pc.PartnerOfA[static_cast<size_t>(bi)] : -1});
        }
        cues.clear();

        // First pass over here's cues. Here's insertions are noted and cues known to all three are
        // merged field by field. For a cue the console deleted, the deletion is taken when here
        // left the cue unchanged and is a conflict when here edited it.
        for (Slot& s : slots) {
            const int bi = ph.PartnerOfB[static_cast<size_t>(s.Here)];
            const CueRecord& ch = *GetCue(h_, s.Here);
            // Stored so that conflicts raised while merging this cue carry its indices.
            cueB_ = bi;
            cueH_ = s.Here;
            cueC_ = s.Console;
            if (bi < 0) {
                Note(MergeSide::Here, CueSubject(ch), UserText("k7::Reports", "inserted"));
            } else if (s.Console >= 0) {
                Cue(*GetCue(b_, bi), ch, *GetCue(c_, s.Console), *s.Cue);
            } else {
                const CueRecord& cb = *GetCue(b_, bi);
                const bool changed = !SameCue(cb, ch);
                s.Removed =
                    Decide("cue", CueSubject(ch), UserText("k7::Reports", "deleted"), changed, true, false, [&] {
                        return Texts{UserText("k7::Reports", "the cue"), UserText("k7::Reports", "changed"),
                                     UserText("k7::Reports", "deleted")};
                    }) == MergeSide::Console;
            }
        }
        // Cues the editor deleted: a cue the console changed meanwhile is a conflict.
        std::vector<bool> revive(static_cast<size_t>(c_.Snapshots.Count()), false);
        // Second pass, over base cues that here deleted. If the console also deleted one, both
        // agree. If the console kept it unchanged, here's deletion stands. If the console changed
        // it, that is a conflict, and a console win marks the console cue for revival.
        for (int bi = 0; bi < b_.Snapshots.Count(); ++bi) {
            if (ph.PartnerOfA[static_cast<size_t>(bi)] >= 0) continue;
            const int j = pc.PartnerOfA[static_cast<size_t>(bi)];
            const CueRecord& cb = *GetCue(b_, bi);
            cueB_ = bi;
            cueH_ = -1;
            cueC_ = j;
            if (j < 0) {
                out_.Changes.push_back(
                    {MergeSide::Here, "cue", CueSubject(cb), UserText("k7::Reports", "deleted"), true});
                continue;
            }
            const bool changed = !SameCue(cb, *GetCue(c_, j));
            revive[static_cast<size_t>(j)] =
                Decide("cue", CueSubject(cb), UserText("k7::Reports", "deleted"), true, changed, false,
                       [&] {
                           return Texts{UserText("k7::Reports", "the cue"), UserText("k7::Reports", "deleted"),
                                        UserText("k7::Reports", "changed")};
                       }) == MergeSide::Console &&
                changed;
        }
        // The console's insertions and moves, each after the cue it follows there.
        for (int j = 0; j < c_.Snapshots.Count(); ++j) {
            // Third pass, in console order: console insertions and revived cues are added, and
            // cues the console moved follow its order when Decide picks the console.
            const int bi = pc.PartnerOfB[static_cast<size_t>(j)];
            const CueRecord& cc = *GetCue(c_, j);
            cueB_ = bi;
            cueC_ = j;
            if (bi < 0 || revive[static_cast<size_t>(j)]) {
                cueH_ = -1;
                if (bi < 0) Note(MergeSide::Console, CueSubject(cc), UserText("k7::Reports", "inserted"));
                Slot s{CopyConsoleCue(j), -1, j};
                // Going through j in ascending order means the cue's console predecessor is
                // already in place when the cue is placed.
                Place(slots, std::move(s), j);
                continue;
            }
            // Cues the console left in place need nothing here.
            if (!pc.MovedB[static_cast<size_t>(j)]) continue;
            const auto at = std::find_if(slots.begin(), slots.end(), [&](const Slot& s) { return s.Console == j; });
            if (at == slots.end() || at->Removed) continue;
            cueH_ = at->Here;
            // Here's own move of the same cue counts as a change, so a move on both sides is a
            // conflict even when both moves end in the same place.
            const bool hereMoved = ph.MovedB[static_cast<size_t>(at->Here)];
            // Describes a position by the cue just before it in that show, or the top for index 0.
            const auto after = [&](const Show& show, int i) {
                return i > 0 ? FillArguments(UserText("k7::Reports", "after cue %1"),
                                             {CueNumberText(GetCue(show, i - 1)->Timing.Number, '.')})
                             : UserText("k7::Reports", "at the top");
            };
            if (Decide("cue", CueSubject(cc), UserText("k7::Reports", "moved"), hereMoved, true, false, [&] {
                    return Texts{after(b_, bi), after(h_, at->Here), after(c_, j)};
                }) != MergeSide::Console)
                continue;
            // Takes the slot out and reinserts it after its console predecessor.
            Slot s = std::move(*at);
            slots.erase(at);
            Place(slots, std::move(s), j);
        }

        // Rebuild. Removed cues are dropped. A removed current cue passes the current position to
        // the kept cue before it, or -1 when none precedes it, and a removed base cue pointer is
        // cleared.
        int currentAt = -1;
        for (Slot& s : slots) {
            if (s.Removed) {
                if (s.Cue.get() == r_->Snapshots.BaseCue) r_->Snapshots.BaseCue = nullptr;
                if (s.Cue.get() == current) currentAt = static_cast<int>(cues.size()) - 1;
                DropMidi(*s.Cue);
                continue;
            }
            if (s.Cue.get() == current) currentAt = static_cast<int>(cues.size());
            cues.push_back(std::move(s.Cue));
        }
        // The index is replaced only when a current cue existed. It is then capped at the new
        // count minus one (-1 for an empty list), and the top cue is kept within 0 to count-1.
        if (current) r_->Snapshots.CurrentCue = currentAt;
        r_->Snapshots.CurrentCue = std::min(r_->Snapshots.CurrentCue, r_->Snapshots.Count() - 1);
        r_->Snapshots.TopCue = std::clamp(r_->Snapshots.TopCue, 0, std::max(0, r_->Snapshots.Count() - 1));
        // Reset so that the live values step raises conflicts with no cue attached.
        cueB_ = cueH_ = cueC_ = -1;
    }

    void Note(MergeSide side, const std::string& subject, const std::string& field)
    {
        out_.Changes.push_back({side, "cue", subject, field, false});
    }

    // Puts a slot after the cue that console cue j follows there (at the top when none).
    static void Place(std::vector<Slot>& slots, Slot s, int j)
    {
        // Searches console cues j-1, j-2 and so on for the nearest one still present. With console
        // order A, B, C and B removed, C goes right after A; with none found, the slot goes to the
        // top.
        auto at = slots.begin();
        for (int k = j - 1; k >= 0; --k) {
            const auto found =
                std::find_if(slots.begin(), slots.end(), [&](const Slot& x) { return x.Console == k && !x.Removed; });
            if (found != slots.end()) {
                at = found + 1;
                break;
            }
        }
        slots.insert(at, std::move(s));
    }

    // A removed cue takes its MIDI entry with it only when it was the console's
    // copy; an entry of the editor's cue stays as deleting a cue leaves it.
    void DropMidi(CueRecord& cue) { cue.Midi = nullptr; }

    void Cue(const CueRecord& cb, const CueRecord& ch, const CueRecord& cc, CueRecord& r)
    {
        // Named by the number both sides knew.
        const std::string subject = CueSubject(cb);
        // Timing is merged in byte form. t starts as here's bytes, is passed both as here's side
        // and as the output, and receives console parts only over their own ranges before it
        // becomes the merged timing.
        const auto timing = [](const CueRecord& c) { return c.Timing.ToBytes(); };
        auto t = timing(ch);
        // Uses the merged frame rate set by Console, so times show in the rate the merged show
        // will have.
        const uint8_t fps = r_->FramesPerSecond;
        const auto time = [fps](ByteSpan b) { return TimecodeToText(static_cast<Timecode>(U32(b, 0)), fps, false); };
        Record("cue", subject, "", timing(cb), t, timing(cc), t,
               {{0, 1, K7_TEXT_NOOP("k7::Reports", "use step time"), NumberText},
                {1, 1, K7_TEXT_NOOP("k7::Reports", "machine control"), NumberText},
                {3, 1, K7_TEXT_NOOP("k7::Reports", "row height"), NumberText},
                {4, 4, K7_TEXT_NOOP("k7::Reports", "step duration"), time},
                {8, 4, K7_TEXT_NOOP("k7::Reports", "Play From"), time},
                {12, 4, K7_TEXT_NOOP("k7::Reports", "Play To"), time},
                {16, 4, K7_TEXT_NOOP("k7::Reports", "number"), CueNumberField},
                {20, 4, K7_TEXT_NOOP("k7::Reports", "text colour"), ColourField},
                {24, 4, K7_TEXT_NOOP("k7::Reports", "background colour"), ColourField},
                {28, 4, K7_TEXT_NOOP("k7::Reports", "Locate To"), time}});
        r.Timing = CueTiming::FromBytes(t);

        const auto events = [](const Show& show, const CueRecord& c) {
            return c.Midi ? Join(MidiEventTexts(show, c), "; ") : UserText("k7::Reports", "none");
        };
        const std::string mb = MidiContent(cb), mh = MidiContent(ch), mc = MidiContent(cc);
        // MIDI entries are compared by MidiContent but shown as their events; a console win goes
        // through TakeMidi.
        if (Decide("cue", subject, UserText("k7::Reports", "MIDI"), mh != mb, mc != mb, mh == mc, [&] {
                return Texts{events(b_, cb), events(h_, ch), events(c_, cc)};
            }) == MergeSide::Console)
            TakeMidi(r, cc);
        // The name is merged after MIDI, so a console name also reaches an entry that TakeMidi has
        // just attached.
        if (Value("cue", subject, UserText("k7::Reports", "name"), cb.Name, ch.Name, cc.Name, Quoted)) {
            r.Name = cc.Name;
            if (r.Midi) r.Midi->Name = r.Name;
        }
        if (Value("cue", subject, UserText("k7::Reports", "notes"), cb.Notes, ch.Notes, cc.Notes, Quoted))
            r.Notes = cc.Notes;
        if (Value("cue", subject, UserText("k7::Reports", "crossfade"), cb.Crossfade, ch.Crossfade, cc.Crossfade,
                  [fps](uint16_t frames) { return CrossfadeTimecodeText(frames, fps); }))
            r.Crossfade = cc.Crossfade;
        // Each recall scope set is a field of ScopeSetSize bytes. Set 15 is shown as the control
        // groups scope, and the others are numbered from 1.
        for (int s = 0; s < ScopeSetCount; ++s) {
            const size_t at = static_cast<size_t>(s) * ScopeSetSize;
            const auto part = [&](const CueRecord& c) { return ByteSpan(c.Scope).subspan(at, ScopeSetSize); };
            const std::string label =
                s == 15 ? UserText("k7::Reports", "recall scope of control groups")
                        : FillArguments(UserText("k7::Reports", "recall scope %1"), {std::to_string(s + 1)});
            const auto same = [&](const CueRecord& x, const CueRecord& y) {
                return std::ranges::equal(part(x), part(y));
            };
            if (Decide("cue", subject, label, !same(ch, cb), !same(cc, cb), same(ch, cc), [&] {
                    return Texts{ScopeItemsText(cb, s + 1), ScopeItemsText(ch, s + 1), ScopeItemsText(cc, s + 1)};
                }) == MergeSide::Console)
                std::copy(part(cc).begin(), part(cc).end(), r.Scope.begin() + static_cast<ptrdiff_t>(at));
        }
        if (Value("cue", subject, UserText("k7::Reports", "input scope"), cb.InputScope, ch.InputScope, cc.InputScope,
                  [](const std::array<uint8_t, 32>& v) { return NumberText(v); }))
            r.InputScope = cc.InputScope;
        if (Value("cue", subject, UserText("k7::Reports", "input scope inverted"), cb.InvertInputScope,
                  ch.InvertInputScope, cc.InvertInputScope, [](uint8_t v) { return OnOff(v != 0); }))
            r.InvertInputScope = cc.InvertInputScope;
        // Each named flag bit is its own field, and a console win replaces only that bit.
        for (auto [bit, name] : CueFlagNames)
            if (Value("cue", subject,
                      FillArguments(UserText("k7::Reports", "flag %1"), {UserText("k7::Reports", name)}),
                      (cb.Flags & bit) != 0, (ch.Flags & bit) != 0, (cc.Flags & bit) != 0, OnOff))
                r.Flags = static_cast<uint16_t>((r.Flags & ~bit) | (cc.Flags & bit));
        // Each of the 32 relays is one field that combines its on and pulse bits, shown as off,
        // Pulse or ON. A console win copies both bits of that relay only.
        for (int k = 0; k < 32; ++k) {
            const uint32_t bit = 1u << k;
            const auto relay = [&](const CueRecord& c) {
                return std::pair{(c.RelayOn & bit) != 0, (c.RelayPulse & bit) != 0};
            };
            if (Value("cue", subject, FillArguments(UserText("k7::Reports", "relay %1"), {std::to_string(k + 1)}),
                      relay(cb), relay(ch), relay(cc), [](std::pair<bool, bool> v) {
                          return !v.first   ? UserText("k7::Reports", "off")
                                 : v.second ? UserText("k7::Reports", "Pulse")
                                            : UserText("k7::Reports", "ON");
                      })) {
                r.RelayOn = (r.RelayOn & ~bit) | (cc.RelayOn & bit);
                r.RelayPulse = (r.RelayPulse & ~bit) | (cc.RelayPulse & bit);
            }
        }
        // Reserved blocks have no parts, so each differing byte is its own field. The label joins
        // the block prefix with "byte N", which is why each prefix ends in a space.
        Record("cue", subject, UserText("k7::Reports", "reserved block of 130 bytes "), cb.Reserved130, ch.Reserved130,
               cc.Reserved130, r.Reserved130, {});
        Record("cue", subject, UserText("k7::Reports", "reserved block of 16 bytes "), cb.Reserved16, ch.Reserved16,
               cc.Reserved16, r.Reserved16, {});
        Record("cue", subject, UserText("k7::Reports", "reserved block of 300 bytes "), cb.Reserved300, ch.Reserved300,
               cc.Reserved300, r.Reserved300, {});
        // The base cue index lets Values name parameters from the base show.
        Values("cue", subject, cb, ch, cc, r, cueB_);
        Channels(subject, cb, ch, cc, r);
    }

    // Makes the merged cue's MIDI match the console's. With no console entry, the merged entry is
    // erased from the list and the pointer cleared. With both present, header, data and second
    // text are overwritten in place. Otherwise a copy is appended and linked. Whenever an entry
    // remains, its name follows the cue name.
    void TakeMidi(CueRecord& r, const CueRecord& cc)
    {
        auto& entries = r_->MIDIList.Entries;
        if (!cc.Midi) {
            const auto at =
                std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.get() == r.Midi; });
            if (at != entries.end()) entries.erase(at);
            r.Midi = nullptr;
        } else if (r.Midi) {
            r.Midi->Header = cc.Midi->Header;
            r.Midi->Data = cc.Midi->Data;
            r.Midi->SecondText = cc.Midi->SecondText;
        } else {
            entries.push_back(std::make_unique<MIDIEntry>(*cc.Midi));
            r.Midi = entries.back().get();
        }
        if (r.Midi) r.Midi->Name = r.Name;
    }

    // The values of a snapshot, position by position when all three walk the same
    // maps; otherwise the header, values and sign bits are one field.
    void Values(const std::string& section, const std::string& subject, const CueRecord& cb, const CueRecord& ch,
                const CueRecord& cc, CueRecord& r, int baseIndex)
    {
        // The layout is kind, map id, map count and the value and sign-bit counts. Values can be
        // paired by position only when all five match on all three sides.
        const auto layout = [](const CueRecord& c) {
            return std::tuple{c.Header.Kind, c.Header.MapId, c.Header.MapCount, c.Values.size(), c.SignBits.size()};
        };
        if (layout(cb) != layout(ch) || layout(cb) != layout(cc)) {
            // The whole-layout form skips the first four header bytes, the time stamp, so a new
            // time stamp alone does not make the values differ.
            const auto all = [](const CueRecord& c) {
                const auto header = c.Header.ToBytes();
                std::string out(header.begin() + 4, header.end());
                out.append(c.Values.begin(), c.Values.end());
                out.append(c.SignBits.begin(), c.SignBits.end());
                return out;
            };
            if (Value(section, subject, UserText("k7::Reports", "values"), all(cb), all(ch), all(cc),
                      [](const std::string& s) {
                          return FillArguments(UserText("k7::Reports", "%1 bytes"), {std::to_string(s.size())});
                      })) {
                r.Header = cc.Header;
                r.Values = Bytes(cc.Values);
                r.SignBits = cc.SignBits;
            }
            return;
        }
        const auto hb = cb.Header.ToBytes(), hh = ch.Header.ToBytes(), hc = cc.Header.ToBytes();
        auto hr = r.Header.ToBytes();
        // With the same layout, the header is merged by its parts, the time stamp included.
        Record(section, subject, "", hb, hh, hc, hr, HeaderParts());
        r.Header = SnapshotHeader::FromBytes(hr);

        const ValueArray &vb = cb.Values, &vh = ch.Values, &vc = cc.Values;
        const size_t n = vb.size();
        // Sign bits count as part of the values for these whole-side checks.
        const bool hereSame = vh == vb && ch.SignBits == cb.SignBits;
        const bool consoleSame = vc == vb && cc.SignBits == cb.SignBits;
        // The console left the values alone, so here's stay; they are reported when here changed
        // them.
        if (consoleSame || (hereSame && consoleSame)) {
            if (!hereSame) ChangedValues(section, subject, MergeSide::Here);
            return;
        }
        // Only the console changed the values, so its values and sign bits are taken whole.
        if (hereSame) {
            ChangedValues(section, subject, MergeSide::Console);
            r.Values = Bytes(vc);
            r.SignBits = cc.SignBits;
            return;
        }
        std::vector<ParameterKey> keys;
        // The base cue decides whether sign bits apply to every side.
        const bool relative = cb.Relative();
        for (size_t p = 0; p < n; ++p) {
            const int at = static_cast<int>(p);
            const auto value = [&](const CueRecord& c) { return std::pair{c.Values[p], relative && c.SignBit(at)}; };
            const auto b = value(cb), h = value(ch), c = value(cc);
            if (b == h && b == c) continue;
            // Parameter keys are fetched only once a position differs, from the base show at
            // baseIndex.
            if (keys.empty()) keys = SnapshotKeys(b_, baseIndex);
            // Positions past the key list get key 0, are named by 1-based position and are shown
            // as plain numbers; position 4 gives "value at 5".
            const ParameterKey key = p < keys.size() ? keys[p] : 0;
            const std::string field =
                p < keys.size() ? FillArguments(UserText("k7::Reports", "value %1"), {NameParameter(b_, key).Text()})
                                : FillArguments(UserText("k7::Reports", "value at %1"), {std::to_string(p + 1)});
            if (Value(section, subject, field, b, h, c, [&](std::pair<uint8_t, bool> v) {
                    return key ? StoredValueText(key, v.first, relative, v.second) : std::to_string(v.first);
                })) {
                // A console win writes the byte and, for relative snapshots, the sign bit at that
                // position.
                r.Values[p] = c.first;
                if (relative) r.SetSignBit(at, c.second);
            }
        }
    }

    void ChangedValues(const std::string& section, const std::string& subject, MergeSide side)
    {
        out_.Changes.push_back({side, section, subject, UserText("k7::Reports", "values"), false});
    }

    void Channels(const std::string& subject, const CueRecord& cb, const CueRecord& ch, const CueRecord& cc,
                  CueRecord& r)
    {
        // Two lists are equal when they hold records with the same data, in the same order and
        // count.
        const auto same = [](const tSnapChannelList& x, const tSnapChannelList& y) {
            return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                              [](const CueChannelRecord& p, const CueChannelRecord& q) { return p.Data == q.Data; });
        };
        const bool hereSame = same(ch.Channels, cb.Channels);
        const bool consoleSame = same(cc.Channels, cb.Channels);
        if (consoleSame) {
            if (!hereSame)
                out_.Changes.push_back(
                    {MergeSide::Here, "cue", subject, UserText("k7::Reports", "channel records"), false});
            return;
        }
        if (hereSame) {
            out_.Changes.push_back(
                {MergeSide::Console, "cue", subject, UserText("k7::Reports", "channel records"), false});
            r.Channels = cc.Channels;
            return;
        }
        // Both sides changed the list, so each channel id found on any side, in sorted order, is
        // decided on its own.
        std::set<ChannelId> ids;
        for (const CueRecord* c : {&cb, &ch, &cc})
            for (const CueChannelRecord& rec : c->Channels) ids.insert(rec.Id());
        for (ChannelId id : ids) {
            const CueChannelRecord *rb = cb.Channels.Find(id), *rh = ch.Channels.Find(id), *rc = cc.Channels.Find(id);
            const std::string prefix = FillArguments(UserText("k7::Reports", "channel %1 "), {ChannelIdText(id)});
            if (rb && rh && rc) {
                CueChannelRecord* rr = r.Channels.Find(id);
                // Record returns true only when lengths differ and the console wins. The whole
                // console record is then copied, since Record could not copy by parts.
                if (Record("cue", subject, prefix, rb->Data, rh->Data, rc->Data, rr->Data, CueChannelParts()))
                    *rr = *rc;
                continue;
            }
            // A channel missing on some side is one present-or-none field, with an empty byte
            // string standing for absence.
            const auto content = [](const CueChannelRecord* x) { return x ? x->Data : Bytes{}; };
            if (!Value("cue", subject, prefix + UserText("k7::Reports", "record"), content(rb), content(rh),
                       content(rc), [](const Bytes& b) {
                           return b.empty() ? UserText("k7::Reports", "none") : UserText("k7::Reports", "present");
                       }))
                continue;
            auto& list = r.Channels;
            const auto at =
                std::find_if(list.begin(), list.end(), [&](const CueChannelRecord& x) { return x.Id() == id; });
            if (!rc) {
                if (at != list.end()) list.erase(at);
            } else if (at != list.end()) {
                *at = *rc;
            } else {
                // A channel the console added goes to the end of the merged list.
                list.push_back(*rc);
            }
        }
    }

    void LiveValues()
    {
        // Index -1 asks for the live values record; if any of the four shows lacks one, nothing is
        // merged.
        const CueRecord *lb = GetCue(b_, -1), *lh = GetCue(h_, -1), *lc = GetCue(c_, -1);
        CueRecord* lr = GetCue(*r_, -1);
        if (!lb || !lh || !lc || !lr) return;
        if (Value("live values", UserText("k7::Reports", "Live values"), UserText("k7::Reports", "name"), lb->Name,
                  lh->Name, lc->Name, Quoted))
            lr->Name = lc->Name;
        // Passes -1 as the base index so parameters are named for the live values.
        Values("live values", UserText("k7::Reports", "Live values"), *lb, *lh, *lc, *lr, -1);
    }

    const Show& b_;
    const Show& h_;
    const Show& c_;
    const MergeOptions& options_;
    bool presets_;
    MergeResult& out_;
    // Points at the show owned by out_.Merged; Run sets it.
    Show* r_ = nullptr;
    int cueB_ = -1, cueH_ = -1, cueC_ = -1; // the cue being merged, for its conflicts
};

} // namespace

// Two shows share a structure when the console signature matches, the groups match in count and
// type, each group holds the same channel ids in any order, and the cue maps are the same. Channel
// order is left out because Console merges it as a field.
bool SameConsoleStructure(const Show& a, const Show& b)
{
    const tConsole &x = a.Console, &y = b.Console;
    if (!std::ranges::equal(x.StructureSignature(), y.StructureSignature())) return false;
    if (x.Groups.size() != y.Groups.size()) return false;
    for (size_t g = 0; g < x.Groups.size(); ++g) {
        if (x.Groups[g].Type != y.Groups[g].Type) return false;
        const auto ids = [](const tGroup& group) {
            std::vector<ChannelId> out;
            for (const ChannelEntry& e : group.Entries) out.push_back(e.Id());
            std::sort(out.begin(), out.end());
            return out;
        };
        if (ids(x.Groups[g]) != ids(y.Groups[g])) return false;
    }
    return SameMaps(a.CueMaps, b.CueMaps);
}

// The result holds either a refusal or a merged show together with its changes and conflicts.
MergeResult MergeShows(const Show& base, const Show& here, const Show& console, const MergeOptions& options,
                       bool presets)
{
    MergeResult result;
    Merger(base, here, console, options, presets, result).Run();
    return result;
}

// Moves the merged show's parts into an existing show, then rebuilds its key lists from the new
// content.
void TakeMergedShow(Show& show, Show&& merged)
{
    show.SessionName = std::move(merged.SessionName);
    show.Console = std::move(merged.Console);
    show.CueMaps = std::move(merged.CueMaps);
    show.Snapshots = std::move(merged.Snapshots);
    show.MIDIList = std::move(merged.MIDIList);
    show.PresetMaps = std::move(merged.PresetMaps);
    show.Presets = std::move(merged.Presets);
    // These tables are assigned from a named variable, so they are copied rather than moved.
    show.ChannelSets = merged.ChannelSets;
    show.MidiChannelNames = merged.MidiChannelNames;
    show.BankNames = merged.BankNames;
    show.FramesPerSecond = merged.FramesPerSecond;
    BuildKeyLists(show);
}

// Returns an untranslated word; any side other than Console reads "here".
const char* MergeSideText(MergeSide side) { return side == MergeSide::Console ? "console" : "here"; }

// Builds one line from the translated pattern: subject, field, then here's and the console's
// texts.
std::string MergeConflict::Text() const
{
    return FillArguments(UserText("k7::Reports", "%1 %2: here %3, console %4"), {Subject, Field, Here, Console});
}

// One conflict per line, each ending in a newline; an empty list gives an empty string.
std::string ConflictsText(const std::vector<MergeConflict>& conflicts)
{
    std::string out;
    for (const MergeConflict& c : conflicts) out += c.Text() + "\n";
    return out;
}

} // namespace k7
