// Session files: round trips through load and save for files written the way
// different consoles write them, the save's directory fix-ups, the conversions
// and fix-ups on loading, and the files on disk.
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <utility>

#include "session/Container.h"
#include "session/FileAccess.h"
#include "session/PresetFile.h"
#include "session/SampleShow.h"
#include "session/SectionCodec.h"
#include "session/SessionFile.h"
#include "support/TempFolder.h"
#include "util/FileIO.h"

namespace k7 {
namespace {

using test::Directory;
using test::MakeSampleShow;

// Returns an empty string when both byte vectors are equal, so tests can compare the result with
// "" and a failure prints where the bytes part. Within the shorter length it names the first
// differing offset; only when that prefix matches does it report the sizes, e.g. {1,2,3} against
// {1,2} gives "sizes 3 and 2".
std::string FirstDifference(const Bytes& a, const Bytes& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return "first difference at offset " + std::to_string(i);
    return a.size() == b.size() ? "" : "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

// Loads from memory under one fixed file name, so the tests need not invent a name for every
// in-memory load.
LoadResult Load(Show& show, const Bytes& file) { return LoadSessionBytes(show, file, "test.ses"); }

// Serves as the Expected step for builds 329 and below, whose entries come back from loading with
// no second text, as SecondMidiTextFollowsTheBuildNumber shows for 329 against 330.
void ClearSecondTexts(Show& show)
{
    for (auto& e : show.MIDIList.Entries) e->SecondText.clear();
}

// A saved file loads cleanly and saving it again changes nothing more.
void ExpectStable(const Bytes& saved)
{
    // A fresh show, so nothing from the earlier load can hide a field the saved bytes fail to
    // carry.
    Show again;
    EXPECT_TRUE(Load(again, saved).Clean());
    // The saved bytes act as both the show's source and the base of the rewrite, so equality means
    // a second save is a fixed point.
    EXPECT_EQ(FirstDifference(RewriteSessionBytes(again, saved), saved), "");
}

// One way a console may write a session file, with the show edits it needs and what loading is
// expected to change.
struct StyleCase {
    const char* Name;
    // Applied to a default ConsoleStyle, so each case names only what differs from the plain form.
    std::function<void(ConsoleStyle&)> Style;
    std::function<void(Show&)> TheShow = [](Show&) {};  // applied to the show before writing
    std::function<void(Show&)> Expected = [](Show&) {}; // what loading changes on top of that
};

// A console-written file, loaded and saved without edits, gives exactly what the
// editor writes for the same show: only the parts the save rewrites change.
TEST(SessionRoundTrip, ConsoleFilesSaveToTheEditorsForm)
{
    // Each case varies one aspect of the console's form; the loop below checks that the save turns
    // every one into the editor's form.
    const StyleCase cases[] = {
        {"plain", [](ConsoleStyle&) {}},
        {"longer records",
         [](ConsoleStyle& s) {
             // Field settings like these sit in style.Fields, which the expected style moves to
             // Kept and then resets, so they must come through the save as the console wrote them.
             s.Fields.SizedExtra = 6;
             s.CueListReserved = {1, 2, 3, 4};
         }},
        {"capacities and element codes",
         [](ConsoleStyle& s) {
             s.Fields.CapacityExtra = 5;
             s.Fields.ListCode = 12;
             s.Fields.GroupCode = 3;
         }},
        {"stray element tags", [](ConsoleStyle& s) { s.Fields.StrayEvery = 2; }},
        {"filled blocks after channel entries",
         [](ConsoleStyle& s) {
             s.Fields.EntryBlock = {1, 2, 3};
         }},
        {"unknown sections",
         [](ConsoleStyle& s) {
             // Three unknown tags, one with an empty payload, spread among the known sections by
             // Order; the expected file uses the same Order, so the save must keep their bytes and
             // places.
             s.Unknown = {{230, Bytes{1, 2, 3}}, {231, Bytes(40, 0x31)}, {232, Bytes{}}};
             s.Order = {230,        TagConsole,      TagBankNames, TagChannelSets,      231,
                        TagCueList, TagLiveSnapshot, TagMidiList,  TagMidiChannelNames, 232};
         }},
        {"kept blocks and reserved header bytes",
         [](ConsoleStyle& s) {
             // Blocks and reserved bytes outside Fields stay in the expected style unchanged, so
             // the save must carry them over from the console file.
             s.LeadingBlock = {9, 8, 7};
             s.CueListBlock = {1, 1};
             s.CueListReserved = {0xA, 0xB, 0xC, 0xD};
             s.MidiListBlock = {5};
             s.HeaderFill = 0x5C;
         }},
        {"build 393", [](ConsoleStyle& s) { s.Fields.Build = 393; }},
        {"build 330", [](ConsoleStyle& s) { s.Fields.Build = 330; }},
        {"build 329", [](ConsoleStyle& s) { s.Fields.Build = 329; }, [](Show&) {}, ClearSecondTexts},
        {"build 321", [](ConsoleStyle& s) { s.Fields.Build = 321; }, [](Show&) {}, ClearSecondTexts},
        {"build 320 (port T without letters)", [](ConsoleStyle& s) { s.Fields.Build = 320; },
         [](Show& show) { show.MIDIList.Entries[2]->Data = {'T', 0xB0, 0x07, 0x10, 'A', 0xC0, 0x01}; },
         ClearSecondTexts},
        {"no channel sets or MIDI channel names",
         [](ConsoleStyle& s) {
             s.Order = {TagConsole, TagBankNames, TagCueList, TagLiveSnapshot, TagMidiList};
         },
         [](Show&) {},
         [](Show& show) { // the tables keep what they held before loading
             show.ChannelSets.SetDefaults();
             show.MidiChannelNames.SetDefaults();
         }},
        {"no MIDI channel names, unknown section last",
         [](ConsoleStyle& s) {
             // The appended MIDI channel names go after section 240, so an unknown last section
             // stays ahead of what the save adds.
             s.Unknown = {{240, Bytes{4, 4}}};
             s.Order = {TagConsole, TagChannelSets, TagCueList, TagLiveSnapshot, TagMidiList, 240};
         },
         [](Show&) {}, [](Show& show) { show.MidiChannelNames.SetDefaults(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Show original;
        MakeSampleShow(original);
        c.TheShow(original);
        ConsoleStyle style;
        c.Style(style);
        // The console-form file that stands in for a file copied from a console.
        const Bytes file = BuildSessionFile(original, style);

        Show loaded;
        const LoadResult result = Load(loaded, file);
        EXPECT_TRUE(result.Clean()) << result.Text();
        // The loaded file is the base of the rewrite, as when a console file is saved in place.
        const Bytes saved = RewriteSessionBytes(loaded, file);

        Show expectedShow;
        MakeSampleShow(expectedShow);
        c.TheShow(expectedShow);
        // Expected then adds only what loading itself changes, such as the missing second texts of
        // older builds.
        c.Expected(expectedShow);
        ConsoleStyle expectedStyle = style;
        expectedStyle.Kept = style.Fields; // the parts the save keeps as they are
        // A default WriteStyle, so the rewritten parts come out exactly as the editor writes them.
        expectedStyle.Fields = WriteStyle{};
        for (uint8_t tag : {TagChannelSets, TagMidiChannelNames}) // missing ones are added at the end
            if (std::find(style.Order.begin(), style.Order.end(), tag) == style.Order.end())
                expectedStyle.Order.push_back(tag);
        // The editor's file for the same show, with the console's kept parts, is the byte-exact
        // target for the save.
        const Bytes expected = BuildSessionFile(expectedShow, expectedStyle);
        EXPECT_EQ(FirstDifference(saved, expected), "");

        // The result must also load clean and stay unchanged when saved again.
        ExpectStable(saved);
    }
}

// Loads the editor's own file and checks at least one value in each part of the sample: console,
// tables, cue maps, cues, live values and MIDI entries.
TEST(SessionLoad, ReadsEveryPartOfTheShow)
{
    Show original;
    MakeSampleShow(original);
    Show show;
    ASSERT_TRUE(Load(show, BuildSessionFile(original)).Clean());

    EXPECT_EQ(show.SessionName, "Sample");
    EXPECT_EQ(show.Console.ConsoleRecord, original.Console.ConsoleRecord);
    EXPECT_EQ(show.FramesPerSecond, 25);
    ASSERT_EQ(show.Console.Groups.size(), 3u);
    const ChannelEntry& e = show.Console.Groups[0].Entries[1];
    EXPECT_EQ(e.Record.Bytes, original.Console.Groups[0].Entries[1].Record.Bytes);
    EXPECT_EQ(e.ExtraText, "extra");
    // 0xFFFF comes back unchanged, so channel entry values keep all sixteen bits.
    EXPECT_EQ(e.Values, (std::vector<uint16_t>{3, 5, 0xFFFF}));

    EXPECT_EQ(show.BankNames.Name(0), "Leads");
    EXPECT_EQ(show.BankNames.Name(19), "Last");
    EXPECT_EQ(show.ChannelSets.Colour(5), 0x123456u);
    EXPECT_EQ(show.MidiChannelNames.Name(2), "QLab");

    ASSERT_EQ(show.CueMaps.Count(), 3);
    EXPECT_EQ(show.CueMaps.Slots[1], nullptr) << "empty map slots keep later map ids";
    EXPECT_EQ(show.CueMaps.Slots[2]->Keys, original.CueMaps.Slots[2]->Keys);
    ASSERT_EQ(show.Snapshots.Count(), 5);
    EXPECT_EQ(show.Snapshots.TopCue, 1);
    EXPECT_EQ(show.Snapshots.CurrentCue, 3);
    const CueRecord& c0 = *show.Snapshots.Cues[0];
    const CueRecord& o0 = *original.Snapshots.Cues[0];
    EXPECT_EQ(c0.Name, "Opening");
    EXPECT_EQ(c0.Values, o0.Values);
    EXPECT_EQ(c0.Scope, o0.Scope);
    EXPECT_EQ(c0.InputScope, o0.InputScope);
    EXPECT_EQ(c0.Reserved300, o0.Reserved300);
    EXPECT_EQ(c0.Timing.ToBytes(), o0.Timing.ToBytes());
    EXPECT_EQ(c0.Notes, o0.Notes);
    EXPECT_EQ(c0.RelayPulse, 4u);
    ASSERT_EQ(c0.Channels.size(), 2u);
    EXPECT_EQ(c0.Channels[0].List(), (std::vector<uint16_t>{4, 9}));
    // Cue 1 is relative and comes back with a single sign byte holding 0x01.
    EXPECT_EQ(show.Snapshots.Cues[1]->SignBits, Bytes{0x01});
    EXPECT_EQ(show.Snapshots.Cues[1]->Channels[0].Data, original.Snapshots.Cues[1]->Channels[0].Data);
    EXPECT_TRUE(show.Snapshots.Cues[4]->SignBits.empty()) << "a relative cue without values has no sign bits";
    ASSERT_NE(show.Snapshots.LiveSnapshot, nullptr);
    EXPECT_EQ(show.Snapshots.LiveSnapshot->Values, (Bytes{10, 20, 30, 40}));

    ASSERT_EQ(show.MIDIList.Count(), 3);
    // MIDI links are rebuilt as pointers into the loaded list: cue 0 to entry 0 and cue 3 to entry
    // 2, while cue 1 has no entry.
    EXPECT_EQ(show.Snapshots.Cues[0]->Midi, show.MIDIList.Entries[0].get());
    EXPECT_EQ(show.Snapshots.Cues[3]->Midi, show.MIDIList.Entries[2].get());
    EXPECT_EQ(show.Snapshots.Cues[1]->Midi, nullptr);
    EXPECT_EQ(EntryCueIndex(show, 1), -1) << "an entry no cue refers to has no cue";
    EXPECT_EQ(show.MIDIList.Entries[0]->SecondText, "second");
    EXPECT_EQ(StoredValue(show, 0, MakeKey(MakeChannelId(1, 2), 3, 1)), 180) << "key lists are built after loading";
}

// Loading replaces a row height of 10 with 18 and a pure white background with DefaultBackColour;
// the save then writes the replaced values.
TEST(SessionLoad, FixesRowHeightsAndWhiteBackgrounds)
{
    Show original;
    MakeSampleShow(original);
    original.Snapshots.Cues[0]->Timing.RowHeight = 10;
    original.Snapshots.Cues[1]->Timing.BackColour = 0xFFFFFF;
    const Bytes file = BuildSessionFile(original);
    Show show;
    ASSERT_TRUE(Load(show, file).Clean());
    EXPECT_EQ(show.Snapshots.Cues[0]->Timing.RowHeight, 18);
    EXPECT_EQ(show.Snapshots.Cues[1]->Timing.BackColour, DefaultBackColour);

    // The original is given the values loading produced, so its build is the expected output of
    // the rewrite.
    original.Snapshots.Cues[0]->Timing.RowHeight = 18;
    original.Snapshots.Cues[1]->Timing.BackColour = DefaultBackColour;
    EXPECT_EQ(FirstDifference(RewriteSessionBytes(show, file), BuildSessionFile(original)), "")
        << "saved in the fixed form";
}

TEST(SessionLoad, ConvertsMidiDataOfFilesBuiltBefore321)
{
    // At build 320 a 'T' is put before each status byte and two leading zero bytes are dropped, so
    // the first case grows from 5 to 7 bytes; a status byte right after a stored letter gets no
    // 'T'; build 321 keeps the bytes as stored.
    struct Case {
        uint16_t Build;
        Bytes Stored;
        Bytes Expected;
    } cases[] = {
        {320, {0x90, 0x3C, 0x64, 0xC1, 0x05}, {'T', 0x90, 0x3C, 0x64, 'T', 0xC1, 0x05}},
        {321, {0x90, 0x3C, 0x64, 0xC1, 0x05}, {0x90, 0x3C, 0x64, 0xC1, 0x05}},
        {320, {0, 0, 0x90, 0x3C, 0x64}, {'T', 0x90, 0x3C, 0x64}},
        {320, {'A', 0x90, 0x3C, 0x64, 0xB2, 0x07}, {'A', 0x90, 0x3C, 0x64, 'T', 0xB2, 0x07}}, // cut short at the end
        {320, {'B', 0xC0, 0x05}, {'B', 0xC0, 0x05}},                                          // nothing to convert
    };
    for (const auto& c : cases) {
        Show original;
        MakeSampleShow(original);
        // Only entry 1 carries the case's data; the other entries keep the sample's.
        original.MIDIList.Entries[1]->Data = c.Stored;
        ConsoleStyle style;
        style.Fields.Build = c.Build;
        Show show;
        ASSERT_TRUE(Load(show, BuildSessionFile(original, style)).Clean());
        EXPECT_EQ(show.MIDIList.Entries[1]->Data, c.Expected) << "build " << c.Build;
        // The entry's value count must follow the converted length, 7 rather than 5 in the first
        // case.
        EXPECT_EQ(show.MIDIList.Entries[1]->Header.ValueCount, c.Expected.size());
    }
}

TEST(SessionLoad, SecondMidiTextFollowsTheBuildNumber)
{
    Show original;
    MakeSampleShow(original);
    // 329 and 330 lie on either side of the build from which the second text is read.
    for (uint16_t build : {329, 330}) {
        ConsoleStyle style;
        style.Fields.Build = build;
        const Bytes file = BuildSessionFile(original, style);
        Show show;
        ASSERT_TRUE(Load(show, file).Clean()) << build;
        EXPECT_EQ(show.MIDIList.Entries[0]->SecondText, build >= 330 ? "second" : "") << build;
        // Entry 2's data comes through unchanged at both builds, since neither is below 321.
        EXPECT_EQ(show.MIDIList.Entries[2]->Data, original.MIDIList.Entries[2]->Data) << build;
        // A saved file says 393, so every entry carries its second text and loads again.
        const Bytes saved = RewriteSessionBytes(show, file);
        Show again;
        ASSERT_TRUE(Load(again, saved).Clean()) << build;
        // The resaved file carries both the second texts and entry 2's data at the same positions
        // that a build-393 load expects.
        EXPECT_EQ(again.MIDIList.Entries[2]->Data, original.MIDIList.Entries[2]->Data) << build;
    }
}

// Returns the position just after the block that follows two bytes into the MIDI list section,
// where the list header lies; the section must exist, since the result of FindSection is
// dereferenced without a check.
size_t MidiListHeaderAt(const Bytes& file)
{
    const FileHeader h = ReadHeader(file);
    ByteReader r(file, h.Offset(*FindSection(h, TagMidiList)) + 2);
    ReadBlock(r);
    return r.Pos();
}

TEST(SessionLoad, AMidiEntryNumberBeyondTheListLeavesTheCueWithout)
{
    Show original;
    MakeSampleShow(original);
    Bytes file = BuildSessionFile(original);
    // The count field of the list header drops from 3 to 2, so the third entry is never read.
    PutU16(file.data() + MidiListHeaderAt(file) + 2, 2); // cue 3 names entry 3 of now 2
    Show show;
    // An entry number past the end of the list is not counted as a load problem; the cue simply
    // keeps no entry.
    ASSERT_TRUE(Load(show, file).Clean());
    EXPECT_EQ(show.MIDIList.Count(), 2);
    EXPECT_EQ(show.Snapshots.Cues[0]->Midi, show.MIDIList.Entries[0].get());
    EXPECT_EQ(show.Snapshots.Cues[3]->Midi, nullptr);
}

TEST(SessionLoad, ShorterRecordsOfOlderConsolesReadAsZeroBeyondTheirEnd)
{
    Show original;
    MakeSampleShow(original);
    ConsoleStyle style;
    // A negative SizedExtra writes records four bytes shorter than the editor's, as older consoles
    // do.
    style.Fields.SizedExtra = -4;
    const Bytes file = BuildSessionFile(original, style);
    Show show;
    ASSERT_TRUE(Load(show, file).Clean());
    const CueRecord& c0 = *show.Snapshots.Cues[0];
    EXPECT_EQ(c0.Timing.LocateTo, 0) << "the last four bytes of the timing block were not stored";
    EXPECT_EQ(c0.Timing.PlayTo, 2000);
    // LocateTo and this last reserved byte lie past the stored end and read as zero, while PlayTo,
    // Reserved130 and Crossfade keep the sample's values.
    EXPECT_EQ(c0.Reserved300[299], 0);
    EXPECT_EQ(c0.Reserved130[7], 7);
    EXPECT_EQ(c0.Crossfade, 75) << "small fields keep their size";
    // After loading, the short records are saved at the full size and must then be stable.
    ExpectStable(RewriteSessionBytes(show, file));
}

TEST(SessionSave, NamesThatGrowAndShrinkMoveTheSections)
{
    Show original;
    MakeSampleShow(original);
    const Bytes file = BuildSessionFile(original);
    const auto before = Directory(file);
    for (const std::string& name : {std::string("Sample12345"), std::string("S")}) {
        Show show;
        ASSERT_TRUE(Load(show, file).Clean());
        show.SessionName = name;
        const Bytes saved = RewriteSessionBytes(show, file);
        const auto after = Directory(saved);
        // "Sample" has six characters, so "Sample12345" moves every section by +5 and "S" by -5,
        // which shows the name lies before all sections in the file.
        const int delta = static_cast<int>(name.size()) - 6;
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            // Tags keep their order; only the offsets shift.
            EXPECT_EQ(after[i].first, before[i].first);
            EXPECT_EQ(static_cast<int>(after[i].second), static_cast<int>(before[i].second) + delta) << name;
        }
        Show expected;
        MakeSampleShow(expected);
        expected.SessionName = name;
        // Apart from the shifted offsets, the file equals the editor's build of a show with that
        // name.
        EXPECT_EQ(FirstDifference(saved, BuildSessionFile(expected)), "") << name;
    }
}

TEST(SessionSave, EditedCuesAndMidiEntriesLandInTheirSections)
{
    Show original;
    MakeSampleShow(original);
    const Bytes file = BuildSessionFile(original);
    Show show;
    ASSERT_TRUE(Load(show, file).Clean());
    SetCueName(show, 0, "A much longer name for the opening cue");
    // The second delete at index 2 removes what was cue 3, leaving the old cues 0, 1 and 4.
    DeleteCue(show, 2);
    DeleteCue(show, 2);
    show.Snapshots.LiveSnapshot->Values[0] = 99;
    show.MIDIList.Entries[1]->Data.push_back('A');
    const Bytes saved = RewriteSessionBytes(show, file);
    // The two removed cues outweigh the longer name.
    EXPECT_LT(saved.size(), file.size());

    Show again;
    ASSERT_TRUE(Load(again, saved).Clean());
    ASSERT_EQ(again.Snapshots.Count(), 3);
    EXPECT_EQ(again.Snapshots.Cues[0]->Name, "A much longer name for the opening cue");
    EXPECT_EQ(again.MIDIList.Entries[0]->Name, "A much longer name for the opening cue");
    // The old cue 4 now sits at index 2.
    EXPECT_EQ(again.Snapshots.Cues[2]->Name, "Rel no values");
    EXPECT_EQ(again.Snapshots.LiveSnapshot->Values[0], 99);
    EXPECT_EQ(again.MIDIList.Entries[1]->Data.back(), 'A');
    // After the shrunk cue list is reloaded, the link from cue 0 still points to entry 0.
    EXPECT_EQ(again.Snapshots.Cues[0]->Midi, again.MIDIList.Entries[0].get());
    EXPECT_EQ(again.MIDIList.Count(), 3) << "deleting a cue leaves its entry in the list";
    EXPECT_EQ(again.BankNames.Name(19), "Last") << "sections after the rewritten ones moved intact";
}

TEST(SessionSave, FindsTheLiveValuesWhereverTheyFollowTheCueList)
{
    Show original;
    MakeSampleShow(original);
    ConsoleStyle style;
    style.Unknown = {{233, Bytes{7, 7, 7}}};
    // Unknown section 233 lies between the cue list and the live values, and the channel sets come
    // after the MIDI list.
    style.Order = {TagConsole, TagCueList, 233, TagLiveSnapshot, TagMidiList, TagChannelSets, TagMidiChannelNames};
    const Bytes file = BuildSessionFile(original, style);
    Show show;
    ASSERT_TRUE(Load(show, file).Clean());
    ASSERT_NE(show.Snapshots.LiveSnapshot, nullptr);
    show.Snapshots.LiveSnapshot->Values = {1, 2, 3, 4};
    original.Snapshots.LiveSnapshot->Values = {1, 2, 3, 4};
    // The rewritten live values must land in their own section past the unknown one, with
    // everything else equal to a fresh build in the same order.
    EXPECT_EQ(FirstDifference(RewriteSessionBytes(show, file), BuildSessionFile(original, style)), "");
}

// The console layout is taken from the file, not from the show: removing a group and renaming a
// record in memory leaves the saved file with three groups and the old name.
TEST(SessionSave, KeepsALayoutThatIsNotThisFiles)
{
    Show original;
    MakeSampleShow(original);
    const Bytes file = BuildSessionFile(original);
    Show show;
    ASSERT_TRUE(Load(show, file).Clean());
    show.Console.Groups.pop_back();
    show.Console.Groups[0].Entries[0].Record.SetName("Changed");
    Show again;
    ASSERT_TRUE(Load(again, RewriteSessionBytes(show, file)).Clean());
    EXPECT_EQ(again.Console.Groups.size(), 3u);
    EXPECT_EQ(again.Console.Groups[0].Entries[0].Record.Name(), "In 1");
}

// Collects the show's user messages in order; the hook keeps a pointer to this object, which
// therefore has to outlive every call on the show it is attached to.
struct Messages {
    std::vector<std::string> Texts;
    void Attach(Show& show)
    {
        show.Hooks.UserMessage = [this](const std::string& t) { Texts.push_back(t); };
    }
};

TEST(SessionFiles, MissingFilesAreReportedAndNothingIsWritten)
{
    // Each test gets its own empty folder, so the folder checks count only what the code under
    // test created.
    const test::TempFolder folder("k7-session");
    Show show;
    MakeSampleShow(show);
    Messages messages;
    messages.Attach(show);
    const auto path = folder / "NONE.SES";
    // A save into a missing file returns false rather than creating the file.
    EXPECT_FALSE(SaveSession(show, path));
    EXPECT_FALSE(LoadSession(show, path).Found);
    EXPECT_EQ(messages.Texts,
              (std::vector<std::string>{"Cannot find " + path.string(), "Cannot find " + path.string()}));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    // The failed load leaves the show as it was.
    EXPECT_EQ(show.SessionName, "Sample");
}

TEST(SessionFiles, AShowCopiedFromAConsoleLoadsWhateverTheLetterCase)
{
    const test::TempFolder folder("k7-session");
    Show original;
    MakeSampleShow(original);
    test::WriteBytes(folder / "ACT1.SES", BuildSessionFile(original));
    test::WriteBytes(folder / "ACT1.PRE", BuildPresetFile(original));

    // When the preset file exists it is found under its name on disk, whatever the case of the
    // given path; otherwise the extension follows the case of the session name, and a name without
    // an extension yields an empty path.
    EXPECT_EQ(CompanionPresetPath(folder / "act1.ses"), folder / "ACT1.PRE");
    EXPECT_EQ(CompanionPresetPath(folder / "OTHER.SES"), folder / "OTHER.PRE");
    EXPECT_EQ(CompanionPresetPath(folder / "other.ses"), folder / "other.pre");
    EXPECT_EQ(CompanionPresetPath(folder / "noextension"), std::filesystem::path());

    Show show;
    Messages messages;
    messages.Attach(show);
    // The lower-case path loads the upper-case file on disk.
    ASSERT_TRUE(LoadSession(show, folder / "act1.ses").Clean());
    EXPECT_EQ(show.Snapshots.Count(), 5);
    show.SessionName = "Renamed";
    EXPECT_TRUE(SaveSession(show, folder / "act1.ses"));
    EXPECT_TRUE(messages.Texts.empty());
    // Exactly the two files written at the start remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
              2)
        << "the console's file was rewritten, no second one made";
    Show again;
    // Reloading through the upper-case name shows that the save wrote the console's own file.
    ASSERT_TRUE(LoadSession(again, folder / "ACT1.SES").Clean());
    EXPECT_EQ(again.SessionName, "Renamed");
}

TEST(SessionFiles, ADamagedFileIsNotChangedBySaving)
{
    const test::TempFolder folder("k7-session");
    Show show;
    MakeSampleShow(show);
    Bytes file = BuildSessionFile(show);
    const FileHeader h = ReadHeader(file);
    // The MIDI list's offset now lies before the live values: the directory is out of order.
    PutU32(file.data() + DirectoryOffset + 4 * *FindSection(h, TagMidiList),
           static_cast<uint32_t>(TagMidiList) << 24 | h.Offset(0));
    const auto path = folder / "BAD.SES";
    test::WriteBytes(path, file);
    try {
        // Saving must throw a FileError instead of returning false.
        SaveSession(show, path);
        FAIL() << "saving into a damaged file must fail";
    } catch (const FileError& e) {
        // The error text names the file.
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
    // The damaged file is left byte for byte as it was.
    EXPECT_EQ(ReadWholeFile(path), file);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

} // namespace
} // namespace k7

namespace k7 {
namespace {

// Counts only the folder's direct entries, enough to spot a stray or temporary file.
size_t FolderEntries(const std::filesystem::path& folder)
{
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// A save writes the unchanged parts of the old file and the show's values from
// where they lie: the bytes are exactly those of the rewrite in memory, and an
// edit of the loaded show never reaches the file before it is saved.
TEST(SessionFiles, SavingGathersTheSameBytesAsTheRewriteInMemory)
{
    const test::TempFolder folder("k7-session");
    Show built;
    MakeSampleShow(built);
    // Three thousand bytes of notes per cue make long stretches the save can take from the old
    // file.
    for (auto& cue : built.Snapshots.Cues) cue->Notes = std::string(3000, 'n'); // long unchanged stretches
    const Bytes file = BuildSessionFile(built);
    const Bytes presets = BuildPresetFile(built);
    const auto ses = folder / "A.SES", pre = folder / "A.PRE";
    test::WriteBytes(ses, file);
    test::WriteBytes(pre, presets);

    Show show;
    ASSERT_TRUE(LoadSession(show, ses).Clean());
    ASSERT_TRUE(LoadPresets(show, pre).Clean());
    // The cue's values replace its stored ones with 4000 bytes, which the old file cannot supply.
    show.Snapshots.Cues[1]->Values.assign(4000, 0x5A); // a long value run of its own
    show.Snapshots.Cues[2]->Name = "Edited";
    EXPECT_EQ(ReadWholeFile(ses), file) << "an edit in memory never writes through to the file";
    // Both targets are taken from the in-memory rewrite against the original bytes before anything
    // is written.
    const Bytes expectedSession = RewriteSessionBytes(show, file);
    const Bytes expectedPresets = RewritePresetBytes(show, presets);
    ASSERT_TRUE(SaveShowFiles(show, ses, pre));
    EXPECT_EQ(FirstDifference(ReadWholeFile(ses), expectedSession), "");
    EXPECT_EQ(FirstDifference(ReadWholeFile(pre), expectedPresets), "");
    // Only the two show files remain after the save.
    EXPECT_EQ(FolderEntries(folder.Path()), 2u);
}

// A show that keeps views of its mapped file (values, channel records) saves
// exactly the bytes of a show copied out of the file, whatever was edited. Edits
// never reach the file before the save, and the views outlive the file they were
// read from when the save replaces it.
TEST(SessionFiles, AShowViewingItsFileSavesAsACopiedOne)
{
    // Each case is applied in the same way to a show copied out of memory and to one viewing the
    // mapped file.
    const struct {
        const char* What;
        void (*Edit)(Show&);
    } cases[] = {
        {"no edit", [](Show&) {}},
        {"a value", [](Show& s) { s.Snapshots.Cues[0]->Values[1] = 77; }},
        {"a record's name", [](Show& s) { s.Snapshots.Cues[1]->Channels[0].SetName("Renamed"); }},
        {"a record added",
         [](Show& s) { s.Snapshots.Cues[0]->Channels.push_back(CueChannelRecord::ForChannel(MakeChannelId(8, 3))); }},
        {"a live value", [](Show& s) { s.Snapshots.LiveSnapshot->Values[0] = 1; }},
        {"a cue duplicated and one deleted",
         [](Show& s) {
             // The copy goes in at index 1, so deleting index 2 removes what was cue 1.
             DuplicateCue(s, 0);
             DeleteCue(s, 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const test::TempFolder folder("k7-session");
        const auto ses = folder / "A.SES";
        Show built;
        MakeSampleShow(built);
        const Bytes file = BuildSessionFile(built);
        test::WriteBytes(ses, file);

        Show copied, viewing;
        ASSERT_TRUE(Load(copied, file).Clean());
        // The mapping is held here so that the later check can compare it with what MapShared
        // returns after the save.
        const auto mapping = MapShared(ses);
        ASSERT_TRUE(LoadSessionShared(viewing, mapping, "A.SES").Clean());
        const CueRecord& cue = *GetCue(std::as_const(viewing), 1);
        // Cue 1 really reads through the mapping: its values are a view and its channel records
        // are packed, not copied.
        EXPECT_TRUE(cue.Values.IsView());
        EXPECT_TRUE(cue.Channels.IsPacked());
        EXPECT_EQ(cue.Channels[0].Data, GetCue(std::as_const(copied), 1)->Channels[0].Data);
        // A second MapShared on the unchanged file returns the same mapping.
        EXPECT_EQ(MapShared(ses), mapping) << "one mapping of the unchanged file";

        c.Edit(copied);
        c.Edit(viewing);
        // The edits have not yet reached the file.
        EXPECT_EQ(ReadWholeFile(ses), file);
        // The copied show's rewrite is the target, so views and copies must save the same bytes.
        const Bytes expected = RewriteSessionBytes(copied, file);
        ASSERT_TRUE(SaveSession(viewing, ses));
        EXPECT_EQ(FirstDifference(ReadWholeFile(ses), expected), "");
        EXPECT_NE(MapShared(ses), mapping) << "the replaced file is mapped anew";
        ASSERT_TRUE(SaveSession(viewing, ses)); // from views of the file that was replaced
        // The second expectation is the copied show's rewrite against the bytes of the first save.
        EXPECT_EQ(FirstDifference(ReadWholeFile(ses), RewriteSessionBytes(copied, expected)), "");
    }
}

// Loading from the file gives back the pages of the cues already read: what it
// loads is what a load from memory gives.
TEST(SessionFiles, ALargeShowLoadsFromItsFileAsFromMemory)
{
    const test::TempFolder folder("k7-session");
    Show built;
    MakeSampleShow(built);
    // Forty cues of 60000 note bytes each make 2,400,000 bytes, above the 2 MiB checked below.
    for (int i = 0; i < 40; ++i)
        AddCue(built, 1000 + i, "Long " + std::to_string(i)).Notes = std::string(60000, char('a' + i % 26));
    const Bytes file = BuildSessionFile(built);
    ASSERT_GT(file.size(), 2u << 20);
    test::WriteBytes(folder / "L.SES", file);
    Show fromFile, fromMemory;
    ASSERT_TRUE(LoadSession(fromFile, folder / "L.SES").Clean());
    ASSERT_TRUE(Load(fromMemory, file).Clean());
    // Five sample cues plus the forty added.
    ASSERT_EQ(fromFile.Snapshots.Count(), 45);
    // Cue 44 was the last one added, with i = 39, so its notes repeat 'a' + 13, that is 'n'.
    EXPECT_EQ(GetCue(fromFile, 44)->Notes, std::string(60000, char('a' + 39 % 26)));
    // Loading from the file and loading from memory must give shows whose rewrites are equal.
    EXPECT_EQ(FirstDifference(RewriteSessionBytes(fromFile, file), RewriteSessionBytes(fromMemory, file)), "");
}

// Session and preset file are saved together or not at all.
TEST(SessionFiles, WhenOneOfTheTwoFilesCannotBeSavedNeitherChanges)
{
    Show built;
    MakeSampleShow(built);
    const Bytes session = BuildSessionFile(built), presets = BuildPresetFile(built);
    const Bytes notPresets(400, 0); // no preset maps section: the presets cannot be placed
    struct Case {
        const char* Name;
        Bytes PresetBytes;
        bool SessionReadOnly, PresetsReadOnly;
        const char* Error;
    };
    // Each case makes one of the two files unsaveable; the session is changed in memory each time,
    // so any write would show.
    for (const Case& c : {Case{"read-only preset file", presets, false, true, "A.PRE is read-only"},
                          Case{"preset file that cannot take presets", notPresets, false, false, "A.PRE"},
                          Case{"read-only session", presets, true, false, "A.SES is read-only"}}) {
        SCOPED_TRACE(c.Name);
        const test::TempFolder folder("k7-session");
        const auto ses = folder / "A.SES", pre = folder / "A.PRE";
        test::WriteBytes(ses, session);
        test::WriteBytes(pre, c.PresetBytes);
        Show show;
        ASSERT_TRUE(LoadSession(show, ses).Clean());
        show.SessionName = "Changed";
        // Removes every write permission, so opening the file for writing fails for a user who is
        // not privileged.
        const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read;
        if (c.SessionReadOnly) std::filesystem::permissions(ses, readOnly);
        if (c.PresetsReadOnly) std::filesystem::permissions(pre, readOnly);
        try {
            // The error must come as a FileError naming the file that failed.
            SaveShowFiles(show, ses, pre);
            ADD_FAILURE() << "the save must fail";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
        }
        // Neither file may change, not even the one that could have been written.
        EXPECT_EQ(ReadWholeFile(ses), session);
        EXPECT_EQ(ReadWholeFile(pre), c.PresetBytes);
        EXPECT_EQ(FolderEntries(folder.Path()), 2u) << "no temporary file is left";
    }
}

TEST(SessionFiles, PathsThatAreNoFilesOrNoShowsAreSaidSoWithoutReadingThem)
{
    const test::TempFolder folder("k7-session");
    std::filesystem::create_directories(folder / "DIR.SES");
    // A named pipe: opening it for reading would wait for a writer, so the load has to reject it
    // by its type.
    ASSERT_EQ(::mkfifo((folder / "FIFO.SES").c_str(), 0644), 0);
    for (const auto& p : {folder / "DIR.SES", folder / "FIFO.SES"}) {
        Show show;
        Messages messages;
        messages.Attach(show);
        EXPECT_FALSE(LoadSession(show, p).Found);
        // Each path gets a single "is not a file" message and no load result.
        EXPECT_EQ(messages.Texts, std::vector<std::string>{p.string() + " is not a file"});
    }
    // A header whose directory points past the end of the file.
    Bytes file(300, 0);
    // The first directory entry puts the cue list at 0x100000, that is 1,048,576 bytes, far past
    // the 300-byte file.
    PutU32(file.data() + DirectoryOffset, static_cast<uint32_t>(TagCueList) << 24 | 0x100000);
    Show show;
    const LoadResult result = Load(show, file);
    // The bad offset is reported once, as a load problem rather than a thrown error.
    ASSERT_EQ(result.Problems.size(), 1u);
    EXPECT_NE(result.Problems[0].find("does not fit the file"), std::string::npos) << result.Problems[0];
}

} // namespace
} // namespace k7
