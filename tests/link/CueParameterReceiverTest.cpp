// Cue parameters and timecode as a console sends them: each parameter reaches
// the store and the right windows and is never sent back; damaged messages and
// cues that do not exist change nothing and are logged; the first console to
// send timecode holds the clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "edit/CueEdits.h"
#include "edit/EditFixture.h"
#include "link/ClockRecorder.h"
#include "link/CueParameterReceiver.h"
#include "session/ShowBuilder.h"

namespace k7::test {
namespace {

using Calls = std::vector<std::string>;

// Builds a six-byte parameter payload: the cue index as 16 bits at message offset 8, then the
// value as 32 bits at offset 10. Code 253 is the only code the receiver takes; the test with code
// 3400 below is refused and logged.
NetMessage ValueMessage(int param, int cue, int32_t value)
{
    NetMessage m = MakeMessage(TypeCueParameter, 6);
    m.SetParam(static_cast<int16_t>(param));
    m.SetCode(253);
    PutMessageU16(m, 8, static_cast<uint16_t>(cue));
    PutMessageU32(m, 10, static_cast<uint32_t>(value));
    return m;
}

// A text parameter as the editors send it: the text, its NUL and a spare byte.
NetMessage TextMessage(int param, int cue, const std::string& text)
{
    // Two bytes for the cue index, then the text, then two more bytes for its NUL and the spare
    // byte.
    NetMessage m = MakeMessage(TypeCueParameter, 2 + static_cast<int>(text.size()) + 2);
    m.SetParam(static_cast<int16_t>(param));
    m.SetCode(253);
    PutMessageU16(m, 8, static_cast<uint16_t>(cue));
    PutMessageText(m, 10, text);
    return m;
}

// A message whose payload is exactly these bytes.
NetMessage RawMessage(int param, std::vector<uint8_t> payload, int code = 253)
{
    // The payload holds only what is given, so short or damaged messages can be built; the cue
    // index is the first two bytes, low byte first.
    NetMessage m = MakeMessage(TypeCueParameter, static_cast<int>(payload.size()));
    m.SetParam(static_cast<int16_t>(param));
    m.SetCode(static_cast<uint16_t>(code));
    std::copy(payload.begin(), payload.end(), m.Payload().begin());
    return m;
}

// Id 128 is the one the receiver follows; IgnoredWithoutLayoutMirroringOrAWellFormedMessage sends
// 127, and that is ignored.
NetMessage TimecodeMessage(Timecode t, uint8_t rateCode, int32_t id = 128)
{
    NetMessage m = MakeMessage(TypeTimecode, 5);
    m.SetId(id);
    PutMessageU32(m, 8, static_cast<uint32_t>(t));
    m.Payload()[4] = rateCode;
    return m;
}

constexpr int Console = 2;       // the sending connection
constexpr int SecondConsole = 5; // another one

// Four cues 1.00 .. 4.00 in a show with inputs 1..10 and one input of the
// second kind, at 30 frames per second; the editor mirrors, so that anything
// sent back would show.
struct ReceiverFixture : EditFixture {
    ClockRecorder ClockViews;
    CueClock Clock;

    // The cue numbers 100 to 400 are shown as 1.00 to 4.00, and the cues are named Cue0 to Cue3.
    ReceiverFixture() : EditFixture({100, 200, 300, 400})
    {
        // Inputs 1 to 10 are kind-1 channels; a single kind-2 channel is added beside them, for
        // the input-scope bits.
        for (int n = 1; n <= 10; ++n) AddChannel(TheShow, 1, static_cast<uint8_t>(n), "In" + std::to_string(n), 1);
        AddChannel(TheShow, 2, 1, "Stereo1", 1);
        // With a console layout set, a timecode message that carries another rate code changes the
        // show's frame rate.
        TheShow.Console.SetFrameRateCode(3);
        // With mirroring on, anything the receiver sent back to a console would appear in
        // Link.Sent.
        Link.MirroringOn = true;
    }

