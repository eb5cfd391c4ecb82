#include "report/Tracking.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "report/CueText.h"
#include "util/Text8.h"

namespace k7 {

namespace {

// A name no cue channel record can hold (a record holds at most 15 characters):
// given to a channel before a recall, it is still there afterwards exactly when
// the cue left the channel's name alone.
const std::string Untouched(20, '\x7f');

uint32_t RunId(const SnapshotHeader& h) { return static_cast<uint32_t>(h.MapId) << 16 | h.MapCount; }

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
    const auto setting = [](size_t at) { return !(at >= 9 && at < 17) && !(at >= 26 && at <= 58) && at < 76; };
    for (size_t g = 0; g < a.Groups.size(); ++g)
        for (size_t e = 0; e < a.Groups[g].Entries.size(); ++e) {
            const ChannelRecord &x = a.Groups[g].Entries[e].Record, &y = b.Groups[g].Entries[e].Record;
            for (size_t at = 0; at < ChannelRecord::Size; ++at)
                if (setting(at) && x.Bytes[at] != y.Bytes[at]) return false;
        }
    return true;
}

bool SameChannels(const tSnapChannelList& a, const tSnapChannelList& b)
{
    if (a.size() != b.size()) return false;
    const auto &x = a.Records(), &y = b.Records();
    for (size_t k = 0; k < x.size(); ++k)
        if (x[k].Data != y[k].Data) return false;
    return true;
}

} // namespace

struct ShowTracking::Impl {
    // A map run of the show and what the trimmed copy keeps of it.
    struct Run {
        uint32_t Id = 0;            // the show's run: map id << 16 | map count
        int Slot = 0;               // the trimmed run's slot in the copy's maps
        std::vector<uint32_t> Kept; // positions of the show's run that are kept, in order
        std::vector<int32_t> RowAt; // per value row: a position of its key in the trimmed run, or -1
    };

    TrackingKeys extra;
    const Show* source = nullptr;
    std::unique_ptr<Show> copy; // the trimmed copy the cues are recalled on
    std::vector<const SnapshotMap*> mapSlots;
    std::map<uint32_t, Run> runs;
    uint32_t liveRun = 0;
    bool hasLive = false;
    std::unordered_set<ParameterKey> tracked;
    tConsole console; // the show's layout the table starts from
    std::vector<const CueRecord*> sources;
    std::vector<const Run*> cueRuns; // per cue of the copy

    std::vector<TrackingRow> rows;
    std::vector<int> rowLive;  // value rows: position in the trimmed live snapshot (-1: none)
    std::vector<int> rowEntry; // control-group and name rows: the channel's entry
    std::vector<int> valueRows;
    std::vector<ChannelId> entries;
    std::vector<ChannelEntry*> copyEntries;
    std::vector<int32_t> entryOfId = std::vector<int32_t>(65536, -1);
    size_t liveCount = 0;

    // State before the first cue and after each cue, cue by cue.
    std::vector<uint8_t> liveStart;
    std::vector<uint32_t> nameStart, groupStart;
    std::vector<uint8_t> liveAfter;
    std::vector<uint32_t> nameAfter, groupAfter;
    std::vector<uint8_t> kinds;

    std::vector<std::string> names;
    std::unordered_map<std::string, uint32_t> nameIndex;

    int firstRecalled = -1, recalled = 0;

    uint32_t Intern(const std::string& name)
    {
        const auto [it, added] = nameIndex.try_emplace(name, static_cast<uint32_t>(names.size()));
        if (added) names.push_back(name);
        return it->second;
    }

    bool InLive(ParameterKey key, const std::unordered_set<ParameterKey>& live) const { return live.count(key) != 0; }

