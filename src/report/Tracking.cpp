/*
 * Builds a table of how chosen channel parameters (fader, mute, control groups, name, extra keys)
 * change or track through a show's cues. It recalls each cue in order on a trimmed copy of the
 * show that keeps only the tracked values. After each recall it reads back the live values, names
 * and control groups. Per cue and row it stores the value after the cue and whether the cue
 * changed it, carried it in scope, or left it unscoped. Build makes everything from scratch.
 * Update reuses unchanged cues and stored states and recalls only from the first affected cue,
 * stopping once the state matches what the old table held.
 */
#include "report/Tracking.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "report/CueText.h"
#include "util/Text8.h"
#include "util/UserText.h"

namespace k7 {

namespace {

// A name no cue channel record can hold (a record holds at most 15 characters):
// given to a channel before a recall, it is still there afterwards exactly when
// the cue left the channel's name alone.
const std::string Untouched(20, '\x7f');

// Packs the map id into the high 16 bits and the count into the low ones, e.g. MapId 3 and
// MapCount 2 give 0x00030002; the result keys Runs.
uint32_t RunId(const SnapshotHeader& h) { return static_cast<uint32_t>(h.MapId) << 16 | h.MapCount; }

// Same group count and, group by group, the same type, entry ids and record kinds in the same
// order; names, values and other record bytes are not compared.
bool SameConsoleShape(const tConsole& a, const tConsole& b)
{
    if (a.Groups.size() != b.Groups.size()) return false;
    for (size_t g = 0; g < a.Groups.size(); ++g) {
        const tGroup &x = a.Groups[g], &y = b.Groups[g];
        if (x.Type != y.Type || x.Entries.size() != y.Entries.size()) return false;
        for (size_t e = 0; e < x.Entries.size(); ++e)
            if (x.Entries[e].Id() != y.Entries[e].Id() || x.Entries[e].Record.Kind() != y.Entries[e].Record.Kind())
                return false;
    }
    return true;
}

// Stricter than SameConsoleShape: the console record, every channel record's bytes and every
// entry's values must match too; Update uses it to decide whether the starting state before cue 0
// changed.
bool SameConsole(const tConsole& a, const tConsole& b)
{
    if (a.ConsoleRecord != b.ConsoleRecord || !SameConsoleShape(a, b)) return false;
    for (size_t g = 0; g < a.Groups.size(); ++g)
        for (size_t e = 0; e < a.Groups[g].Entries.size(); ++e) {
            const ChannelEntry &x = a.Groups[g].Entries[e], &y = b.Groups[g].Entries[e];
            if (x.Record.Bytes != y.Record.Bytes || x.Values != y.Values) return false;
        }
    return true;
}

// Whether two layouts differ at most in what a recall changes (names,
// attributes, lists, control groups): the rest decides what recalls do.
bool SameRecallSetting(const tConsole& a, const tConsole& b)
{
    if (a.ConsoleRecord != b.ConsoleRecord || !SameConsoleShape(a, b)) return false;
    // Only byte positions below 76, outside the two ranges this lambda leaves out, are compared; a
    // difference at any of them refuses.
    const auto setting = [](size_t at) { return !(at >= 9 && at < 17) && !(at >= 26 && at <= 58) && at < 76; };
    for (size_t g = 0; g < a.Groups.size(); ++g)
        for (size_t e = 0; e < a.Groups[g].Entries.size(); ++e) {
            const ChannelRecord &x = a.Groups[g].Entries[e].Record, &y = b.Groups[g].Entries[e].Record;
            for (size_t at = 0; at < ChannelRecord::Size; ++at)
                if (setting(at) && x.Bytes[at] != y.Bytes[at]) return false;
        }
    return true;
}

// Compares the cue channel records in order by their raw data, so the same records in another
// order count as different.
bool SameChannels(const tSnapChannelList& a, const tSnapChannelList& b)
{
    if (a.size() != b.size()) return false;
    const auto &x = a.Records(), &y = b.Records();
    for (size_t k = 0; k < x.size(); ++k)
        if (x[k].Data != y[k].Data) return false;
    return true;
}

} // namespace

// Holds the trimmed copy, the row list and the per-cue state arrays; everything here is rebuilt by
// Build or patched by Update, and the public accessors only read it.
struct ShowTracking::Impl {
    // A map run of the show and what the trimmed copy keeps of it.
    struct Run {
        uint32_t Id = 0;            // the show's run: map id << 16 | map count
        int Slot = 0;               // the trimmed run's slot in the copy's maps
        std::vector<uint32_t> Kept; // positions of the show's run that are kept, in order
        std::vector<int32_t> RowAt; // per value row: a position of its key in the trimmed run, or -1
    };

