/*
 * Tests ConfigState, which loads console settings from the boot script's optical word and an INI
 * section, derives slave cards, FX, role and sockets files from them, and writes them back. The
 * row number given to the constructor changes which keys are read and written and how values are
 * derived. The helpers load in a fixed order: ReadBootScript, then ReadConfiguration, then
 * FinishLoading. Writing merges into an existing IniFile and keeps foreign lines and existing key
 * spellings, so the tests compare whole INI texts or single written keys.
 */
#include <gtest/gtest.h>

#include "ConfigFixtures.h"
#include "config/BootScript.h"
#include "config/ConfigState.h"
#include "util/IniFile.h"

using namespace k7;
using namespace k7::test;

namespace {

// Parses text into an IniFile; empty text gives an empty file.
IniFile Ini(const std::string& text)
{
    IniFile ini;
    ini.Parse(text);
    return ini;
}

// A state loaded as at start: boot script (optical word) first, then the configuration section.
ConfigState Loaded(int row, const std::string& keys, const std::string& opticalWord = "00000000")
{
    ConfigState s(row);
    s.ReadBootScript(ScriptText::Parse(SampleBootScript(opticalWord)));
    // Rows 5, 7 and 10 read sections K7, K7S and K7XR; every other row reads S. The writing
    // helpers always use S.
    const std::string section = row == 5 ? "K7" : row == 7 ? "K7S" : row == 10 ? "K7XR" : "S";
    s.ReadConfiguration(Ini("[" + section + "]\n" + keys), section);
    s.FinishLoading(false);
    return s;
}

// Writes the state into section S of an INI parsed from existing and returns the whole text, so
// key order and kept lines can be checked.
std::string Written(const ConfigState& s, const std::string& existing = "")
{
    IniFile ini = Ini(existing);
    s.WriteConfiguration(ini, "S");
    return ini.Text();
}

// Writes into an empty INI and returns one key, or "<absent>" when the state wrote no such key.
std::string Key(const ConfigState& s, std::string_view key)
{
    IniFile ini;
    s.WriteConfiguration(ini, "S");
    return ini.Value("S", key).value_or("<absent>");
}

} // namespace

TEST(ConfigurationFile, MissingFileReadsDefaultsAndWritesEveryKey)
{
    ConfigState s(5);
    // Reading an empty IniFile returns 0 and leaves every setting at its default. After
    // FinishLoading(true) only SurfaceChanged is set.
    EXPECT_EQ(s.ReadConfiguration(IniFile(), "K7"), 0);
    s.FinishLoading(true);
    EXPECT_EQ(s.ConsolesUsed(), 1u);
    EXPECT_TRUE(s.DeruRurodud);
    EXPECT_TRUE(s.AudioEngine);
    EXPECT_TRUE(s.Timecode);
    EXPECT_EQ(s.InputSurfaces(), 3);
    EXPECT_EQ(s.SlaveCards(), 2);
    EXPECT_EQ(s.FaderThreshold(), 6);
    EXPECT_EQ(s.FaderHysteresis(), 2);
    EXPECT_EQ(s.SocketsFile(), "Default.skt");
    EXPECT_TRUE(s.NetMaster());
    EXPECT_EQ(s.ConsoleRole(), RoleNotSet);
    EXPECT_FALSE(s.EngineChanged());
    EXPECT_TRUE(s.SurfaceChanged());

    // Every key in a fixed order with CRLF endings. ConsoleRole is written as 255 while the role
    // is unset.
    EXPECT_EQ(Written(s),
              "[S]\r\nConsolesUsed=1\r\nNoHardwareConsole=0\r\nSHARCDMA=5\r\nSHARCIRQ=10\r\nTimecodeIRQ=11\r\n"
              "nInputChannels=64\r\nnInputSurfaces=3\r\nGPIport=0\r\nnGPIs=0\r\nRelayPort=0\r\nnRelays=0\r\n"
              "FaderRelayUp=8\r\nFaderRelayDown=4\r\nTrackArmMax=48\r\nOverviewScreen=0\r\nOverviewWidth=1024\r\n"
              "OverviewHeight=768\r\nFXenabled=0\r\nMatrixSlave=0\r\nOutputSlave=0\r\nGPIscript=\r\n"
              "SocketFile48=Default.skt\r\nLCRS order=L C R S\r\n5.1 order=L C R SL SR B\r\n"
              "7.1 order=L LC C RC R SL SR B\r\nNetMaster=1\r\nConsoleRole=255\r\nRemotePort=0\r\nRackTally=0\r\n"
              "CopyToMADI=0\r\nHalfMADI=0\r\nSystemAccess=\r\n");
}