    void Receive(const NetMessage& m, int connection = Console)
    {
        ReceiveCueParameter(Ctx, ClockViews, Clock, connection, m);
    }
    void SendTimecode(Timecode t, uint8_t rateCode, int connection = Console)
    {
        ReceiveTimecode(Ctx, ClockViews, Clock, connection, TimecodeMessage(t, rateCode));
    }
};

TEST(ReceiveCueParameter, ValueParametersChangeTheCueAndRefreshItsWindows)
{
    struct Case {
        int Param;
        int Cue;
        int32_t Value;
        std::function<void(ReceiverFixture&)> Check;
        Calls Expected;
        // Only the cue store's own options leave the show unmodified.
        bool Modified = true; // false: the cue store's options are no show data
    };
    const ChannelId in9 = MakeChannelId(1, 9), stereo1 = MakeChannelId(2, 1);
    const Case cases[] = {
        {84,
         0,
         2,
         [](auto& f) {
             // Parameter 84 moves cue 0 to position 2, and the other cues close up around it.
             EXPECT_EQ(f.Names(), (std::vector<std::string>{"Cue1", "Cue2", "Cue0", "Cue3"}));
         },
         {"RefreshOthers(none,0)"}},
        {152, 1, 150, [](auto& f) { EXPECT_EQ(f.Cue(1).Timing.Number, 150); }, {"RepaintColumnAll(0)"}},
        {162, 2, 255, [](auto& f) { EXPECT_TRUE(f.Cue(2).Relative()); }, {"RepaintColumnAll(0)"}},
        {120, 1, 255, [](auto& f) { EXPECT_EQ(f.Cue(1).RelayOn, 1u); }, {"RefreshOthers(none,2)"}},
        {151, 1, 1, [](auto& f) { EXPECT_EQ(f.Cue(1).RelayOn, 0x80000000u); }, {"RefreshOthers(none,2)"}},
        {245, 3, 255, [](auto& f) { EXPECT_EQ(f.Cue(3).Flags, CueFlagConsole12); }, {"RefreshOthers(none,4)"}},
        {213, 0, 255, [](auto& f) { EXPECT_TRUE(f.Cue(0).ScopeItem(5, 175)); }, {"RefreshOthers(none,1)"}},
        {158, 0, 9, [](auto& f) { EXPECT_TRUE(f.TheShow.Snapshots.FurtherOption1); }, {"RefreshOthers(none,1)"}, false},
        {185,
         2,
         255,
         [](auto& f) { EXPECT_TRUE(f.TheShow.Snapshots.LiveUpdateRelative); },
         {"RefreshOthers(none,3)"},
         false},
        {248, 0, 255, [](auto& f) { EXPECT_TRUE(f.Cue(0).InputBit(159)); }, {"RefreshOthers(none,1)"}},
        {249, 0, 255, [](auto& f) { EXPECT_EQ(f.Cue(0).InvertInputScope, 1); }, {"RefreshOthers(none,1)"}},
        // The crossfade takes the low 16 bits.
        {180, 1, 0x10000 + 75, [](auto& f) { EXPECT_EQ(f.Cue(1).Crossfade, 75); }, {"RefreshCueListRow(2)"}},
        {170, 1, 255, [](auto& f) { EXPECT_EQ(f.Cue(1).Timing.UseStepTime, 1); }, {"RefreshCueListRow(2)"}},
        {171, 1, 600, [](auto& f) { EXPECT_EQ(f.Cue(1).Timing.StepDuration, 600); }, {"RefreshCueListRow(2)"}},
        {173,
         2,
         255,
         [](auto& f) { EXPECT_EQ(f.Cue(2).Timing.MachineControl, McPlayFrom); },
         {"RefreshMachineControlRow(3)", "RefreshCueListRow(3)"}},
        {176,
         2,
         1,
         [](auto& f) { EXPECT_EQ(f.Cue(2).Timing.MachineControl, McPlayTo); },
         {"RefreshMachineControlRow(3)", "RefreshCueListRow(3)"}},
        {167,
         2,
         255,
         [](auto& f) { EXPECT_EQ(f.Cue(2).Timing.MachineControl, McLocateTo); },
         {"RefreshMachineControlRow(3)", "RefreshCueListRow(3)"}},
        {174, 3, 1200, [](auto& f) { EXPECT_EQ(f.Cue(3).Timing.PlayFrom, 1200); }, {"RefreshMachineControlRow(4)"}},
        {177, 3, 1440, [](auto& f) { EXPECT_EQ(f.Cue(3).Timing.PlayTo, 1440); }, {"RefreshMachineControlRow(4)"}},
        {168, 3, 600, [](auto& f) { EXPECT_EQ(f.Cue(3).Timing.LocateTo, 600); }, {"RefreshMachineControlRow(4)"}},
        // One input channel into or out of the input scope, by ChannelId.
        {247, 1, 32768 + in9, [](auto& f) { EXPECT_TRUE(f.Cue(1).InputBit(8)); }, {"RefreshOthers(none,2)"}},
        {247, 1, 32768 + stereo1, [](auto& f) { EXPECT_TRUE(f.Cue(1).InputBit(80)); }, {"RefreshOthers(none,2)"}},
    };
    // A new fixture for each case keeps one parameter's change from leaking into the next.
    for (const Case& c : cases) {
        ReceiverFixture f;
        f.Receive(ValueMessage(c.Param, c.Cue, c.Value));
        SCOPED_TRACE("parameter " + std::to_string(c.Param));
        c.Check(f);
        // Each parameter refreshes only the windows that show it, and RefreshOthers gets the grid
        // row, which is the cue index + 1 (0 after a move).
        EXPECT_EQ(f.Views.Calls, c.Expected);
        EXPECT_EQ(f.Views.Modified, c.Modified);
        // A change that came from a console is never echoed back to it, and a valid message is not
        // logged.
        EXPECT_TRUE(f.Link.Sent.empty());
        EXPECT_TRUE(f.Link.Logged.empty());
    }
}

TEST(ReceiveCueParameter, InputChannelOutOfScopeAndUnknownChannels)
{
    ReceiverFixture f;
    const ChannelId in9 = MakeChannelId(1, 9);
    f.Cue(1).SetInputBit(8, true);
    // 32768 added to the ChannelId puts the input into the scope; the bare ChannelId, as here,
    // takes it out.
    f.Receive(ValueMessage(247, 1, in9)); // below 32768: out
    EXPECT_FALSE(f.Cue(1).InputBit(8));
    // Channels that are not there, or are no inputs, change nothing.
    for (ChannelId id : {MakeChannelId(1, 11), MakeChannelId(3, 1), MakeChannelId(2, 2)}) {
        f.Receive(ValueMessage(247, 1, 32768 + id));
        EXPECT_EQ(f.Cue(1).InputScope, (std::array<uint8_t, 32>{})) << id;
    }
    // Each refused channel is logged once.
    EXPECT_EQ(f.Link.Logged.size(), 3u);
}

TEST(ReceiveCueParameter, TextsRenameAndAnnotateUpToTheEndOfThePayload)
{
    ReceiverFixture f;
    AddMidiEntry(f.TheShow, 1, {0x90, 1, 2});
    // Renaming a cue also renames the MIDI entry added for it.
    f.Receive(TextMessage(86, 1, "Overture"));
    EXPECT_EQ(f.Cue(1).Name, "Overture");
    EXPECT_EQ(f.Cue(1).Midi->Name, "Overture");
    // The carriage return is kept within the notes.
    f.Receive(TextMessage(157, 1, "Lights down\rthen go"));
    EXPECT_EQ(f.Cue(1).Notes, "Lights down\rthen go");
    EXPECT_EQ(f.Views.Calls, (Calls{"RefreshOthers(none,2)", "CueChanged(1)"}));

    // A text without its terminator ends with the payload.
    f.Receive(RawMessage(86, {2, 0, 'A', 'c', 't'}));
    EXPECT_EQ(f.Cue(2).Name, "Act");
    // An empty text leaves the cue without a name.
    f.Receive(TextMessage(86, 1, ""));
    EXPECT_EQ(f.Cue(1).Name, "");
    EXPECT_TRUE(f.Link.Sent.empty());
    EXPECT_TRUE(f.Link.Logged.empty());
}

TEST(ReceiveCueParameter, InsertAndDeleteRebuildEveryGrid)
{
    ReceiverFixture f;
    // Parameter 81 inserts an unnamed cue after the given cue; the new cue gets 250, between its
    // neighbours' 200 and 300.
    f.Receive(ValueMessage(81, 1, 0));
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"Cue0", "Cue1", "", "Cue2", "Cue3"}));
    EXPECT_EQ(f.Cue(2).Timing.Number, 250);
    // After the last cue.
    f.Receive(ValueMessage(81, 4, 0));
    EXPECT_EQ(f.TheShow.Snapshots.Count(), 6);

    f.Receive(ValueMessage(89, 2, 0));
    // The first delete takes out the unnamed cue at index 2; the second takes out Cue0.
    f.Receive(ValueMessage(89, 0, 0)); // the console may delete its first cue
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"Cue1", "Cue2", "Cue3", ""}));
    // Each insert or delete rebuilds all grids: row 0 stands for all rows.
    EXPECT_EQ(f.Views.Calls, Calls(4, "RefreshOthers(none,0)"));
    EXPECT_TRUE(f.Link.Sent.empty());
}