    // The extra keys and options given to the constructor; they decide which key rows MakeRows
    // adds and whether RunOf keeps every key.
    TrackingKeys Extra;
    // The show last built from; Update compares its address, not its contents, and rebuilds when
    // another show object comes in.
    const Show* Source = nullptr;
    std::unique_ptr<Show> Copy; // the trimmed copy the cues are recalled on
    // The show's map slot pointers at build time; SameMaps compares these addresses so any
    // replaced or added slot forces a rebuild.
    std::vector<const SnapshotMap*> MapSlots;
    // A std::map, so a Run's address stays fixed as later runs are added; CueRuns and Trimmed's
    // out-parameter keep raw pointers into it.
    std::map<uint32_t, Run> Runs;
    uint32_t LiveRun = 0;
    bool HasLive = false;
    // Keys of every value row; RunOf keeps only these positions unless AllKeys is set.
    std::unordered_set<ParameterKey> Tracked;
    tConsole Console; // the show's layout the table starts from
    // The show's cue objects, by index, that the copy's cues were trimmed from; Update finds the
    // unchanged prefix and suffix by comparing these pointers.
    std::vector<const CueRecord*> Sources;
    std::vector<const Run*> CueRuns; // per cue of the copy

    std::vector<TrackingRow> Rows;
    std::vector<int> RowLive;  // value rows: position in the trimmed live snapshot (-1: none)
    std::vector<int> RowEntry; // control-group and name rows: the channel's entry
    std::vector<int> ValueRows;
    // Distinct channels of the layout in first-seen order; an entry index here indexes NameStart,
    // GroupStart, CopyEntries and each block of NameAfter and GroupAfter.
    std::vector<ChannelId> Entries;
    // Pointers into Copy->Console; TakeConsole repoints them each time that console is reassigned.
    std::vector<ChannelEntry*> CopyEntries;
    // Indexed directly by channel id; -1 marks a channel the layout does not list.
    std::vector<int32_t> EntryOfId = std::vector<int32_t>(65536, -1);
    // Values in each after-cue block of LiveAfter, fixed at build to the trimmed live snapshot's
    // size.
    size_t LiveCount = 0;

    // State before the first cue and after each cue, cue by cue.
    std::vector<uint8_t> LiveStart;
    // Name cells hold indexes into Names and control-group cells hold bit masks; the After arrays
    // are flat, cue j's block starting at j times the entry count.
    std::vector<uint32_t> NameStart, GroupStart;
    std::vector<uint8_t> LiveAfter;
    std::vector<uint32_t> NameAfter, GroupAfter;
    // One CellKind byte per row and cue, at cue times the row count plus row.
    std::vector<uint8_t> Kinds;

    // Each distinct name is stored once; name values elsewhere are indexes into this list, and
    // ShowTracking::Name resolves them.
    std::vector<std::string> Names;
    std::unordered_map<std::string, uint32_t> NameIndex;

    // The span the last Build or Update recalled: its first cue (-1 for none) and how many cues
    // were recalled.
    int FirstRecalled = -1, Recalled = 0;

    // Returns the existing index for a name already seen; otherwise the name gets the next index,
    // so indexes stay stable until Build clears Names.
    uint32_t Intern(const std::string& name)
    {
        const auto [it, added] = NameIndex.try_emplace(name, static_cast<uint32_t>(Names.size()));
        if (added) Names.push_back(name);
        return it->second;
    }

    bool InLive(ParameterKey key, const std::unordered_set<ParameterKey>& live) const { return live.count(key) != 0; }

