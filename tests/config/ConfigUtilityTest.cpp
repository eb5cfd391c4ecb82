/*
 * Tests drive ConfigUtility against a temporary console folder holding K7.EXE, BOOT.K7, K7.INI and
 * Surface.ini, with the fakes standing in for the machine, the surface server and the user. Each
 * test follows the order the utility needs: Make finds the console model in the folder, Start
 * reads the files into ConfigState, the test edits that state, and Ok, Cancel or Restore then ends
 * or rewinds the session. Results are checked on the files as written back and on what the fakes
 * recorded: programs started with their arguments, close requests, waits, pauses, messages, errors
 * and questions.
 */
#include <gtest/gtest.h>

#include "ConfigFixtures.h"
#include "config/ConfigUtility.h"

using namespace k7;
using namespace k7::test;

namespace {

class ConfigUtilityTest : public ::testing::Test {
protected:
    // K7.INI carries a leading comment and an [Other] section, so tests can check that rewriting
    // keeps lines outside the keys being edited.
    void SetUp() override
    {
        WriteText(dir_ / "K7.EXE", "program");
        WriteText(dir_ / "BOOT.K7", SampleBootScript());
        WriteText(dir_ / "K7.INI",
                  "; console settings\r\n[K7]\r\nnInputChannels=128\r\nFXenabled=1\r\nConsoleRole=0\r\n"
                  "SystemAccess=s3cret\r\n\r\n[Other]\r\nx=1\r\n");
        WriteText(dir_ / "Surface.ini", "[DeruRurodud]\r\nPort0=COM1\r\n");
    }
    // A new utility is built on each call, but on the same fakes, whose counts keep adding up
    // across utilities. The exit program defaults to K7.EXE; tests pass an empty name or a path
    // outside the folder.
    ConfigUtility Make(std::string exitProgram = "K7.EXE")
    {
        auto inst = FindConsoleModel(dir_.Path());
        EXPECT_TRUE(inst);
        return ConfigUtility(*inst, std::move(exitProgram), platform_, server_, user_);
    }

    TempFolder dir_;
    FakePlatform platform_;
    FakeSurfaceServer server_;
    RecordingUser user_;
};

} // namespace

TEST_F(ConfigUtilityTest, OkWritesTheFilesAndStartsTheConsoleWithBoot)
{
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    ConfigState& s = u.State();
    // Start is expected to read four slave cards, optical ID 20 and optical port 1 from the sample
    // files, with neither side marked changed yet.
    EXPECT_EQ(s.SlaveCards(), 4);
    EXPECT_EQ(s.OpticalId(), 20);
    EXPECT_TRUE(s.OpticalPort(1));
    EXPECT_FALSE(s.EngineChanged());
    EXPECT_FALSE(s.SurfaceChanged());
    EXPECT_EQ(s.IpAddress, "127.0.0.2");

    // Setting ID 22 and copy to MADI 2 should change only the optical word, to 00002223. It should
    // also add ConsolesUsed right after the existing [K7] keys and a CopyToMADI=2 line, while
    // [Other] and Surface.ini stay as they were.
    s.SetOpticalId(22);
    s.SetCopyToMadi(2, true);
    ASSERT_TRUE(u.Ok());
    EXPECT_TRUE(user_.Errors.empty());
    EXPECT_EQ(ReadText(dir_ / "BOOT.K7"), SampleBootScript("00002223"));
    const std::string ini = ReadText(dir_ / "K7.INI");
    EXPECT_EQ(ini.rfind("; console settings\r\n[K7]\r\nnInputChannels=128\r\nFXenabled=1\r\nConsoleRole=0\r\n"
                        "SystemAccess=s3cret\r\nConsolesUsed=1\r\n",
                        0),
              0u);
    EXPECT_NE(ini.find("CopyToMADI=2\r\n"), std::string::npos);
    EXPECT_NE(ini.find("[Other]\r\nx=1\r\n"), std::string::npos);
    EXPECT_EQ(ReadText(dir_ / "Surface.ini"), "[DeruRurodud]\r\nPort0=COM1\r\n");
    EXPECT_EQ(server_.CloseRequests, 0);
    // Ok starts the exit program once, from the console folder, with the single argument B. The
    // surface server is never asked to close because the surface side did not change.
    ASSERT_EQ(platform_.Started.size(), 1u);
    EXPECT_EQ(platform_.Started[0].Program, dir_ / "K7.EXE");
    EXPECT_EQ(platform_.Started[0].Args, std::vector<std::string>{"B"});
    EXPECT_EQ(platform_.Started[0].Folder, dir_.Path());
    EXPECT_TRUE(u.Finished());
}

