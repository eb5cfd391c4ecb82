/*
 * Builds the fixed sample show that the session tests save, load and compare, and gives them two
 * file helpers. MakeSampleShow fills the console record, channels in groups 1, 8 and 5, cue maps,
 * a live snapshot, five cues, MIDI entries, names, preset maps and presets, most fields set to
 * recognisable or non-default values. WriteBytes replaces a file's content with given bytes.
 * Directory lists a file's used directory entries as tag and offset pairs.
 */
#include "session/SampleShow.h"

#include <fstream>

#include "session/Container.h"

namespace k7::test {

void MakeSampleShow(Show& show)
{
    show.SessionName = "Sample";
    tConsole console;
    // Each byte gets i * 3 + 1, truncated to 8 bits, so a byte written to the wrong place shows up
    // in a comparison.
    for (size_t i = 0; i < console.ConsoleRecord.size(); ++i)
        console.ConsoleRecord[i] = static_cast<uint8_t>(i * 3 + 1);
    console.ConsoleRecord[0] = 1;
    console.ConsoleRecord[26] = 2; // 25 frames
    show.SetConsole(std::move(console));
    for (int ch = 1; ch <= 4; ++ch) {
        ChannelEntry& e = AddChannel(show, 1, static_cast<uint8_t>(ch), "In " + std::to_string(ch), 1);
        e.Record.Bytes[3] = 0xA5; // reserved bytes travel as they are
        e.Record.Bytes[70] = 0x5A;
    }
    // Entries[1] is "In 2". It gets extra text and three values under a capacity of 4, so the
    // capacity differs from the count.
    ChannelEntry& listed = FindGroup(show.Console, 1)->Entries[1];
    listed.ExtraText = "extra";
    listed.Values = {3, 5, 0xFFFF};
    listed.ValuesCapacity = 4;
    AddChannel(show, 8, 1, "CG 1", 8);
    AddChannel(show, 8, 2, "CG 2", 8);
    AddChannel(show, 5, 1, "Main", 5);

    const ChannelId in1 = MakeChannelId(1, 1), in2 = MakeChannelId(1, 2);
    AddCueMap(show, {MakeKey(in1, 3, 1), MakeKey(in1, 3, 2), MakeKey(in2, 3, 1), MakeKey(in2, 1, 1)});
    AddCueMap(show, {}, true);
    AddCueMap(show, {MakeKey(MakeChannelId(5, 1), 13, 1), 0x80000101u});

    CueRecord& live = SetLiveSnapshot(show, 0, 1);
    live.Name = "live";
    live.Values = {10, 20, 30, 40};

    CueRecord& c0 = AddCue(show, 100, "Opening", 0, 1);
    c0.Values = {200, 0, 180, 90};
    // The notes carry a CR LF line break inside one text.
    c0.Notes = "first line\r\nsecond line";
    c0.SetScopeItem(3, 1, true);
    c0.SetInputBit(0, true);
    c0.Flags = CueFlagInputNames | CueFlagMidi;
    c0.RelayOn = 0x5;
    c0.RelayPulse = 0x4;
    c0.Reserved130[7] = 7;
    c0.Reserved16[15] = 16;
    c0.Reserved300[299] = 30;
    c0.InvertInputScope = 1;
    c0.Crossfade = 75;
    c0.Timing.UseStepTime = 1;
    c0.Timing.MachineControl = McPlayFrom | McLocateTo;
    c0.Timing.RowHeight = 22;
    c0.Timing.StepDuration = 400;
    c0.Timing.PlayFrom = 1000;
    c0.Timing.PlayTo = 2000;
    c0.Timing.TextColour = 0x0000FF;
    c0.Timing.BackColour = DefaultBackColour;
    c0.Timing.LocateTo = 3000;
    auto r1 = CueChannelRecord::ForChannel(in1);
    r1.SetName("Lead");
    r1.SetList(std::array<uint16_t, 2>{4, 9});
    c0.Channels.push_back(r1);
    auto cg = CueChannelRecord::ForChannel(MakeChannelId(8, 1));
    cg.SetName("Chorus");
    cg.SetFlags(1);
    c0.Channels.push_back(cg);

    CueRecord& c1 = AddCue(show, 150, "Relative", 0, 1, true);
    c1.Values = {20, 0, 5, 0};
    c1.SignBits = {0x01};
    // The leading 39 is the record length, 35 plus two 2-byte list values (AA BB, CC DD). The
    // bytes 2, 1 give id 0x0102, input 2 of group 1.
    c1.Channels.push_back(
        CueChannelRecord(Bytes{39, 0, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 'A', 'l',  't',  0,    0,   0,
                               0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5,   0xAA, 0xBB, 0xCC, 0xDD}));
    AddCue(show, 200, "", 2, 1).Values = {255, 1};
    CueRecord& c3 = AddCue(show, 300, "Long name of the third proper cue", 0, 1);
    c3.Timing.BackColour = 0x00FF00;
    AddCue(show, 350, "Rel no values", 1, 1, true);
    show.Snapshots.TopCue = 1;
    show.Snapshots.CurrentCue = 3;

    // Each event begins with its port byte, as the demo test's port scan reads them. This entry
    // holds two events, on ports A and T.
    AddMidiEntry(show, 0, {'A', 0x90, 0x3C, 0x7F, 'T', 0xC1, 0x05}, "second");
    AddMidiEntry(show, -1, {'B', 0xB0, 0x07, 0x64}).Name = "orphan";
    AddMidiEntry(show, 3, {'T', 0xF0, 0x43, 0x10, 0xF7});

    show.BankNames.SetName(0, "Leads");
    show.BankNames.SetName(19, "Last");
    show.ChannelSets.SetName(5, "Band");
    show.ChannelSets.SetColour(5, 0x123456);
    show.MidiChannelNames.SetName(2, "QLab");

    const int aliasMap = AddPresetMap(show, {MakeKey(0, 3, 1), MakeKey(0, 3, 2)}, true);
    AddPresetMap(show, {}, false);
    show.PresetMaps.Slots.back().reset(); // an empty slot keeps later ids
    const int eqMap = AddPresetMap(show, {MakeKey(in1, 4, 3)}, false);
    const tGroup& inputs = *FindGroup(show.Console, 1);
    // Zed points at "In 3" and Alto at "In 1". The loaded display names take those channel
    // numbers, giving "03 - Zed" and "01 - Alto".
    AddPresetEntry(show, 0, "Zed", aliasMap, {1, 2}, &inputs.Entries[2]);
    AddPresetEntry(show, 0, "Alto", aliasMap, {3, 4}, &inputs.Entries[0]);
    AddPresetEntry(show, 1, "Warm", eqMap, {9});
    AddPresetEntry(show, 5, "Cold", eqMap, {8});
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::pair<uint8_t, uint32_t>> Directory(const Bytes& file)
{
    const FileHeader h = ReadHeader(file);
    std::vector<std::pair<uint8_t, uint32_t>> dir;
    // Only used entries are listed, so an entry after the first free one is left out.
    for (int i = 0; i < h.UsedEntries(); ++i) dir.emplace_back(h.Tag(i), h.Offset(i));
    return dir;
}

} // namespace k7::test
