#include "edit/MirrorDiff.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "edit/ChannelEdits.h"

namespace k7::history {

namespace {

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

void SendMidiList(EditContext& ctx, const std::vector<MIDIEntry>& was, const std::vector<MIDIEntry>& now)
{
    const Middle m =
        DifferingMiddle(was.size(), now.size(), [&](size_t i, size_t j) { return SameEntry(was[i], now[j]); });
    const size_t replaced = std::min(m.OldCount, m.NewCount);
    for (size_t k = 0; k < replaced; ++k) ctx.Link.SendMIDIEntry(MidiReplace, static_cast<int>(m.First + k));
    for (size_t k = m.OldCount; k > replaced; --k)
        ctx.Link.SendMIDIEntry(MidiDelete, static_cast<int>(m.First + k - 1));
    for (size_t k = replaced; k < m.NewCount; ++k) ctx.Link.SendMIDIEntry(MidiInsert, static_cast<int>(m.First + k));
}

// The cues of `order` that keep their places relative to each other when it
// becomes `target` (`rank`: each cue's place in the target): the longest run
// in target order, so that as few cues as possible are moved.
std::unordered_set<CueId> LongestKeptRun(const std::vector<CueId>& order, const std::unordered_map<CueId, size_t>& rank)
{
    std::vector<size_t> tails;                // per run length, the index of the smallest last rank
    std::vector<size_t> before(order.size()); // the index before each in its run
    for (size_t i = 0; i < order.size(); ++i) {
        const size_t r = rank.at(order[i]);
        const auto at = std::lower_bound(tails.begin(), tails.end(), r,
                                         [&](size_t index, size_t value) { return rank.at(order[index]) < value; });
        before[i] = at == tails.begin() ? order.size() : *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::unordered_set<CueId> kept;
    for (size_t i = tails.empty() ? order.size() : tails.back(); i < order.size(); i = before[i]) kept.insert(order[i]);
    return kept;
}

// Deletes, moves and inserts that turn the old order into the new one. A
// console numbers a cue it moves or inserts itself: the cues moved go into
// `moved`, the cues sent whole into `sentWhole`.
void SendOrder(EditContext& ctx, std::vector<CueId> work, const std::vector<CueId>& target,
               std::unordered_set<CueId>& sentWhole, std::unordered_set<CueId>& moved)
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
    std::unordered_map<CueId, size_t> rank;
    for (CueId id : target)
        if (kept.count(id)) {
            rank[id] = staying.size();
            staying.push_back(id);
        }
    // Each cue outside the longest run goes after the cue it follows in the
    // target, taken in target order.
    const std::unordered_set<CueId> still = LongestKeptRun(work, rank);
    for (size_t t = 0; t < staying.size(); ++t) {
        if (still.count(staying[t])) continue;
        const auto from = std::find(work.begin(), work.end(), staying[t]);
        const size_t j = static_cast<size_t>(from - work.begin());
        work.erase(from);
        const size_t to =
            t == 0 ? 0 : static_cast<size_t>(std::find(work.begin(), work.end(), staying[t - 1]) - work.begin()) + 1;
        work.insert(work.begin() + static_cast<std::ptrdiff_t>(to), staying[t]);
        if (j == to) continue;
        value(ParamMoveCue, static_cast<int>(j), static_cast<int>(to));
        moved.insert(staying[t]);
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

// What changed in one cue. `numbered`: its number is sent whatever it was.
void SendCueDifferences(EditContext& ctx, int i, const CueCopy& was, const CueCopy& now, bool numbered)
{
    LinkSender& link = ctx.Link;
    const CueFields& a = was.Small;
    const CueFields& b = now.Small;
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
    if (a.Timing.Number != b.Timing.Number || numbered) value(ParamCueNumber, b.Timing.Number);
    if (a.Timing.TextColour != b.Timing.TextColour || a.Timing.BackColour != b.Timing.BackColour) {
        value(ParamTextColour, static_cast<int32_t>(b.Timing.TextColour));
        value(ParamBackColour, static_cast<int32_t>(b.Timing.BackColour));
    }
    if (a.Notes != b.Notes) link.SendCueText(CueParameterCode, ParamCueNotes, i, b.Notes);
    if (a.Crossfade != b.Crossfade) value(ParamCrossfade, b.Crossfade);
    if (a.Timing.StepDuration != b.Timing.StepDuration) value(ParamStepDuration, b.Timing.StepDuration);
    if (a.Timing.UseStepTime != b.Timing.UseStepTime) value(ParamUseStepTime, b.Timing.UseStepTime ? 255 : 0);
    const uint8_t mcA = a.Timing.MachineControl, mcB = b.Timing.MachineControl;
    if (a.Timing.PlayFrom != b.Timing.PlayFrom) value(ParamPlayFrom, b.Timing.PlayFrom);
    if ((mcA ^ mcB) & 1) value(ParamPlayFromUsed, mcB & 1 ? 255 : 0);
    if (a.Timing.PlayTo != b.Timing.PlayTo) value(ParamPlayTo, b.Timing.PlayTo);
    if ((mcA ^ mcB) & 2) value(ParamPlayToUsed, mcB & 2 ? 255 : 0);
    if (a.Timing.LocateTo != b.Timing.LocateTo) value(ParamLocateTo, b.Timing.LocateTo);
    if ((mcA ^ mcB) & 4) value(ParamLocateToUsed, mcB & 4 ? 255 : 0);
    for (int r = 0; r < 32; ++r) {
        const uint32_t bit = 1u << r;
        if ((a.RelayOn ^ b.RelayOn) & bit)
            value(RelayParameter(r), (b.RelayOn & bit ? 1 : 0) + (b.RelayPulse & bit ? 1 : 0));
    }
    if ((was.MidiLink == 0) != (now.MidiLink == 0)) value(ParamMidiLink, now.MidiLink);
    for (size_t k : records) link.SendCueChannelEntry(i, (*now.Channels)[k]);
}

void SendChannelNames(EditContext& ctx, const std::vector<tGroup>& was, const std::vector<tGroup>& now)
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

// An alias as a console holds it while the messages are worked out: its
// display name, and the alias of the new state it becomes (none: deleted).
struct HeldAlias {
    std::string Name;
    const Preset* Becomes = nullptr;
};

void SortHeld(std::vector<HeldAlias>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const HeldAlias& a, const HeldAlias& b) {
        return std::lexicographical_compare(
            a.Name.begin(), a.Name.end(), b.Name.begin(), b.Name.end(),
            [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
    });
}

// Names the alias at `k` of what the console holds as `target`, as the console
// does it: the alias name (which renames the display name after its " - "),
// then the display name where that did not give it. Returns its place after.
void NameHeldAlias(EditContext& ctx, std::vector<HeldAlias>& held, const Preset& target)
{
    const auto place = [&] {
        return static_cast<int>(
            std::find_if(held.begin(), held.end(), [&](const HeldAlias& a) { return a.Becomes == &target; }) -
            held.begin());
    };
    HeldAlias& alias = held[static_cast<size_t>(place())];
    const std::string text = target.Record.Name();
    if (alias.Name != target.Name || text != AliasPart(target.Name)) {
        ctx.Link.SendCueText(AliasTextCode, PresetAliasName, place(), text);
        if (const size_t dash = alias.Name.find(" - "); dash != std::string::npos)
            alias.Name = alias.Name.substr(0, dash + 3) + text;
        SortHeld(held);
    }
    HeldAlias& named = held[static_cast<size_t>(place())];
    if (named.Name == target.Name) return;
    ctx.Link.SendCueText(AliasTextCode, PresetDisplayName, place(), target.Name);
    named.Name = target.Name;
    SortHeld(held);
}

// The aliases of the new state against the old: each old alias that stays
// (the same channel and values, whatever its name) keeps its place in the
// console's list and is renamed; the others are deleted, and the new ones added
// from their channels and named.
void SendAliases(EditContext& ctx, const std::vector<Preset>& was, const std::vector<Preset>& now)
{
    const auto same = [](const Preset& a, const Preset& b, bool byName) {
        return a.Record.Id() == b.Record.Id() && a.Values == b.Values && a.LibraryKind == b.LibraryKind &&
               (!byName || (a.Name == b.Name && a.Record.Bytes == b.Record.Bytes));
    };
    std::vector<HeldAlias> held;
    for (const Preset& p : was) held.push_back({p.Name, nullptr});
    std::vector<bool> taken(now.size(), false);
    for (const bool byName : {true, false})
        for (size_t i = 0; i < was.size(); ++i)
            for (size_t j = 0; j < now.size() && !held[i].Becomes; ++j)
                if (!taken[j] && same(was[i], now[j], byName)) {
                    held[i].Becomes = &now[j];
                    taken[j] = true;
                }
    for (size_t i = held.size(); i-- > 0;) {
        if (held[i].Becomes) continue;
        ctx.Link.SendPresetChange(PresetDelete, 0, static_cast<int>(i), was[i].Record.Id());
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (size_t j = 0; j < now.size(); ++j) {
        if (!taken[j]) continue;
        NameHeldAlias(ctx, held, now[j]);
    }
    for (size_t j = 0; j < now.size(); ++j) {
        if (taken[j]) continue;
        // The console makes the alias from its channel, named as the channel is now.
        const ChannelEntry* channel = InputChannel(ctx.TheShow, AliasChannel(now[j].Name));
        if (!channel) continue;
        const ChannelId id = channel->Id();
        ctx.Link.SendPresetChange(PresetAdd, 0, static_cast<int>(held.size()), id);
        held.push_back({AliasDisplayName(ChannelNumber(id), channel->Record.Name().substr(0, 32)), &now[j]});
        SortHeld(held);
        NameHeldAlias(ctx, held, now[j]);
    }
}

} // namespace

void SendDifference(EditContext& ctx, const StateChange& change)
{
    const Parts& target = change.Now;
    const Parts& from = change.Was;
    const auto indexOf = [&](CueId id) {
        const auto it = std::find(change.OrderNow.begin(), change.OrderNow.end(), id);
        return it == change.OrderNow.end() ? -1 : static_cast<int>(it - change.OrderNow.begin());
    };
    if (target.Midi) SendMidiList(ctx, *from.Midi, *target.Midi);
    std::unordered_set<CueId> sentWhole, moved;
    if (change.OrderChanged) SendOrder(ctx, change.OrderWas, change.OrderNow, sentWhole, moved);
    for (const auto& [id, states] : change.Cues) {
        const auto& [was, now] = states;
        if (!now || !was || sentWhole.count(id)) continue;
        SendCueDifferences(ctx, indexOf(id), *was, *now, moved.erase(id) > 0);
    }
    // Cues a console moved and numbered anew, which changed nothing else.
    for (CueId id : moved) {
        if (sentWhole.count(id)) continue;
        const int i = indexOf(id);
        if (const CueRecord* cue = GetCue(ctx.TheShow, i))
            ctx.Link.SendCueValue(CueParameterCode, ParamCueNumber, i, cue->Timing.Number);
    }
    if (target.Groups) SendChannelNames(ctx, *from.Groups, *target.Groups);
    if (target.Presets) SendAliases(ctx, from.Presets->Items[0], target.Presets->Items[0]);
    if (target.MidiNames)
        for (int n = 1; n <= MIDIChannelNameTable::Count; ++n)
            if (from.MidiNames->Name(n) != target.MidiNames->Name(n) ||
                from.MidiNames->ProgramBase(n) != target.MidiNames->ProgramBase(n) ||
                from.MidiNames->Id(n) != target.MidiNames->Id(n))
                ctx.Link.SendMIDIChannelName(n);
}

} // namespace k7::history
