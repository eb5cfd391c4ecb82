/*
 * Checks the show's MIDI list: how long the first event in a byte run is, where new entries land
 * and how they link to cues, and how events and entries are inserted, deleted, duplicated and
 * relinked from stored numbers. Every test after the first builds the same four-cue show with
 * FourCues and ShowBuilder::Finish. It then calls the list functions and reads back
 * MIDIList.Entries together with each cue's Midi pointer and CueFlagMidi bit.
 */
#include <gtest/gtest.h>

#include "show/ShowFixture.h"

namespace k7 {
namespace {

using test::ShowBuilder;

TEST(MidiList, EventLengths)
{
    // Event is the byte run passed to MidiEventLength and Length is the count expected back.
    struct Case {
        std::vector<uint8_t> Event;
        int Length;
    };
    // The 0xB1 case gives 3 rather than 4, so a length stops at the next status byte. An
    // unterminated 0xF0 run with a letter in front takes all four bytes, and empty data gives 0.
    const Case cases[] = {
        {{'A', 0x90, 0x3C, 0x7F}, 4},
        {{0xC2, 0x05}, 2},
        {{'T', 0xF0, 0x43, 0x10, 0xF7}, 5},
        {{0xF0, 0x43, 0xF7}, 3},
        {{0xE0, 0x00, 0x40}, 1},
        {{0xB1, 1, 2, 0x90}, 3},
        {{0xF2, 1, 2}, 2},
        {{'B', 0xF0, 1, 2}, 4},
        {{'A'}, 1},
        {{0x90, 1}, 2},
        {{}, 0},
    };
    // The size is streamed because a failing case would not show which vector it was.
    for (const Case& c : cases) EXPECT_EQ(MidiEventLength(c.Event), c.Length) << c.Event.size();
}

// Cues numbered 100, 200, 250, 300; entries for cues 100, 200 and 300.
ShowBuilder FourCues()
{
    ShowBuilder b;
    b.AddMap({1});
    // Each cue holds one value for the single key, and its name is "Cue<n>" so that NewEntry's
    // name copying can be checked.
    for (int32_t n : {100, 200, 250, 300}) b.AddCue(n, {0}).Name = "Cue" + std::to_string(n);
    return b;
}

TEST(MidiList, NewEntriesGoInCueOrder)
{
    ShowBuilder b = FourCues();
    Show& s = b.Finish();
    // NewEntry takes a cue index, a letter and a status byte, and returns the list index it used.
    // That index follows the order of the entries' cues, not the order of the calls.
    EXPECT_EQ(NewEntry(s, 0, 'A', 0x90), 0);
    EXPECT_EQ(NewEntry(s, 1, 'B', 0xC3), 1);
    EXPECT_EQ(NewEntry(s, 3, 'T', 0xB0), 2);
    EXPECT_EQ(NewEntry(s, 2, 'A', 0x91), 2); // cue 250 goes before the entry of cue 300
    // Cue index 9 is past the four cues, so nothing is added and -1 comes back.
    EXPECT_EQ(NewEntry(s, 9, 'A', 0x90), -1);

    const MIDIEntry& e = *s.MIDIList.Entries[2];
    EXPECT_EQ(e.Name, "Cue250");
    EXPECT_EQ(e.Header.Kind, KindMidiEntry);
    // 0x91 gets two zero data bytes after the letter and status, while 0xC3 below gets one.
    // ValueCount tracks the data size.
    EXPECT_EQ(e.Data, (Bytes{'A', 0x91, 0, 0}));
    EXPECT_EQ(e.Header.ValueCount, 4);
    EXPECT_EQ(s.MIDIList.Entries[1]->Data, (Bytes{'B', 0xC3, 0}));
    EXPECT_EQ(s.Snapshots.Cues[2]->Midi, &e);
    EXPECT_TRUE(s.Snapshots.Cues[2]->Flags & CueFlagMidi);
    EXPECT_EQ(EntryCueIndex(s, 2), 2);
    // The number is 1-based, so index 2 is reported as 3.
    EXPECT_EQ(MidiEntryNumber(s, *s.Snapshots.Cues[2]), 3u);
}

TEST(MidiList, EntriesWithoutCueStopTheSearch)
{
    ShowBuilder b = FourCues();
    Show& s = b.Finish();
    NewEntry(s, 3, 'A', 0x90);
    s.Snapshots.Cues[3]->Midi = nullptr; // the entry has no cue now
    // The unlinked entry at index 0 ends the search, so the new entry for cue 0 goes in at index
    // 0.
    EXPECT_EQ(NewEntry(s, 0, 'A', 0x90), 0);
}

TEST(MidiList, InsertAndDeleteEvents)
{
    ShowBuilder b = FourCues();
    Show& s = b.Finish();
    NewEntry(s, 0, 'A', 0x90);
    // The offset comes before the status and letter. Offset 4 is the end of the four-byte data, so
    // this appends, and offset 0 below prepends.
    InsertEvent(s, 0, 4, 0xC1, 'B');
    InsertEvent(s, 0, 0, 0xB2, 'T');
    InsertEvent(s, 0, 99, 0xB2, 'T'); // beyond the data: nothing
    MIDIEntry& e = *s.MIDIList.Entries[0];
    EXPECT_EQ(e.Data, (Bytes{'T', 0xB2, 0, 0, 'A', 0x90, 0, 0, 'B', 0xC1, 0}));
    EXPECT_EQ(e.Header.ValueCount, 11);

    // Offset 4 is where the 'A' event starts, so its four bytes go.
    DeleteEvent(s, 0, 4);
    EXPECT_EQ(e.Data, (Bytes{'T', 0xB2, 0, 0, 'B', 0xC1, 0}));
    DeleteEvent(s, 0, 7); // not below n
    EXPECT_EQ(e.Data.size(), 7u);

    // Stray bytes after an event go with it, up to the next event start.
    e.Data = {0xE0, 1, 2, 'x', 0xA0, 'A', 0x90, 1, 2};
    DeleteEvent(s, 0, 0);
    EXPECT_EQ(e.Data, (Bytes{'A', 0x90, 1, 2}));
    EXPECT_EQ(e.Header.ValueCount, 4);

    DeleteEvent(s, 0, 0); // the only event: the entry goes
    EXPECT_EQ(s.MIDIList.Count(), 0);
    EXPECT_EQ(s.Snapshots.Cues[0]->Midi, nullptr);
    EXPECT_FALSE(s.Snapshots.Cues[0]->Flags & CueFlagMidi);
}

// The link number is 1-based. Number 1 names Entries[0], the entry of cue 0, which is why deleting
// entry 0 also clears cue 2 while cue 1 keeps its entry, now at index 0.
TEST(MidiList, DeleteEntryUnlinksEveryCue)
{
    ShowBuilder b = FourCues();
    Show& s = b.Finish();
    NewEntry(s, 0, 'A', 0x90);
    NewEntry(s, 1, 'A', 0x90);
    SetCueMidiLink(s, 2, 1); // a second cue shares entry 1
    EXPECT_TRUE(s.Snapshots.Cues[2]->Flags & CueFlagMidi);
    DeleteEntry(s, 0);
    EXPECT_EQ(s.Snapshots.Cues[0]->Midi, nullptr);
    EXPECT_EQ(s.Snapshots.Cues[2]->Midi, nullptr);
    EXPECT_EQ(s.Snapshots.Cues[1]->Midi, s.MIDIList.Entries[0].get());
    SetCueMidiLink(s, 1, 5); // beyond the list: none
    EXPECT_EQ(s.Snapshots.Cues[1]->Midi, nullptr);
    EXPECT_FALSE(s.Snapshots.Cues[1]->Flags & CueFlagMidi);
    // Only one entry is left, so index 3 must be ignored without harm.
    DeleteEntry(s, 3);
}

TEST(MidiList, LinkingFromStoredNumbers)
{
    ShowBuilder b = FourCues();
    Show& s = b.Finish();
    for (int k = 0; k < 2; ++k) s.MIDIList.Entries.push_back(std::make_unique<MIDIEntry>());
    s.Snapshots.Cues[0]->StoredMidiNumber = 2;
    s.Snapshots.Cues[1]->StoredMidiNumber = 3; // beyond the list
    s.Snapshots.Cues[2]->StoredMidiNumber = 0;
    // Stored numbers are 1-based: 2 picks Entries[1], 3 is past the two entries and 0 links
    // nothing.
    LinkMidiEntries(s);
    EXPECT_EQ(s.Snapshots.Cues[0]->Midi, s.MIDIList.Entries[1].get());
    EXPECT_EQ(s.Snapshots.Cues[1]->Midi, nullptr);
    // No cue stored 1, so nothing points at Entries[0].
    EXPECT_EQ(EntryCueIndex(s, 0), -1);
    EXPECT_EQ(MidiEntryNumber(s, *s.Snapshots.Cues[1]), 0u);
}

TEST(MidiList, DuplicateEntryCopiesEverything)
{
    ShowBuilder b = FourCues();
    Show& s = b.Finish();
    NewEntry(s, 0, 'A', 0x90);
    s.MIDIList.Entries[0]->SecondText = "kept";
    // The copy goes in right after the source and is linked with the cue after the source's cue.
    // An index past the end returns -1.
    EXPECT_EQ(DuplicateEntry(s, 0), 1);
    const MIDIEntry& copy = *s.MIDIList.Entries[1];
    EXPECT_EQ(copy.SecondText, "kept");
    EXPECT_EQ(copy.Data, s.MIDIList.Entries[0]->Data);
    EXPECT_EQ(s.Snapshots.Cues[1]->Midi, &copy); // linked with the next cue
    EXPECT_EQ(DuplicateEntry(s, 5), -1);
}

} // namespace
} // namespace k7