    // Makes one row set per distinct channel in layout order. Rows are added only for a fader or
    // mute key in the live snapshot, for control groups when the record kind is 1 to 5, for the
    // name always, and for extra keys. Keys of channels the layout lacks come last with group -1.
    void MakeRows(const Show& show)
    {
        Rows.clear();
        Entries.clear();
        std::fill(EntryOfId.begin(), EntryOfId.end(), -1);
        // Only keys present in the live snapshot can get a value row, since a row's value is read
        // from the live snapshot after each recall.
        const std::vector<ParameterKey> liveKeys = SnapshotKeys(show, -1);
        const std::unordered_set<ParameterKey> live(liveKeys.begin(), liveKeys.end());
        std::unordered_map<ChannelId, std::vector<ParameterKey>> byChannel;
        if (Extra.AllKeys) {
            // With AllKeys every live key of a channel becomes a row, duplicates dropped, in
            // live-snapshot order.
            std::unordered_set<ParameterKey> seen;
            for (ParameterKey k : liveKeys)
                if (seen.insert(k).second) byChannel[KeyChannel(k)].push_back(k);
        }
        const auto add = [&](ChannelId id, TrackedField field, ParameterKey key, int group) {
            Rows.push_back({id, field, key, group});
        };
        for (size_t g = 0; g < show.Console.Groups.size(); ++g) {
            const int group = static_cast<int>(g);
            for (const ChannelEntry& e : show.Console.Groups[g].Entries) {
                const ChannelId id = e.Id();
                if (EntryOfId[id] >= 0) continue; // a channel listed twice counts once
                EntryOfId[id] = static_cast<int32_t>(Entries.size());
                Entries.push_back(id);
                const uint8_t section = MuteSection(ChannelType(id));
                const ParameterKey fader = MakeKey(id, section, 1);
                if (section != 0 && IsFaderKey(fader) && InLive(fader, live))
                    add(id, TrackedField::Fader, fader, group);
                if (section != 0 && InLive(MuteKey(id), live)) add(id, TrackedField::Mute, MuteKey(id), group);
                const uint8_t kind = e.Record.Kind();
                if (kind >= 1 && kind <= 5) add(id, TrackedField::ControlGroups, 0, group);
                add(id, TrackedField::Name, 0, group);
                if (Extra.AllKeys) {
                    const auto it = byChannel.find(id);
                    if (it == byChannel.end()) continue;
                    for (ParameterKey k : it->second) add(id, TrackedField::Key, k, group);
                    // Erasing the channel's keys leaves in byChannel only channels absent from the
                    // layout, which the block after the loop adds.
                    byChannel.erase(it);
                    continue;
                }
                for (uint16_t si : Extra.SectionItems) {
                    const ParameterKey k = MakeKey(id, static_cast<uint8_t>(si >> 8), static_cast<uint8_t>(si));
                    if (InLive(k, live)) add(id, TrackedField::Key, k, group);
                }
                for (ParameterKey k : Extra.Keys)
                    if (KeyChannel(k) == id && InLive(k, live)) add(id, TrackedField::Key, k, group);
            }
        }
        // Keys of channels the layout does not have.
        if (Extra.AllKeys) {
            std::vector<ParameterKey> rest;
            for (const auto& [id, keys] : byChannel) rest.insert(rest.end(), keys.begin(), keys.end());
            std::sort(rest.begin(), rest.end());
            // Sorted so those leftover rows come out in key order rather than hash order.
            for (ParameterKey k : rest) add(KeyChannel(k), TrackedField::Key, k, -1);
        } else {
            for (ParameterKey k : Extra.Keys)
                if (EntryOfId[KeyChannel(k)] < 0 && InLive(k, live)) add(KeyChannel(k), TrackedField::Key, k, -1);
        }
        Tracked.clear();
        ValueRows.clear();
        // Value rows are those read from the live snapshot; ValueRows lists their row indexes so
        // per-run tables can be sized to them.
        for (size_t r = 0; r < Rows.size(); ++r)
            if (Rows[r].Field == TrackedField::Fader || Rows[r].Field == TrackedField::Mute ||
                Rows[r].Field == TrackedField::Key) {
                Tracked.insert(Rows[r].Key);
                ValueRows.push_back(static_cast<int>(r));
            }
        // Only name and control-group rows get an entry; -1 here tells Value, StartValue and
        // Recall to treat a row as a value row.
        RowEntry.assign(Rows.size(), -1);
        for (size_t r = 0; r < Rows.size(); ++r)
            if (Rows[r].Field == TrackedField::ControlGroups || Rows[r].Field == TrackedField::Name)
                RowEntry[r] = EntryOfId[Rows[r].Channel];
    }

    // The show's run `id` and what the copy keeps of it.
    const Run& RunOf(const Show& show, const SnapshotHeader& h)
    {
        // A run is built once per run id and reused by every cue and the live snapshot that share
        // it, until Build clears Runs.
        const uint32_t id = RunId(h);
        const auto found = Runs.find(id);
        if (found != Runs.end()) return found->second;
        Run& run = Runs[id];
        run.Id = id;
        const std::vector<ParameterKey> keys = MakeKeyList(show.CueMaps, h.MapId, h.MapCount).RunKeys;
        auto map = std::make_unique<SnapshotMap>();
        // Kept lists the show-run positions whose keys the trimmed map keeps, in order; position k
        // of a trimmed cue holds the value at Kept[k] of the source cue.
        for (size_t p = 0; p < keys.size(); ++p)
            if (Extra.AllKeys || Tracked.count(keys[p])) {
                run.Kept.push_back(static_cast<uint32_t>(p));
                map->Keys.push_back(keys[p]);
            }
        std::unordered_map<ParameterKey, int32_t> at;
        // Walking backwards lets the earliest position win when a key appears twice, e.g. keys at
        // 2 and 5 leave 2.
        for (size_t k = map->Keys.size(); k-- > 0;) at[map->Keys[k]] = static_cast<int32_t>(k);
        run.RowAt.assign(ValueRows.size(), -1);
        for (size_t v = 0; v < ValueRows.size(); ++v) {
            const auto it = at.find(Rows[static_cast<size_t>(ValueRows[v])].Key);
            if (it != at.end()) run.RowAt[v] = it->second;
        }
        // The new map's slot is the copy's map count before the push, so slots number runs in the
        // order they were first met.
        run.Slot = Copy->CueMaps.Count();
        Copy->CueMaps.Slots.push_back(std::move(map));
        return run;
    }

