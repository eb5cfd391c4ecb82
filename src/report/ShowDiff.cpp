#include "report/ShowDiff.h"

#include <map>
#include <set>

#include "report/CueText.h"
#include "util/Text8.h"

namespace k7 {

namespace {

std::string Quoted(std::string_view latin1) { return "\"" + Latin1ToUtf8(latin1) + "\""; }

// "1-5, 8" for the numbers 1, 2, 3, 4, 5, 8; "none" for none.
std::string RangesText(const std::vector<int>& numbers)
{
    if (numbers.empty()) return "none";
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
    for (int b = 0; b < 32; ++b)
        if (mask & (1u << b)) bits.push_back(b + 1);
    return RangesText(bits);
}

std::string OnOff(bool on) { return on ? "on" : "off"; }

std::string RelayState(const CueRecord& c, int relay)
{
    const uint32_t bit = 1u << (relay - 1);
    if (!(c.RelayOn & bit)) return "off";
    return (c.RelayPulse & bit) ? "Pulse" : "ON";
}

// The stored value of a key as the cue holds it: the byte, a signed offset for
// relative-capable keys of relative cues, or "not stored".
std::string StoredText(const Show& show, int cue, ParameterKey key)
{
    const int p = ValuePosition(show, cue, key);
    if (p < 0) return "not stored";
    const CueRecord& c = *GetCue(show, cue);
    const int v = c.Values[static_cast<size_t>(p)];
    if (!c.Relative() || !IsRelativeCapable(key) || v == 0) return std::to_string(v);
    return (c.SignBit(p) ? "-" : "+") + std::to_string(v);
}

constexpr std::pair<uint16_t, const char*> FlagNames[] = {
    {0x0001, "flag 0x0001"},
    {CueFlagInputNames, "input names"},
    {CueFlagInput249, "input attribute 249"},
    {CueFlagAttr246, "attribute 246"},
    {CueFlagAttr251, "attribute 251"},
    {CueFlagControlGroups, "control groups"},
    {CueFlagConsole6, "flag 0x0040"},
    {CueFlagInput254, "input attribute 254"},
    {CueFlagInputList, "input list"},
    {CueFlagOutputList, "output list"},
    {CueFlagMidi, "MIDI"},
    {CueFlagRelays, "relays"},
    {CueFlagConsole12, "banks"},
    {CueFlagType12, "FX"},
    {CueFlagKinds13And14, "kinds 13 and 14"},
    {CueFlagKind15, "kind 15"},
};

class Differ {
public:
    Differ(const Show& a, const Show& b, CompareOptions options, ShowDiff& out)
        : a_(a), b_(b), options_(options), out_(out)
    {}

    void Run()
    {
        Field("session", "Session", "name", Quoted(a_.SessionName), Quoted(b_.SessionName));
        Channels();
        if (options_.Presets) Aliases();
        for (int s = 1; s <= ChannelSetTable::Count; ++s) {
            const std::string subject = "Set " + std::to_string(s);
            Field("set", subject, "name", Quoted(a_.ChannelSets.Name(s)), Quoted(b_.ChannelSets.Name(s)));
            Field("set", subject, "colour", ColourText(a_.ChannelSets.Colour(s)), ColourText(b_.ChannelSets.Colour(s)));
        }
        for (int k = 0; k < BankNameTable::Count; ++k)
            Field("bank", "Bank " + std::to_string(k + 1), "name", Quoted(a_.BankNames.Name(k)),
                  Quoted(b_.BankNames.Name(k)));
        if (options_.Presets) Presets();
        for (int m = 1; m <= MidiChannelNameTable::Count; ++m) {
            const std::string subject = "MIDI channel " + std::to_string(m);
            Field("midi channel", subject, "name", Quoted(a_.MidiChannelNames.Name(m)),
                  Quoted(b_.MidiChannelNames.Name(m)));
            Field("midi channel", subject, "id", std::to_string(a_.MidiChannelNames.Id(m)),
                  std::to_string(b_.MidiChannelNames.Id(m)));
        }
        Cues();
    }

private:
    void Add(DiffItem item) { out_.Items.push_back(std::move(item)); }

