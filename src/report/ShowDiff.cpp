/*
 * Compares two shows and produces an ordered list of DiffItems, each naming a section, a subject
 * and what changed. Differ holds both shows, the options and the output, and Run fills them in a
 * fixed order. Run first pairs the cues with MatchCues, and later steps rely on that pairing, for
 * example to tell whether two current-cue indexes mean the same cue. Stored records go through
 * Record, which reports the named fields whose text differs, then the record length, then the
 * remaining differing bytes as hex. Cues are reported in the second show's order, with deleted
 * cues placed where they stood. DiffText renders the items as one line each.
 */
#include "report/ShowDiff.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "report/CueMatch.h"
#include "report/CueText.h"
#include "report/ParameterNames.h"
#include "util/Text8.h"
#include "util/UserText.h"

namespace k7 {

namespace {

using ByteSpan = std::span<const uint8_t>;

// Converts the 8-bit text to UTF-8 and quotes it, so an empty name still shows as a pair of quotes
// and can be told apart from "none".
std::string Quoted(std::string_view latin1) { return "\"" + Latin1ToUtf8(latin1) + "\""; }

// Little-endian: bytes 0x34 0x12 give 0x1234. The caller must make sure at+1 lies inside the span.
uint32_t U16(ByteSpan b, size_t at) { return static_cast<uint32_t>(b[at] | b[at + 1] << 8); }
uint32_t U32(ByteSpan b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }
// Reads the first two bytes as a signed value, so FF FF reads "-1".
std::string S16Text(ByteSpan b) { return std::to_string(static_cast<int16_t>(U16(b, 0))); }
std::string ByteText(ByteSpan b) { return std::to_string(b[0]); }
// A NUL-terminated name field.
std::string NulName(ByteSpan b)
{
    // Takes the name up to the first NUL, or the whole field when there is none.
    const auto end = std::find(b.begin(), b.end(), uint8_t{0});
    return Quoted(std::string(b.begin(), end));
}

// "1-5, 8" for the numbers 1, 2, 3, 4, 5, 8; "none" for none.
std::string RangesText(const std::vector<int>& numbers)
{
    // Expects the numbers in ascending order. For 1, 2, 3, 4, 5, 8, the first run ends at index 4
    // and gives "1-5", then k moves to 5 and gives "8".
    if (numbers.empty()) return UserText("k7::Reports", "none");
    std::vector<std::string> parts;
    for (size_t k = 0; k < numbers.size();) {
        size_t end = k;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) ++end;
        parts.push_back(end == k ? std::to_string(numbers[k])
                                 : std::to_string(numbers[k]) + "-" + std::to_string(numbers[end]));
        k = end + 1;
    }
    return Join(parts, ", ");
}

std::string MaskText(uint32_t mask)
{
    std::vector<int> bits;
    // Bit b is reported as number b+1, so mask 0b1011 reads "1-2, 4".
    for (int b = 0; b < 32; ++b)
        if (mask & (1u << b)) bits.push_back(b + 1);
    return RangesText(bits);
}

std::string OnOff(bool on) { return on ? UserText("k7::Reports", "on") : UserText("k7::Reports", "off"); }

// A count where on/off is expected: "on (3)".
std::string OnNumber(int v) { return FillArguments(UserText("k7::Reports", "on (%1)"), {std::to_string(v)}); }

// "flag input names".
std::string FlagLabel(const char* name)
{
    return FillArguments(UserText("k7::Reports", "flag %1"), {UserText("k7::Reports", name)});
}

std::string HexBytes(ByteSpan b, const std::vector<int>& offsets)
{
    std::vector<std::string> parts;
    for (int at : offsets) {
        // Four characters hold two hex digits or "--" plus the NUL. An offset past the span reads
        // "--".
        char hex[4];
        if (static_cast<size_t>(at) < b.size())
            std::snprintf(hex, sizeof hex, "%02X", b[static_cast<size_t>(at)]);
        else
            std::snprintf(hex, sizeof hex, "--");
        parts.emplace_back(hex);
    }
    return Join(parts, " ");
}

// The packed file date and time: "2024-05-01 12:30:08".
std::string TimeStampText(uint32_t t)
{
    // The packed date and time: bits 25 and up are the year after 1980, then 4 bits of month, 5 of
    // day, 5 of hour and 6 of minute. The low 5 bits count seconds in two-second steps, so 15
    // reads 30.
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (t >> 25), (t >> 21) & 15, (t >> 16) & 31,
                  (t >> 11) & 31, (t >> 5) & 63, (t & 31) * 2);
    return text;
}

std::string RelayState(const CueRecord& c, int relay)
{
    // Relay r is bit r-1 of both masks. An off relay whose pulse bit is still set reads "off
    // (Pulse kept)", so that a change to a setting the relay keeps shows up.
    const uint32_t bit = 1u << (relay - 1);
    if (!(c.RelayOn & bit))
        return (c.RelayPulse & bit) ? UserText("k7::Reports", "off (Pulse kept)") : UserText("k7::Reports", "off");
    return (c.RelayPulse & bit) ? UserText("k7::Reports", "Pulse") : UserText("k7::Reports", "ON");
}

std::string ChannelTypeText(uint8_t type)
{
    if (type == 1) return UserText("k7::Reports", "inputs");
    if (type == 8) return UserText("k7::Reports", "control groups");
    return FillArguments(UserText("k7::Reports", "type %1"), {std::to_string(type)});
}

std::string CueKindText(uint8_t kind)
{
    if (kind == KindAbsolute) return UserText("k7::Reports", "absolute");
    if (kind == KindRelative) return UserText("k7::Reports", "relative");
    return FillArguments(UserText("k7::Reports", "kind %1"), {std::to_string(kind)});
}

// A named field of a stored record: where it is and how it reads. Width 0
// reaches to the end of the record.
struct NamedBytes {
    // Offset and Width are counted in bytes from the start of the record.
    size_t Offset;
    size_t Width;
    std::string Label;
    // Turns the bytes of the field (only those, starting at its offset) into text. Two records
    // compare equal for this field when the texts are equal.
    std::function<std::string(ByteSpan)> Text;
};

// Holds both shows, the options, the output and the cue pairing for one comparison. Each section
// method appends items to out_ as it goes, so the order of the calls in Run is the order of the
// report.
class Differ {
public:
    Differ(const Show& a, const Show& b, CompareOptions options, ShowDiff& out)
        : a_(a), b_(b), options_(options), out_(out)
    {}

