#include <gtest/gtest.h>

#include "ConfigFixtures.h"
#include "config/ConfigUtility.h"

using namespace k7;
using namespace k7::test;

namespace {

class ConfigUtilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteText(dir / "K7.EXE", "program");
        WriteText(dir / "BOOT.K7", SampleBootScript());
        WriteText(dir / "K7.INI", "; console settings\r\n[K7]\r\nnInputChannels=128\r\nFXenabled=1\r\nConsoleRole=0\r\n"
                                  "SystemAccess=s3cret\r\n\r\n[Other]\r\nx=1\r\n");
        WriteText(dir / "Surface.ini", "[DeruRurodud]\r\nPort0=COM1\r\n");
    }
    ConfigUtility Make(std::string exitProgram = "K7.EXE")
    {
        auto inst = FindConsoleModel(dir.path());
        EXPECT_TRUE(inst);
        return ConfigUtility(*inst, std::move(exitProgram), platform, server, user);
    }

    TempFolder dir;
    FakePlatform platform;
    FakeSurfaceServer server;
    RecordingUser user;
};

} // namespace

TEST_F(ConfigUtilityTest, OkWritesTheFilesAndStartsTheConsoleWithBoot)
{
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    ConfigState& s = u.state();
    EXPECT_EQ(s.slaveCards(), 4);
    EXPECT_EQ(s.opticalId(), 20);
    EXPECT_TRUE(s.opticalPort(1));
    EXPECT_FALSE(s.engineChanged());
    EXPECT_FALSE(s.surfaceChanged());
    EXPECT_EQ(s.ipAddress, "127.0.0.2");

    s.SetOpticalId(22);
    s.SetCopyToMadi(2, true);
    ASSERT_TRUE(u.Ok());
    EXPECT_TRUE(user.errors.empty());
    EXPECT_EQ(ReadText(dir / "BOOT.K7"), SampleBootScript("00002223"));
    const std::string ini = ReadText(dir / "K7.INI");
    EXPECT_EQ(ini.rfind("; console settings\r\n[K7]\r\nnInputChannels=128\r\nFXenabled=1\r\nConsoleRole=0\r\n"
                        "SystemAccess=s3cret\r\nConsolesUsed=1\r\n",
                        0),
              0u);
    EXPECT_NE(ini.find("CopyToMADI=2\r\n"), std::string::npos);
    EXPECT_NE(ini.find("[Other]\r\nx=1\r\n"), std::string::npos);
    EXPECT_EQ(ReadText(dir / "Surface.ini"), "[DeruRurodud]\r\nPort0=COM1\r\n");
    EXPECT_EQ(server.closeRequests, 0);
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_EQ(platform.started[0].program, dir / "K7.EXE");
    EXPECT_EQ(platform.started[0].args, std::vector<std::string>{"B"});
    EXPECT_EQ(platform.started[0].folder, dir.path());
    EXPECT_TRUE(u.finished());
}

TEST_F(ConfigUtilityTest, CancelWritesNothingAndStartsWithoutBoot)
{
    const auto before = Snapshot(dir.path());
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    u.state().SetSlaveCards(5);
    u.state().SetInputSurfaces(5);
    EXPECT_TRUE(u.state().engineChanged());
    u.Cancel();
    EXPECT_EQ(Snapshot(dir.path()), before);
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_TRUE(platform.started[0].args.empty());
    u.Cancel();
    EXPECT_EQ(platform.started.size(), 1u);
}

TEST_F(ConfigUtilityTest, SurfaceFileWithTheSurfaceServer)
{
    fs::remove(dir / "Surface.ini");
    WriteText(dir / "Surfaces.exe", "");
    server.running = true;
    ConfigUtility u = Make("");
    ASSERT_TRUE(u.Start());
    EXPECT_TRUE(u.state().surfaceChanged()); // no Surface.ini yet
    ASSERT_TRUE(u.Ok());
    EXPECT_EQ(server.closeRequests, 1);
    EXPECT_EQ(server.waitedMs, SurfaceServerCloseTimeoutMs);
    EXPECT_EQ(platform.pausedMs, SurfaceServerSettleMs);
    EXPECT_EQ(ReadText(dir / "Surface.ini"), "[DeruRurodud]\r\nTopMasterTouchScreen=255\r\nBaudRate="
                                             "38400\r\nEnabledMask=31\r\n"); // surfaces 0 .. 3 and port 4
    ASSERT_EQ(platform.started.size(), 1u); // the server again; no exit program was named
    EXPECT_EQ(platform.started[0].program, dir / "Surfaces.exe");
    EXPECT_FALSE(fs::exists(dir / "BOOT.TMP"));
}

TEST_F(ConfigUtilityTest, SurfaceServerThatDoesNotCloseIsNotRestarted)
{
    server.running = true;
    server.closesWhenAsked = false;
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    u.state().PressThisOne(3); // into the remote-control group: the surface file follows
    ASSERT_TRUE(u.Ok());
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.messages[0].find("did not close"), std::string::npos);
    EXPECT_NE(ReadText(dir / "Surface.ini").find("EnabledMask=1\r\n"), std::string::npos);
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_EQ(platform.started[0].program, dir / "K7.EXE");
}

TEST_F(ConfigUtilityTest, FailedBootWriteKeepsTheUtilityOpen)
{
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    u.state().SetSlaveCards(5);
    fs::create_directory(dir / "BOOT.TMP");
    EXPECT_FALSE(u.Ok());
    ASSERT_EQ(user.errors.size(), 1u);
    EXPECT_NE(user.errors[0].find("BOOT.TMP"), std::string::npos);
    EXPECT_EQ(ReadText(dir / "BOOT.K7"), SampleBootScript());
    EXPECT_TRUE(platform.started.empty());
    EXPECT_FALSE(u.finished());

    fs::remove(dir / "BOOT.TMP");
    ASSERT_TRUE(u.Ok());
    EXPECT_NE(ReadText(dir / "BOOT.K7").find("0 d 0x00000305 fx.bin"), std::string::npos);
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_EQ(platform.started[0].args, std::vector<std::string>{"B"});
}

