// info, cues and dump: what a session holds.
#include <iomanip>
#include <ostream>
#include <sstream>

#include "cli/Reports.h"
#include "cli/ShowJson.h"
#include "util/Text8.h"

namespace k7::cli {

using nlohmann::json;

namespace {

std::string FirstLine(const std::string& notes)
{
    const size_t end = notes.find_first_of("\r\n");
    return end == std::string::npos ? notes : notes.substr(0, end);
}

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string Join(const std::vector<std::string>& items, const char* separator)
{
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : separator) + s;
    return out;
}

struct CueLine {
    std::string number, name, kind, crossfade, step, midi, notes;
    std::vector<std::string> scope;
    bool useStepTime = false;
};

CueLine DescribeCue(const Show& show, int i, bool decimal)
{
    const CueRecord& c = *GetCue(show, i);
    CueLine l;
    l.number = CueNumberText(c.Timing.Number, '.');
    l.name = Latin1ToUtf8(c.Name);
    l.kind = c.Relative() ? "relative" : "absolute";
    if (c.Crossfade != 0)
        l.crossfade = TimecodeToText(static_cast<Timecode>(c.Crossfade) * 4, show.FramesPerSecond, decimal).substr(6);
    l.useStepTime = c.Timing.UseStepTime != 0;
    if (l.useStepTime || c.Timing.StepDuration != 0)
        l.step = TimecodeToText(c.Timing.StepDuration, show.FramesPerSecond, decimal);
    if (uint32_t m = MidiEntryNumber(show, c)) l.midi = std::to_string(m);
    l.notes = Latin1ToUtf8(FirstLine(c.Notes));
    l.scope = ScopeSummary(c);
    return l;
}

} // namespace

std::vector<std::string> ScopeSummary(const CueRecord& cue)
{
    bool controllers = false;
    for (int s = 1; s <= 16; ++s)
        if (s != 10 && !cue.ScopeSetEmpty(s)) controllers = true;
    const uint16_t f = cue.Flags;
    const uint8_t mc = cue.Timing.MachineControl;
    const std::pair<bool, const char*> dots[] = {
        {controllers, "ctrlrs"},     {(f & 0xC31E) != 0, "routes"}, {(f & 0x2000) != 0, "FX"},
        {(f & 0x0020) != 0, "CGs"},  {(f & 0x1000) != 0, "banks"},  {(f & 0x0800) != 0, "relays"},
        {(f & 0x0400) != 0, "midi"}, {cue.Crossfade != 0, "xfade"}, {cue.Timing.UseStepTime != 0, "step"},
        {(mc & 3) != 0, "play"},     {(mc & 4) != 0, "locate"},
    };
    std::vector<std::string> lit;
    for (auto [on, name] : dots)
        if (on) lit.emplace_back(name);
    return lit;
}

int InfoCommand(const std::filesystem::path& file, bool asJson, Streams io)
{
    Show show;
    LoadResult result;
    if (int status = LoadSessionFor(show, file, LoadNeeds::Anything, io, &result)) return status;
    LoadCompanionPresets(show, file, io, result);

    json groups = json::array();
    int channels = 0;
    for (const tGroup& g : show.Console.Groups) {
        groups.push_back({{"type", g.Type}, {"channels", g.Entries.size()}});
        channels += static_cast<int>(g.Entries.size());
    }
    json presets = json::object();
    for (const tPresets& lib : show.Presets) presets[std::to_string(lib.Kind)] = lib.Count();
    const tSnapshots& s = show.Snapshots;
    const CueRecord* current = GetCue(show, s.CurrentCue);
    int relative = 0;
    for (const auto& c : s.Cues) relative += c->Relative() ? 1 : 0;
    json info = {{"sessionName", JsonText(show.SessionName)},
                 {"framesPerSecond", show.FramesPerSecond},
                 {"groups", groups},
                 {"channels", channels},
                 {"cues", s.Count()},
                 {"relativeCues", relative},
                 {"currentCue", s.CurrentCue},
                 {"topCue", s.TopCue},
                 {"cueMapSlots", show.CueMaps.Count()},
                 {"liveValues", s.LiveSnapshot ? s.LiveSnapshot->ValueCount() : 0},
                 {"midiEntries", show.MIDIList.Count()},
                 {"presetMapSlots", show.PresetMaps.Count()},
                 {"presets", presets},
                 {"problems", result.Problems}};

    if (asJson) {
        io.out << JsonDump(info) << "\n";
    } else {
        io.out << "Session name:      " << Latin1ToUtf8(show.SessionName) << "\n"
               << "Frames per second: " << int{show.FramesPerSecond} << "\n"
               << "Layout:            " << channels << " channels in " << show.Console.Groups.size() << " groups\n";
        for (const tGroup& g : show.Console.Groups)
            io.out << "  type " << std::setw(3) << int{g.Type} << ": " << g.Entries.size()
                   << (g.Entries.size() == 1 ? " channel\n" : " channels\n");
        io.out << "Cues:              " << s.Count() << " (" << relative << " relative)\n"
               << "Current cue:       " << (current ? CueNumberText(current->Timing.Number, '.') : "none") << "\n"
               << "Cue map slots:     " << show.CueMaps.Count() << "\n"
               << "Live values:       " << info["liveValues"].get<int>() << "\n"
               << "MIDI entries:      " << show.MIDIList.Count() << "\n"
               << "Presets:          ";
        for (const tPresets& lib : show.Presets)
            io.out << " " << (lib.Kind == 0 ? std::string("aliases") : "kind " + std::to_string(lib.Kind)) << " "
                   << lib.Count() << (lib.Kind == 6 ? "" : ",");
        io.out << "\n";
    }
    return result.Problems.empty() ? ExitOk : ExitFileProblem;
}