TEST(ReceiveCueParameter, InsertIntoAnEmptyListOnlyAtTheStart)
{
    EditFixture none({});
    ClockRecorder clockViews;
    CueClock clock;
    // With no cues, only index 0 is accepted; index 1 is refused.
    ReceiveCueParameter(none.Ctx, clockViews, clock, Console, ValueMessage(81, 1, 0));
    EXPECT_EQ(none.TheShow.Snapshots.Count(), 0);
    ReceiveCueParameter(none.Ctx, clockViews, clock, Console, ValueMessage(81, 0, 0));
    EXPECT_EQ(none.TheShow.Snapshots.Count(), 1);

    EditFixture three({100, 200, 300});
    // Index 3 is past the last of three cues, so nothing is inserted and the refusal is logged
    // once.
    ReceiveCueParameter(three.Ctx, clockViews, clock, Console, ValueMessage(81, 3, 0));
    EXPECT_EQ(three.TheShow.Snapshots.Count(), 3);
    EXPECT_EQ(three.Link.Logged.size(), 1u);
}

TEST(ReceiveCueParameter, DeleteReleasesAMIDIEntryNoOtherCueUses)
{
    ReceiverFixture f;
    AddMidiEntry(f.TheShow, 1, {0x90, 1, 2});
    // Cue 2's entry is also given to cue 3, so it is shared.
    MIDIEntry& shared = AddMidiEntry(f.TheShow, 2, {0xC0, 5});
    f.Cue(3).Midi = &shared;
    // Deleting cue 1 frees its own MIDI entry, which no other cue uses.
    f.Receive(ValueMessage(89, 1, 0));
    EXPECT_EQ(f.TheShow.MIDIList.Count(), 1);
    // Cue 3 still points at the shared entry, so the list keeps it.
    f.Receive(ValueMessage(89, 1, 0)); // was cue 2: cue 3 keeps the entry
    EXPECT_EQ(f.TheShow.MIDIList.Count(), 1);
    EXPECT_EQ(f.Cue(1).Midi, &shared);
    // The console deletes its own entry: nothing goes back.
    EXPECT_TRUE(f.Link.Sent.empty());
}