TEST(ConfigurationFile, FaderStartThresholdAndHysteresis)
{
    ConfigState s(5);
    // FaderRelayUp and FaderRelayDown are the threshold plus and minus the hysteresis: 8 and 2
    // give 10 and 6, as the defaults 6 and 2 give 8 and 4. Reading the keys back recovers 8 and 2.
    s.SetFaderThreshold(8);
    s.SetFaderHysteresis(2);
    EXPECT_EQ(Key(s, "FaderRelayUp"), "10");
    EXPECT_EQ(Key(s, "FaderRelayDown"), "6");
    const ConfigState back = Loaded(5, "FaderRelayUp=10\nFaderRelayDown=6\n");
    EXPECT_EQ(back.FaderThreshold(), 8);
    EXPECT_EQ(back.FaderHysteresis(), 2);
}

TEST(ConfigurationFile, KeepsForeignLinesAndMatchesKeysInAnyCase)
{
    // Section and key names match whatever their case. SHARCDMA in [Other] is not read.
    const std::string text = "; console settings\r\n[k7]\r\nsharcdma=0\r\nForeign=keep me\r\nnINPUTchannels=128\r\n"
                             "systemaccess=s3cret\r\n\r\n[Other]\r\nSHARCDMA=5\r\n";
    ConfigState s(5);
    IniFile ini = Ini(text);
    s.ReadConfiguration(ini, "K7");
    // sharcdma=0 turns AudioEngine off, and nINPUTchannels=128 gives 4 slave cards.
    EXPECT_FALSE(s.AudioEngine);
    EXPECT_EQ(s.SlaveCards(), 4);
    EXPECT_EQ(s.SystemAccess, "s3cret");
    s.WriteConfiguration(ini, "K7");
    const std::string out = ini.Text();
    // rfind at 0 is a prefix test. The comment, the header's spelling and the existing lines keep
    // their order, and the new keys follow the last existing line, starting with ConsolesUsed.
    EXPECT_EQ(out.rfind("; console settings\r\n[k7]\r\nsharcdma=0\r\nForeign=keep me\r\nnINPUTchannels=128\r\n"
                        "systemaccess=s3cret\r\nConsolesUsed=1\r\n",
                        0),
              0u)
        << out;
    EXPECT_EQ(out.find("SystemAccess="), std::string::npos); // written into the existing line
    // 21 is the length of the untouched [Other] section, which still ends the text.
    EXPECT_EQ(out.substr(out.size() - 21), "[Other]\r\nSHARCDMA=5\r\n");
    EXPECT_EQ(ini.Keys("K7").size(), 33u); // the 4 of the file and 29 more the utility owns
}

TEST(ConfigurationFile, HostileValuesStayInRange)
{
    // Negative numbers, 64-bit extremes, a non-number in the misspelled TracArmMax, and float text
    // for a width.
    const std::string keys = "ConsolesUsed=-1\nnInputChannels=-9223372036854775808\nnInputSurfaces=99\n"
                             "GPIport=-3\nnGPIs=9223372036854775807\nRelayPort=400\nnRelays=-16\n"
                             "FaderRelayUp=9223372036854775807\nFaderRelayDown=9223372036854775807\n"
                             "TracArmMax=x\nOverviewWidth=1e9\nHalfMADI=-1\nConsoleRole=-5\n";
    const ConfigState s = Loaded(5, keys);
    // ConsolesUsed=-1 reads as 0xFFFF. The other values are clamped or fall back: 2 slave cards, 6
    // surfaces, ports 0..15, relay cards 0..2, threshold 1..32, and the defaults 48 and 1024.
    EXPECT_EQ(s.ConsolesUsed(), 0xFFFFu);
    EXPECT_EQ(s.SlaveCards(), 2);
    EXPECT_EQ(s.InputSurfaces(), 6);
    EXPECT_TRUE(s.GpiPort() >= 0 && s.GpiPort() <= 15);
    EXPECT_TRUE(s.RelayPort() >= 0 && s.RelayPort() <= 15);
    EXPECT_TRUE(s.RelayCards() >= 0 && s.RelayCards() <= 2);
    EXPECT_TRUE(s.FaderThreshold() >= 1 && s.FaderThreshold() <= 32);
    EXPECT_EQ(s.TracksToArm, 48);
    EXPECT_EQ(s.OverviewWidth, 1024);
    EXPECT_TRUE(s.HalfConnected(4));
    EXPECT_LE(s.EnabledMask(), 0xFFFFu);
}