    void Run()
    {
        // The pairing must exist before Session, which compares the current cues through SameCue.
        pairing_ = MatchCues(a_, b_);
        // Computed once, because Identical needs it for every paired cue.
        sameCueMaps_ = SameMapSlots(a_.CueMaps, b_.CueMaps);
        Session();
        Console();
        Banks();
        Sets();
        if (options_.Presets) Aliases();
        if (options_.Presets) Presets();
        MidiChannelNames();
        Maps("cue map", UserText("k7::Reports", "Cue map %1"), a_.CueMaps, b_.CueMaps);
        Cues();
        LiveValues();
        MidiList();
        if (options_.Presets)
            Maps("preset map", UserText("k7::Reports", "Preset map %1"), a_.PresetMaps, b_.PresetMaps);
    }

private:
    // Items keep the order in which they were added. Nothing is sorted afterwards.
    void Add(DiffItem item) { out_.Items.push_back(std::move(item)); }

    void Field(const std::string& section, const std::string& subject, const std::string& field, std::string old,
               std::string now, int cueA = -1, int cueB = -1)
    {
        // Compares the texts, not the raw data, so two values that read the same produce no item.
        // The cue indexes default to -1 for items that belong to no cue.
        if (old != now) Add({section, subject, DiffKind::Changed, field, std::move(old), std::move(now), cueA, cueB});
    }

    // Compares a stored record field by field, then whatever differs outside
    // the fields that were reported, as bytes.
    void Record(const std::string& section, const std::string& subject, const std::string& record, ByteSpan a,
                ByteSpan b, const std::vector<NamedBytes>& fields, int cueA = -1, int cueB = -1, size_t from = 0)
    {
        // Bytes before `from` are never marked, so a caller can leave out a prefix such as a
        // stored length. A byte that only one record has counts as differing.
        const size_t size = std::max(a.size(), b.size());
        std::vector<bool> differs(size);
        bool any = false;
        for (size_t k = from; k < size; ++k) {
            differs[k] = k >= a.size() || k >= b.size() || a[k] != b[k];
            any = any || differs[k];
        }
        if (!any) return;
        // A record that differs in nothing returns before any text is built, which keeps identical
        // records cheap.
        bool toTheEnd = false; // a field to the end reported: it tells the length too
        for (const NamedBytes& f : fields) {
            // A width-0 field reaches to the end of the longer record, and a fixed field is
            // clipped to that length.
            const size_t end = f.Width == 0 ? size : std::min(size, f.Offset + f.Width);
            // A field whose bytes are all equal is skipped without building its text.
            if (f.Offset >= end ||
                std::none_of(differs.begin() + static_cast<ptrdiff_t>(f.Offset),
                             differs.begin() + static_cast<ptrdiff_t>(end), [](bool d) { return d; }))
                continue;
            // A fixed field that does not fit in the shorter record gets an empty span and reads
            // "none". A to-the-end field gets whatever tail there is, possibly empty, and reads
            // through its own Text.
            const auto part = [&](ByteSpan r) {
                if (f.Width == 0) return r.subspan(std::min(f.Offset, r.size()));
                if (f.Offset + f.Width > r.size()) return ByteSpan{};
                return r.subspan(f.Offset, f.Width);
            };
            const ByteSpan pa = part(a), pb = part(b);
            std::string ta = (f.Width != 0 && pa.empty()) ? UserText("k7::Reports", "none") : f.Text(pa);
            std::string tb = (f.Width != 0 && pb.empty()) ? UserText("k7::Reports", "none") : f.Text(pb);
            // When the texts match, the bytes stay marked and are reported as bytes further on.
            // For example, hold bytes 1 and 2 both read "on" but still show as a byte difference.
            if (ta == tb) continue;
            Field(section, subject, f.Label, std::move(ta), std::move(tb), cueA, cueB);
            toTheEnd = toTheEnd || f.Width == 0;
            // Bytes that a field has already reported are unmarked, so they are not told a second
            // time as bytes.
            std::fill(differs.begin() + static_cast<ptrdiff_t>(f.Offset), differs.begin() + static_cast<ptrdiff_t>(end),
                      false);
        }
        // The length is reported only when no to-the-end field has already shown it, because such
        // a field's text already differs in length.
        if (a.size() != b.size() && !toTheEnd)
            Field(section, subject, FillArguments(UserText("k7::Reports", "%1 length"), {record}),
                  std::to_string(a.size()), std::to_string(b.size()), cueA, cueB);
        // Bytes past the shorter record are told by the length.
        std::vector<int> rest;
        // Only offsets inside both records are listed; bytes beyond the shorter record are covered
        // by the length item.
        for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
            if (differs[k]) rest.push_back(static_cast<int>(k));
        if (!rest.empty()) {
            // Old and New hold the hex of just the listed bytes, and Offsets holds them as ranges
            // such as "3-4, 9".
            DiffItem item{section, subject, DiffKind::Bytes, record, HexBytes(a, rest), HexBytes(b, rest), cueA, cueB};
            item.Offsets = RangesText(rest);
            Add(std::move(item));
        }
    }

    void RawBytes(const std::string& section, const std::string& subject, const std::string& record, ByteSpan a,
                  ByteSpan b, int cueA = -1, int cueB = -1)
    {
        // A record with no named fields: every difference is reported as its length or as bytes.
        Record(section, subject, record, a, b, {}, cueA, cueB);
    }

    // ---- session, layout and tables ----

    std::string CueAt(const Show& show, int i) const
    {
        // A negative index reads "none". An index with no cue reads as a one-based position, so
        // index 4 reads "position 5 (no cue)".
        const CueRecord* c = i >= 0 ? GetCue(show, i) : nullptr;
        if (!c)
            return i < 0 ? UserText("k7::Reports", "none")
                         : FillArguments(UserText("k7::Reports", "position %1 (no cue)"), {std::to_string(i + 1)});
        return FillArguments(UserText("k7::Reports", "cue %1"), {CueNumberText(c->Timing.Number, '.')});
    }

    // Whether cue index i of the first show and j of the second are the same cue
    // (paired), or both none (the same index outside the list).
    bool SameCue(int i, int j) const
    {
        const auto& partners = pairing_.PartnerOfA;
        // Indexes outside the pairing, such as -1, only match themselves.
        if (i >= 0 && static_cast<size_t>(i) < partners.size()) return partners[static_cast<size_t>(i)] == j;
        return i == j;
    }

    void Session()
    {
        Field("session", UserText("k7::Reports", "Session"), UserText("k7::Reports", "name"), Quoted(a_.SessionName),
              Quoted(b_.SessionName));
        // The current cue is compared through the pairing, so the same cue renumbered or moved is
        // not reported as a change.
        if (!SameCue(a_.Snapshots.CurrentCue, b_.Snapshots.CurrentCue))
            Add({"session", UserText("k7::Reports", "Session"), DiffKind::Changed,
                 UserText("k7::Reports", "current cue"), CueAt(a_, a_.Snapshots.CurrentCue),
                 CueAt(b_, b_.Snapshots.CurrentCue)});
        // TopCue is zero-based, so both sides are shown one-based.
        Field("session", UserText("k7::Reports", "Session"), UserText("k7::Reports", "first cue shown"),
              std::to_string(a_.Snapshots.TopCue + 1), std::to_string(b_.Snapshots.TopCue + 1));
    }

