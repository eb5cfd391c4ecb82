/*
 * Tests the cue list edits on an EditFixture built from cue numbers in hundredths (250 is shown as
 * "2.50"), with cue names "Cue0", "Cue1" and so on by index. The edits are fire, insert, delete,
 * rename, renumber, move, relative kind, colours and notes. The fixture records view calls in
 * f.Views.Calls, messages sent in f.Link.Sent, and questions and messages in f.User. f.User also
 * serves queued Answers to any question an edit asks. Each test runs one edit through f.Ctx and
 * checks the list, the calls made, the modified mark, and what was sent while mirroring is on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EditFixture.h"
#include "edit/CueEdits.h"
#include "edit/CueParameters.h"

using namespace k7;
using namespace k7::test;
using ::testing::ElementsAre;

namespace {

// A message is expected only when the caller asks to send and mirroring is on. The list and view
// changes happen in all three cases.
TEST(CueFire, MakesCueCurrentMovesHighlightAndSendsOnlyWhenAskedWhileMirroring)
{
    struct Case {
        bool Send, Mirroring, ExpectSent;
    };
    for (Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        EditFixture f({100, 200, 300, 400});
        f.TheShow.Snapshots.CurrentCue = 1;
        f.Link.MirroringOn = c.Mirroring;
        CueFire(f.Ctx, 3, c.Send);
        EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 3);
        // Rows are one above the cue index: the old current cue 1 repaints row 2, and the fired
        // cue 3 repaints and centres row 4.
        EXPECT_EQ(f.Views.Calls, (std::vector<std::string>{"RepaintRowAll(2)", "RepaintRowAll(4)", "CentreRowAll(4)",
                                                           "ShowCueInNotes(3)"}));
        EXPECT_TRUE(f.Views.Modified);
        if (c.ExpectSent)
            EXPECT_THAT(f.Link.Sent, ElementsAre(Value(300, 3, 1)));
        else
            EXPECT_TRUE(f.Link.Sent.empty());
    }
}

// Index 2 in a two-cue list and index -1 are both ignored completely.
TEST(CueFire, IndexOutsideTheListDoesNothing)
{
    EditFixture f({100, 200});
    f.Link.MirroringOn = true;
    CueFire(f.Ctx, 2, true);
    CueFire(f.Ctx, -1, true);
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 0);
    EXPECT_TRUE(f.Views.Calls.empty());
    EXPECT_FALSE(f.Views.Modified);
    EXPECT_TRUE(f.Link.Sent.empty());
}

// Inserting after cue 0 numbers the copy 200, midway between 100 and 300, and gives it the same
// values as cue 0.
TEST(CueInsert, InsertsNumberedCopyAfterTheCueAndRebuildsEveryGrid)
{
    EditFixture f({100, 300});
    f.Link.MirroringOn = true;
    CueInsert(f.Ctx, 0);
    EXPECT_EQ(f.Numbers(), (std::vector<int32_t>{100, 200, 300}));
    EXPECT_EQ(f.Cue(1).Values, f.Cue(0).Values);
    EXPECT_EQ(f.Cue(1).Name, ""); // a copy has no name and no notes
    EXPECT_THAT(f.Views.Calls, ElementsAre("RefreshOthers(none,0)"));
    EXPECT_TRUE(f.Views.Modified);
    EXPECT_THAT(f.Link.Sent, ElementsAre(Value(81, 0, 0)));

    // After the last cue, which is numbered 300, the new cue is numbered 100 higher, at 400.
    CueInsert(f.Ctx, 2); // after the last cue
    EXPECT_EQ(f.Numbers(), (std::vector<int32_t>{100, 200, 300, 400}));
}

// Cue 0 is refused with a message and without asking a question, so nothing is sent or marked.
TEST(CueDelete, FirstCueIsRefusedWithoutAQuestion)
{
    EditFixture f({100, 200});
    f.Link.MirroringOn = true;
    EXPECT_FALSE(CueDelete(f.Ctx, 0));
    EXPECT_THAT(f.User.Messages, ElementsAre("The first cue cannot be deleted"));
    EXPECT_TRUE(f.User.Questions.empty());
    EXPECT_EQ(f.TheShow.Snapshots.Count(), 2);
    EXPECT_TRUE(f.Link.Sent.empty());
    EXPECT_FALSE(f.Views.Modified);
}

// The cue name follows the number only when it is not empty. The line break is written as \r\n.
TEST(CueDelete, QuestionNamesTheCueNumberAndNameWhenItHasOne)
{
    EditFixture f({100, 250, 400});
    f.Cue(1).Name = "Overture";
    f.Cue(2).Name.clear();
    EXPECT_EQ(DeleteQuestion(f.TheShow, 1), "Are you sure you want to delete\r\nCue 2.50 Overture?");
    EXPECT_EQ(DeleteQuestion(f.TheShow, 2), "Are you sure you want to delete\r\nCue 4.00?");
}

// Both No and Cancel leave the list, the link and the modified mark untouched after the one
// question.
TEST(CueDelete, AnythingButYesChangesNothing)
{
    for (Answer a : {Answer::No, Answer::Cancel}) {
        EditFixture f({100, 200, 300});
        f.Link.MirroringOn = true;
        f.User.Answers = {a};
        EXPECT_FALSE(CueDelete(f.Ctx, 1));
        EXPECT_EQ(f.User.Questions.size(), 1u);
        EXPECT_EQ(f.TheShow.Snapshots.Count(), 3);
        EXPECT_TRUE(f.Link.Sent.empty());
        EXPECT_FALSE(f.Views.Modified);
    }
}

// Deleting cue 1 while cue 2 is current moves the current index down to 1, so it still names the
// cue that was recalled.
TEST(CueDelete, YesDeletesTheCueMovesCurrentCueDownAndRebuildsGrids)
{
    EditFixture f({100, 200, 300});
    f.TheShow.Snapshots.CurrentCue = 2;
    f.Link.MirroringOn = true;
    f.User.Answers = {Answer::Yes};
    EXPECT_TRUE(CueDelete(f.Ctx, 1));
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"Cue0", "Cue2"}));
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 1);
    EXPECT_THAT(f.Views.Calls, ElementsAre("RefreshOthers(none,0)"));
    EXPECT_TRUE(f.Views.Modified);
    EXPECT_THAT(f.Link.Sent, ElementsAre(Value(89, 1, 0)));
}

// Each of cues 1 and 2 gets its own MIDI entry. Deleting cue 1 removes only its own entry, so the
// entry of the old cue 2 becomes index 0 in the list and stays linked after that cue shifts to
// index 1.
TEST(CueDelete, ReleasesTheCuesOwnMidiEntryBeforeTheCueGoes)
{
    EditFixture f({100, 200, 300});
    NewEntry(f.TheShow, 1, 'A', 0x90);
    NewEntry(f.TheShow, 2, 'A', 0xB0);
    ASSERT_EQ(f.TheShow.MIDIList.Count(), 2);
    MIDIEntry* kept = f.Cue(2).Midi;
    f.Link.MirroringOn = true;
    f.User.Answers = {Answer::Yes};
    EXPECT_TRUE(CueDelete(f.Ctx, 1));
    ASSERT_EQ(f.TheShow.MIDIList.Count(), 1);
    EXPECT_EQ(GetEntry(f.TheShow, 0), kept);
    EXPECT_EQ(f.Cue(1).Midi, kept);
    // The console deletes the entry and resets this cue's link while the cue is
    // still at its place, then deletes the cue.
    EXPECT_THAT(f.Link.Sent, ElementsAre(MidiEntryMessage(205, 0), Value(243, 1, 0), Value(89, 1, 0)));
}

// The entry stays in the list because cue 2 still links the same entry after cue 1 is deleted.
TEST(CueDelete, KeepsAMidiEntryThatAnotherCueStillLinks)
{
    EditFixture f({100, 200, 300});
    NewEntry(f.TheShow, 1, 'A', 0x90);
    f.Cue(2).Midi = f.Cue(1).Midi;
    f.User.Answers = {Answer::Yes};
    EXPECT_TRUE(CueDelete(f.Ctx, 1));
    EXPECT_EQ(f.TheShow.MIDIList.Count(), 1);
    EXPECT_EQ(f.Cue(1).Midi, GetEntry(f.TheShow, 0));
}

// Each rename sends its own text and refreshes the other grids at row 2 (cue 1). It also renames
// the cue's MIDI entry.
TEST(CueRename, RenamesCueAndItsMidiEntryRefreshesOtherGridsAndSendsEachChange)
{
    EditFixture f({100, 200});
    NewEntry(f.TheShow, 1, 'A', 0x90);
    f.Link.MirroringOn = true;
    CueRename(f.Ctx, ViewRecorder::TestGrid(), 1, "O");
    CueRename(f.Ctx, ViewRecorder::TestGrid(), 1, "Ov");
    EXPECT_EQ(f.Cue(1).Name, "Ov");
    EXPECT_EQ(f.Cue(1).Midi->Name, "Ov");
    EXPECT_THAT(f.Views.Calls, ElementsAre("RefreshOthers(grid,2)", "RefreshOthers(grid,2)"));
    EXPECT_TRUE(f.Views.Modified);
    EXPECT_THAT(f.Link.Sent, ElementsAre(Text(86, 1, "O"), Text(86, 1, "Ov")));

    // A null grid still stores and sends the rename, here an empty name.
    CueRename(f.Ctx, nullptr, 1, "");
    EXPECT_EQ(f.Cue(1).Name, "");
    EXPECT_EQ(f.Link.Sent.back(), Text(86, 1, ""));
}

// Each case checks the plan and then the numbers after a Yes. The cases expect a first cue to
// start at Low, and a range after a cue to start one step above it. For example, in the second
// case the cues follow 3.00 with no cue after them, so High is 400 and the numbers become 320, 340
// and 360.
TEST(CuesRenumber, PlansAndRenumbersAsTheExamplesShow)
{
    struct Case {
        std::vector<int32_t> Numbers;
        int First, Last;
        int32_t Low, High, Step;
        std::vector<int32_t> After;
    };
    const Case cases[] = {
        // All of cues 0..4 before a cue 7.00: step 120 becomes 100.
        {{150, 160, 170, 180, 190, 700}, 0, 4, 100, 700, 100, {100, 200, 300, 400, 500, 700}},
        // The last three cues after 3.00.
        {{300, 310, 320, 330}, 1, 3, 300, 400, 20, {300, 320, 340, 360}},
        // Cues 2..4 between 1.00 and 2.00: 100 / 4 = 25, adjusted to 20.
        {{50, 100, 110, 120, 130, 200}, 2, 4, 100, 200, 20, {50, 100, 120, 140, 160, 200}},
    };
    for (const Case& c : cases) {
        // The list is built by hand so that each cue can carry any number.
        EditFixture f{std::initializer_list<int32_t>{}};
        for (size_t k = 0; k < c.Numbers.size(); ++k) {
            f.TheShow.Snapshots.Cues.push_back(EditFixture::MakeRecord(static_cast<int>(k)));
            f.TheShow.Snapshots.Cues.back()->Timing.Number = c.Numbers[k];
        }
        RenumberPlan plan;
        ASSERT_TRUE(PlanRenumber(f.TheShow, c.First, c.Last, plan));
        EXPECT_EQ(plan.Low, c.Low);
        EXPECT_EQ(plan.High, c.High);
        EXPECT_EQ(plan.Step, c.Step);
        f.User.Answers = {Answer::Yes};
        EXPECT_TRUE(CuesRenumber(f.Ctx, c.First, c.Last, true));
        EXPECT_EQ(f.Numbers(), c.After);
    }
}

TEST(CuesRenumber, StepIsAdjustedToARoundValue)
{
    // Cues 1..n after a cue 0.00, renumbered up to the following cue: the raw
    // step is (next - 0) / (n + 1).
    const std::pair<int32_t, int32_t> steps[] = {{7, 5}, {12, 10}, {17, 15},   {47, 40},   {20, 20},
                                                 {5, 5}, {10, 10}, {100, 100}, {101, 100}, {3, 3}};
    // Cue 2 is numbered raw*2, so renumbering cue 1 alone between 0 and that number gives a raw
    // step of raw. For example, raw 47 is adjusted to 40 and raw 101 to 100.
    for (auto [raw, adjusted] : steps) {
        EditFixture f({0, 1, 1000});
        f.Cue(2).Timing.Number = raw * 2;
        RenumberPlan plan;
        ASSERT_TRUE(PlanRenumber(f.TheShow, 1, 1, plan));
        EXPECT_EQ(plan.Step, adjusted) << "raw step " << raw;
    }
}

// The question shows the bounds 100 and 200 and the step 20 in hundredths. After a Yes, each
// renumbered cue is sent with its new number: 120, 140 and 160.
TEST(CuesRenumber, AsksWithTheBoundsAndStepAndSendsEachNewNumber)
{
    EditFixture f({50, 100, 110, 120, 130, 200});
    f.Link.MirroringOn = true;
    f.User.Answers = {Answer::Yes};
    CuesRenumber(f.Ctx, 2, 4, true);
    EXPECT_THAT(f.User.Questions, ElementsAre("Renumber Cues between 1.00 and 2.00\r\nin steps of 0.20?"));
    EXPECT_THAT(f.Link.Sent, ElementsAre(Value(152, 2, 120), Value(152, 3, 140), Value(152, 4, 160)));
    EXPECT_THAT(f.Views.Calls, ElementsAre("RepaintColumnAll(0)"));
}

// No Yes is queued, so the numbers stay, yet the column is still repainted and the show is still
// marked modified.
TEST(CuesRenumber, CancelledKeepsNumbersButStillRedrawsAndMarksModified)
{
    EditFixture f({100, 110, 120});
    f.Link.MirroringOn = true;
    EXPECT_FALSE(CuesRenumber(f.Ctx, 0, 2, true));
    EXPECT_EQ(f.Numbers(), (std::vector<int32_t>{100, 110, 120}));
    EXPECT_THAT(f.Views.Calls, ElementsAre("RepaintColumnAll(0)"));
    EXPECT_TRUE(f.Views.Modified);
    EXPECT_TRUE(f.Link.Sent.empty());
}

TEST(CuesRenumber, RangeThatIsNotOfCuesAsksNothing)
{
    EditFixture f({100, 200, 300});
    // The ranges are reversed, start below 0, and end past the last index, in that order.
    for (auto [first, last] : {std::pair{2, 1}, std::pair{-1, 1}, std::pair{1, 3}}) {
        EXPECT_FALSE(CuesRenumber(f.Ctx, first, last, true));
    }
    EXPECT_TRUE(f.User.Questions.empty());
    EXPECT_TRUE(f.Views.Calls.empty());
}

// Moving cue 3 to index 1 places it between 100 and 200 and numbers it 150.
TEST(CueMove, MovesAndNumbersTheCueBetweenItsNewNeighbours)
{
    EditFixture f({100, 200, 300, 400});
    f.Link.MirroringOn = true;
    CueMove(f.Ctx, ViewRecorder::TestGrid(), 3, 1);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"Cue0", "Cue3", "Cue1", "Cue2"}));
    EXPECT_EQ(f.Numbers(), (std::vector<int32_t>{100, 150, 200, 300}));
    EXPECT_THAT(f.Views.Calls, ElementsAre("RefreshOthers(grid,0)"));
    EXPECT_TRUE(f.Views.Modified);
    EXPECT_THAT(f.Link.Sent, ElementsAre(Value(84, 3, 1)));
}

// A move without a grid is not sent. Moved to the end, the cue is numbered 400, which is 100 above
// the previous last cue at 300.
TEST(CueMove, ReceivedMoveIsNotSentBack)
{
    EditFixture f({100, 200, 300});
    f.Link.MirroringOn = true;
    CueMove(f.Ctx, nullptr, 0, 2);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"Cue1", "Cue2", "Cue0"}));
    EXPECT_EQ(f.Cue(2).Timing.Number, 400);
    EXPECT_THAT(f.Views.Calls, ElementsAre("RefreshOthers(none,0)"));
    EXPECT_TRUE(f.Link.Sent.empty());
}

TEST(CueMove, CurrentCueStaysWithTheCueThatWasRecalled)
{
    struct Case {
        int Current, From, To, Expected;
    };
    // In the first case the current cue itself moves from 1 to 3. In the second, a move from 1 to
    // 3 shifts current cue 2 down to 1. In the fourth, a move from 3 to 0 shifts current cue 1 up
    // to 2. A current cue outside the moved span stays where it is.
    for (Case c : {Case{1, 1, 3, 3}, Case{2, 1, 3, 1}, Case{0, 1, 3, 0}, Case{1, 3, 0, 2}, Case{3, 3, 0, 0}}) {
        EditFixture f({100, 200, 300, 400});
        f.TheShow.Snapshots.CurrentCue = c.Current;
        const std::string name = f.Cue(c.Current).Name;
        CueMove(f.Ctx, nullptr, c.From, c.To);
        EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, c.Expected);
        EXPECT_EQ(f.Cue(c.Expected).Name, name);
    }
}

TEST(CueMove, SamePlaceOrOutsideTheListDoesNothing)
{
    EditFixture f({100, 250, 300});
    // The pairs are the same place, a target past the end, and a source of -1. None of them
    // renumbers anything or calls a view.
    for (auto [from, to] : {std::pair{1, 1}, std::pair{1, 3}, std::pair{-1, 0}}) CueMove(f.Ctx, nullptr, from, to);
    EXPECT_EQ(f.Numbers(), (std::vector<int32_t>{100, 250, 300}));
    EXPECT_TRUE(f.Views.Calls.empty());
}

TEST(CueSetRelative, SwitchesKindRedrawsMarkerAndSends)
{
    EditFixture f({100, 200});
    f.Link.MirroringOn = true;
    // Each switch repaints column 0 and sends 255 for relative or 0 for not relative.
    CueSetRelative(f.Ctx, 1, true);
    EXPECT_TRUE(f.Cue(1).Relative());
    CueSetRelative(f.Ctx, 1, false);
    EXPECT_FALSE(f.Cue(1).Relative());
    EXPECT_THAT(f.Views.Calls, ElementsAre("RepaintColumnAll(0)", "RepaintColumnAll(0)"));
    EXPECT_THAT(f.Link.Sent, ElementsAre(Value(162, 1, 255), Value(162, 1, 0)));
}

TEST(CueSetColours, SetsBothColoursRedrawsAndSendsTextThenBackground)
{
    EditFixture f({100, 200});
    f.Link.MirroringOn = true;
    // The background value is sent cast to a signed 32-bit value, so 0x80000005 travels as a
    // negative number.
    CueSetColours(f.Ctx, 1, 0x0000FF, 0x80000005u);
    EXPECT_EQ(f.Cue(1).Timing.TextColour, 0x0000FFu);
    EXPECT_EQ(f.Cue(1).Timing.BackColour, 0x80000005u);
    EXPECT_THAT(f.Views.Calls, ElementsAre("CueChanged(1)"));
    EXPECT_TRUE(f.Views.Modified);
    EXPECT_THAT(f.Link.Sent, ElementsAre(Value(154, 1, 0x0000FF), Value(155, 1, static_cast<int32_t>(0x80000005u))));
}

TEST(CueSetNotes, StoresNotesRefreshesTheCueListRowAndSendsOnce)
{
    EditFixture f({100, 200});
    f.Link.MirroringOn = true;
    // Notes keep their \r, are sent whole in one message, and refresh the cue's list row, which is
    // row 2 for cue 1.
    CueSetNotes(f.Ctx, 1, "Door slam\rthen blackout");
    EXPECT_EQ(f.Cue(1).Notes, "Door slam\rthen blackout");
    EXPECT_THAT(f.Views.Calls, ElementsAre("RefreshCueListRow(2)"));
    EXPECT_TRUE(f.Views.Modified);
    EXPECT_THAT(f.Link.Sent, ElementsAre(Text(157, 1, "Door slam\rthen blackout")));
}

TEST(EditLayer, WithMirroringOffNothingIsSent)
{
    EditFixture f({100, 200, 300});
    // Two Yes answers are queued so that the renumber and the delete both go ahead. Even so,
    // nothing reaches the link while mirroring is off.
    f.User.Answers = {Answer::Yes, Answer::Yes};
    CueFire(f.Ctx, 1, true);
    CueInsert(f.Ctx, 1);
    CueRename(f.Ctx, nullptr, 1, "x");
    CuesRenumber(f.Ctx, 1, 2, true);
    CueMove(f.Ctx, ViewRecorder::TestGrid(), 1, 2);
    CueSetRelative(f.Ctx, 1, true);
    CueSetFlag(f.Ctx, 1, 244, 255);
    CueSetColours(f.Ctx, 1, 1, 2);
    CueDelete(f.Ctx, 1);
    EXPECT_TRUE(f.Link.Sent.empty());
}

} // namespace
