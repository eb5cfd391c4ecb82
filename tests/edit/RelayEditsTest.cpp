/*
 * Tests RelayStep, which moves one relay of a cue through off, ON and Pulse. The state is held as
 * one bit per relay in RelayOn and RelayPulse, and relay n is bit n-1, so relay 32 is 0x80000000
 * and relay 5 is 0x10. The tests check the bits after a step, the state value sent with mirroring
 * on, and, with AutoScope, the relays flag of the edited cue and the next one, with their
 * repaints.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EditFixture.h"
#include "edit/RelayEdits.h"

using namespace k7;
using namespace k7::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

TEST(RelayStep, LeftAndRightClicksCycleTheStates)
{
    struct Case {
        const char* What;
        bool On, Pulse, Up;
        bool OnAfter, PulseAfter;
        // Sent is the state sent on the link: 0 off, 1 ON, 2 Pulse.
        int Sent;
    };
    // Up goes off, ON, Pulse, off; down goes the other way.
    const Case cases[] = {
        {"off up", false, false, true, true, false, 1},
        {"on up", true, false, true, true, true, 2},
        {"pulse up", true, true, true, false, false, 0},
        {"off down", false, false, false, true, true, 2},
        {"pulse down", true, true, false, true, false, 1},
        {"on down", true, false, false, false, false, 0},
        // A Pulse bit without the ON bit shows a pulse but counts as state 1.
        {"pulse alone up", false, true, true, true, true, 2},
        {"pulse alone down", false, true, false, false, false, 0},
    };
    for (const Case& c : cases) {
        EditFixture f({100, 200});
        CueRecord& cue = f.Cue(1);
        cue.RelayOn = c.On ? 0x80000000u : 0;
        cue.RelayPulse = c.Pulse ? 0x80000000u : 0;
        f.Link.MirroringOn = true;
        RelayStep(f.Ctx, 1, 32, c.Up);
        EXPECT_EQ(cue.RelayOn, c.OnAfter ? 0x80000000u : 0) << c.What;
        EXPECT_EQ(cue.RelayPulse, c.PulseAfter ? 0x80000000u : 0) << c.What;
        EXPECT_THAT(f.Link.Sent, ElementsAre(Value(151, 1, c.Sent))) << c.What;
        EXPECT_TRUE(f.Views.Modified) << c.What;
    }
}

TEST(RelayStep, ShownStatesAndTexts)
{
    EditFixture f({100});
    CueRecord& cue = f.Cue(0);
    // Relay 1 has only the ON bit and shows ON. Relay 2 has both bits and shows Pulse. Relay 3 has
    // only the Pulse bit and still shows Pulse. Relay 4 has neither and shows off.
    cue.RelayOn = 0b011;
    cue.RelayPulse = 0b110;
    EXPECT_EQ(ShownRelayState(cue, 1), RelayOn);
    EXPECT_EQ(ShownRelayState(cue, 2), RelayPulse);
    EXPECT_EQ(ShownRelayState(cue, 3), RelayPulse);
    EXPECT_EQ(ShownRelayState(cue, 4), RelayOff);
    EXPECT_STREQ(RelayStateText(RelayOn), "ON");
    EXPECT_STREQ(RelayStateText(RelayPulse), "Pulse");
    EXPECT_STREQ(RelayStateText(RelayOff), "off");
    // Three left clicks and three right clicks return an off relay to off.
    for (bool up : {true, false}) {
        for (int k = 0; k < 3; ++k) RelayStep(f.Ctx, 0, 4, up);
        EXPECT_EQ(ShownRelayState(cue, 4), RelayOff);
    }
    // Relay 33 has no bit, and cue 1 does not exist in a one-cue fixture, so neither call changes
    // anything.
    RelayStep(f.Ctx, 0, 33, true);
    RelayStep(f.Ctx, 1, 1, true);
    EXPECT_EQ(cue.RelayOn, 0b011u);
}

TEST(RelayStep, ScopeAutoUpdateFollowsTheCueAndTheNextOne)
{
    EditFixture f({100, 200, 300, 400});
    for (int i = 0; i < 4; ++i) f.Cue(i).RelayOn = 1; // cues 1..3 unchanged
    f.TheShow.AutoScope = true;
    f.Link.MirroringOn = true;
    // Cue 2 now differs from cue 1, and cue 3 from cue 2, so both are flagged; cue 1 is untouched.
    RelayStep(f.Ctx, 2, 1, false); // relay 1 of cue 2 off: cues 2 and 3 now change something
    EXPECT_TRUE(f.Cue(2).Flags & CueFlagRelays);
    EXPECT_TRUE(f.Cue(3).Flags & CueFlagRelays);
    EXPECT_FALSE(f.Cue(1).Flags & CueFlagRelays);
    EXPECT_THAT(f.Link.Sent, ElementsAre(Value(120, 2, 0), Value(244, 2, 1), Value(244, 3, 1)));
    EXPECT_THAT(f.Views.Calls,
                ElementsAre("RepaintRowAll(3)", "RepaintScopeCell(3)", "RepaintScopeCell(4)", "RepaintRowAll(4)"));

    f.Link.Sent.clear();
    // The bits match their neighbours again, so both flags clear.
    RelayStep(f.Ctx, 2, 1, true); // back on: both unchanged again
    EXPECT_FALSE(f.Cue(2).Flags & CueFlagRelays);
    EXPECT_FALSE(f.Cue(3).Flags & CueFlagRelays);

    f.TheShow.AutoScope = false;
    f.Link.Sent.clear();
    // Without AutoScope, the flag stays as it was and only the relay value is sent.
    RelayStep(f.Ctx, 3, 2, true);
    EXPECT_FALSE(f.Cue(3).Flags & CueFlagRelays);
    EXPECT_THAT(f.Link.Sent, ElementsAre(Value(121, 3, 1)));
}

TEST(RelayStep, NothingIsSentWithoutMirroring)
{
    EditFixture f({100, 200});
    f.TheShow.AutoScope = true;
    RelayStep(f.Ctx, 1, 5, true);
    // The bits and the flag are updated even with mirroring off.
    EXPECT_EQ(f.Cue(1).RelayOn, 0x10u);
    EXPECT_TRUE(f.Cue(1).Flags & CueFlagRelays);
    EXPECT_THAT(f.Link.Sent, IsEmpty());
}

} // namespace
