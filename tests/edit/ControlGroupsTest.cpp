/*
 * Tests the control group edits on a ChannelFixture, which is built from the CG1 title of each
 * cue, with nullopt for a cue that lacks the group. The edits are typing a title, clearing a
 * group, assigning a channel, a bank or a set, auto-muting, and refreshing the scope flag. Each
 * edit starts at one cue and ripples forward through the following cues that carry the starting
 * cue's title. It returns the last cue reached, or -1 when it changes nothing. The tests then
 * check titles, membership masks (bit 0 is CG1, bit 2 is CG3), mute values, group flags, user
 * messages and the order of the messages recorded in f.Link.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "ChannelFixture.h"
#include "edit/CueEdits.h"

using namespace k7;
using namespace k7::test;
using ::testing::ElementsAre;
using Titles = std::vector<std::string>;
using Masks = std::vector<uint32_t>;

namespace {

using OptTitles = std::vector<std::optional<std::string>>;

// Each case types "New" into CG1 and checks where the ripple stops. In the first case, cues 0 to 2
// carry "A" and cue 3 carries "B", so the edit returns 2. The "A" in cue 4 is never reached,
// because the ripple stops at the first title that differs.
TEST(ControlGroupRipple, ReachesTheCuesThatCarryTheStartingTitle)
{
    // Before holds the starting titles, with nullopt for a cue without CG1. Cue is where the title
    // is typed. Last is the expected return value. After holds the expected titles, where a cue
    // without the group reads "-".
    struct Case {
        const char* What;
        OptTitles Before;
        int Cue;
        int Last;
        Titles After;
    };
    const Case cases[] = {
        {"ends at another title", {"A", "A", "A", "B", "A"}, 0, 2, {"New", "New", "New", "B", "A"}},
        {"earlier cues untouched", {"A", "A", "A", "B"}, 1, 2, {"A", "New", "New", "B"}},
        {"ends at a cue without the group", {"A", std::nullopt, "A"}, 0, 0, {"New", "-", "A"}},
        {"ends with the list", {"B", "A", "A"}, 1, 2, {"B", "New", "New"}},
        {"a single cue", {"A", "B"}, 0, 0, {"New", "B"}},
        {"an empty title ripples like any other", {"", "", "A"}, 0, 1, {"New", "New", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ChannelFixture f(c.Before);
        // The third argument is the group number. Every case here edits CG1.
        EXPECT_EQ(SetControlGroupTitle(f.Ctx, c.Cue, 1, "New"), c.Last);
        EXPECT_EQ(f.Titles(1), c.After);
    }
}

// The states expected from ControlGroupState are 0 for cues the edit did not touch, 2 for the
// typed cue and 1 for each cue the ripple reached.
TEST(SetControlGroupTitle, MarksTheTypedCueBlueAndTheRippleGreen)
{
    // Cues 5 to 9 carry the same title, cue 10 another one.
    OptTitles titles(11, std::string("Band"));
    // Cues 0 to 4 also carry "Band", but they come before the typed cue, so they must stay at
    // state 0.
    titles[10] = "Other";
    ChannelFixture f(titles);
    // Cue 6 ends at state 1 like its neighbours, so an earlier hand edit inside the ripple neither
    // stops the ripple nor keeps its own mark.
    f.Group(6, 1).SetFlags(CGEditedHere); // an edit inside the ripple is carried over
    f.Link.MirroringOn = true;
    EXPECT_EQ(SetControlGroupTitle(f.Ctx, 5, 1, "Brass"), 9);

    std::vector<int> states;
    // Only cue 5 is expected at 2, and cue 10 ("Other") stays 0 because the ripple stops there.
    for (int i = 0; i < 11; ++i) states.push_back(ControlGroupState(f.TheShow, i, 1));
    EXPECT_EQ(states, (std::vector<int>{0, 1, 1, 1, 1, 2, 1, 1, 1, 1, 0}));
    EXPECT_EQ(f.Titles(1)[9], "Brass");
    EXPECT_EQ(f.Titles(1)[10], "Other");
    // The following cues are sent first, then the typed one.
    EXPECT_EQ(f.Sent(), (Titles{"Entry(6,CG1)", "Entry(7,CG1)", "Entry(8,CG1)", "Entry(9,CG1)", "Entry(5,CG1)"}));
    EXPECT_TRUE(f.Views.Modified);
}

// Typing a title equal to the stored one, or typing into a group the cue lacks, returns -1 and
// leaves no trace: no flags, no messages and no modified mark.
TEST(SetControlGroupTitle, SameTitleChangesNothingAndLongTitlesAreCut)
{
    ChannelFixture f({"A", "A"});
    f.Link.MirroringOn = true;
    EXPECT_EQ(SetControlGroupTitle(f.Ctx, 0, 1, "A"), -1);
    EXPECT_EQ(SetControlGroupTitle(f.Ctx, 0, 9, "X"), -1); // no such group in the cue
    EXPECT_EQ(f.Group(0, 1).Flags(), 0);
    EXPECT_TRUE(f.Link.Sent.empty());
    EXPECT_FALSE(f.Views.Modified);

    // The 20-character text is expected to be stored as its first 15 characters in both rippled
    // cues.
    SetControlGroupTitle(f.Ctx, 0, 1, "A title of twenty ch");
    EXPECT_EQ(f.Titles(1), (Titles{"A title of twen", "A title of twen"}));
    // Typing the same long text again is the same title.
    f.Link.Sent.clear();
    // The comparison is made against the cut text, so retyping the same long text returns -1 and
    // sends nothing.
    EXPECT_EQ(SetControlGroupTitle(f.Ctx, 0, 1, "A title of twenty ch"), -1);
    EXPECT_TRUE(f.Link.Sent.empty());
}

// Clearing CG1 in cue 0 ripples over cues 0 and 1, which carry "A", and returns 1. It also removes
// the CG1 bit from every member there.
TEST(ClearControlGroup, EmptiesTitlesAndMembersThroughTheRippleAndMutesLeavers)
{
    ChannelFixture f({"A", "A", "B"});
    // A channel whose only group is CG1 is muted with 255 when it leaves. Cue 2 keeps mask 1 and
    // stays unmuted.
    f.SetMasks(Input(3), 0b001); // only in CG1: muted when it leaves
    f.SetMasks(Input(5), 0b011); // also in CG2: stays unmuted
    f.Group(0, 1).SetFlags(CGEditedHere | CGToggled);
    EXPECT_EQ(ClearControlGroup(f.Ctx, 0, 1), 1);
    EXPECT_EQ(f.Titles(1), (Titles{"", "", "B"}));
    EXPECT_EQ(f.Masks(Input(3)), (Masks{0, 0, 1}));
    // Input 5 keeps bit 1 (CG2), so its mask drops from 3 to 2 in the ripple and it stays at 0
    // (unmuted).
    EXPECT_EQ(f.Masks(Input(5)), (Masks{2, 2, 3}));
    EXPECT_EQ(f.Muted(0, Input(3)), 255);
    EXPECT_EQ(f.Muted(1, Input(3)), 255);
    EXPECT_EQ(f.Muted(2, Input(3)), 0);
    EXPECT_EQ(f.Muted(0, Input(5)), 0);
    // Clearing also resets the hand-edit and toggle flags of the starting cue.
    EXPECT_EQ(f.Group(0, 1).Flags(), 0);
}

// Each channel id is paired with the section that holds its mute switch, and MakeKey(id, section,
// 2) is that switch. The test joins and then leaves CG2 in cue 0 and checks the switch value and
// the message order.
TEST(AutoMute, UsesTheMuteSwitchOfEachChannelTypeAndOnlyWhileAutoMutingIsOn)
{
    struct Case {
        ChannelId Id;
        uint8_t Section;
    };
    const Case cases[] = {{Input(1), 3},
                          {MakeChannelId(2, 1), 3},
                          {MakeChannelId(3, 1), 11},
                          {MakeChannelId(4, 1), 12},
                          {MakeChannelId(5, 1), 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ChannelFixture::Id(c.Id));
        ChannelFixture f({"A"});
        f.Link.MirroringOn = true;
        const ParameterKey key = MakeKey(c.Id, c.Section, 2);
        AssignChannelToGroup(f.Ctx, 0, c.Id, 2, false); // joins its first group: unmuted
        // The value is set to 77 between joining and leaving, so a stored 255 afterwards proves
        // that the leave wrote the mute.
        SetCueValue(f.TheShow, 0, key, 77);
        AssignChannelToGroup(f.Ctx, 0, c.Id, 2, true); // leaves its last group: muted
        EXPECT_EQ(StoredValue(f.TheShow, 0, key), 255);
        const std::string flag = "Flag(0," + ChannelFixture::Key(key);
        // The expected order is mute flag 0 then the channel record on joining, and mute flag 255
        // then the record on leaving.
        EXPECT_EQ(f.Sent(), (Titles{flag + "=0)", "Entry(0," + ChannelFixture::Id(c.Id) + ")", flag + "=255)",
                                    "Entry(0," + ChannelFixture::Id(c.Id) + ")"}));

        // With AutoMuting off, the switch keeps its earlier 255 and only the two channel records
        // are sent.
        f.TheShow.AutoMuting = false;
        f.Link.Sent.clear();
        AssignChannelToGroup(f.Ctx, 0, c.Id, 2, false);
        AssignChannelToGroup(f.Ctx, 0, c.Id, 2, true);
        EXPECT_EQ(StoredValue(f.TheShow, 0, key), 255);
        EXPECT_EQ(f.Sent().size(), 2u); // the records only
    }
}

// A channel that already belongs to any group draws a warning that lists all of its groups, and is
// then added anyway. Mask 0b101 plus CG2 gives 0b111.
TEST(AssignChannelToGroup, WarnsAboutEveryGroupTheChannelIsInAndAssignsAllTheSame)
{
    ChannelFixture f({"A", "A"});
    f.Channel(1, Input(4)).SetControlGroups(0b101);
    f.Channel(1, Input(4)).SetName("Vox 4");
    AssignChannelToGroup(f.Ctx, 1, Input(4), 2, false);
    EXPECT_EQ(f.Channel(1, Input(4)).ControlGroups(), 0b111u);
    // Assigning it to a group it is in warns too, listing that group.
    AssignChannelToGroup(f.Ctx, 0, Input(6), 2, false);
    AssignChannelToGroup(f.Ctx, 0, Input(6), 2, false);
    EXPECT_THAT(f.User.Messages, ElementsAre("Warning: Channel 4 - Vox 4 is already assigned to CG 1, 3 in cue 2.00",
                                             "Warning: Channel 6 - In6 is already assigned to CG 2 in cue 1.00"));
    // A cue without the channel's record: nothing happens.
    f.Link.MirroringOn = true;
    AssignChannelToGroup(f.Ctx, 0, Input(11), 2, false);
    EXPECT_TRUE(f.Link.Sent.empty());
    // GroupList numbers the bits from 1, so bit 0 and bit 31 give "1, 32".
    EXPECT_EQ(GroupList(0x80000001u), "1, 32");
}

// A plain click sets CG1's members to exactly the chosen channel in cues 0 to 2 and returns 2.
// Input 3 loses CG1 there and is muted, while cue 3 ("B") keeps it.
TEST(AssignChannel, PlainClickReplacesMembersAndTitlesTheRippleWithTheChannelsName)
{
    ChannelFixture f({"A", "A", "A", "B"});
    f.SetMasks(Input(3), 0b001);
    f.Channel(0, Input(5)).SetName("Lead");
    f.Channel(1, Input(5)).SetName("Other name");
    EXPECT_EQ(AssignChannel(f.Ctx, 0, 1, 1, false, NoAlias, 5), 2);
    // The title comes from the channel's name in the clicked cue, so cue 1 also gets "Lead"
    // instead of its own "Other name".
    EXPECT_EQ(f.Titles(1), (Titles{"Lead", "Lead", "Lead", "B"}));
    EXPECT_EQ(f.Masks(Input(5)), (Masks{1, 1, 1, 0}));
    EXPECT_EQ(f.Masks(Input(3)), (Masks{0, 0, 0, 1}));
    EXPECT_EQ(f.Muted(1, Input(3)), 255);
    EXPECT_EQ(f.Muted(1, Input(5)), 0);
    EXPECT_EQ(f.Group(0, 1).Flags(), 0); // a plain click is not a hand edit
    EXPECT_TRUE(f.User.Messages.empty());
}

// A toggle adds input 5 next to input 3 through the ripple, keeps the title "A", and sets
// CGEditedHere and CGToggled only on the clicked cue.
TEST(AssignChannel, ToggleAddsOrRemovesOneMemberKeepsTheTitleAndMarksTheCue)
{
    ChannelFixture f({"A", "A"});
    f.SetMasks(Input(3), 0b001);
    EXPECT_EQ(AssignChannel(f.Ctx, 0, 1, 1, true, NoAlias, 5), 1);
    EXPECT_EQ(f.Masks(Input(5)), (Masks{1, 1}));
    EXPECT_EQ(f.Masks(Input(3)), (Masks{1, 1}));
    EXPECT_EQ(f.Titles(1), (Titles{"A", "A"}));
    EXPECT_EQ(f.Group(0, 1).Flags(), CGEditedHere | CGToggled);
    EXPECT_EQ(f.Group(1, 1).Flags(), 0);

    // Toggling a member that is already there removes it, and because CG1 was its only group it is
    // muted with 255.
    AssignChannel(f.Ctx, 0, 1, 1, true, NoAlias, 3);
    EXPECT_EQ(f.Masks(Input(3)), (Masks{0, 0}));
    EXPECT_EQ(f.Muted(0, Input(3)), 255);
}

// Choosing an alias for channel 2 copies the alias's name, attributes and stored values into the
// channel's record in every cue of the ripple, and titles the group with the alias name.
TEST(AssignChannel, AliasIsAppliedThroughTheRipple)
{
    ChannelFixture f({"A", "A"});
    f.Link.MirroringOn = true;
    const int vox = f.AliasIndex("02 - Vox");
    // AliasIndex is expected to return a negative value when the fixture has no alias of that
    // label, so the test stops here instead of passing a bad index.
    ASSERT_GE(vox, 0);
    EXPECT_EQ(AssignChannel(f.Ctx, 0, 1, 1, false, vox, 2), 1);
    for (int cue : {0, 1}) {
        const CueChannelRecord& r = f.Channel(cue, Input(2));
        EXPECT_EQ(r.Name(), "Vox");
        EXPECT_EQ(r.Attribute(AttrFirst), 5);
        EXPECT_EQ(r.Attribute(AttrFourth), -6);
        EXPECT_EQ(r.Attr254(), 9);
        EXPECT_EQ(StoredValue(f.TheShow, cue, MakeKey(Input(2), 3, 1)), 77);
        EXPECT_EQ(StoredValue(f.TheShow, cue, MakeKey(Input(2), 4, 3)), 88);
    }
    EXPECT_EQ(f.Titles(1), (Titles{"Vox", "Vox"}));
    const Titles sent = f.Sent();
    // Cue 0: the alias's values, the group's title, then the member (unmuted).
    EXPECT_EQ(Titles(sent.begin(), sent.begin() + 5), (Titles{"Flag(0,T1.2:3.1=77)", "Flag(0,T1.2:4.3=88)",
                                                              "Entry(0,CG1)", "Flag(0,T1.2:3.2=0)", "Entry(0,T1.2)"}));
}

// Cue 2 returns as the last cue and has its CG1 members emptied, yet it keeps the title "A" and
// the name "Other", and only one warning is raised.
TEST(AssignChannel, AliasConflictStopsTheRippleWithAWarningBox)
{
    ChannelFixture f({"A", "A", "A", "A"});
    f.SetMasks(Input(7), 0b001);
    // In cue 2 channel 2 is "Other" and in CG3 besides CG1.
    f.Channel(2, Input(2)).SetName("Other");
    // Mask 0b101 places the channel in CG1 and CG3, which is what makes the different name a
    // conflict.
    f.Channel(2, Input(2)).SetControlGroups(0b101);
    const int vox = f.AliasIndex("02 - Vox");
    EXPECT_EQ(AssignChannel(f.Ctx, 0, 1, 1, false, vox, 2), 2);
    EXPECT_THAT(f.User.Warnings,
                ElementsAre("Warning: Rippling stopped because channel 2 - In2 is already assigned to a Control "
                            "Group with a different alias in cue 3.00"));
    EXPECT_EQ(f.Titles(1), (Titles{"Vox", "Vox", "A", "A"}));
    // Cue 2 was emptied before the stop; cue 3 is untouched.
    EXPECT_EQ(f.Masks(Input(7)), (Masks{0, 0, 0, 1}));
    // In cue 2, mask 5 drops to 4, so only CG1's bit was removed and the alias was not applied.
    EXPECT_EQ(f.Masks(Input(2)), (Masks{1, 1, 4, 0}));
    EXPECT_EQ(f.Channel(2, Input(2)).Name(), "Other");
}

// Neither case raises a warning. Cue 1's channel is only in the group being edited, and cue 2's
// channel already bears the alias name. The toggle therefore ripples through all three cues and
// returns 2.
TEST(AssignChannel, NoConflictWhenTheChannelIsOnlyInThisGroupOrHasTheAliasName)
{
    ChannelFixture f({"A", "A", "A"});
    f.Channel(1, Input(2)).SetName("Other");
    f.Channel(1, Input(2)).SetControlGroups(0b001); // only in this group
    f.Channel(2, Input(2)).SetName("Vox");
    f.Channel(2, Input(2)).SetControlGroups(0b100); // already the alias
    EXPECT_EQ(AssignChannel(f.Ctx, 0, 1, 1, true, f.AliasIndex("02 - Vox"), 2), 2);
    EXPECT_TRUE(f.User.Warnings.empty());
}

// Removes every record with the given id from one cue. It walks from the end so that an erase does
// not shift the indices still to visit, and an empty list runs no iteration.
void EraseRecord(Show& show, int cue, ChannelId id)
{
    auto& channels = GetCue(show, cue)->Channels;
    const auto& records = channels.Records();
    for (size_t k = records.size(); k-- > 0;)
        if (records[k].Id() == id) channels.erase(records.begin() + static_cast<std::ptrdiff_t>(k));
}

// Each case erases one record before the edit runs. A case with a message expects the whole edit
// to be refused: it returns -1, shows exactly that message, and leaves titles, the masks of input
// 3, the messages sent and the modified mark unchanged.
TEST(ControlGroupEdits, AnEditACueCannotTakeIsRefusedWholeWithAMessage)
{
    struct Case {
        const char* What;
        int Cue;           // the cue whose record goes
        ChannelId Missing; // the record that goes
        std::function<int(EditContext&)> Edit;
        const char* Message; // empty: the edit goes ahead
    };
    // Erasing the record with this id removes CG1 itself from a cue, as the "holds no record of
    // that control group" messages in the cases below show.
    const ChannelId cg1 = MakeChannelId(8, 1);
    const Case cases[] = {
        {"a channel missing in a later cue of the ripple", 2, Input(5),
         [](EditContext& ctx) { return AssignChannel(ctx, 0, 1, 1, false, NoAlias, 5); },
         "Channel 5 - In5 cannot be assigned to CG1: cue 3.00 holds no record of that channel. Nothing was changed."},
        {"a channel missing in the cue clicked, toggled", 0, Input(5),
         [](EditContext& ctx) { return AssignChannel(ctx, 0, 1, 1, true, NoAlias, 5); },
         "Channel 5 - In5 cannot be assigned to CG1: cue 1.00 holds no record of that channel. Nothing was changed."},
        {"a bank member missing", 1, Input(7), [](EditContext& ctx) { return AssignBank(ctx, 0, 1, 1, false); },
         "Channel 7 - In7 cannot be assigned to CG1: cue 2.00 holds no record of that channel. Nothing was changed."},
        {"a set member missing", 1, Input(4), [](EditContext& ctx) { return AssignSet(ctx, 0, 1, 1, 0); },
         "Channel 4 - In4 cannot be assigned to CG1: cue 2.00 holds no record of that channel. Nothing was changed."},
        {"a title typed into a group the cue lacks", 1, cg1,
         [](EditContext& ctx) { return SetControlGroupTitle(ctx, 1, 1, "Brass"); },
         "CG1 cannot be changed in cue 2.00: the cue holds no record of that control group"},
        {"a channel chosen for a group the cue lacks", 0, cg1,
         [](EditContext& ctx) { return AssignChannel(ctx, 0, 1, 1, false, NoAlias, 5); },
         "CG1 cannot be changed in cue 1.00: the cue holds no record of that control group"},
        {"a bank chosen for a group the cue lacks", 0, cg1,
         [](EditContext& ctx) { return AssignBank(ctx, 0, 1, 1, false); },
         "CG1 cannot be changed in cue 1.00: the cue holds no record of that control group"},
        {"a channel missing only after the ripple", 2, cg1,
         [](EditContext& ctx) { return AssignChannel(ctx, 0, 1, 1, false, NoAlias, 5); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ChannelFixture f({"A", "A", "A"});
        f.SetMasks(Input(3), 0b001);
        EraseRecord(f.TheShow, c.Cue, c.Missing);
        f.Link.MirroringOn = true;
        const Titles titles = f.Titles(1);
        const int last = c.Edit(f.Ctx);
        // The message is a non-empty C string, so its first character decides which branch
        // applies.
        if (*c.Message) {
            EXPECT_EQ(last, -1);
            EXPECT_THAT(f.User.Messages, ElementsAre(c.Message));
            EXPECT_EQ(f.Titles(1), titles);
            EXPECT_EQ(f.Masks(Input(3)), (Masks{1, 1, 1}));
            EXPECT_TRUE(f.Link.Sent.empty());
            EXPECT_FALSE(f.Views.Modified);
        } else {
            // In the last case, erasing CG1 from cue 2 ends the ripple before that cue, so the
            // edit returns 1 and input 5 joins only cues 0 and 1.
            EXPECT_EQ(last, 1);
            EXPECT_TRUE(f.User.Messages.empty());
            EXPECT_EQ(f.Masks(Input(5)), (Masks{1, 1, 0}));
        }
    }
    // Many cues and channels are summed up.
    ChannelFixture f(OptTitles(6, std::string("A")));
    for (int cue = 1; cue < 6; ++cue)
        for (int n = 4; n <= 8; ++n) EraseRecord(f.TheShow, cue, Input(n));
    EXPECT_EQ(AssignBank(f.Ctx, 0, 1, 1, false), -1);
    EXPECT_THAT(f.User.Messages, ElementsAre("Channels 4 - In4, 5 - In5, 6 - In6 and 2 more cannot be assigned to CG1: "
                                             "cues 2.00, 3.00, 4.00 and 2 more hold no record of them. Nothing was "
                                             "changed."));
}

// The fixture's bank "Leads" holds inputs 1 to 8. Choosing it makes them CG1's members in cues 0
// and 1, titles the group "Leads", and drops input 9, which kept CG1 only in cue 2.
TEST(AssignBank, MakesTheBanksEightChannelsMembersInBankOrder)
{
    ChannelFixture f({"A", "A", "B"});
    f.SetMasks(Input(9), 0b001);
    f.Link.MirroringOn = true;
    EXPECT_EQ(AssignBank(f.Ctx, 0, 1, 1, false), 1);
    EXPECT_EQ(f.Titles(1), (Titles{"Leads", "Leads", "B"}));
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(f.Masks(Input(n)), (Masks{1, 1, 0})) << n;
    EXPECT_EQ(f.Masks(Input(9)), (Masks{0, 0, 1}));
    // Members are taken in bank (list) order: position 1 holds In4.
    Titles entries;
    for (const std::string& m : f.Sent())
        if (m.rfind("Entry(0,T1", 0) == 0) entries.push_back(m);
    EXPECT_EQ(entries[1], "Entry(0,T1.4)");

    // Toggling a bank whose members are all present removes every member but leaves the title.
    AssignBank(f.Ctx, 0, 1, 1, true); // toggled: every member leaves again
    EXPECT_EQ(f.Masks(Input(4)), (Masks{0, 0, 0}));
    EXPECT_EQ(f.Titles(1), (Titles{"Leads", "Leads", "B"}));
    // A fourth argument of 21 is refused with -1.
    EXPECT_EQ(AssignBank(f.Ctx, 0, 1, 21, false), -1);
}

// The message strip shows one text at a time, each replacing the one before:
// a ripple whose members are already in other groups tells the warning of its
// last cue and last such member, the one the strip would have kept.
TEST(AssignBank, ARippleTellsTheLastAlreadyAssignedWarningOnce)
{
    // Inputs 2 and 5 are already in other groups in every cue, and input 5 is named "Keys" only in
    // cue 2. The single message expected is the one for cue 2 ("3.00"), with that cue's name.
    ChannelFixture f({"A", "A", "A", "B"});
    f.SetMasks(Input(2), 0b010);
    f.SetMasks(Input(5), 0b110);
    f.Channel(2, Input(5)).SetName("Keys");
    EXPECT_EQ(AssignBank(f.Ctx, 0, 1, 1, false), 2);
    EXPECT_THAT(f.User.Messages, ElementsAre("Warning: Channel 5 - Keys is already assigned to CG 2, 3 in cue 3.00"));
    // CG1's bit is ORed into the existing masks, so 0b110 becomes 0b111 across the ripple.
    EXPECT_EQ(f.Masks(Input(5)), (Masks{0b111, 0b111, 0b111, 0b110}));
    EXPECT_EQ(f.Masks(Input(2)), (Masks{0b011, 0b011, 0b011, 0b010}));

    // A toggle that takes members out warns of none.
    f.User.Messages.clear();
    AssignBank(f.Ctx, 0, 1, 1, true);
    EXPECT_TRUE(f.User.Messages.empty());
    EXPECT_EQ(f.Masks(Input(5)), (Masks{0b110, 0b110, 0b110, 0b110}));
}

// Set 0 is expected to be titled "Singers" with inputs 1 and 4, sent in channel id order. Unlike a
// toggle, it neither sets nor clears the group flags.
TEST(AssignSet, MembersInChannelIdOrderTitledWithTheSetAndFlagsLeftAlone)
{
    ChannelFixture f({"A", "A"});
    f.Group(0, 1).SetFlags(CGEditedHere);
    f.Link.MirroringOn = true;
    EXPECT_EQ(AssignSet(f.Ctx, 0, 1, 1, 0), 1);
    EXPECT_EQ(f.Titles(1), (Titles{"Singers", "Singers"}));
    EXPECT_EQ(f.Masks(Input(1)), (Masks{1, 1}));
    EXPECT_EQ(f.Masks(Input(4)), (Masks{1, 1}));
    EXPECT_EQ(f.Masks(Input(2)), (Masks{0, 0}));
    EXPECT_EQ(f.Group(0, 1).Flags(), CGEditedHere);
    Titles members;
    for (const std::string& m : f.Sent())
        if (m.rfind("Entry(0,T1", 0) == 0) members.push_back(m);
    EXPECT_EQ(members, (Titles{"Entry(0,T1.1)", "Entry(0,T1.4)"}));
}

// With AutoScope on, a cue needs the control-group scope only when some group in it differs from
// what the cue before it carries over, and cue 0 always needs it.
TEST(RefreshCGScope, FollowsWhetherAnyGroupIsMoreThanACarryOver)
{
    ChannelFixture f({"A", "A", "A"});
    f.TheShow.AutoScope = true;
    f.Link.MirroringOn = true;
    EXPECT_TRUE(NeedsControlGroupScope(f.TheShow, 0)); // the first cue always
    EXPECT_FALSE(NeedsControlGroupScope(f.TheShow, 1));
    // A typed title in cue 1: cue 1 needs a scope, cue 2 (green) does not.
    SetControlGroupTitle(f.Ctx, 1, 1, "New");
    EXPECT_NE(GetCue(f.TheShow, 1)->Flags & CueFlagControlGroups, 0);
    EXPECT_EQ(GetCue(f.TheShow, 2)->Flags & CueFlagControlGroups, 0);
    // Turning the scope flag on for cue 1 is the last message sent.
    EXPECT_EQ(f.Sent().back(), "Value(241,1,255)");
    f.Link.Sent.clear();
    RefreshCGScope(f.Ctx, 1); // already in line: nothing sent
    EXPECT_TRUE(f.Link.Sent.empty());

    // Without the option the flag stays as the user left it.
    f.TheShow.AutoScope = false;
    GetCue(f.TheShow, 2)->Flags |= CueFlagControlGroups;
    // With AutoScope off, refreshing leaves a flag that the user set by hand.
    RefreshCGScope(f.Ctx, 2);
    EXPECT_NE(GetCue(f.TheShow, 2)->Flags & CueFlagControlGroups, 0);
}

// Typing "B" into cue 0 ripples through cues 0 and 1. Cue 2's "B" then matches cue 1, so its scope
// flag is expected to be cleared even though the ripple never reached it.
TEST(RefreshCGScope, TheCueAfterTheRippleIsBroughtInLineToo)
{
    ChannelFixture f({"A", "A", "B"});
    f.TheShow.AutoScope = true;
    GetCue(f.TheShow, 2)->Flags |= CueFlagControlGroups; // black: differs from cue 1
    SetControlGroupTitle(f.Ctx, 0, 1, "B");              // cue 2 now carries cue 1's title over
    EXPECT_EQ(GetCue(f.TheShow, 2)->Flags & CueFlagControlGroups, 0);
}

} // namespace