    static std::vector<NamedBytes> ChannelRecordFields()
    {
        // The named fields of a layout channel record, each by byte offset and width. The width
        // byte is shown as the output count that ChannelWidth gives for it.
        return {
            {2, 1, UserText("k7::Reports", "number"), ByteText},
            {4, 1, UserText("k7::Reports", "position byte"), ByteText},
            {7, 1, UserText("k7::Reports", "kind"), ByteText},
            {8, 1, UserText("k7::Reports", "width"),
             [](ByteSpan b) {
                 return FillArguments(UserText("k7::Reports", "%1 outputs"), {std::to_string(ChannelWidth(b[0]))});
             }},
            {9, 2, UserText("k7::Reports", "attribute 16"), S16Text},
            {11, 2, UserText("k7::Reports", "attribute 249"), S16Text},
            {13, 2, UserText("k7::Reports", "attribute 246"), S16Text},
            {15, 2, UserText("k7::Reports", "attribute 251"), S16Text},
            {17, 1, UserText("k7::Reports", "hold"), [](ByteSpan b) { return OnOff(b[0] != 0); }},
            {22, 4, UserText("k7::Reports", "sets"), [](ByteSpan b) { return MaskText(U32(b, 0)); }},
            {ChannelRecord::NameOffset, ChannelRecord::NameField, UserText("k7::Reports", "name"), NulName},
            {58, 1, UserText("k7::Reports", "attribute 254"), ByteText},
            {76, 4, UserText("k7::Reports", "control groups"), [](ByteSpan b) { return ControlGroupsText(U32(b, 0)); }},
        };
    }

    static std::map<ChannelId, std::pair<const ChannelEntry*, int>> Entries(const Show& show)
    {
        // Maps each channel id to its entry and its one-based position inside its group. If an id
        // appears twice, emplace keeps the first.
        std::map<ChannelId, std::pair<const ChannelEntry*, int>> out;
        for (const tGroup& g : show.Console.Groups)
            for (size_t k = 0; k < g.Entries.size(); ++k)
                out.emplace(g.Entries[k].Id(), std::pair{&g.Entries[k], static_cast<int>(k) + 1});
        return out;
    }

    void Console()
    {
        // Only two fields of the console record are named; any other difference is shown as bytes.
        Record("console", UserText("k7::Reports", "Console"), UserText("k7::Reports", "console record"),
               a_.Console.ConsoleRecord, b_.Console.ConsoleRecord,
               {{0, 1, UserText("k7::Reports", "first output width"),
                 [](ByteSpan b) {
                     return FillArguments(UserText("k7::Reports", "%1 outputs"), {std::to_string(ChannelWidth(b[0]))});
                 }},
                {26, 1, UserText("k7::Reports", "frame rate"), [](ByteSpan b) {
                     // FramesForRateCode returns 0 for a code it does not know, and then the raw
                     // code is shown instead.
                     const int fps = FramesForRateCode(b[0]);
                     return fps ? FillArguments(UserText("k7::Reports", "%1 frames per second"), {std::to_string(fps)})
                                : FillArguments(UserText("k7::Reports", "code %1"), {std::to_string(b[0])});
                 }}});
        const auto types = [](const Show& s) {
            std::vector<std::string> t;
            for (const tGroup& g : s.Console.Groups) t.push_back(ChannelTypeText(g.Type));
            return Join(t, ", ");
        };
        Field("console", UserText("k7::Reports", "Console"), UserText("k7::Reports", "channel groups"), types(a_),
              types(b_));

        // The union of both shows' ids, in id order. A channel that exists on one side only is
        // labelled from the show that has it.
        const auto inA = Entries(a_), inB = Entries(b_);
        std::set<ChannelId> ids;
        for (const auto& [id, e] : inA) ids.insert(id);
        for (const auto& [id, e] : inB) ids.insert(id);
        for (ChannelId id : ids) {
            const auto ea = inA.find(id), eb = inB.find(id);
            if (eb == inB.end()) {
                Add({"channel", ChannelLabel(a_, id), DiffKind::Deleted, {}, {}, {}});
            } else if (ea == inA.end()) {
                Add({"channel", ChannelLabel(b_, id), DiffKind::Inserted, {}, {}, {}});
            } else {
                const ChannelEntry& x = *ea->second.first;
                const ChannelEntry& y = *eb->second.first;
                // The subject is the bare channel id, so a renamed channel keeps one subject, and
                // the name change is reported as its name field.
                const std::string subject = ChannelIdText(id);
                Field("channel", subject, UserText("k7::Reports", "position"), std::to_string(ea->second.second),
                      std::to_string(eb->second.second));
                Record("channel", subject, UserText("k7::Reports", "console layout record"), x.Record.Bytes,
                       y.Record.Bytes, ChannelRecordFields());
                Field("channel", subject, UserText("k7::Reports", "extra text"), Quoted(x.ExtraText),
                      Quoted(y.ExtraText));
                Field("channel", subject, UserText("k7::Reports", "attribute-248 list"), ListText(x.Values),
                      ListText(y.Values));
            }
        }
    }

    static std::string ListText(const std::vector<uint16_t>& list)
    {
        // Formats as "[1, 2]", the same form RecallFields uses in ParameterNames.
        std::vector<std::string> parts;
        for (uint16_t v : list) parts.push_back(std::to_string(v));
        return "[" + Join(parts, ", ") + "]";
    }

    // A table of fixed-size entries kept as one stored block, entry by entry.
    template <size_t N>
    void Table(const std::string& section, const std::string& prefix, const std::string& record,
               const std::array<uint8_t, N>& a, const std::array<uint8_t, N>& b, size_t entrySize,
               const std::vector<NamedBytes>& fields)
    {
        // One Record per entry, with a one-based subject such as "Bank 3". Each entry is compared
        // on its own, so a change in one entry names only that entry.
        for (size_t k = 0; k * entrySize < N; ++k)
            Record(section, FillArguments(prefix, {std::to_string(k + 1)}), record,
                   ByteSpan(a).subspan(k * entrySize, entrySize), ByteSpan(b).subspan(k * entrySize, entrySize),
                   fields);
    }

    void Banks()
    {
        Table("bank", UserText("k7::Reports", "Bank %1"), UserText("k7::Reports", "bank name entry"),
              a_.BankNames.Bytes, b_.BankNames.Bytes, BankNameTable::EntrySize,
              {{0, BankNameTable::EntrySize, UserText("k7::Reports", "name"),
                [](ByteSpan b) { return Quoted(FieldText(b, 8)); }}});
    }