TEST(ReceiveCueParameter, DamagedMessagesAndMissingCuesChangeNothing)
{
    struct Case {
        const char* What;
        NetMessage Message;
    };
    // Each case is refused: a cue past the last of four, index 65535, a move outside positions 0
    // to 3, a payload too short for its value, cue index or text terminator, an unknown or
    // negative parameter, or a code other than 253.
    const Case cases[] = {
        {"cue after the last", ValueMessage(300, 4, 1)},
        {"cue index 65535", ValueMessage(89, 0xFFFF, 0)},
        {"rename of a missing cue", TextMessage(86, 4, "X")},
        {"move to a missing position", ValueMessage(84, 1, 4)},
        {"move to a negative position", ValueMessage(84, 1, -1)},
        {"value cut short", RawMessage(152, {1, 0, 0x10, 0x27})},
        {"no value", RawMessage(300, {1, 0})},
        {"half a cue index", RawMessage(300, {1})},
        {"no payload", RawMessage(89, {})},
        {"text without even its terminator", RawMessage(86, {1, 0})},
        {"unknown parameter", ValueMessage(999, 1, 1)},
        {"negative parameter", ValueMessage(-156, 1, 1)},
        {"another code", RawMessage(86, {1, 0, 'X', 0}, 3400)},
    };
    for (const Case& c : cases) {
        ReceiverFixture f;
        f.Receive(c.Message);
        // Names, numbers and the current cue are all checked, so a refused message must change
        // none of them.
        EXPECT_EQ(f.Names(), (std::vector<std::string>{"Cue0", "Cue1", "Cue2", "Cue3"})) << c.What;
        EXPECT_EQ(f.Numbers(), (std::vector<int32_t>{100, 200, 300, 400})) << c.What;
        EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 0) << c.What;
        EXPECT_TRUE(f.Views.Calls.empty()) << c.What;
        EXPECT_TRUE(f.Link.Sent.empty()) << c.What;
        // Each refused message is logged exactly once.
        EXPECT_EQ(f.Link.Logged.size(), 1u) << c.What;
    }
}

