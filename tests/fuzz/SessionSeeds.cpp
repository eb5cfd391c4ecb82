// Writes seed files for the session fuzz target: small and demo shows, written
// the way different consoles write them.
#include <cstdio>
#include <filesystem>
#include <string>

#include "session/DemoShow.h"
#include "session/ShowBuilder.h"
#include "util/FileIO.h"

using namespace k7;

namespace {

// Builds a small show with two channels, two cue maps, a live snapshot, two cues, one MIDI entry
// and one preset map holding two preset entries.
void SmallShow(Show& show)
{
    show.SessionName = "Seed";
    AddChannel(show, 1, 1, "In 1", 1).Values = {1, 2};
    AddChannel(show, 8, 1, "CG 1", 8);
    AddCueMap(show, {MakeKey(MakeChannelId(1, 1), 3, 1), MakeKey(MakeChannelId(1, 1), 3, 2)});
    AddCueMap(show, {}, true);
    SetLiveSnapshot(show).Values = {1, 2};
    AddCue(show, 100, "One").Channels.push_back(CueChannelRecord::ForChannel(MakeChannelId(1, 1)));
    AddCue(show, 200, "Two", 0, 1, true).Notes = "n";
    AddMidiEntry(show, 0, {'A', 0xC0, 1, 0x90, 0x3C, 0x40}, "x");
    // The index of the map returned here is shared by both preset entries.
    const int map = AddPresetMap(show, {MakeKey(0, 3, 1)}, true);
    // Links to the first entry of the console's first group, so the channels must be added before
    // this line.
    AddPresetEntry(show, 0, "Alias", map, {5}, &show.Console.Groups[0].Entries[0]);
    AddPresetEntry(show, 1, "Eq", map, {6});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    Show small, demo;
    SmallShow(small);
    MakeDemoShow(demo);
    // Each variant pairs a name with a change made to a ConsoleStyle built with its defaults.
    struct Variant {
        const char* Name;
        void (*Apply)(ConsoleStyle&);
    } variants[] = {
        {"plain", [](ConsoleStyle&) {}},
        {"b320", [](ConsoleStyle& s) { s.Fields.Build = 320; }},
        {"b329", [](ConsoleStyle& s) { s.Fields.Build = 329; }},
        {"longer", [](ConsoleStyle& s) { s.Fields.SizedExtra = 4; }},
        {"shorter", [](ConsoleStyle& s) { s.Fields.SizedExtra = -4; }},
        {"stray",
         [](ConsoleStyle& s) {
             // These fields are only set for this variant; their meaning lies in the file builder.
             s.Fields.StrayEvery = 2;
             s.Fields.EntryBlock = {1, 2};
         }},
        {"odd",
         [](ConsoleStyle& s) {
             // Puts an unknown section 230 first, with its three bytes, and the known sections
             // after it in the order listed; it also asks for two preset libraries.
             s.Order = {230, TagCueList, TagConsole, TagLiveSnapshot, TagMidiList};
             s.Unknown = {{230, Bytes{1, 2, 3}}};
             s.PresetLibraries = 2;
         }},
    };
    // Each variant yields a .ses file and a .pre file from the small show, so seven variants write
    // fourteen files.
    for (const auto& v : variants) {
        ConsoleStyle style;
        v.Apply(style);
        const std::string name = v.Name;
        WriteFileAtomic(folder / ("small-" + name + ".ses"), BuildSessionFile(small, style));
        WriteFileAtomic(folder / ("small-" + name + ".pre"), BuildPresetFile(small, style));
    }
    // The demo show is written once, in the demo console style, instead of going through the
    // variants.
    WriteFileAtomic(folder / "demo.ses", BuildSessionFile(demo, DemoConsoleStyle()));
    WriteFileAtomic(folder / "demo.pre", BuildPresetFile(demo, DemoConsoleStyle()));
    return 0;
}
