// The undo history on the demo show: every edit operation undone and redone
// gives back the saved bytes exactly; typing merges; the modified mark follows
// the saved point; what a mirrored console is sent for an undo; and what a
// change from a console does to the history.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HistoryEdits.h"

using namespace k7;
using namespace k7::test;
using ::testing::ElementsAre;

namespace {

TEST(EditHistory, EveryEditUndoesToTheSavedBytesAndRedoesToItsOwn)
{
    // A fresh demo show for every edit, so no edit sees another's changes.
    for (const EditCase& c : Edits) {
        SCOPED_TRACE(c.What);
        DemoHistory h;
        const Bytes saved = h.Saved();
        c.Edit(h);
        // A true Commit means a step was recorded, and the bytes written for a save must then
        // differ from the loaded ones.
        ASSERT_TRUE(h.History.Commit(h.TheShow));
        const Bytes edited = h.Saved();
        ASSERT_NE(edited, saved);
        EXPECT_TRUE(h.History.Modified());

        // Undo must restore the saved bytes exactly and clear both the history's and the views'
        // modified marks.
        ASSERT_TRUE(h.History.Undo(h.Ctx));
        EXPECT_EQ(h.Saved(), saved);
        EXPECT_FALSE(h.History.Modified());
        EXPECT_FALSE(h.Views.Modified);
        EXPECT_FALSE(h.History.Commit(h.TheShow)) << "undo leaves nothing to record";

        // Redo returns to the edited bytes and marks the views modified again. The second undo
        // shows the round trip holds more than once.
        ASSERT_TRUE(h.History.Redo(h.Ctx));
        EXPECT_EQ(h.Saved(), edited);
        EXPECT_TRUE(h.Views.Modified);
        ASSERT_TRUE(h.History.Undo(h.Ctx));
        EXPECT_EQ(h.Saved(), saved);
    }
}

TEST(EditHistory, EveryStepIsNamedByWhatItChanged)
{
    const struct {
        std::function<void(DemoHistory&)> Edit;
        const char* Name;
    } cases[] = {
        {[](DemoHistory& h) { CueMove(h.Ctx, ViewRecorder::TestGrid(), 2, 9); }, "Move Cue 3.00"},
        {[](DemoHistory& h) { SetChannelName(h.Ctx, 1, "Lead vocal"); }, "Rename Input 1"},
        {[](DemoHistory& h) { SetChannelName(h.Ctx, 3, "Mrs P"); }, "Rename Input 3"},
        {[](DemoHistory& h) { ToggleChannelSet(h.Ctx, 3, 4); }, "Add Input 3 to Set 5"},
        {[](DemoHistory& h) { ToggleChannelSet(h.Ctx, 3, 0); }, "Take Input 3 out of Set Leads"},
        {[](DemoHistory& h) { SetChannelSetTitle(h.Ctx, 2, "Brass"); }, "Rename Set 2"},
        {[](DemoHistory& h) { SetChannelSetColour(h.Ctx, 2, 0x123456); }, "Colour of Set 2"},
        {[](DemoHistory& h) { MIDIChannelRename(h.Ctx, 2, "Keys"); }, "Rename MIDI Channel A2"},
        {[](DemoHistory& h) { MIDIChannelSetBase(h.Ctx, 21, 0); }, "Program Base of MIDI Channel B5"},
        {[](DemoHistory& h) { ASSERT_GE(CreateAlias(h.Ctx, 5, "Cover"), 0); }, "New Alias Cover of Input 5"},
        {[](DemoHistory& h) { RenameAlias(h.Ctx, 0, "Gown"); }, "Rename Alias Gown of Input 1"},
        {[](DemoHistory& h) { DeleteAlias(h.Ctx, 1, MakeChannelId(1, 1)); }, "Delete Alias Eliza gown of Input 1"},
        {[](DemoHistory& h) { ASSERT_GE(SetControlGroupTitle(h.Ctx, 2, 1, "Band"), 2); }, "CG1 on 3.00-37.00"},
        {[](DemoHistory& h) { AssignChannel(h.Ctx, 5, 2, 1, false, NoAlias, 7); }, "CG2 on 5.50-20.50"},
        {[](DemoHistory& h) { AssignChannel(h.Ctx, 22, 2, 1, true, NoAlias, 7); }, "CG2 on 21.50"},
        {[](DemoHistory& h) { RelayStep(h.Ctx, 2, 5, true); }, "Relay 5 of Cue 3.00"},
        {[](DemoHistory& h) { MIDIProgramSet(h.Ctx, nullptr, 9, 1, 3, 17); }, "MIDI of Cue 9.50"},
        {[](DemoHistory& h) { MIDIEventSet(h.Ctx, nullptr, 3, 0, MIDIField::Data1, 5); }, "MIDI of Cue 4.00"},
        {[](DemoHistory& h) { CueSetColours(h.Ctx, 4, 0x0000FF, 0xFFEEDD); }, "Colour of Cue 4.50"},
        {[](DemoHistory& h) { CueSetCrossfade(h.Ctx, 4, 4 * 30 * 3); }, "Crossfade of Cue 4.50"},
        {[](DemoHistory& h) { CueSetStepTime(h.Ctx, 4, !GetCue(h.TheShow, 4)->Timing.UseStepTime); },
         "Step Time of Cue 4.50"},
        {[](DemoHistory& h) { CueSetMachinePoint(h.Ctx, 4, MachinePoints[1], 4000, false); },
         "Machine Control of Cue 4.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DemoHistory h;
        c.Edit(h);
        ASSERT_TRUE(h.History.Commit(h.TheShow));
        // A step's name is the same whether it is offered for undo or, once undone, for redo.
        EXPECT_EQ(h.History.UndoText(), c.Name);
        ASSERT_TRUE(h.History.Undo(h.Ctx));
        EXPECT_EQ(h.History.RedoText(), c.Name);
    }
}

TEST(EditHistory, AChainOfEditsUndoesAndRedoesInOrder)
{
    DemoHistory h;
    // states[0] is the loaded show. A state is added only when Commit records a step, so states
    // holds one more entry than the history has steps.
    std::vector<Bytes> states{h.Saved()};
    for (const EditCase& c : Edits) {
        c.Edit(h);
        if (h.History.Commit(h.TheShow)) states.push_back(h.Saved());
    }
    ASSERT_EQ(h.History.UndoCount() + 1, states.size());
    // Decrementing in the condition counts down without unsigned wrap: with three states the body
    // sees k = 1, then 0, and the loop ends when the test meets 0.
    for (size_t k = states.size() - 1; k-- > 0;) {
        ASSERT_TRUE(h.History.Undo(h.Ctx));
        ASSERT_EQ(h.Saved(), states[k]) << "after undoing to step " << k;
    }
    // Past the first state nothing is left to undo.
    EXPECT_FALSE(h.History.Undo(h.Ctx));
    for (size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(h.History.Redo(h.Ctx));
        ASSERT_EQ(h.Saved(), states[k]) << "after redoing step " << k;
    }
    EXPECT_FALSE(h.History.Redo(h.Ctx));
}

TEST(EditHistory, DeletedCueComesBackWithValuesNameAndMidiEntry)
{
    DemoHistory h;
    const int index = h.CueWithMidi();
    // The cue, its MIDI bytes and its number text are copied before the delete, while the record
    // still exists.
    const CueRecord before = *GetCue(h.TheShow, index);
    const Bytes midi = before.Midi->Data;
    const std::string number = CueNumberText(before.Timing.Number);
    h.User.Answers = {Answer::Yes};
    ASSERT_TRUE(CueDelete(h.Ctx, index));
    h.History.Commit(h.TheShow);
    EXPECT_EQ(h.History.UndoText(), "Delete Cue " + number);

    // Undo puts the cue back at its old index with its name, values and MIDI data, and the
    // restored entry carries the cue's name.
    ASSERT_TRUE(h.History.Undo(h.Ctx));
    const CueRecord& back = *GetCue(h.TheShow, index);
    EXPECT_EQ(back.Name, before.Name);
    EXPECT_EQ(back.Values, before.Values);
    ASSERT_NE(back.Midi, nullptr);
    EXPECT_EQ(back.Midi->Data, midi);
    EXPECT_EQ(back.Midi->Name, before.Name);
    EXPECT_EQ(h.History.RedoText(), "Delete Cue " + number);
    EXPECT_THAT(h.Views.Calls, ::testing::Contains("RefreshOthers(none,0)"));
}

TEST(EditHistory, KeystrokesOfOneNameMergeIntoOneStep)
{
    DemoHistory h;
    const std::string old = GetCue(h.TheShow, 2)->Name;
    // Each keystroke is committed on its own, yet the five renames of cue 2 merge into one step.
    for (const char* typed : {"S", "St", "Sto", "Stor", "Storm"}) {
        CueRename(h.Ctx, nullptr, 2, typed);
        h.History.Commit(h.TheShow);
    }
    EXPECT_EQ(h.History.UndoCount(), 1u);
    EXPECT_EQ(h.History.UndoText(), "Rename Cue " + CueNumberText(GetCue(h.TheShow, 2)->Timing.Number));

    // Another cue, notes, or a save in between start a new step.
    CueRename(h.Ctx, nullptr, 3, "Rain");
    h.History.Commit(h.TheShow);
    CueRename(h.Ctx, nullptr, 3, "Rains");
    h.History.Commit(h.TheShow);
    EXPECT_EQ(h.History.UndoCount(), 2u);
    // Saving ends the running merge, so the next rename of the same cue 3 starts a third step.
    h.History.MarkSaved();
    CueRename(h.Ctx, nullptr, 3, "Rainy");
    h.History.Commit(h.TheShow);
    EXPECT_EQ(h.History.UndoCount(), 3u);
    // Notes merge with each other but not with the renames before them, giving a fourth step.
    CueSetNotes(h.Ctx, 3, "a");
    h.History.Commit(h.TheShow);
    CueSetNotes(h.Ctx, 3, "ab");
    h.History.Commit(h.TheShow);
    EXPECT_EQ(h.History.UndoCount(), 4u);

    // Four undos reach back past the merged step to cue 2's name before any typing.
    for (int k = 0; k < 4; ++k) h.History.Undo(h.Ctx);
    EXPECT_EQ(GetCue(h.TheShow, 2)->Name, old);
}

TEST(EditHistory, KeepsAtLeastTwoHundredStepsAndStartsOverOnLoad)
{
    DemoHistory h;
    const Bytes saved = h.Saved();
    const std::string first = GetCue(h.TheShow, 1)->Name;
    // 250 commits cycle over cues 1 to 5 with text colour k, and all 250 stay undoable.
    for (int k = 0; k < 250; ++k) {
        CueSetColours(h.Ctx, 1 + k % 5, static_cast<uint32_t>(k), 0);
        h.History.Commit(h.TheShow);
    }
    EXPECT_EQ(h.History.UndoCount(), 250u);
    // Undoing everything returns to the loaded bytes, so not even the first step was discarded.
    while (h.History.Undo(h.Ctx)) {}
    EXPECT_FALSE(h.History.Modified());
    EXPECT_EQ(h.Saved(), saved);

    // Reset empties both directions but leaves the show itself as it is.
    h.History.Reset(h.TheShow);
    EXPECT_FALSE(h.History.CanUndo());
    EXPECT_FALSE(h.History.CanRedo());
    EXPECT_EQ(GetCue(h.TheShow, 1)->Name, first);
}

TEST(EditHistory, ModifiedMarkFollowsTheSavedPoint)
{
    DemoHistory h;
    EXPECT_FALSE(h.History.Modified());
    CueInsert(h.Ctx, 1);
    h.History.Commit(h.TheShow);
    CueInsert(h.Ctx, 1);
    h.History.Commit(h.TheShow);
    // With two steps made, the save point sits after the second.
    h.History.MarkSaved();
    EXPECT_FALSE(h.History.Modified());
    // One step back from the save point counts as modified, and redoing returns to it.
    h.History.Undo(h.Ctx);
    EXPECT_TRUE(h.History.Modified());
    h.History.Redo(h.Ctx);
    EXPECT_FALSE(h.History.Modified());

    // A new edit after undoing past the save makes the saved state unreachable.
    h.History.Undo(h.Ctx);
    // This edit replaces the redo side that held the saved state, so undoing it lands one step
    // short of the save and the show stays modified.
    CueSetNotes(h.Ctx, 4, "new");
    h.History.Commit(h.TheShow);
    EXPECT_FALSE(h.History.CanRedo());
    h.History.Undo(h.Ctx);
    EXPECT_TRUE(h.History.Modified());

    // A change that is no edit keeps the show modified until it is saved.
    h.History.MarkSaved();
    // A change made without a committed step is absorbed: no step is added, yet the show stays
    // modified.
    SetChannelName(h.Ctx, 1, "Recalled");
    h.History.Absorb(h.TheShow);
    EXPECT_TRUE(h.History.Modified());
    EXPECT_FALSE(h.History.CanRedo());
}

TEST(EditHistory, MirroredConsolesAreSentTheReversal)
{
    DemoHistory h;
    const int index = h.CueWithMidi();
    // The entry index is read before the delete removes the entry.
    const int entry = EntryIndex(h.TheShow, GetCue(h.TheShow, index)->Midi);
    h.User.Answers = {Answer::Yes};
    CueDelete(h.Ctx, index);
    h.History.Commit(h.TheShow);
    // Mirroring is switched on after the delete, so only the undo and the redo are sent.
    h.Link.MirroringOn = true;
    h.History.Undo(h.Ctx);
    // Undo sends the entry again, then the insert after index - 1, then the whole cue at index.
    // Redo sends the entry action followed by the delete.
    EXPECT_THAT(h.Link.Sent, ElementsAre(MidiEntryMessage(201, entry), Value(ParamInsertCue, index - 1, 0),
                                         SentMessage{SentMessage::Kind::WholeCue, 0, 0, index, 0, {}}));

    h.Link.Sent.clear();
    h.History.Redo(h.Ctx);
    EXPECT_THAT(h.Link.Sent, ElementsAre(MidiEntryMessage(205, entry), Value(ParamDeleteCue, index, 0)));

    const std::string old = GetCue(h.TheShow, 4)->Name;
    // A rename and two colours committed as one step are undone with the old name, then the text
    // and back colours read after the undo.
    CueRename(h.Ctx, nullptr, 4, "Thunder");
    CueSetColours(h.Ctx, 4, 1, 2);
    h.History.Commit(h.TheShow);
    h.Link.Sent.clear();
    h.History.Undo(h.Ctx);
    EXPECT_THAT(h.Link.Sent,
                ElementsAre(Text(ParamCueName, 4, old),
                            Value(ParamTextColour, 4, static_cast<int32_t>(GetCue(h.TheShow, 4)->Timing.TextColour)),
                            Value(ParamBackColour, 4, static_cast<int32_t>(GetCue(h.TheShow, 4)->Timing.BackColour))));

    CueMove(h.Ctx, ViewRecorder::TestGrid(), 2, 6);
    h.History.Commit(h.TheShow);
    h.Link.Sent.clear();
    h.History.Undo(h.Ctx);
    ASSERT_FALSE(h.Link.Sent.empty());
    // Undoing a move from 2 to 6 starts by moving the cue at 6 back to 2.
    EXPECT_EQ(h.Link.Sent[0], Value(ParamMoveCue, 6, 2));

    h.Link.MirroringOn = false;
    h.Link.Sent.clear();
    h.History.Redo(h.Ctx);
    EXPECT_TRUE(h.Link.Sent.empty());
}

TEST(EditHistory, ConsoleEditsDropTheStepsTheyConflictWith)
{
    DemoHistory h;
    CueRename(h.Ctx, nullptr, 2, "Local two");
    h.History.Commit(h.TheShow);
    CueRename(h.Ctx, nullptr, 5, "Local five");
    h.History.Commit(h.TheShow);
    CueSetNotes(h.Ctx, 6, "undone");
    h.History.Commit(h.TheShow);
    // Three local steps; the notes step is undone so that a redo is pending.
    h.History.Undo(h.Ctx);
    ASSERT_TRUE(h.History.CanRedo());

    // The console renames cue 2: that step and all before it go, cue 5's stays.
    SetCueName(h.TheShow, 2, "Console two");
    // ConsoleEdited is told of the change only after SetCueName has made it, and the pending redo
    // is dropped along with the conflicting steps.
    h.History.ConsoleEdited(h.TheShow);
    EXPECT_FALSE(h.History.CanRedo());
    EXPECT_EQ(h.History.UndoCount(), 1u);
    EXPECT_TRUE(h.History.Modified());
    // The one undo left reverts cue 5 and leaves the console's name on cue 2.
    h.History.Undo(h.Ctx);
    EXPECT_EQ(GetCue(h.TheShow, 2)->Name, "Console two");
    EXPECT_NE(GetCue(h.TheShow, 5)->Name, "Local five");

    // A cue inserted on the console drops steps that changed the order only.
    h.History.Redo(h.Ctx);
    // After the redo, a local insert and notes on cue 9 bring the history to three steps.
    CueInsert(h.Ctx, 1);
    h.History.Commit(h.TheShow);
    CueSetNotes(h.Ctx, 9, "kept");
    h.History.Commit(h.TheShow);
    DuplicateCue(h.TheShow, 3);
    // After the console duplicates cue 3, one step remains, and undoing it takes the notes off the
    // cue now found at index 10.
    h.History.ConsoleEdited(h.TheShow);
    EXPECT_EQ(h.History.UndoCount(), 1u);
    h.History.Undo(h.Ctx);
    EXPECT_NE(GetCue(h.TheShow, 10)->Notes, "kept");
}

TEST(EditHistory, RenumberingManyCuesSharesTheirValues)
{
    EditFixture f({100, 200});
    // The two fixture cues give way to 1,000 cues of 10,000 value bytes each, numbered 105, 205
    // and so on up to 100005.
    f.TheShow.Snapshots.Cues.clear();
    for (int i = 0; i < 1000; ++i) {
        auto cue = EditFixture::MakeRecord(i);
        cue->Values.assign(10000, static_cast<uint8_t>(i));
        cue->Timing.Number = 100 * (i + 1) + 5;
        f.TheShow.Snapshots.Cues.push_back(std::move(cue));
    }
    EditHistory history;
    // A history of its own, reset only after the cues are built.
    history.Reset(f.TheShow);
    f.User.Answers = {Answer::Yes};
    ASSERT_TRUE(CuesRenumber(f.Ctx, 0, 999, true));
    history.Commit(f.TheShow);
    EXPECT_EQ(history.UndoText(), "Renumber Cues");
    // Both versions of 1,000 cues of 10,000 values would be 20 MB; only the small parts are copied.
    EXPECT_LT(history.MemoryUse(), 8u << 20);
    history.Undo(f.Ctx);
    // Undo restores the last cue's number, 100 * 1000 + 5.
    EXPECT_EQ(GetCue(f.TheShow, 999)->Timing.Number, 100005);
}

// The history's copy shares each cue's values with the show (a show read from
// its files views them there; values of the show's own become a buffer both
// view): a change written into a cue, as a recall writes it, must make the
// cue's own copy and leave the recorded step as it was.
TEST(EditHistory, ValuesSharedWithTheShowStayAsRecordedWhenTheShowChangesThem)
{
    for (const bool ownValues : {false, true}) {
        SCOPED_TRACE(ownValues ? "values of the show's own" : "values read from the file");
        DemoHistory h;
        CueRecord& cue = *GetCue(h.TheShow, 4);
        // Copy-constructing gives the cue values of its own before Reset takes the baseline.
        if (ownValues) cue.Values = Bytes(cue.Values);
        h.History.Reset(h.TheShow);
        const Bytes saved = h.Saved();
        const Bytes before = cue.Values;
        ASSERT_FALSE(before.empty());

        // The values and channel data are written directly rather than through an edit call, and
        // Commit still records them as a step.
        cue.Values[0] = static_cast<uint8_t>(before[0] ^ 0xFF);
        cue.Channels[0].Data.back() ^= 0x01;
        ASSERT_TRUE(h.History.Commit(h.TheShow));
        const Bytes edited = h.Saved();
        EXPECT_EQ(h.History.UndoText(), "Channels of Cue " + CueNumberText(cue.Timing.Number));
        cue.Values[1] = static_cast<uint8_t>(before[1] ^ 0xFF); // after the step: not in it
        ASSERT_TRUE(h.History.Undo(h.Ctx));                     // commits that change first
        ASSERT_TRUE(h.History.Undo(h.Ctx));
        // After both undos the bytes match the saved ones, and the values read back equal the copy
        // taken before any change.
        EXPECT_EQ(h.Saved(), saved);
        EXPECT_EQ(Bytes(GetCue(h.TheShow, 4)->Values), before);
        ASSERT_TRUE(h.History.Redo(h.Ctx));
        EXPECT_EQ(h.Saved(), edited);
    }
}

} // namespace
