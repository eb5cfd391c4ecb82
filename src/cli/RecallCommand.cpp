// recall: fires a cue on the show's current values and reports what the console
// would change: live values, channel names and attributes, and the timing the
// recall starts. The report is the editor's GO preview, so the two cannot differ.
#include <ostream>

#include "cli/Reports.h"
#include "cli/ShowJson.h"
#include "report/GoPreview.h"
#include "util/Text8.h"

namespace k7::cli {

using nlohmann::json;

namespace {

json RawJson(const ChannelField::Raw& raw)
{
    // The JSON value takes the type of whichever alternative the variant holds.
    return std::visit([](const auto& v) { return json(v); }, raw);
}

// The timing lines of the preview under the names the JSON report uses.
const char* TimingKey(const std::string& label)
{
    if (label == "step follow") return "stepFollow";
    if (label == "Play From") return "playFrom";
    if (label == "Play To") return "playTo";
    if (label == "Locate To") return "locateTo";
    if (label == "shown timecode") return "shownTimecode";
    // Any label not listed maps to "transport". When more than one label lands here, the later one
    // replaces the earlier in the report.
    return "transport";
}

} // namespace

int RecallCommand(const std::filesystem::path& file, const std::string& cueArg, bool byIndex, bool asJson, Streams io)
{
    Show show;
    LoadResult result;
    if (int status = LoadSessionFor(show, file, LoadNeeds::Anything, io, &result)) return status;
    const std::optional<int> cue = FindCueArgument(show, cueArg, byIndex, io.Err);
    if (!cue) return ExitUsage;

    // The preview computes what the GO would change; this command only formats it.
    const GoPreview preview = PreviewGo(show, *cue);
    json values = json::array();
    json channels = json::array();
    for (const PreviewChannel& ch : preview.Channels) {
        // Live values are flattened across all channels into one list.
        for (const PreviewValue& v : ch.Values)
            values.push_back({{"key", KeyText(v.Key)},
                              {"channel", ch.Label},
                              {"parameter", v.Parameter},
                              {"old", v.Old},
                              {"new", v.New},
                              {"oldText", v.OldText},
                              {"newText", v.NewText}});
        json changes = json::array();
        for (const PreviewField& f : ch.Fields)
            changes.push_back({{"field", f.Field},
                               {"label", f.Label},
                               {"old", RawJson(f.OldValue)},
                               {"new", RawJson(f.NewValue)},
                               {"oldText", f.Old},
                               {"newText", f.New}});
        // A channel appears in the channels list only when one of its fields changes. Channels
        // with only value changes are left out.
        if (!changes.empty())
            channels.push_back({{"type", ChannelType(ch.Id)},
                                {"number", ChannelNumber(ch.Id)},
                                {"channel", ch.Label},
                                {"changes", changes}});
    }
    json timing = json::object();
    for (const auto& [label, text] : preview.Timing) {
        const char* key = TimingKey(label);
        // A step follow is nested as {"after": text}. Every other timing entry is plain text.
        if (std::string_view(key) == "stepFollow")
            timing[key] = {{"after", text}};
        else
            timing[key] = text;
    }

    const CueRecord& c = *GetCue(show, *cue);
    if (asJson) {
        json out = {
            {"cue", {{"index", *cue}, {"number", CueNumberText(c.Timing.Number, '.')}, {"name", JsonText(c.Name)}}},
            {"liveValues", values},
            {"channels", channels},
            {"timing", timing}};
        io.Out << JsonDump(out) << "\n";
    } else {
        // The preview title is printed from its fifth character on.
        io.Out << "Recall of cue " << preview.Title.substr(4) << " (index " << *cue << ")\n";
        io.Out << "Live values that change: " << values.size() << "\n";
        for (const PreviewChannel& ch : preview.Channels)
            for (const PreviewValue& v : ch.Values)
                io.Out << "  " << ch.Label << " " << v.Parameter << "  " << v.OldText << " -> " << v.NewText << "\n";
        io.Out << "Channels that change: " << channels.size() << "\n";
        for (const PreviewChannel& ch : preview.Channels) {
            if (ch.Fields.empty()) continue;
            io.Out << "  " << ch.Label << ":";
            for (const PreviewField& f : ch.Fields) io.Out << " " << f.Label << " " << f.Old << " -> " << f.New << ";";
            io.Out << "\n";
        }
        io.Out << "Timing:\n";
        // The text report lists only these four timing entries. "none" appears only when the
        // timing has no entry at all.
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
    // Problems found in loading give ExitFileProblem even though the report was printed.
    return result.Problems.empty() ? ExitOk : ExitFileProblem;
}

} // namespace k7::cli
