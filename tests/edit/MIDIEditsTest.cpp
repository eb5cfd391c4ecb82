/*
 * Tests the MIDI bytes stored in a cue's entry: how they are decoded into events, named, checked
 * and stepped, and the edits that insert, delete or change an event, set a channel's program
 * change, and rename channels. Each edit test builds an EditFixture, gives a cue an entry through
 * GiveEntry and turns mirroring on. It then checks the resulting bytes, the header's ValueCount,
 * the messages on the link and the view calls. Events are addressed by the byte offset that
 * MidiEvents reports, which is the offset of the letter when one is stored.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EditFixture.h"
#include "edit/CueParameters.h"
#include "edit/MIDIEdits.h"

using namespace k7;
using namespace k7::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Gives cue `cue` an entry holding exactly `data`; returns its index.
int GiveEntry(EditFixture& f, int cue, Bytes data)
{
    // NewEntry makes a one-event entry, which is then replaced wholesale so that each test
    // controls every byte.
    const int index = NewEntry(f.TheShow, cue, 'A', 0xB0);
    GetEntry(f.TheShow, index)->Data = std::move(data);
    // ValueCount is kept equal to the byte count, because the edit tests later expect the edits
    // themselves to keep it so.
    GetEntry(f.TheShow, index)->Header.ValueCount = static_cast<uint16_t>(GetEntry(f.TheShow, index)->Data.size());
    return index;
}

// Returns an empty vector once the cue has lost its entry, so that deletion can be checked with
// the same comparison.
Bytes DataOf(EditFixture& f, int cue) { return f.Cue(cue).Midi ? f.Cue(cue).Midi->Data : Bytes{}; }

// n is the channel-name index passed to the rename or base edit.
SentMessage ChannelName(int n) { return {SentMessage::Kind::MIDIChannelName, 3402, 0, n, 0, {}}; }

TEST(MidiEvents, ShowsTheFourKindsAndSkipsEverythingElse)
{
    // Each expected event is flattened to a tuple; the letter is 0 when none is stored, and d2 is
    // 0 for a program change, which has one data byte.
    struct Case {
        const char* What;
        Bytes Data;
        std::vector<std::tuple<int, uint8_t, uint8_t, uint8_t, uint8_t>> Events; // offset, letter, status, d1, d2
    };
    // Offsets count from the letter. In the first case, 'A',0xC0,0x05 take three bytes, so the 'B'
    // event starts at 3 and the letterless 0xB2 at 7. In the second case, 'T' through 0xF7 and the
    // pitch bend E0 00 40 fill bytes 0 to 7, so the note off is at 8.
    const Case cases[] = {
        {"letters and a letterless event",
         {'A', 0xC0, 0x05, 'B', 0x91, 0x3C, 0x7F, 0xB2, 0x07, 0x64},
         {{0, 'A', 0xC0, 5, 0}, {3, 'B', 0x91, 0x3C, 0x7F}, {7, 0, 0xB2, 7, 0x64}}},
        {"system exclusive and pitch bend are skipped",
         {'T', 0xF0, 0x43, 0x10, 0xF7, 0xE0, 0x00, 0x40, 'A', 0x80, 1, 2},
         {{8, 'A', 0x80, 1, 2}}},
        {"an event cut short by the end is not shown", {'A', 0xC1, 3, 'B', 0x90, 0x3C}, {{0, 'A', 0xC1, 3, 0}}},
        {"a letter at the end", {'A'}, {}},
        {"another port letter is kept as stored", {'C', 0x95, 1, 2}, {{0, 'C', 0x95, 1, 2}}},
    };
    for (const Case& c : cases) {
        std::vector<std::tuple<int, uint8_t, uint8_t, uint8_t, uint8_t>> got;
        // Flattening lets one EXPECT_EQ compare the whole list and tag a failure with the case's
        // name.
        for (const MIDIEvent& e : MidiEvents(c.Data)) got.emplace_back(e.Offset, e.Letter, e.Status, e.Data1, e.Data2);
        EXPECT_EQ(got, c.Events) << c.What;
    }
    // A letterless event reads as port T, which is port number 2 (A and B are 0 and 1, as the step
    // tests show). The channel is the status byte's low nibble plus one: 0xB2 gives 3.
    const MIDIEvent letterless = MidiEvents(Bytes{0xB2, 7, 0x64})[0];
    EXPECT_EQ(letterless.PortLetter(), 'T');
    EXPECT_EQ(letterless.Port(), 2);
    EXPECT_EQ(letterless.Channel(), 3);
    EXPECT_EQ(MidiChannelIndex(Bytes{0xB2, 7, 0x64}), MidiChannelEntry(2, 3));
}

TEST(MidiEvents, CommandTextsBothWays)
{
    // Only the high nibble is looked at: 0x8F is a note off on channel 16, and pitch bend (0xE0)
    // has no text.
    EXPECT_EQ(MidiCommandText(0x8F), "Note off");
    EXPECT_EQ(MidiCommandText(0x90), "Note on");
    EXPECT_EQ(MidiCommandText(0xB3), "Controller Change");
    EXPECT_EQ(MidiCommandText(0xC0), "Program Change");
    EXPECT_EQ(MidiCommandText(0xE0), "");
    // Case and spacing don't matter, abbreviations and trailing words are accepted, and a prefix
    // that fits more than one kind ("c", "note") or an empty string gives nullopt.
    const std::pair<const char*, std::optional<uint8_t>> typed[] = {
        {"Note On", MidiNoteOn},
        {"N OFF", MidiNoteOff},
        {"note off", MidiNoteOff},
        {"cc", MidiController},
        {"Controller", MidiController},
        {"controllers 7", MidiController},
        {"PC", MidiProgramChange},
        {"Program Change", MidiProgramChange},
        {"c", std::nullopt},
        {"note", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, kind] : typed) EXPECT_EQ(MidiKindFromText(text), kind) << text;
}

TEST(MidiEvents, BytesThatAreNotValidMidiAreNamed)
{
    // An empty string means the bytes are a valid event, with or without a letter.
    EXPECT_EQ(MidiEventProblem(Bytes{'A', 0x90, 0x3C, 0x7F}), "");
    EXPECT_EQ(MidiEventProblem(Bytes{0xC0, 0x05}), "");
    // A data byte with the top bit set is named by its decimal value, here 0x80 = 128.
    EXPECT_EQ(MidiEventProblem(Bytes{'A', 0x90, 0x80, 0x7F}),
              "128 is not a valid MIDI data value: MIDI data runs from 0 to 127");
    EXPECT_EQ(MidiEventProblem(Bytes{'B', 0xB0, 0x07}), "Controller Change needs two data bytes");
    EXPECT_EQ(MidiEventProblem(Bytes{0xC0}), "Program Change needs one data byte");
    EXPECT_EQ(MidiEventProblem(Bytes{'A'}), "The MIDI event has no status byte");
    // 0x3C after the letter has its top bit clear, so no status byte follows the letter.
    EXPECT_EQ(MidiEventProblem(Bytes{'A', 0x3C, 0x7F}), "The MIDI event is not a note, controller or program change");
    EXPECT_EQ(MidiEventProblem(Bytes{0xC0, 1, 2}), "The MIDI event has more bytes than Program Change takes");
}

TEST(MidiEvents, StepsWrapAround)
{
    // cc is port A, channel 1, data 0 and 127; pc is port B, channel 16; noteOff is port T,
    // channel 1.
    const MIDIEvent cc = MidiEvents(Bytes{'A', 0xB0, 0, 127})[0];
    const MIDIEvent pc = MidiEvents(Bytes{'B', 0xCF, 5})[0];
    const MIDIEvent noteOff = MidiEvents(Bytes{0x80, 1, 2})[0]; // port T, no letter
    struct Case {
        MIDIEvent E;
        MIDIField Field;
        int Up, Down;
    };
    // Every field wraps. Port T up gives A, and A down gives T. Channel 16 up gives 1, and 1 down
    // gives 16. Commands cycle note off, note on, controller, program change, so program change up
    // gives note off. Data 127 up gives 0, and 0 down gives 127.
    const Case cases[] = {
        {cc, MIDIField::Port, 1, 2},
        {pc, MIDIField::Port, 2, 0},
        {noteOff, MIDIField::Port, 0, 1},
        {cc, MIDIField::Channel, 2, 16},
        {pc, MIDIField::Channel, 1, 15},
        {cc, MIDIField::Command, MidiProgramChange, MidiNoteOn},
        {pc, MIDIField::Command, MidiNoteOff, MidiController},
        {noteOff, MIDIField::Command, MidiNoteOn, MidiProgramChange},
        {cc, MIDIField::Data1, 1, 127},
        {cc, MIDIField::Data2, 0, 126},
    };
    for (const Case& c : cases) {
        // The field is printed as its number, since MIDIField is an enum class.
        EXPECT_EQ(MidiSteppedValue(c.E, c.Field, true), c.Up) << static_cast<int>(c.Field);
        EXPECT_EQ(MidiSteppedValue(c.E, c.Field, false), c.Down) << static_cast<int>(c.Field);
    }
}

TEST(MIDIEventInsert, CreatesTheEntryOfACueWithoutOne)
{
    // Cues are addressed by index 0 to 2; the views number rows from 1.
    EditFixture f({100, 200, 300});
    GiveEntry(f, 0, {'A', 0x90, 1, 2});
    f.Link.MirroringOn = true;
    // Offset -1 appends. In a cue without an entry, the event lands at offset 0, and that offset
    // is returned.
    EXPECT_EQ(MIDIEventInsert(f.Ctx, ViewRecorder::TestGrid(), 2, -1, 'A', 0xB0), 0);
    // A new controller gets two zero data bytes.
    EXPECT_EQ(DataOf(f, 2), (Bytes{'A', 0xB0, 0, 0}));
    EXPECT_TRUE(f.Cue(2).Flags & CueFlagMidi);
    // The new entry is index 1 in the list, because cue 0 already owns index 0. In every test, the
    // second value of message 243 is the entry index plus one, or 0 once the cue has no entry.
    EXPECT_THAT(f.Link.Sent, ElementsAre(MidiEntryMessage(201, 1), Value(243, 2, 2)));
    EXPECT_THAT(f.Views.Calls, ElementsAre("RefreshMIDIGrids(grid,3)", "RefreshCueListRow(3)"));
    EXPECT_TRUE(f.Views.Modified);
}

TEST(MIDIEventInsert, InsertsIntoAnEntryAndSendsItAtOnce)
{
    EditFixture f({100, 200});
    GiveEntry(f, 1, {'A', 0x90, 1, 2, 'B', 0x80, 3, 4});
    f.Link.MirroringOn = true;
    // Inserting at 4, where the 'B' event starts, pushes it back; the program change takes letter,
    // status and one zero data byte, so the size becomes 8 + 3 = 11.
    EXPECT_EQ(MIDIEventInsert(f.Ctx, nullptr, 1, 4, 'T', 0xC3), 4);
    EXPECT_EQ(DataOf(f, 1), (Bytes{'A', 0x90, 1, 2, 'T', 0xC3, 0, 'B', 0x80, 3, 4}));
    EXPECT_EQ(f.Cue(1).Midi->Header.ValueCount, 11);
    // Letter 0 stores no letter, so a note on adds four bytes (11 to 15), and the returned offset
    // is the old size.
    EXPECT_EQ(MIDIEventInsert(f.Ctx, nullptr, 1, -1, 0, 0x90), 11); // no letter: port T, at the end
    EXPECT_EQ(DataOf(f, 1).size(), 15u);
    // The entry already exists, so each insert sends only a changed-entry message and no 243.
    EXPECT_THAT(f.Link.Sent, ElementsAre(MidiEntryMessage(202, 0), MidiEntryMessage(202, 0)));

    f.Link.Sent.clear();
    // Neither refusal sends anything.
    EXPECT_EQ(MIDIEventInsert(f.Ctx, nullptr, 1, 0, 'A', 0xF0), -1); // not one of the four kinds
    EXPECT_EQ(MIDIEventInsert(f.Ctx, nullptr, 5, 0, 'A', 0x90), -1); // no such cue
    EXPECT_THAT(f.Link.Sent, IsEmpty());
}

TEST(MIDIEventDelete, DeletesOneEventOrTheWholeEntry)
{
    EditFixture f({100, 200});
    // 0xF8 is a lone byte that follows the note on.
    GiveEntry(f, 0, {'A', 0x90, 1, 2, 0xF8, 'B', 0xC0, 3});
    f.Link.MirroringOn = true;
    MIDIEventDelete(f.Ctx, ViewRecorder::TestGrid(), 0, 0); // the clock byte behind it goes too
    EXPECT_EQ(DataOf(f, 0), (Bytes{'B', 0xC0, 3}));
    EXPECT_THAT(f.Link.Sent, ElementsAre(MidiEntryMessage(202, 0)));

    f.Link.Sent.clear();
    f.Views.Calls.clear();
    // Deleting the only event left deletes the entry. The cue's Midi pointer and flag are cleared,
    // and the deleted-entry message 205 is followed by 243 with 0.
    MIDIEventDelete(f.Ctx, ViewRecorder::TestGrid(), 0, 0);
    EXPECT_EQ(f.TheShow.MIDIList.Count(), 0);
    EXPECT_EQ(f.Cue(0).Midi, nullptr);
    EXPECT_FALSE(f.Cue(0).Flags & CueFlagMidi);
    EXPECT_THAT(f.Link.Sent, ElementsAre(MidiEntryMessage(205, 0), Value(243, 0, 0)));
    EXPECT_THAT(f.Views.Calls, ElementsAre("RefreshMIDIGrids(grid,1)", "RefreshCueListRow(1)"));

    f.Link.Sent.clear();
    // Cue 0 no longer has an entry, and cue 1 never had one.
    MIDIEventDelete(f.Ctx, nullptr, 0, 0); // nothing left to delete
    MIDIEventDelete(f.Ctx, nullptr, 1, 0);
    EXPECT_THAT(f.Link.Sent, IsEmpty());
}

TEST(MIDIEventSet, ChangesOneFieldInPlace)
{
    struct Case {
        const char* What;
        Bytes Before;
        MIDIField Field;
        int Value;
        Bytes After;
    };
    // Port A on a letterless event inserts a letter, so the entry grows by one byte; port T on a
    // letterless event leaves it letterless. A command change keeps the channel nibble and resets
    // the data to zeros. Going to program change drops the second data byte (7,9 become 0).
    // Program change to note on also consumes the trailing 0xF8 (9,0xF8 become 0,0). A letterless
    // program change gains a 'T'.
    const Case cases[] = {
        {"port", {'A', 0x90, 1, 2}, MIDIField::Port, 1, {'B', 0x90, 1, 2}},
        {"port of an event without letter gets one",
         {0x90, 1, 2, 'A', 0xC0, 4},
         MIDIField::Port,
         0,
         {'A', 0x90, 1, 2, 'A', 0xC0, 4}},
        {"port T of an event without letter", {0x90, 1, 2}, MIDIField::Port, 2, {0x90, 1, 2}},
        {"channel", {'A', 0x93, 1, 2}, MIDIField::Channel, 16, {'A', 0x9F, 1, 2}},
        {"channel without letter", {0xB0, 1, 2}, MIDIField::Channel, 2, {0xB1, 1, 2}},
        {"note on to controller", {'B', 0x95, 1, 2}, MIDIField::Command, MidiController, {'B', 0xB5, 1, 2}},
        {"controller to program change",
         {'A', 0xB2, 7, 9, 'B', 0x80, 1, 1},
         MIDIField::Command,
         MidiProgramChange,
         {'A', 0xC2, 0, 'B', 0x80, 1, 1}},
        {"program change to note on",
         {'T', 0xC4, 9, 0xF8, 'A', 0xC0, 1},
         MIDIField::Command,
         MidiNoteOn,
         {'T', 0x94, 0, 0, 'A', 0xC0, 1}},
        {"program change without letter", {0xC1, 9}, MIDIField::Command, MidiNoteOff, {'T', 0x81, 0, 0}},
        {"data 1", {'A', 0x90, 1, 2}, MIDIField::Data1, 127, {'A', 0x90, 127, 2}},
        {"data 2", {'A', 0x90, 1, 2}, MIDIField::Data2, 0, {'A', 0x90, 1, 0}},
    };
    for (const Case& c : cases) {
        EditFixture f({100});
        GiveEntry(f, 0, c.Before);
        f.Link.MirroringOn = true;
        // Offset 0 is the first event in every case.
        EXPECT_TRUE(MIDIEventSet(f.Ctx, nullptr, 0, 0, c.Field, c.Value)) << c.What;
        EXPECT_EQ(DataOf(f, 0), c.After) << c.What;
        EXPECT_EQ(f.Cue(0).Midi->Header.ValueCount, c.After.size()) << c.What;
        EXPECT_THAT(f.Link.Sent, ElementsAre(MidiEntryMessage(202, 0))) << c.What;
        // "none" is the null grid, and 1 is cue 0's row.
        EXPECT_THAT(f.Views.Calls, ElementsAre("RefreshMIDIGrids(none,1)")) << c.What;
    }
}

TEST(MIDIEventSet, RefusesValuesThatAreNotMidi)
{
    struct Case {
        MIDIField Field;
        int Value;
        const char* Message;
    };
    // Ports run from 0 to 2, so 3 is out of range.
    const Case cases[] = {
        {MIDIField::Data1, 128, "128 is not a valid MIDI data value: MIDI data runs from 0 to 127"},
        {MIDIField::Data2, 256, "256 is not a valid MIDI data value: MIDI data runs from 0 to 127"},
        {MIDIField::Data1, -1, "-1 is not a valid MIDI data value: MIDI data runs from 0 to 127"},
        {MIDIField::Channel, 17, "17 is not a MIDI channel: channels run from 1 to 16"},
        {MIDIField::Channel, 0, "0 is not a MIDI channel: channels run from 1 to 16"},
        {MIDIField::Command, 0xE0, "The MIDI command is not a note, controller or program change"},
        {MIDIField::Port, 3, "A MIDI port is A, B or T"},
    };
    for (const Case& c : cases) {
        EditFixture f({100});
        GiveEntry(f, 0, {'A', 0x90, 1, 2});
        f.Link.MirroringOn = true;
        // The problem text is checked on its own, and then the edit must refuse and leave bytes,
        // link and Modified untouched.
        EXPECT_EQ(MidiFieldProblem(c.Field, c.Value), c.Message);
        EXPECT_FALSE(MIDIEventSet(f.Ctx, nullptr, 0, 0, c.Field, c.Value)) << c.Message;
        EXPECT_EQ(DataOf(f, 0), (Bytes{'A', 0x90, 1, 2})) << c.Message;
        EXPECT_THAT(f.Link.Sent, IsEmpty()) << c.Message;
        EXPECT_FALSE(f.Views.Modified) << c.Message;
    }
    EditFixture f({100});
    GiveEntry(f, 0, {'A', 0xC0, 1, 0xF8});
    EXPECT_FALSE(MIDIEventSet(f.Ctx, nullptr, 0, 0, MIDIField::Data2, 5)); // a program change has no data 2
    // Offset 3 is the lone 0xF8 byte, not the start of an event.
    EXPECT_FALSE(MIDIEventSet(f.Ctx, nullptr, 0, 3, MIDIField::Data1, 5)); // no event starts there
    EXPECT_EQ(DataOf(f, 0), (Bytes{'A', 0xC0, 1, 0xF8}));
}

TEST(MIDIProgramSet, AddsChangesAndDeletesTheProgramChangeOfAChannel)
{
    EditFixture f({100, 200});
    f.Link.MirroringOn = true;
    // The arguments are cue 1, port 1 ('B'), channel 3 (nibble 2) and program 7, giving
    // 'B',0xC2,7. The new entry is index 0, so 243 carries 1.
    MIDIProgramSet(f.Ctx, ViewRecorder::TestGrid(), 1, 1, 3, 7); // no entry yet: created
    EXPECT_EQ(DataOf(f, 1), (Bytes{'B', 0xC2, 7}));
    EXPECT_THAT(f.Link.Sent, ElementsAre(MidiEntryMessage(201, 0), Value(243, 1, 1)));

    f.Link.Sent.clear();
    // The bytes are appended directly, so the next calls meet a letterless program change.
    GetEntry(f.TheShow, 0)->Data.insert(GetEntry(f.TheShow, 0)->Data.end(), {'A', 0x90, 1, 2, 0xC2, 9});
    // The letterless 0xC2 at offset 10 is port T, channel 3, so its program 9 becomes 0.
    MIDIProgramSet(f.Ctx, nullptr, 1, 2, 3, 0);    // an event without letter counts as port T
    // With no program change on A, channel 16, one is inserted at offset 0, which shifts the 'B'
    // event to offset 3.
    MIDIProgramSet(f.Ctx, nullptr, 1, 0, 16, 127); // added as the entry's first event
    EXPECT_EQ(DataOf(f, 1), (Bytes{'A', 0xCF, 127, 'B', 0xC2, 7, 'A', 0x90, 1, 2, 0xC2, 0}));
    // The arguments are cue, port and channel; -1 means that channel has no program change.
    EXPECT_EQ(ProgramChangeOffset(f.TheShow, 1, 1, 3), 3);
    EXPECT_EQ(ProgramChangeOffset(f.TheShow, 1, 1, 4), -1);
    EXPECT_THAT(f.Link.Sent, ElementsAre(MidiEntryMessage(202, 0), MidiEntryMessage(202, 0)));

    f.Link.Sent.clear();
    MIDIProgramSet(f.Ctx, nullptr, 1, 0, 16, 127); // unchanged: nothing to tell
    MIDIProgramSet(f.Ctx, nullptr, 1, 0, 16, 128); // not a program number
    EXPECT_THAT(f.Link.Sent, IsEmpty());

    // An empty optional removes that channel's program change; the note on keeps the entry alive.
    for (auto [port, channel] : {std::pair{0, 16}, {1, 3}, {2, 3}})
        MIDIProgramSet(f.Ctx, nullptr, 1, port, channel, {});
    EXPECT_EQ(DataOf(f, 1), (Bytes{'A', 0x90, 1, 2}));
    MIDIProgramSet(f.Ctx, nullptr, 1, 0, 1, {}); // none there: nothing happens
    // Each of the three removals sends one changed-entry message; the removal of a missing one
    // sends none.
    EXPECT_THAT(f.Link.Sent, ElementsAre(MidiEntryMessage(202, 0), MidiEntryMessage(202, 0), MidiEntryMessage(202, 0)));
}

TEST(MIDIProgramSet, TheLastOfSeveralProgramChangesOfAChannelIsEdited)
{
    EditFixture f({100});
    GiveEntry(f, 0, {'A', 0xC0, 1, 'A', 0xC0, 2});
    MIDIProgramSet(f.Ctx, nullptr, 0, 0, 1, 50);
    // Of the two program changes at offsets 0 and 3, only the one at 3 changes.
    EXPECT_EQ(DataOf(f, 0), (Bytes{'A', 0xC0, 1, 'A', 0xC0, 50}));
}

TEST(MIDIProgramSet, ClearingTheLastProgramChangeDeletesTheEntry)
{
    EditFixture f({100, 200});
    GiveEntry(f, 1, {'A', 0xC0, 1, 'T', 0xC5, 2});
    f.Link.MirroringOn = true;
    MIDIProgramSet(f.Ctx, nullptr, 1, 0, 1, {});
    MIDIProgramSet(f.Ctx, nullptr, 1, 2, 6, {});
    EXPECT_EQ(f.TheShow.MIDIList.Count(), 0);
    // The first clear leaves the 'T' event and sends 202. The second empties the entry, which
    // sends 205 and then 243 with 0.
    EXPECT_THAT(f.Link.Sent, ElementsAre(MidiEntryMessage(202, 0), MidiEntryMessage(205, 0), Value(243, 1, 0)));
}

TEST(MIDIEntryChanged, TellsConsolesAboutDeletedAndChangedEntries)
{
    struct Case {
        bool Deleted, KeepLink;
        std::vector<SentMessage> Sent;
    };
    // A deleted entry also sends 243 with 0 for cue index 2 unless KeepLink is set.
    const Case cases[] = {
        {false, false, {MidiEntryMessage(202, 4)}},
        {true, false, {MidiEntryMessage(205, 4), Value(243, 2, 0)}},
        {true, true, {MidiEntryMessage(205, 4)}},
    };
    for (const Case& c : cases) {
        EditFixture f({100, 200, 300});
        f.Link.MirroringOn = true;
        MIDIEntryChanged(f.Ctx, 2, 4, c.Deleted, c.KeepLink);
        EXPECT_EQ(f.Link.Sent, c.Sent);
        // Row 3 is cue index 2.
        EXPECT_THAT(f.Views.Calls, ElementsAre("RefreshCueListRow(3)"));
        // Without mirroring, the same call sends nothing.
        f.Link.MirroringOn = false;
        f.Link.Sent.clear();
        MIDIEntryChanged(f.Ctx, 2, 4, c.Deleted, c.KeepLink);
        EXPECT_THAT(f.Link.Sent, IsEmpty());
    }
}

TEST(MIDIChannelNames, RenameAndBaseAreStoredAndSent)
{
    EditFixture f({100});
    f.TheShow.MidiChannelNames.SetDefaults();
    f.Link.MirroringOn = true;
    MIDIChannelRename(f.Ctx, 48, "A name that is far too long");
    // Names are cut to 15 characters.
    EXPECT_EQ(f.TheShow.MidiChannelNames.Name(48), "A name that is ");
    MIDIChannelSetBase(f.Ctx, 1, 1);
    EXPECT_EQ(f.TheShow.MidiChannelNames.ProgramBase(1), 1);
    MIDIChannelSetBase(f.Ctx, 1, 2); // anything but 1 is 0
    EXPECT_EQ(f.TheShow.MidiChannelNames.ProgramBase(1), 0);
    MIDIChannelRename(f.Ctx, 49, "x");
    MIDIChannelSetBase(f.Ctx, 0, 1);
    // The five calls send only three messages and make only three refreshes.
    EXPECT_THAT(f.Link.Sent, ElementsAre(ChannelName(48), ChannelName(1), ChannelName(1)));
    EXPECT_THAT(f.Views.Calls,
                ElementsAre("RefreshMIDIGrids(none,0)", "RefreshMIDIGrids(none,0)", "RefreshMIDIGrids(none,0)"));
    EXPECT_TRUE(f.Views.Modified);
}

} // namespace