    void MakeRows(const Show& show)
    {
        rows.clear();
        entries.clear();
        std::fill(entryOfId.begin(), entryOfId.end(), -1);
        const std::vector<ParameterKey> liveKeys = SnapshotKeys(show, -1);
        const std::unordered_set<ParameterKey> live(liveKeys.begin(), liveKeys.end());
        std::unordered_map<ChannelId, std::vector<ParameterKey>> byChannel;
        if (extra.AllKeys) {
            std::unordered_set<ParameterKey> seen;
            for (ParameterKey k : liveKeys)
                if (seen.insert(k).second) byChannel[KeyChannel(k)].push_back(k);
        }
        const auto add = [&](ChannelId id, TrackedField field, ParameterKey key, int group) {
            rows.push_back({id, field, key, group});
        };
        for (size_t g = 0; g < show.Console.Groups.size(); ++g) {
            const int group = static_cast<int>(g);
            for (const ChannelEntry& e : show.Console.Groups[g].Entries) {
                const ChannelId id = e.Id();
                if (entryOfId[id] >= 0) continue; // a channel listed twice counts once
                entryOfId[id] = static_cast<int32_t>(entries.size());
                entries.push_back(id);
                const uint8_t section = MuteSection(ChannelType(id));
                const ParameterKey fader = MakeKey(id, section, 1);
                if (section != 0 && IsFaderKey(fader) && InLive(fader, live))
                    add(id, TrackedField::Fader, fader, group);
                if (section != 0 && InLive(MuteKey(id), live)) add(id, TrackedField::Mute, MuteKey(id), group);
                const uint8_t kind = e.Record.Kind();
                if (kind >= 1 && kind <= 5) add(id, TrackedField::ControlGroups, 0, group);
                add(id, TrackedField::Name, 0, group);
                if (extra.AllKeys) {
                    const auto it = byChannel.find(id);
                    if (it == byChannel.end()) continue;
                    for (ParameterKey k : it->second) add(id, TrackedField::Key, k, group);
                    byChannel.erase(it);
                    continue;
                }
                for (uint16_t si : extra.SectionItems) {
                    const ParameterKey k = MakeKey(id, static_cast<uint8_t>(si >> 8), static_cast<uint8_t>(si));
                    if (InLive(k, live)) add(id, TrackedField::Key, k, group);
                }
                for (ParameterKey k : extra.Keys)
                    if (KeyChannel(k) == id && InLive(k, live)) add(id, TrackedField::Key, k, group);
            }
        }
        // Keys of channels the layout does not have.
        if (extra.AllKeys) {
            std::vector<ParameterKey> rest;
            for (const auto& [id, keys] : byChannel) rest.insert(rest.end(), keys.begin(), keys.end());
            std::sort(rest.begin(), rest.end());
            for (ParameterKey k : rest) add(KeyChannel(k), TrackedField::Key, k, -1);
        } else {
            for (ParameterKey k : extra.Keys)
                if (entryOfId[KeyChannel(k)] < 0 && InLive(k, live)) add(KeyChannel(k), TrackedField::Key, k, -1);
        }
        tracked.clear();
        valueRows.clear();
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].Field == TrackedField::Fader || rows[r].Field == TrackedField::Mute ||
                rows[r].Field == TrackedField::Key) {
                tracked.insert(rows[r].Key);
                valueRows.push_back(static_cast<int>(r));
            }
        rowEntry.assign(rows.size(), -1);
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].Field == TrackedField::ControlGroups || rows[r].Field == TrackedField::Name)
                rowEntry[r] = entryOfId[rows[r].Channel];
    }

    // The show's run `id` and what the copy keeps of it.
    const Run& RunOf(const Show& show, const SnapshotHeader& h)
    {
        const uint32_t id = RunId(h);
        const auto found = runs.find(id);
        if (found != runs.end()) return found->second;
        Run& run = runs[id];
        run.Id = id;
        const std::vector<ParameterKey> keys = MakeKeyList(show.CueMaps, h.MapId, h.MapCount).RunKeys;
        auto map = std::make_unique<SnapshotMap>();
        for (size_t p = 0; p < keys.size(); ++p)
            if (extra.AllKeys || tracked.count(keys[p])) {
                run.Kept.push_back(static_cast<uint32_t>(p));
                map->Keys.push_back(keys[p]);
            }
        std::unordered_map<ParameterKey, int32_t> at;
        for (size_t k = map->Keys.size(); k-- > 0;) at[map->Keys[k]] = static_cast<int32_t>(k);
        run.RowAt.assign(valueRows.size(), -1);
        for (size_t v = 0; v < valueRows.size(); ++v) {
            const auto it = at.find(rows[static_cast<size_t>(valueRows[v])].Key);
            if (it != at.end()) run.RowAt[v] = it->second;
        }
        run.Slot = copy->CueMaps.Count();
        copy->CueMaps.Slots.push_back(std::move(map));
        return run;
    }

    // The copy of a snapshot that keeps the tracked values and all the cue says about scope and channels.
    std::unique_ptr<CueRecord> Trimmed(const Show& show, const CueRecord& c, const Run*& runOut)
    {
        const Run& run = RunOf(show, c.Header);
        runOut = &run;
        auto t = std::make_unique<CueRecord>();
        t->Header = c.Header;
        t->Header.MapId = static_cast<uint16_t>(run.Slot);
        t->Header.MapCount = 1;
        Bytes values;
        values.reserve(run.Kept.size());
        for (uint32_t p : run.Kept) {
            if (p >= c.Values.size()) break;
            values.push_back(c.Values[p]);
        }
        if (c.Relative()) {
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
        return k == t.Values.size() && SameChannels(c.Channels, t.Channels);
    }

    void TakeConsole(const Show& show)
    {
        console = show.Console;
        copy->Console = show.Console;
        copyEntries.assign(entries.size(), nullptr);
        for (size_t e = 0; e < entries.size(); ++e) copyEntries[e] = FindChannel(copy->Console, entries[e]);
        nameStart.assign(entries.size(), 0);
        groupStart.assign(entries.size(), 0);
        for (size_t e = 0; e < entries.size(); ++e) {
            nameStart[e] = Intern(copyEntries[e]->Record.Name());
            groupStart[e] = copyEntries[e]->Record.ControlGroups();
        }
    }

    void TakeLive(const Show& show)
    {
        liveStart.clear();
        if (const CueRecord* live = hasLive ? GetCue(show, -1) : nullptr) {
            const Run* run = nullptr;
            copy->Snapshots.LiveSnapshot = Trimmed(show, *live, run);
            liveStart.assign(copy->Snapshots.LiveSnapshot->Values.begin(), copy->Snapshots.LiveSnapshot->Values.end());
        }
    }

    bool SameLive(const Show& show) const
    {
        const CueRecord* live = GetCue(show, -1);
        if (!live) return !hasLive;
        const Run& run = runs.at(liveRun);
        size_t k = 0;
        for (uint32_t p : run.Kept) {
            if (p >= live->Values.size()) break;
            if (k >= liveStart.size() || live->Values[p] != liveStart[k]) return false;
            ++k;
        }
        return k == liveStart.size();
    }

    bool SameMaps(const Show& show) const
    {
        if (show.CueMaps.Slots.size() != mapSlots.size()) return false;
        for (size_t k = 0; k < mapSlots.size(); ++k)
            if (show.CueMaps.Slots[k].get() != mapSlots[k]) return false;
        return true;
    }

    void Build(const Show& show)
    {
        source = &show;
        names.clear();
        nameIndex.clear();
        runs.clear();
        MakeRows(show);
        copy = std::make_unique<Show>();
        copy->Snapshots.LiveUpdate = false;
        mapSlots.clear();
        for (const auto& slot : show.CueMaps.Slots) mapSlots.push_back(slot.get());
        const CueRecord* live = GetCue(show, -1);
        hasLive = live != nullptr;
        liveRun = live ? RunId(live->Header) : 0;
        TakeLive(show);
        sources.clear();
        cueRuns.clear();
        for (const auto& c : show.Snapshots.Cues) {
            const Run* run = nullptr;
            copy->Snapshots.Cues.push_back(Trimmed(show, *c, run));
            sources.push_back(c.get());
            cueRuns.push_back(run);
        }
        BuildKeyLists(*copy);
        liveCount = liveStart.size();
        rowLive.assign(rows.size(), -1);
        for (int r : valueRows)
            rowLive[static_cast<size_t>(r)] = ValuePosition(*copy, -1, rows[static_cast<size_t>(r)].Key);
        TakeConsole(show);
        const size_t n = sources.size();
        liveAfter.assign(n * liveCount, 0);
        nameAfter.assign(n * entries.size(), 0);
        groupAfter.assign(n * entries.size(), 0);
        kinds.assign(n * rows.size(), 0);
        std::vector<int> oldIndex(n, -1);
        Recall(0, INT_MAX, oldIndex, 0);
    }

    // Recalls the cues from `first` on. The state after cue j may end the run
    // when j >= last, the cue at j and every cue after it are the ones the old
    // table had (oldIndex), and the state equals the old one.
    void Recall(int first, int last, const std::vector<int>& oldIndex, int delta)
    {
        Show& s = *copy;
        tSnapshots& store = s.Snapshots;
        const int n = store.Count();
        firstRecalled = first < n ? first : -1;
        recalled = 0;
        if (first >= n) return;
        store.BaseCopy.reset();
        store.BaseCue = nullptr;
        const size_t entryCount = entries.size();
        std::vector<uint32_t> nameNow(entryCount), groupNow(entryCount);
        if (first == 0) {
            nameNow = nameStart;
            groupNow = groupStart;
        } else {
            const size_t at = static_cast<size_t>(first - 1) * entryCount;
            std::copy_n(nameAfter.begin() + static_cast<std::ptrdiff_t>(at), entryCount, nameNow.begin());
            std::copy_n(groupAfter.begin() + static_cast<std::ptrdiff_t>(at), entryCount, groupNow.begin());
        }
        if (CueRecord* live = store.LiveSnapshot.get()) {
            const uint8_t* before =
                first == 0 ? liveStart.data() : liveAfter.data() + static_cast<size_t>(first - 1) * liveCount;
            std::copy_n(before, liveCount, live->Values.data());
        }
        for (size_t e = 0; e < entryCount; ++e) {
            copyEntries[e]->Record.SetName(names[nameNow[e]]);
            copyEntries[e]->Record.SetControlGroups(groupNow[e]);
        }

        std::vector<uint8_t> touched(entryCount, 0);
        std::vector<uint32_t> lastMask(entryCount, 0);
        std::vector<int> touchedList;
        std::vector<CellKind> nameKind(entryCount), groupKind(entryCount);
        std::vector<uint8_t> liveNow(liveCount);
        for (int j = first; j < n; ++j) {
            const CueRecord& cue = *store.Cues[static_cast<size_t>(j)];
            touchedList.clear();
            for (const CueChannelRecord& r : cue.Channels) {
                const int e = entryOfId[r.Id()];
                if (e < 0) continue;
                if (!touched[static_cast<size_t>(e)]) {
                    touched[static_cast<size_t>(e)] = 1;
                    touchedList.push_back(e);
                }
                lastMask[static_cast<size_t>(e)] = r.ControlGroups();
            }
            for (int e : touchedList) {
                ChannelRecord& r = copyEntries[static_cast<size_t>(e)]->Record;
                r.SetName(Untouched);
                r.SetControlGroups(~lastMask[static_cast<size_t>(e)]);
            }
            RecallCue(s, j);
            std::fill(nameKind.begin(), nameKind.end(), CellKind::Unscoped);
            std::fill(groupKind.begin(), groupKind.end(), CellKind::Unscoped);
            for (int e : touchedList) {
                const auto u = static_cast<size_t>(e);
                touched[u] = 0;
                ChannelRecord& r = copyEntries[u]->Record;
                const std::string name = r.Name();
                if (name == Untouched) {
                    r.SetName(names[nameNow[u]]);
                } else {
                    const uint32_t index = name == names[nameNow[u]] ? nameNow[u] : Intern(name);
                    nameKind[u] = index == nameNow[u] ? CellKind::Tracked : CellKind::Changed;
                    nameNow[u] = index;
                }
                const uint32_t mask = r.ControlGroups();
                if (mask == ~lastMask[u]) {
                    r.SetControlGroups(groupNow[u]);
                } else {
                    groupKind[u] = mask == groupNow[u] ? CellKind::Tracked : CellKind::Changed;
                    groupNow[u] = mask;
                }
            }
            if (const CueRecord* live = store.LiveSnapshot.get())
                std::copy_n(live->Values.begin(), liveCount, liveNow.begin());

            const auto cueAt = static_cast<size_t>(j);
            const uint8_t* before = j == 0 ? liveStart.data() : liveAfter.data() + (cueAt - 1) * liveCount;
            uint8_t* kindsOut = kinds.data() + cueAt * rows.size();
            const Run& run = *cueRuns[cueAt];
            for (size_t v = 0; v < valueRows.size(); ++v) {
                const auto r = static_cast<size_t>(valueRows[v]);
                const int p = rowLive[r];
                CellKind kind = CellKind::Unscoped;
                if (p >= 0 && liveNow[static_cast<size_t>(p)] != before[p]) {
                    kind = CellKind::Changed;
                } else {
                    const int q = run.RowAt[v];
                    if (q >= 0 && static_cast<size_t>(q) < cue.Values.size() && ParameterInScope(s, j, rows[r].Key))
                        kind = CellKind::Tracked;
                }
                kindsOut[r] = static_cast<uint8_t>(kind);
            }
            for (size_t r = 0; r < rows.size(); ++r) {
                const int e = rowEntry[r];
                if (e < 0) continue;
                kindsOut[r] =
                    static_cast<uint8_t>(rows[r].Field == TrackedField::Name ? nameKind[static_cast<size_t>(e)]
                                                                             : groupKind[static_cast<size_t>(e)]);
            }

            uint8_t* liveOut = liveAfter.data() + cueAt * liveCount;
            uint32_t* nameOut = nameAfter.data() + cueAt * entryCount;
            uint32_t* groupOut = groupAfter.data() + cueAt * entryCount;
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
            ++recalled;
            if (same) break;
        }
    }

    bool Update(const Show& show)
    {
        if (!copy || &show != source || !SameMaps(show) || !SameConsoleShape(show.Console, console) ||
            hasLive != (GetCue(show, -1) != nullptr) || (hasLive && RunId(GetCue(show, -1)->Header) != liveRun)) {
            Build(show);
            return true;
        }
        tSnapshots& store = copy->Snapshots;
        const int oldCount = static_cast<int>(sources.size());
        const int newCount = show.Snapshots.Count();
        const auto sourceCue = [&](int k) { return show.Snapshots.Cues[static_cast<size_t>(k)].get(); };
        const int common = std::min(oldCount, newCount);
        int prefix = 0;
        while (prefix < common && sources[static_cast<size_t>(prefix)] == sourceCue(prefix)) ++prefix;
        int suffix = 0;
        while (suffix < common - prefix &&
               sources[static_cast<size_t>(oldCount - 1 - suffix)] == sourceCue(newCount - 1 - suffix))
            ++suffix;
        const int delta = newCount - oldCount;
        const int tailStart = newCount - suffix;

        int first = INT_MAX, last = -1;
        if (tailStart > prefix || delta != 0) {
            first = prefix;
            last = tailStart - 1;
        }
        std::vector<int> oldIndex(static_cast<size_t>(newCount), -1);
        for (int k = 0; k < prefix; ++k) oldIndex[static_cast<size_t>(k)] = k;
        for (int k = tailStart; k < newCount; ++k) oldIndex[static_cast<size_t>(k)] = k - delta;
        std::vector<uint8_t> reuse(static_cast<size_t>(newCount), 0);
        for (int k = 0; k < newCount; ++k) {
            const int o = oldIndex[static_cast<size_t>(k)];
            if (o < 0) continue;
            const auto u = static_cast<size_t>(o);
            const CueRecord& c = *sourceCue(k);
            if (RunId(c.Header) == cueRuns[u]->Id && SameAsTrimmed(c, *store.Cues[u], *cueRuns[u])) {
                reuse[static_cast<size_t>(k)] = 1;
            } else {
                first = std::min(first, k);
                last = std::max(last, k);
            }
        }
        const bool startChanged = !SameConsole(show.Console, console) || !SameLive(show);
        if (startChanged) first = 0;
        // A layout that recalls differently (a hold flag, a kind) can change any
        // cue: every cue is recalled again.
        if (!SameRecallSetting(show.Console, console)) last = INT_MAX;
        if (first == INT_MAX) {
            firstRecalled = -1;
            recalled = 0;
            return false;
        }

        // The cue list of the copy in the show's new order, and the old table's
        // columns where the same cues stand.
        std::vector<std::unique_ptr<CueRecord>> cues(static_cast<size_t>(newCount));
        std::vector<const Run*> newRuns(static_cast<size_t>(newCount), nullptr);
        for (int k = 0; k < newCount; ++k) {
            const auto u = static_cast<size_t>(k);
            if (reuse[u]) {
                const auto o = static_cast<size_t>(oldIndex[u]);
                cues[u] = std::move(store.Cues[o]);
                newRuns[u] = cueRuns[o];
            } else {
                cues[u] = Trimmed(show, *sourceCue(k), newRuns[u]);
            }
        }
        if (delta != 0 || tailStart > prefix) {
            liveAfter = Moved(liveAfter, liveCount, oldIndex);
            nameAfter = Moved(nameAfter, entries.size(), oldIndex);
            groupAfter = Moved(groupAfter, entries.size(), oldIndex);
            kinds = Moved(kinds, rows.size(), oldIndex);
        }
        store.Cues = std::move(cues);
        cueRuns = std::move(newRuns);
        sources.clear();
        for (int k = 0; k < newCount; ++k) sources.push_back(sourceCue(k));
        BuildKeyLists(*copy);
        if (startChanged) {
            TakeConsole(show);
            if (!SameLive(show)) TakeLive(show);
            BuildKeyLists(*copy);
        }
        Recall(first, last, oldIndex, delta);
        return true;
    }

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

ShowTracking::ShowTracking(TrackingKeys extra) : impl_(std::make_unique<Impl>()) { impl_->extra = std::move(extra); }

ShowTracking::~ShowTracking() = default;

void ShowTracking::Build(const Show& show) { impl_->Build(show); }

bool ShowTracking::Update(const Show& show) { return impl_->Update(show); }

int ShowTracking::CueCount() const { return static_cast<int>(impl_->sources.size()); }

int ShowTracking::RowCount() const { return static_cast<int>(impl_->rows.size()); }

const TrackingRow& ShowTracking::Row(int row) const { return impl_->rows[static_cast<size_t>(row)]; }

std::vector<int> ShowTracking::RowsOf(TrackedField field) const
{
    std::vector<int> out;
    for (size_t r = 0; r < impl_->rows.size(); ++r)
        if (impl_->rows[r].Field == field) out.push_back(static_cast<int>(r));
    return out;
}

CellKind ShowTracking::Kind(int row, int cue) const
{
    return static_cast<CellKind>(
        impl_->kinds[static_cast<size_t>(cue) * impl_->rows.size() + static_cast<size_t>(row)]);
}

uint32_t ShowTracking::Value(int row, int cue) const
{
    const Impl& m = *impl_;
    const auto r = static_cast<size_t>(row), c = static_cast<size_t>(cue);
    if (const int e = m.rowEntry[r]; e >= 0) {
        const size_t at = c * m.entries.size() + static_cast<size_t>(e);
        return m.rows[r].Field == TrackedField::Name ? m.nameAfter[at] : m.groupAfter[at];
    }
    const int p = m.rowLive[r];
    return p < 0 ? 0 : m.liveAfter[c * m.liveCount + static_cast<size_t>(p)];
}

uint32_t ShowTracking::StartValue(int row) const
{
    const Impl& m = *impl_;
    const auto r = static_cast<size_t>(row);
    if (const int e = m.rowEntry[r]; e >= 0)
        return m.rows[r].Field == TrackedField::Name ? m.nameStart[static_cast<size_t>(e)]
                                                     : m.groupStart[static_cast<size_t>(e)];
    const int p = m.rowLive[r];
    return p < 0 ? 0 : m.liveStart[static_cast<size_t>(p)];
}

const std::string& ShowTracking::Name(uint32_t index) const { return impl_->names[index]; }

int ShowTracking::NextChange(int row, int cue, int step) const
{
    for (int c = cue + step; c >= 0 && c < CueCount(); c += step)
        if (Kind(row, c) == CellKind::Changed) return c;
    return -1;
}

int ShowTracking::FirstRecalled() const { return impl_->firstRecalled; }

int ShowTracking::CuesRecalled() const { return impl_->recalled; }

std::string TrackedParameterName(const TrackingRow& row)
{
    switch (row.Field) {
    case TrackedField::Fader: return "fader";
    case TrackedField::Mute: return "mute";
    case TrackedField::ControlGroups: return "cg";
    case TrackedField::Name: return "name";
    case TrackedField::Key: break;
    }
    return ParameterText(row.Key);
}

std::string TrackedValueText(const ShowTracking& tracking, int row, uint32_t value)
{
    switch (tracking.Row(row).Field) {
    case TrackedField::Mute: return value == 255 ? "muted" : value == 0 ? "open" : std::to_string(value);
    case TrackedField::ControlGroups: {
        std::string text;
        for (int cg = 1; cg <= 32; ++cg)
            if (value & (1u << (cg - 1))) text += (text.empty() ? "" : ",") + std::to_string(cg);
        return text.empty() ? "none" : text;
    }
    case TrackedField::Name: return Latin1ToUtf8(tracking.Name(value));
    default: return std::to_string(value);
    }
}

} // namespace k7