TEST(ReceiveCueParameter, ColoursAreLeftAloneQuietly)
{
    ReceiverFixture f;
    // Parameters 154 and 155 carry a colour, which is ignored with no change, no refresh and no
    // log entry.
    for (int param : {154, 155}) f.Receive(ValueMessage(param, 1, 0x0000FF));
    EXPECT_EQ(f.Cue(1).Timing.TextColour, 0u);
    EXPECT_TRUE(f.Views.Calls.empty());
    EXPECT_TRUE(f.Link.Logged.empty());
}

TEST(ReceiveCueParameter, FireAndLiveUpdateFireWithoutSendingAnything)
{
    ReceiverFixture f;
    f.TheShow.Snapshots.CurrentCue = 2;
    // The cue is not the current one, so it is fired first and then live update is switched on;
    // the changed current cue marks the show modified.
    f.Receive(ValueMessage(156, 3, 255)); // another cue: fired first
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 3);
    EXPECT_TRUE(f.TheShow.Snapshots.LiveUpdate);
    EXPECT_TRUE(f.Views.Modified); // the current cue is kept in the file
    f.Views.Calls.clear();
    f.Views.Modified = false;
    // The cue is already current, so only the live update state changes; that state is not saved,
    // so the show stays unmodified.
    f.Receive(ValueMessage(156, 3, 0)); // the current cue: only the state, which is no show data
    EXPECT_FALSE(f.TheShow.Snapshots.LiveUpdate);
    EXPECT_EQ(f.Views.Calls, (Calls{"LiveUpdateChanged(off)", "RefreshOthers(none,4)"}));
    EXPECT_FALSE(f.Views.Modified);

    f.Views.Calls.clear();
    // Parameter 300 fires cue 1: the old row 4 and the new row 2 are repainted, row 2 is centred,
    // and the notes window shows cue 1.
    f.Receive(ValueMessage(300, 1, 1));
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 1);
    EXPECT_EQ(f.Views.Calls, (Calls{"RepaintRowAll(4)", "RepaintRowAll(2)", "CentreRowAll(2)", "ShowCueInNotes(1)"}));
    EXPECT_TRUE(f.Link.Sent.empty());
}

TEST(ReceiveCueParameter, FireStartsStopsAndLocatesTheConsolesClock)
{
    // At 30 frames per second a second is 120 quarter-frames.
    struct Case {
        const char* What;
        uint8_t Flags;
        Timecode Shown; // after the fire
        int32_t Rate;
        Timecode StopAt, LocateAfterStop;
        Timecode AfterStop; // after the console's timecode passed 12 s
    };
    // The fire sets Play From at once, and a rate of 4 quarter-frames per tick means the clock
    // runs. Play To sets StopAt, and Locate To together with Play To sets LocateAfterStop. Locate
    // To alone jumps at once, and the clock stands. Once the console passes 1440 the stop is used
    // up; only the locate case jumps back to 600, and the others follow the console to 1444.
    const Case cases[] = {
        {"play from", McPlayFrom, 1200, 4, -1, -1, 1444},
        {"play from and to", McPlayFrom | McPlayTo, 1200, 4, 1440, -1, 1444},
        {"play from, to and locate", McPlayFrom | McPlayTo | McLocateTo, 1200, 4, 1440, 600, 600},
        {"locate alone", McLocateTo, 600, 0, -1, -1, 1444},
    };
    for (const Case& c : cases) {
        ReceiverFixture f;
        f.TheShow.ShownTimecode = 120;
        CueTiming& t = f.Cue(2).Timing;
        t.MachineControl = c.Flags;
        t.PlayFrom = 1200;
        t.PlayTo = 1440;
        t.LocateTo = 600;
        // Parameter 300 with value 1 fires cue index 2.
        f.Receive(ValueMessage(300, 2, 1));
        EXPECT_EQ(f.TheShow.ShownTimecode, c.Shown) << c.What;
        EXPECT_EQ(f.TheShow.TransportRate, c.Rate) << c.What;
        EXPECT_EQ(f.TheShow.Snapshots.StopAt, c.StopAt) << c.What;
        EXPECT_EQ(f.TheShow.Snapshots.LocateAfterStop, c.LocateAfterStop) << c.What;
        // The console's clock runs past the Play To point.
        f.SendTimecode(1444, 3);
        EXPECT_EQ(f.TheShow.ShownTimecode, c.AfterStop) << c.What;
        EXPECT_EQ(f.TheShow.Snapshots.StopAt, -1) << c.What;
        EXPECT_TRUE(f.Link.Sent.empty()) << c.What;
    }
}