    void Field(const std::string& section, const std::string& subject, const std::string& field, std::string old,
               std::string now, int cueA = -1, int cueB = -1)
    {
        if (old != now) Add({section, subject, DiffKind::Changed, field, std::move(old), std::move(now), cueA, cueB});
    }

    static std::map<ChannelId, const ChannelEntry*> Entries(const Show& show)
    {
        std::map<ChannelId, const ChannelEntry*> out;
        for (const tGroup& g : show.Console.Groups)
            for (const ChannelEntry& e : g.Entries) out.emplace(e.Id(), &e);
        return out;
    }

    void Channels()
    {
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
                const ChannelRecord& ra = ea->second->Record;
                const ChannelRecord& rb = eb->second->Record;
                const std::string subject = ChannelIdText(id);
                Field("channel", subject, "name", Quoted(ra.Name()), Quoted(rb.Name()));
                Field("channel", subject, "sets", MaskText(ra.Sets()), MaskText(rb.Sets()));
            }
        }
    }

    // Display names of a library's presets, matched by name; values compared
    // for libraries other than the aliases.
    void Library(const tPresets& la, const tPresets& lb, const std::string& section, const std::string& prefix)
    {
        std::vector<bool> used(lb.Items.size());
        for (const auto& pa : la.Items) {
            bool found = false;
            for (size_t k = 0; k < lb.Items.size() && !found; ++k) {
                if (used[k] || lb.Items[k]->Name != pa->Name) continue;
                used[k] = found = true;
                const Preset& pb = *lb.Items[k];
                if (la.Kind == 0)
                    Field(section, prefix + Quoted(pa->Name), "channel record", HexOf(pa->Record), HexOf(pb.Record));
                else
                    Field(section, prefix + Quoted(pa->Name), "values", ValuesText(pa->Values), ValuesText(pb.Values));
            }
            if (!found) Add({section, prefix + Quoted(pa->Name), DiffKind::Deleted, {}, {}, {}});
        }
        for (size_t k = 0; k < lb.Items.size(); ++k)
            if (!used[k]) Add({section, prefix + Quoted(lb.Items[k]->Name), DiffKind::Inserted, {}, {}, {}});
    }

    static std::string HexOf(const ChannelRecord& r)
    {
        std::string out;
        static const char* digits = "0123456789abcdef";
        for (uint8_t b : r.Bytes) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        return out;
    }

    static std::string ValuesText(const Bytes& values)
    {
        std::vector<std::string> parts;
        for (uint8_t v : values) parts.push_back(std::to_string(v));
        return "[" + Join(parts, ",") + "]";
    }

    void Aliases() { Library(a_.Presets[0], b_.Presets[0], "alias", "Alias "); }

    void Presets()
    {
        for (size_t k = 1; k < a_.Presets.size(); ++k)
            Library(a_.Presets[k], b_.Presets[k], "preset",
                    "Preset library " + std::to_string(PresetLibraryKinds[k]) + " ");
    }