    void Sets()
    {
        Table("set", UserText("k7::Reports", "Set %1"), UserText("k7::Reports", "set entry"), a_.ChannelSets.Bytes,
              b_.ChannelSets.Bytes, ChannelSetTable::EntrySize,
              {{0, 16, UserText("k7::Reports", "name"), [](ByteSpan b) { return Quoted(FieldText(b, 15)); }},
               {16, 4, UserText("k7::Reports", "colour"), [](ByteSpan b) { return ColourText(U32(b, 0)); }}});
    }

    void MidiChannelNames()
    {
        // Byte 0 is a zero-based channel and byte 1 a port letter, or a number when it is not A to
        // Z. Bytes 4 and 'B' read "port B ch 5".
        const auto port = [](ByteSpan b) {
            const int letter = b[1];
            const std::string name =
                letter >= 'A' && letter <= 'Z' ? std::string(1, static_cast<char>(letter)) : std::to_string(letter);
            return FillArguments(UserText("k7::Reports", "port %1 ch %2"), {name, std::to_string(b[0] + 1)});
        };
        Table("midi channel", UserText("k7::Reports", "MIDI channel %1"), UserText("k7::Reports", "MIDI channel entry"),
              a_.MidiChannelNames.Bytes, b_.MidiChannelNames.Bytes, MIDIChannelNameTable::EntrySize,
              {{0, 16, UserText("k7::Reports", "name"), [](ByteSpan b) { return Quoted(FieldText(b, 15)); }},
               {16, 2, UserText("k7::Reports", "port and channel"), port},
               {18, 1, UserText("k7::Reports", "first program"), ByteText}});
    }

    // ---- maps ----

    std::string KeyName(const Show& show, ParameterKey key) const { return NameParameter(show, key).Text(); }

    void Maps(const std::string& section, const std::string& prefix, const tSnapshotMaps& ma, const tSnapshotMaps& mb)
    {
        // Walks every slot of the longer list. A slot past the end of a list reads "absent", and a
        // null slot reads "empty".
        const size_t n = std::max(ma.Slots.size(), mb.Slots.size());
        for (size_t k = 0; k < n; ++k) {
            const SnapshotMap* x = k < ma.Slots.size() ? ma.Slots[k].get() : nullptr;
            const SnapshotMap* y = k < mb.Slots.size() ? mb.Slots[k].get() : nullptr;
            // Map subjects use the zero-based slot index, unlike the one-based banks and sets.
            const std::string subject = FillArguments(prefix, {std::to_string(k)});
            if (!x || !y) {
                const auto state = [&](size_t size, const SnapshotMap* m) {
                    return k >= size ? UserText("k7::Reports", "absent")
                           : m       ? UserText("k7::Reports", "a map")
                                     : UserText("k7::Reports", "empty");
                };
                Field(section, subject, UserText("k7::Reports", "slot"), state(ma.Slots.size(), x),
                      state(mb.Slots.size(), y));
                continue;
            }
            Field(section, subject, UserText("k7::Reports", "first parameter"), KeyName(a_, x->LowKey),
                  KeyName(b_, y->LowKey));
            Field(section, subject, UserText("k7::Reports", "last parameter"), KeyName(a_, x->HighKey),
                  KeyName(b_, y->HighKey));
            Field(section, subject, UserText("k7::Reports", "use count"), std::to_string(x->UseCount),
                  std::to_string(y->UseCount));
            Field(section, subject, UserText("k7::Reports", "channel-free"), std::to_string(x->ChannelFree),
                  std::to_string(y->ChannelFree));
            Field(section, subject, UserText("k7::Reports", "reserved byte"), std::to_string(x->Reserved),
                  std::to_string(y->Reserved));
            // Reports only the first position where the key lists differ, plus the counts when
            // they differ. Keys [p, q, r] against [p, x] give "parameter 2 of 3" with q becoming
            // x, and "parameters" with 3 becoming 2.
            if (x->Keys != y->Keys) {
                size_t at = 0;
                while (at < x->Keys.size() && at < y->Keys.size() && x->Keys[at] == y->Keys[at]) ++at;
                const auto key = [&](const Show& s, const SnapshotMap& m) {
                    return at < m.Keys.size() ? KeyName(s, m.Keys[at]) : UserText("k7::Reports", "none");
                };
                Field(section, subject,
                      FillArguments(UserText("k7::Reports", "parameter %1 of %2"),
                                    {std::to_string(at + 1), std::to_string(x->Keys.size())}),
                      key(a_, *x), key(b_, *y));
                if (x->Keys.size() != y->Keys.size())
                    Field(section, subject, UserText("k7::Reports", "parameters"), std::to_string(x->Keys.size()),
                          std::to_string(y->Keys.size()));
            }
        }
    }

    // ---- presets ----

    void Aliases() { Library(a_.Presets[0], b_.Presets[0], "alias", UserText("k7::Reports", "Alias %1")); }

    void Presets()
    {
        // Library 0 holds the aliases, so the presets start at 1. The prefix fills in the library
        // kind and leaves %1 for Library to fill with each preset's name.
        for (size_t k = 1; k < a_.Presets.size(); ++k)
            Library(a_.Presets[k], b_.Presets[k], "preset",
                    FillArguments(UserText("k7::Reports", "Preset library %1 %2"),
                                  {std::to_string(PresetLibraryKinds[k]), "%1"}));
    }

    static std::string ValuesText(ByteSpan values)
    {
        std::vector<std::string> parts;
        for (uint8_t v : values) parts.push_back(std::to_string(v));
        return "[" + Join(parts, ", ") + "]";
    }

    static std::vector<NamedBytes> HeaderFields(bool maps)
    {
        // The header fields the snapshot headers share: a packed time stamp, the kind and the
        // value count.
        std::vector<NamedBytes> f{
            {0, 4, UserText("k7::Reports", "time stamp"), [](ByteSpan b) { return TimeStampText(U32(b, 0)); }},
            {4, 1, UserText("k7::Reports", "kind"), [](ByteSpan b) { return CueKindText(b[0]); }},
            {5, 2, UserText("k7::Reports", "value count"), [](ByteSpan b) { return std::to_string(U16(b, 0)); }},
        };
        // Headers without maps, such as those of MIDI entries, are cut to their first 7 bytes in
        // Header, so their map fields are never compared.
        if (maps) {
            f.push_back(
                {7, 2, UserText("k7::Reports", "first map"), [](ByteSpan b) { return std::to_string(U16(b, 0)); }});
            f.push_back(
                {9, 2, UserText("k7::Reports", "map count"), [](ByteSpan b) { return std::to_string(U16(b, 0)); }});
        }
        return f;
    }

