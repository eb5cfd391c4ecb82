/*
 * Checks RecallCue, which copies a cue's in-scope values into the live snapshot by parameter key.
 * Relative values are applied against a base cue or base copy. Channel attributes are updated as
 * cue flags, scope and hold allow, and the follow time and machine-control transport are set. The
 * return value is a mask of the attribute changes made. SetRelative converts a cue between
 * absolute and relative, RefreshBaseCopy picks the base, and CueValue reports effective values.
 * ValueShow gives one input, one output, one four-key map and an all-zero live snapshot.
 */
#include <gtest/gtest.h>

#include "show/ShowFixture.h"

namespace k7 {
namespace {

using test::ShowBuilder;

// ---- values --------------------------------------------------------------------------

constexpr ChannelId In3 = 0x0103;
const ParameterKey EqGain = MakeKey(In3, 2, 7); // relative-capable (item mod 6 = 1)
const ParameterKey EqFreq = MakeKey(In3, 2, 8); // plain
const ParameterKey Fader = MakeKey(In3, 3, 1);  // relative-capable fader
// Output channel 1, section 11, item 5. InputScope leaves it out.
const ParameterKey OutEq = MakeKey(0x0301, 11, 5);

ShowBuilder ValueShow()
{
    ShowBuilder b;
    b.AddChannel(1, 3, "Vox");
    b.AddChannel(3, 1, "Out");
    b.AddMap({EqGain, EqFreq, Fader, OutEq});
    b.SetLive({0, 0, 0, 0});
    return b;
}

void InputScope(CueRecord& c)
{
    // Input bits are zero-based channel numbers, so bit 2 is In3. The items cover EqGain, EqFreq
    // and Fader.
    c.SetInputBit(2, true);
    c.SetScopeItem(2, 7, true);
    c.SetScopeItem(2, 8, true);
    c.SetScopeItem(3, 1, true);
}

TEST(Recall, CopiesInScopeValuesIntoTheLiveSnapshot)
{
    ShowBuilder b = ValueShow();
    InputScope(b.AddCue(100, {10, 20, 30, 40}));
    CueRecord& other = b.AddCue(200, {11, 21, 31, 41});
    other.SetInputBit(2, true);
    other.SetScopeItem(2, 8, true);  // only EqFreq
    other.SetScopeItem(11, 5, true); // and the output
    Show& s = b.Finish();

    // A cue with no channel records changes no attributes, so the mask is 0.
    EXPECT_EQ(RecallCue(s, 0), 0);
    EXPECT_EQ(s.Snapshots.CurrentCue, 0);
    // OutEq is outside the scope and keeps its live 0.
    EXPECT_EQ(s.Snapshots.LiveSnapshot->Values, (Bytes{10, 20, 30, 0}));
    RecallCue(s, 1);
    // Only EqFreq and OutEq are in scope for cue 1, so the values from cue 0 stay on the other
    // keys.
    EXPECT_EQ(s.Snapshots.LiveSnapshot->Values, (Bytes{10, 21, 30, 41}));
    // Index 2 does not exist. Nothing changes and CurrentCue stays at 1.
    EXPECT_EQ(RecallCue(s, 2), 0);
    EXPECT_EQ(s.Snapshots.CurrentCue, 1);
}

TEST(Recall, LiveSnapshotOnAnotherMapIsFoundByKey)
{
    ShowBuilder b = ValueShow();
    b.AddMap({OutEq, Fader, EqFreq, EqGain});
    b.TheShow.Snapshots.LiveSnapshot->Header.MapId = 1;
    InputScope(b.AddCue(100, {10, 20, 30, 40}));
    Show& s = b.Finish();
    RecallCue(s, 0);
    // Values land by key, so the reversed map receives them in reversed positions.
    EXPECT_EQ(s.Snapshots.LiveSnapshot->Values, (Bytes{0, 30, 20, 10}));
}

TEST(Recall, RelativeCuesRecallEffectiveValues)
{
    ShowBuilder b = ValueShow();
    b.AddCue(100, {100, 100, 100, 100});
    CueRecord& rel = b.AddCue(200, {30, 7, 20, 0}, true);
    rel.SetSignBit(0, true);
    InputScope(rel);
    Show& s = b.Finish();
    RecallCue(s, 1);
    ASSERT_NE(s.Snapshots.BaseCopy, nullptr);
    EXPECT_EQ(s.Snapshots.BaseCue, s.Snapshots.Cues[0].get());
    // Cue 0 is the base. EqGain carries a sign bit: 100 − 30 = 70. EqFreq is plain and stays at 7,
    // the fader gives 100 + 20 = 120, and OutEq is out of scope at 0.
    EXPECT_EQ(s.Snapshots.LiveSnapshot->Values, (Bytes{70, 7, 120, 0}));

    // The fader takes its base from the base copy, which live faders move.
    s.Snapshots.BaseCopy->Values[2] = 50;
    RecallCue(s, 1);
    // 50 + 20 = 70.
    EXPECT_EQ(s.Snapshots.LiveSnapshot->Values[2], 70);
}

TEST(Recall, RelativeCueOnItsOwnMap)
{
    // Base and live snapshot on map 0, the relative cue on map 1 in another order.
    ShowBuilder b = ValueShow();
    b.AddMap({Fader, OutEq, EqGain, EqFreq});
    b.AddCue(100, {100, 100, 100, 100});
    CueRecord& rel = b.AddCue(200, {20, 0, 30, 7}, true, 1);
    // Sign bits count positions in the cue's own map, so bit 2 here is EqGain.
    rel.SetSignBit(2, true);
    InputScope(rel);
    Show& s = b.Finish();
    RecallCue(s, 1);
    EXPECT_EQ(s.Snapshots.LiveSnapshot->Values, (Bytes{70, 7, 120, 0}));
}

TEST(Recall, RepeatedKeysRecallInValueOrder)
{
    ShowBuilder b = ValueShow();
    b.AddMap({EqGain, EqFreq, EqGain});
    InputScope(b.AddCue(100, {1, 2, 3}, false, 1));
    Show& s = b.Finish();
    RecallCue(s, 0);
    // EqGain appears twice and the later value, 3, is what stays.
    EXPECT_EQ(s.Snapshots.LiveSnapshot->Values, (Bytes{3, 2, 0, 0}));
}

TEST(Recall, MapsEndingBeforeTheValuesStopTheRecall)
{
    ShowBuilder b = ValueShow();
    b.AddMap({EqGain});
    CueRecord& c = b.AddCue(100, {10, 20}, false, 1); // two values, one key
    InputScope(c);
    c.Timing.UseStepTime = 1;
    Show& s = b.Finish();
    RecallCue(s, 0);
    // Only the first value has a key, so just 10 is recalled.
    EXPECT_EQ(s.Snapshots.LiveSnapshot->Values[0], 10);
    // Step time is on, yet no follow time is set, so the recall stops before it reaches the
    // timing.
    EXPECT_EQ(s.Snapshots.FollowDue, -1); // timing not reached
}

// Cue 0 builds the key list of slot 0 for a run of one map; cue 1 starts at the
// same slot but runs over two maps, and its later values must still be recalled.
TEST(Recall, CuesSharingAStartSlotWalkTheirOwnMaps)
{
    struct Case {
        const char* What;
        std::vector<ParameterKey> SecondMap;
        std::vector<uint8_t> Values;
    };
    const Case cases[] = {
        {"one key per position", {Fader}, {10, 99}},
        {"a repeated key (searched per value)", {Fader, Fader}, {10, 98, 99}},
    };
    for (const Case& c : cases) {
        ShowBuilder b;
        b.AddChannel(1, 3, "Vox");
        b.AddMap({EqGain});
        // The arguments after the values are relative, start map and run length. Cue 1 starts at
        // map 0 and runs over two maps, while the live snapshot uses map 2.
        b.AddMap(c.SecondMap);
        b.AddMap({EqGain, Fader});
        b.SetLive({0, 0}, 2);
        InputScope(b.AddCue(100, {5}));
        CueRecord& longer = b.AddCue(200, c.Values, false, 0, 2);
        InputScope(longer);
        longer.Timing.UseStepTime = 1;
        longer.Timing.StepDuration = 100;
        Show& s = b.Finish();
        std::vector<ParameterKey> keys{EqGain};
        keys.insert(keys.end(), c.SecondMap.begin(), c.SecondMap.end());
        // SnapshotKeys lists the keys over cue 1's own run, not the one-map list that cue 0
        // shares.
        EXPECT_EQ(SnapshotKeys(s, 1), keys) << c.What;
        s.TickClock = 50;
        RecallCue(s, 1);
        EXPECT_EQ(s.Snapshots.LiveSnapshot->Values, (Bytes{10, 99})) << c.What;
        // Tick 50 + step 100 = 150.
        EXPECT_EQ(s.Snapshots.FollowDue, 150) << c.What;
        RecallCue(s, 0); // the shorter cue still ends at its own run
        EXPECT_EQ(s.Snapshots.LiveSnapshot->Values, (Bytes{5, 99})) << c.What;
    }
}

// An absolute cue builds start slot 0's key list for a run of two maps; a
// relative cue on the same slot runs over three. Its third map's keys are not
// on the slot's list, so CueValue gives them 0 (plus the base for
// relative-capable keys) whichever way the recall walks: with or without an
// unrelated key stored twice.
TEST(Recall, RelativeCueOnALongerRunRecallsWhatCueValueGives)
{
    const ParameterKey gain13 = MakeKey(In3, 2, 13); // relative-capable
    const ParameterKey plain14 = MakeKey(In3, 2, 14);
    struct Case {
        const char* What;
        std::vector<ParameterKey> ThirdMap;
        std::vector<uint8_t> Values;
    };
    const Case cases[] = {
        {"every key once (merge walk)", {Fader, gain13, plain14}, {10, 20, 30, 40, 50}},
        {"an out-of-scope key twice (per-key walk)",
         {Fader, gain13, plain14, OutEq, OutEq},
         {10, 20, 30, 40, 50, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ShowBuilder b;
        b.AddChannel(1, 3, "Vox");
        b.AddChannel(3, 1, "Out");
        b.AddMap({EqGain});
        b.AddMap({EqFreq});
        b.AddMap(c.ThirdMap);
        b.AddMap({EqGain, EqFreq, Fader, gain13, plain14});
        b.SetLive({0, 0, 0, 0, 0}, 3);
        b.AddCue(100, {1, 2}, false, 0, 2);                 // builds slot 0's list for two maps
        b.AddCue(200, {100, 100, 100, 100, 100}, false, 3); // the base
        CueRecord& rel = b.AddCue(300, c.Values, true, 0, 3);
        rel.SetSignBit(0, true);
        rel.SetSignBit(2, true);
        InputScope(rel);
        rel.SetScopeItem(2, 13, true);
        rel.SetScopeItem(2, 14, true);
        Show& s = b.Finish();
        RecallCue(s, 2);
        // EqGain 100 - 10, EqFreq 20, and for the third map's keys: the fader's
        // base from the base copy, gain13's from the base cue, plain14 not stored.
        EXPECT_EQ(s.Snapshots.LiveSnapshot->Values, (Bytes{90, 20, 100, 100, 0}));
        for (ParameterKey key : {EqGain, EqFreq, Fader, gain13, plain14})
            EXPECT_EQ(StoredValue(s, -1, key), CueValue(s, 2, key, true)) << std::hex << key;
    }
}

TEST(Recall, SetRelativeWalksTheCuesOwnMaps)
{
    ShowBuilder b;
    b.AddChannel(1, 3, "Vox");
    b.AddMap({EqGain});
    b.AddMap({Fader});
    b.AddMap({EqGain, Fader});
    // Slot 0 is prebuilt for a one-map run, while cue 1 runs over two maps. The conversion must
    // still reach Fader.
    BuildKeyList(b.TheShow.CueMaps, 0, 1); // slot 0 holds the list of a one-map run
    b.AddCue(100, {10, 40}, false, 2);
    b.AddCue(200, {30, 99}, false, 0, 2);
    Show& s = b.Finish();
    SetRelative(s, 1, true);
    // The base is cue 0 on map 2: 30 − 10 = 20 and 99 − 40 = 59.
    EXPECT_EQ(s.Snapshots.Cues[1]->Values, (Bytes{20, 59}));
    SetRelative(s, 1, false);
    EXPECT_EQ(s.Snapshots.Cues[1]->Values, (Bytes{30, 99}));
}

// ---- channel attributes -------------------------------------------------------------

struct AttributeCase {
    // Kind is both the channel type and its kind, Flags are the cue's flags, and Scope sets the
    // cue's scope (or nothing). Held marks the channel as held, and Changes is the mask RecallCue
    // should return.
    const char* What;
    uint8_t Kind;
    uint16_t Flags;
    std::function<void(CueRecord&)> Scope;
    bool Held;
    uint16_t Changes;
};

void InputBit(CueRecord& c) { c.SetInputBit(0, true); }

TEST(Recall, ChannelAttributesByKindAndFlags)
{
    // The cases show the mask echoing the flag bits that took effect, plus 0x0040 for a name
    // change, 0x0020 for control groups, 0x0008 for the third attribute and 0x0100 for the value
    // list.
    const uint16_t allInput = 0x0002 | 0x0004 | 0x0008 | 0x0010 | 0x0020 | 0x0080 | 0x0100;
    const AttributeCase cases[] = {
        {"input names by flag", 1, 0x0002, InputBit, false, 0x0042},
        {"input names by scope set 1", 1, 0,
         [](CueRecord& c) {
             InputBit(c);
             c.SetScopeItem(1, 2, true);
         },
         false, 0x0040},
        {"input scope alone does nothing", 1, 0, InputBit, false, 0},
        {"every input attribute", 1, allInput, InputBit, false, 0x01FE},
        {"second input kind", 2, allInput, [](CueRecord& c) { c.SetInputBit(80, true); }, false, 0x01FE},
        {"held input takes the groups only", 1, allInput, InputBit, true, 0x0020},
        {"input outside the scope", 1, allInput, [](CueRecord& c) { c.SetInputBit(1, true); }, false, 0},
        {"inverted input scope", 1, allInput,
         [](CueRecord& c) {
             InputBit(c);
             c.InvertInputScope = 1;
         },
         false, 0},
        {"output kind 3", 3, 0x0008 | 0x0010 | 0x0200, [](CueRecord& c) { c.SetScopeItem(11, 1, true); }, false,
         0x0158},
        {"output kind 3 ignores input flags", 3, 0x0002 | 0x0004 | 0x0080 | 0x0100,
         [](CueRecord& c) { c.SetScopeItem(11, 1, true); }, false, 0x0040},
        {"kind 4 needs its own set", 4, 0x0008, [](CueRecord& c) { c.SetScopeItem(11, 1, true); }, false, 0},
        {"held output kind 5", 5, 0x0020 | 0x0008, [](CueRecord& c) { c.SetScopeItem(13, 1, true); }, true, 0x0020},
        {"control group titles", 8, 0x0020, nullptr, false, 0x0040},
        {"kind 13", 13, 0x4000, [](CueRecord& c) { c.SetScopeItem(9, 1, true); }, false, 0x0042},
        {"kind 13 name by flag needs set 9", 13, 0x4000, nullptr, false, 0},
        {"kind 14", 14, 0x4000, [](CueRecord& c) { c.SetScopeItem(9, 1, true); }, false, 0x0148},
        {"kind 15", 15, 0x8000, [](CueRecord& c) { c.SetScopeItem(10, 1, true); }, false, 0x0142},
        {"held kind 15", 15, 0x8000, [](CueRecord& c) { c.SetScopeItem(10, 1, true); }, true, 0},
        {"kind 12 has no attributes", 12, 0x2000, nullptr, false, 0},
    };
    for (const AttributeCase& c : cases) {
        ShowBuilder b;
        const uint8_t type = c.Kind;
        ChannelEntry& e = b.AddChannel(type, 1, "Old", c.Kind);
        // The channel starts with every attribute at 1, while the cue record uses distinct values.
        // Every attribute that is allowed through therefore shows up as a change.
        for (uint8_t code : {AttrFirst, AttrSecond, AttrThird, AttrFourth}) e.Record.SetAttribute(code, 1);
        e.Record.SetAttr254(1);
        e.Record.SetHeld(c.Held);
        b.AddMap({1});
        b.SetLive({0});
        CueRecord& cue = b.AddCue(100, {0});
        cue.Flags = c.Flags;
        if (c.Scope) c.Scope(cue);
        CueChannelRecord r = ShowBuilder::Record(MakeChannelId(type, 1), "New");
        for (uint8_t code : {AttrFirst, AttrSecond, AttrThird, AttrFourth}) r.SetAttribute(code, code);
        r.SetAttr254(9);
        r.SetControlGroups(0x10);
        const uint16_t list[] = {7, 8};
        r.SetList(list);
        cue.Channels.push_back(r);
        cue.Channels.push_back(ShowBuilder::Record(0x3F01, "Nobody")); // no such channel
        std::vector<ChannelId> renamed;
        // The hook counts renames, and the checks below expect exactly one call whenever the name
        // bit is reported.
        b.TheShow.Hooks.ChannelRenamed = [&](ChannelId id) { renamed.push_back(id); };
        Show& s = b.Finish();

        EXPECT_EQ(RecallCue(s, 0), c.Changes) << c.What;
        const ChannelRecord& after = FindChannel(s.Console, MakeChannelId(type, 1))->Record;
        EXPECT_EQ(after.Name(), (c.Changes & 0x0040) ? "New" : "Old") << c.What;
        EXPECT_EQ(renamed.size(), (c.Changes & 0x0040) ? 1u : 0u) << c.What;
        EXPECT_EQ(after.ControlGroups(), (c.Changes & 0x0020) ? 0x10u : 0u) << c.What;
        EXPECT_EQ(after.Attribute(AttrThird), (c.Changes & 0x0008) ? AttrThird : 1) << c.What;
        EXPECT_EQ(FindChannel(s.Console, MakeChannelId(type, 1))->Values.size(), (c.Changes & 0x0100) ? 2u : 0u)
            << c.What;
    }
}

TEST(Recall, UnchangedAttributesReportNoChange)
{
    ShowBuilder b;
    ChannelEntry& e = b.AddChannel(1, 1, "Same");
    e.Record.SetAttribute(AttrFirst, 5);
    b.AddMap({1});
    CueRecord& cue = b.AddCue(100, {0});
    cue.Flags = CueFlagInputNames | CueFlagInput249;
    cue.SetInputBit(0, true);
    CueChannelRecord r = ShowBuilder::Record(0x0101, "Same");
    r.SetAttribute(AttrFirst, 5);
    r.SetAttribute(AttrSecond, 6);
    cue.Channels.push_back(r);
    Show& s = b.Finish();
    // AttrFirst already matches and the name is the same, so only the differing AttrSecond is
    // reported. Recalling again finds nothing new.
    EXPECT_EQ(RecallCue(s, 0), CueFlagInput249);
    EXPECT_EQ(RecallCue(s, 0), 0);
}

// ---- timing -------------------------------------------------------------------------------

TEST(Recall, TimingFields)
{
    struct Case {
        uint8_t UseStep, Machine;
        int32_t FollowDue, StopAt, LocateAfter;
        Timecode Shown;
        int32_t Rate;
    };
    // Step 100 at tick 50; Play From 1000, Play To 2000, Locate To 3000; clock at 7, rate 9.
    const Case cases[] = {
        {0, 0, -1, -1, -1, 7, 9},
        {1, 0, 150, -1, -1, 7, 9},
        {0, McPlayFrom, -1, -1, -1, 1000, 4},
        {0, McPlayTo, -1, 2000, -1, 7, 4},
        {0, McLocateTo, -1, -1, -1, 3000, 0},
        {0, McPlayTo | McLocateTo, -1, 2000, 3000, 7, 4},
        {1, McPlayFrom | McPlayTo | McLocateTo, 150, 2000, 3000, 1000, 4},
        {0, McPlayFrom | McLocateTo, -1, -1, -1, 3000, 0},
    };
    for (const Case& c : cases) {
        ShowBuilder b;
        b.AddMap({1});
        CueRecord& cue = b.AddCue(100, {0});
        cue.Timing.UseStepTime = c.UseStep;
        cue.Timing.MachineControl = c.Machine;
        cue.Timing.StepDuration = 100;
        cue.Timing.PlayFrom = 1000;
        cue.Timing.PlayTo = 2000;
        cue.Timing.LocateTo = 3000;
        Show& s = b.Finish();
        s.TickClock = 50;
        s.ShownTimecode = 7;
        s.TransportRate = 9;
        RecallCue(s, 0);
        const std::string what = "step " + std::to_string(c.UseStep) + " flags " + std::to_string(c.Machine);
        EXPECT_EQ(s.Snapshots.FollowDue, c.FollowDue) << what;
        EXPECT_EQ(s.Snapshots.StopAt, c.StopAt) << what;
        EXPECT_EQ(s.Snapshots.LocateAfterStop, c.LocateAfter) << what;
        EXPECT_EQ(s.ShownTimecode, c.Shown) << what;
        EXPECT_EQ(s.TransportRate, c.Rate) << what;
    }
}

// Cue 0 runs 1000 to 2000 and then locates to 3000; cue 1 is fired while that run is on.
TEST(Recall, ANewRunReplacesTheStopPointsOfTheRunBefore)
{
    struct Case {
        const char* What;
        uint8_t Machine;
        int32_t StopAt, LocateAfter;
    };
    const Case cases[] = {
        {"no machine control: the run goes on to its stop", 0, 2000, 3000},
        {"Play From alone runs free", McPlayFrom, -1, -1},
        {"Play To without Locate To stops there and stays", McPlayTo, 6000, -1},
        {"Play To with Locate To", McPlayTo | McLocateTo, 6000, 7000},
        {"Locate To alone stops the transport", McLocateTo, 2000, 3000},
    };
    for (const Case& c : cases) {
        ShowBuilder b;
        b.AddMap({1});
        for (int k = 0; k < 2; ++k) {
            CueTiming& t = b.AddCue(100 * (k + 1), {0}).Timing;
            t.PlayFrom = 1000 + 4000 * k;
            t.PlayTo = 2000 + 4000 * k;
            t.LocateTo = 3000 + 4000 * k;
            t.MachineControl = k == 0 ? McPlayFrom | McPlayTo | McLocateTo : c.Machine;
        }
        Show& s = b.Finish();
        // Cue 0 sets StopAt 2000 and LocateAfterStop 3000. Cue 1 then fires at 1500, while that
        // run is on.
        RecallCue(s, 0);
        s.ShownTimecode = 1500;
        RecallCue(s, 1);
        EXPECT_EQ(s.Snapshots.StopAt, c.StopAt) << c.What;
        EXPECT_EQ(s.Snapshots.LocateAfterStop, c.LocateAfter) << c.What;
    }
}

// ---- base copy and relative cues ----------------------------------------------------------

TEST(Recall, BaseCopyFollowsTheCurrentCue)
{
    struct Case {
        std::vector<bool> Relative;
        int Current;
        // In the cases, the base is the last absolute cue at or before the current one when a
        // relative cue follows. It is the live snapshot when the first cue is relative, and there
        // is none when no cue is relative.
        int BaseCue; // -1 live snapshot, -2 none
    };
    const Case cases[] = {
        {{false, false}, 0, -2}, {{false, true}, 0, 0},        {{false, true, true}, 2, 0},
        {{true, false}, 0, -1},  {{false, false, true}, 2, 1},
    };
    for (const Case& c : cases) {
        ShowBuilder b = ValueShow();
        for (size_t k = 0; k < c.Relative.size(); ++k)
            b.AddCue(100 * static_cast<int>(k + 1), {uint8_t(k), 0, 0, 0}, c.Relative[k]);
        Show& s = b.Finish();
        s.Snapshots.CurrentCue = c.Current;
        RefreshBaseCopy(s);
        if (c.BaseCue == -2) {
            EXPECT_EQ(s.Snapshots.BaseCue, nullptr) << c.Current;
            EXPECT_EQ(s.Snapshots.BaseCopy, nullptr) << c.Current;
        } else {
            // GetCue with -1 returns the live snapshot, as the case codes expect.
            const CueRecord* base = GetCue(s, c.BaseCue);
            EXPECT_EQ(s.Snapshots.BaseCue, base) << c.Current;
            ASSERT_NE(s.Snapshots.BaseCopy, nullptr);
            EXPECT_EQ(s.Snapshots.BaseCopy->Values, base->Values);
        }
    }
}

TEST(Recall, BaseCopyIsKeptWhileTheBaseStaysTheSame)
{
    ShowBuilder b = ValueShow();
    b.AddCue(100, {1, 1, 1, 1});
    b.AddCue(200, {0, 0, 0, 0}, true);
    b.AddCue(300, {0, 0, 0, 0}, true);
    Show& s = b.Finish();
    RecallCue(s, 1);
    s.Snapshots.BaseCopy->Values[0] = 99;
    RecallCue(s, 2); // same base: the live-moved copy stays
    EXPECT_EQ(s.Snapshots.BaseCopy->Values[0], 99);
    RecallCue(s, 0); // the base itself: a fresh copy
    EXPECT_EQ(s.Snapshots.BaseCopy->Values[0], 1);

    DeleteCue(s, 0); // the base goes; no pointer to it survives
    // Cue 0 is now the former cue 1, and BaseCue must not point at it.
    EXPECT_NE(s.Snapshots.BaseCue, GetCue(s, 0));
}

TEST(Recall, SetRelativeRoundTrip)
{
    ShowBuilder b = ValueShow();
    b.AddCue(100, {100, 100, 200, 100});
    b.AddCue(200, {40, 7, 255, 9});
    Show& s = b.Finish();
    SetRelative(s, 1, true);
    const CueRecord& c = *s.Snapshots.Cues[1];
    EXPECT_TRUE(c.Relative());
    // EqGain 100 − 40 = 60 with its sign bit set, and the fader 255 − 200 = 55 without. One byte
    // of sign bits covers all four values.
    EXPECT_EQ(c.Values, (Bytes{60, 7, 55, 9})); // EqFreq and OutEq are plain values
    EXPECT_TRUE(c.SignBit(0));
    EXPECT_FALSE(c.SignBit(2));
    EXPECT_EQ(c.SignBits.size(), 1u);
    // CueValue gives the effective value, 100 − 60 = 40.
    EXPECT_EQ(CueValue(s, 1, EqGain, false), 40);

    // The base moves up: going back to absolute clamps at 255.
    s.Snapshots.Cues[0]->Values[2] = 250;
    SetRelative(s, 1, false);
    EXPECT_FALSE(c.Relative());
    EXPECT_TRUE(c.SignBits.empty());
    // 250 + 55 = 305 is clamped to 255, and the sign bits are cleared.
    EXPECT_EQ(c.Values, (Bytes{40, 7, 255, 9}));

    SetRelative(s, 1, false); // already absolute
    EXPECT_EQ(c.Values, (Bytes{40, 7, 255, 9}));
    // Cue 5 does not exist and is ignored.
    SetRelative(s, 5, true);
}

TEST(Recall, RelativeFirstCueSitsOnTheLiveSnapshot)
{
    ShowBuilder b = ValueShow();
    b.SetLive({50, 0, 0, 0});
    b.AddCue(100, {50, 0, 0, 0});
    Show& s = b.Finish();
    // With no cue before it, the base is the live snapshot: 50 − 50 = 0. After the live value
    // moves to 60, the effective value is 60 + 0.
    SetRelative(s, 0, true);
    EXPECT_EQ(s.Snapshots.Cues[0]->Values[0], 0);
    s.Snapshots.LiveSnapshot->Values[0] = 60;
    EXPECT_EQ(CueValue(s, 0, EqGain, false), 60);
}

} // namespace
} // namespace k7