TEST(ReceiveCueParameter, RequestsAreAnsweredToTheSenderWithTheCueOrItsBase)
{
    ReceiverFixture f;
    SetRelative(f.TheShow, 2, true);
    SetRelative(f.TheShow, 3, true);
    f.Receive(ValueMessage(160, 3, 0));
    f.Receive(ValueMessage(165, 2, 0), SecondConsole);
    // Parameter 161 answers with a cue's base: cue 3 and cue 2 are relative, so the walk back
    // stops at cue 1.
    f.Receive(ValueMessage(161, 3, 0)); // cues 3 and 2 are relative: cue 1
    f.Receive(ValueMessage(161, 0, 0));
    auto answer = [](int connection, int cue) {
        return SentMessage{SentMessage::Kind::CueRequestAnswer, connection, 0, cue, 0, {}};
    };
    // Each answer goes only to the connection that asked, in the order the requests arrived.
    EXPECT_EQ(f.Link.Sent, (std::vector<SentMessage>{answer(Console, 3), answer(SecondConsole, 2), answer(Console, 1),
                                                     answer(Console, 0)}));

    // The answer message is 12 bytes, with the connection in its link field and the cue index as
    // 16 bits at offset 8.
    const NetMessage m = CueRequestAnswer(4, 3);
    EXPECT_EQ(m.Length(), 12);
    EXPECT_EQ(m.Type(), TypeCueChannelData);
    EXPECT_EQ(m.Id(), 1);
    EXPECT_EQ(m.Link(), 4);
    EXPECT_EQ(m.U16(8), 3);
}

TEST(ReceiveCueParameter, StepFollowRunsOnlyForACueWithStepTimeAndNeverFiresWhileMirroring)
{
    ReceiverFixture f;
    f.TheShow.TickClock = 40;
    f.Cue(1).Timing.UseStepTime = 1;
    f.Cue(1).Timing.StepDuration = 8;
    f.Cue(2).Timing.StepDuration = 8; // step time off
    // Cue 2 has a step duration but step time off, so nothing becomes due.
    f.Receive(ValueMessage(183, 2, 255));
    EXPECT_EQ(f.TheShow.Snapshots.FollowDue, -1);
    f.Receive(ValueMessage(183, 1, 255));
    // Due at the tick clock plus the step: 40 + 8 = 48. Cue 1's step bar, row 2, is redrawn.
    EXPECT_EQ(f.TheShow.Snapshots.FollowDue, 48);
    EXPECT_EQ(f.ClockViews.StepBarRows, (std::vector<int>{2}));
    // A value of 0 stops the follow.
    f.Receive(ValueMessage(183, 1, 0));
    EXPECT_EQ(f.TheShow.Snapshots.FollowDue, -1);

    f.TheShow.Snapshots.CurrentCue = 1;
    f.Receive(ValueMessage(183, 1, 255));
    // Four console messages move the tick clock 4 each, from 40 to 56, past 48; while mirroring
    // the follow is dropped and nothing fires.
    for (int i = 1; i <= 4; ++i) f.SendTimecode(4 * i, 3);
    EXPECT_EQ(f.TheShow.Snapshots.FollowDue, -1);
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 1);
}