    // The copy of a snapshot that keeps the tracked values and all the cue says about scope and channels.
    std::unique_ptr<CueRecord> Trimmed(const Show& show, const CueRecord& c, const Run*& runOut)
    {
        // Needs Copy, Tracked and ValueRows already set, since RunOf reads them and adds a map
        // slot to the copy.
        const Run& run = RunOf(show, c.Header);
        runOut = &run;
        auto t = std::make_unique<CueRecord>();
        t->Header = c.Header;
        // The trimmed cue points at its own single-map run in the copy instead of the show's maps.
        t->Header.MapId = static_cast<uint16_t>(run.Slot);
        t->Header.MapCount = 1;
        Bytes values;
        values.reserve(run.Kept.size());
        for (uint32_t p : run.Kept) {
            // A cue shorter than its run yields fewer values; SameAsTrimmed and SameLive stop at
            // the same point so their counts match.
            if (p >= c.Values.size()) break;
            values.push_back(c.Values[p]);
        }
        if (c.Relative()) {
            // Sign bits are repacked one bit per kept value, e.g. 10 values need (10+7)/8 = 2
            // bytes, each bit taken from the source position it came from.
            t->SignBits.assign((values.size() + 7) / 8, 0);
            for (size_t k = 0; k < values.size(); ++k)
                if (c.SignBit(static_cast<int>(run.Kept[k]))) t->SetSignBit(static_cast<int>(k), true);
        }
        t->Header.ValueCount = static_cast<uint16_t>(values.size());
        t->Values = std::move(values);
        t->Scope = c.Scope;
        t->Channels = c.Channels;
        t->InputScope = c.InputScope;
        t->Flags = c.Flags;
        t->InvertInputScope = c.InvertInputScope;
        return t;
    }

    // Whether a cue of the show still is what its trimmed copy was made from.
    bool SameAsTrimmed(const CueRecord& c, const CueRecord& t, const Run& run) const
    {
        // Checks exactly what Trimmed copied, plus the cue kind; a cue object edited in place
        // keeps its address, so Update needs this beyond pointer equality.
        if (c.Header.Kind != t.Header.Kind || c.Flags != t.Flags || c.InvertInputScope != t.InvertInputScope ||
            c.Scope != t.Scope || c.InputScope != t.InputScope)
            return false;
        size_t k = 0;
        for (uint32_t p : run.Kept) {
            if (p >= c.Values.size()) break;
            if (k >= t.Values.size() || c.Values[p] != t.Values[k]) return false;
            if (c.Relative() && c.SignBit(static_cast<int>(p)) != t.SignBit(static_cast<int>(k))) return false;
            ++k;
        }
        // Equal counts also catch a source cue that grew or shrank across a kept position.
        return k == t.Values.size() && SameChannels(c.Channels, t.Channels);
    }

    void TakeConsole(const Show& show)
    {
        // Both the stored layout (the comparison base for Update) and the copy's layout (the one
        // recalls change) start from the show's.
        Console = show.Console;
        Copy->Console = show.Console;
        CopyEntries.assign(Entries.size(), nullptr);
        for (size_t e = 0; e < Entries.size(); ++e) CopyEntries[e] = FindChannel(Copy->Console, Entries[e]);
        NameStart.assign(Entries.size(), 0);
        GroupStart.assign(Entries.size(), 0);
        for (size_t e = 0; e < Entries.size(); ++e) {
            // The starting name and control groups of each entry, read before any cue is recalled
            // on the copy.
            NameStart[e] = Intern(CopyEntries[e]->Record.Name());
            GroupStart[e] = CopyEntries[e]->Record.ControlGroups();
        }
    }

    void TakeLive(const Show& show)
    {
        LiveStart.clear();
        // Without a live snapshot LiveStart stays empty and LiveCount becomes 0, so every value
        // row reads 0.
        if (const CueRecord* live = HasLive ? GetCue(show, -1) : nullptr) {
            const Run* run = nullptr;
            Copy->Snapshots.LiveSnapshot = Trimmed(show, *live, run);
            LiveStart.assign(Copy->Snapshots.LiveSnapshot->Values.begin(), Copy->Snapshots.LiveSnapshot->Values.end());
        }
    }

    // Compares the show's live values at the kept positions with the stored starting values; a
    // show without live is the same only if none was there at build.
    bool SameLive(const Show& show) const
    {
        const CueRecord* live = GetCue(show, -1);
        if (!live) return !HasLive;
        // Update has already rebuilt when the live run id changed, so this run exists here.
        const Run& run = Runs.at(LiveRun);
        size_t k = 0;
        for (uint32_t p : run.Kept) {
            if (p >= live->Values.size()) break;
            if (k >= LiveStart.size() || live->Values[p] != LiveStart[k]) return false;
            ++k;
        }
        return k == LiveStart.size();
    }

    // Compares slot addresses, not contents, so a map replaced by an equal one still counts as
    // changed.
    bool SameMaps(const Show& show) const
    {
        if (show.CueMaps.Slots.size() != MapSlots.size()) return false;
        for (size_t k = 0; k < MapSlots.size(); ++k)
            if (show.CueMaps.Slots[k].get() != MapSlots[k]) return false;
        return true;
    }

