#include <gtest/gtest.h>

#include "config/ConfigState.h"
#include "config/ConfigUtility.h"
#include "util/IniFile.h"

using namespace k7;

TEST(PortRules, CardsTakeTheNextFreePorts)
{
    ConfigState s(5);
    s.SetInputSurfaces(3);
    s.SetInputSurfaces(2);
    EXPECT_EQ(s.lastSurfacePort(), 3);
    s.SetGpiCards(1);
    EXPECT_EQ(s.gpiPort(), 4);
    s.SetRelayCards(1);
    EXPECT_EQ(s.relayPort(), 5);
    EXPECT_TRUE(s.surfaceChanged());

    // More GPI cards push the relays along; more surfaces push both.
    s.SetGpiCards(2);
    EXPECT_EQ(s.relayPort(), 6);
    s.SetInputSurfaces(4);
    EXPECT_EQ(s.gpiPort(), 6);
    EXPECT_EQ(s.relayPort(), 8);
    // No cards: no port.
    s.SetRelayCards(0);
    EXPECT_EQ(s.relayPort(), 0);
    EXPECT_FALSE(s.relayActive());
    s.SetGpiPort(0);
    EXPECT_EQ(s.gpiCards(), 0);
    EXPECT_FALSE(s.gpiActive());
}

TEST(PortRules, PortSetFromZeroBringsOneCard)
{
    ConfigState s(3);
    EXPECT_EQ(s.lastSurfacePort(), 2);
    s.SetRelayPort(9);
    EXPECT_EQ(s.relayCards(), 1);
    EXPECT_TRUE(s.relayActive());
    s.SetGpiPort(5);
    EXPECT_EQ(s.gpiCards(), 1);
    // A relay port below the GPI cards' ports moves GPI back behind the surfaces.
    s.SetRelayPort(5);
    EXPECT_EQ(s.gpiPort(), 3);
    s.SetInputSurfaces(9);
    EXPECT_EQ(s.inputSurfaces(), 6);
}

TEST(FaderStart, ThresholdAndHysteresisKeepEachOther)
{
    ConfigState s(5);
    s.SetFaderHysteresis(10);
    EXPECT_EQ(s.faderThreshold(), 20);
    s.SetFaderThreshold(8);
    EXPECT_EQ(s.faderHysteresis(), 4);
    s.SetFaderHysteresis(16);
    EXPECT_EQ(s.faderThreshold(), 32);
}

TEST(EngineRules, SlaveCardBalance)
{
    struct Case {
        int row, slaves;
        bool fxFirst;
        bool processing;
        int expectSlaves;
        bool expectFx, expectProcessing;
    };
    const Case cases[] = {
        {5, 3, true, true, 3, true, false}, // 2 + FX + output does not fit in 3
        {5, 4, true, true, 4, true, true},
        {5, 2, false, true, 2, false, false}, // the output flag goes first
        {5, 2, true, false, 3, true, false},  // no flag left to clear: one more card
    };
    for (const Case& c : cases) {
        ConfigState s(c.row);
        s.SetSlaveCards(c.slaves);
        s.SetOnBoardFx(c.fxFirst);
        s.SetProcessingChannels(c.processing);
        EXPECT_EQ(s.slaveCards(), c.expectSlaves);
        EXPECT_EQ(s.onBoardFx(), c.expectFx);
        EXPECT_EQ(s.processingChannels(), c.expectProcessing);
        EXPECT_TRUE(s.engineChanged());
    }

    // Rows 7 and 10 always have the matrix: FX goes off when it does not fit.
    ConfigState k7s(7);
    k7s.SetSlaveCards(3);
    k7s.SetOnBoardFx(true);
    EXPECT_FALSE(k7s.onBoardFx());
    EXPECT_EQ(k7s.heldFx(), "0");
    EXPECT_TRUE(k7s.matrixFlag());
    k7s.SetSlaveCards(4);
    k7s.SetOnBoardFx(true);
    EXPECT_TRUE(k7s.onBoardFx());
    EXPECT_EQ(k7s.heldFx(), "1");
    // Processing Channels clears the matrix on the other rows.
    ConfigState k2(11);
    IniFile ini;
    ini.parse("[K2]\nnInputChannels=160\nMatrixSlave=4\n");
    k2.ReadConfiguration(ini, "K2");
    EXPECT_TRUE(k2.matrixFlag());
    k2.SetProcessingChannels(true);
    EXPECT_FALSE(k2.matrixFlag());
    EXPECT_TRUE(k2.outputFlag());
}

