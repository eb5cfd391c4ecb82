// info, cues and dump: what a session holds.
#include <iomanip>
#include <ostream>
#include <sstream>

#include "cli/Reports.h"
#include "cli/ShowJson.h"
#include "edit/MIDIEdits.h"
#include "report/CueSheet.h"
#include "report/CueText.h"
#include "util/Text8.h"

namespace k7::cli {

using nlohmann::json;

namespace {

size_t CharacterCount(const std::string& text)
{
    size_t characters = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    return characters;
}

// Pads UTF-8 text with spaces to `width` characters (not bytes).
std::string PadRight(const std::string& text, size_t width)
{
    const size_t characters = CharacterCount(text);
    // Text that is already as wide or wider is returned whole, never cut.
    return characters >= width ? text : text + std::string(width - characters, ' ');
}

// A cue already turned into display text, shared by the JSON, CSV and table outputs. Notes holds
// only the first line and AllNotes the whole notes.
struct CueLine {
    std::string Number, Name, Kind, Crossfade, Step, Midi, Notes; // UTF-8; notes: the first line
    std::string AllNotes;
    std::vector<std::string> Scope;
    bool UseStepTime = false;
};

CueLine DescribeCue(const Show& show, int i, bool decimal)
{
    const CueRecord& c = *GetCue(show, i);
    CueLine l;
    l.Number = CueNumberText(c.Timing.Number, '.');
    l.Name = Latin1ToUtf8(c.Name);
    l.Kind = c.Relative() ? "relative" : "absolute";
    l.Crossfade = CrossfadeText(c, show.FramesPerSecond, decimal);
    l.UseStepTime = c.Timing.UseStepTime != 0;
    l.Step = StepDurationText(c, show.FramesPerSecond, decimal);
    // An entry number of 0 leaves Midi empty, so the cue shows no MIDI entry.
    if (uint32_t m = MidiEntryNumber(show, c)) l.Midi = std::to_string(m);
    l.Notes = NotesFirstLine(c.Notes);
    l.AllNotes = NotesText(c.Notes);
    l.Scope = ScopeSummary(c);
    return l;
}

// The events a cue sends, as stored: port, channel, command and data bytes.
json MidiEventsJson(const Show& show, int i)
{
    json events = json::array();
    const CueRecord& c = *GetCue(show, i);
    // A cue without MIDI data gets an empty array, not null.
    if (!c.Midi) return events;
    for (const MIDIEvent& e : MidiEvents(c.Midi->Data)) {
        json data = json::array({e.Data1});
        // A program change has only one data byte, so Data2 is left out for it.
        if (!e.IsProgramChange()) data.push_back(e.Data2);
        events.push_back({{"port", std::string(1, static_cast<char>(e.PortLetter()))},
                          {"channel", e.Channel()},
                          {"command", MidiCommandText(e.Status)},
                          {"data", data}});
    }
    return events;
}

} // namespace

int InfoCommand(const std::filesystem::path& file, bool asJson, Streams io)
{
    Show show;
    LoadResult result;
    if (int status = LoadShowFor(show, file, io, result)) return status;

    json groups = json::array();
    int channels = 0;
    for (const tGroup& g : show.Console.Groups) {
        groups.push_back({{"type", g.Type}, {"channels", g.Entries.size()}});
        channels += static_cast<int>(g.Entries.size());
    }
    json presets = json::object();
    // Presets are keyed by the decimal kind, so they form a JSON object.
    for (const tPresets& lib : show.Presets) presets[std::to_string(lib.Kind)] = lib.Count();
    const tSnapshots& s = show.Snapshots;
    const CueRecord* current = GetCue(show, s.CurrentCue);
    int relative = 0;
    // Counted by hand because Snapshots offers only the total.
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
        io.Out << JsonDump(info) << "\n";
    } else {
        io.Out << "Session name:      " << Latin1ToUtf8(show.SessionName) << "\n"
               << "Frames per second: " << int{show.FramesPerSecond} << "\n"
               << "Layout:            " << channels << " channels in " << show.Console.Groups.size() << " groups\n";
        for (const tGroup& g : show.Console.Groups)
            io.Out << "  type " << std::setw(3) << int{g.Type} << ": " << g.Entries.size()
                   << (g.Entries.size() == 1 ? " channel\n" : " channels\n");
        io.Out << "Cues:              " << s.Count() << " (" << relative << " relative)\n"
               << "Current cue:       " << (current ? CueNumberText(current->Timing.Number, '.') : "none") << "\n"
               << "Cue map slots:     " << show.CueMaps.Count() << "\n"
               << "Live values:       " << info["liveValues"].get<int>() << "\n"
               << "MIDI entries:      " << show.MIDIList.Count() << "\n"
               << "Presets:          ";
        for (const tPresets& lib : show.Presets)
            io.Out << " " << (lib.Kind == 0 ? std::string("aliases") : "kind " + std::to_string(lib.Kind)) << " "
                   << lib.Count() << (lib.Kind == 6 ? "" : ",");
        io.Out << "\n";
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
    // Built once and shared by the three output formats.
    for (int i = 0; i < count; ++i) lines.push_back(DescribeCue(show, i, decimal));

    if (format == TableFormat::Json) {
        json out = json::array();
        for (int i = 0; i < count; ++i) {
            const CueLine& l = lines[static_cast<size_t>(i)];
            out.push_back({{"index", i},
                           {"number", l.Number},
                           {"name", l.Name},
                           {"kind", l.Kind},
                           {"crossfade", l.Crossfade},
                           {"stepDuration", l.Step},
                           {"useStepTime", l.UseStepTime},
                           {"midiEntry", l.Midi},
                           {"midiEvents", MidiEventsJson(show, i)},
                           {"notes", l.AllNotes},
                           {"scope", l.Scope}});
        }
        io.Out << JsonDump(out) << "\n";
    } else if (format == TableFormat::Csv) {
        io.Out << "index,number,name,kind,crossfade,step duration,use step time,midi entry,notes,scope\n";
        for (int i = 0; i < count; ++i) {
            const CueLine& l = lines[static_cast<size_t>(i)];
            io.Out << i << "," << l.Number << "," << CsvField(l.Name) << "," << l.Kind << "," << l.Crossfade << ","
                   << l.Step << "," << (l.UseStepTime ? "yes" : "no") << "," << l.Midi << "," << CsvField(l.Notes)
                   << "," << Join(l.Scope, " ") << "\n";
        }
    } else {
        // The name column is as wide as the widest escaped name. It is at least 4 for the "Name"
        // header and at most 32. Longer names are not cut; they push the later columns to the
        // right.
        size_t nameWidth = 4;
        for (const CueLine& l : lines) nameWidth = std::max(nameWidth, CharacterCount(EscapeControls(l.Name)));
        nameWidth = std::min<size_t>(nameWidth, 32);
        auto row = [&](const std::string& n, const std::string& kind, const std::string& name, const std::string& xf,
                       const std::string& step, const std::string& midi, const std::string& notes,
                       const std::string& scope) {
            std::ostringstream s;
            // The step column holds a full time and the "-" of a step that is not used.
            s << std::right << std::setw(8) << n << " " << kind << " " << PadRight(name, nameWidth) << "  "
              << PadRight(xf, 5) << "  " << PadRight(step, 12) << "  " << PadRight(midi, 4) << "  "
              << PadRight(notes, 24) << "  " << scope;
            std::string text = s.str();
            while (!text.empty() && text.back() == ' ') text.pop_back();
            io.Out << text << "\n";
        };
        row("Cue", " ", "Name", "Xfade", "Step", "MIDI", "Notes", "Scope");
        for (const CueLine& l : lines)
            row(l.Number, l.Kind == "relative" ? "R" : " ", EscapeControls(l.Name), l.Crossfade,
                l.Step.empty() ? "" : l.Step + (l.UseStepTime ? "" : "-"), l.Midi, EscapeControls(l.Notes),
                Join(l.Scope, " "));
    }
    return result.Problems.empty() ? ExitOk : ExitFileProblem;
}

int DumpCommand(const std::filesystem::path& file, Streams io)
{
    Show show;
    LoadResult result;
    // The preset file beside the session belongs to the show.
    if (int status = LoadShowFor(show, file, io, result)) return status;
    // The whole show is dumped even when loading found problems; they only change the exit status.
    io.Out << JsonDump(ShowToJson(show)) << "\n";
    return result.Problems.empty() ? ExitOk : ExitFileProblem;
}

} // namespace k7::cli
