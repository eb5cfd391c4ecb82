/*
 * Works out what a GO would change without touching the show. The cue is recalled on a scratch
 * copy, and the copy is compared with the original in three ways: live values key by key, each
 * layout entry's recall fields, and the transport and timing state. Relay and MIDI texts are read
 * from the cue record, since a recall only sends them. RecallScratch decides how much of the cue
 * list the copy needs, and PreviewGo puts the results into a GoPreview. NextGoCue picks the index
 * that a GO would fire.
 */
#include "report/GoPreview.h"

#include <algorithm>
#include <map>

#include "report/CueText.h"
#include "show/ShowCopy.h"
#include "util/UserText.h"

namespace k7 {

namespace {

// Maps each channel id to its recall fields, across every group of the layout. emplace keeps the
// first entry if an id appears twice.
std::map<ChannelId, std::vector<ChannelField>> ChannelState(const Show& show)
{
    std::map<ChannelId, std::vector<ChannelField>> out;
    for (const tGroup& g : show.Console.Groups)
        for (const ChannelEntry& e : g.Entries) out.emplace(e.Id(), RecallFields(e));
    return out;
}

// A show to fire cue i on in place of the show itself: everything but the cue
// list, and of the cue list only what a recall of cue i reads: the cue, the one
// after it, and the relative cues back to its base cue (the others are left
// empty). A recall that also carries its faders into other cues (live update
// with a relative cue next) gets a copy of the whole show.
std::unique_ptr<Show> RecallScratch(const Show& show, int i)
{
    const tSnapshots& from = show.Snapshots;
    const CueRecord& cue = *GetCue(show, i);
    const CueRecord* next = GetCue(show, i + 1);
    // A live update followed by a relative cue carries values into cues other than the ones taken
    // below, so only a full copy gives the right result there.
    if (from.LiveUpdate && !cue.Relative() && next && next->Relative()) return CopyShow(show);
    std::unique_ptr<Show> scratch = CopyShow(show, false);
    tSnapshots& to = scratch->Snapshots;
    // The cue list keeps its length, so every index still means the same cue; every slot that is
    // not taken stays null.
    to.Cues.resize(from.Cues.size());
    const auto take = [&](int k) {
        // Skips indexes outside the list and cues already copied, so taking the same index twice
        // (i and its base, say) costs nothing.
        if (k < 0 || k >= from.Count() || to.Cues[static_cast<size_t>(k)]) return;
        auto copy = std::make_unique<CueRecord>(*from.Cues[static_cast<size_t>(k)]);
        // The copied cue still points at the original show's MIDI entry. It is repointed to the
        // scratch show's entry at the same index, or to null when EntryIndex finds none, so the
        // recall never reads the original show.
        const int entry = EntryIndex(show, copy->Midi);
        copy->Midi = entry >= 0 ? scratch->MIDIList.Entries[static_cast<size_t>(entry)].get() : nullptr;
        to.Cues[static_cast<size_t>(k)] = std::move(copy);
    };
    take(i);
    take(i + 1);
    const int base = BaseCueIndex(show, i);
    // Walks back from the cue before i down to the base cue. When BaseCueIndex gives -1, the loop
    // runs to index 0 and takes every earlier cue.
    for (int k = i - 1; k >= base && k >= 0; --k) take(k);
    // The base-cue pointer is carried over only when it really is that cue in the original.
    // Otherwise it is left as CopyShow set it.
    if (base >= 0 && from.BaseCue && from.BaseCue == GetCue(show, base)) to.BaseCue = GetCue(*scratch, base);
    return scratch;
}

} // namespace

int NextGoCue(const Show& show)
{
    const int count = show.Snapshots.Count();
    if (count == 0) return -1;
    // CurrentCue -1 (no current cue) gives 0. For a list of 5 with cue 4 current, 5 is clamped
    // back to 4, so a GO at the end refires the last cue.
    return std::clamp(show.Snapshots.CurrentCue + 1, 0, count - 1);
}

GoPreview PreviewGo(const Show& show, int cue)
{
    GoPreview preview;
    // An out-of-range index returns the default preview, whose Cue is -1.
    if (cue < 0 || cue >= show.Snapshots.Count()) return preview;
    preview.Cue = cue;
    const CueRecord& c = *GetCue(show, cue);
    preview.Title = CueTitle(c);

    std::unique_ptr<Show> after = RecallScratch(show, cue);
    // The recall runs only on the scratch copy. Everything below compares that copy with the
    // untouched show.
    RecallCue(*after, cue);

    std::map<ChannelId, PreviewChannel> channels;
    // Creates the channel's entry on first use, labelled from the original show, so the label is
    // the name before the GO even if the recall renames it.
    const auto channel = [&](ChannelId id) -> PreviewChannel& {
        auto [it, added] = channels.try_emplace(id);
        if (added) {
            it->second.Id = id;
            it->second.Label = ChannelLabel(show, id);
        }
        return it->second;
    };
    const CueRecord* liveBefore = GetCue(show, -1);
    const CueRecord* liveAfter = GetCue(*after, -1);
    // GetCue at -1 gives the live values. When the two arrays are equal, no key is looked up at
    // all. Keys come from the recalled state, and a position past the old array reads as old value
    // 0.
    if (liveBefore && liveAfter && liveBefore->Values != liveAfter->Values) {
        const std::vector<ParameterKey> keys = SnapshotKeys(*after, -1);
        for (size_t p = 0; p < keys.size() && p < liveAfter->Values.size(); ++p) {
            const int old = p < liveBefore->Values.size() ? liveBefore->Values[p] : 0;
            const int now = liveAfter->Values[p];
            if (old != now)
                channel(KeyChannel(keys[p]))
                    .Values.push_back({keys[p], old, now, NameParameter(show, keys[p]).Parameter,
                                       ParameterValueText(keys[p], old), ParameterValueText(keys[p], now)});
        }
    }
    // RecallFields always returns the same fields in the same order, so field f of the old entry
    // pairs with field f of the new one. Channels that exist only after the recall are skipped.
    const auto before = ChannelState(show);
    for (const auto& [id, now] : ChannelState(*after)) {
        const auto was = before.find(id);
        if (was == before.end()) continue;
        for (size_t f = 0; f < now.size(); ++f) {
            const ChannelField& a = was->second[f];
            const ChannelField& b = now[f];
            if (a.Value != b.Value) channel(id).Fields.push_back({b.Key, b.Label, a.Text, b.Text, a.Value, b.Value});
        }
    }
    // The map is ordered by ChannelId, so the preview lists channels in id order.
    for (auto& [id, ch] : channels) preview.Channels.push_back(std::move(ch));

    if (c.Flags & CueFlagRelays) {
        preview.Relays = RelaysText(c);
        // Relays in scope that are all off still produce a line ("all off"). Relays out of scope
        // leave the text empty.
        if (preview.Relays.empty()) preview.Relays = UserText("k7::Reports", "all off");
    }
    if (c.Flags & CueFlagMidi) preview.Midi = MidiEventTexts(show, c);

    const tSnapshots& s = after->Snapshots;
    const auto tc = [&](Timecode t) { return TimecodeToText(t, show.FramesPerSecond, show.TimecodeDecimal); };
    // FollowDue -1 means no step follow is pending. Otherwise the text is the time still to run,
    // measured from the scratch clock.
    if (s.FollowDue != -1)
        preview.Timing.emplace_back(UserText("k7::Reports", "step follow"), tc(s.FollowDue - after->TickClock));
    if (c.Timing.MachineControl & McPlayFrom)
        preview.Timing.emplace_back(UserText("k7::Reports", "Play From"), tc(c.Timing.PlayFrom));
    if (c.Timing.MachineControl & McPlayTo)
        preview.Timing.emplace_back(UserText("k7::Reports", "Play To"), tc(c.Timing.PlayTo));
    if (c.Timing.MachineControl & McLocateTo)
        preview.Timing.emplace_back(UserText("k7::Reports", "Locate To"), tc(c.Timing.LocateTo));
    // The shown timecode and the transport are reported only when the recall changed them.
    if (after->ShownTimecode != show.ShownTimecode)
        preview.Timing.emplace_back(UserText("k7::Reports", "shown timecode"), tc(after->ShownTimecode));
    if (after->TransportRate != show.TransportRate)
        preview.Timing.emplace_back(UserText("k7::Reports", "transport"), after->TransportRate != 0
                                                                              ? UserText("k7::Reports", "running")
                                                                              : UserText("k7::Reports", "stopped"));
    return preview;
}

} // namespace k7
