/*
 * Checks how a change on the live console reaches the stored cue list and the alias presets
 * through ApplyLiveValue, RecallCue and ApplyChannelAttribute. Build makes a show with the one
 * channel Vox, a parameter map over Keys, and absolute or relative cues numbered 100, 200 and
 * onward. It then marks a current cue and refreshes the base copy. Stored reads one key back from
 * every cue, so each expectation is a row across the whole list.
 */
#include <gtest/gtest.h>

#include "show/ShowFixture.h"

namespace k7 {
namespace {

using test::ShowBuilder;

constexpr ChannelId Vox = 0x0101;
const ParameterKey Eq = MakeKey(Vox, 2, 8);     // plain value
const ParameterKey Gain = MakeKey(Vox, 2, 7);   // relative-capable
const ParameterKey Fader = MakeKey(Vox, 3, 1);  // relative-capable fader
const ParameterKey Mute = MakeKey(Vox, 3, 2);   // follows the other list mode
const ParameterKey Fx2 = MakeKey(Vox, 4, 0x12); // Fx2..Fx4: one nibble group
const ParameterKey Fx3 = MakeKey(Vox, 4, 0x13);
const ParameterKey Fx4 = MakeKey(Vox, 4, 0x14);
const ParameterKey Fader64 = MakeKey(Vox, 64, 1); // excluded by default
// The order of Keys is the order of every value vector, so Pos turns a key into the index used in
// cue and preset values.
const std::vector<ParameterKey> Keys{Eq, Gain, Fader, Mute, Fx2, Fx3, Fx4, Fader64};

size_t Pos(ParameterKey key) { return static_cast<size_t>(std::find(Keys.begin(), Keys.end(), key) - Keys.begin()); }

struct CueSpec {
    bool Relative;
    std::vector<std::pair<ParameterKey, uint8_t>> Values; // others are 0
    std::string Name = "Vox";                             // empty: no record
};

ShowBuilder Build(const std::vector<CueSpec>& cues, int current)
{
    ShowBuilder b;
    b.AddChannel(1, 1, "Vox");
    b.AddMap(Keys);
    b.SetLive(Bytes(Keys.size(), 0));
    int number = 100;
    for (const CueSpec& spec : cues) {
        Bytes values(Keys.size(), 0);
        for (auto [key, v] : spec.Values) values[Pos(key)] = v;
        CueRecord& c = b.AddCue(number, values, spec.Relative);
        number += 100;
        // A cue whose record name differs from the channel's current name counts as another alias
        // and is passed over.
        if (!spec.Name.empty()) c.Channels.push_back(ShowBuilder::Record(Vox, spec.Name));
    }
    b.Finish();
    b.TheShow.Snapshots.LiveUpdate = true;
    b.TheShow.Snapshots.CurrentCue = current;
    RefreshBaseCopy(b.TheShow);
    return b;
}

std::vector<int> Stored(const Show& s, ParameterKey key)
{
    std::vector<int> v;
    for (const auto& c : s.Snapshots.Cues) v.push_back(c->Values[Pos(key)]);
    return v;
}

TEST(LiveUpdate, AbsoluteCuesTrackByListMode)
{
    struct Case {
        const char* What;
        ParameterKey Key;
        uint16_t ConsoleFlags;
        std::vector<int> Before, After;
    };
    // With flag 0, plain and relative-capable keys track while a cue's stored value equals the
    // current cue's old value (100, 100, then 50 stops the run). Faders reach every cue, mutes
    // stay in the current cue and section 64 faders change nothing. Flag 1 swaps tracking with
    // current-only and ignores the exclusion.
    const Case cases[] = {
        {"tracking cues follow", Eq, 0, {100, 100, 50}, {80, 80, 50}},
        {"relative-capable keys track too", Gain, 0, {100, 100, 50}, {80, 80, 50}},
        {"faders go everywhere", Fader, 0, {100, 100, 50}, {80, 80, 80}},
        {"mutes stay in the current cue", Mute, 0, {100, 100, 50}, {80, 100, 50}},
        {"excluded fader section", Fader64, 0, {100, 100, 50}, {100, 100, 50}},
        {"console flag: current cue only", Eq, 1, {100, 100, 50}, {80, 100, 50}},
        {"console flag: fader in the current cue", Fader, 1, {100, 100, 50}, {80, 100, 50}},
        {"console flag: mutes go through the list", Mute, 1, {100, 100, 50}, {80, 80, 50}},
        {"console flag: exclusion does not apply", Fader64, 1, {100, 100, 50}, {80, 100, 50}},
    };
    for (const Case& c : cases) {
        std::vector<CueSpec> cues;
        for (int v : c.Before) cues.push_back({false, {{c.Key, static_cast<uint8_t>(v)}}});
        ShowBuilder b = Build(cues, 0);
        b.TheShow.ConsoleFlags = c.ConsoleFlags;
        ApplyLiveValue(b.TheShow, c.Key, 80);
        EXPECT_EQ(Stored(b.TheShow, c.Key), c.After) << c.What;
    }
}

TEST(LiveUpdate, OnlyCuesUsingTheCurrentNameFollow)
{
    // Cue 1 is named Lead and cue 2 has no record, so both keep 100. Cue 3, under Vox, still
    // follows, so a cue with another name is skipped rather than ending the run.
    ShowBuilder b =
        Build({{false, {{Eq, 100}}}, {false, {{Eq, 100}}, "Lead"}, {false, {{Eq, 100}}, ""}, {false, {{Eq, 100}}}}, 0);
    ApplyLiveValue(b.TheShow, Eq, 80);
    EXPECT_EQ(Stored(b.TheShow, Eq), (std::vector<int>{80, 100, 100, 80}));

    // A long channel name is compared as far as a record holds it.
    FindChannel(b.TheShow.Console, Vox)->Record.SetName("Vox and a long tail");
    // Cue 1 now holds 80, which matches cue 0's old value, so both take 60. Cue 3, still named
    // Vox, no longer matches the renamed channel.
    for (int j : {0, 1}) b.TheShow.Snapshots.Cues[static_cast<size_t>(j)]->Channels[0].SetName("Vox and a long tail");
    b.TheShow.Snapshots.Cues[1]->Values[Pos(Eq)] = 80;
    ApplyLiveValue(b.TheShow, Eq, 60);
    EXPECT_EQ(Stored(b.TheShow, Eq), (std::vector<int>{60, 60, 100, 80}));
}

TEST(LiveUpdate, NibbleGroupsTrackTogether)
{
    // A cue follows only if the whole Fx2..Fx4 group matches the current cue. Cue 2 differs in Fx2
    // and cue 3 in Fx4, so each keeps 100 for Fx3.
    ShowBuilder b = Build({{false, {{Fx2, 10}, {Fx3, 100}, {Fx4, 20}}},
                           {false, {{Fx2, 10}, {Fx3, 100}, {Fx4, 20}}},
                           {false, {{Fx2, 11}, {Fx3, 100}, {Fx4, 20}}},
                           {false, {{Fx2, 10}, {Fx3, 100}, {Fx4, 21}}}},
                          0);
    ApplyLiveValue(b.TheShow, Fx3, 80);
    EXPECT_EQ(Stored(b.TheShow, Fx3), (std::vector<int>{80, 80, 100, 100}));
    ApplyLiveValue(b.TheShow, Fx2, 5);
    EXPECT_EQ(Stored(b.TheShow, Fx2), (std::vector<int>{5, 5, 11, 10}));
}

TEST(LiveUpdate, RelativeBlocks)
{
    // A0 absolute, R1 and R2 relative on A0, A3 absolute.
    const std::vector<CueSpec> cues{
        {false, {{Eq, 100}, {Gain, 100}, {Fader, 100}}},
        {true, {{Eq, 100}, {Gain, 10}, {Fader, 10}}},
        {true, {{Eq, 50}, {Gain, 5}, {Fader, 5}}},
        {false, {{Eq, 100}, {Gain, 100}, {Fader, 100}}},
    };
    struct Case {
        const char* What;
        int Current;
        ParameterKey Key;
        uint16_t ConsoleFlags;
        bool LiveRelative, FadersOption;
        std::vector<int> After;
        bool R1Negative;
    };
    // R1's Gain 10 is an offset on A0. Keeping the offset moves A0 to 80-10=70, while recomputing
    // it stores 20 with the sign bit set, since 100-20=80. A fader change at R1 reaches A3 only
    // with the option. From A3 under flag 0, the change stops at the block and leaves A0 at 100.
    const Case cases[] = {
        {"offset kept: the base moves", 1, Gain, 1, true, false, {70, 10, 5, 100}, false},
        {"offset recomputed", 1, Gain, 1, false, false, {100, 20, 5, 100}, true},
        {"plain key over the block from its base", 0, Eq, 1, true, false, {80, 80, 50, 100}, false},
        {"plain key from inside the block", 2, Eq, 1, true, false, {100, 100, 80, 100}, false},
        {"relative-capable key: base cue only", 0, Gain, 1, true, false, {80, 10, 5, 100}, false},
        {"whole list skips offsets", 3, Gain, 0, false, false, {80, 10, 5, 80}, false},
        {"whole list: plain keys in relative cues", 3, Eq, 0, false, false, {80, 80, 50, 80}, false},
        {"whole list: faders skip the block", 3, Fader, 0, false, false, {100, 10, 5, 80}, false},
        {"faders stop inside a block", 1, Fader, 0, false, false, {100, 10, 5, 100}, false},
        {"faders pass with the option", 1, Fader, 0, false, true, {100, 10, 5, 80}, false},
    };
    for (const Case& c : cases) {
        ShowBuilder b = Build(cues, c.Current);
        Show& s = b.TheShow;
        s.ConsoleFlags = c.ConsoleFlags;
        s.Snapshots.LiveUpdateRelative = c.LiveRelative;
        s.LiveUpdateFadersOption = c.FadersOption;
        ApplyLiveValue(s, c.Key, 80);
        EXPECT_EQ(Stored(s, c.Key), c.After) << c.What;
        EXPECT_EQ(s.Snapshots.Cues[1]->SignBit(static_cast<int>(Pos(c.Key))), c.R1Negative) << c.What;
        // In both fader cases at R1, the base copy holds the live value 80, whether or not A3
        // takes it.
        if (c.Key == Fader && c.Current == 1) {
            ASSERT_NE(s.Snapshots.BaseCopy, nullptr);
            EXPECT_EQ(s.Snapshots.BaseCopy->Values[Pos(Fader)], 80) << c.What;
        }
    }
}

TEST(LiveUpdate, AliasPresetTakesTheValue)
{
    ShowBuilder b = Build({{false, {{Eq, 100}}}}, 0);
    Show& s = b.TheShow;
    // Library 0 holds aliases. Only the alias named like the channel takes the live value, and the
    // other stays at 0.
    tPresets& aliases = *PresetLibrary(s, 0);
    AddPreset(s, aliases, *FindChannel(s.Console, Vox), "Lead");
    AddPreset(s, aliases, *FindChannel(s.Console, Vox), "Vox");
    ApplyLiveValue(s, Eq, 77);
    const int current = FindAlias(aliases, 1, "Vox");
    const int other = FindAlias(aliases, 1, "Lead");
    EXPECT_EQ(PresetValue(s, aliases, current, static_cast<int>(Pos(Eq))).Value, 77);
    EXPECT_EQ(PresetValue(s, aliases, other, static_cast<int>(Pos(Eq))).Value, 0);
}

TEST(LiveUpdate, NothingWithoutCurrentCueOrChannel)
{
    // CurrentCue -1 means there is no current cue, so the change is dropped. The later keys name a
    // missing channel and a parameter outside the map, and neither one touches the stored value.
    ShowBuilder b = Build({{false, {{Eq, 100}}}}, -1);
    ApplyLiveValue(b.TheShow, Eq, 80);
    EXPECT_EQ(Stored(b.TheShow, Eq), (std::vector<int>{100}));
    b.TheShow.Snapshots.CurrentCue = 0;
    ApplyLiveValue(b.TheShow, MakeKey(0x0109, 2, 8), 80); // no such channel
    ApplyLiveValue(b.TheShow, MakeKey(Vox, 9, 9), 80);    // not stored
    EXPECT_EQ(Stored(b.TheShow, Eq), (std::vector<int>{100}));
}

TEST(LiveUpdate, RecallFeedsFadersIntoTheList)
{
    for (bool option : {false, true}) {
        ShowBuilder b = Build({{false, {{Fader, 90}}}, {true, {{Fader, 0}}}, {false, {{Fader, 10}}}}, 2);
        Show& s = b.TheShow;
        CueRecord& first = *s.Snapshots.Cues[0];
        first.SetInputBit(0, true);
        first.SetScopeItem(3, 1, true);
        s.LiveUpdateFadersOption = option;
        // Recalling A0 puts 90 on the live fader and feeds it into the list. Without the option,
        // relative R1 stops it before A2. With the option, A2 also takes 90.
        RecallCue(s, 0);
        EXPECT_EQ(s.Snapshots.LiveSnapshot->Values[Pos(Fader)], 90);
        EXPECT_EQ(Stored(s, Fader), (std::vector<int>{90, 0, option ? 90 : 10})) << option;
    }
}

// ---- channel attributes ---------------------------------------------------------------

TEST(LiveUpdate, ChannelAttributesReachTheRecords)
{
    struct Case {
        const char* What;
        uint8_t Operation, Code;
        uint16_t Value;
        std::vector<uint16_t> List;
        bool CurrentOnly;
        int16_t Attr16[2];
        std::vector<uint16_t> After[2];
    };
    // Operation 0 sets one attribute. With the list code, 0 removes the last occurrence of the
    // value, 1 makes it the only entry unless it is already present, and 2 appends it unless it is
    // present. CurrentOnly limits the change to cue 0.
    const Case cases[] = {
        {"attribute 16 in the current cue", 0, AttrFirst, 42, {}, true, {42, 0}, {{}, {}}},
        {"attribute 16 in all cues", 0, AttrFirst, 42, {}, false, {42, 42}, {{}, {}}},
        {"remove the last occurrence", 0, AttrList, 1, {1, 2, 1}, false, {0, 0}, {{1, 2}, {1, 2}}},
        {"remove an absent value", 0, AttrList, 3, {1, 2}, false, {0, 0}, {{1, 2}, {1, 2}}},
        {"make the only value", 1, AttrList, 5, {1, 2}, false, {0, 0}, {{5}, {5}}},
        {"only value already present", 1, AttrList, 2, {1, 2}, false, {0, 0}, {{1, 2}, {1, 2}}},
        {"append", 2, AttrList, 5, {1}, true, {0, 0}, {{1, 5}, {1}}},
        {"append present", 2, AttrList, 1, {1}, false, {0, 0}, {{1}, {1}}},
    };
    for (const Case& c : cases) {
        ShowBuilder b = Build({{false, {}}, {false, {}}, {false, {}, "Lead"}}, 0);
        Show& s = b.TheShow;
        for (auto& cue : s.Snapshots.Cues) cue->Channels[0].SetList(c.List);
        ApplyChannelAttribute(s, MakeKey(Vox, c.Operation, c.Code), c.Value, c.CurrentOnly);
        for (size_t j = 0; j < 2; ++j) {
            const CueChannelRecord& r = s.Snapshots.Cues[j]->Channels[0];
            EXPECT_EQ(r.Attribute(AttrFirst), c.Attr16[j]) << c.What;
            EXPECT_EQ(r.List(), c.After[j]) << c.What;
            // Each list entry adds 2 bytes, and the record's first 16-bit word must track its
            // length, so a list {1, 5} gives FixedSize + 4.
            EXPECT_EQ(r.Length(), CueChannelRecord::FixedSize + 2 * c.After[j].size()) << c.What;
            EXPECT_EQ(GetU16(r.Data.data()), r.Length()) << c.What;
        }
        // Another alias of the channel is left alone.
        EXPECT_EQ(s.Snapshots.Cues[2]->Channels[0].Attribute(AttrFirst), 0) << c.What;
        EXPECT_EQ(s.Snapshots.Cues[2]->Channels[0].List(), c.List) << c.What;
    }
}

TEST(LiveUpdate, ChannelAttributesReachTheAlias)
{
    ShowBuilder b = Build({{false, {}}}, 0);
    Show& s = b.TheShow;
    tPresets& aliases = *PresetLibrary(s, 0);
    AddPreset(s, aliases, *FindChannel(s.Console, Vox), "Vox");
    // Each attribute gets code + 1, both in the current cue and in the Vox alias.
    for (uint8_t code : {AttrFirst, AttrSecond, AttrThird, AttrFourth})
        ApplyChannelAttribute(s, MakeKey(Vox, 0, code), code + 1, true);
    ApplyChannelAttribute(s, MakeKey(Vox, 2, AttrList), 9, true);
    const ChannelRecord& copy = GetPreset(aliases, 0)->Record;
    for (uint8_t code : {AttrFirst, AttrSecond, AttrThird, AttrFourth})
        EXPECT_EQ(copy.Attribute(code), static_cast<int16_t>(code + 1));
    EXPECT_EQ(s.Snapshots.Cues[0]->Channels[0].Attribute(AttrFourth), AttrFourth + 1);

    ApplyChannelAttribute(s, MakeKey(0x0199, 0, AttrFirst), 1, false); // no such channel
    s.Snapshots.CurrentCue = -1;
    ApplyChannelAttribute(s, MakeKey(Vox, 0, AttrFirst), 1, true); // no current cue: the alias still follows
    EXPECT_EQ(s.Snapshots.Cues[0]->Channels[0].Attribute(AttrFirst), AttrFirst + 1);
    EXPECT_EQ(copy.Attribute(AttrFirst), 1);
}

} // namespace
} // namespace k7