TEST(EngineRules, OpticalPortsAndMadiCards)
{
    ConfigState s(5);
    EXPECT_FALSE(s.enables().opticalPort[2]);
    s.SetMadiCards(2);
    EXPECT_TRUE(s.enables().opticalPort[2]);
    EXPECT_TRUE(s.enables().opticalPort[3]);
    s.SetHalfConnected(3, true);
    s.SetOpticalPort(3, true);
    EXPECT_FALSE(s.halfConnected(3));
    EXPECT_FALSE(s.enables().halfConnected[2]);
    EXPECT_TRUE(s.enables().copyToMadi[2]);
    s.SetCopyToMadi(3, true);
    s.SetMadiCards(1); // ports 3 and 4 go: unchecked, disabled, Copy to MADI off
    EXPECT_FALSE(s.opticalPort(3));
    EXPECT_FALSE(s.copyToMadi(3));
    EXPECT_FALSE(s.enables().opticalPort[2]);
    EXPECT_FALSE(s.enables().copyToMadi[2]);
    EXPECT_TRUE(s.enables().halfConnected[2]);
    EXPECT_TRUE(s.engineChanged());

    ConfigState id(5);
    id.SetOpticalId(22);
    EXPECT_TRUE(id.engineChanged());
    id.SetOpticalPort(1, true);
    id.SetOpticalPort(2, true);
    id.SetCopyToMadi(2, true);
    EXPECT_EQ(id.OpticalWord(), 0x2223u);
}

TEST(SocketsFile, RateButtonsByRow)
{
    // Two files: each button shows its own name, edits go to the selected one.
    ConfigState two(2);
    two.ChooseRate(true);
    two.SetSocketsFile("hi.skt");
    two.ChooseRate(false);
    two.SetSocketsFile("lo.skt");
    EXPECT_EQ(two.held48(), "lo.skt");
    EXPECT_EQ(two.held96(), "hi.skt");
    two.ChooseRate(true);
    EXPECT_EQ(two.socketsFile(), "hi.skt");

    // Either rate: the button moves the one name to its rate.
    ConfigState either(3);
    either.SetSocketsFile("show.skt");
    either.ChooseRate(true);
    EXPECT_EQ(either.held96(), "show.skt");
    EXPECT_EQ(either.held48(), "");
    either.ChooseRate(false);
    EXPECT_EQ(either.held48(), "show.skt");
    EXPECT_EQ(either.held96(), "");

    // One file: 96k cannot be chosen.
    ConfigState one(5);
    one.FinishLoading(false);
    EXPECT_FALSE(one.enables().rate96);
    one.ChooseRate(true);
    EXPECT_FALSE(one.rate96());
}

TEST(FileNames, LongNamesAreWarnedAbout)
{
    const std::pair<std::string_view, bool> cases[] = {
        {"ABCDEFGHI.skt", true}, {"ABCDE.skt", false}, {"ABCDEFGH.skt", false},
        {"ABCDEFGHI", true},     {"ABCDEFGH", false},  {"", false},
    };
    for (auto [name, warn] : cases) EXPECT_EQ(NeedsShortNameWarning(name), warn) << name;
}

TEST(EnableRules, ByRow)
{
    struct Case {
        int row;
        bool processing, connect, optical, overview, rate96;
    };
    const Case cases[] = {
        {2, false, false, false, false, true}, {3, false, false, false, true, true},
        {4, false, true, true, false, true},   {5, true, true, true, true, false},
        {6, false, false, false, true, true},  {7, false, true, true, true, false},
        {8, false, true, true, true, true},    {10, false, true, true, true, false},
        {11, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        ConfigState s(c.row);
        s.FinishLoading(false);
        const FieldEnables& e = s.enables();
        EXPECT_EQ(e.processingChannels, c.processing) << c.row;
        EXPECT_EQ(e.connect, c.connect) << c.row;
        EXPECT_EQ(e.opticalPort[0], c.optical) << c.row;
        EXPECT_EQ(e.overviewConnected, c.overview) << c.row;
        EXPECT_EQ(e.rate96, c.rate96) << c.row;
    }
}
