// The demo show as the history tests edit it, and one edit of every kind the
// history names: the table the undo tests (and the mirrored undo test of the
// link) run through.
#pragma once
#include <functional>
#include <gtest/gtest.h>

#include "EditFixture.h"
#include "edit/ChannelEdits.h"
#include "edit/ControlGroups.h"
#include "edit/CueEdits.h"
#include "edit/CueParameters.h"
#include "edit/History.h"
#include "edit/MIDIEdits.h"
#include "edit/RelayEdits.h"
#include "edit/TimingEdits.h"
#include "session/DemoShow.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"
#include "support/TempFolder.h"
#include "util/FileIO.h"

namespace k7::test {

// The demo show loaded from its files; Saved() is what a save would write.
struct DemoHistory {
    // Members initialise in this order: the folder exists before the demo files are written into
    // it, and both files are read back before the show is loaded.
    TempFolder Folder{"k7-history"};
    DemoFiles Files = WriteDemoShow(Folder.Path());
    // These raw bytes are the base that Saved() rewrites from the current show.
    Bytes SessionFile = ReadWholeFile(Files.Session);
    Bytes PresetFile = ReadWholeFile(Files.Presets);
    Show TheShow;
    ViewRecorder Views;
    ScriptedUser User;
    RecordingLink Link;
    EditContext Ctx;
    EditHistory History;

    // `link`: where edits send their messages (none: the recorder Link).
    explicit DemoHistory(LinkSender* link = nullptr) : Ctx{TheShow, Views, User, link ? *link : Link}
    {
        EXPECT_TRUE(LoadSession(TheShow, Files.Session).Clean());
        EXPECT_TRUE(LoadPresets(TheShow, Files.Presets).Clean());
        // Reset comes after both loads, so the history starts from the loaded show.
        History.Reset(TheShow);
    }
    Bytes Saved() const
    {
        // Session bytes followed by preset bytes, so one comparison covers both files.
        Bytes bytes = RewriteSessionBytes(TheShow, SessionFile);
        const Bytes presets = RewritePresetBytes(TheShow, PresetFile);
        bytes.insert(bytes.end(), presets.begin(), presets.end());
        return bytes;
    }
    int CueWithMidi() const
    {
        // Starts at index 1, skipping cue 0; -1 means no later cue has a MIDI entry.
        for (int i = 1; i < TheShow.Snapshots.Count(); ++i)
            if (GetCue(TheShow, i)->Midi) return i;
        return -1;
    }
};

struct EditCase {
    const char* What;
    std::function<void(DemoHistory&)> Edit;
};

// Each entry makes one kind of edit. The tests commit once after the lambda, so the several calls
// some entries make become a single step.
inline const EditCase Edits[] = {
    {"insert a cue", [](DemoHistory& h) { CueInsert(h.Ctx, 5); }},
    {"delete a cue with its MIDI entry",
     [](DemoHistory& h) {
         // CueDelete asks the user, so a Yes is queued first; ASSERT_TRUE inside the lambda
         // returns only from the lambda.
         h.User.Answers = {Answer::Yes};
         ASSERT_TRUE(CueDelete(h.Ctx, h.CueWithMidi()));
     }},
    {"move a cue", [](DemoHistory& h) { CueMove(h.Ctx, ViewRecorder::TestGrid(), 2, 9); }},
    {"renumber cues",
     [](DemoHistory& h) {
         // Renumbering also consults the scripted user, so the answer is queued before the call.
         h.User.Answers = {Answer::Yes};
         ASSERT_TRUE(CuesRenumber(h.Ctx, 2, 8, true));
     }},
    {"rename a cue with a MIDI entry", [](DemoHistory& h) { CueRename(h.Ctx, nullptr, h.CueWithMidi(), "Storm"); }},
    {"make a cue relative", [](DemoHistory& h) { CueSetRelative(h.Ctx, 6, !GetCue(h.TheShow, 6)->Relative()); }},
    {"colours", [](DemoHistory& h) { CueSetColours(h.Ctx, 4, 0x0000FF, 0xFFEEDD); }},
    {"scope flag", [](DemoHistory& h) { CueSetFlag(h.Ctx, 3, 214, 255); }},
    {"notes", [](DemoHistory& h) { CueSetNotes(h.Ctx, 7, "Wait for the door"); }},
    {"crossfade", [](DemoHistory& h) { CueSetCrossfade(h.Ctx, 8, 300); }},
    {"step time",
     [](DemoHistory& h) {
         // The duration is set before step time is switched on, and both land in the same step.
         CueSetStepDuration(h.Ctx, 8, 400);
         CueSetStepTime(h.Ctx, 8, true);
     }},
    {"machine control points",
     [](DemoHistory& h) {
         // Points on two cues plus a used mark on cue 9 all form one step.
         CueSetMachinePoint(h.Ctx, 8, MachinePoints[0], 4000, false);
         CueSetMachinePoint(h.Ctx, 9, MachinePoints[2], 1200, false);
         CueSetMachinePointUsed(h.Ctx, 9, MachinePoints[1], true);
     }},
    {"relay", [](DemoHistory& h) { RelayStep(h.Ctx, 2, 5, true); }},
    {"MIDI event into a cue without entry", [](DemoHistory& h) { MIDIEventInsert(h.Ctx, nullptr, 1, -1, 'A', 0xB0); }},
    {"MIDI event deleted with its entry",
     [](DemoHistory& h) {
         // Event 0 is deleted until the cue has no Midi, so the last deletion also removes the
         // entry.
         const int cue = h.CueWithMidi();
         while (GetCue(h.TheShow, cue)->Midi) MIDIEventDelete(h.Ctx, nullptr, cue, 0);
     }},
    {"program change", [](DemoHistory& h) { MIDIProgramSet(h.Ctx, nullptr, 9, 1, 3, 17); }},
    {"MIDI channel name and base",
     [](DemoHistory& h) {
         MIDIChannelRename(h.Ctx, 2, "Keys");
         MIDIChannelSetBase(h.Ctx, 5, 0);
     }},
    {"channel name", [](DemoHistory& h) { SetChannelName(h.Ctx, 1, "Lead vocal"); }},
    {"alias created", [](DemoHistory& h) { ASSERT_GE(CreateAlias(h.Ctx, 5, "Cover"), 0); }},
    {"alias renamed and deleted",
     [](DemoHistory& h) {
         RenameAlias(h.Ctx, 0, "Gown");
         DeleteAlias(h.Ctx, 1, MakeChannelId(1, 2));
     }},
    {"sets",
     [](DemoHistory& h) {
         ToggleChannelSet(h.Ctx, 3, 4);
         SetChannelSetTitle(h.Ctx, 2, "Brass");
         SetChannelSetColour(h.Ctx, 2, 0x00FF00);
     }},
    {"control group title rippling", [](DemoHistory& h) { ASSERT_GE(SetControlGroupTitle(h.Ctx, 2, 1, "Band"), 2); }},
    {"control group cleared", [](DemoHistory& h) { ASSERT_GE(ClearControlGroup(h.Ctx, 2, 1), 2); }},
    {"channel assigned", [](DemoHistory& h) { AssignChannel(h.Ctx, 3, 2, 1, false, NoAlias, 7); }},
};

} // namespace k7::test
