/*
 * Tests ShowTracking, which turns a show into a table with one row per channel and tracked field
 * and one column per cue; each cell holds a value and a kind (Changed, Tracked or Unscoped). The
 * first test checks every cell of the fixture show against values worked out by hand, and the
 * second checks the option that gives every live key a row. The last two tests edit a show and
 * require that Update gives the same table as a fresh Build, compared cell by cell through
 * ExpectSameTable. Build must run before any query; Update then brings an existing table up to
 * date.
 */
#include "report/Tracking.h"

#include <gtest/gtest.h>

#include "report/ReportFixture.h"
#include "report/TrackingFixture.h"
#include "show/ShowCopy.h"

namespace k7::test {
namespace {

// One-letter aliases so that each expected row of kinds reads as a line of four columns.
constexpr CellKind C = CellKind::Changed, T = CellKind::Tracked, U = CellKind::Unscoped;

// One expected row, with one value and one kind per cue; the fixture has four cues, so each vector
// holds four entries.
struct Expected {
    ChannelId Channel;
    TrackedField Field;
    std::vector<uint32_t> Values;
    std::vector<CellKind> Kinds;
};

// Linear search over all rows; -1 means no row has that channel and field, which the tests use to
// check that a row is absent.
int RowOf(const ShowTracking& t, ChannelId id, TrackedField field)
{
    for (int r = 0; r < t.RowCount(); ++r)
        if (t.Row(r).Channel == id && t.Row(r).Field == field) return r;
    return -1;
}

std::string Cell(const ShowTracking& t, int row, int cue)
{
    const uint32_t v = t.Value(row, cue);
    // A Name row stores a number that the table resolves through Name, so the text is compared
    // here rather than the stored number; other fields print their value.
    return t.Row(row).Field == TrackedField::Name ? t.Name(v) : std::to_string(v);
}

// The same rows, values and kinds in every cell.
void ExpectSameTable(const ShowTracking& a, const ShowTracking& b, const std::string& what)
{
    SCOPED_TRACE(what);
    // The ASSERTs stop the helper at the first mismatch, so the loops below never index past the
    // smaller table.
    ASSERT_EQ(a.CueCount(), b.CueCount());
    ASSERT_EQ(a.RowCount(), b.RowCount());
    for (int r = 0; r < a.RowCount(); ++r) {
        ASSERT_EQ(a.Row(r).Channel, b.Row(r).Channel);
        ASSERT_EQ(a.Row(r).Key, b.Row(r).Key);
        for (int c = 0; c < a.CueCount(); ++c) {
            ASSERT_EQ(Cell(a, r, c), Cell(b, r, c)) << "row " << r << " cue " << c;
            ASSERT_EQ(a.Kind(r, c), b.Kind(r, c)) << "row " << r << " cue " << c;
        }
    }
}

TEST(Tracking, EveryCellAsWorkedOutByHand)
{
    Show show;
    MakeTrackingShow(show);
    // With the first member false, only the listed EqKey gets a Key row; the second test sets it
    // true to get a row for every key.
    ShowTracking t(TrackingKeys{false, {EqKey}, {}});
    t.Build(show);
    ASSERT_EQ(t.CueCount(), 4);

    // In2 fader: Top sets 120 over the live 100 (Changed); Scene's input bits {0, 2} leave input 2
    // out, so the cell is Unscoped and 120 carries on; Rel adds 10 to Scene's stored 50, giving 60
    // (Changed); Alias stores 60 again, which is Tracked because it equals what came before. In1
    // fader in Rel: the sign bit makes 30 a decrease, so 150 - 30 = 120.
    const std::vector<Expected> table{
        {In1, TrackedField::Fader, {150, 150, 120, 120}, {C, T, C, T}},
        {In2, TrackedField::Fader, {120, 120, 60, 60}, {C, U, C, T}},
        {In3, TrackedField::Fader, {100, 80, 80, 80}, {T, C, T, T}},
        {Aux1, TrackedField::Fader, {90, 90, 90, 90}, {C, U, U, U}},
        {In1, TrackedField::Mute, {0, 0, 255, 255}, {T, U, C, U}},
        {In2, TrackedField::Mute, {255, 255, 255, 255}, {C, U, T, U}},
        {In3, TrackedField::Mute, {0, 0, 0, 0}, {T, U, T, U}},
        {Aux1, TrackedField::Mute, {0, 0, 0, 0}, {T, U, U, U}},
        {In1, TrackedField::ControlGroups, {1, 1, 1, 1}, {C, U, T, T}},
        {In2, TrackedField::ControlGroups, {1, 1, 2, 1}, {C, U, C, C}},
        {In3, TrackedField::ControlGroups, {2, 2, 2, 2}, {C, U, U, T}},
        {Aux1, TrackedField::ControlGroups, {0, 0, 0, 0}, {U, U, U, U}},
        {In1, TrackedField::Key, {10, 10, 10, 10}, {T, U, U, U}},
    };
    for (const Expected& e : table) {
        const int r = RowOf(t, e.Channel, e.Field);
        ASSERT_GE(r, 0) << e.Channel;
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(TrackedParameterName(t.Row(r)) + " of channel " + std::to_string(e.Channel) + ", cue " +
                         std::to_string(c));
            EXPECT_EQ(t.Value(r, c), e.Values[static_cast<size_t>(c)]);
            EXPECT_EQ(t.Kind(r, c), e.Kinds[static_cast<size_t>(c)]);
        }
    }
    // StartValue is the value before the first cue, here the live snapshot's 100 for input 2.
    EXPECT_EQ(t.StartValue(RowOf(t, In2, TrackedField::Fader)), 100u);

