// The GO preview: what firing a cue would change, with the show left as it was.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "ReportFixture.h"
#include "report/CueText.h"
#include "report/GoPreview.h"
#include "report/ShowDiff.h"
#include "show/ShowCopy.h"

using namespace k7;

namespace {

// Each test gets a fresh fixture with the round-tripped demo show, so no test sees another's
// recalls or edits.
class GoPreviewTest : public ::testing::Test {
protected:
    void SetUp() override { test::LoadDemoShow(show_); }
    Show show_;
};

// For each listed cue this checks two things. Previewing leaves the comparison, the live values,
// the current cue, the pending follow and the transport rate untouched. Firing the cue afterwards
// then changes exactly the live values the preview listed, with the same old and new numbers.
TEST_F(GoPreviewTest, PreviewLeavesTheShowAndPredictsTheRecall)
{
    // Cue 20 ("Act 2 top") renames input 1 to its alias and moves faders; cue 3 starts the transport.
    for (int cue : {20, 3, 12, 0}) {
        SCOPED_TRACE(cue);
        // This copy is the reference for every unchanged check below, and after the recall it
        // supplies the old live values.
        const std::unique_ptr<Show> before = CopyShow(show_);
        const GoPreview preview = PreviewGo(show_, cue);
        EXPECT_TRUE(CompareShows(*before, show_).Equal());
        // Index -1 addresses the live values, which the later loop over SnapshotKeys(show_, -1)
        // also reads.
        EXPECT_TRUE(GetCue(*before, -1)->Values == GetCue(show_, -1)->Values);
        EXPECT_EQ(show_.Snapshots.CurrentCue, before->Snapshots.CurrentCue);
        EXPECT_EQ(show_.Snapshots.FollowDue, before->Snapshots.FollowDue);
        EXPECT_EQ(show_.TransportRate, before->TransportRate);

        // Firing for real gives exactly the values and fields the preview named.
        RecallCue(show_, cue);
        // Each tuple holds a key, its old value and its new value. Both lists are sorted before
        // the comparison, so the preview's grouping by channel and its order do not matter.
        std::vector<std::tuple<ParameterKey, int, int>> predicted, actual;
        for (const PreviewChannel& ch : preview.Channels) {
            for (const PreviewValue& v : ch.Values) {
                // Every previewed value must sit under the channel its key belongs to.
                EXPECT_EQ(KeyChannel(v.Key), ch.Id);
                predicted.emplace_back(v.Key, v.Old, v.New);
            }
            // Name fields are checked against the channel record after the recall: the typed new
            // value and its quoted display text must both equal the name the console now holds. If
            // FindChannel finds nothing, that channel's fields go unchecked.
            if (const ChannelEntry* e = FindChannel(show_.Console, ch.Id)) {
                for (const PreviewField& f : ch.Fields) {
                    if (f.Field == "name") {
                        EXPECT_EQ(std::get<std::string>(f.NewValue), e->Record.Name());
                        EXPECT_EQ(f.New, "\"" + e->Record.Name() + "\"");
                    }
                }
            }
        }
        // Live values are compared position by position. The key list read after the recall is
        // also used for the copy taken before it.
        const std::vector<ParameterKey> keys = SnapshotKeys(show_, -1);
        for (size_t p = 0; p < keys.size(); ++p) {
            const int old = GetCue(*before, -1)->Values[p], now = GetCue(show_, -1)->Values[p];
            // Only positions whose value moved are recorded, so a preview that listed an unchanged
            // value would fail the comparison.
            if (old != now) actual.emplace_back(keys[p], old, now);
        }
        std::sort(predicted.begin(), predicted.end());
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(predicted, actual);
        // Only the current cue is put back. The recall's live values carry into the next cue,
        // where a fresh copy becomes the new reference.
        show_.Snapshots.CurrentCue = before->Snapshots.CurrentCue;
    }
}

// The preview works on the cue and what its recall reads, not on a copy of the
// whole show: firing the demo show cue by cue, with and without live update,
// faders moved live between cues, every preview names exactly the live values,
// channel fields and timing that firing the cue on a whole copy changes.
TEST_F(GoPreviewTest, EveryCuePredictsItsRecallOnAWholeCopy)
{
    using Change = std::tuple<ChannelId, std::string, std::string>;
    // The whole pass runs with live update off and then on. Each pass loads its own demo show, so
    // the first pass's recalls do not carry into the second.
    for (bool liveUpdate : {false, true}) {
        Show show;
        test::LoadDemoShow(show);
        show.Snapshots.LiveUpdate = liveUpdate;
        for (int cue = 0; cue < show.Snapshots.Count(); ++cue) {
            SCOPED_TRACE(testing::Message() << "cue " << cue << (liveUpdate ? " with live update" : ""));
            // Predictions become (channel, key or field, "old -> new") triples, so they compare as
            // a set with what the fired copy shows.
            const GoPreview preview = PreviewGo(show, cue);
            std::set<Change> predicted, actual;
            for (const PreviewChannel& ch : preview.Channels) {
                for (const PreviewValue& v : ch.Values)
                    predicted.emplace(ch.Id, std::to_string(v.Key), v.OldText + " -> " + v.NewText);
                for (const PreviewField& f : ch.Fields) predicted.emplace(ch.Id, f.Field, f.Old + " -> " + f.New);
            }
            // Only the copy is fired here. `show` stays in the state the preview saw until the
            // real recall further down.
            const std::unique_ptr<Show> fired = CopyShow(show);
            RecallCue(*fired, cue);
            // Keys are turned into strings so value entries and field names can share one set.
            const std::vector<ParameterKey> keys = SnapshotKeys(show, -1);
            for (size_t p = 0; p < keys.size(); ++p) {
                const int old = GetCue(show, -1)->Values[p], now = GetCue(*fired, -1)->Values[p];
                if (old != now)
                    actual.emplace(KeyChannel(keys[p]), std::to_string(keys[p]),
                                   ParameterValueText(keys[p], old) + " -> " + ParameterValueText(keys[p], now));
            }
            // Every entry of every group is compared by its recall fields, and the entry is found
            // in the fired copy by its id. The two field lists are compared index by index, so
            // each field is matched with the one at the same place.
            for (const tGroup& g : show.Console.Groups)
                for (const ChannelEntry& e : g.Entries) {
                    const auto was = RecallFields(e), now = RecallFields(*FindChannel(fired->Console, e.Id()));
                    for (size_t f = 0; f < was.size(); ++f)
                        if (was[f].Value != now[f].Value)
                            actual.emplace(e.Id(), now[f].Key, was[f].Text + " -> " + now[f].Text);
                }
            EXPECT_EQ(predicted, actual);
            // A FollowDue of -1 means no follow is pending. The preview's timing must start with a
            // "step follow" row exactly when the fired copy has one pending.
            const bool follows = fired->Snapshots.FollowDue != -1;
            EXPECT_EQ(!preview.Timing.empty() && preview.Timing[0].first == "step follow", follows);
            // The real recall moves `show` on, so each cue is previewed from the state a
            // cue-by-cue run reaches.
            RecallCue(show, cue);
            // A fader moved live: with relative cues it moves their base as well.
            if (liveUpdate) ApplyLiveValue(show, MakeKey(MakeChannelId(1, 1 + cue % 4), 3, 1), cue * 37 % 256);
        }
    }
}

// Pins the preview text for particular demo cues. Index 3 carries a MIDI program change and a play
// range, index 1 an eight-second step follow, and index 10 a pulsed relay.
TEST_F(GoPreviewTest, ShowsRelaysMidiAndTiming)
{
    const GoPreview mc = PreviewGo(show_, 3);
    EXPECT_EQ(mc.Title, "Cue 4.00 Overture");
    EXPECT_EQ(mc.Midi, (std::vector<std::string>{"port A, ch 1 (QLab), program 1"}));
    EXPECT_EQ(mc.Relays, "");
    ASSERT_GE(mc.Timing.size(), 2u);
    // Play From and Play To come first in the timing rows, in that order, each as a whole
    // timecode.
    EXPECT_EQ(mc.Timing[0], (std::pair<std::string, std::string>{"Play From", "00:03:00:00"}));
    EXPECT_EQ(mc.Timing[1], (std::pair<std::string, std::string>{"Play To", "00:04:35:00"}));

    const GoPreview step = PreviewGo(show_, 1);
    ASSERT_FALSE(step.Timing.empty());
    EXPECT_EQ(step.Timing[0], (std::pair<std::string, std::string>{"step follow", "00:00:08:00"}));

    EXPECT_EQ(PreviewGo(show_, 10).Relays, "3 Pulse");
    // Both -1 and Count() lie outside the cue list, and each gives a preview whose Cue is -1.
    EXPECT_EQ(PreviewGo(show_, -1).Cue, -1);
    EXPECT_EQ(PreviewGo(show_, show_.Snapshots.Count()).Cue, -1);
}

// Worked cases for NextGoCue: current cue 4 gives 5. With no cue recalled (-1) it gives 0. The
// last cue stays the last rather than going past the end. An empty show gives -1.
TEST_F(GoPreviewTest, NextGoFollowsTheCurrentCue)
{
    show_.Snapshots.CurrentCue = 4;
    EXPECT_EQ(NextGoCue(show_), 5);
    show_.Snapshots.CurrentCue = -1;
    EXPECT_EQ(NextGoCue(show_), 0);
    show_.Snapshots.CurrentCue = show_.Snapshots.Count() - 1;
    EXPECT_EQ(NextGoCue(show_), show_.Snapshots.Count() - 1);
    Show empty;
    EXPECT_EQ(NextGoCue(empty), -1);
}

// Firing the demo show cue by cue: every value and field the preview names is
// named as the operator knows it, with no parameter section, item or mask in sight.
TEST_F(GoPreviewTest, NamesParametersAsTheOperatorKnowsThem)
{
    // Control-group text must be either "none" or a comma-separated list of CG numbers.
    const std::regex groups("none|CG[0-9]+(, CG[0-9]+)*");
    std::set<std::string> parameters, fields;
    int mutes = 0;
    // Each cue is previewed and then recalled, so every preview's old values come from the state
    // the cue before it left.
    for (int cue = 0; cue < show_.Snapshots.Count(); ++cue) {
        const GoPreview preview = PreviewGo(show_, cue);
        for (const PreviewChannel& ch : preview.Channels) {
            EXPECT_EQ(ch.Label, ChannelLabel(show_, ch.Id));
            for (const PreviewValue& v : ch.Values) {
                SCOPED_TRACE(ch.Label + " " + v.Parameter);
                parameters.insert(v.Parameter);
                // No parameter name may expose the word "section".
                EXPECT_EQ(v.Parameter.find("section"), std::string::npos);
                // Mutes read as words: any nonzero stored value reads "muted" and zero reads "on".
                if (v.Parameter == "mute") {
                    ++mutes;
                    EXPECT_EQ(v.OldText, v.Old ? "muted" : "on");
                    EXPECT_EQ(v.NewText, v.New ? "muted" : "on");
                } else {
                    // Old values of all other parameters read as plain decimals. Apart from the
                    // fader, each is named "parameter S.I" from its key's section and item.
                    EXPECT_EQ(v.OldText, std::to_string(v.Old));
                    if (v.Parameter != "fader") {
                        EXPECT_EQ(v.Parameter, "parameter " + std::to_string(KeySection(v.Key)) + "." +
                                                   std::to_string(KeyItem(v.Key)));
                    }
                }
            }
            for (const PreviewField& f : ch.Fields) {
                fields.insert(f.Label);
                if (f.Field == "controlGroups") {
                    EXPECT_TRUE(std::regex_match(f.Old, groups)) << f.Old;
                    EXPECT_TRUE(std::regex_match(f.New, groups)) << f.New;
                    EXPECT_EQ(f.Label, "control groups");
                    // NewValue holds the group mask as an int64. Narrowed to 32 bits and rendered
                    // again, it must give the displayed text.
                    EXPECT_EQ(f.New, ControlGroupsText(static_cast<uint32_t>(std::get<int64_t>(f.NewValue))));
                }
            }
        }
        RecallCue(show_, cue);
    }
    // These checks make sure the run actually met a fader, a mute and a control-groups field, so
    // the loop's checks were not vacuous.
    EXPECT_TRUE(parameters.count("fader"));
    EXPECT_GT(mutes, 0);
    EXPECT_TRUE(fields.count("control groups"));
    // Mask 5 is binary 101, that is bits 0 and 2, which read as CG1 and CG3. An empty mask reads
    // "none".
    EXPECT_EQ(ControlGroupsText(5), "CG1, CG3");
    EXPECT_EQ(ControlGroupsText(0), "none");
}

} // namespace
