/*
 * Exercises ConfigState's field rules. Surfaces, GPI cards and relay cards take consecutive ports;
 * the fader-start threshold tracks the hysteresis; slave cards are balanced against on-board FX,
 * processing channels and the matrix; and MADI cards gate the optical ports. It also covers
 * sockets files per sample rate, the short-name warning, and which fields each row enables.
 * Setters push dependent fields along, and the tests read back the result.
 */
#include <gtest/gtest.h>

#include "config/ConfigState.h"
#include "config/ConfigUtility.h"
#include "util/IniFile.h"

using namespace k7;

TEST(PortRules, CardsTakeTheNextFreePorts)
{
    ConfigState s(5);
    // Surfaces start at port 2, so three surfaces and then two leave the last surface on port 3.
    s.SetInputSurfaces(3);
    s.SetInputSurfaces(2);
    EXPECT_EQ(s.LastSurfacePort(), 3);
    s.SetGpiCards(1);
    // GPI cards follow the surfaces directly, and relay cards follow the GPI cards.
    EXPECT_EQ(s.GpiPort(), 4);
    s.SetRelayCards(1);
    EXPECT_EQ(s.RelayPort(), 5);
    EXPECT_TRUE(s.SurfaceChanged());

    // More GPI cards push the relays along; more surfaces push both.
    s.SetGpiCards(2);
    EXPECT_EQ(s.RelayPort(), 6);
    // With four surfaces on ports 2 to 5, the two GPI cards take 6 and 7, and relays move to 8.
    s.SetInputSurfaces(4);
    EXPECT_EQ(s.GpiPort(), 6);
    EXPECT_EQ(s.RelayPort(), 8);
    // No cards: no port.
    s.SetRelayCards(0);
    EXPECT_EQ(s.RelayPort(), 0);
    EXPECT_FALSE(s.RelayActive());
    // Clearing a port also removes its cards, the reverse of the rule above.
    s.SetGpiPort(0);
    EXPECT_EQ(s.GpiCards(), 0);
    EXPECT_FALSE(s.GpiActive());
}

TEST(PortRules, PortSetFromZeroBringsOneCard)
{
    ConfigState s(3);
    EXPECT_EQ(s.LastSurfacePort(), 2);
    // Setting a port while there are no cards brings one card along.
    s.SetRelayPort(9);
    EXPECT_EQ(s.RelayCards(), 1);
    EXPECT_TRUE(s.RelayActive());
    s.SetGpiPort(5);
    EXPECT_EQ(s.GpiCards(), 1);
    // A relay port below the GPI cards' ports moves GPI back behind the surfaces.
    s.SetRelayPort(5);
    EXPECT_EQ(s.GpiPort(), 3);
    // The request for 9 surfaces settles at 6.
    s.SetInputSurfaces(9);
    EXPECT_EQ(s.InputSurfaces(), 6);
}

TEST(FaderStart, ThresholdAndHysteresisKeepEachOther)
{
    ConfigState s(5);
    // The threshold is kept at twice the hysteresis in both directions: 10 gives 20, a threshold
    // of 8 gives 4, and 16 gives 32.
    s.SetFaderHysteresis(10);
    EXPECT_EQ(s.FaderThreshold(), 20);
    s.SetFaderThreshold(8);
    EXPECT_EQ(s.FaderHysteresis(), 4);
    s.SetFaderHysteresis(16);
    EXPECT_EQ(s.FaderThreshold(), 32);
}

TEST(EngineRules, SlaveCardBalance)
{
    struct Case {
        int Row, Slaves;
        bool FxFirst;
        bool Processing;
        int ExpectSlaves;
        bool ExpectFx, ExpectProcessing;
    };
    const Case cases[] = {
        {5, 3, true, true, 3, true, false}, // 2 + FX + output does not fit in 3
        {5, 4, true, true, 4, true, true},
        {5, 2, false, true, 2, false, false}, // the output flag goes first
        {5, 2, true, false, 3, true, false},  // no flag left to clear: one more card
    };
    for (const Case& c : cases) {
        ConfigState s(c.Row);
        // The setters run in this order, so each case shows what the last flag turned on does to
        // the earlier choices.
        s.SetSlaveCards(c.Slaves);
        s.SetOnBoardFx(c.FxFirst);
        s.SetProcessingChannels(c.Processing);
        EXPECT_EQ(s.SlaveCards(), c.ExpectSlaves);
        EXPECT_EQ(s.OnBoardFx(), c.ExpectFx);
        EXPECT_EQ(s.ProcessingChannels(), c.ExpectProcessing);
        EXPECT_TRUE(s.EngineChanged());
    }

    // Rows 7 and 10 always have the matrix: FX goes off when it does not fit.
    ConfigState k7s(7);
    k7s.SetSlaveCards(3);
    k7s.SetOnBoardFx(true);
    EXPECT_FALSE(k7s.OnBoardFx());
    // The held FX text records the flag as "0" or "1".
    EXPECT_EQ(k7s.HeldFx(), "0");
    EXPECT_TRUE(k7s.MatrixFlag());
    k7s.SetSlaveCards(4);
    k7s.SetOnBoardFx(true);
    EXPECT_TRUE(k7s.OnBoardFx());
    EXPECT_EQ(k7s.HeldFx(), "1");
    // Processing Channels clears the matrix on the other rows.
    ConfigState k2(11);
    IniFile ini;
    // Reading the K2 section turns the matrix on for row 11.
    ini.Parse("[K2]\nnInputChannels=160\nMatrixSlave=4\n");
    k2.ReadConfiguration(ini, "K2");
    EXPECT_TRUE(k2.MatrixFlag());
    // Processing Channels clears the matrix and turns on the output flag.
    k2.SetProcessingChannels(true);
    EXPECT_FALSE(k2.MatrixFlag());
    EXPECT_TRUE(k2.OutputFlag());
}