    // Order matters: rows before runs, since RunOf reads Tracked and ValueRows; a fresh Copy
    // before any Trimmed call; key lists before ValuePosition; the layout before Recall.
    void Build(const Show& show)
    {
        Source = &show;
        Names.clear();
        NameIndex.clear();
        Runs.clear();
        MakeRows(show);
        Copy = std::make_unique<Show>();
        // LiveUpdate is turned off on the copy.
        Copy->Snapshots.LiveUpdate = false;
        MapSlots.clear();
        for (const auto& slot : show.CueMaps.Slots) MapSlots.push_back(slot.get());
        const CueRecord* live = GetCue(show, -1);
        HasLive = live != nullptr;
        LiveRun = live ? RunId(live->Header) : 0;
        TakeLive(show);
        Sources.clear();
        CueRuns.clear();
        for (const auto& c : show.Snapshots.Cues) {
            const Run* run = nullptr;
            Copy->Snapshots.Cues.push_back(Trimmed(show, *c, run));
            Sources.push_back(c.get());
            CueRuns.push_back(run);
        }
        BuildKeyLists(*Copy);
        LiveCount = LiveStart.size();
        RowLive.assign(Rows.size(), -1);
        for (int r : ValueRows)
            RowLive[static_cast<size_t>(r)] = ValuePosition(*Copy, -1, Rows[static_cast<size_t>(r)].Key);
        TakeConsole(show);
        const size_t n = Sources.size();
        LiveAfter.assign(n * LiveCount, 0);
        NameAfter.assign(n * Entries.size(), 0);
        GroupAfter.assign(n * Entries.size(), 0);
        Kinds.assign(n * Rows.size(), 0);
        std::vector<int> oldIndex(n, -1);
        // last = INT_MAX means no cue index reaches it, so the run never ends early and all cues
        // are recalled.
        Recall(0, INT_MAX, oldIndex, 0);
    }

