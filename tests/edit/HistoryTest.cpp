// The undo history on the demo show: every edit operation undone and redone
// gives back the saved bytes exactly; typing merges; the modified mark follows
// the saved point; what a mirrored console is sent for an undo; and what a
// change from a console does to the history.
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EditFixture.h"
#include "edit/ChannelEdits.h"
#include "edit/ControlGroups.h"
#include "edit/CueEdits.h"
#include "edit/CueParameters.h"
#include "edit/History.h"
#include "edit/MidiEdits.h"
#include "edit/RelayEdits.h"
#include "session/DemoShow.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"
#include "support/TempFolder.h"
#include "util/FileIO.h"

using namespace k7;
using namespace k7::test;
using ::testing::ElementsAre;

namespace {

// The demo show loaded from its files; Saved() is what a save would write.
struct DemoHistory {
    TempFolder folder{"k7-history"};
    DemoFiles files = WriteDemoShow(folder.path());
    Bytes sessionFile = ReadWholeFile(files.Session);
    Bytes presetFile = ReadWholeFile(files.Presets);
    Show show;
    ViewRecorder views;
    ScriptedUser user;
    RecordingLink link;
    EditContext ctx{show, views, user, link};
    EditHistory history;

    DemoHistory()
    {
        EXPECT_TRUE(LoadSession(show, files.Session).Clean());
        EXPECT_TRUE(LoadPresets(show, files.Presets).Clean());
        history.Reset(show);
    }
    Bytes Saved() const
    {
        Bytes bytes = RewriteSessionBytes(show, sessionFile);
        const Bytes presets = RewritePresetBytes(show, presetFile);
        bytes.insert(bytes.end(), presets.begin(), presets.end());
        return bytes;
    }
    int CueWithMidi() const
    {
        for (int i = 1; i < show.Snapshots.Count(); ++i)
            if (GetCue(show, i)->Midi) return i;
        return -1;
    }
};

struct EditCase {
    const char* what;
    std::function<void(DemoHistory&)> edit;
};

const EditCase Edits[] = {
    {"insert a cue", [](DemoHistory& h) { CueInsert(h.ctx, 5); }},
    {"delete a cue with its MIDI entry",
     [](DemoHistory& h) {
         h.user.answers = {Answer::Yes};
         ASSERT_TRUE(CueDelete(h.ctx, h.CueWithMidi()));
     }},
    {"move a cue", [](DemoHistory& h) { CueMove(h.ctx, ViewRecorder::TestGrid(), 2, 9); }},
    {"renumber cues",
     [](DemoHistory& h) {
         h.user.answers = {Answer::Yes};
         ASSERT_TRUE(CuesRenumber(h.ctx, 2, 8, true));
     }},
    {"rename a cue with a MIDI entry", [](DemoHistory& h) { CueRename(h.ctx, nullptr, h.CueWithMidi(), "Storm"); }},
    {"make a cue relative", [](DemoHistory& h) { CueSetRelative(h.ctx, 6, !GetCue(h.show, 6)->Relative()); }},
    {"colours", [](DemoHistory& h) { CueSetColours(h.ctx, 4, 0x0000FF, 0xFFEEDD); }},
    {"scope flag", [](DemoHistory& h) { CueSetFlag(h.ctx, 3, 214, 255); }},
    {"notes", [](DemoHistory& h) { CueSetNotes(h.ctx, 7, "Wait for the door"); }},
    {"crossfade, step and machine control written by the grids",
     [](DemoHistory& h) {
         CueRecord& cue = *GetCue(h.show, 8);
         cue.Crossfade = 75;
         cue.Timing.StepDuration = 400;
         cue.Timing.UseStepTime = 1;
         cue.Timing.PlayFrom = 4000;
         cue.Timing.MachineControl |= 1;
     }},
    {"relay", [](DemoHistory& h) { RelayStep(h.ctx, 2, 5, true); }},
    {"MIDI event into a cue without entry", [](DemoHistory& h) { MIDIEventInsert(h.ctx, nullptr, 1, -1, 'A', 0xB0); }},
    {"MIDI event deleted with its entry",
     [](DemoHistory& h) {
         const int cue = h.CueWithMidi();
         while (GetCue(h.show, cue)->Midi) MIDIEventDelete(h.ctx, nullptr, cue, 0);
     }},
    {"program change", [](DemoHistory& h) { MIDIProgramSet(h.ctx, nullptr, 9, 1, 3, 17); }},
    {"MIDI channel name and base",
     [](DemoHistory& h) {
         MIDIChannelRename(h.ctx, 2, "Keys");
         MIDIChannelSetBase(h.ctx, 5, 0);
     }},
    {"channel name", [](DemoHistory& h) { SetChannelName(h.ctx, 1, "Lead vocal"); }},
    {"alias created", [](DemoHistory& h) { ASSERT_GE(CreateAlias(h.ctx, 5, "Cover"), 0); }},
    {"alias renamed and deleted",
     [](DemoHistory& h) {
         RenameAlias(h.ctx, 0, "Gown");
         DeleteAlias(h.ctx, 1, MakeChannelId(1, 2));
     }},
    {"sets",
     [](DemoHistory& h) {
         ToggleChannelSet(h.ctx, 3, 4);
         SetChannelSetTitle(h.ctx, 2, "Brass");
         SetChannelSetColour(h.ctx, 2, 0x00FF00);
     }},
    {"control group title rippling", [](DemoHistory& h) { ASSERT_GE(SetControlGroupTitle(h.ctx, 2, 1, "Band"), 2); }},
    {"control group cleared", [](DemoHistory& h) { ASSERT_GE(ClearControlGroup(h.ctx, 2, 1), 2); }},
    {"channel assigned", [](DemoHistory& h) { AssignChannel(h.ctx, 3, 2, 1, false, NoAlias, 7); }},
};

TEST(EditHistory, EveryEditUndoesToTheSavedBytesAndRedoesToItsOwn)
{
    for (const EditCase& c : Edits) {
        SCOPED_TRACE(c.what);
        DemoHistory h;
        const Bytes saved = h.Saved();
        c.edit(h);
        ASSERT_TRUE(h.history.Commit(h.show));
        const Bytes edited = h.Saved();
        ASSERT_NE(edited, saved);
        EXPECT_TRUE(h.history.Modified());

        ASSERT_TRUE(h.history.Undo(h.ctx));
        EXPECT_EQ(h.Saved(), saved);
        EXPECT_FALSE(h.history.Modified());
        EXPECT_FALSE(h.views.modified);
        EXPECT_FALSE(h.history.Commit(h.show)) << "undo leaves nothing to record";

        ASSERT_TRUE(h.history.Redo(h.ctx));
        EXPECT_EQ(h.Saved(), edited);
        EXPECT_TRUE(h.views.modified);
        ASSERT_TRUE(h.history.Undo(h.ctx));
        EXPECT_EQ(h.Saved(), saved);
    }
}

TEST(EditHistory, AChainOfEditsUndoesAndRedoesInOrder)
{
    DemoHistory h;
    std::vector<Bytes> states{h.Saved()};
    for (const EditCase& c : Edits) {
        c.edit(h);
        if (h.history.Commit(h.show)) states.push_back(h.Saved());
    }
    ASSERT_EQ(h.history.UndoCount() + 1, states.size());
    for (size_t k = states.size() - 1; k-- > 0;) {
        ASSERT_TRUE(h.history.Undo(h.ctx));
        ASSERT_EQ(h.Saved(), states[k]) << "after undoing to step " << k;
    }
    EXPECT_FALSE(h.history.Undo(h.ctx));
    for (size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(h.history.Redo(h.ctx));
        ASSERT_EQ(h.Saved(), states[k]) << "after redoing step " << k;
    }
    EXPECT_FALSE(h.history.Redo(h.ctx));
}

TEST(EditHistory, DeletedCueComesBackWithValuesNameAndMidiEntry)
{
    DemoHistory h;
    const int index = h.CueWithMidi();
    const CueRecord before = *GetCue(h.show, index);
    const Bytes midi = before.Midi->Data;
    const std::string number = CueNumberText(before.Timing.Number);
    h.user.answers = {Answer::Yes};
    ASSERT_TRUE(CueDelete(h.ctx, index));
    h.history.Commit(h.show);
    EXPECT_EQ(h.history.UndoText(), "Delete Cue " + number);

    ASSERT_TRUE(h.history.Undo(h.ctx));
    const CueRecord& back = *GetCue(h.show, index);
    EXPECT_EQ(back.Name, before.Name);
    EXPECT_EQ(back.Values, before.Values);
    ASSERT_NE(back.Midi, nullptr);
    EXPECT_EQ(back.Midi->Data, midi);
    EXPECT_EQ(back.Midi->Name, before.Name);
    EXPECT_EQ(h.history.RedoText(), "Delete Cue " + number);
    EXPECT_THAT(h.views.calls, ::testing::Contains("RefreshOthers(none,0)"));
}

TEST(EditHistory, KeystrokesOfOneNameMergeIntoOneStep)
{
    DemoHistory h;
    const std::string old = GetCue(h.show, 2)->Name;
    for (const char* typed : {"S", "St", "Sto", "Stor", "Storm"}) {
        CueRename(h.ctx, nullptr, 2, typed);
        h.history.Commit(h.show);
    }
    EXPECT_EQ(h.history.UndoCount(), 1u);
    EXPECT_EQ(h.history.UndoText(), "Rename Cue " + CueNumberText(GetCue(h.show, 2)->Timing.Number));

    // Another cue, notes, or a save in between start a new step.
    CueRename(h.ctx, nullptr, 3, "Rain");
    h.history.Commit(h.show);
    CueRename(h.ctx, nullptr, 3, "Rains");
    h.history.Commit(h.show);
    EXPECT_EQ(h.history.UndoCount(), 2u);
    h.history.MarkSaved();
    CueRename(h.ctx, nullptr, 3, "Rainy");
    h.history.Commit(h.show);
    EXPECT_EQ(h.history.UndoCount(), 3u);
    CueSetNotes(h.ctx, 3, "a");
    h.history.Commit(h.show);
    CueSetNotes(h.ctx, 3, "ab");
    h.history.Commit(h.show);
    EXPECT_EQ(h.history.UndoCount(), 4u);

    for (int k = 0; k < 4; ++k) h.history.Undo(h.ctx);
    EXPECT_EQ(GetCue(h.show, 2)->Name, old);
}

TEST(EditHistory, KeepsAtLeastTwoHundredStepsAndStartsOverOnLoad)
{
    DemoHistory h;
    const Bytes saved = h.Saved();
    const std::string first = GetCue(h.show, 1)->Name;
    for (int k = 0; k < 250; ++k) {
        CueSetColours(h.ctx, 1 + k % 5, static_cast<uint32_t>(k), 0);
        h.history.Commit(h.show);
    }
    EXPECT_EQ(h.history.UndoCount(), 250u);
    while (h.history.Undo(h.ctx)) {}
    EXPECT_FALSE(h.history.Modified());
    EXPECT_EQ(h.Saved(), saved);

    h.history.Reset(h.show);
    EXPECT_FALSE(h.history.CanUndo());
    EXPECT_FALSE(h.history.CanRedo());
    EXPECT_EQ(GetCue(h.show, 1)->Name, first);
}

TEST(EditHistory, ModifiedMarkFollowsTheSavedPoint)
{
    DemoHistory h;
    EXPECT_FALSE(h.history.Modified());
    CueInsert(h.ctx, 1);
    h.history.Commit(h.show);
    CueInsert(h.ctx, 1);
    h.history.Commit(h.show);
    h.history.MarkSaved();
    EXPECT_FALSE(h.history.Modified());
    h.history.Undo(h.ctx);
    EXPECT_TRUE(h.history.Modified());
    h.history.Redo(h.ctx);
    EXPECT_FALSE(h.history.Modified());

    // A new edit after undoing past the save makes the saved state unreachable.
    h.history.Undo(h.ctx);
    CueSetNotes(h.ctx, 4, "new");
    h.history.Commit(h.show);
    EXPECT_FALSE(h.history.CanRedo());
    h.history.Undo(h.ctx);
    EXPECT_TRUE(h.history.Modified());

    // A change that is no edit keeps the show modified until it is saved.
    h.history.MarkSaved();
    SetChannelName(h.ctx, 1, "Recalled");
    h.history.Absorb(h.show);
    EXPECT_TRUE(h.history.Modified());
    EXPECT_FALSE(h.history.CanRedo());
}

TEST(EditHistory, MirroredConsolesAreSentTheReversal)
{
    DemoHistory h;
    const int index = h.CueWithMidi();
    const int entry = EntryIndex(h.show, GetCue(h.show, index)->Midi);
    h.user.answers = {Answer::Yes};
    CueDelete(h.ctx, index);
    h.history.Commit(h.show);
    h.link.mirroring = true;
    h.history.Undo(h.ctx);
    EXPECT_THAT(h.link.sent, ElementsAre(MidiEntryMessage(201, entry), Value(ParamInsertCue, index - 1, 0),
                                         SentMessage{SentMessage::Kind::WholeCue, 0, 0, index, 0, {}}));

    h.link.sent.clear();
    h.history.Redo(h.ctx);
    EXPECT_THAT(h.link.sent, ElementsAre(MidiEntryMessage(205, entry), Value(ParamDeleteCue, index, 0)));

    const std::string old = GetCue(h.show, 4)->Name;
    CueRename(h.ctx, nullptr, 4, "Thunder");
    CueSetColours(h.ctx, 4, 1, 2);
    h.history.Commit(h.show);
    h.link.sent.clear();
    h.history.Undo(h.ctx);
    EXPECT_THAT(h.link.sent,
                ElementsAre(Text(ParamCueName, 4, old),
                            Value(ParamTextColour, 4, static_cast<int32_t>(GetCue(h.show, 4)->Timing.TextColour)),
                            Value(ParamBackColour, 4, static_cast<int32_t>(GetCue(h.show, 4)->Timing.BackColour))));

    CueMove(h.ctx, ViewRecorder::TestGrid(), 2, 6);
    h.history.Commit(h.show);
    h.link.sent.clear();
    h.history.Undo(h.ctx);
    ASSERT_FALSE(h.link.sent.empty());
    EXPECT_EQ(h.link.sent[0], Value(ParamMoveCue, 6, 2));

    h.link.mirroring = false;
    h.link.sent.clear();
    h.history.Redo(h.ctx);
    EXPECT_TRUE(h.link.sent.empty());
}

TEST(EditHistory, ConsoleEditsDropTheStepsTheyConflictWith)
{
    DemoHistory h;
    CueRename(h.ctx, nullptr, 2, "Local two");
    h.history.Commit(h.show);
    CueRename(h.ctx, nullptr, 5, "Local five");
    h.history.Commit(h.show);
    CueSetNotes(h.ctx, 6, "undone");
    h.history.Commit(h.show);
    h.history.Undo(h.ctx);
    ASSERT_TRUE(h.history.CanRedo());

    // The console renames cue 2: that step and all before it go, cue 5's stays.
    SetCueName(h.show, 2, "Console two");
    h.history.ConsoleEdited(h.show);
    EXPECT_FALSE(h.history.CanRedo());
    EXPECT_EQ(h.history.UndoCount(), 1u);
    EXPECT_TRUE(h.history.Modified());
    h.history.Undo(h.ctx);
    EXPECT_EQ(GetCue(h.show, 2)->Name, "Console two");
    EXPECT_NE(GetCue(h.show, 5)->Name, "Local five");

    // A cue inserted on the console drops steps that changed the order only.
    h.history.Redo(h.ctx);
    CueInsert(h.ctx, 1);
    h.history.Commit(h.show);
    CueSetNotes(h.ctx, 9, "kept");
    h.history.Commit(h.show);
    DuplicateCue(h.show, 3);
    h.history.ConsoleEdited(h.show);
    EXPECT_EQ(h.history.UndoCount(), 1u);
    h.history.Undo(h.ctx);
    EXPECT_NE(GetCue(h.show, 10)->Notes, "kept");
}

TEST(EditHistory, RenumberingManyCuesSharesTheirValues)
{
    EditFixture f({100, 200});
    f.show.Snapshots.Cues.clear();
    for (int i = 0; i < 1000; ++i) {
        auto cue = EditFixture::MakeRecord(i);
        cue->Values.assign(10000, static_cast<uint8_t>(i));
        cue->Timing.Number = 100 * (i + 1) + 5;
        f.show.Snapshots.Cues.push_back(std::move(cue));
    }
    EditHistory history;
    history.Reset(f.show);
    f.user.answers = {Answer::Yes};
    ASSERT_TRUE(CuesRenumber(f.ctx, 0, 999, true));
    history.Commit(f.show);
    EXPECT_EQ(history.UndoText(), "Renumber Cues");
    // Both versions of 1,000 cues of 10,000 values would be 20 MB; only the small parts are copied.
    EXPECT_LT(history.MemoryUse(), 8u << 20);
    history.Undo(f.ctx);
    EXPECT_EQ(GetCue(f.show, 999)->Timing.Number, 100005);
}

} // namespace