TEST(EngineRules, OpticalPortsAndMadiCards)
{
    ConfigState s(5);
    // Enables arrays count from 0 while port setters count from 1, so index 2 is optical port 3.
    // Two MADI cards enable ports 3 and 4.
    EXPECT_FALSE(s.Enables().OpticalPort[2]);
    s.SetMadiCards(2);
    EXPECT_TRUE(s.Enables().OpticalPort[2]);
    EXPECT_TRUE(s.Enables().OpticalPort[3]);
    s.SetHalfConnected(3, true);
    // Checking an optical port clears its half-connected flag and disables that flag.
    s.SetOpticalPort(3, true);
    EXPECT_FALSE(s.HalfConnected(3));
    EXPECT_FALSE(s.Enables().HalfConnected[2]);
    EXPECT_TRUE(s.Enables().CopyToMadi[2]);
    s.SetCopyToMadi(3, true);
    s.SetMadiCards(1); // ports 3 and 4 go: unchecked, disabled, Copy to MADI off
    EXPECT_FALSE(s.OpticalPort(3));
    EXPECT_FALSE(s.CopyToMadi(3));
    EXPECT_FALSE(s.Enables().OpticalPort[2]);
    EXPECT_FALSE(s.Enables().CopyToMadi[2]);
    EXPECT_TRUE(s.Enables().HalfConnected[2]);
    EXPECT_TRUE(s.EngineChanged());

    ConfigState id(5);
    id.SetOpticalId(22);
    // Changing the optical ID alone counts as an engine change.
    EXPECT_TRUE(id.EngineChanged());
    id.SetOpticalPort(1, true);
    id.SetOpticalPort(2, true);
    id.SetCopyToMadi(2, true);
    // The packed word from the ID, ports and Copy to MADI flags is compared exactly.
    EXPECT_EQ(id.OpticalWord(), 0x2223u);
}

TEST(SocketsFile, RateButtonsByRow)
{
    // Two files: each button shows its own name, edits go to the selected one.
    ConfigState two(2);
    // On row 2, each rate holds its own file name, and edits go to whichever rate is chosen.
    two.ChooseRate(true);
    two.SetSocketsFile("hi.skt");
    two.ChooseRate(false);
    two.SetSocketsFile("lo.skt");
    EXPECT_EQ(two.Held48(), "lo.skt");
    EXPECT_EQ(two.Held96(), "hi.skt");
    two.ChooseRate(true);
    EXPECT_EQ(two.SocketsFile(), "hi.skt");

    // Either rate: the button moves the one name to its rate.
    ConfigState either(3);
    either.SetSocketsFile("show.skt");
    // On row 3 there is a single name, which moves to the chosen rate and leaves the other rate
    // empty.
    either.ChooseRate(true);
    EXPECT_EQ(either.Held96(), "show.skt");
    EXPECT_EQ(either.Held48(), "");
    either.ChooseRate(false);
    EXPECT_EQ(either.Held48(), "show.skt");
    EXPECT_EQ(either.Held96(), "");

    // One file: 96k cannot be chosen.
    ConfigState one(5);
    one.FinishLoading(false);
    EXPECT_FALSE(one.Enables().Rate96);
    // With 96k disabled, the choice is ignored.
    one.ChooseRate(true);
    EXPECT_FALSE(one.Rate96());
}

TEST(FileNames, LongNamesAreWarnedAbout)
{
    const std::pair<std::string_view, bool> cases[] = {
        {"ABCDEFGHI.skt", true}, {"ABCDE.skt", false}, {"ABCDEFGH.skt", false},
        {"ABCDEFGHI", true},     {"ABCDEFGH", false},  {"", false},
    };
    // A warning is due once the part before the dot is longer than eight letters. An empty name
    // gets none.
    for (auto [name, warn] : cases) EXPECT_EQ(NeedsShortNameWarning(name), warn) << name;
}

TEST(EnableRules, ByRow)
{
    struct Case {
        int Row;
        bool Processing, Connect, Optical, Overview, Rate96;
    };
    // Each row lists the enables of Processing Channels, Connect, the first optical port, Overview
    // Connected and the 96k rate.
    const Case cases[] = {
        {2, false, false, false, false, true}, {3, false, false, false, true, true},
        {4, false, true, true, false, true},   {5, true, true, true, true, false},
        {6, false, false, false, true, true},  {7, false, true, true, true, false},
        {8, false, true, true, true, true},    {10, false, true, true, true, false},
        {11, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        ConfigState s(c.Row);
        s.FinishLoading(false);
        const FieldEnables& e = s.Enables();
        EXPECT_EQ(e.ProcessingChannels, c.Processing) << c.Row;
        EXPECT_EQ(e.Connect, c.Connect) << c.Row;
        EXPECT_EQ(e.OpticalPort[0], c.Optical) << c.Row;
        EXPECT_EQ(e.OverviewConnected, c.Overview) << c.Row;
        EXPECT_EQ(e.Rate96, c.Rate96) << c.Row;
    }
}