TEST(ConfigurationFile, SlaveCardsAtStart)
{
    struct Case {
        int Row;
        std::string Keys;
        int SlaveCards;
        bool Fx;
    };
    // On row 5 the card count grows with FX, matrix and output. Any FXenabled text, even "fx.cfg",
    // turns FX on. More input channels need more cards: 400 channels give 5.
    const Case cases[] = {
        {5, "", 2, false},
        {5, "FXenabled=1\n", 3, true},
        {5, "FXenabled=fx.cfg\nMatrixSlave=3\n", 4, true},
        {5, "FXenabled=1\nMatrixSlave=3\nOutputSlave=2\n", 5, true},
        {5, "FXenabled=1\nnInputChannels=96\n", 3, true},
        {5, "nInputChannels=400\n", 5, false},
        {2, "FXenabled=1\n", 5, true},
        {6, "", 3, false},
        {8, "MatrixSlave=3\n", 2, false}, // matrix and output are read for rows 5 and 11 only
        {7, "FXenabled=1\n", 3, false},   // 2 + FX + matrix does not fit in 3: FX goes off
    };
    for (const Case& c : cases) {
        const ConfigState s = Loaded(c.Row, c.Keys);
        EXPECT_EQ(s.SlaveCards(), c.SlaveCards) << c.Row << " " << c.Keys;
        EXPECT_EQ(s.OnBoardFx(), c.Fx) << c.Row << " " << c.Keys;
    }
}

