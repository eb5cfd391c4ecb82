/*
 * Drives ConfigState's console roles. TogglePresent adds or removes consoles from a bit set read
 * back through ConsolesUsed, and PressThisOne picks this console's role. Picking a role sets
 * AudioEngine, Timecode, DeruRurodud, the optical ID, NetMaster and Connect. The tests check how
 * pressing one console drops others, which buttons are enabled after FinishLoading, and how the
 * sockets file name follows the side.
 */
#include <gtest/gtest.h>

#include "config/ConfigState.h"

using namespace k7;

namespace {

// Sets bit r for each listed role; for example, {0, 9} gives 0x201.
uint32_t Roles(std::initializer_list<int> roles)
{
    uint32_t set = 0;
    for (int r : roles) set |= 1u << r;
    return set;
}

ConfigState EmptyRig()
{
    // Row 5 starts with FOH Main present, so it is toggled off to get a rig with no consoles.
    ConfigState s(5);
    s.TogglePresent(0, false); // the default rig is FOH Main alone
    EXPECT_EQ(s.ConsolesUsed(), 0u);
    return s;
}

} // namespace

TEST(ConsoleRoles, FohMainThenMirrorThenFohMainUp)
{
    ConfigState s = EmptyRig();
    // Adding the only console also makes it this console's role and applies that role's fields.
    s.TogglePresent(0, true);
    EXPECT_EQ(s.ConsoleRole(), 0);
    EXPECT_TRUE(s.CaptionMaroon(0));
    EXPECT_TRUE(s.AudioEngine);
    EXPECT_TRUE(s.Timecode);
    EXPECT_TRUE(s.DeruRurodud);
    EXPECT_EQ(s.OpticalId(), 20);
    EXPECT_TRUE(s.NetMaster());
    EXPECT_FALSE(s.Connect);

    ASSERT_TRUE(s.PresentEnabled(1));
    s.TogglePresent(1, true);
    EXPECT_EQ(s.ConsoleRole(), 0);
    // Once a second console (the mirror) is present, Connect turns on.
    EXPECT_TRUE(s.Connect);
    EXPECT_TRUE(s.ThisOneEnabled(1));
    EXPECT_TRUE(s.ThisOneDown(0));

    s.TogglePresent(2, true);
    s.TogglePresent(3, true);
    // Removing FOH Main also drops consoles 2 and 3 on its side, and the mirror button is then
    // disabled.
    s.TogglePresent(0, false);
    EXPECT_EQ(s.ConsolesUsed() & FohGroupMask, 0u);
    EXPECT_FALSE(s.CaptionMaroon(0));
    EXPECT_FALSE(s.ThisOneDown(0)); // follows its present button up
    EXPECT_FALSE(s.PresentEnabled(1));
}

TEST(ConsoleRoles, MirrorAndRedundantEngineExcludeEachOther)
{
    ConfigState s(5); // FOH Main present
    s.TogglePresent(1, true);
    s.TogglePresent(9, true);
    // Pressing 9 displaces mirror 1, so only one of the pair can stay.
    EXPECT_EQ(s.ConsolesUsed(), Roles({0, 9}));
    s.TogglePresent(4, true);
    s.TogglePresent(5, true);
    s.TogglePresent(10, true);
    // Pressing 10 displaces 5 in the same way.
    EXPECT_EQ(s.ConsolesUsed(), Roles({0, 9, 4, 10}));
    // Pressing 5 again displaces 10, so the later press always wins.
    s.TogglePresent(5, true);
    EXPECT_EQ(s.ConsolesUsed(), Roles({0, 9, 4, 5}));
}

TEST(ConsoleRoles, StandaloneLeavesOnlyItself)
{
    ConfigState s(5);
    s.TogglePresent(4, true);
    s.PressThisOne(4);
    // Choosing the standalone role clears every other console from the set, here FOH Main and MON
    // Main.
    s.PressThisOne(StandaloneRole);
    EXPECT_EQ(s.ConsolesUsed(), Roles({7}));
    EXPECT_EQ(s.ConsoleRole(), 7);
    EXPECT_FALSE(s.AudioEngine);
    EXPECT_FALSE(s.Timecode);
    EXPECT_FALSE(s.DeruRurodud);
    EXPECT_TRUE(s.NetMaster());
    EXPECT_EQ(s.OpticalId(), 20); // ID 0 shows as the field's minimum
    EXPECT_FALSE(s.Connect);
    // Any other console pressed ends the standalone rig.
    s.TogglePresent(0, true);
    EXPECT_EQ(s.ConsolesUsed(), Roles({0}));
    EXPECT_EQ(s.ConsoleRole(), 0);
}