    // Recalls the cues from `first` on. The state after cue j may end the run
    // when j >= last, the cue at j and every cue after it are the ones the old
    // table had (oldIndex), and the state equals the old one.
    void Recall(int first, int last, const std::vector<int>& oldIndex, int delta)
    {
        // State flows through the copy: its live snapshot, names and control groups are set to the
        // state before `first`, then each recall changes them and the result is read back and
        // stored.
        Show& s = *Copy;
        tSnapshots& store = s.Snapshots;
        const int n = store.Count();
        FirstRecalled = first < n ? first : -1;
        Recalled = 0;
        if (first >= n) return;
        store.BaseCopy.reset();
        store.BaseCue = nullptr;
        const size_t entryCount = Entries.size();
        std::vector<uint32_t> nameNow(entryCount), groupNow(entryCount);
        // The state before cue `first` is the start state for cue 0, otherwise the stored state
        // after cue first-1, which Update has moved to its new position.
        if (first == 0) {
            nameNow = NameStart;
            groupNow = GroupStart;
        } else {
            const size_t at = static_cast<size_t>(first - 1) * entryCount;
            std::copy_n(NameAfter.begin() + static_cast<std::ptrdiff_t>(at), entryCount, nameNow.begin());
            std::copy_n(GroupAfter.begin() + static_cast<std::ptrdiff_t>(at), entryCount, groupNow.begin());
        }
        // The copy's live values must be reset too, since recalls change them in place and they
        // still hold the end of the previous run.
        if (CueRecord* live = store.LiveSnapshot.get()) {
            const uint8_t* before =
                first == 0 ? LiveStart.data() : LiveAfter.data() + static_cast<size_t>(first - 1) * LiveCount;
            std::copy_n(before, LiveCount, live->Values.data());
        }
        for (size_t e = 0; e < entryCount; ++e) {
            CopyEntries[e]->Record.SetName(Names[nameNow[e]]);
            CopyEntries[e]->Record.SetControlGroups(groupNow[e]);
        }

        // touched marks and lists the layout entries this cue's channel records name; a channel
        // listed twice is listed once and keeps the last record's mask.
        std::vector<uint8_t> touched(entryCount, 0);
        std::vector<uint32_t> lastMask(entryCount, 0);
        std::vector<int> touchedList;
        std::vector<CellKind> nameKind(entryCount), groupKind(entryCount);
        std::vector<uint8_t> liveNow(LiveCount);
        for (int j = first; j < n; ++j) {
            const CueRecord& cue = *store.Cues[static_cast<size_t>(j)];
            touchedList.clear();
            for (const CueChannelRecord& r : cue.Channels) {
                const int e = EntryOfId[r.Id()];
                if (e < 0) continue;
                if (!touched[static_cast<size_t>(e)]) {
                    touched[static_cast<size_t>(e)] = 1;
                    touchedList.push_back(e);
                }
                lastMask[static_cast<size_t>(e)] = r.ControlGroups();
            }
            // Sentinels before the recall: a name no record can hold, and the complement of the
            // cue's own mask, which never equals it. E.g. mask 0x5 gives 0xFFFFFFFA. If a sentinel
            // survives the recall, the cue left that field alone.
            for (int e : touchedList) {
                ChannelRecord& r = CopyEntries[static_cast<size_t>(e)]->Record;
                r.SetName(Untouched);
                r.SetControlGroups(~lastMask[static_cast<size_t>(e)]);
            }
            RecallCue(s, j);
            std::fill(nameKind.begin(), nameKind.end(), CellKind::Unscoped);
            std::fill(groupKind.begin(), groupKind.end(), CellKind::Unscoped);
            for (int e : touchedList) {
                const auto u = static_cast<size_t>(e);
                touched[u] = 0;
                ChannelRecord& r = CopyEntries[u]->Record;
                const std::string name = r.Name();
                // The cue left the name alone: the real name goes back and the cell stays
                // Unscoped.
                if (name == Untouched) {
                    r.SetName(Names[nameNow[u]]);
                } else {
                    // A name equal to the one before is Tracked; a new one is Changed and
                    // interned.
                    const uint32_t index = name == Names[nameNow[u]] ? nameNow[u] : Intern(name);
                    nameKind[u] = index == nameNow[u] ? CellKind::Tracked : CellKind::Changed;
                    nameNow[u] = index;
                }
                const uint32_t mask = r.ControlGroups();
                // Same test for control groups: the sentinel surviving means untouched, otherwise
                // the mask is Tracked if equal to before and Changed if not.
                if (mask == ~lastMask[u]) {
                    r.SetControlGroups(groupNow[u]);
                } else {
                    groupKind[u] = mask == groupNow[u] ? CellKind::Tracked : CellKind::Changed;
                    groupNow[u] = mask;
                }
            }
            if (const CueRecord* live = store.LiveSnapshot.get())
                std::copy_n(live->Values.begin(), LiveCount, liveNow.begin());

            const auto cueAt = static_cast<size_t>(j);
            const uint8_t* before = j == 0 ? LiveStart.data() : LiveAfter.data() + (cueAt - 1) * LiveCount;
            uint8_t* kindsOut = Kinds.data() + cueAt * Rows.size();
            const Run& run = *CueRuns[cueAt];
            // A value row is Changed when its live value differs from the state before the cue. It
            // is Tracked when the cue's trimmed run holds its key within the cue's values and the
            // key is in scope. Otherwise it is Unscoped.
            for (size_t v = 0; v < ValueRows.size(); ++v) {
                const auto r = static_cast<size_t>(ValueRows[v]);
                const int p = RowLive[r];
                CellKind kind = CellKind::Unscoped;
                if (p >= 0 && liveNow[static_cast<size_t>(p)] != before[p]) {
                    kind = CellKind::Changed;
                } else {
                    const int q = run.RowAt[v];
                    if (q >= 0 && static_cast<size_t>(q) < cue.Values.size() && ParameterInScope(s, j, Rows[r].Key))
                        kind = CellKind::Tracked;
                }
                kindsOut[r] = static_cast<uint8_t>(kind);
            }
            // Name and control-group rows take the kinds worked out above; entries this cue did
            // not touch keep Unscoped.
            for (size_t r = 0; r < Rows.size(); ++r) {
                const int e = RowEntry[r];
                if (e < 0) continue;
                kindsOut[r] =
                    static_cast<uint8_t>(Rows[r].Field == TrackedField::Name ? nameKind[static_cast<size_t>(e)]
                                                                             : groupKind[static_cast<size_t>(e)]);
            }

            // These blocks still hold the old table's state after this cue, moved into place by
            // Update; they are compared before being overwritten.
            uint8_t* liveOut = LiveAfter.data() + cueAt * LiveCount;
            uint32_t* nameOut = NameAfter.data() + cueAt * entryCount;
            uint32_t* groupOut = GroupAfter.data() + cueAt * entryCount;
            // A relative cue next takes its base's values: the run may end before
            // it only when that base is one of the unchanged cues after the edit.
            const bool mayEnd = j >= last && oldIndex[cueAt] >= 0 && (delta == 0 || j > last) &&
                                !(j + 1 < n && store.Cues[cueAt + 1]->Relative() && BaseCueIndex(s, j + 1) <= last);
            const bool same = mayEnd && std::equal(liveNow.begin(), liveNow.end(), liveOut) &&
                              std::equal(nameNow.begin(), nameNow.end(), nameOut) &&
                              std::equal(groupNow.begin(), groupNow.end(), groupOut);
            std::copy(liveNow.begin(), liveNow.end(), liveOut);
            std::copy(nameNow.begin(), nameNow.end(), nameOut);
            std::copy(groupNow.begin(), groupNow.end(), groupOut);
            ++Recalled;
            // Once the state after an old cue matches, every later cue gets the same input as
            // before, so its stored state and kinds still hold.
            if (same) break;
        }
    }

