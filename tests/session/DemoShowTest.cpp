// The demo show: written as a console would, it loads cleanly with its presets
// and saves back to the editor's form of the same show.
#include <gtest/gtest.h>

#include <set>

#include "session/DemoShow.h"
#include "session/PresetFile.h"
#include "session/SampleShow.h"
#include "session/SessionFile.h"
#include "support/TempFolder.h"
#include "util/FileIO.h"

namespace k7 {
namespace {

TEST(DemoShow, LoadsAsATheatreShowAndSavesBackToTheEditorsForm)
{
    const test::TempFolder folder("k7-session");
    const DemoFiles files = WriteDemoShow(folder.Path());
    Show show;
    ASSERT_TRUE(LoadSession(show, files.Session).Clean());
    const auto companion = CompanionPresetPath(files.Session);
    ASSERT_EQ(companion, files.Presets);
    ASSERT_TRUE(LoadPresets(show, companion).Clean());

    ASSERT_NE(FindGroup(show.Console, 1), nullptr);
    EXPECT_EQ(FindGroup(show.Console, 1)->Entries.size(), 48u);
    for (uint8_t type : {2, 3, 4, 5}) EXPECT_NE(FindGroup(show.Console, type), nullptr) << int(type);
    EXPECT_EQ(FindGroup(show.Console, 8)->Entries.size(), 24u);
    for (int bank = 0; bank < 6; ++bank) EXPECT_FALSE(show.BankNames.Name(bank).empty()) << bank;
    EXPECT_GE(show.Snapshots.Count(), 35);
    int relative = 0, stepped = 0, withMidi = 0;
    std::set<uint8_t> ports;
    for (int i = 0; i < show.Snapshots.Count(); ++i) {
        const CueRecord& cue = *show.Snapshots.Cues[static_cast<size_t>(i)];
        relative += cue.Relative();
        stepped += cue.Timing.UseStepTime != 0;
        withMidi += cue.Midi != nullptr;
        EXPECT_FALSE(cue.Name.empty());
        // As a console writes it: a record of every channel and control group, in layout order.
        std::vector<ChannelId> layout, records;
        for (const tGroup& g : show.Console.Groups)
            for (const ChannelEntry& e : g.Entries) layout.push_back(e.Id());
        for (const CueChannelRecord& r : cue.Channels) records.push_back(r.Id());
        EXPECT_EQ(records, layout) << "cue " << i;
        EXPECT_EQ(records.size(), 48u + 8 + 8 + 4 + 1 + 24);
    }
    EXPECT_GE(relative, 2);
    EXPECT_GE(stepped, 2);
    EXPECT_EQ(withMidi, show.MIDIList.Count());
    for (const auto& e : show.MIDIList.Entries)
        for (size_t at = 0; at < e->Data.size();
             at += static_cast<size_t>(MidiEventLength(std::span(e->Data).subspan(at))))
            ports.insert(e->Data[at]);
    EXPECT_EQ(ports, (std::set<uint8_t>{'A', 'B', 'T'}));
    EXPECT_GE(PresetLibrary(show, 0)->Count(), 2);
    EXPECT_NE(show.ChannelSets.Name(1), "Set1");

    // Saved without edits: the editor's form of the demo show, the unknown section kept.
    ASSERT_TRUE(SaveSession(show, files.Session));
    SavePresets(show, files.Presets);
    Show demo;
    MakeDemoShow(demo);
    ConsoleStyle plain = DemoConsoleStyle();
    plain.Kept = plain.Fields;
    plain.Fields = WriteStyle{};
    EXPECT_EQ(ReadWholeFile(files.Session), BuildSessionFile(demo, plain));
    EXPECT_EQ(ReadWholeFile(files.Presets), BuildPresetFile(demo, plain));
}

TEST(DemoShow, ASaveAfterANameChangeLeavesThePresetFileAsItWas)
{
    // The aliases are written in the editor's order, so renaming a channel
    // without an alias leaves DEMO.PRE byte for byte.
    const test::TempFolder folder("k7-session");
    const DemoFiles files = WriteDemoShow(folder.Path());
    const Bytes presets = ReadWholeFile(files.Presets);
    Show show;
    ASSERT_TRUE(LoadSession(show, files.Session).Clean());
    ASSERT_TRUE(LoadPresets(show, files.Presets).Clean());
    FindGroup(show.Console, 1)->Entries[2].Record.SetName("Mrs P");
    ASSERT_TRUE(SaveSession(show, files.Session));
    SavePresets(show, files.Presets);
    EXPECT_EQ(ReadWholeFile(files.Presets), presets);
}

} // namespace
} // namespace k7
