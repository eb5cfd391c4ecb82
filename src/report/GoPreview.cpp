#include "report/GoPreview.h"

#include <algorithm>
#include <map>

#include "report/CueText.h"
#include "show/ShowCopy.h"
#include "util/Text8.h"

namespace k7 {

namespace {

// The channel fields a recall can change, as text.
using ChannelFields = std::vector<std::pair<const char*, std::string>>;

std::string ListText(const std::vector<uint16_t>& list)
{
    std::vector<std::string> parts;
    for (uint16_t v : list) parts.push_back(std::to_string(v));
    return "[" + Join(parts, ",") + "]";
}

ChannelFields FieldsOf(const ChannelEntry& e)
{
    const ChannelRecord& r = e.Record;
    return {{"name", Latin1ToUtf8(r.Name())},
            {"attr16", std::to_string(r.Attribute(AttrFirst))},
            {"attr249", std::to_string(r.Attribute(AttrSecond))},
            {"attr246", std::to_string(r.Attribute(AttrThird))},
            {"attr251", std::to_string(r.Attribute(AttrFourth))},
            {"attr254", std::to_string(r.Attr254())},
            {"controlGroups", std::to_string(r.ControlGroups())},
            {"list", ListText(e.Values)}};
}

std::map<ChannelId, ChannelFields> ChannelState(const Show& show)
{
    std::map<ChannelId, ChannelFields> out;
    for (const tGroup& g : show.Console.Groups)
        for (const ChannelEntry& e : g.Entries) out.emplace(e.Id(), FieldsOf(e));
    return out;
}

} // namespace

int NextGoCue(const Show& show)
{
    const int count = show.Snapshots.Count();
    if (count == 0) return -1;
    return std::clamp(show.Snapshots.CurrentCue + 1, 0, count - 1);
}

GoPreview PreviewGo(const Show& show, int cue)
{
    GoPreview preview;
    if (cue < 0 || cue >= show.Snapshots.Count()) return preview;
    preview.Cue = cue;
    const CueRecord& c = *GetCue(show, cue);
    preview.Title = CueTitle(c);

    std::unique_ptr<Show> after = CopyShow(show);
    RecallCue(*after, cue);

    std::map<ChannelId, PreviewChannel> channels;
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
    if (liveBefore && liveAfter && liveBefore->Values != liveAfter->Values) {
        const std::vector<ParameterKey> keys = SnapshotKeys(*after, -1);
        for (size_t p = 0; p < keys.size() && p < liveAfter->Values.size(); ++p) {
            const int old = p < liveBefore->Values.size() ? liveBefore->Values[p] : 0;
            const int now = liveAfter->Values[p];
            if (old != now) channel(KeyChannel(keys[p])).Values.push_back({keys[p], old, now});
        }
    }
    const auto before = ChannelState(show);
    for (const auto& [id, now] : ChannelState(*after)) {
        const auto was = before.find(id);
        if (was == before.end()) continue;
        for (size_t f = 0; f < now.size(); ++f)
            if (was->second[f].second != now[f].second)
                channel(id).Fields.push_back({now[f].first, was->second[f].second, now[f].second});
    }
    for (auto& [id, ch] : channels) preview.Channels.push_back(std::move(ch));

    if (c.Flags & CueFlagRelays) {
        preview.Relays = RelaysText(c);
        if (preview.Relays.empty()) preview.Relays = "all off";
    }
    if (c.Flags & CueFlagMidi) preview.Midi = MidiEventTexts(show, c);

    const tSnapshots& s = after->Snapshots;
    const auto tc = [&](Timecode t) { return TimecodeToText(t, show.FramesPerSecond, show.TimecodeDecimal); };
    if (s.FollowDue != -1) preview.Timing.emplace_back("step follow", tc(s.FollowDue - after->TickClock));
    if (c.Timing.MachineControl & McPlayFrom) preview.Timing.emplace_back("Play From", tc(c.Timing.PlayFrom));
    if (c.Timing.MachineControl & McPlayTo) preview.Timing.emplace_back("Play To", tc(c.Timing.PlayTo));
    if (c.Timing.MachineControl & McLocateTo) preview.Timing.emplace_back("Locate To", tc(c.Timing.LocateTo));
    if (after->ShownTimecode != show.ShownTimecode)
        preview.Timing.emplace_back("shown timecode", tc(after->ShownTimecode));
    if (after->TransportRate != show.TransportRate)
        preview.Timing.emplace_back("transport", after->TransportRate != 0 ? "running" : "stopped");
    return preview;
}

} // namespace k7