    // Cues matched by number first, then (the rest) by name.
    void Cues()
    {
        const int na = a_.Snapshots.Count(), nb = b_.Snapshots.Count();
        std::vector<int> partnerOfA(static_cast<size_t>(na), -1), partnerOfB(static_cast<size_t>(nb), -1);
        const auto match = [&](auto same) {
            for (int i = 0; i < na; ++i) {
                if (partnerOfA[static_cast<size_t>(i)] >= 0) continue;
                for (int j = 0; j < nb; ++j)
                    if (partnerOfB[static_cast<size_t>(j)] < 0 && same(*GetCue(a_, i), *GetCue(b_, j))) {
                        partnerOfA[static_cast<size_t>(i)] = j;
                        partnerOfB[static_cast<size_t>(j)] = i;
                        break;
                    }
            }
        };
        std::multimap<int32_t, int> byNumber;
        for (int j = 0; j < nb; ++j) byNumber.emplace(GetCue(b_, j)->Timing.Number, j);
        for (int i = 0; i < na; ++i) {
            auto [first, last] = byNumber.equal_range(GetCue(a_, i)->Timing.Number);
            for (auto it = first; it != last; ++it)
                if (partnerOfB[static_cast<size_t>(it->second)] < 0) {
                    partnerOfA[static_cast<size_t>(i)] = it->second;
                    partnerOfB[static_cast<size_t>(it->second)] = i;
                    break;
                }
        }
        match([](const CueRecord& x, const CueRecord& y) { return !x.Name.empty() && x.Name == y.Name; });

        // Reported in the second show's order, each deleted cue before the
        // first cue that followed it in the first show.
        int nextA = 0;
        const auto deletedBefore = [&](int limit) {
            for (; nextA < limit; ++nextA)
                if (partnerOfA[static_cast<size_t>(nextA)] < 0)
                    Add({"cue", CueTitle(*GetCue(a_, nextA)), DiffKind::Deleted, {}, {}, {}, nextA, -1});
        };
        for (int j = 0; j < nb; ++j) {
            const int i = partnerOfB[static_cast<size_t>(j)];
            if (i < 0) {
                // A cue deleted at this place comes before the one inserted there.
                for (; nextA < na && partnerOfA[static_cast<size_t>(nextA)] < 0; ++nextA)
                    Add({"cue", CueTitle(*GetCue(a_, nextA)), DiffKind::Deleted, {}, {}, {}, nextA, -1});
                Add({"cue", CueTitle(*GetCue(b_, j)), DiffKind::Inserted, {}, {}, {}, -1, j});
                continue;
            }
            deletedBefore(i);
            nextA = std::max(nextA, i + 1);
            Cue(i, j);
        }
        deletedBefore(na);
    }

    void Cue(int i, int j)
    {
        const CueRecord& ca = *GetCue(a_, i);
        const CueRecord& cb = *GetCue(b_, j);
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
        const auto field = [&](const std::string& name, std::string old, std::string now) {
            Field("cue", subject, name, std::move(old), std::move(now), i, j);
        };
        const auto tcA = [&](Timecode t) { return TimecodeToText(t, a_.FramesPerSecond, false); };
        const auto tcB = [&](Timecode t) { return TimecodeToText(t, b_.FramesPerSecond, false); };

        field("name", Quoted(ca.Name), Quoted(cb.Name));
        field("notes", Quoted(ca.Notes), Quoted(cb.Notes));
        field("kind", ca.Relative() ? "relative" : "absolute", cb.Relative() ? "relative" : "absolute");
        field("crossfade", tcA(ca.Crossfade * 4), tcB(cb.Crossfade * 4));
        field("use step time", OnOff(ca.Timing.UseStepTime), OnOff(cb.Timing.UseStepTime));
        field("step duration", tcA(ca.Timing.StepDuration), tcB(cb.Timing.StepDuration));
        field("text colour", ColourText(ca.Timing.TextColour), ColourText(cb.Timing.TextColour));
        field("background colour", ColourText(ca.Timing.BackColour), ColourText(cb.Timing.BackColour));

        const std::pair<uint8_t, const char*> points[] = {
            {McPlayFrom, "Play From"}, {McPlayTo, "Play To"}, {McLocateTo, "Locate To"}};
        const auto point = [](const CueRecord& c, uint8_t flag, auto tc) -> std::string {
            if (!(c.Timing.MachineControl & flag)) return "off";
            return tc(flag == McPlayFrom ? c.Timing.PlayFrom : flag == McPlayTo ? c.Timing.PlayTo : c.Timing.LocateTo);
        };
        for (auto [flag, name] : points) field(name, point(ca, flag, tcA), point(cb, flag, tcB));

        for (int s = 1; s <= ScopeSetCount && ca.Scope != cb.Scope; ++s) {
            const auto items = [s](const CueRecord& c) {
                std::vector<int> on;
                for (int item = 0; item < ScopeSetSize * 8; ++item)
                    if (c.ScopeItem(s, item)) on.push_back(item);
                return RangesText(on);
            };
            field("scope section " + std::to_string(s), items(ca), items(cb));
        }
        const auto inputs = [](const CueRecord& c) {
            std::vector<int> on;
            for (int bit = 0; bit < 256; ++bit)
                if (c.InputBit(bit)) on.push_back(bit);
            return RangesText(on);
        };
        field("input scope", inputs(ca), inputs(cb));
        field("input scope inverted", OnOff(ca.InvertInputScope), OnOff(cb.InvertInputScope));
        for (auto [bit, name] : FlagNames)
            field(std::string("flag ") + name, OnOff(ca.Flags & bit), OnOff(cb.Flags & bit));
        for (int r = 1; r <= 32; ++r) field("relay " + std::to_string(r), RelayState(ca, r), RelayState(cb, r));
        field("MIDI", MidiText(a_, ca), MidiText(b_, cb));
        Values(i, j, subject);
        ChannelRecords(ca, cb, i, j, subject);
    }