    void Header(const std::string& section, const std::string& subject, const SnapshotHeader& x,
                const SnapshotHeader& y, bool maps, int cueA = -1, int cueB = -1)
    {
        const auto ha = x.ToBytes(), hb = y.ToBytes();
        Record(section, subject, UserText("k7::Reports", "header"), maps ? ByteSpan(ha) : ByteSpan(ha).first(7),
               maps ? ByteSpan(hb) : ByteSpan(hb).first(7), HeaderFields(maps), cueA, cueB);
    }

    void PresetFields(const std::string& section, const std::string& subject, const Preset& pa, const Preset& pb,
                      bool alias)
    {
        Header(section, subject, pa.Header, pb.Header, true);
        Field(section, subject, UserText("k7::Reports", "values"), ValuesText(pa.Values), ValuesText(pb.Values));
        Field(section, subject, UserText("k7::Reports", "library"), std::to_string(pa.LibraryKind),
              std::to_string(pb.LibraryKind));
        if (alias)
            Record(section, subject, UserText("k7::Reports", "channel record"), pa.Record.Bytes, pb.Record.Bytes,
                   ChannelRecordFields());
    }

    // Presets matched by display name (in order where names repeat).
    void Library(const tPresets& la, const tPresets& lb, const std::string& section, const std::string& prefix)
    {
        // Each preset of the first library pairs with the first unused preset of the same name in
        // the second, so repeated names pair in order.
        std::vector<bool> used(lb.Items.size());
        std::vector<int> partners;
        for (const auto& pa : la.Items) {
            bool found = false;
            for (size_t k = 0; k < lb.Items.size() && !found; ++k) {
                if (used[k] || lb.Items[k]->Name != pa->Name) continue;
                used[k] = found = true;
                partners.push_back(static_cast<int>(k));
                // Only an alias library (kind 0) also compares each preset's channel record.
                PresetFields(section, FillArguments(prefix, {Quoted(pa->Name)}), *pa, *lb.Items[k], la.Kind == 0);
            }
            if (!found) Add({section, FillArguments(prefix, {Quoted(pa->Name)}), DiffKind::Deleted, {}, {}, {}});
        }
        for (size_t k = 0; k < lb.Items.size(); ++k)
            if (!used[k])
                Add({section, FillArguments(prefix, {Quoted(lb.Items[k]->Name)}), DiffKind::Inserted, {}, {}, {}});
        // Names paired out of order mean the library was reordered. A in front of B on one side
        // and B in front of A on the other gives partners [1, 0], which is not sorted, so both
        // orders are reported.
        if (!std::is_sorted(partners.begin(), partners.end())) {
            const auto order = [](const tPresets& l) {
                std::vector<std::string> names;
                for (const auto& p : l.Items) names.push_back(Quoted(p->Name));
                return Join(names, ", ");
            };
            Field(section, FillArguments(prefix, {UserText("k7::Reports", "library")}),
                  UserText("k7::Reports", "order"), order(la), order(lb));
        }
        Field(section, FillArguments(prefix, {UserText("k7::Reports", "library")}), UserText("k7::Reports", "kind"),
              std::to_string(la.Kind), std::to_string(lb.Kind));
    }

    // ---- cues ----

    // Cues paired as a person would pair them, reported in the second show's
    // order, each deleted cue before the first cue that followed it in the first show.
    void Cues()
    {
        const int na = a_.Snapshots.Count(), nb = b_.Snapshots.Count();
        const CuePairing& pairing = pairing_;
        int nextA = 0;
        // nextA is a cursor over the first show. deletedBefore reports every unpaired cue up to
        // `limit` and moves the cursor past it, so each deleted cue is reported only once.
        const auto deletedBefore = [&](int limit) {
            for (; nextA < limit; ++nextA)
                if (pairing.PartnerOfA[static_cast<size_t>(nextA)] < 0)
                    Add({"cue", CueTitle(*GetCue(a_, nextA)), DiffKind::Deleted, {}, {}, {}, nextA, -1});
        };
        for (int j = 0; j < nb; ++j) {
            // PartnerOfB gives the paired cue of the first show, or a negative value for an
            // inserted cue.
            const int i = pairing.PartnerOfB[static_cast<size_t>(j)];
            if (i < 0) {
                // A cue deleted at this place comes before the one inserted there.
                for (; nextA < na && pairing.PartnerOfA[static_cast<size_t>(nextA)] < 0; ++nextA)
                    Add({"cue", CueTitle(*GetCue(a_, nextA)), DiffKind::Deleted, {}, {}, {}, nextA, -1});
                Add({"cue", CueTitle(*GetCue(b_, j)), DiffKind::Inserted, {}, {}, {}, -1, j});
                continue;
            }
            // Only cues that kept their place move the cursor. A moved cue leaves it alone, so
            // deleted cues stay next to the cues that followed them.
            if (!pairing.MovedB[static_cast<size_t>(j)]) {
                deletedBefore(i);
                nextA = std::max(nextA, i + 1);
            }
            Cue(i, j, pairing.MovedB[static_cast<size_t>(j)]);
            // Progress is called once per cue of the second show, with the count done so far and
            // the total.
            if (options_.Progress) options_.Progress(j + 1, nb);
        }
        // Deleted cues after the last paired cue are reported at the end.
        deletedBefore(na);
    }

    // Whether both slot lists hold maps in the same slots with the same keys, so
    // that snapshots with equal headers walk the same keys in both shows.
    static bool SameMapSlots(const tSnapshotMaps& ma, const tSnapshotMaps& mb)
    {
        // The four-iterator form of std::equal also needs equal lengths. Two slots match when both
        // are null, or both hold maps with equal key lists.
        return std::equal(ma.Slots.begin(), ma.Slots.end(), mb.Slots.begin(), mb.Slots.end(),
                          [](const auto& x, const auto& y) { return x && y ? x->Keys == y->Keys : !x && !y; });
    }