    // Scene and Rel lack CueFlagInputNames, so their name cells are Unscoped even where Scene
    // stores "Liza"; input 3 is held, so none of its cues change its name.
    const std::vector<std::tuple<ChannelId, std::vector<std::string>, std::vector<CellKind>>> names{
        {In1, {"Eliza", "Eliza", "Eliza", "Eliza gown"}, {T, U, U, C}},
        {In2, {"Henry", "Henry", "Henry", "Henry"}, {T, U, U, T}},
        {In3, {"Pea", "Pea", "Pea", "Pea"}, {U, U, U, U}}, // held
        {Aux1, {"Aux 1", "Aux 1", "Aux 1", "Aux 1"}, {U, U, U, U}},
        {Cg1, {"CG 1", "CG 1", "CG 1", "Leads"}, {U, U, U, C}},
        {Cg2, {"CG 2", "CG 2", "CG 2", "CG 2"}, {U, U, U, U}},
    };
    for (const auto& [id, texts, kinds] : names) {
        const int r = RowOf(t, id, TrackedField::Name);
        ASSERT_GE(r, 0);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(t.Name(t.Value(r, c)), texts[static_cast<size_t>(c)]) << id << " cue " << c;
            EXPECT_EQ(t.Kind(r, c), kinds[static_cast<size_t>(c)]) << id << " cue " << c;
        }
    }
    // Control groups have no fader, mute or membership rows here.
    EXPECT_EQ(RowOf(t, Cg1, TrackedField::ControlGroups), -1);
    EXPECT_EQ(RowOf(t, Cg1, TrackedField::Fader), -1);

    const int in2 = RowOf(t, In2, TrackedField::ControlGroups);
    // NextChange steps from the given cue in the given direction to the next Changed cell and
    // gives -1 when none is left; the kinds of this row are C, U, C, C.
    EXPECT_EQ(t.NextChange(in2, 0, 1), 2);
    EXPECT_EQ(t.NextChange(in2, 2, 1), 3);
    EXPECT_EQ(t.NextChange(in2, 3, 1), -1);
    EXPECT_EQ(t.NextChange(in2, 2, -1), 0);
    // The third argument is a value, not a cue: control-group membership is a bit mask, so 3 reads
    // as groups 1 and 2 and 0 as "none".
    EXPECT_EQ(TrackedValueText(t, in2, 3), "1,2");
    EXPECT_EQ(TrackedValueText(t, in2, 0), "none");
    EXPECT_EQ(TrackedValueText(t, RowOf(t, In1, TrackedField::Mute), 255), "muted");
}

TEST(Tracking, AllKeysGivesARowForEveryLiveKey)
{
    Show show;
    MakeTrackingShow(show);
    ShowTracking t(TrackingKeys{true, {}, {}});
    t.Build(show);
    // The map has nine keys, so every one of them gets a Key row.
    EXPECT_EQ(t.RowsOf(TrackedField::Key).size(), 9u);
    const int eq = RowOf(t, In1, TrackedField::Key) + 2; // fader, mute, EQ of input 1 in live order
    EXPECT_EQ(t.Row(eq).Key, EqKey);
    // Top stores 10 for the EQ, the same as the live value, so the cell is Tracked.
    EXPECT_EQ(t.Kind(eq, 0), T);
}