    static std::string MidiText(const Show& show, const CueRecord& c)
    {
        if (!c.Midi) return "none";
        return Join(MidiEventTexts(show, c), "; ");
    }

    void Values(int i, int j, const std::string& subject)
    {
        std::set<ParameterKey> keys;
        for (ParameterKey k : SnapshotKeys(a_, i)) keys.insert(k);
        for (ParameterKey k : SnapshotKeys(b_, j)) keys.insert(k);
        for (ParameterKey k : keys) {
            std::string old = StoredText(a_, i, k), now = StoredText(b_, j, k);
            if (old != now)
                Field("cue", subject, "value " + ChannelLabel(b_, KeyChannel(k)) + " " + ParameterText(k),
                      std::move(old), std::move(now), i, j);
        }
    }

    void ChannelRecords(const CueRecord& ca, const CueRecord& cb, int i, int j, const std::string& subject)
    {
        std::map<ChannelId, std::pair<const CueChannelRecord*, const CueChannelRecord*>> records;
        for (const CueChannelRecord& r : ca.Channels) records[r.Id()].first = &r;
        for (const CueChannelRecord& r : cb.Channels) records[r.Id()].second = &r;
        for (const auto& [id, pair] : records) {
            const std::string prefix = "channel " + ChannelIdText(id) + " ";
            const auto [ra, rb] = pair;
            if (!ra || !rb) {
                Field("cue", subject, prefix + "record", ra ? "present" : "none", rb ? "present" : "none", i, j);
                continue;
            }
            const auto field = [&](const std::string& name, std::string old, std::string now) {
                Field("cue", subject, prefix + name, std::move(old), std::move(now), i, j);
            };
            field(ChannelType(id) == 8 ? "title" : "name", Quoted(ra->Name()), Quoted(rb->Name()));
            for (uint8_t code : {AttrFirst, AttrSecond, AttrThird, AttrFourth})
                field("attribute " + std::to_string(code), std::to_string(ra->Attribute(code)),
                      std::to_string(rb->Attribute(code)));
            field("attribute 254", std::to_string(ra->Attr254()), std::to_string(rb->Attr254()));
            field("flags", std::to_string(ra->Flags()), std::to_string(rb->Flags()));
            field("control groups", MaskText(ra->ControlGroups()), MaskText(rb->ControlGroups()));
            const auto list = [](const CueChannelRecord& r) {
                std::vector<std::string> parts;
                for (uint16_t v : r.List()) parts.push_back(std::to_string(v));
                return "[" + Join(parts, ",") + "]";
            };
            field("list", list(*ra), list(*rb));
        }
    }

    const Show& a_;
    const Show& b_;
    CompareOptions options_;
    ShowDiff& out_;
};

} // namespace

const char* DiffKindText(DiffKind kind)
{
    switch (kind) {
    case DiffKind::Inserted: return "inserted";
    case DiffKind::Deleted: return "deleted";
    case DiffKind::Renumbered: return "renumbered";
    case DiffKind::Changed: break;
    }
    return "changed";
}

ShowDiff CompareShows(const Show& a, const Show& b, CompareOptions options)
{
    ShowDiff diff;
    Differ(a, b, options, diff).Run();
    return diff;
}

std::string DiffText(const ShowDiff& diff)
{
    std::string out;
    for (const DiffItem& d : diff.Items) {
        out += d.Subject + ": ";
        switch (d.Kind) {
        case DiffKind::Changed: out += d.Field + ": " + d.Old + " -> " + d.New; break;
        case DiffKind::Renumbered: out += "renumbered " + d.Old + " -> " + d.New; break;
        default: out += DiffKindText(d.Kind);
        }
        out += "\n";
    }
    return out;
}

} // namespace k7
