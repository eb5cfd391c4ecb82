/*
 * Builds a fixed theatre show in memory and writes it out as a session file and a preset file.
 * MakeDemoShow fills the layout first (console record, channel groups, bank, set and MIDI channel
 * names), then the cues, whose channel records are copied from that layout, then the presets,
 * which point at input channel entries; so AddLayout has to run before AddCues and AddPresets.
 * WriteDemoShow pairs the show with DemoConsoleStyle. The session file is written with the style's
 * spare list room, and the preset file without it.
 */
#include "session/DemoShow.h"

#include <array>
#include <string>

#include "util/FileIO.h"
#include "util/UserText.h"

namespace k7 {

namespace {

// Indexed by channel number minus one for input channels 1..48 of group 1; AddLayout relies on
// there being exactly 48 names.
constexpr std::array<const char*, 48> InputNames{
    "Eliza",   "Henry",   "Mrs Pea", "Freddy",  "Pickrng",  "Doolitl",  "Ensbl 1",  "Ensbl 2",  "Ensbl 3", "Ensbl 4",
    "Ensbl 5", "Ensbl 6", "Ensbl 7", "Ensbl 8", "Swing 1",  "Swing 2",  "Kick",     "Snare",    "Hats",    "Tom 1",
    "Tom 2",   "OH L",    "OH R",    "Bass",    "Keys 1 L", "Keys 1 R", "Keys 2 L", "Keys 2 R", "Gtr",     "Reeds 1",
    "Reeds 2", "Trumpet", "Vln 1",   "Vln 2",   "Viola",    "Cello",    "Harp",     "Perc L",   "Perc R",  "Cond",
    "SFX L",   "SFX R",   "SFX Sur", "Radio",   "Phone",    "God mic",  "Announce", "Spare"};
constexpr std::array<const char*, 6> DemoBankNames{"Leads", "Ensemble", "Drums", "Band", "Pit", "FX"};
// One cue is made per name. AddCues keys its special cases on the index i into this table, so
// reordering the names moves those cases to other cues.
constexpr std::array<const char*, 40> DemoCueNames{
    "Preshow",    "House half", "House out",  "Overture",      "Act 1 top",  "Covent Gdn",    "Loverly",
    "Wouldnt it", "Street",     "Study",      "With a bit",    "Lessons",    "Just you wait", "Rain",
    "Spain",      "Ascot",      "Races",      "On the street", "Interval",   "Entracte",      "Act 2 top",
    "Embassy",    "Ball",       "You did it", "Show me",       "Flower mkt", "Get me church", "Without you",
    "Mothers",    "Accustomed", "Finale",     "Bows",          "Playout",    "Post show",     "Walk in 2",
    "Fire alarm", "Stop",       "Restart",    "Tech hold",     "Blackout"};

// Red goes in the low byte, green in the next and blue in the third: Rgb(128, 0, 0) gives
// 0x000080.
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return r | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

// The cue map's keys, in this order: 4 per input (192), 4 per index 1..8 across groups 2 and 3
// (32), 4 for group 4, 2 for group 5 and 24 for group 8, which is 254 keys in all.
std::vector<ParameterKey> DemoKeys()
{
    std::vector<ParameterKey> keys;
    for (int ch = 1; ch <= 48; ++ch) {
        const ChannelId id = MakeChannelId(1, static_cast<uint8_t>(ch));
        keys.push_back(MakeKey(id, 1, 1)); // input gain
        keys.push_back(MakeKey(id, 3, 1)); // fader
        keys.push_back(MakeKey(id, 3, 2)); // mute
        keys.push_back(MakeKey(id, 4, 3)); // EQ band
    }
    for (int ch = 1; ch <= 8; ++ch) {
        keys.push_back(MakeKey(MakeChannelId(2, static_cast<uint8_t>(ch)), 3, 1));
        keys.push_back(MakeKey(MakeChannelId(2, static_cast<uint8_t>(ch)), 3, 2));
        keys.push_back(MakeKey(MakeChannelId(3, static_cast<uint8_t>(ch)), 11, 1));
        keys.push_back(MakeKey(MakeChannelId(3, static_cast<uint8_t>(ch)), 11, 2));
    }
    for (int ch = 1; ch <= 4; ++ch) keys.push_back(MakeKey(MakeChannelId(4, static_cast<uint8_t>(ch)), 12, 1));
    keys.push_back(MakeKey(MakeChannelId(5, 1), 13, 1));
    keys.push_back(MakeKey(MakeChannelId(5, 1), 13, 2));
    for (int cg = 1; cg <= 24; ++cg) keys.push_back(MakeKey(MakeChannelId(8, static_cast<uint8_t>(cg)), 16, 1));
    return keys;
}

// Adds channel groups of types 1, 2, 3, 4, 5 and 8 in that order. AddChannelRecords later walks
// the groups in the order the console holds them.
void AddLayout(Show& show)
{
    tConsole console;
    console.ConsoleRecord[0] = 1; // the main output owns two outputs
    // Record bytes 1..17 get 0x31..0x41. Bytes 18..25 keep their default.
    for (size_t i = 1; i < 18; ++i) console.ConsoleRecord[i] = static_cast<uint8_t>(0x30 + i);
    console.ConsoleRecord[26] = 3; // 30 frames
    show.SetConsole(std::move(console));
    for (int ch = 1; ch <= 48; ++ch) {
        ChannelEntry& e = AddChannel(show, 1, static_cast<uint8_t>(ch), InputNames[static_cast<size_t>(ch - 1)], 1);
        // Channels 1..6 get 1, 7..16 get 2, 17..40 get 4 and 41..48 get 8. Channel 10, for
        // example, gets 2.
        e.Record.SetSets(ch <= 6 ? 1u : ch <= 16 ? 2u : ch <= 40 ? 4u : 8u);
        e.Record.SetAttribute(AttrFirst, static_cast<int16_t>(ch * 3));
        // Only the first six inputs carry values; channel 3 gets {3, 103}. The capacity equals the
        // count, so no spare room is kept (0 for the others).
        if (ch <= 6) e.Values = {static_cast<uint16_t>(ch), static_cast<uint16_t>(ch + 100)};
        e.ValuesCapacity = static_cast<uint16_t>(e.Values.size());
    }
    for (int ch = 1; ch <= 8; ++ch) AddChannel(show, 2, static_cast<uint8_t>(ch), "Rtn " + std::to_string(ch), 2);
    for (int ch = 1; ch <= 8; ++ch) AddChannel(show, 3, static_cast<uint8_t>(ch), "Aux " + std::to_string(ch), 3);
    for (int ch = 1; ch <= 4; ++ch) AddChannel(show, 4, static_cast<uint8_t>(ch), "Mtx " + std::to_string(ch), 4);
    AddChannel(show, 5, 1, "Main LR", 5).Record.SetWidthCode(1);
    for (int cg = 1; cg <= 24; ++cg) AddChannel(show, 8, static_cast<uint8_t>(cg), "CG " + std::to_string(cg), 8);
    for (size_t b = 0; b < DemoBankNames.size(); ++b) show.BankNames.SetName(static_cast<int>(b), DemoBankNames[b]);
    show.ChannelSets.SetName(1, "Leads");
    show.ChannelSets.SetName(2, "Ensemble");
    show.ChannelSets.SetName(3, "Band");
    show.ChannelSets.SetName(4, "FX");
    // MIDI channel names go on channels 1, 17 and 33; only channel 1 gets a program base.
    show.MidiChannelNames.SetName(1, "QLab");
    show.MidiChannelNames.SetName(17, "Lights");
    show.MidiChannelNames.SetName(33, "Video");
    show.MidiChannelNames.SetProgramBase(1, 0);
}

// A console keeps a record for every channel and control group of its layout
// in every cue, in layout order: the channel's name in the cue (Eliza wears
// her gown in act 2), its attributes and its control groups; for control
// groups their title.
void AddChannelRecords(const Show& show, CueRecord& cue, int i)
{
    // Only control groups 1..4 get a title; groups 5..24 are left unnamed.
    static constexpr std::array<const char*, 4> Titles{"Leads", "Ensemble", "Band", "FX"};
    for (const tGroup& group : show.Console.Groups) {
        for (const ChannelEntry& entry : group.Entries) {
            const ChannelId id = entry.Id();
            auto rec = CueChannelRecord::ForChannel(id);
            const int n = ChannelNumber(id);
            if (group.Type == 8) {
                if (n <= static_cast<int>(Titles.size()))
                    rec.SetName(i == 22 && n == 2 ? "Ball chorus" : Titles[static_cast<size_t>(n - 1)]);
                if (i == 22 && n == 2) rec.SetFlags(1);
            } else {
                // Input 1 is named "Eliza gown" from cue index 20 ("Act 2 top") onwards; all other
                // channels take their layout name.
                rec.SetName(group.Type == 1 && n == 1 && i >= 20 ? "Eliza gown" : entry.Record.Name());
                for (uint8_t code : {AttrFirst, AttrSecond, AttrThird, AttrFourth})
                    rec.SetAttribute(code, entry.Record.Attribute(code));
                // Inputs 1..2 get 1 and inputs 3..6 get 2; the others keep the record's default.
                if (group.Type == 1 && n <= 6) rec.SetControlGroups(n <= 2 ? 1u : 2u);
                if (group.Type == 1 && n <= 2) rec.SetList(std::array<uint16_t, 2>{static_cast<uint16_t>(n), 7});
            }
            cue.Channels.push_back(std::move(rec));
        }
    }
}

void AddCues(Show& show)
{
    // The cue map and the live snapshot use map run 1. n is the number of values each cue holds
    // for that run.
    const int map = AddCueMap(show, DemoKeys());
    const int n = RunValueCount(show.CueMaps, map, 1);
    CueRecord& live = SetLiveSnapshot(show, map, 1);
    live.Name = "Live";
    // Every fourth value, starting at index 1, is 200 and the rest are 0.
    for (int v = 0; v < n; ++v) live.Values[static_cast<size_t>(v)] = static_cast<uint8_t>(v % 4 == 1 ? 200 : 0);

    // Numbers start at 100 and step by 100, or by 50 after an index with i % 7 == 3. So indices
    // 0..4 get 100, 200, 300, 400 and 450.
    int32_t number = 100;
    for (int i = 0; i < static_cast<int>(DemoCueNames.size()); ++i) {
        // Relative cues are indices 12, 13 and 27 ("Just you wait", "Rain", "Without you").
        const bool relative = i == 12 || i == 13 || i == 27;
        CueRecord& cue = AddCue(show, number, DemoCueNames[static_cast<size_t>(i)], map, 1, relative);
        number += (i % 7 == 3) ? 50 : 100;
        for (int v = 0; v < n; ++v)
            cue.Values[static_cast<size_t>(v)] = static_cast<uint8_t>(relative ? (v % 9) : (v * 7 + i * 13) % 256);
        if (relative)
            for (size_t b = 0; b < cue.SignBits.size(); ++b) cue.SignBits[b] = static_cast<uint8_t>(0x11 << (b % 4));
        // Scope: faders and mutes of every input and output, and all 48 inputs.
        for (int section : {3, 11, 12, 13})
            for (int item : {1, 2}) cue.SetScopeItem(section, item, true);
        cue.SetScopeItem(16, 1, true);
        for (int bit = 0; bit < 48; ++bit) cue.SetInputBit(bit, true);
        cue.Flags = CueFlagInputNames | CueFlagControlGroups | CueFlagConsole6 | (i % 5 == 0 ? CueFlagRelays : 0);
        // Every fourth cue, starting at index 0, has no crossfade. The others get 30 * (i % 6 +
        // 1): index 1 gives 60 and index 5 gives 180.
        cue.Crossfade = static_cast<uint16_t>(i % 4 == 0 ? 0 : 30 * (i % 6 + 1));
        // Indices 4, 14, 24 and 34 get white text on dark red. The rest use text colour 0 and the
        // default back colour.
        cue.Timing.TextColour = i % 10 == 4 ? Rgb(255, 255, 255) : 0;
        cue.Timing.BackColour = i % 10 == 4 ? Rgb(128, 0, 0) : DefaultBackColour;
        cue.Timing.RowHeight = i == 0 ? 24 : 18;
        if (i == 1 || i == 2 || i == 31) {
            cue.Timing.UseStepTime = 1;
            // Indices 1 and 2 get 4 * 30 * 8 = 960, and index 31 gets 4 * 30 * 45 = 5400.
            cue.Timing.StepDuration = 4 * 30 * (i == 31 ? 45 : 8);
        }
        // Applies to indices 3, 9, 15, 21, 27, 33 and 39. For index 3 PlayFrom is 21600 and PlayTo
        // is 21600 + 11400 = 33000.
        if (i >= 3 && i % 6 == 3) {
            cue.Timing.MachineControl = McPlayFrom | McPlayTo;
            cue.Timing.PlayFrom = 4 * 30 * 60 * i;
            cue.Timing.PlayTo = cue.Timing.PlayFrom + 4 * 30 * 95;
        }
        // Index 36 ("Fire alarm") locates to 0 and does not play; this cue does not meet the
        // play-range condition above, so nothing is overwritten.
        if (i == 36) {
            cue.Timing.MachineControl = McLocateTo;
            cue.Timing.LocateTo = 0;
        }
        if (i % 5 == 0) {
            // Relays go on indices 0, 5, ..., 35 with bit i % 8: index 5 sets 0x20. Only indices
            // 0, 10, 20 and 30 also pulse that bit.
            cue.RelayOn = 1u << (i % 8);
            cue.RelayPulse = i % 10 == 0 ? cue.RelayOn : 0;
        }
        if (i == 4 || i == 19 || i == 31)
            cue.Notes = "Stand by sound " + std::to_string(i) + "\r\nWatch the MD for the go";
        // The channel records come last, after every other field of the cue is set; they need the
        // layout added by AddLayout.
        AddChannelRecords(show, cue, i);
    }
    show.Snapshots.TopCue = 0;
    show.Snapshots.CurrentCue = 4;

    // MIDI: program changes to QLab on port A, notes to the lighting desk on port B, a fader on port T.
    AddMidiEntry(show, 3, {'A', 0xC0, 0x01}, "GO overture");
    // Each byte list is a port letter followed by a standard MIDI message: 0xC0 is a program
    // change, 0x90/0x80 a note on/off and 0xB0 a control change.
    AddMidiEntry(show, 4, {'A', 0xC0, 0x02, 'B', 0x90, 0x3C, 0x7F});
    AddMidiEntry(show, 14, {'T', 0xB0, 0x07, 0x64});
    AddMidiEntry(show, 18, {'A', 0xC0, 0x0A, 'T', 0xC2, 0x05}, "interval");
    AddMidiEntry(show, 30, {'B', 0x90, 0x40, 0x7F, 'B', 0x80, 0x40, 0x00});
}

void AddPresets(Show& show)
{
    // Aliases store all parameters of an input channel; library 1 its EQ (section 4).
    std::vector<ParameterKey> all{MakeKey(0, 1, 1), MakeKey(0, 3, 1), MakeKey(0, 3, 2), MakeKey(0, 4, 3)};
    // Both maps are keyed on channel 0, so the same map serves whichever channel a preset is
    // attached to.
    const int aliasMap = AddPresetMap(show, all, true);
    const int eqMap = AddPresetMap(show, {MakeKey(0, 4, 3)}, true);
    const tGroup* inputs = FindGroup(show.Console, 1);
    // n is 1-based and indexes the 48 inputs added by AddLayout; FindGroup must find group 1 for
    // this to be valid.
    auto channel = [&](int n) { return &inputs->Entries[static_cast<size_t>(n - 1)]; };
    // Library 0 holds the three aliases, each tied to an input channel. Libraries 1 and 2 hold
    // unattached EQ presets.
    AddPresetEntry(show, 0, "Eliza gown", aliasMap, {40, 180, 0, 12}, channel(1));
    AddPresetEntry(show, 0, "Understudy", aliasMap, {44, 176, 0, 10}, channel(2));
    AddPresetEntry(show, 0, "Eliza", aliasMap, {38, 182, 0, 12}, channel(1));
    AddPresetEntry(show, 1, "Vocal warm", eqMap, {20});
    AddPresetEntry(show, 1, "Vocal bright", eqMap, {90});
    AddPresetEntry(show, 2, "Radio voice", eqMap, {140});
    // Written in the order the editor keeps them.
    SortPresets(*PresetLibrary(show, 0));
}

} // namespace

// The order matters: cues copy the layout's channels, and presets point into the input group.
void MakeDemoShow(Show& show)
{
    show.SessionName = "My Fair Lady - Demo";
    AddLayout(show);
    AddCues(show);
    AddPresets(show);
}

ConsoleStyle DemoConsoleStyle()
{
    ConsoleStyle style;
    // The console keeps 4 spare slots in each list it writes.
    style.Fields.CapacityExtra = 4; // the console keeps room in its lists
    style.LeadingBlock = {'K', '7', 'S', 0, 1, 0};
    style.CueListBlock = {0, 0, 0, 0};
    // Section 232 is one the editor does not know. It is placed between the channel sets and the
    // cue list in Order, so rewrites must carry it through untouched.
    style.Unknown.emplace_back(232, Bytes{0x10, 0x00, 'S', 'u', 'r', 'f', 'a', 'c', 'e', 0, 0, 0, 1, 2, 3, 4});
    style.Order = {TagConsole, TagBankNames,    TagChannelSets, 232,
                   TagCueList, TagLiveSnapshot, TagMidiList,    TagMidiChannelNames};
    return style;
}

DemoFiles WriteDemoShow(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A folder that cannot be created stops the run before either file is written.
    if (ec)
        throw FileError(FillArguments(UserText("k7::Files", "Cannot create %1: %2"), {folder.string(), ec.message()}));
    Show show;
    MakeDemoShow(show);
    const ConsoleStyle style = DemoConsoleStyle();
    DemoFiles files{folder / "DEMO.SES", folder / "DEMO.PRE"};
    WriteFileAtomic(files.Session, BuildSessionFile(show, style));
    // The presets as the editor writes them too (lists without spare room), so
    // that saving the demo leaves DEMO.PRE as it is until a preset changes.
    ConsoleStyle presetStyle = style;
    presetStyle.Fields.CapacityExtra = 0;
    // Each file is written atomically on its own, so a failure here leaves the session file
    // already in place.
    WriteFileAtomic(files.Presets, BuildPresetFile(show, presetStyle));
    return files;
}

} // namespace k7