TEST(ReceiveTimecode, FirstConsoleHoldsTheClockAndASecondIsIgnoredWhole)
{
    ReceiverFixture f;
    f.SendTimecode(400, 3);
    // The second console's message is ignored whole, so its rate code 2 does not change the 30
    // fps.
    f.SendTimecode(9000, 2, SecondConsole); // neither its time nor its frame rate
    EXPECT_EQ(f.TheShow.ShownTimecode, 400);
    EXPECT_EQ(f.TheShow.FramesPerSecond, 30);
    EXPECT_EQ(f.Clock.TimecodeSource, Console);
    f.SendTimecode(404, 3);
    EXPECT_EQ(f.TheShow.ShownTimecode, 404);
    // Two messages came from the clock's holder, at 4 each, so the tick clock is 8.
    EXPECT_EQ(f.TheShow.TickClock, 8);

    ReleaseTimecodeSource(f.Clock, Console);
    // Once the first console releases the clock, the next console to send takes it.
    f.SendTimecode(9000, 3, SecondConsole);
    EXPECT_EQ(f.TheShow.ShownTimecode, 9000);
    EXPECT_EQ(f.Clock.TimecodeSource, SecondConsole);
    // Timecode is never logged.
    EXPECT_TRUE(f.Link.Logged.empty());
}

TEST(ReceiveTimecode, NewFrameRateResetsTheClockAndRebuildsTheTimeGrids)
{
    ReceiverFixture f;
    f.TheShow.ShownTimecode = 480;
    // The first change of rate code sets 25 fps and resets the clock. Moving back to 480 counts as
    // one change to the display, and both time grids are rebuilt whole (row 0).
    f.SendTimecode(480, 2);
    EXPECT_EQ(f.TheShow.FramesPerSecond, 25);
    EXPECT_EQ(f.TheShow.Console.FrameRateCode(), 2);
    EXPECT_EQ(f.TheShow.ShownTimecode, 480);
    EXPECT_EQ(f.ClockViews.TimecodeChanges, 1); // reset to 0, then moved to 480
    EXPECT_EQ(f.Views.Calls, (Calls{"RefreshCueListRow(0)", "RefreshMachineControlRow(0)"}));

    // The same rate, or codes outside 1..6, change nothing.
    f.Views.Calls.clear();
    // Code 2 is the rate already in use, and 0, 7 and 255 lie outside 1 to 6, so none of them
    // changes the frame rate or rebuilds a grid.
    for (uint8_t code : {2, 0, 7, 255}) f.SendTimecode(484, code);
    EXPECT_EQ(f.TheShow.FramesPerSecond, 25);
    EXPECT_TRUE(f.Views.Calls.empty());
    // Code 1 gives 24 fps.
    f.SendTimecode(488, 1);
    EXPECT_EQ(f.TheShow.FramesPerSecond, 24);
}

TEST(ReceiveTimecode, IgnoredWithoutLayoutMirroringOrAWellFormedMessage)
{
    ReceiverFixture f;
    const auto receive = [&f](const NetMessage& m) { ReceiveTimecode(f.Ctx, f.ClockViews, f.Clock, Console, m); };
    // Three messages are each ignored: one with another id, one with a four-byte payload that has
    // no frame-rate code, and one sent with mirroring off.
    receive(TimecodeMessage(400, 2, 127)); // another id
    NetMessage cut = MakeMessage(TypeTimecode, 4);
    cut.SetId(128);
    PutMessageU32(cut, 8, 400);
    receive(cut); // no frame-rate code
    f.Link.MirroringOn = false;
    receive(TimecodeMessage(400, 2));
    EXPECT_EQ(f.TheShow.ShownTimecode, 0);
    EXPECT_EQ(f.TheShow.FramesPerSecond, 30);
    // The clock stays with the local transport because no message was taken.
    EXPECT_EQ(f.Clock.TimecodeSource, LocalTimecodeSource);

    // Without a console layout the frame rate stays; the time is followed.
    EditFixture bare({100});
    bare.Link.MirroringOn = true;
    ReceiveTimecode(bare.Ctx, f.ClockViews, f.Clock, Console, TimecodeMessage(400, 2));
    EXPECT_EQ(bare.TheShow.FramesPerSecond, 30);
    EXPECT_EQ(bare.TheShow.ShownTimecode, 400);
    EXPECT_TRUE(f.Link.Logged.empty());
}

} // namespace
} // namespace k7::test