TEST(ConfigurationFile, RoleAtStart)
{
    struct Case {
        int Row;
        std::string Keys;
        std::string OpticalWord;
        int Role;
    };
    // The role comes from the optical word together with SHARCDMA, NoHardwareConsole and
    // RemotePort. An explicit ConsoleRole=9 is kept, while 42 is ignored and the derived 0 used.
    const Case cases[] = {
        {5, "", "00002000", 0},
        {5, "", "00002100", 1},
        {5, "", "00002200", 4},
        {5, "", "00002300", 5},
        {5, "", "00000000", RoleNotSet},
        {10, "SHARCDMA=0\n", "00002200", 3},
        {5, "SHARCDMA=0\nNoHardwareConsole=1\n", "00002200", 7},
        {5, "SHARCDMA=0\nNoHardwareConsole=1\nRemotePort=2026\n", "00002200", 6},
        {5, "SHARCDMA=0\nNoHardwareConsole=1\nRemotePort=2026\n", "00002100", 2},
        {5, "SHARCDMA=0\n", "00002100", 3},
        {5, "SHARCDMA=0\n", "00002300", 8},
        {5, "ConsoleRole=9\n", "00002000", 9},
        {5, "ConsoleRole=42\n", "00002000", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Loaded(c.Row, c.Keys, c.OpticalWord).ConsoleRole(), c.Role) << c.Keys << " " << c.OpticalWord;
}

TEST(ConfigurationFile, SlaveSplitWritten)
{
    struct Case {
        int Row;
        std::string Keys;
        std::string MatrixSlave, OutputSlave;
    };
    // The written MatrixSlave and OutputSlave follow the card split, not the values read: 160
    // channels with both set to 1 write 4 and 3.
    const Case cases[] = {
        {5, "nInputChannels=128\nFXenabled=1\nMatrixSlave=3\n", "3", "0"},
        {5, "nInputChannels=160\nFXenabled=1\nOutputSlave=4\n", "0", "4"},
        {5, "nInputChannels=160\nFXenabled=1\nMatrixSlave=1\nOutputSlave=1\n", "4", "3"},
        {5, "nInputChannels=64\nMatrixSlave=1\n", "0", "0"}, // two cards leave no room for the matrix
        {7, "nInputChannels=96\n", "3", "0"},
    };
    for (const Case& c : cases) {
        const ConfigState s = Loaded(c.Row, c.Keys);
        EXPECT_EQ(Key(s, "MatrixSlave"), c.MatrixSlave) << c.Keys;
        EXPECT_EQ(Key(s, "OutputSlave"), c.OutputSlave) << c.Keys;
    }
}

TEST(ConfigurationFile, SwitchesWritten)
{
    ConfigState s = Loaded(5, "");
    // Each switch changed here is seen in the written keys below. KeyboardCommands is written only
    // while DeruRurodud is false.
    s.DeruRurodud = false;
    s.AudioEngine = false;
    s.Timecode = false;
    s.Connect = true;
    s.OverviewConnected = true;
    s.SetOpticalPort(1, true);
    s.SetOpticalPort(2, true);
    s.SetCopyToMadi(2, true);
    s.SetHalfConnected(3, true);
    const std::pair<std::string_view, std::string> expected[] = {
        {"NoHardwareConsole", "1"}, {"KeyboardCommands", "1"}, {"SHARCDMA", "0"},       {"SHARCIRQ", "0"},
        {"TimecodeIRQ", "0"},       {"RemotePort", "2026"},    {"OverviewScreen", "4"}, {"RackTally", "3"},
        {"CopyToMADI", "2"},        {"HalfMADI", "4"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(Key(s, key), value) << key;
    s.DeruRurodud = true;
    EXPECT_EQ(Key(s, "KeyboardCommands"), "<absent>");
    // Row 2 with OverviewScreen=1 writes 5.
    EXPECT_EQ(Key(Loaded(2, "OverviewScreen=1\n"), "OverviewScreen"), "5");
}

TEST(ConfigurationFile, TracksToArmKeepsTheWrittenValue)
{
    // The misspelled TracArmMax is read when it stands alone, but TrackArmMax wins when both are
    // present.
    EXPECT_EQ(Loaded(5, "TracArmMax=64\n").TracksToArm, 64);
    EXPECT_EQ(Loaded(5, "TracArmMax=64\nTrackArmMax=80\n").TracksToArm, 80);
    // Position 4 is just after "[S]\n": the existing misspelled line is left as it was.
    EXPECT_EQ(Written(Loaded(5, "TrackArmMax=80\n"), "[S]\nTracArmMax=64\n").find("TracArmMax=64\n"), 4u);
    EXPECT_EQ(Key(Loaded(5, "TrackArmMax=80\n"), "TrackArmMax"), "80");
}

TEST(ConfigurationFile, SocketsFilesByRow)
{
    struct Case {
        int Row;
        std::string Keys;
        std::string Shown;
        bool Rate96;
        std::string Written48, Written96;
    };
    // Row 3 picks the 96 kHz file when SocketFile96 is set and then writes SocketFile48 empty. Row
    // 5 ignores SocketFile96 and does not write it.
    const Case cases[] = {
        {2, "", "48khz.skt", false, "48khz.skt", "96khz.skt"},
        {4, "SocketFile48=a.skt\n", "a.skt", false, "a.skt", "96khz.skt"},
        {5, "SocketFile96=x.skt\n", "Default.skt", false, "Default.skt", "<absent>"},
        {3, "SocketFile96=hi.skt\n", "hi.skt", true, "", "hi.skt"},
        {3, "", "Default.skt", false, "Default.skt", ""},
        {8, "SocketFile48=a.skt\nSocketFile96=b.skt\n", "a.skt", false, "a.skt", "b.skt"},
    };
    for (const Case& c : cases) {
        const ConfigState s = Loaded(c.Row, c.Keys);
        EXPECT_EQ(s.SocketsFile(), c.Shown) << c.Row << c.Keys;
        EXPECT_EQ(s.Rate96(), c.Rate96) << c.Row << c.Keys;
        EXPECT_EQ(Key(s, "SocketFile48"), c.Written48) << c.Row << c.Keys;
        EXPECT_EQ(Key(s, "SocketFile96"), c.Written96) << c.Row << c.Keys;
    }
}

TEST(SurfaceFile, KeysByRowAndEnabledMask)
{
    ConfigState k7(5);
    k7.SetInputSurfaces(2);
    EXPECT_EQ(k7.EnabledMask(), 0xFu); // surfaces 0 .. 2 and the port after them
    k7.SetGpiCards(1);
    k7.SetRelayCards(2);
    EXPECT_EQ(k7.EnabledMask(), 0x7Fu); // GPI on 4, relays on 5 and 6
    // PressThisOne(3) cuts the mask down to 1.
    k7.PressThisOne(3);
    EXPECT_EQ(k7.EnabledMask(), 1u);
    // Without changes, row 10 gives mask 1 and row 3 gives 0x7.
    EXPECT_EQ(ConfigState(10).EnabledMask(), 1u);
    EXPECT_EQ(ConfigState(3).EnabledMask(), 0x7u);

    // For each row, the value written for TopMasterTouchScreen and whether BaudRate is written;
    // only row 5 writes BaudRate.
    const std::tuple<int, std::string, std::string> rows[] = {
        {2, "1", "<absent>"}, {4, "0", "<absent>"}, {6, "255", "<absent>"}, {5, "255", "38400"}, {3, "255", "<absent>"},
    };
    for (const auto& [row, top, baud] : rows) {
        IniFile ini = Ini("; surfaces\r\n[DeruRurodud]\r\nPort0=COM1\r\n");
        ConfigState(row).WriteSurfaceKeys(ini);
        EXPECT_EQ(ini.ReadString("DeruRurodud", "TopMasterTouchScreen"), top) << row;
        EXPECT_EQ(ini.Value("DeruRurodud", "BaudRate").value_or("<absent>"), baud) << row;
        EXPECT_EQ(ini.ReadString("DeruRurodud", "Port0"), "COM1");
        // The existing Port0 line is kept, and EnabledMask is written for every row.
        EXPECT_TRUE(ini.KeyExists("DeruRurodud", "EnabledMask"));
    }
}