TEST_F(ConfigUtilityTest, CancelWritesNothingAndStartsWithoutBoot)
{
    // The snapshot is taken before Make, so that any file written by Start or Cancel would show up
    // as a difference.
    const auto before = Snapshot(dir_.Path());
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    u.State().SetSlaveCards(5);
    u.State().SetInputSurfaces(5);
    EXPECT_TRUE(u.State().EngineChanged());
    u.Cancel();
    EXPECT_EQ(Snapshot(dir_.Path()), before);
    ASSERT_EQ(platform_.Started.size(), 1u);
    EXPECT_TRUE(platform_.Started[0].Args.empty());
    // A second Cancel must not start the program again: the first one finished the utility.
    u.Cancel();
    EXPECT_EQ(platform_.Started.size(), 1u);
}

TEST_F(ConfigUtilityTest, SurfaceFileWithTheSurfaceServer)
{
    // With no Surface.ini and Surfaces.exe present, Ok must close the running server, wait, pause
    // and write a fresh Surface.ini. It must then start Surfaces.exe again rather than an exit
    // program.
    fs::remove(dir_ / "Surface.ini");
    WriteText(dir_ / "Surfaces.exe", "");
    server_.Running = true;
    ConfigUtility u = Make("");
    ASSERT_TRUE(u.Start());
    EXPECT_TRUE(u.State().SurfaceChanged()); // no Surface.ini yet
    ASSERT_TRUE(u.Ok());
    EXPECT_EQ(server_.CloseRequests, 1);
    EXPECT_EQ(server_.WaitedMs, SurfaceServerCloseTimeoutMs);
    EXPECT_EQ(platform_.PausedMs, SurfaceServerSettleMs);
    EXPECT_EQ(ReadText(dir_ / "Surface.ini"), "[DeruRurodud]\r\nTopMasterTouchScreen=255\r\nBaudRate="
                                              "38400\r\nEnabledMask=31\r\n"); // surfaces 0 .. 3 and port 4
    ASSERT_EQ(platform_.Started.size(), 1u); // the server again; no exit program was named
    EXPECT_EQ(platform_.Started[0].Program, dir_ / "Surfaces.exe");
    // Ok must leave no BOOT.TMP behind in the folder.
    EXPECT_FALSE(fs::exists(dir_ / "BOOT.TMP"));
}

TEST_F(ConfigUtilityTest, SurfaceServerThatDoesNotCloseIsNotRestarted)
{
    // The server ignores the close request. Ok must still write Surface.ini, tell the user the
    // server did not close, and start only the console program, not the server.
    server_.Running = true;
    server_.ClosesWhenAsked = false;
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    u.State().PressThisOne(3); // into the remote-control group: the surface file follows
    ASSERT_TRUE(u.Ok());
    ASSERT_EQ(user_.Messages.size(), 1u);
    EXPECT_NE(user_.Messages[0].find("did not close"), std::string::npos);
    EXPECT_NE(ReadText(dir_ / "Surface.ini").find("EnabledMask=1\r\n"), std::string::npos);
    ASSERT_EQ(platform_.Started.size(), 1u);
    EXPECT_EQ(platform_.Started[0].Program, dir_ / "K7.EXE");
}

