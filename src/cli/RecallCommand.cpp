// recall: fires a cue on the show's current values and reports what the console
// would change: live values, channel names and attributes, and the timing the
// recall starts.
#include <map>
#include <ostream>

#include "cli/Reports.h"
#include "cli/ShowJson.h"
#include "edit/CueEdits.h"
#include "util/Text8.h"

namespace k7::cli {

using nlohmann::json;

namespace {

// The channel fields a recall can change.
struct ChannelState {
    std::string Name;
    int16_t A16 = 0, A249 = 0, A246 = 0, A251 = 0;
    uint8_t A254 = 0;
    uint32_t ControlGroups = 0;
    std::vector<uint16_t> List;
};

std::map<ChannelId, ChannelState> Channels(const Show& show)
{
    std::map<ChannelId, ChannelState> out;
    for (const tGroup& g : show.Console.Groups)
        for (const ChannelEntry& e : g.Entries) {
            const ChannelRecord& r = e.Record;
            out[e.Id()] = {r.Name(),
                           r.Attribute(AttrFirst),
                           r.Attribute(AttrSecond),
                           r.Attribute(AttrThird),
                           r.Attribute(AttrFourth),
                           r.Attr254(),
                           r.ControlGroups(),
                           e.Values};
        }
    return out;
}

std::map<ParameterKey, int> LiveValues(const Show& show)
{
    std::map<ParameterKey, int> out;
    for (ParameterKey k : SnapshotKeys(show, -1)) out[k] = StoredValue(show, -1, k);
    return out;
}

std::string ListText(const std::vector<uint16_t>& list)
{
    std::string out = "[";
    for (size_t k = 0; k < list.size(); ++k) {
        if (k) out += ',';
        out += std::to_string(list[k]);
    }
    out += ']';
    return out;
}

// One changed field of a channel: name, old text, new text.
using FieldChange = std::tuple<std::string, json, json>;

std::vector<FieldChange> Differences(const ChannelState& a, const ChannelState& b)
{
    std::vector<FieldChange> d;
    if (a.Name != b.Name) d.emplace_back("name", JsonText(a.Name), JsonText(b.Name));
    if (a.A16 != b.A16) d.emplace_back("attr16", a.A16, b.A16);
    if (a.A249 != b.A249) d.emplace_back("attr249", a.A249, b.A249);
    if (a.A246 != b.A246) d.emplace_back("attr246", a.A246, b.A246);
    if (a.A251 != b.A251) d.emplace_back("attr251", a.A251, b.A251);
    if (a.A254 != b.A254) d.emplace_back("attr254", a.A254, b.A254);
    if (a.ControlGroups != b.ControlGroups) d.emplace_back("controlGroups", a.ControlGroups, b.ControlGroups);
    if (a.List != b.List) d.emplace_back("list", a.List, b.List);
    return d;
}

std::string FieldText(const json& v)
{
    if (v.is_string()) {
        std::string quoted(1, '"');
        quoted += v.get<std::string>();
        quoted += '"';
        return quoted;
    }
    if (v.is_array()) return ListText(v.get<std::vector<uint16_t>>());
    return JsonDump(v);
}

} // namespace

int RecallCommand(const std::filesystem::path& file, const std::string& cueArg, bool byIndex, bool asJson, Streams io)
{
    Show show;
    LoadResult result;
    if (int status = LoadSessionFor(show, file, LoadNeeds::Anything, io, &result)) return status;
    const std::optional<int> cue = FindCueArgument(show, cueArg, byIndex, io.Err);
    if (!cue) return ExitUsage;

    const auto liveBefore = LiveValues(show);
    const auto channelsBefore = Channels(show);
    const tSnapshots& s = show.Snapshots;
    const Timecode shownBefore = show.ShownTimecode;
    const int32_t rateBefore = show.TransportRate;

    QuietViews views;
    CommandLineUser user(false);
    RecordingLink link;
    EditContext ctx{show, views, user, link};
    CueFire(ctx, *cue, false);

    json values = json::array();
    for (const auto& [key, value] : LiveValues(show)) {
        const auto before = liveBefore.find(key);
        const int old = before == liveBefore.end() ? 0 : before->second;
        if (old != value) values.push_back({{"key", KeyText(key)}, {"old", old}, {"new", value}});
    }
    json channels = json::array();
    for (const auto& [id, after] : Channels(show)) {
        const auto before = channelsBefore.find(id);
        if (before == channelsBefore.end()) continue;
        json changes = json::array();
        for (const auto& [field, old, now] : Differences(before->second, after))
            changes.push_back({{"field", field}, {"old", old}, {"new", now}});
        if (!changes.empty())
            channels.push_back({{"type", ChannelType(id)}, {"number", ChannelNumber(id)}, {"changes", changes}});
    }

    const CueRecord& c = *GetCue(show, *cue);
    const uint8_t fps = show.FramesPerSecond;
    const auto tc = [&](Timecode t) { return TimecodeToText(t, fps, show.TimecodeDecimal); };
    json timing = json::object();
    if (s.FollowDue != -1) timing["stepFollow"] = {{"after", tc(s.FollowDue - show.TickClock)}};
    if (c.Timing.MachineControl & McPlayFrom) timing["playFrom"] = tc(c.Timing.PlayFrom);
    if (c.Timing.MachineControl & McPlayTo) timing["playTo"] = tc(c.Timing.PlayTo);
    if (c.Timing.MachineControl & McLocateTo) timing["locateTo"] = tc(c.Timing.LocateTo);
    if (show.ShownTimecode != shownBefore) timing["shownTimecode"] = tc(show.ShownTimecode);
    if (show.TransportRate != rateBefore) timing["transport"] = show.TransportRate != 0 ? "running" : "stopped";

    if (asJson) {
        json out = {
            {"cue", {{"index", *cue}, {"number", CueNumberText(c.Timing.Number, '.')}, {"name", JsonText(c.Name)}}},
            {"liveValues", values},
            {"channels", channels},
            {"timing", timing}};
        io.Out << JsonDump(out) << "\n";
    } else {
        io.Out << "Recall of cue " << CueNumberText(c.Timing.Number, '.')
               << (c.Name.empty() ? "" : " " + Latin1ToUtf8(c.Name)) << " (index " << *cue << ")\n";
        io.Out << "Live values that change: " << values.size() << "\n";
        for (const json& v : values)
            io.Out << "  " << v["key"].get<std::string>() << "  " << v["old"] << " -> " << v["new"] << "\n";
        io.Out << "Channels that change: " << channels.size() << "\n";
        for (const json& ch : channels) {
            io.Out << "  type " << ch["type"] << " number " << ch["number"] << ":";
            for (const json& f : ch["changes"])
                io.Out << " " << f["field"].get<std::string>() << " " << FieldText(f["old"]) << " -> "
                       << FieldText(f["new"]) << ";";
            io.Out << "\n";
        }
        io.Out << "Timing:\n";
        if (timing.contains("stepFollow"))
            io.Out << "  step follow: the next cue fires after " << timing["stepFollow"]["after"].get<std::string>()
                   << "\n";
        if (timing.contains("playFrom"))
            io.Out << "  Play From: the transport runs from " << timing["playFrom"].get<std::string>() << "\n";
        if (timing.contains("playTo"))
            io.Out << "  Play To: the transport stops at " << timing["playTo"].get<std::string>() << "\n";
        if (timing.contains("locateTo"))
            io.Out << "  Locate To: " << timing["locateTo"].get<std::string>()
                   << ((c.Timing.MachineControl & McPlayTo) ? " after stopping" : ", transport stopped") << "\n";
        if (timing.empty()) io.Out << "  none\n";
    }
    return result.Problems.empty() ? ExitOk : ExitFileProblem;
}

} // namespace k7::cli