    bool Update(const Show& show)
    {
        // Anything that changes the rows, the runs or the live run falls back to a full build,
        // which reports that the table changed.
        if (!Copy || &show != Source || !SameMaps(show) || !SameConsoleShape(show.Console, Console) ||
            HasLive != (GetCue(show, -1) != nullptr) || (HasLive && RunId(GetCue(show, -1)->Header) != LiveRun)) {
            Build(show);
            return true;
        }
        tSnapshots& store = Copy->Snapshots;
        const int oldCount = static_cast<int>(Sources.size());
        const int newCount = show.Snapshots.Count();
        const auto sourceCue = [&](int k) { return show.Snapshots.Cues[static_cast<size_t>(k)].get(); };
        const int common = std::min(oldCount, newCount);
        int prefix = 0;
        while (prefix < common && Sources[static_cast<size_t>(prefix)] == sourceCue(prefix)) ++prefix;
        int suffix = 0;
        while (suffix < common - prefix &&
               Sources[static_cast<size_t>(oldCount - 1 - suffix)] == sourceCue(newCount - 1 - suffix))
            ++suffix;
        const int delta = newCount - oldCount;
        // E.g. old [A B C D E] and new [A B X D E]: prefix 2, suffix 2, delta 0 and tailStart 3,
        // so first = last = 2 and oldIndex is [0 1 -1 3 4].
        const int tailStart = newCount - suffix;

        int first = INT_MAX, last = -1;
        if (tailStart > prefix || delta != 0) {
            first = prefix;
            last = tailStart - 1;
        }
        // oldIndex maps each new position to the old position of the same cue object, or -1 for a
        // new cue.
        std::vector<int> oldIndex(static_cast<size_t>(newCount), -1);
        for (int k = 0; k < prefix; ++k) oldIndex[static_cast<size_t>(k)] = k;
        for (int k = tailStart; k < newCount; ++k) oldIndex[static_cast<size_t>(k)] = k - delta;
        std::vector<uint8_t> reuse(static_cast<size_t>(newCount), 0);
        for (int k = 0; k < newCount; ++k) {
            const int o = oldIndex[static_cast<size_t>(k)];
            if (o < 0) continue;
            const auto u = static_cast<size_t>(o);
            const CueRecord& c = *sourceCue(k);
            // A kept position is reused only if the cue still has the same run and trimmed
            // contents; otherwise it widens the span to recall.
            if (RunId(c.Header) == CueRuns[u]->Id && SameAsTrimmed(c, *store.Cues[u], *CueRuns[u])) {
                reuse[static_cast<size_t>(k)] = 1;
            } else {
                first = std::min(first, k);
                last = std::max(last, k);
            }
        }
        // A changed layout or live snapshot changes the state before cue 0, so recalling starts at
        // the first cue.
        const bool startChanged = !SameConsole(show.Console, Console) || !SameLive(show);
        if (startChanged) first = 0;
        // A layout that recalls differently (a hold flag, a kind) can change any
        // cue: every cue is recalled again.
        if (!SameRecallSetting(show.Console, Console)) last = INT_MAX;
        // Nothing differs: the table stands as it is and false tells the caller so.
        if (first == INT_MAX) {
            FirstRecalled = -1;
            Recalled = 0;
            return false;
        }

        // The cue list of the copy in the show's new order, and the old table's
        // columns where the same cues stand.
        std::vector<std::unique_ptr<CueRecord>> cues(static_cast<size_t>(newCount));
        std::vector<const Run*> newRuns(static_cast<size_t>(newCount), nullptr);
        for (int k = 0; k < newCount; ++k) {
            const auto u = static_cast<size_t>(k);
            // Reused trimmed cues are moved out of the old list, so each old position is taken at
            // most once.
            if (reuse[u]) {
                const auto o = static_cast<size_t>(oldIndex[u]);
                cues[u] = std::move(store.Cues[o]);
                newRuns[u] = CueRuns[o];
            } else {
                cues[u] = Trimmed(show, *sourceCue(k), newRuns[u]);
            }
        }
        // Stored states move with their cues; blocks for new cues become zero until Recall fills
        // them.
        if (delta != 0 || tailStart > prefix) {
            LiveAfter = Moved(LiveAfter, LiveCount, oldIndex);
            NameAfter = Moved(NameAfter, Entries.size(), oldIndex);
            GroupAfter = Moved(GroupAfter, Entries.size(), oldIndex);
            Kinds = Moved(Kinds, Rows.size(), oldIndex);
        }
        store.Cues = std::move(cues);
        CueRuns = std::move(newRuns);
        Sources.clear();
        for (int k = 0; k < newCount; ++k) Sources.push_back(sourceCue(k));
        BuildKeyLists(*Copy);
        // The layout copy resets names and control groups and repoints CopyEntries; the live
        // snapshot is trimmed again only when its values differ, and the key lists are rebuilt
        // afterwards.
        if (startChanged) {
            TakeConsole(show);
            if (!SameLive(show)) TakeLive(show);
            BuildKeyLists(*Copy);
        }
        Recall(first, last, oldIndex, delta);
        return true;
    }

    // Builds a new flat array of `block`-sized blocks in the new cue order. E.g. block 3 and
    // oldIndex [0 -1 1] copy old 0..2 to 0..2, zero 3..5 and copy old 3..5 to 6..8.
    template <typename T>
    static std::vector<T> Moved(const std::vector<T>& from, size_t block, const std::vector<int>& oldIndex)
    {
        std::vector<T> to(oldIndex.size() * block, T{});
        for (size_t k = 0; k < oldIndex.size(); ++k)
            if (oldIndex[k] >= 0)
                std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(oldIndex[k]) * block), block,
                            to.begin() + static_cast<std::ptrdiff_t>(k * block));
        return to;
    }
};

