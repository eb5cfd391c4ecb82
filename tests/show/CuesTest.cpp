#include <functional>
#include <gtest/gtest.h>

#include "show/ShowFixture.h"

namespace k7 {
namespace {

using test::ShowBuilder;

constexpr ChannelId In1 = 0x0101;
const ParameterKey Gain = MakeKey(In1, 1, 1);  // relative-capable
const ParameterKey Fader = MakeKey(In1, 3, 1); // relative-capable fader
const ParameterKey Route = MakeKey(In1, 2, 2); // plain value
const ParameterKey Missing = MakeKey(In1, 7, 7);

// Live snapshot and cues over one map of three keys.
ShowBuilder ThreeKeys()
{
    ShowBuilder b;
    b.AddChannel(1, 1, "Vox");
    b.AddMap({Gain, Fader, Route});
    b.SetLive({0, 0, 0});
    return b;
}

TEST(Cues, GetCueAndBaseCueIndex)
{
    ShowBuilder b = ThreeKeys();
    b.AddCue(100, {1, 1, 1}, true);
    b.AddCue(200, {1, 1, 1});
    b.AddCue(300, {1, 1, 1}, true);
    b.AddCue(400, {1, 1, 1}, true);
    Show& s = b.Finish();
    EXPECT_EQ(GetCue(s, -1), s.Snapshots.LiveSnapshot.get());
    EXPECT_EQ(GetCue(s, 4), nullptr);
    EXPECT_EQ(GetCue(s, -2), nullptr);
    EXPECT_EQ(BaseCueIndex(s, 0), -1); // a relative first cue sits on the live snapshot
    EXPECT_EQ(BaseCueIndex(s, 1), 0);
    EXPECT_EQ(BaseCueIndex(s, 3), 1);
    EXPECT_EQ(BaseCueIndex(s, 2), 1);
    EXPECT_EQ(CueIndexOf(s, s.Snapshots.Cues[2].get()), 2);
}

TEST(Cues, EffectiveValuesOfRelativeCues)
{
    ShowBuilder b = ThreeKeys();
    b.AddCue(100, {100, 100, 100});
    CueRecord& down = b.AddCue(200, {30, 200, 40}, true);
    down.SetSignBit(0, true);
    Show& s = b.Finish();
    EXPECT_EQ(CueValue(s, 1, Gain, false), 70);
    EXPECT_EQ(CueValue(s, 1, Fader, false), 255); // clamped
    EXPECT_EQ(CueValue(s, 1, Route, false), 40);  // stored as it is
    EXPECT_EQ(CueValue(s, 0, Gain, false), 100);
    EXPECT_EQ(CueValue(s, 1, Missing, false), 0);
    EXPECT_EQ(StoredValue(s, 1, Missing), 0);
    EXPECT_EQ(ValuePosition(s, 1, Route), 2);
    EXPECT_EQ(ValuePosition(s, 1, Missing), -1);
    EXPECT_EQ(ValuePosition(s, 9, Gain), -1);

    // Faders may take their base from the base copy.
    s.Snapshots.BaseCopy = std::make_unique<CueRecord>(*s.Snapshots.Cues[0]);
    s.Snapshots.BaseCopy->Values = {100, 10, 100};
    EXPECT_EQ(CueValue(s, 1, Fader, true), 210);
    EXPECT_EQ(CueValue(s, 1, Gain, true), 70); // not a fader
}

TEST(Cues, RelativeCueWithoutTheKeyShowsItsBase)
{
    ShowBuilder b = ThreeKeys();
    b.AddMap({Route});
    b.AddCue(100, {100, 90, 80});
    b.AddCue(200, {5}, true, 1);
    Show& s = b.Finish();
    EXPECT_EQ(CueValue(s, 1, Gain, false), 100);
    EXPECT_EQ(CueValue(s, 1, Fader, false), 90);
}

TEST(Cues, SetCueValueStoresOffsetsInRelativeCues)
{
    ShowBuilder b = ThreeKeys();
    b.AddCue(100, {100, 100, 100});
    b.AddCue(200, {0, 0, 0}, true);
    Show& s = b.Finish();
    CueRecord& rel = *s.Snapshots.Cues[1];

    SetCueValue(s, 1, Gain, 40);
    EXPECT_EQ(rel.Values[0], 60);
    EXPECT_TRUE(rel.SignBit(0));
    SetCueValue(s, 1, Gain, 100);
    EXPECT_EQ(rel.Values[0], 0);
    EXPECT_FALSE(rel.SignBit(0));
    SetCueValue(s, 1, Route, 7);
    EXPECT_EQ(rel.Values[2], 7);

    SetCueValue(s, 0, Route, 300); // low 8 bits
    EXPECT_EQ(s.Snapshots.Cues[0]->Values[2], 44);
    SetCueValue(s, 0, Missing, 5); // never written
    SetCueValue(s, 7, Gain, 5);
    SetCueValue(s, -1, Gain, 12);
    EXPECT_EQ(s.Snapshots.LiveSnapshot->Values[0], 12);
}

TEST(Cues, NewCueNumbers)
{
    struct Case {
        std::vector<int32_t> Around; // the two neighbours, or one for a last cue
        int32_t Expected;
    };
    const Case cases[] = {
        {{100, 300}, 200}, {{100, 150}, 120}, {{100, 105}, 102}, {{100, 190}, 140},
        {{100, 110}, 105}, {{250}, 300},      {{}, 100},         {{100, 101}, 100},
        {{0, 50}, 20},     {{120, 500}, 300}, {{100, 200}, 150}, {{150, 260}, 200},
    };
    for (const Case& c : cases) {
        ShowBuilder b;
        b.AddMap({1});
        int at = 0;
        if (!c.Around.empty()) {
            b.AddCue(c.Around[0], {0});
            at = 1;
        }
        b.AddCue(0, {0}); // the cue just inserted
        if (c.Around.size() > 1) b.AddCue(c.Around[1], {0});
        if (c.Around.empty()) b.TheShow.Snapshots.Cues.clear();
        EXPECT_EQ(NewCueNumber(b.TheShow, c.Around.empty() ? 0 : at), c.Expected)
            << (c.Around.empty() ? 0 : c.Around[0]) << " .. " << (c.Around.size() > 1 ? c.Around[1] : 0);
    }
}

TEST(Cues, ScopeByType)
{
    ShowBuilder b;
    b.AddMap({1});
    CueRecord& c = b.AddCue(100, {0});
    Show& s = b.TheShow;
    struct Case {
        uint8_t Type;
        std::function<void(CueRecord&)> Set;
    };
    const Case cases[] = {
        {1, [](CueRecord& r) { r.SetInputBit(200, true); }},
        {2, [](CueRecord& r) { r.SetInputBit(0, true); }},
        {3, [](CueRecord& r) { r.SetScopeItem(11, 183, true); }},
        {4, [](CueRecord& r) { r.SetScopeItem(12, 0, true); }},
        {5, [](CueRecord& r) { r.SetScopeItem(13, 5, true); }},
        {8, [](CueRecord& r) { r.SetScopeItem(16, 1, true); }},
        {12, [](CueRecord& r) { r.Flags = CueFlagType12; }},
        {13, [](CueRecord& r) { r.SetScopeItem(9, 3, true); }},
        {14, [](CueRecord& r) { r.SetScopeItem(9, 3, true); }},
        {15, [](CueRecord& r) { r.SetScopeItem(10, 3, true); }},
    };
    for (const Case& k : cases) {
        c = CueRecord{};
        EXPECT_FALSE(ScopeIncludesType(s, 0, k.Type)) << int(k.Type);
        k.Set(c);
        EXPECT_TRUE(ScopeIncludesType(s, 0, k.Type)) << int(k.Type);
    }
    c = CueRecord{};
    c.Scope.fill(0xFF);
    c.Flags = 0xFFFF;
    EXPECT_FALSE(ScopeIncludesType(s, 0, 7));
    EXPECT_FALSE(ScopeIncludesType(s, 3, 1));
}

TEST(Cues, ParameterScopeOfInputs)
{
    ShowBuilder b;
    b.AddMap({1});
    CueRecord& c = b.AddCue(100, {0});
    Show& s = b.TheShow;
    const ParameterKey eq = MakeKey(0x0103, 2, 7);
    const ParameterKey gain5 = MakeKey(0x0103, 1, 5);
    const ParameterKey second = MakeKey(0x0203, 2, 7);

    c.SetScopeItem(2, 7, true);
    EXPECT_FALSE(ParameterInScope(s, 0, eq)); // channel 3 not in the input scope
    c.SetInputBit(2, true);
    EXPECT_TRUE(ParameterInScope(s, 0, eq));
    c.InvertInputScope = 1;
    EXPECT_FALSE(ParameterInScope(s, 0, eq));
    c.InvertInputScope = 0;

    // Section 1 items 1, 5, 6, 8 follow CueFlags bit 1, not scope set 1.
    c.SetScopeItem(1, 5, true);
    EXPECT_FALSE(ParameterInScope(s, 0, gain5));
    c.Flags = CueFlagInputNames;
    c.SetScopeItem(1, 5, false);
    EXPECT_TRUE(ParameterInScope(s, 0, gain5));

    // Inputs of the second kind use bits 80 and up.
    EXPECT_FALSE(ParameterInScope(s, 0, second));
    c.SetInputBit(82, true);
    EXPECT_TRUE(ParameterInScope(s, 0, second));

    // Sections outside the stored ones and items above 183 are never in scope.
    c.Scope.fill(0xFF);
    EXPECT_FALSE(ParameterInScope(s, 0, MakeKey(0x0103, 9, 1)));
    EXPECT_FALSE(ParameterInScope(s, 0, MakeKey(0x0103, 2, 184)));
}

TEST(Cues, ParameterScopeOfOutputsAndOthers)
{
    ShowBuilder b;
    b.TheShow.Console.ConsoleRecord[0] = 1; // the first output owns outputs 1, 2
    b.AddChannel(5, 1, "Main");
    b.AddChannel(4, 10, "Aux10");
    b.AddMap({1});
    CueRecord& c = b.AddCue(100, {0});
    Show& s = b.TheShow;

    c.SetScopeItem(12, 1, true); // type 4 in scope only
    EXPECT_TRUE(ParameterInScope(s, 0, MakeKey(0x0403, 7, 1)));
    EXPECT_FALSE(ParameterInScope(s, 0, MakeKey(0x0303, 7, 1)));
    EXPECT_FALSE(ParameterInScope(s, 0, MakeKey(0x0903, 7, 1))); // type 9 has no scope of its own
    // Section 15 picks the owner's type by the output number.
    EXPECT_FALSE(ParameterInScope(s, 0, MakeKey(0x0902, 15, 1))); // number <= 2: type 5
    EXPECT_FALSE(ParameterInScope(s, 0, MakeKey(0x0905, 15, 1))); // below the first type 4 number: type 3
    EXPECT_TRUE(ParameterInScope(s, 0, MakeKey(0x0310, 15, 1)));  // 16: type 4
    c.SetScopeItem(13, 1, true);
    EXPECT_TRUE(ParameterInScope(s, 0, MakeKey(0x0902, 15, 1)));

    // Control groups need the item and the type's scope.
    c = CueRecord{};
    c.SetScopeItem(16, 4, true);
    EXPECT_TRUE(ParameterInScope(s, 0, MakeKey(0x0801, 16, 4)));
    EXPECT_FALSE(ParameterInScope(s, 0, MakeKey(0x0801, 16, 5)));
    EXPECT_FALSE(ParameterInScope(s, 0, MakeKey(0x0701, 16, 4)));
    // Types 12 to 15 follow their type scope alone.
    c.Flags = CueFlagType12;
    EXPECT_TRUE(ParameterInScope(s, 0, MakeKey(0x0C01, 99, 99)));
}

TEST(Cues, DuplicateCopiesTheCueAndItsMidiEntry)
{
    ShowBuilder b = ThreeKeys();
    CueRecord& src = b.AddCue(100, {1, 2, 3}, true);
    src.Name = "Intro";
    src.Notes = "Notes";
    src.SetSignBit(1, true);
    src.Flags = CueFlagControlGroups | CueFlagConsole6 | CueFlagRelays | CueFlagInput249;
    src.Channels.push_back(ShowBuilder::Record(In1, "Vox"));
    src.RelayOn = 5;
    src.Reserved300[7] = 9;
    src.Timing.BackColour = 0x123456;
    src.Timing.PlayFrom = 1234;
    b.AddCue(200, {0, 0, 0});
    Show& s = b.Finish();
    s.Snapshots.CurrentCue = 1;
    s.AutoScope = true;
    NewEntry(s, 0, 'A', 0x90);

    DuplicateCue(s, 0);
    ASSERT_EQ(s.Snapshots.Count(), 3);
    const CueRecord& copy = *s.Snapshots.Cues[1];
    EXPECT_EQ(copy.Name, "");
    EXPECT_EQ(copy.Notes, "");
    EXPECT_EQ(copy.Values, (Bytes{1, 2, 3}));
    EXPECT_TRUE(copy.Relative());
    EXPECT_TRUE(copy.SignBit(1));
    EXPECT_EQ(copy.Flags, CueFlagInput249 | CueFlagMidi); // scope bits cleared by AutoScope
    EXPECT_EQ(copy.Channels.size(), 1u);
    EXPECT_EQ(copy.RelayOn, 5u);
    EXPECT_EQ(copy.Reserved300[7], 9);
    EXPECT_EQ(copy.Timing.BackColour, 0x123456u);
    EXPECT_EQ(copy.Timing.PlayFrom, 1234);
    EXPECT_EQ(copy.Timing.Number, 150);
    EXPECT_EQ(s.Snapshots.CurrentCue, 2);
    // The copy has its own entry, right after the original's.
    ASSERT_EQ(s.MIDIList.Count(), 2);
    EXPECT_EQ(copy.Midi, s.MIDIList.Entries[1].get());
    EXPECT_EQ(s.Snapshots.Cues[0]->Midi, s.MIDIList.Entries[0].get());
    EXPECT_EQ(EntryCueIndex(s, 1), 1);

    // Changing the copy leaves the original alone.
    s.Snapshots.Cues[1]->Channels[0].SetName("Other");
    EXPECT_EQ(s.Snapshots.Cues[0]->Channels[0].Name(), "Vox");

    DuplicateCue(s, 9); // out of range
    EXPECT_EQ(s.Snapshots.Count(), 3);
}

TEST(Cues, DuplicateOnAnEmptyListMakesAFirstCue)
{
    ShowBuilder b = ThreeKeys();
    b.TheShow.Snapshots.LiveSnapshot->Values = {4, 5, 6};
    Show& s = b.Finish();
    DuplicateCue(s, 0);
    ASSERT_EQ(s.Snapshots.Count(), 1);
    EXPECT_EQ(s.Snapshots.Cues[0]->Values, (Bytes{4, 5, 6}));
    EXPECT_EQ(s.Snapshots.Cues[0]->Timing.Number, 100);
}

TEST(Cues, DeleteMovesTheCurrentCue)
{
    struct Case {
        int Current, Deleted, Expected;
    };
    for (Case c : {Case{2, 2, 1}, Case{0, 0, -1}, Case{2, 0, 1}, Case{1, 2, 1}, Case{1, 5, 1}}) {
        ShowBuilder b = ThreeKeys();
        for (int k = 0; k < 3; ++k) b.AddCue(100 * (k + 1), {0, 0, 0});
        Show& s = b.Finish();
        s.Snapshots.CurrentCue = c.Current;
        DeleteCue(s, c.Deleted);
        EXPECT_EQ(s.Snapshots.CurrentCue, c.Expected) << c.Current << " " << c.Deleted;
    }
}

TEST(Cues, FreeCueLeavesItsMidiEntryWithoutCue)
{
    ShowBuilder b = ThreeKeys();
    b.AddCue(100, {0, 0, 0});
    b.AddCue(200, {0, 0, 0});
    Show& s = b.Finish();
    NewEntry(s, 1, 'A', 0x90);
    s.Snapshots.CurrentCue = 1;
    DeleteCue(s, 1);
    EXPECT_EQ(s.MIDIList.Count(), 1);
    EXPECT_EQ(EntryCueIndex(s, 0), -1);
    EXPECT_EQ(s.Snapshots.CurrentCue, 0);
}

TEST(Cues, NamesNotesAndChannelRecords)
{
    ShowBuilder b = ThreeKeys();
    b.AddCue(100, {0, 0, 0});
    Show& s = b.Finish();
    NewEntry(s, 0, 'A', 0x90);
    SetCueName(s, 0, "Storm");
    EXPECT_EQ(s.Snapshots.Cues[0]->Name, "Storm");
    EXPECT_EQ(s.MIDIList.Entries[0]->Name, "Storm");
    SetCueNotes(s, 0, "line 1\r\nline 2");
    EXPECT_EQ(s.Snapshots.Cues[0]->Notes, "line 1\r\nline 2");
    SetCueName(s, 3, "x");

    ReplaceCueChannelRecord(s, 0, ShowBuilder::Record(0x0101, "A"));
    ReplaceCueChannelRecord(s, 0, ShowBuilder::Record(0x0102, "B"));
    ReplaceCueChannelRecord(s, 0, ShowBuilder::Record(0x0101, "C"));
    const auto& list = s.Snapshots.Cues[0]->Channels;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name(), "C");
    EXPECT_EQ(list[1].Name(), "B");
}

// The lookup by channel keeps up with every change of the records: records
// added, a record given another channel, the list replaced; the first record
// of a channel is the one found, a record changed through what a lookup gave.
TEST(Cues, ChannelRecordsAreFoundByChannelAfterEveryEdit)
{
    tSnapChannelList list;
    EXPECT_EQ(list.Find(0x0101), nullptr);
    list.push_back(ShowBuilder::Record(0x0103, "C"));
    list.push_back(ShowBuilder::Record(0x0101, "A"));
    list.push_back(ShowBuilder::Record(0x0101, "A2"));
    ASSERT_NE(list.Find(0x0101), nullptr);
    EXPECT_EQ(list.Find(0x0101)->Name(), "A");
    list[0].SetId(0x0102);
    EXPECT_EQ(list.Find(0x0103), nullptr);
    ASSERT_NE(list.Find(0x0102), nullptr);
    EXPECT_EQ(list.Find(0x0102)->Name(), "C");
    for (CueChannelRecord& r : list)
        if (r.Name() == "A") r.SetId(0x0104);
    EXPECT_EQ(list.Find(0x0101)->Name(), "A2");
    // A record found to be changed: a field edit, then another channel.
    CueChannelRecord* found = list.Find(0x0102);
    found->SetName("C2");
    EXPECT_EQ(list.Find(0x0102), found);
    found->SetId(0x0106);
    EXPECT_EQ(list.Find(0x0102), nullptr);
    EXPECT_EQ(list.Find(0x0106), found);
    list = tSnapChannelList{ShowBuilder::Record(0x0105, "E")};
    EXPECT_EQ(list.Find(0x0101), nullptr);
    EXPECT_EQ(FindCueChannelRecord(list, 1, 5)->Name(), "E");
}

// The members of a group are kept with the index and follow every way a
// record's membership can change between two lookups.
TEST(Cues, GroupMembersFollowEveryChangeOfTheRecords)
{
    tSnapChannelList list;
    list.push_back(ShowBuilder::Record(0x0101, "A"));
    list.push_back(ShowBuilder::Record(0x0102, "B"));
    list.push_back(ShowBuilder::Record(0x0103, "C"));
    list[1].SetControlGroups(0b101);
    using Positions = std::vector<size_t>;
    EXPECT_EQ(list.MembersOf(0b001), Positions{1});
    EXPECT_EQ(list.MembersOf(0b010), Positions{});
    // Changed through what a lookup gave, by position, and while iterating.
    list.Find(0x0103)->SetControlGroups(0b001);
    EXPECT_EQ(list.MembersOf(0b001), (Positions{1, 2}));
    list[1].SetControlGroups(0);
    EXPECT_EQ(list.MembersOf(0b101), Positions{2});
    for (CueChannelRecord& r : list) r.SetControlGroups(0b010);
    EXPECT_EQ(list.MembersOf(0b010), (Positions{0, 1, 2}));
    // A record replaced whole, one added, the list replaced.
    list[0] = ShowBuilder::Record(0x0101, "A");
    list.push_back(ShowBuilder::Record(0x0104, "D"));
    list.back().SetControlGroups(0b010);
    EXPECT_EQ(list.MembersOf(0b010), (Positions{1, 2, 3}));
    // Changed by position: the index holds, the members follow.
    EXPECT_EQ(list.PositionOf(0x0104), 3u);
    list.SetControlGroupsAt(3, 0b100);
    EXPECT_EQ(list.MembersOf(0b010), (Positions{1, 2}));
    EXPECT_EQ(list.MembersOf(0b100), Positions{3});
    EXPECT_EQ(list[3].ControlGroups(), 0b100u);
    list = tSnapChannelList{ShowBuilder::Record(0x0105, "E")};
    EXPECT_EQ(list.MembersOf(0xFFFFFFFFu), Positions{});
    EXPECT_EQ(list.PositionOf(0x0104), tSnapChannelList::NotFound);
}

// The undo history passes over a cue whose stamps are as it saw them: every
// way to a cue or a channel list that can change it renews a stamp, reading
// renews none.
TEST(Cues, StampsAreRenewedByWhatCanChangeACueAndNotByReading)
{
    ShowBuilder b = ThreeKeys();
    b.AddCue(100, {0, 0, 0}).Channels.push_back(ShowBuilder::Record(0x0101, "A"));
    Show& s = b.Finish();
    const Show& read = s;
    const CueRecord& cue = *GetCue(read, 0);
    uint64_t stamp = cue.Stamp.Value(), channels = cue.Channels.Stamp();
    const auto renewed = [&](uint64_t& was, uint64_t now) {
        const bool changed = now != was;
        was = now;
        return changed;
    };
    // Reads, the list taken apart by a lookup included.
    EXPECT_EQ(GetCue(read, 0)->Channels.Find(0x0101)->Name(), "A");
    EXPECT_EQ(cue.Channels.MembersOf(1), std::vector<size_t>{});
    EXPECT_FALSE(renewed(stamp, cue.Stamp.Value()));
    EXPECT_FALSE(renewed(channels, cue.Channels.Stamp()));
    // A cue handed out to be changed, and a copy, which is another cue.
    GetCue(s, 0);
    EXPECT_TRUE(renewed(stamp, cue.Stamp.Value()));
    EXPECT_NE(CueRecord(cue).Stamp.Value(), cue.Stamp.Value());
    // Each writable way into the channel list.
    CueRecord& cue0 = *s.Snapshots.Cues[0];
    const std::vector<std::function<void()>> writes = {
        [&] { cue0.Channels.Find(0x0101); },
        [&] { cue0.Channels[0]; },
        [&] { cue0.Channels.begin(); },
        [&] { cue0.Channels.SetControlGroupsAt(0, 2); },
        [&] { cue0.Channels.push_back(ShowBuilder::Record(0x0102, "B")); },
        [&] { cue0.Channels = tSnapChannelList{ShowBuilder::Record(0x0103, "C")}; },
    };
    for (size_t k = 0; k < writes.size(); ++k) {
        writes[k]();
        EXPECT_TRUE(renewed(channels, cue.Channels.Stamp())) << k;
    }
    EXPECT_FALSE(renewed(stamp, cue.Stamp.Value()));
}

TEST(Cues, RelaysUnchangedAndControlGroupState)
{
    ShowBuilder b = ThreeKeys();
    CueRecord& c0 = b.AddCue(100, {0, 0, 0});
    CueRecord& c1 = b.AddCue(200, {0, 0, 0});
    Show& s = b.Finish();
    c0.RelayOn = 0b0110;
    c1.RelayOn = 0b0110;
    EXPECT_TRUE(RelaysUnchanged(s, 1));
    c0.RelayPulse = 0b0100; // a pulse of the previous cue does not matter
    EXPECT_TRUE(RelaysUnchanged(s, 1));
    c1.RelayPulse = 0b0010;
    EXPECT_FALSE(RelaysUnchanged(s, 1));
    EXPECT_FALSE(RelaysUnchanged(s, 0));
    EXPECT_FALSE(RelaysUnchanged(s, 2));

    EXPECT_EQ(ControlGroupState(s, 1, 3), 0); // no records
    c0.Channels.push_back(ShowBuilder::Record(0x0803, "Band"));
    c1.Channels.push_back(ShowBuilder::Record(0x0803, "Band"));
    EXPECT_EQ(ControlGroupState(s, 1, 3), 1);
    c1.Channels[0].SetName("Choir");
    EXPECT_EQ(ControlGroupState(s, 1, 3), 0);
    c1.Channels[0].SetFlags(1);
    EXPECT_EQ(ControlGroupState(s, 1, 3), 2);
    EXPECT_EQ(ControlGroupState(s, 0, 3), 0);
}

TEST(Cues, MoveCue)
{
    ShowBuilder b = ThreeKeys();
    for (int k = 0; k < 3; ++k) b.AddCue(100 * (k + 1), {0, 0, 0});
    Show& s = b.Finish();
    EXPECT_TRUE(MoveCue(s, 0, 2));
    EXPECT_EQ(s.Snapshots.Cues[2]->Timing.Number, 100);
    EXPECT_EQ(s.Snapshots.Cues[0]->Timing.Number, 200);
    EXPECT_FALSE(MoveCue(s, 0, 3));
}

TEST(Cues, TimingBlockRoundTrip)
{
    CueTiming t;
    t.UseStepTime = 1;
    t.MachineControl = 5;
    t.Reserved = 7;
    t.RowHeight = 30;
    t.StepDuration = -2;
    t.Number = 150;
    t.BackColour = DefaultBackColour;
    t.LocateTo = 99;
    const auto bytes = t.ToBytes();
    EXPECT_EQ(bytes[16], 150);
    EXPECT_EQ(CueTiming::FromBytes(bytes).ToBytes(), bytes);
    const uint8_t shortBlock[] = {1, 2};
    EXPECT_EQ(CueTiming::FromBytes(shortBlock).Number, 0);
}

} // namespace
} // namespace k7