TEST_F(ConfigUtilityTest, FailedBootWriteKeepsTheUtilityOpen)
{
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    u.State().SetSlaveCards(5);
    // A folder named BOOT.TMP blocks the temporary boot file. Ok must then report one error naming
    // it, leave BOOT.K7 as it was, start nothing and keep the utility open for another try.
    fs::create_directory(dir_ / "BOOT.TMP");
    EXPECT_FALSE(u.Ok());
    ASSERT_EQ(user_.Errors.size(), 1u);
    EXPECT_NE(user_.Errors[0].find("BOOT.TMP"), std::string::npos);
    EXPECT_EQ(ReadText(dir_ / "BOOT.K7"), SampleBootScript());
    EXPECT_TRUE(platform_.Started.empty());
    EXPECT_FALSE(u.Finished());

    // Once the obstacle is removed, Ok on the same utility succeeds. The slave-card change shows
    // in the fx.bin line, now expected at 0x00000305.
    fs::remove(dir_ / "BOOT.TMP");
    ASSERT_TRUE(u.Ok());
    EXPECT_NE(ReadText(dir_ / "BOOT.K7").find("0 d 0x00000305 fx.bin"), std::string::npos);
    ASSERT_EQ(platform_.Started.size(), 1u);
    EXPECT_EQ(platform_.Started[0].Args, std::vector<std::string>{"B"});
}

TEST_F(ConfigUtilityTest, UnreadableFilesEndTheStart)
{
    // A directory in place of K7.INI cannot be read as a file. Start then fails with one error and
    // still starts the console program again.
    fs::remove(dir_ / "K7.INI");
    fs::create_directory(dir_ / "K7.INI");
    ConfigUtility u = Make();
    EXPECT_FALSE(u.Start());
    EXPECT_EQ(user_.Errors.size(), 1u);
    // The console program is started again, without "B".
    ASSERT_EQ(platform_.Started.size(), 1u);
    EXPECT_TRUE(platform_.Started[0].Args.empty());
}

TEST_F(ConfigUtilityTest, DamagedFilesAreReadAndRewrittenWithoutHarm)
{
    // Bytes of every kind, with the characters the readers look for scattered among them.
    std::string noise;
    // A fixed seed and the linear congruential step below make the noise identical on every run,
    // so a failure can be repeated.
    uint32_t x = 12345;
    const std::string marks[] = {"\r\n",      "\n",
                                 "[K7]",      "=",
                                 "0 w 2 0x",  "00001600",
                                 "dmadi.bin", "0 d 0x00000200 slave.bin",
                                 "fx.bin",    "0 d 0x00000600 madi.bin",
                                 "",          " "};
    for (int i = 0; i < 4000; ++i) {
        x = x * 1103515245u + 12345u;
        // When the bits from 16 up are a multiple of 5, about one step in five, a whole mark
        // picked by the bits from 8 up is appended. Every other step appends the top byte as one
        // raw character of any value.
        if ((x >> 16) % 5 == 0)
            noise += marks[(x >> 8) % std::size(marks)];
        else
            noise += static_cast<char>(x >> 24);
    }
    WriteText(dir_ / "K7.INI", noise);
    WriteText(dir_ / "BOOT.K7", noise);
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    // Flipping slave cards, on-board FX and processing channels forces a rewrite of both files,
    // whatever values Start read out of the noise.
    u.State().SetSlaveCards(u.State().SlaveCards() == 5 ? 4 : 5);
    u.State().SetOnBoardFx(!u.State().OnBoardFx());
    u.State().SetProcessingChannels(true);
    EXPECT_TRUE(u.Ok());
    EXPECT_TRUE(user_.Errors.empty());
    EXPECT_FALSE(fs::exists(dir_ / "BOOT.TMP"));
    // Rereading the files just rewritten from noise must also complete.
    u.Restore();
}

