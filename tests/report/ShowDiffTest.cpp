// The show comparison on the demo show and changed copies of it.
#include <gtest/gtest.h>

#include <functional>

#include "ReportFixture.h"
#include "report/ShowDiff.h"
#include "show/ShowCopy.h"

using namespace k7;

namespace {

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

CueRecord& Cue(Show& show, int i) { return *GetCue(show, i); }

TEST_F(ShowDiffTest, AShowAndItsCopyAreEqual)
{
    EXPECT_TRUE(CompareShows(before_, before_).Equal());
    const ShowDiff diff = After([](Show&) {});
    EXPECT_TRUE(diff.Equal()) << DiffText(diff);
}

struct FieldCase {
    const char* Label;
    std::function<void(Show&)> Change;
    const char* Section;
    const char* Field;
};

TEST_F(ShowDiffTest, EachFieldChangedAloneIsReportedAlone)
{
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
         "channel record"},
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
        {"scope item", [](Show& s) { Cue(s, 6).SetScopeItem(4, 3, true); }, "cue", "scope section 4"},
        {"input scope", [](Show& s) { Cue(s, 6).SetInputBit(47, false); }, "cue", "input scope"},
        {"scope inverted", [](Show& s) { Cue(s, 6).InvertInputScope = 1; }, "cue", "input scope inverted"},
        {"relay flag", [](Show& s) { Cue(s, 6).Flags |= CueFlagRelays; }, "cue", "flag relays"},
        {"relay state", [](Show& s) { Cue(s, 5).RelayPulse = Cue(s, 5).RelayOn; }, "cue", "relay 6"},
        {"MIDI data", [](Show& s) { Cue(s, 3).Midi->Data[2] = 0x05; }, "cue", "MIDI"},
        {"stored value", [&](Show& s) { SetCueValue(s, 6, fader3, StoredValue(s, 6, fader3) + 1); }, "cue",
         "value Input 3 Mrs Pea fader"},
        {"relative offset sign", [](Show& s) { Cue(s, 12).SignBits[0] ^= 2; }, "cue", "value Input 1 Eliza fader"},
        {"record name", [](Show& s) { Cue(s, 6).Channels[0].SetName("Liza"); }, "cue", "channel Input 1 name"},
        {"control-group title", [](Show& s) { Cue(s, 6).Channels[70].SetName("Girls"); }, "cue", "channel CG 2 title"},
        {"control-group membership", [](Show& s) { Cue(s, 6).Channels[2].SetControlGroups(3); }, "cue",
         "channel Input 3 control groups"},
        {"attribute list", [](Show& s) { Cue(s, 6).Channels[1].SetList(std::array<uint16_t, 1>{2}); }, "cue",
         "channel Input 2 list"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const ShowDiff diff = After(c.Change);
        ASSERT_EQ(diff.Items.size(), 1u) << DiffText(diff);
        const DiffItem& d = diff.Items[0];
        EXPECT_EQ(d.Kind, DiffKind::Changed);
        EXPECT_EQ(d.Section, c.Section);
        EXPECT_EQ(d.Field, c.Field);
        EXPECT_NE(d.Old, d.New);
    }
}

TEST_F(ShowDiffTest, CuesAreMatchedByNumberThenByName)
{
    // Cue index 5 ("Covent Gdn") deleted; a copy of index 10 inserted after it; index 12 renumbered.
    const ShowDiff diff = After([](Show& s) {
        DeleteCue(s, 5);
        DuplicateCue(s, 9);
        Cue(s, 12).Timing.Number = 99900;
    });
    ASSERT_EQ(diff.Items.size(), 3u) << DiffText(diff);
    EXPECT_EQ(diff.Items[0].Kind, DiffKind::Deleted);
    EXPECT_EQ(diff.Items[0].Subject, "Cue " + CueNumberText(GetCue(before_, 5)->Timing.Number, '.') + " Covent Gdn");
    EXPECT_EQ(diff.Items[1].Kind, DiffKind::Inserted);
    EXPECT_EQ(diff.Items[1].CueB, 10);
    EXPECT_EQ(diff.Items[2].Kind, DiffKind::Renumbered);
    EXPECT_EQ(diff.Items[2].Old, CueNumberText(GetCue(before_, 12)->Timing.Number, '.'));
    EXPECT_EQ(diff.Items[2].New, "999.00");
    EXPECT_EQ(diff.Items[2].CueA, 12);

    // A cue whose number and name both changed is no longer the same cue.
    const ShowDiff replaced = After([](Show& s) {
        Cue(s, 12).Timing.Number = 99900;
        SetCueName(s, 12, "Other");
    });
    ASSERT_EQ(replaced.Items.size(), 2u) << DiffText(replaced);
    EXPECT_EQ(replaced.Items[0].Kind, DiffKind::Deleted);
    EXPECT_EQ(replaced.Items[1].Kind, DiffKind::Inserted);
}

TEST_F(ShowDiffTest, TextReportNamesCueFieldAndBothValues)
{
    const ShowDiff diff = After([](Show& s) { SetCueName(s, 6, "Loverly \xE9t\xE9"); });
    EXPECT_EQ(DiffText(diff), "Cue " + CueNumberText(GetCue(before_, 6)->Timing.Number, '.') +
                                  " Loverly \xC3\xA9t\xC3\xA9: name: \"Loverly\" -> \"Loverly \xC3\xA9t\xC3\xA9\"\n");
}

} // namespace
