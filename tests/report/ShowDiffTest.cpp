// The show comparison on the demo show and changed copies of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "ReportFixture.h"
#include "report/CueText.h"
#include "report/ShowDiff.h"
#include "session/Container.h"
#include "session/DemoShow.h"
#include "session/PresetFile.h"
#include "session/ShowBuilder.h"
#include "show/ShowCopy.h"

using namespace k7;

namespace {

// The loaded demo show is the "before" of every test. After applies one edit to a fresh copy and
// compares it, so each case sees only its own change.
class ShowDiffTest : public ::testing::Test {
protected:
    void SetUp() override { test::LoadDemoShow(before_); }
    ShowDiff After(const std::function<void(Show&)>& change)
    {
        std::unique_ptr<Show> after = CopyShow(before_);
        change(*after);
        return CompareShows(before_, *after);
    }
    Show before_;
};

// Dereferences GetCue directly, so the index must name an existing cue.
CueRecord& Cue(Show& show, int i) { return *GetCue(show, i); }

// A show compared with itself, and with an unedited copy, must give no items. The second check
// also shows that copying alone introduces no difference.
TEST_F(ShowDiffTest, AShowAndItsCopyAreEqual)
{
    EXPECT_TRUE(CompareShows(before_, before_).Equal());
    const ShowDiff diff = After([](Show&) {});
    EXPECT_TRUE(diff.Equal()) << DiffText(diff);
}

// One single-edit case: the edit, and the section and field its one reported item must carry.
struct FieldCase {
    const char* Label;
    std::function<void(Show&)> Change;
    const char* Section;
    const char* Field;
};

// Each edit must give exactly one Changed item with the expected section and field, and with
// differing old and new texts. A second item would mean the edit showed up under another field as
// well.
TEST_F(ShowDiffTest, EachFieldChangedAloneIsReportedAlone)
{
    // The key of channel (1, 3), section 3, item 1. The expected field text below names its
    // parameter "fader".
    const ParameterKey fader3 = MakeKey(MakeChannelId(1, 3), 3, 1);
    const FieldCase cases[] = {
        {"session name", [](Show& s) { s.SessionName += " (evening)"; }, "session", "name"},
        {"channel name", [](Show& s) { FindChannel(s.Console, MakeChannelId(1, 4))->Record.SetName("Fred"); },
         "channel", "name"},
        {"channel sets", [](Show& s) { FindChannel(s.Console, MakeChannelId(1, 4))->Record.SetSets(3); }, "channel",
         "sets"},
        {"set name", [](Show& s) { s.ChannelSets.SetName(5, "Pit"); }, "set", "name"},
        {"set colour", [](Show& s) { s.ChannelSets.SetColour(5, 0x123456); }, "set", "colour"},
        {"bank name", [](Show& s) { s.BankNames.SetName(2, "Kit"); }, "bank", "name"},
        {"MIDI channel name", [](Show& s) { s.MidiChannelNames.SetName(3, "Sampler"); }, "midi channel", "name"},
        {"alias record", [](Show& s) { s.Presets[0].Items[0]->Record.SetAttribute(AttrFirst, 99); }, "alias",
         "attribute 16"},
        {"preset values", [](Show& s) { s.Presets[1].Items[0]->Values[0] ^= 1; }, "preset", "values"},
        {"cue name", [](Show& s) { SetCueName(s, 6, "Loverly (reprise)"); }, "cue", "name"},
        {"notes", [](Show& s) { Cue(s, 6).Notes = "Slow"; }, "cue", "notes"},
        {"crossfade", [](Show& s) { Cue(s, 6).Crossfade += 1; }, "cue", "crossfade"},
        {"use step time", [](Show& s) { Cue(s, 1).Timing.UseStepTime = 0; }, "cue", "use step time"},
        {"step duration", [](Show& s) { Cue(s, 1).Timing.StepDuration += 4; }, "cue", "step duration"},
        {"text colour", [](Show& s) { Cue(s, 6).Timing.TextColour = 0xFF; }, "cue", "text colour"},
        {"background colour", [](Show& s) { Cue(s, 6).Timing.BackColour = 0xFF00; }, "cue", "background colour"},
        {"Play From", [](Show& s) { Cue(s, 9).Timing.PlayFrom += 4; }, "cue", "Play From"},
        {"Locate To off", [](Show& s) { Cue(s, 36).Timing.MachineControl = 0; }, "cue", "Locate To"},
        {"scope item", [](Show& s) { Cue(s, 6).SetScopeItem(4, 3, true); }, "cue", "recall scope"},
        {"input scope", [](Show& s) { Cue(s, 6).SetInputBit(47, false); }, "cue", "input scope"},
        {"scope inverted", [](Show& s) { Cue(s, 6).InvertInputScope = 1; }, "cue", "input scope inverted"},
        {"relay flag", [](Show& s) { Cue(s, 6).Flags |= CueFlagRelays; }, "cue", "flag relays"},
        {"relay state", [](Show& s) { Cue(s, 5).RelayPulse = Cue(s, 5).RelayOn; }, "cue", "relay 6"},
        {"MIDI data", [](Show& s) { Cue(s, 3).Midi->Data[2] = 0x05; }, "cue", "MIDI"},
        {"stored value", [&](Show& s) { SetCueValue(s, 6, fader3, StoredValue(s, 6, fader3) + 1); }, "cue",
         "value Input 3 Mrs Pea fader"},
        {"relative offset sign", [](Show& s) { Cue(s, 12).SignBits[0] ^= 2; }, "cue", "value Input 1 Eliza fader"},
        {"record name", [](Show& s) { Cue(s, 6).Channels[0].SetName("Liza"); }, "cue", "channel Input 1 name"},
        {"control-group title", [](Show& s) { Cue(s, 6).Channels[70].SetName("Girls"); }, "cue", "channel CG2 title"},
        {"control-group membership", [](Show& s) { Cue(s, 6).Channels[2].SetControlGroups(3); }, "cue",
         "channel Input 3 control groups"},
        {"attribute list", [](Show& s) { Cue(s, 6).Channels[1].SetList(std::array<uint16_t, 1>{2}); }, "cue",
         "channel Input 2 attribute-248 list"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const ShowDiff diff = After(c.Change);
        // The ASSERT keeps Items[0] from being read when the diff is empty. DiffText prints the
        // whole report on failure.
        ASSERT_EQ(diff.Items.size(), 1u) << DiffText(diff);
        const DiffItem& d = diff.Items[0];
        EXPECT_EQ(d.Kind, DiffKind::Changed);
        EXPECT_EQ(d.Section, c.Section);
        EXPECT_EQ(d.Field, c.Field);
        EXPECT_NE(d.Old, d.New);
    }
}

// What the Parts do not name is compared as bytes, and told as such.
TEST_F(ShowDiffTest, BytesBeyondNamedFieldsAreReportedAsBytes)
{
    // Each case changes bytes that no named field covers and gives the single report line it must
    // produce.
    struct BytesCase {
        const char* Label;
        std::function<void(Show&)> Change;
        const char* Line;
    };
    const BytesCase cases[] = {
        {"layout record",
         [](Show& s) {
             ChannelRecord& r = FindChannel(s.Console, MakeChannelId(1, 3))->Record;
             // Two adjacent bytes change, so the report must give one range, "18-19", rather than
             // two lines.
             r.Bytes[18] ^= 1;
             r.Bytes[19] ^= 1;
         },
         "Input 3: console layout record differs in bytes 18-19\n"},
        {"cue channel record", [](Show& s) { Cue(s, 6).Channels[0].Data[4] ^= 1; },
         ": channel Input 1 record differs in byte 4\n"},
        {"bank name past its end", [](Show& s) { s.BankNames.Bytes[8] ^= 1; },
         "Bank 1: bank name entry differs in byte 8\n"},
        {"reserved cue block", [](Show& s) { Cue(s, 6).Reserved300[7] ^= 1; },
         ": reserved block of 300 bytes differs in byte 7\n"},
    };
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::string text = DiffText(After(c.Change));
        // The report must be exactly one line ending in the expected text. The cue cases give only
        // the tail because their line begins with the cue's title.
        EXPECT_TRUE(text.ends_with(c.Line) && std::count(text.begin(), text.end(), '\n') == 1) << text;
    }
    // A MIDI channel's first program is a field of its own.
    const ShowDiff base =
        After([](Show& s) { s.MidiChannelNames.SetProgramBase(5, 1 - s.MidiChannelNames.ProgramBase(5)); });
    ASSERT_EQ(base.Items.size(), 1u) << DiffText(base);
    EXPECT_EQ(base.Items[0].Field, "first program");
}

TEST_F(ShowDiffTest, NamesGroupsAndMutesAsTheOperatorKnowsThem)
{
    // Mask 5, bits 0 and 2, must read "CG1, CG3" in the report.
    const ShowDiff groups = After([](Show& s) { Cue(s, 6).Channels[2].SetControlGroups(5); });
    ASSERT_EQ(groups.Items.size(), 1u) << DiffText(groups);
    EXPECT_EQ(groups.Items[0].New, "CG1, CG3");

    const ParameterKey mute3 = MuteKey(MakeChannelId(1, 3));
    // The mute key must be stored in cue 6, or the edit below would have no position to change.
    ASSERT_GE(ValuePosition(before_, 6, mute3), 0);
    const bool wasMuted = StoredValue(before_, 6, mute3) != 0;
    // Writing 0 or 255 flips the mute whichever state the demo stored, and the expected texts
    // follow from that state.
    const ShowDiff muted = After([&](Show& s) { SetCueValue(s, 6, mute3, wasMuted ? 0 : 255); });
    ASSERT_EQ(muted.Items.size(), 1u) << DiffText(muted);
    EXPECT_EQ(muted.Items[0].Field, "value Input 3 Mrs Pea mute");
    EXPECT_EQ(muted.Items[0].Old, wasMuted ? "muted" : "on");
    EXPECT_EQ(muted.Items[0].New, wasMuted ? "on" : "muted");
    // The item carries the parameter key itself, not only its text.
    EXPECT_EQ(muted.Items[0].Key, mute3);
}

// Cues that hold the same bytes in both shows read differently where their show
// reads them differently: times at another frame rate, values under other keys.
TEST_F(ShowDiffTest, SameCueBytesAreToldWhereTheShowReadsThemDifferently)
{
    // Collects the cue-section fields. Value items, those with a nonzero Key, collapse into
    // "value", so no particular key name is needed.
    const auto cueFields = [](const ShowDiff& diff) {
        std::set<std::string> fields;
        for (const DiffItem& d : diff.Items)
            if (d.Section == "cue") fields.insert(d.Key != 0 ? "value" : d.Field);
        return fields;
    };
    // Only the frame rate changes and the cue bytes stay equal. Crossfades are frames read at the
    // show's rate, so they must still differ: 75 frames read 00:00:02:15 at 30 fps but 00:00:03:00
    // at 25.
    const ShowDiff rate = After([](Show& s) { s.FramesPerSecond = s.FramesPerSecond == 25 ? 30 : 25; });
    EXPECT_TRUE(cueFields(rate).contains("crossfade")) << DiffText(rate);

    const ShowDiff keys = After([](Show& s) {
        // The map cue 6 uses is found by its MapId. Swapping its first two keys makes the same
        // stored values belong to other parameters.
        SnapshotMap& map = *s.CueMaps.Slots[static_cast<size_t>(Cue(s, 6).Header.MapId)];
        std::swap(map.Keys[0], map.Keys[1]);
        // The cached key list is dropped and rebuilt, so the copy reads values in the swapped
        // order.
        map.KeyList.reset();
        BuildKeyLists(s);
    });
    EXPECT_TRUE(cueFields(keys).contains("value")) << DiffText(keys);
}

// One pairing case: an edit and the kinds and cue indices of the items it must produce.
struct MatchCase {
    const char* Label;
    std::function<void(Show&)> Change;
    // Kind and cue (index in the second show; the first show's for deletions) of each item, in order.
    std::vector<std::pair<DiffKind, int>> Items;
};

// Deleted items are identified by their index in the first show, and all other items by their
// index in the second.
TEST_F(ShowDiffTest, CuesArePairedAsAPersonWouldPairThem)
{
    // Shift-drag: the cue moves and takes a number between its new neighbours.
    const auto shiftDrag = [](Show& s, int from, int to) {
        // MoveCue alone keeps the cue's number. Giving it NewCueNumber afterwards produces both a
        // renumber and a move.
        MoveCue(s, from, to);
        Cue(s, to).Timing.Number = NewCueNumber(s, to);
    };
    const ParameterKey fader3 = MakeKey(MakeChannelId(1, 3), 3, 1);
    const MatchCase cases[] = {
        {"renumbered", [](Show& s) { Cue(s, 12).Timing.Number += 5; }, {{DiffKind::Renumbered, 12}}},
        {"a range renumbered",
         [](Show& s) {
             // Three neighbouring cues each take their number plus one, and each must be reported
             // as its own renumber.
             for (int i = 3; i <= 5; ++i) Cue(s, i).Timing.Number += 1;
         },
         {{DiffKind::Renumbered, 3}, {DiffKind::Renumbered, 4}, {DiffKind::Renumbered, 5}}},
        {"moved down by Shift-drag",
         [&](Show& s) { shiftDrag(s, 5, 10); },
         {{DiffKind::Renumbered, 10}, {DiffKind::Moved, 10}}},
        {"moved up, number kept", [](Show& s) { MoveCue(s, 10, 5); }, {{DiffKind::Moved, 5}}},
        {"inserted", [](Show& s) { DuplicateCue(s, 9); }, {{DiffKind::Inserted, 10}}},
        {"deleted", [](Show& s) { DeleteCue(s, 5); }, {{DiffKind::Deleted, 5}}},
        {"deleted here, inserted there",
         [](Show& s) {
             // Deleting index 5 shifts later cues down by one, so the duplicate of index 14 lands
             // at 15. Renaming it makes it differ from the cue it copies.
             DeleteCue(s, 5);
             DuplicateCue(s, 14);
             SetCueName(s, 15, "Extra");
         },
         {{DiffKind::Deleted, 5}, {DiffKind::Inserted, 15}}},
        {"renamed and renumbered in place, values kept",
         [](Show& s) {
             // With a new number and a new name but the same values, the cue is still paired in
             // place, as a renumber plus a change.
             Cue(s, 12).Timing.Number = 99900;
             SetCueName(s, 12, "Other");
         },
         {{DiffKind::Renumbered, 12}, {DiffKind::Changed, 12}}},
        {"a value changed and moved",
         [&](Show& s) {
             SetCueValue(s, 6, fader3, StoredValue(s, 6, fader3) + 1);
             MoveCue(s, 6, 2);
             ++s.Snapshots.CurrentCue; // the current cue stays the one recalled last, as a move keeps it
         },
         {{DiffKind::Moved, 2}, {DiffKind::Changed, 2}}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const ShowDiff diff = After(c.Change);
        std::vector<std::pair<DiffKind, int>> items;
        // Deleted items use CueA because they have no place in the second show.
        for (const DiffItem& d : diff.Items) items.emplace_back(d.Kind, d.Kind == DiffKind::Deleted ? d.CueA : d.CueB);
        EXPECT_EQ(items, c.Items) << DiffText(diff);
    }

    // What the report says, in the words of the issue.
    std::unique_ptr<Show> after = CopyShow(before_);
    // Repeats the Shift-drag above and checks the whole report. Both lines fall under the moved
    // cue's title, and the move is placed after the cue now at index 9.
    shiftDrag(*after, 5, 10);
    const std::string was = CueNumberText(GetCue(before_, 5)->Timing.Number, '.');
    const std::string now = CueNumberText(GetCue(*after, 10)->Timing.Number, '.');
    const std::string title = CueTitle(*GetCue(*after, 10));
    EXPECT_EQ(DiffText(CompareShows(before_, *after)), title + ": renumbered " + was + " -> " + now + "\n" + title +
                                                           ": moved after " +
                                                           CueNumberText(GetCue(*after, 9)->Timing.Number, '.') + "\n");
}

TEST_F(ShowDiffTest, TextReportNamesCueFieldAndBothValues)
{
    // The name is given in 8-bit form. The report shows it as UTF-8, with old and new names
    // quoted.
    const ShowDiff diff = After([](Show& s) { SetCueName(s, 6, "Loverly \xE9t\xE9"); });
    EXPECT_EQ(DiffText(diff), "Cue " + CueNumberText(GetCue(before_, 6)->Timing.Number, '.') +
                                  " Loverly \xC3\xA9t\xC3\xA9: name: \"Loverly\" -> \"Loverly \xC3\xA9t\xC3\xA9\"\n");
}

// A crossfade a console stored at a minute or more reads apart from the one a
// minute shorter, though the cue list shows both alike.
TEST_F(ShowDiffTest, CrossfadesAreToldWhole)
{
    // The edit adds one minute of frames. At 25 fps, 75 frames become 1575, both read "03:00" in
    // the cue list, yet the whole forms differ: 00:00:03:00 against 00:01:03:00.
    const uint16_t frames = GetCue(before_, 6)->Crossfade;
    const uint16_t later = static_cast<uint16_t>(frames + 60 * before_.FramesPerSecond);
    const ShowDiff diff = After([&](Show& s) { Cue(s, 6).Crossfade = later; });
    ASSERT_EQ(diff.Items.size(), 1u);
    EXPECT_EQ(diff.Items[0].Old, CrossfadeTimecodeText(frames, before_.FramesPerSecond));
    EXPECT_EQ(diff.Items[0].New, CrossfadeTimecodeText(later, before_.FramesPerSecond));
    EXPECT_NE(diff.Items[0].Old, diff.Items[0].New);
}

// One byte of every section of the demo show's files (and of the bytes before
// them) changed at a time: every changed file that still loads and gives a show
// that differs (written out again, its files differ) must be reported.
TEST(ShowDiffMutation, EveryChangedShowThatLoadsIsReported)
{
    Show demo;
    MakeDemoShow(demo);
    const ConsoleStyle style = DemoConsoleStyle();
    // The files are kept as raw bytes so that single bytes can be changed before loading.
    const Bytes session = BuildSessionFile(demo, style);
    const Bytes presets = BuildPresetFile(demo, style);
    Show base;
    ASSERT_TRUE(LoadSessionBytes(base, session, "DEMO.SES").Problems.empty());
    ASSERT_TRUE(LoadPresetsBytes(base, presets, "DEMO.PRE").Problems.empty());
    // The room reserved for channel value lists is an allocation hint, not show content.
    const auto written = [](const Show& s) {
        std::unique_ptr<Show> copy = CopyShow(s);
        for (tGroup& g : copy->Console.Groups)
            for (ChannelEntry& e : g.Entries) e.ValuesCapacity = 0;
        Bytes out = BuildSessionFile(*copy);
        const Bytes p = BuildPresetFile(*copy);
        out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Bytes baseWritten = written(base);

    // Positions: the first 24 bytes of each section and of the bytes before the
    // first, then 40 more spread over the section; and the header, which holds
    // the console record.
    const auto positions = [](const Bytes& file) {
        std::vector<size_t> at;
        const FileHeader h = ReadHeader(file);
        // The first range covers the bytes between the file header and the first section.
        std::vector<std::pair<size_t, size_t>> ranges{{FileHeaderSize, LeadEnd(h, file.size())}};
        for (int k = 0; k < h.UsedEntries(); ++k) ranges.emplace_back(h.Offset(k), SectionEnd(h, k, file.size()));
        for (auto [from, to] : ranges) {
            // Each range is split into about 40 strides, and a range shorter than 40 bytes gets a
            // stride of 1. A 400-byte section gives stride 10, picking offsets 0 to 23 and then
            // 25, 35 and so on up to 395.
            const size_t step = std::max<size_t>(1, (to - from) / 40);
            for (size_t p = from; p < to; ++p)
                if (p - from < 24 || (p - from) % step == step / 2) at.push_back(p);
        }
        // Every eighth byte of the header itself is also changed.
        for (size_t p = 0; p < FileHeaderSize; p += 8) at.push_back(p);
        return at;
    };
    int kept = 0, differing = 0;
    // When `which` is 0 the session file is changed and the preset file loads as built; when it is
    // 1, the reverse.
    for (int which = 0; which < 2; ++which) {
        const Bytes& original = which == 0 ? session : presets;
        for (size_t at : positions(original)) {
            {
                Bytes mutant = original;
                // Odd positions flip the low bit and even positions flip another mask, so the
                // changes vary in which bits they touch.
                mutant[at] ^= at % 2 ? uint8_t{0x01} : uint8_t{0x90};
                Show m;
                const LoadResult ls = LoadSessionBytes(m, which == 0 ? mutant : session, "M.SES");
                const LoadResult lp = LoadPresetsBytes(m, which == 1 ? mutant : presets, "M.PRE");
                // Mutants that fail to load, or that load with no cues, are skipped rather than
                // compared.
                if (!ls.Problems.empty() || !lp.Problems.empty() || m.Snapshots.Count() == 0) continue;
                ++kept;
                // A mutant that writes back byte for byte like the base is the same show and needs
                // no report.
                if (written(m) == baseWritten) continue;
                ++differing;
                const ShowDiff diff = CompareShows(base, m);
                EXPECT_FALSE(diff.Equal()) << (which == 0 ? "session" : "preset") << " file byte " << at;
            }
        }
    }
    // More than 100 mutants must have differed, so the test cannot pass by skipping nearly every
    // position.
    EXPECT_GT(differing, 100) << kept << " mutants loaded";
}

} // namespace