    static bool SameRecords(const tSnapChannelList& a, const tSnapChannelList& b)
    {
        if (a.size() != b.size()) return false;
        // Two packed lists are compared as bytes without unpacking each record.
        if (a.IsPacked() && b.IsPacked()) {
            const auto pa = a.PackedBytes(), pb = b.PackedBytes();
            return std::equal(pa.begin(), pa.end(), pb.begin(), pb.end());
        }
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const CueChannelRecord& x, const CueChannelRecord& y) { return x.Data == y.Data; });
    }

    // Whether two paired cues in their places would be told as the same in every
    // respect: stored fields, values, channel records, MIDI events, and the frame
    // rate their times read in. Most cues of two versions of a show are; this
    // check compares bytes, so that only cues that differ are put into words.
    bool Identical(const CueRecord& ca, const CueRecord& cb) const
    {
        // When the maps or the frame rates differ, equal bytes can still read differently, so the
        // cues always go on to the full comparison.
        if (!sameCueMaps_ || a_.FramesPerSecond != b_.FramesPerSecond) return false;
        if (ca.Fields() != cb.Fields() || !(ca.Values == cb.Values)) return false;
        if (!SameRecords(ca.Channels, cb.Channels)) return false;
        // The MIDI events are compared as text, because each show has its own MIDI entries.
        return (!ca.Midi && !cb.Midi) || MidiText(a_, ca) == MidiText(b_, cb);
    }

    void Cue(int i, int j, bool moved)
    {
        const CueRecord& ca = *GetCue(a_, i);
        const CueRecord& cb = *GetCue(b_, j);
        // A moved cue is always compared in full, so that its Moved item is added even when
        // nothing else differs.
        if (!moved && Identical(ca, cb)) return;
        const std::string subject = CueTitle(cb);
        if (ca.Timing.Number != cb.Timing.Number)
            Add({"cue",
                 subject,
                 DiffKind::Renumbered,
                 {},
                 CueNumberText(ca.Timing.Number, '.'),
                 CueNumberText(cb.Timing.Number, '.'),
                 i,
                 j});
        // New holds the number of the cue in front of it in the second show, or stays empty at the
        // top, which DiffText shows as "moved to the top".
        if (moved)
            Add({"cue",
                 subject,
                 DiffKind::Moved,
                 {},
                 {},
                 j > 0 ? CueNumberText(GetCue(b_, j - 1)->Timing.Number, '.') : std::string(),
                 i,
                 j});
        const auto field = [&](const std::string& name, std::string old, std::string now) {
            Field("cue", subject, name, std::move(old), std::move(now), i, j);
        };

        field(UserText("k7::Reports", "name"), Quoted(ca.Name), Quoted(cb.Name));
        field(UserText("k7::Reports", "notes"), Quoted(ca.Notes), Quoted(cb.Notes));
        Header("cue", subject, ca.Header, cb.Header, true, i, j);
        // Each crossfade reads at its own show's frame rate as a full timecode, so a crossfade of
        // a minute or more is not confused with a shorter one.
        field(UserText("k7::Reports", "crossfade"), CrossfadeTimecodeText(ca.Crossfade, a_.FramesPerSecond),
              CrossfadeTimecodeText(cb.Crossfade, b_.FramesPerSecond));
        Timing(ca, cb, i, j, subject);

        // The scope sets are walked only when the scope differs at all. The condition is checked
        // on every pass, but it does not change inside the loop.
        for (int s = 1; s <= ScopeSetCount && ca.Scope != cb.Scope; ++s) {
            const std::string label = s == 16 ? UserText("k7::Reports", "recall scope of control groups")
                                              : UserText("k7::Reports", "recall scope");
            const std::string sa = ScopeItemsText(ca, s), sb = ScopeItemsText(cb, s);
            if (sa != sb) field(label, sa, sb);
        }
        const auto inputs = [](const CueRecord& c) {
            std::vector<int> on;
            // 256 input bits, reported one-based as ranges.
            for (int bit = 0; bit < 256; ++bit)
                if (c.InputBit(bit)) on.push_back(bit + 1);
            return RangesText(on);
        };
        field(UserText("k7::Reports", "input scope"), inputs(ca), inputs(cb));
        // 0 and 1 read as off and on, and any other stored value reads as "on (n)", so the exact
        // byte is shown.
        const auto inverted = [](uint8_t v) { return v <= 1 ? OnOff(v != 0) : OnNumber(v); };
        field(UserText("k7::Reports", "input scope inverted"), inverted(ca.InvertInputScope),
              inverted(cb.InvertInputScope));
        // One on/off item for each of the 16 named flags that differs.
        for (auto [bit, name] : CueFlagNames) field(FlagLabel(name), OnOff(ca.Flags & bit), OnOff(cb.Flags & bit));
        for (int r = 1; r <= 32; ++r)
            field(FillArguments(UserText("k7::Reports", "relay %1"), {std::to_string(r)}), RelayState(ca, r),
                  RelayState(cb, r));
        field(UserText("k7::Reports", "MIDI"), MidiText(a_, ca), MidiText(b_, cb));
        // The reserved blocks have no named fields, so any difference is told as their length or
        // as bytes.
        RawBytes("cue", subject, UserText("k7::Reports", "reserved block of 130 bytes"), ca.Reserved130, cb.Reserved130,
                 i, j);
        RawBytes("cue", subject, UserText("k7::Reports", "reserved block of 16 bytes"), ca.Reserved16, cb.Reserved16, i,
                 j);
        RawBytes("cue", subject, UserText("k7::Reports", "reserved block of 300 bytes"), ca.Reserved300, cb.Reserved300,
                 i, j);
        Values("cue", subject, UserText("k7::Reports", "value %1"), i, j);
        ChannelRecords(ca, cb, i, j, subject);
    }

    void Timing(const CueRecord& ca, const CueRecord& cb, int i, int j, const std::string& subject)
    {
        const auto field = [&](const std::string& name, std::string old, std::string now) {
            Field("cue", subject, name, std::move(old), std::move(now), i, j);
        };
        // A machine-control point reads "off" when its flag is clear (with the time it keeps).
        const auto point = [](const Show& show, const CueRecord& c, uint8_t flag, Timecode t) {
            // Each point is written in its own show's frame rate, without decimal frames.
            const std::string time = TimecodeToText(t, show.FramesPerSecond, false);
            if (c.Timing.MachineControl & flag) return time;
            // A cleared flag with a zero time reads "off". A cleared flag that keeps a time reads
            // "off (time)", so that a change to the kept time still shows.
            return t == 0 ? UserText("k7::Reports", "off") : FillArguments(UserText("k7::Reports", "off (%1)"), {time});
        };
        field(UserText("k7::Reports", "Play From"), point(a_, ca, McPlayFrom, ca.Timing.PlayFrom),
              point(b_, cb, McPlayFrom, cb.Timing.PlayFrom));
        field(UserText("k7::Reports", "Play To"), point(a_, ca, McPlayTo, ca.Timing.PlayTo),
              point(b_, cb, McPlayTo, cb.Timing.PlayTo));
        field(UserText("k7::Reports", "Locate To"), point(a_, ca, McLocateTo, ca.Timing.LocateTo),
              point(b_, cb, McLocateTo, cb.Timing.LocateTo));

        // The rest of the block, without the number (told as a renumbering) and the points.
        const auto rest = [](const CueTiming& t) {
            // Zeroes what is reported elsewhere, namely the number and the three points with their
            // flags, so the timing-block Record does not report them again.
            CueTiming r = t;
            r.Number = 0;
            r.PlayFrom = r.PlayTo = r.LocateTo = 0;
            r.MachineControl &= static_cast<uint8_t>(~(McPlayFrom | McPlayTo | McLocateTo));
            return r.ToBytes();
        };
        // The step duration of both cues reads at the second show's frame rate.
        const uint8_t fps = b_.FramesPerSecond;
        const auto colour = [](ByteSpan b) { return ColourText(U32(b, 0)); };
        // The named fields of the rest of the timing block, by byte offset. Any other bytes that
        // differ are reported as bytes.
        const std::vector<NamedBytes> fields{
            {0, 1, UserText("k7::Reports", "use step time"),
             [](ByteSpan b) { return b[0] <= 1 ? OnOff(b[0] != 0) : OnNumber(b[0]); }},
            {3, 1, UserText("k7::Reports", "row height"), ByteText},
            {4, 4, UserText("k7::Reports", "step duration"),
             [fps](ByteSpan b) { return TimecodeToText(static_cast<Timecode>(U32(b, 0)), fps, false); }},
            {20, 4, UserText("k7::Reports", "text colour"), colour},
            {24, 4, UserText("k7::Reports", "background colour"), colour},
        };
        const auto ra = rest(ca.Timing), rb = rest(cb.Timing);
        Record("cue", subject, UserText("k7::Reports", "timing block"), ra, rb, fields, i, j);
    }

    static std::string MidiText(const Show& show, const CueRecord& c)
    {
        // A cue without a MIDI entry reads "none". Otherwise its events are joined with "; ".
        if (!c.Midi) return UserText("k7::Reports", "none");
        return Join(MidiEventTexts(show, c), "; ");
    }

    // The values of snapshots i and j (cues, or -1 the live values): position by
    // position when both walk the same keys, else key by key; values past the
    // keys and sign bits that no value shows as bytes.
    void Values(const std::string& section, const std::string& subject, const std::string& prefix, int i, int j)
    {
        const CueRecord& ca = *GetCue(a_, i);
        const CueRecord& cb = *GetCue(b_, j);
        // For the live values (index -1), the items carry no cue indexes.
        const int cueA = i < 0 ? -1 : i, cueB = i < 0 ? -1 : j;
        // Marks how many items there are now, so that the sign bits below are reported only when
        // nothing else in the values was.
        const size_t before = out_.Items.size();
        const std::vector<ParameterKey> ka = SnapshotKeys(a_, i), kb = SnapshotKeys(b_, j);
        const auto text = [](const CueRecord& c, ParameterKey key, int p) {
            // Position -1 means the snapshot has no value for that key.
            if (p < 0) return UserText("k7::Reports", "not stored");
            return StoredValueText(key, c.Values[static_cast<size_t>(p)], c.Relative(), c.SignBit(p));
        };
        // Named only where they differ: a show holds many values.
        const auto value = [&](ParameterKey key, int p, int q) {
            // When both values exist, they must be equal and, for a parameter that can store an
            // offset, the relative flag and sign must match too. When a value is missing on either
            // side, the two count as the same only if both are missing.
            const bool same = p >= 0 && q >= 0
                                  ? ca.Values[static_cast<size_t>(p)] == cb.Values[static_cast<size_t>(q)] &&
                                        (!IsRelativeCapable(key) ||
                                         (ca.Relative() == cb.Relative() && ca.SignBit(p) == cb.SignBit(q)))
                                  : p == q;
            if (same) return;
            Add({section, subject, DiffKind::Changed, FillArguments(prefix, {KeyName(b_, key)}), text(ca, key, p),
                 text(cb, key, q), cueA, cueB});
            // The key is kept on the item, so that programs can match it without parsing the text.
            out_.Items.back().Key = key;
        };
        // When the key lists are the same, positions pair directly. Otherwise every key found in
        // either show is looked up on both sides, in key order.
        if (ka == kb) {
            for (size_t p = 0; p < ka.size(); ++p) value(ka[p], static_cast<int>(p), static_cast<int>(p));
        } else {
            std::set<ParameterKey> keys(ka.begin(), ka.end());
            keys.insert(kb.begin(), kb.end());
            for (ParameterKey k : keys) value(k, ValuePosition(a_, i, k), ValuePosition(b_, j, k));
        }
        const ByteSpan va(ca.Values.data(), ca.Values.size()), vb(cb.Values.data(), cb.Values.size());
        // Values past the end of the keys have no parameter to name, so they are compared as raw
        // bytes.
        RawBytes(section, subject, UserText("k7::Reports", "values beyond the maps"),
                 va.subspan(std::min(va.size(), ka.size())), vb.subspan(std::min(vb.size(), kb.size())), cueA, cueB);
        // Sign bits are told as bytes only when they differ and nothing above them was reported.
        if (out_.Items.size() == before && ca.SignBits != cb.SignBits)
            RawBytes(section, subject, UserText("k7::Reports", "sign bits"), ca.SignBits, cb.SignBits, cueA, cueB);
    }

    static std::vector<NamedBytes> CueChannelFields(bool group)
    {
        // Named fields of a cue's channel record, by byte offset. The two flags share byte 13
        // (bits 0 and 1), and the attribute-248 list runs from the fixed part to the end of the
        // record.
        return {
            {5, 2, UserText("k7::Reports", "attribute 16"), S16Text},
            {7, 2, UserText("k7::Reports", "attribute 249"), S16Text},
            {9, 2, UserText("k7::Reports", "attribute 246"), S16Text},
            {11, 2, UserText("k7::Reports", "attribute 251"), S16Text},
            {13, 1, UserText("k7::Reports", "title edited"), [](ByteSpan b) { return OnOff(b[0] & 1); }},
            {13, 1, UserText("k7::Reports", "assignment toggled"), [](ByteSpan b) { return OnOff(b[0] & 2); }},
            {CueChannelRecord::NameOffset, CueChannelRecord::NameField,
             group ? UserText("k7::Reports", "title") : UserText("k7::Reports", "name"), NulName},
            {30, 1, UserText("k7::Reports", "attribute 254"), ByteText},
            {31, 4, UserText("k7::Reports", "control groups"), [](ByteSpan b) { return ControlGroupsText(U32(b, 0)); }},
            {CueChannelRecord::FixedSize, 0, UserText("k7::Reports", "attribute-248 list"),
             [](ByteSpan b) {
                 std::vector<uint16_t> list;
                 // Reads the list as little-endian pairs of bytes. An odd last byte is dropped.
                 for (size_t k = 0; k + 1 < b.size(); k += 2) list.push_back(static_cast<uint16_t>(U16(b, k)));
                 return ListText(list);
             }},
        };
    }

    void ChannelRecords(const CueRecord& ca, const CueRecord& cb, int i, int j, const std::string& subject)
    {
        // Pairs the two cues' channel records by channel id. A record that only one cue has is
        // reported as "present" against "none".
        std::map<ChannelId, std::pair<const CueChannelRecord*, const CueChannelRecord*>> records;
        for (const CueChannelRecord& r : ca.Channels) records[r.Id()].first = &r;
        for (const CueChannelRecord& r : cb.Channels) records[r.Id()].second = &r;
        for (const auto& [id, pair] : records) {
            const std::string channel = ChannelIdText(id);
            const auto [ra, rb] = pair;
            if (!ra || !rb) {
                Field("cue", subject, FillArguments(UserText("k7::Reports", "channel %1 record"), {channel}),
                      ra ? UserText("k7::Reports", "present") : UserText("k7::Reports", "none"),
                      rb ? UserText("k7::Reports", "present") : UserText("k7::Reports", "none"), i, j);
                continue;
            }
            std::vector<NamedBytes> fields = CueChannelFields(ChannelType(id) == 8);
            for (NamedBytes& f : fields)
                f.Label = FillArguments(UserText("k7::Reports", "channel %1 %2"), {channel, f.Label});
            // The stored length (bytes 0-1) is the record's size, told by the fields.
            Record("cue", subject, FillArguments(UserText("k7::Reports", "channel %1 record"), {channel}), ra->Data,
                   rb->Data, fields, i, j, 2);
        }
        // The same records in another order.
        const auto order = [](const CueRecord& c) {
            std::vector<ChannelId> ids;
            for (const CueChannelRecord& r : c.Channels) ids.push_back(r.Id());
            return ids;
        };
        const std::vector<ChannelId> oa = order(ca), ob = order(cb);
        // The order is reported only when the same ids appear in a different order. Different sets
        // of ids are already covered by the present/none items.
        if (oa != ob && std::is_permutation(oa.begin(), oa.end(), ob.begin(), ob.end())) {
            const auto text = [](const std::vector<ChannelId>& ids) {
                std::vector<std::string> parts;
                for (ChannelId id : ids) parts.push_back(ChannelIdText(id));
                return Join(parts, ", ");
            };
            Field("cue", subject, UserText("k7::Reports", "order of channel records"), text(oa), text(ob), i, j);
        }
    }

    // ---- live values and the MIDI list ----

    void LiveValues()
    {
        const CueRecord* la = GetCue(a_, -1);
        const CueRecord* lb = GetCue(b_, -1);
        const std::string subject = UserText("k7::Reports", "Live values");
        // When either show lacks live values, only that fact is reported.
        if (!la || !lb) {
            Field("live values", subject, UserText("k7::Reports", "live values"),
                  la ? UserText("k7::Reports", "present") : UserText("k7::Reports", "none"),
                  lb ? UserText("k7::Reports", "present") : UserText("k7::Reports", "none"));
            return;
        }
        Field("live values", subject, UserText("k7::Reports", "name"), Quoted(la->Name), Quoted(lb->Name));
        Header("live values", subject, la->Header, lb->Header, true);
        // "%1" makes the field of each live value just its parameter name.
        Values("live values", subject, "%1", -1, -1);
    }

    void MidiList()
    {
        // MIDI entries are paired by index, not by content.
        const int na = a_.MIDIList.Count(), nb = b_.MIDIList.Count();
        for (int k = 0; k < std::max(na, nb); ++k) {
            const std::string subject =
                FillArguments(UserText("k7::Reports", "MIDI entry %1"), {std::to_string(k + 1)});
            const MIDIEntry* ea = GetEntry(a_, k);
            const MIDIEntry* eb = GetEntry(b_, k);
            if (!eb) {
                Add({"midi entry", subject, DiffKind::Deleted, {}, {}, {}});
                continue;
            }
            if (!ea) {
                Add({"midi entry", subject, DiffKind::Inserted, {}, {}, {}});
                continue;
            }
            // The events and name of an entry that cues send are told with those cues.
            const int cueA = EntryCueIndex(a_, k), cueB = EntryCueIndex(b_, k);
            const bool withCues = cueA >= 0 && cueB >= 0;
            if (!withCues || ea->Name != GetCue(a_, cueA)->Name || eb->Name != GetCue(b_, cueB)->Name)
                Field("midi entry", subject, UserText("k7::Reports", "name"), Quoted(ea->Name), Quoted(eb->Name));
            Header("midi entry", subject, ea->Header, eb->Header, false);
            if (!withCues) RawBytes("midi entry", subject, UserText("k7::Reports", "MIDI data"), ea->Data, eb->Data);
            Field("midi entry", subject, UserText("k7::Reports", "second text"), Quoted(ea->SecondText),
                  Quoted(eb->SecondText));
            // The sending cue is compared through the pairing, so a renumbered cue is not reported
            // as a different one.
            if (!SameCue(cueA, cueB))
                Add({"midi entry", subject, DiffKind::Changed, UserText("k7::Reports", "cue"), CueAt(a_, cueA),
                     CueAt(b_, cueB)});
        }
    }

    const Show& a_;
    const Show& b_;
    CompareOptions options_;
    ShowDiff& out_;
    CuePairing pairing_;
    bool sameCueMaps_ = false;
};

} // namespace