TEST(ConsoleRoles, ApplyingARoleSetsTheFields)
{
    struct Case {
        int Role;
        bool Engine, Deru;
        int Id;
        bool Master, Connect;
    };
    // The fields are Role, Engine (checked against both AudioEngine and Timecode), Deru, optical
    // ID, Master and Connect. FOH-side roles 1, 2, 3 and 9 get ID 21, MON-side roles 5, 6, 8 and
    // 10 get 23, and MON Main gets 22.
    const Case cases[] = {
        {1, true, true, 21, false, true},   {2, false, false, 21, false, true},
        {3, false, true, 21, false, true},  {5, true, true, 23, false, true},
        {6, false, false, 23, false, true}, {8, false, true, 23, false, true},
        {9, true, true, 21, false, true},   {10, true, true, 23, false, true},
        {4, true, true, 22, true, false}, // MON Main alone on its side
    };
    for (const Case& c : cases) {
        ConfigState s(5);
        // MON Main is added beside FOH Main so that MON-side roles can be pressed.
        s.TogglePresent(4, true);
        s.PressThisOne(c.Role);
        EXPECT_EQ(s.ConsoleRole(), c.Role);
        EXPECT_TRUE(s.CaptionMaroon(c.Role));
        EXPECT_FALSE(s.CaptionMaroon(0));
        EXPECT_EQ(s.AudioEngine, c.Engine) << c.Role;
        EXPECT_EQ(s.Timecode, c.Engine) << c.Role;
        EXPECT_EQ(s.DeruRurodud, c.Deru) << c.Role;
        EXPECT_EQ(s.OpticalId(), c.Id) << c.Role;
        EXPECT_EQ(s.NetMaster(), c.Master) << c.Role;
        EXPECT_EQ(s.Connect, c.Connect) << c.Role;
    }
}

TEST(ConsoleRoles, SocketsFileFollowsTheSide)
{
    ConfigState s(5);
    s.SetOpticalId(22);
    // The name is set with lower-case letters, yet pressing a FOH role still swaps it for FOH.skt.
    // After that, a MON role gives MON.skt.
    s.SetSocketsFile("mon.SKT");
    s.PressThisOne(1);
    EXPECT_EQ(s.SocketsFile(), "FOH.skt");
    s.TogglePresent(4, true);
    s.PressThisOne(5);
    EXPECT_EQ(s.SocketsFile(), "MON.skt");
    s.SetSocketsFile("show.skt");
    s.PressThisOne(0);
    // A name that is no side's default survives a role change.
    EXPECT_EQ(s.SocketsFile(), "show.skt");
}

TEST(ConsoleRoles, EnablingAndSurfaceGroup)
{
    ConfigState s(5);
    s.FinishLoading(false);
    EXPECT_TRUE(s.PresentEnabled(0));
    EXPECT_TRUE(s.PresentEnabled(4));
    EXPECT_TRUE(s.PresentEnabled(7));
    EXPECT_TRUE(s.PresentEnabled(9));
    // Console 5 stays disabled while MON Main (4) is absent, and only present consoles can become
    // this one.
    EXPECT_FALSE(s.PresentEnabled(5));
    EXPECT_FALSE(s.ThisOneEnabled(1));
    EXPECT_TRUE(s.ThisOneEnabled(0));

    s.PressThisOne(0);
    EXPECT_FALSE(s.RoleGroupMoved()); // not set -> 0: both outside the remote-control group
    s.PressThisOne(3);
    // Moving from role 0 to role 3 changes the role group, and only the newly pressed button stays
    // down.
    EXPECT_TRUE(s.RoleGroupMoved());
    EXPECT_TRUE(s.ThisOneDown(3));
    EXPECT_FALSE(s.ThisOneDown(0));
}