// Extra is set before any Build, since MakeRows and RunOf read it.
ShowTracking::ShowTracking(TrackingKeys extra) : impl_(std::make_unique<Impl>()) { impl_->Extra = std::move(extra); }

// Defined here so the unique_ptr sees Impl as a complete type when it is destroyed.
ShowTracking::~ShowTracking() = default;

void ShowTracking::Build(const Show& show) { impl_->Build(show); }

bool ShowTracking::Update(const Show& show) { return impl_->Update(show); }

int ShowTracking::CueCount() const { return static_cast<int>(impl_->Sources.size()); }

int ShowTracking::RowCount() const { return static_cast<int>(impl_->Rows.size()); }

const TrackingRow& ShowTracking::Row(int row) const { return impl_->Rows[static_cast<size_t>(row)]; }

std::vector<int> ShowTracking::RowsOf(TrackedField field) const
{
    std::vector<int> out;
    for (size_t r = 0; r < impl_->Rows.size(); ++r)
        if (impl_->Rows[r].Field == field) out.push_back(static_cast<int>(r));
    return out;
}

// Reads the kind stored by the last recall at cue times the row count plus row; cue and row must
// lie within the table.
CellKind ShowTracking::Kind(int row, int cue) const
{
    return static_cast<CellKind>(
        impl_->Kinds[static_cast<size_t>(cue) * impl_->Rows.size() + static_cast<size_t>(row)]);
}

// Name rows give an index for Name, control-group rows a bit mask, and value rows the live value
// after the cue, or 0 when the key is not in the live snapshot.
uint32_t ShowTracking::Value(int row, int cue) const
{
    const Impl& m = *impl_;
    const auto r = static_cast<size_t>(row), c = static_cast<size_t>(cue);
    if (const int e = m.RowEntry[r]; e >= 0) {
        const size_t at = c * m.Entries.size() + static_cast<size_t>(e);
        return m.Rows[r].Field == TrackedField::Name ? m.NameAfter[at] : m.GroupAfter[at];
    }
    const int p = m.RowLive[r];
    return p < 0 ? 0 : m.LiveAfter[c * m.LiveCount + static_cast<size_t>(p)];
}

// The same cells as Value but for the state before the first cue.
uint32_t ShowTracking::StartValue(int row) const
{
    const Impl& m = *impl_;
    const auto r = static_cast<size_t>(row);
    if (const int e = m.RowEntry[r]; e >= 0)
        return m.Rows[r].Field == TrackedField::Name ? m.NameStart[static_cast<size_t>(e)]
                                                     : m.GroupStart[static_cast<size_t>(e)];
    const int p = m.RowLive[r];
    return p < 0 ? 0 : m.LiveStart[static_cast<size_t>(p)];
}

const std::string& ShowTracking::Name(uint32_t index) const { return impl_->Names[index]; }

// Looks from the cue one step away in the direction of `step` and returns the first cue whose cell
// is Changed, or -1 once it leaves the table.
int ShowTracking::NextChange(int row, int cue, int step) const
{
    for (int c = cue + step; c >= 0 && c < CueCount(); c += step)
        if (Kind(row, c) == CellKind::Changed) return c;
    return -1;
}

// -1 and 0 respectively after an Update that found nothing to recalculate.
int ShowTracking::FirstRecalled() const { return impl_->FirstRecalled; }

int ShowTracking::CuesRecalled() const { return impl_->Recalled; }

std::string TrackedParameterName(const TrackingRow& row)
{
    switch (row.Field) {
    case TrackedField::Fader: return UserText("k7::Reports", "fader");
    case TrackedField::Mute: return UserText("k7::Reports", "mute");
    case TrackedField::ControlGroups: return UserText("k7::Reports", "cg");
    case TrackedField::Name: return UserText("k7::Reports", "name");
    case TrackedField::Key: break;
    }
    // Key rows are named by their parameter key; the four fixed fields use their own short texts.
    return ParameterText(row.Key);
}

std::string TrackedValueText(const ShowTracking& tracking, int row, uint32_t value)
{
    switch (tracking.Row(row).Field) {
    case TrackedField::Mute:
        // A mute value of 255 reads "muted" and 0 "on"; any other value is shown as its number.
        return value == 255 ? UserText("k7::Reports", "muted")
               : value == 0 ? UserText("k7::Reports", "on")
                            : std::to_string(value);
    case TrackedField::ControlGroups: {
        std::string text;
        // Lists the set bits as control-group numbers 1 to 32, e.g. a mask of 0x5 gives "1,3".
        for (int cg = 1; cg <= 32; ++cg)
            if (value & (1u << (cg - 1))) text += (text.empty() ? "" : ",") + std::to_string(cg);
        return text.empty() ? UserText("k7::Reports", "none") : text;
    }
    // The value is an index from NameAfter or NameStart; the stored name is Latin-1 and is
    // converted for display.
    case TrackedField::Name: return Latin1ToUtf8(tracking.Name(value));
    default: return std::to_string(value);
    }
}

} // namespace k7