const char* DiffKindText(DiffKind kind)
{
    // Untranslated names, meant for programs rather than people.
    switch (kind) {
    case DiffKind::Inserted: return "inserted";
    case DiffKind::Deleted: return "deleted";
    case DiffKind::Renumbered: return "renumbered";
    case DiffKind::Moved: return "moved";
    case DiffKind::Bytes: return "bytes";
    case DiffKind::Changed: break;
    }
    return "changed";
}

ShowDiff CompareShows(const Show& a, const Show& b, CompareOptions options)
{
    ShowDiff diff;
    // The Differ is temporary and writes straight into diff.
    Differ(a, b, options, diff).Run();
    return diff;
}

std::string DiffText(const ShowDiff& diff)
{
    std::string out;
    for (const DiffItem& d : diff.Items) {
        // Each item becomes one line beginning with its subject.
        out += d.Subject + ": ";
        switch (d.Kind) {
        case DiffKind::Changed: out += d.Field + ": " + d.Old + " -> " + d.New; break;
        case DiffKind::Renumbered:
            out += FillArguments(UserText("k7::Reports", "renumbered %1 -> %2"), {d.Old, d.New});
            break;
        case DiffKind::Moved:
            out += d.New.empty() ? UserText("k7::Reports", "moved to the top")
                                 : FillArguments(UserText("k7::Reports", "moved after %1"), {d.New});
            break;
        case DiffKind::Bytes:
            // Offsets with no '-' or ',' are a single byte and take the singular wording; "3-4" or
            // "3, 9" take the plural.
            out += FillArguments(d.Offsets.find_first_of("-,") == std::string::npos
                                     ? UserText("k7::Reports", "%1 differs in byte %2")
                                     : UserText("k7::Reports", "%1 differs in bytes %2"),
                                 {d.Field, d.Offsets});
            break;
        case DiffKind::Inserted: out += UserText("k7::Reports", "inserted"); break;
        case DiffKind::Deleted: out += UserText("k7::Reports", "deleted"); break;
        default: out += DiffKindText(d.Kind);
        }
        out += "\n";
    }
    return out;
}

} // namespace k7