// Each edit is followed by an update, which must give the table a new build gives.
TEST(Tracking, UpdatesAfterEditsGiveTheTableOfANewBuild)
{
    Show show;
    MakeTrackingShow(show);
    ShowTracking t(TrackingKeys{false, {EqKey}, {}});
    t.Build(show);
    const auto check = [&](const std::string& what) {
        ShowTracking fresh(TrackingKeys{false, {EqKey}, {}});
        fresh.Build(show);
        ExpectSameTable(t, fresh, what);
    };

    // Nothing has changed since Build, so Update reports no change and recalls no cue.
    EXPECT_FALSE(t.Update(show));
    EXPECT_EQ(t.CuesRecalled(), 0);

    // Only the last cue: one recall.
    show.Snapshots.Cues[3]->Values[In2Fader] = 70;
    // Alias is the last cue, so no later cue can take over its change.
    EXPECT_TRUE(t.Update(show));
    EXPECT_EQ(t.FirstRecalled(), 3);
    EXPECT_EQ(t.CuesRecalled(), 1);
    check("last cue's fader");

    // Input 3 in the first cue: Scene sets it again, so the recalls stop after Scene.
    show.Snapshots.Cues[0]->Values[In3Fader] = 101;
    // Top's change reaches Scene, which sets input 3's fader again in scope, so only Top and Scene
    // are recalled.
    EXPECT_TRUE(t.Update(show));
    EXPECT_EQ(t.FirstRecalled(), 0);
    EXPECT_EQ(t.CuesRecalled(), 2);
    check("first cue's fader");

    // Scene is the base of Rel: Rel's value follows it.
    show.Snapshots.Cues[1]->Values[In2Fader] = 40;
    EXPECT_TRUE(t.Update(show));
    EXPECT_EQ(t.FirstRecalled(), 1);
    check("base of a relative cue");
    // Rel is relative to Scene's stored value, so 40 + 10 gives 50 even though input 2 is not in
    // Scene's scope.
    EXPECT_EQ(t.Value(RowOf(t, In2, TrackedField::Fader), 2), 50u);

    // What no row shows changes nothing.
    SetCueName(show, 1, "Scene 2");
    show.Snapshots.Cues[1]->Crossfade = 90;
    // No row shows the cue name or the crossfade, so Update reports no change.
    EXPECT_FALSE(t.Update(show));

    // Input bit 1 puts input 2 into Scene's scope.
    show.Snapshots.Cues[1]->SetInputBit(1, true);
    EXPECT_TRUE(t.Update(show));
    check("scope");
    show.Snapshots.Cues[2]->Channels[1].SetControlGroups(4);
    EXPECT_TRUE(t.Update(show));
    check("channel record");
    SetRelative(show, 2, false);
    EXPECT_TRUE(t.Update(show));
    check("relative off");
    DuplicateCue(show, 1);
    EXPECT_TRUE(t.Update(show));
    check("duplicate");
    DeleteCue(show, 0);
    EXPECT_TRUE(t.Update(show));
    check("delete the first cue");
    ASSERT_TRUE(MoveCue(show, 3, 1));
    EXPECT_TRUE(t.Update(show));
    check("move");
    show.Snapshots.LiveSnapshot->Values[In3Mute] = 255;
    EXPECT_TRUE(t.Update(show));
    // The live snapshot sets the values in place before the first cue, so recalls start at cue 0.
    EXPECT_EQ(t.FirstRecalled(), 0);
    check("live snapshot");
    // Once input 3 is no longer held, its name row follows the names the cues store.
    FindChannel(show.Console, In3)->Record.SetHeld(false);
    EXPECT_TRUE(t.Update(show));
    check("hold flag");
    RecallCue(show, 2);
    EXPECT_TRUE(t.Update(show));
    check("a fired cue");
    while (show.Snapshots.Count() > 0) DeleteCue(show, 0);
    // Update on a show with no cues must leave a table with no columns.
    t.Update(show);
    EXPECT_EQ(t.CueCount(), 0);
}

TEST(Tracking, DemoShowAfterEditsMatchesANewBuild)
{
    Show show;
    LoadDemoShow(show);
    ShowTracking t;
    t.Build(show);
    ASSERT_EQ(t.CueCount(), 40);
    // Counts the fader rows the demo show gives.
    EXPECT_EQ(t.RowsOf(TrackedField::Fader).size(), 48u + 8 + 8 + 4 + 1);
    // The relative block at 12-13 stands on cue 11.
    show.Snapshots.Cues[11]->Values[1] = 3;
    t.Update(show);
    EXPECT_EQ(t.FirstRecalled(), 11);
    ShowTracking fresh;
    fresh.Build(show);
    ExpectSameTable(t, fresh, "demo show");
}

} // namespace
} // namespace k7::test