int CuesCommand(const std::filesystem::path& file, TableFormat format, bool decimal, Streams io)
{
    Show show;
    LoadResult result;
    if (int status = LoadSessionFor(show, file, LoadNeeds::Anything, io, &result)) return status;
    const int count = show.Snapshots.Count();
    std::vector<CueLine> lines;
    for (int i = 0; i < count; ++i) lines.push_back(DescribeCue(show, i, decimal));

    if (format == TableFormat::Json) {
        json out = json::array();
        for (int i = 0; i < count; ++i) {
            const CueLine& l = lines[static_cast<size_t>(i)];
            out.push_back({{"index", i},
                           {"number", l.number},
                           {"name", JsonText(l.name)},
                           {"kind", l.kind},
                           {"crossfade", l.crossfade},
                           {"stepDuration", l.step},
                           {"useStepTime", l.useStepTime},
                           {"midiEntry", l.midi},
                           {"notes", JsonText(l.notes)},
                           {"scope", l.scope}});
        }
        io.out << JsonDump(out) << "\n";
    } else if (format == TableFormat::Csv) {
        io.out << "index,number,name,kind,crossfade,step duration,use step time,midi entry,notes,scope\n";
        for (int i = 0; i < count; ++i) {
            const CueLine& l = lines[static_cast<size_t>(i)];
            io.out << i << "," << l.number << "," << CsvField(l.name) << "," << l.kind << "," << l.crossfade << ","
                   << l.step << "," << (l.useStepTime ? "yes" : "no") << "," << l.midi << "," << CsvField(l.notes)
                   << "," << Join(l.scope, " ") << "\n";
        }
    } else {
        size_t nameWidth = 4;
        for (const CueLine& l : lines) nameWidth = std::max(nameWidth, std::min<size_t>(l.name.size(), 32));
        auto row = [&](const std::string& n, const std::string& kind, const std::string& name, const std::string& xf,
                       const std::string& step, const std::string& midi, const std::string& notes,
                       const std::string& scope) {
            std::ostringstream s;
            s << std::right << std::setw(8) << n << " " << std::left << std::setw(1) << kind << " "
              << std::setw(static_cast<int>(nameWidth)) << name << "  " << std::setw(5) << xf << "  " << std::setw(11)
              << step << "  " << std::setw(4) << midi << "  " << std::setw(24) << notes << "  " << scope;
            std::string text = s.str();
            while (!text.empty() && text.back() == ' ') text.pop_back();
            io.out << text << "\n";
        };
        row("Cue", " ", "Name", "Xfade", "Step", "MIDI", "Notes", "Scope");
        for (const CueLine& l : lines)
            row(l.number, l.kind == "relative" ? "R" : " ", l.name, l.crossfade,
                l.step.empty() ? "" : l.step + (l.useStepTime ? "" : "-"), l.midi, l.notes, Join(l.scope, " "));
    }
    return result.Problems.empty() ? ExitOk : ExitFileProblem;
}

int DumpCommand(const std::filesystem::path& file, Streams io)
{
    Show show;
    LoadResult result;
    if (int status = LoadSessionFor(show, file, LoadNeeds::Anything, io, &result)) return status;
    // The preset file beside the session belongs to the show.
    LoadCompanionPresets(show, file, io, result);
    io.out << JsonDump(ShowToJson(show)) << "\n";
    return result.Problems.empty() ? ExitOk : ExitFileProblem;
}

} // namespace k7::cli
