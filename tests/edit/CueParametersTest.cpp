/*
 * Tests ApplyCueParameter and its neighbours on a fresh in-memory EditFixture for each case. Each
 * parameter number is checked for what it writes into a cue (scope items, flag bits, relay bits,
 * the MIDI link, input bits) or into the show's snapshot options. A value such as 255 or 1
 * switches a parameter on and 0 switches it off. The tests then read the cue, Link.Sent and
 * Views.Calls to see what changed, what was sent and what was redrawn.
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

// Every item of every section of a cue's scope that is set.
std::vector<std::pair<int, int>> ScopeItems(const CueRecord& cue)
{
    // Walks sections 1 to 16 and items 0 to 183, so pairs come out ordered by section, then by
    // item. An expected list must be built in that order for EXPECT_EQ to match.
    std::vector<std::pair<int, int>> out;
    for (int s = 1; s <= 16; ++s)
        for (int item = 0; item < 184; ++item)
            if (cue.ScopeItem(s, item)) out.emplace_back(s, item);
    return out;
}

// Inclusive at both ends: Range(1, 3) gives {1, 2, 3}, and a first value greater than the last
// gives an empty list.
std::vector<int> Range(int first, int last)
{
    std::vector<int> r;
    for (int i = first; i <= last; ++i) r.push_back(i);
    return r;
}

std::vector<std::pair<int, int>> Items(std::initializer_list<int> sections, const std::vector<int>& items)
{
    // Sections come out in ascending order however they are listed, and items keep their given
    // order. The result matches ScopeItems only when the items ascend: Items({8, 5}, {1, 2}) gives
    // (5,1), (5,2), (8,1), (8,2).
    std::vector<std::pair<int, int>> out;
    for (int s = 1; s <= 16; ++s)
        if (std::find(sections.begin(), sections.end(), s) != sections.end())
            for (int item : items) out.emplace_back(s, item);
    return out;
}

TEST(ApplyCueParameter, ScopeParametersSwitchTheirItemsOnAndOff)
{
    auto cat = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Each parameter switches exactly the items it owns. For 211 these are items 2, 3, 4, 7 and 9
    // to 175 of section 1, leaving out 1, 5, 6 and 8.
    const std::vector<std::pair<int, std::vector<std::pair<int, int>>>> cases = {
        {163, Items({10}, Range(1, 175))},
        {211, Items({1}, cat({2, 3, 4, 7}, Range(9, 175)))},
        {212, Items({4, 7}, Range(1, 175))},
        {213, Items({5, 6, 8}, Range(1, 175))},
        {214, Items({2}, Range(1, 175))},
        {215, Items({3}, {6, 7, 8, 9, 10, 16})},
        {216, Items({3}, {2})},
        {217, Items({3}, {1})},
        {218, Items({3}, Range(17, 140))},
        {220, Items({9}, Range(1, 175))},
        {221, Items({11}, Range(1, 175))},
        {222, Items({12}, Range(1, 175))},
        {223, Items({13}, Range(1, 175))},
        {224, Items({16}, {1, 5, 6, 9})},
    };
    for (const auto& [param, expected] : cases) {
        EditFixture f({100});
        EXPECT_TRUE(ApplyCueParameter(f.Ctx, param, 0, 255, false));
        EXPECT_EQ(ScopeItems(f.Cue(0)), expected) << "parameter " << param;
        EXPECT_TRUE(ApplyCueParameter(f.Ctx, param, 0, 0, false));
        EXPECT_TRUE(ScopeItems(f.Cue(0)).empty()) << "parameter " << param;
    }
}

TEST(ApplyCueParameter, ScopeOffLeavesItemsOutsideItsRangeAlone)
{
    EditFixture f({100});
    // Items 0 and 176 sit just outside the 1 to 175 range of parameter 213, so they must survive
    // both its on and its off.
    for (int s : {5, 6, 8}) {
        f.Cue(0).SetScopeItem(s, 0, true);
        f.Cue(0).SetScopeItem(s, 176, true);
    }
    ApplyCueParameter(f.Ctx, 213, 0, 255, false);
    ApplyCueParameter(f.Ctx, 213, 0, 0, false);
    EXPECT_EQ(ScopeItems(f.Cue(0)), Items({5, 6, 8}, {0, 176}));
}

TEST(ApplyCueParameter, FlagParametersSetAndClearTheirBits)
{
    struct Case {
        int Param;
        uint16_t Bits;
        std::vector<std::pair<int, int>> Items;
    };
    // Some flags also set scope items, as 226 does with items 4, 11 and 15 of section 3, and
    // switching the flag off clears those items too.
    const Case cases[] = {
        {164, 0x8000, {}},
        {225, 0x0046, {}},
        {226, 0x0018, Items({3}, {4, 11, 15})},
        {227, 0x0100, Items({3}, {13, 14})},
        {228, 0x0200, {}},
        {229, 0x4000, {}},
        {240, 0x0080, {}},
        {241, 0x0060, {}},
        {244, 0x0800, {}},
        {245, 0x1000, {}},
        {253, 0x2000, {}},
    };
    for (const Case& c : cases) {
        EditFixture f({100});
        // Bit 0x0001 belongs to none of these parameters, so keeping it shows that each parameter
        // touches only its own bits.
        f.Cue(0).Flags = 0x0001;
        ApplyCueParameter(f.Ctx, c.Param, 0, 1, false);
        EXPECT_EQ(f.Cue(0).Flags, c.Bits | 0x0001) << "parameter " << c.Param;
        EXPECT_EQ(ScopeItems(f.Cue(0)), c.Items) << "parameter " << c.Param;
        ApplyCueParameter(f.Ctx, c.Param, 0, 0, false);
        EXPECT_EQ(f.Cue(0).Flags, 0x0001) << "parameter " << c.Param;
        EXPECT_TRUE(ScopeItems(f.Cue(0)).empty()) << "parameter " << c.Param;
    }
}

TEST(ApplyCueParameter, RelayParametersSwitchOneOnBitEach)
{
    EditFixture f({100});
    // Parameter 120 owns bit 0 and 151 owns bit 31 of RelayOn: turning 120 off leaves 0x80000000,
    // and RelayPulse stays 0.
    ApplyCueParameter(f.Ctx, 120, 0, 255, false);
    ApplyCueParameter(f.Ctx, 151, 0, 1, false);
    EXPECT_EQ(f.Cue(0).RelayOn, 0x80000001u);
    ApplyCueParameter(f.Ctx, 120, 0, 0, false);
    EXPECT_EQ(f.Cue(0).RelayOn, 0x80000000u);
    EXPECT_EQ(f.Cue(0).RelayPulse, 0u);
}

TEST(ApplyCueParameter, MidiLinkFollowsTheEntryNumberAndDropsUnknownNumbers)
{
    EditFixture f({100, 200, 300, 400, 500});
    // Entries exist only for cues 0 to 3, so parameter 243 has entry numbers 1 to 4 to choose
    // from.
    for (int c = 0; c < 4; ++c) NewEntry(f.TheShow, c, 'A', 0x90);
    ASSERT_EQ(f.TheShow.MIDIList.Count(), 4);

    // The value is a one-based entry number: 2 links cue 4 to the entry at index 1 and sets
    // CueFlagMidi.
    ApplyCueParameter(f.Ctx, 243, 4, 2, false);
    EXPECT_EQ(f.Cue(4).Midi, GetEntry(f.TheShow, 1));
    EXPECT_TRUE(f.Cue(4).Flags & CueFlagMidi);
    EXPECT_THAT(f.Views.Calls, ElementsAre("RefreshMIDIGrids(none,0)"));

    // Cue 4 is relinked before each clear, so both 0 and 5 (one past the four entries) are seen to
    // drop a real link.
    for (uint16_t w : {uint16_t{0}, uint16_t{5}}) {
        ApplyCueParameter(f.Ctx, 243, 4, 2, false);
        ApplyCueParameter(f.Ctx, 243, 4, w, false);
        EXPECT_EQ(f.Cue(4).Midi, nullptr) << w;
        EXPECT_FALSE(f.Cue(4).Flags & CueFlagMidi) << w;
    }
}

TEST(ApplyCueParameter, AllInputsTakesTheFirst160InputsAndClearsTheRest)
{
    EditFixture f({100});
    f.Cue(0).SetInputBit(200, true);
    // Bit 200 was set first, so the test shows 248 clearing inputs from 160 upwards rather than
    // only adding the first 160.
    ApplyCueParameter(f.Ctx, 248, 0, 1, false);
    for (int bit : {0, 159}) EXPECT_TRUE(f.Cue(0).InputBit(bit)) << bit;
    for (int bit : {160, 200, 255}) EXPECT_FALSE(f.Cue(0).InputBit(bit)) << bit;
    f.Cue(0).SetInputBit(200, true);
    ApplyCueParameter(f.Ctx, 248, 0, 0, false);
    EXPECT_TRUE(f.Cue(0).InputScopeEmpty());

    // A nonzero value such as 7 is stored as 1.
    ApplyCueParameter(f.Ctx, 249, 0, 7, false);
    EXPECT_EQ(f.Cue(0).InvertInputScope, 1);
}

TEST(ApplyCueParameter, StoreOptionsAreKept)
{
    EditFixture f({100});
    ApplyCueParameter(f.Ctx, 158, 0, 1, false);
    ApplyCueParameter(f.Ctx, 159, 0, 1, false);
    ApplyCueParameter(f.Ctx, 185, 0, 1, false);
    EXPECT_TRUE(f.TheShow.Snapshots.FurtherOption1);
    EXPECT_TRUE(f.TheShow.Snapshots.FurtherOption2);
    EXPECT_TRUE(f.TheShow.Snapshots.LiveUpdateRelative);
}

TEST(ApplyCueParameter, EchoesOnlyWhenAskedAndMirroring)
{
    // Three of the four combinations are tried, and only echo together with mirroring puts a
    // message on the link.
    for (auto [echo, mirroring] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}}) {
        EditFixture f({100});
        f.Link.MirroringOn = mirroring;
        ApplyCueParameter(f.Ctx, 244, 0, 255, echo);
        if (echo && mirroring)
            EXPECT_THAT(f.Link.Sent, ElementsAre(Value(244, 0, 255)));
        else
            EXPECT_TRUE(f.Link.Sent.empty());
    }
}

TEST(ApplyCueParameter, UnknownParametersAndCuesOutsideTheListAreIgnored)
{
    EditFixture f({100, 200});
    f.Link.MirroringOn = true;
    // Cue 2 is one past the two cues and -1 is before them; every call returns false, sends
    // nothing and leaves Flags at zero.
    for (auto [param, cue] : {std::pair{244, 2}, std::pair{244, -1}, std::pair{86, 0}, std::pair{152, 0},
                              std::pair{219, 0}, std::pair{242, 0}, std::pair{300, 0}}) {
        EXPECT_FALSE(ApplyCueParameter(f.Ctx, param, cue, 255, true)) << param;
    }
    EXPECT_TRUE(f.Link.Sent.empty());
    EXPECT_EQ(f.Cue(0).Flags, 0);
}

TEST(ApplyCueParameter, LiveUpdateFiresAnotherCueFirstWithoutSendingTheFire)
{
    EditFixture f({100, 200, 300, 400, 500});
    // Cue 2 is current, so switching live update on for cue 4 first makes cue 4 current. Yet the
    // only message sent is the 156 value itself.
    f.TheShow.Snapshots.CurrentCue = 2;
    f.Link.MirroringOn = true;
    ApplyCueParameter(f.Ctx, 156, 4, 255, true);
    EXPECT_EQ(f.TheShow.Snapshots.CurrentCue, 4);
    EXPECT_TRUE(f.TheShow.Snapshots.LiveUpdate);
    EXPECT_THAT(f.Link.Sent, ElementsAre(Value(156, 4, 255)));
    EXPECT_EQ(f.Views.Calls.back(), "LiveUpdateChanged(on)");

    f.Views.Calls.clear();
    ApplyCueParameter(f.Ctx, 156, 4, 0, false); // already current: no fire
    EXPECT_FALSE(f.TheShow.Snapshots.LiveUpdate);
    EXPECT_THAT(f.Views.Calls, ElementsAre("LiveUpdateChanged(off)"));
}

TEST(CueSetFlag, AppliesEchoesWhileMirroringAndRedrawsTheScopeCell)
{
    EditFixture f({100, 200});
    f.Link.MirroringOn = true;
    // Index 1 repaints scope cell 2, and Views.Modified shows the show was marked changed.
    CueSetFlag(f.Ctx, 1, 244, 255);
    EXPECT_EQ(f.Cue(1).Flags, CueFlagRelays);
    EXPECT_THAT(f.Link.Sent, ElementsAre(Value(244, 1, 255)));
    EXPECT_THAT(f.Views.Calls, ElementsAre("RepaintScopeCell(2)"));
    EXPECT_TRUE(f.Views.Modified);
}

TEST(ReleaseCueMIDIEntry, ReceivedDeleteReleasesTheEntryWithoutSending)
{
    EditFixture f({100, 200});
    NewEntry(f.TheShow, 1, 'A', 0x90);
    f.Link.MirroringOn = true;
    // With echo false nothing is sent even while mirroring. 0 reports success, and -1 means the
    // cue has no entry or lies outside the list.
    EXPECT_EQ(ReleaseCueMIDIEntry(f.Ctx, 1, false), 0);
    EXPECT_EQ(f.TheShow.MIDIList.Count(), 0);
    EXPECT_EQ(f.Cue(1).Midi, nullptr);
    EXPECT_FALSE(f.Cue(1).Flags & CueFlagMidi);
    EXPECT_TRUE(f.Link.Sent.empty());
    EXPECT_EQ(ReleaseCueMIDIEntry(f.Ctx, 1, true), -1); // nothing left to release
    EXPECT_EQ(ReleaseCueMIDIEntry(f.Ctx, 5, true), -1);
}

TEST(MIDIEntryCreated, SendsTheEntryAndTheCuesLinkWhileMirroring)
{
    EditFixture f({100, 200, 300});
    NewEntry(f.TheShow, 0, 'A', 0x90);
    NewEntry(f.TheShow, 2, 'A', 0x90);
    f.Link.MirroringOn = true;
    // Cue 2's entry is second in the list, so the entry message carries index 1 and the link value
    // the one-based number 2. Row 3 is refreshed, one past the cue index.
    MIDIEntryCreated(f.Ctx, 2);
    EXPECT_THAT(f.Link.Sent, ElementsAre(MidiEntryMessage(201, 1), Value(243, 2, 2)));
    EXPECT_THAT(f.Views.Calls, ElementsAre("RefreshCueListRow(3)"));
}

} // namespace
