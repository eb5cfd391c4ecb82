#include "edit/MirrorDiff.h"

#include <algorithm>
#include <unordered_set>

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

void SendMidiList(EditContext& ctx, const std::vector<MidiEntry>& was, const std::vector<MidiEntry>& now)
{
    const Middle m =
        DifferingMiddle(was.size(), now.size(), [&](size_t i, size_t j) { return SameEntry(was[i], now[j]); });
    const size_t replaced = std::min(m.OldCount, m.NewCount);
    for (size_t k = 0; k < replaced; ++k) ctx.Link.SendMIDIEntry(MidiReplace, static_cast<int>(m.First + k));
    for (size_t k = m.OldCount; k > replaced; --k)
        ctx.Link.SendMIDIEntry(MidiDelete, static_cast<int>(m.First + k - 1));
    for (size_t k = replaced; k < m.NewCount; ++k) ctx.Link.SendMIDIEntry(MidiInsert, static_cast<int>(m.First + k));
}

// Deletes, moves and inserts that turn the old order into the new one.
void SendOrder(EditContext& ctx, std::vector<CueId> work, const std::vector<CueId>& target,
               std::unordered_set<CueId>& sentWhole)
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
    for (CueId id : target)
        if (kept.count(id)) staying.push_back(id);
    for (size_t i = 0; i < staying.size(); ++i) {
        if (work[i] == staying[i]) continue;
        const size_t j = static_cast<size_t>(std::find(work.begin(), work.end(), staying[i]) - work.begin());
        value(ParamMoveCue, static_cast<int>(j), static_cast<int>(i));
        const CueId moving = work[j];
        work.erase(work.begin() + static_cast<std::ptrdiff_t>(j));
        work.insert(work.begin() + static_cast<std::ptrdiff_t>(i), moving);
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

void SendCueDifferences(EditContext& ctx, int i, const CueCopy& was, const CueCopy& now)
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
    if (a.Timing.Number != b.Timing.Number) value(ParamCueNumber, b.Timing.Number);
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

void SendAliases(EditContext& ctx, const std::vector<Preset>& was, const std::vector<Preset>& now)
{
    const Middle m = DifferingMiddle(was.size(), now.size(), [&](size_t i, size_t j) {
        return was[i].Name == now[j].Name && was[i].Record.Id() == now[j].Record.Id();
    });
    const size_t renamed = std::min(m.OldCount, m.NewCount);
    for (size_t k = 0; k < renamed; ++k) {
        const int i = static_cast<int>(m.First + k);
        ctx.Link.SendCueText(AliasTextCode, PresetAliasName, i, AliasPart(now[m.First + k].Name));
    }
    for (size_t k = m.OldCount; k > renamed; --k) {
        const size_t i = m.First + k - 1;
        ctx.Link.SendPresetChange(PresetDelete, 0, static_cast<int>(i), was[i].Record.Id());
    }
    for (size_t k = renamed; k < m.NewCount; ++k) {
        const size_t i = m.First + k;
        ctx.Link.SendPresetChange(PresetAdd, 0, static_cast<int>(i), now[i].Record.Id());
        ctx.Link.SendCueText(AliasTextCode, PresetAliasName, static_cast<int>(i), AliasPart(now[i].Name));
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
    std::unordered_set<CueId> sentWhole;
    if (change.OrderChanged) SendOrder(ctx, change.OrderWas, change.OrderNow, sentWhole);
    for (const auto& [id, states] : change.Cues) {
        const auto& [was, now] = states;
        if (!now || !was || sentWhole.count(id)) continue;
        SendCueDifferences(ctx, indexOf(id), *was, *now);
    }
    if (target.Groups) SendChannelNames(ctx, *from.Groups, *target.Groups);
    if (target.Presets) SendAliases(ctx, from.Presets->Items[0], target.Presets->Items[0]);
    if (target.MidiNames)
        for (int n = 1; n <= MidiChannelNameTable::Count; ++n)
            if (from.MidiNames->Name(n) != target.MidiNames->Name(n) ||
                from.MidiNames->ProgramBase(n) != target.MidiNames->ProgramBase(n) ||
                from.MidiNames->Id(n) != target.MidiNames->Id(n))
                ctx.Link.SendMIDIChannelName(n);
}

} // namespace k7::history
