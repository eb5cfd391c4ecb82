// The three-way merge on the demo show: each case edits a copy here and a copy
// on the console, and the merged show must save to the same bytes as the base
// with both sides' edits made by hand.
#include <gtest/gtest.h>

#include <functional>

#include "ReportFixture.h"
#include "report/ShowMerge.h"
#include "session/ShowBuilder.h"
#include "show/ShowCopy.h"

using namespace k7;

namespace {

using Edit = std::function<void(Show&)>;

// Returns the index of the first cue with that name. If none matches, it records a failure and
// returns 0, so the test goes on with cue 0.
int Named(const Show& s, const std::string& name)
{
    for (int i = 0; i < s.Snapshots.Count(); ++i)
        if (GetCue(s, i)->Name == name) return i;
    ADD_FAILURE() << "no cue " << name;
    return 0;
}
CueRecord& Cue(Show& s, const std::string& name) { return *GetCue(s, Named(s, name)); }
// Finds the first cue with that number and falls back to cue 0 after recording a failure.
CueRecord& Numbered(Show& s, int32_t number)
{
    for (int i = 0; i < s.Snapshots.Count(); ++i)
        if (GetCue(s, i)->Timing.Number == number) return *GetCue(s, i);
    ADD_FAILURE() << "no cue " << number;
    return *GetCue(s, 0);
}

// The saved form is the session bytes followed by the preset bytes. It is the equality every merge
// case is checked by.
Bytes Saved(const Show& s)
{
    Bytes out = BuildSessionFile(s);
    const Bytes presets = BuildPresetFile(s);
    out.insert(out.end(), presets.begin(), presets.end());
    return out;
}

// A copy of the demo cue `after` inserted behind it, as a new cue of its own.
void InsertAfter(Show& s, const std::string& after, const std::string& name, int32_t number)
{
    // The duplicate lands at i + 1. The new name and number make it a cue of its own rather than a
    // copy of its source.
    const int i = Named(s, after);
    DuplicateCue(s, i);
    CueRecord& c = *GetCue(s, i + 1);
    c.Name = name;
    c.Timing.Number = number;
}

void MoveAfter(Show& s, const std::string& moving, const std::string& after)
{
    // `to` starts as the index just after `after`. When the moving cue lies above that point, the
    // slot it frees shifts the target up by one.
    const int from = Named(s, moving);
    int to = Named(s, after) + 1;
    if (from < to) --to;
    // The current cue stays the same cue, as the editor's move keeps it.
    const CueRecord* current = GetCue(s, s.Snapshots.CurrentCue);
    MoveCue(s, from, to);
    // CueIndexOf finds the current cue's record again, so CurrentCue follows the same cue to its
    // new index.
    s.Snapshots.CurrentCue = CueIndexOf(s, current);
}

// Returns the key at position 3 of the cue's key list, the fourth key. at() throws if the list has
// fewer than four.
ParameterKey FirstKey(const Show& s, int i) { return SnapshotKeys(s, i).at(3); }

// Sets 7 unless the value already is 7, in which case it sets 9, so the value changes whatever the
// demo stored.
void ToggleValue(Show& s, int i)
{
    const ParameterKey key = FirstKey(s, i);
    SetCueValue(s, i, key, CueValue(s, i, key, false) == 7 ? 9 : 7);
}

// Edits of every kind of field, each made alone on one side.
const std::vector<std::pair<const char*, Edit>>& OneSidedEdits()
{
    // Built once and shared by every test that asks for it.
    static const std::vector<std::pair<const char*, Edit>> Edits{
        {"session name", [](Show& s) { s.SessionName = "Evening"; }},
        {"layout channel name", [](Show& s) { FindChannel(s.Console, MakeChannelId(1, 4))->Record.SetName("Alfie"); }},
        {"layout channel sets", [](Show& s) { FindChannel(s.Console, MakeChannelId(1, 4))->Record.SetSets(5); }},
        {"layout channel list",
         [](Show& s) {
             // Replaces the channel's value list with two entries.
             FindChannel(s.Console, MakeChannelId(1, 2))->Values = {4, 5};
         }},
        {"set name", [](Show& s) { s.ChannelSets.SetName(5, "Pit"); }},
        {"set colour", [](Show& s) { s.ChannelSets.SetColour(5, 0x123456); }},
        {"bank name", [](Show& s) { s.BankNames.SetName(2, "Kit"); }},
        {"MIDI channel name", [](Show& s) { s.MidiChannelNames.SetName(3, "Sampler"); }},
        {"alias record", [](Show& s) { s.Presets[0].Items[0]->Record.SetAttribute(AttrFirst, 99); }},
        {"alias added",
         [](Show& s) {
             // A negative index means no preset was added, and then nothing is stamped.
             const int i = AddPreset(s, s.Presets[0], *FindChannel(s.Console, MakeChannelId(1, 6)), "Pickering");
             // Stamped with the time it is made: the same for every copy of the edit.
             if (i >= 0)
                 s.Presets[0].Items[static_cast<size_t>(i)]->Header.TimeStamp = PackedFileTime(2026, 12, 14, 20, 0, 0);
         }},
        {"preset values", [](Show& s) { s.Presets[1].Items[0]->Values[0] ^= 1; }},
        {"cue name", [](Show& s) { SetCueName(s, Named(s, "Loverly"), "Lovely"); }},
        {"cue notes", [](Show& s) { Cue(s, "Street").Notes = "Flower girl enters"; }},
        {"crossfade", [](Show& s) { Cue(s, "Street").Crossfade = 77; }},
        {"text colour", [](Show& s) { Cue(s, "Street").Timing.TextColour = 0xFF; }},
        {"Play From",
         [](Show& s) {
             Cue(s, "Street").Timing.PlayFrom = 1234;
             // PlayFrom is set together with its machine-control bit.
             Cue(s, "Street").Timing.MachineControl |= McPlayFrom;
         }},
        {"flag", [](Show& s) { Cue(s, "Street").Flags ^= CueFlagRelays; }},
        {"relay", [](Show& s) { Cue(s, "Street").RelayOn ^= 4; }},
        {"recall scope",
         [](Show& s) {
             CueRecord& c = Cue(s, "Street");
             // The scope item is toggled, so the edit changes it whatever the demo stored; the
             // input bit below is toggled the same way.
             c.SetScopeItem(3, 5, !c.ScopeItem(3, 5));
         }},
        {"input scope",
         [](Show& s) {
             CueRecord& c = Cue(s, "Street");
             c.SetInputBit(9, !c.InputBit(9));
         }},
        {"cue value", [](Show& s) { ToggleValue(s, Named(s, "Street")); }},
        {"cue channel name", [](Show& s) { Cue(s, "Street").Channels[0].SetName("Tuba"); }},
        {"cue channel groups", [](Show& s) { Cue(s, "Street").Channels[1].SetControlGroups(6); }},
        {"MIDI events", [](Show& s) { Cue(s, "Overture").Midi->Data.back() ^= 1; }},
        {"live value", [](Show& s) { ToggleValue(s, -1); }},
        {"insert", [](Show& s) { InsertAfter(s, "Street", "Flower girl", 860); }},
        {"delete", [](Show& s) { DeleteCue(s, Named(s, "Study")); }},
        {"move", [](Show& s) { MoveAfter(s, "Ascot", "Preshow"); }},
        {"renumber", [](Show& s) { Cue(s, "Races").Timing.Number = 1610; }},
    };
    return Edits;
}

// Made applies its edits in order to a fresh copy of the base. Merge builds one copy for each side
// and merges them against the base, which is their common ancestor.
class ShowMergeTest : public ::testing::Test {
protected:
    void SetUp() override { test::LoadDemoShow(base_); }