TEST_F(ConfigUtilityTest, RestoreRereadsTheFiles)
{
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    // Edits to slave cards, an optical port and the role must all be undone by Restore, which
    // rereads the unchanged files.
    u.State().SetSlaveCards(2);
    u.State().SetOpticalPort(2, false);
    u.State().PressThisOne(4);
    u.Restore();
    EXPECT_EQ(u.State().SlaveCards(), 4);
    EXPECT_TRUE(u.State().OpticalPort(2));
    EXPECT_EQ(u.State().ConsoleRole(), 0);
    EXPECT_FALSE(u.State().EngineChanged());
    EXPECT_EQ(u.State().IpAddress, "127.0.0.2");
}

TEST_F(ConfigUtilityTest, RestoreFindsAnUnstoredRoleAsStartDid)
{
    // No ConsoleRole: the role comes from the engine flag and the boot script's optical ID (23).
    WriteText(dir_ / "BOOT.K7", SampleBootScript("00002303"));
    WriteText(dir_ / "K7.INI", "[K7]\r\nnInputChannels=128\r\n");
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    // With no ConsoleRole key, role 5 is expected from the engine flag and optical ID 23. After
    // PressThisOne(0) changes the role, Restore must work it out the same way again.
    EXPECT_EQ(u.State().ConsoleRole(), 5);
    u.State().PressThisOne(0);
    u.Restore();
    EXPECT_EQ(u.State().ConsoleRole(), 5);
}

TEST_F(ConfigUtilityTest, EditButtonsAndFileDialogs)
{
    ConfigUtility u = Make();
    ASSERT_TRUE(u.Start());
    // With Answer false, the one question is asked and declined: the default GPI.txt name stays
    // and no editor opens. With Answer true, the file is created in the folder and opened.
    user_.Answer = false;
    u.EditGpiScript();
    EXPECT_EQ(u.State().GpiScript, "GPI.txt");
    EXPECT_EQ(user_.Questions.size(), 1u);
    EXPECT_TRUE(platform_.Edited.empty());
    user_.Answer = true;
    u.EditGpiScript();
    ASSERT_EQ(platform_.Edited.size(), 1u);
    EXPECT_EQ(platform_.Edited[0], dir_ / "GPI.txt");
    EXPECT_TRUE(fs::exists(dir_ / "GPI.txt"));

    WriteText(dir_ / "show.skt", "");
    // Only the file name of the chosen path is kept. For editing, that name is matched to a file
    // of the folder in any letter case, and a short name draws no warning.
    u.SocketsFileChosen("/media/stick/Show.SKT");
    EXPECT_EQ(u.State().SocketsFile(), "Show.SKT");
    u.EditSocketsFile();
    ASSERT_EQ(platform_.Edited.size(), 2u);
    EXPECT_EQ(platform_.Edited[1], dir_ / "show.skt"); // found in any letter case
    EXPECT_TRUE(user_.Messages.empty());

    // The long name is still kept, but it draws ShortNameWarning.
    u.GpiScriptChosen("C:\\CONSOLE\\LONGNAME1.txt");
    EXPECT_EQ(u.State().GpiScript, "LONGNAME1.txt");
    ASSERT_EQ(user_.Messages.size(), 1u);
    EXPECT_EQ(user_.Messages[0], ShortNameWarning);
    u.GpiScriptChosen(std::nullopt); // cancelled: the name is checked again
    EXPECT_EQ(user_.Messages.size(), 2u);

    // ChangeNetwork shows NetworkChangeMessage and opens the network settings once.
    u.ChangeNetwork();
    EXPECT_EQ(user_.Messages.back(), NetworkChangeMessage);
    EXPECT_EQ(platform_.NetworkPanels, 1);
}

TEST_F(ConfigUtilityTest, ExitProgramMustBeAFileOfTheFolder)
{
    // An exit program outside the folder is refused, with one error and nothing started. An empty
    // name also starts nothing and adds no second error.
    ConfigUtility u = Make("../other/K7.EXE");
    ASSERT_TRUE(u.Start());
    u.Cancel();
    EXPECT_TRUE(platform_.Started.empty());
    EXPECT_EQ(user_.Errors.size(), 1u);

    ConfigUtility none = Make("");
    ASSERT_TRUE(none.Start());
    none.Cancel();
    EXPECT_TRUE(platform_.Started.empty());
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