TEST_F(ConfigUtilityTest, UnreadableFilesEndTheStart)
{
    fs::remove(dir / "K7.INI");
    fs::create_directory(dir / "K7.INI");
    ConfigUtility u = Make();
    EXPECT_FALSE(u.Start());
    EXPECT_EQ(user.errors.size(), 1u);
    // The console program is started again, without "B".
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_TRUE(platform.started[0].args.empty());
}

TEST_F(ConfigUtilityTest, DamagedFilesAreReadAndRewrittenWithoutHarm)
{
    // Bytes of every kind, with the characters the readers look for scattered among them.
    std::string noise;
    uint32_t x = 12345;
    const std::string marks[] = {"\r\n",      "\n",
                                 "[K7]",      "=",
                                 "0 w 2 0x",  "00001600",
                                 "dmadi.bin", "0 d 0x00000200 slave.bin",
                                 "fx.bin",    "0 d 0x00000600 madi.bin",
                                 "",          " "};
    for (int i = 0; i < 4000; ++i) {
        x = x * 1103515245u + 12345u;
        if ((x >> 16) % 5 == 0)
            noise += marks[(x >> 8) % std::size(marks)];
        else
            noise += static_cast<char>(x >> 24);
    }
    WriteText(dir / "K7.INI", noise);
    WriteText(dir / "BOOT.K7", noise);
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    u.state().SetSlaveCards(u.state().slaveCards() == 5 ? 4 : 5);
    u.state().SetOnBoardFx(!u.state().onBoardFx());
    u.state().SetProcessingChannels(true);
    EXPECT_TRUE(u.Ok());
    EXPECT_TRUE(user.errors.empty());
    EXPECT_FALSE(fs::exists(dir / "BOOT.TMP"));
    u.Restore();
}

TEST_F(ConfigUtilityTest, RestoreRereadsTheFiles)
{
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    u.state().SetSlaveCards(2);
    u.state().SetOpticalPort(2, false);
    u.state().PressThisOne(4);
    u.Restore();
    EXPECT_EQ(u.state().slaveCards(), 4);
    EXPECT_TRUE(u.state().opticalPort(2));
    EXPECT_EQ(u.state().consoleRole(), 0);
    EXPECT_FALSE(u.state().engineChanged());
    EXPECT_EQ(u.state().ipAddress, "127.0.0.2");
}

TEST_F(ConfigUtilityTest, RestoreFindsAnUnstoredRoleAsStartDid)
{
    // No ConsoleRole: the role comes from the engine flag and the boot script's optical ID (23).
    WriteText(dir / "BOOT.K7", SampleBootScript("00002303"));
    WriteText(dir / "K7.INI", "[K7]\r\nnInputChannels=128\r\n");
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    EXPECT_EQ(u.state().consoleRole(), 5);
    u.state().PressThisOne(0);
    u.Restore();
    EXPECT_EQ(u.state().consoleRole(), 5);
}

TEST_F(ConfigUtilityTest, EditButtonsAndFileDialogs)
{
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    user.answer = false;
    u.EditGpiScript();
    EXPECT_EQ(u.state().gpiScript, "GPI.txt");
    EXPECT_EQ(user.questions.size(), 1u);
    EXPECT_TRUE(platform.edited.empty());
    user.answer = true;
    u.EditGpiScript();
    ASSERT_EQ(platform.edited.size(), 1u);
    EXPECT_EQ(platform.edited[0], dir / "GPI.txt");
    EXPECT_TRUE(fs::exists(dir / "GPI.txt"));

    WriteText(dir / "show.skt", "");
    u.SocketsFileChosen("/media/stick/Show.SKT");
    EXPECT_EQ(u.state().socketsFile(), "Show.SKT");
    u.EditSocketsFile();
    ASSERT_EQ(platform.edited.size(), 2u);
    EXPECT_EQ(platform.edited[1], dir / "show.skt"); // found in any letter case
    EXPECT_TRUE(user.messages.empty());

    u.GpiScriptChosen("C:\\CONSOLE\\LONGNAME1.txt");
    EXPECT_EQ(u.state().gpiScript, "LONGNAME1.txt");
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], ShortNameWarning);
    u.GpiScriptChosen(std::nullopt); // cancelled: the name is checked again
    EXPECT_EQ(user.messages.size(), 2u);

    u.ChangeNetwork();
    EXPECT_EQ(user.messages.back(), NetworkChangeMessage);
    EXPECT_EQ(platform.networkPanels, 1);
}

TEST_F(ConfigUtilityTest, ExitProgramMustBeAFileOfTheFolder)
{
    ConfigUtility u = Make("../other/K7.EXE");
    ASSERT_TRUE(u.Start());
    u.Cancel();
    EXPECT_TRUE(platform.started.empty());
    EXPECT_EQ(user.errors.size(), 1u);

    ConfigUtility none = Make("");
    ASSERT_TRUE(none.Start());
    none.Cancel();
    EXPECT_TRUE(platform.started.empty());
}

TEST(ConfigAddress, ShownAddress)
{
    const std::pair<std::array<uint8_t, 4>, std::string> cases[] = {
        {{192, 168, 1, 20}, "192.168.1.20"},
        {{127, 0, 0, 1}, "not available"},
        {{0, 0, 0, 0}, "not available"},
    };
    for (const auto& [address, text] : cases) EXPECT_EQ(AddressText(address), text);
}