    std::unique_ptr<Show> Made(const std::vector<Edit>& edits)
    {
        std::unique_ptr<Show> s = CopyShow(base_);
        for (const Edit& e : edits) e(*s);
        return s;
    }

    MergeResult Merge(const Edit& here, const Edit& console, MergeOptions options = {})
    {
        // By default the options set neither an overall side nor per-conflict choices.
        return MergeShows(base_, *Made({here}), *Made({console}), options);
    }

    Show base_;
};

// Another edit on the other side, so that every case merges two changed shows.
const Edit OtherSide = [](Show& s) { Cue(s, "Bows").Notes = "Company bows"; };

// Each one-sided edit, paired with OtherSide, must merge cleanly whichever side makes it. The
// result must save to the same bytes as both edits applied to a single copy.
TEST_F(ShowMergeTest, EachOneSidedChangeIsTakenFromEitherSide)
{
    for (const auto& [label, edit] : OneSidedEdits()) {
        SCOPED_TRACE(label);
        // The expected bytes apply the edit first and OtherSide second. The merge must match them
        // from either side.
        const Bytes expected = Saved(*Made({edit, OtherSide}));
        for (bool onConsole : {false, true}) {
            SCOPED_TRACE(onConsole ? "on the console" : "here");
            const MergeResult r = onConsole ? Merge(OtherSide, edit) : Merge(edit, OtherSide);
            ASSERT_TRUE(r.Clean()) << ConflictsText(r.Conflicts);
            EXPECT_TRUE(Saved(*r.Merged) == expected);
            // A clean merge of two changed shows must still list the changes it took.
            EXPECT_FALSE(r.Changes.empty());
        }
    }
}

TEST_F(ShowMergeTest, ChangesOnBothSidesToDifferentPartsComeTogether)
{
    struct Case {
        const char* Label;
        Edit Here, Console;
        // When both sides make the same edit, the expected show has it applied once.
        bool Same = false; // the same edit on both sides: the result is either
    };
    const Case cases[] = {
        {"two fields of one cue", [](Show& s) { SetCueName(s, Named(s, "Street"), "Wimpole St"); },
         [](Show& s) { Numbered(s, 850).Crossfade = 90; }},
        {"two fields of one channel record", [](Show& s) { Cue(s, "Street").Channels[0].SetName("Tuba"); },
         [](Show& s) { Cue(s, "Street").Channels[0].SetControlGroups(3); }},
        {"two values of one cue",
         [](Show& s) { SetCueValue(s, Named(s, "Street"), SnapshotKeys(s, Named(s, "Street")).at(2), 11); },
         [](Show& s) { SetCueValue(s, Named(s, "Street"), SnapshotKeys(s, Named(s, "Street")).at(5), 12); }},
        {"renamed here, renumbered there", [](Show& s) { SetCueName(s, Named(s, "Races"), "At Ascot"); },
         [](Show& s) { Numbered(s, 1600).Timing.Number = 1610; }},
        {"moved here, changed there", [](Show& s) { MoveAfter(s, "Ascot", "Preshow"); },
         [](Show& s) { Cue(s, "Ascot").Notes = "Hats"; }},
        {"inserted at the same place on both sides", [](Show& s) { InsertAfter(s, "Street", "Flower girl", 860); },
         [](Show& s) { InsertAfter(s, "Street", "Cab", 870); }},
        {"deleted here, moved there", [](Show& s) { DeleteCue(s, Named(s, "Study")); },
         [](Show& s) { MoveAfter(s, "Ascot", "Preshow"); }},
        {"the same cue deleted on both sides", [](Show& s) { DeleteCue(s, Named(s, "Study")); },
         [](Show& s) { DeleteCue(s, Named(s, "Study")); }, true},
        {"the same change on both sides", [](Show& s) { SetCueName(s, Named(s, "Loverly"), "Lovely"); },
         [](Show& s) { SetCueName(s, Named(s, "Loverly"), "Lovely"); }, true},
        {"set name here, set colour there", [](Show& s) { s.ChannelSets.SetName(5, "Pit"); },
         [](Show& s) { s.ChannelSets.SetColour(5, 0x123456); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        const MergeResult r = Merge(c.Here, c.Console);
        ASSERT_TRUE(r.Clean()) << ConflictsText(r.Conflicts);
        // Edits that touch different parts must combine into the same bytes as both applied by
        // hand to one copy.
        EXPECT_TRUE(Saved(*r.Merged) == Saved(c.Same ? *Made({c.Here}) : *Made({c.Here, c.Console})));
    }
    // cases[8] is the same rename made on both sides. It must appear as one change marked Both,
    // not as two.
    const MergeResult same = Merge(cases[8].Here, cases[8].Console);
    ASSERT_EQ(same.Changes.size(), 1u);
    EXPECT_TRUE(same.Changes[0].Both);
}

// Each pair must give exactly one conflict. With All set to a side, the merged show must equal the
// base with only that side's edit. Cases without Text check only the count, the resolution and the
// saved bytes.
TEST_F(ShowMergeTest, DifferentChangesToOneFieldAreConflictsResolvedForEitherSide)
{
    struct Case {
        const char* Label;
        Edit Here, Console;
        const char* Text; // the conflict as listed
    };
    const Case cases[] = {
        {"cue name", [](Show& s) { SetCueName(s, Named(s, "House half"), "Storm"); },
         [](Show& s) { SetCueName(s, Named(s, "House half"), "Storm 2"); },
         "Cue 2.00 name: here \"Storm\", console \"Storm 2\""},
        {"notes", [](Show& s) { Cue(s, "Street").Notes = "a"; }, [](Show& s) { Cue(s, "Street").Notes = "b"; },
         "Cue 8.50 notes: here \"a\", console \"b\""},
        {"crossfade", [](Show& s) { Cue(s, "Street").Crossfade = 75; },
         [](Show& s) { Cue(s, "Street").Crossfade = 77; }, "Cue 8.50 crossfade: here 00:00:02:15, console 00:00:02:17"},
        {"cue value", [](Show& s) { SetCueValue(s, Named(s, "Street"), FirstKey(s, Named(s, "Street")), 20); },
         [](Show& s) { SetCueValue(s, Named(s, "Street"), FirstKey(s, Named(s, "Street")), 30); }, nullptr},
        {"cue channel name", [](Show& s) { Cue(s, "Street").Channels[0].SetName("Tuba"); },
         [](Show& s) { Cue(s, "Street").Channels[0].SetName("Horn"); }, nullptr},
        {"layout channel name", [](Show& s) { FindChannel(s.Console, MakeChannelId(1, 4))->Record.SetName("Fred"); },
         [](Show& s) { FindChannel(s.Console, MakeChannelId(1, 4))->Record.SetName("Alfie"); },
         "Input 4 name: here \"Fred\", console \"Alfie\""},
        {"set name", [](Show& s) { s.ChannelSets.SetName(5, "Pit"); },
         [](Show& s) { s.ChannelSets.SetName(5, "Band"); }, "Set 5 name: here \"Pit\", console \"Band\""},
        {"alias", [](Show& s) { s.Presets[0].Items[0]->Record.SetAttribute(AttrFirst, 98); },
         [](Show& s) { s.Presets[0].Items[0]->Record.SetAttribute(AttrFirst, 99); },
         "Alias \"01 - Eliza\" attribute 16: here 98, console 99"},
        {"MIDI channel name", [](Show& s) { s.MidiChannelNames.SetName(3, "Sampler"); },
         [](Show& s) { s.MidiChannelNames.SetName(3, "Keys"); }, nullptr},
        {"MIDI entry", [](Show& s) { Cue(s, "Overture").Midi->Data.back() ^= 1; },
         [](Show& s) { Cue(s, "Overture").Midi->Data.back() ^= 2; }, nullptr},
        {"cue control groups", [](Show& s) { Cue(s, "Street").Channels[1].SetControlGroups(6); },
         [](Show& s) { Cue(s, "Street").Channels[1].SetControlGroups(9); }, nullptr},
        {"deleted here, renamed there", [](Show& s) { DeleteCue(s, Named(s, "Study")); },
         [](Show& s) { SetCueName(s, Named(s, "Study"), "Study 2"); },
         "Cue 9.50 deleted: here deleted, console changed"},
        {"renamed here, deleted there", [](Show& s) { SetCueName(s, Named(s, "Study"), "Study 2"); },
         [](Show& s) { DeleteCue(s, Named(s, "Study")); }, "Cue 9.50 deleted: here changed, console deleted"},
        {"moved to two places", [](Show& s) { MoveAfter(s, "Ascot", "Preshow"); },
         [](Show& s) { MoveAfter(s, "Ascot", "Street"); }, nullptr},
        {"renumbered twice", [](Show& s) { Cue(s, "Races").Timing.Number = 1610; },
         [](Show& s) { Cue(s, "Races").Timing.Number = 1620; }, "Cue 16.00 number: here 16.10, console 16.20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        for (MergeSide side : {MergeSide::Here, MergeSide::Console}) {
            SCOPED_TRACE(MergeSideText(side));
            MergeOptions options;
            // All resolves every conflict to the one side.
            options.All = side;
            const MergeResult r = Merge(c.Here, c.Console, options);
            ASSERT_EQ(r.Conflicts.size(), 1u) << ConflictsText(r.Conflicts);
            if (c.Text) {
                EXPECT_EQ(r.Conflicts[0].Text(), c.Text);
            }
            EXPECT_EQ(r.Conflicts[0].Resolution, side);
            EXPECT_TRUE(Saved(*r.Merged) == Saved(*Made({side == MergeSide::Here ? c.Here : c.Console})));
        }
    }
}

// Choices resolve conflicts one by one in the order they are listed. The merge without options
// shows the name conflict comes first, so Console then Here takes the console's name and this
// side's notes.
TEST_F(ShowMergeTest, EachConflictTakesTheSideChosenForIt)
{
    const Edit here = [](Show& s) {
        SetCueName(s, Named(s, "Street"), "Wimpole St");
        Cue(s, "Ascot").Notes = "Hats";
    };
    const Edit console = [](Show& s) {
        SetCueName(s, Named(s, "Street"), "Tottenham Ct Rd");
        Cue(s, "Ascot").Notes = "Gloves";
    };
    MergeOptions options;
    options.Choices = {MergeSide::Console, MergeSide::Here};
    const MergeResult listed = Merge(here, console);
    ASSERT_EQ(listed.Conflicts.size(), 2u);
    EXPECT_EQ(listed.Conflicts[0].Field, "name");
    const MergeResult r = Merge(here, console, options);
    EXPECT_TRUE(Saved(*r.Merged) == Saved(*Made({[](Show& s) {
                    SetCueName(s, Named(s, "Street"), "Tottenham Ct Rd");
                    Cue(s, "Ascot").Notes = "Hats";
                }})));
}

// Adding an input channel, or dropping a key from the first cue map, changes the console's
// structure. The merge must then refuse with this text and produce no merged show.
TEST_F(ShowMergeTest, ShowsOfConsolesOfAnotherStructureAreRefused)
{
    const Edit moreInputs = [](Show& s) { AddChannel(s, 1, 49, "Extra", 1); };
    const Edit otherMaps = [](Show& s) { s.CueMaps.Slots[0]->Keys.pop_back(); };
    for (const Edit& e : {moreInputs, otherMaps}) {
        const MergeResult r = Merge([](Show&) {}, e);
        EXPECT_EQ(r.Refusal, "the consoles' structure differs: Sync Session required");
        EXPECT_FALSE(r.Merged);
        // The refusal holds whichever side makes the structural edit.
        EXPECT_FALSE(Merge(e, [](Show&) {}).Refusal.empty());
    }
}

} // namespace
