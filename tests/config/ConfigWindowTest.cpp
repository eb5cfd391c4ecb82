/*
 * Tests the Qt configuration window on top of ConfigUtility: SetUp writes a console folder, starts
 * the utility with the fakes and shows a ConfigForm for it, and each test then clicks or sets
 * named child widgets and checks the files, the fakes and the form. The roles panel covers the
 * window at start, so tests press editDetailsButton before reaching most detail fields. One test
 * checks which icon each kind of message box gets by catching the modal box while it is open. The
 * demo test runs QtConfigPlatform and ProcessSurfaceServer on a folder made by the demo script and
 * compares each file with its old text plus only the expected replacements.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "ConfigFixtures.h"
#include "config/ConfigUtility.h"
#include "config/window/ConfigWindow.h"
#include "config/window/QtPlatform.h"
#include "config/window/RolesPanel.h"

using namespace k7;
using namespace k7::test;

// Fontconfig keeps a cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// One QApplication must exist before any widget. argc and argv are static because QApplication
// keeps using them for its whole lifetime. The first test to call App creates it.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "config_window_tests";
    static char* argv[] = {name, nullptr};
    // Kept for the whole run: a QApplication torn down among static destructors crashes.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ConfigWindowTest : public ::testing::Test {
protected:
    // The order matters: the files exist before FindConsoleModel, and Start runs before the form
    // is built so the form opens on the values read. show() makes the widgets visible for the
    // isVisible checks and the clicks.
    void SetUp() override
    {
        App();
        WriteText(dir_ / "K7.EXE", "program");
        WriteText(dir_ / "BOOT.K7", SampleBootScript());
        WriteText(dir_ / "K7.INI", "[K7]\r\nnInputChannels=128\r\nnInputSurfaces=2\r\nFXenabled=1\r\nConsoleRole=0\r\n"
                                   "SystemAccess=s3cret\r\n");
        WriteText(dir_ / "Surface.ini", "[DeruRurodud]\r\nEnabledMask=15\r\n");
        auto inst = FindConsoleModel(dir_.Path());
        ASSERT_TRUE(inst);
        utility_ = std::make_unique<ConfigUtility>(*inst, "K7.EXE", platform_, server_, user_);
        ASSERT_TRUE(utility_->Start());
        form_ = std::make_unique<ConfigForm>(*utility_);
        form_->show();
    }
    // Looks up a child by object name and records a failure naming it if there is none. Click
    // skips the click when the lookup returns null.
    template <class T>
    T* Find(const char* name)
    {
        T* w = form_->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* name)
    {
        QAbstractButton* b = Find<QAbstractButton>(name);
        if (b) QTest::mouseClick(b, Qt::LeftButton);
    }

    TempFolder dir_;
    FakePlatform platform_;
    FakeSurfaceServer server_;
    RecordingUser user_;
    std::unique_ptr<ConfigUtility> utility_;
    std::unique_ptr<ConfigForm> form_;
};

} // namespace

TEST_F(ConfigWindowTest, OkWritesTheFilesAndStartsTheExitProgram)
{
    EXPECT_EQ(form_->windowTitle(), "OrvantoConfig v 4.2");
    EXPECT_EQ(Find<QLineEdit>("systemAccess")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>("systemAccess")->text(), "s3cret");
    EXPECT_EQ(Find<QSpinBox>("slaveCards")->value(), 4);
    // Row 5 opens on the roles panel, laid over the window below its heading.
    ASSERT_TRUE(form_->RolesPanel()->isVisible());
    EXPECT_EQ(form_->RolesPanel()->geometry().topLeft(), QPoint(0, 50));
    Click("editDetailsButton");
    EXPECT_FALSE(form_->RolesPanel()->isVisible());

    Find<QSpinBox>("opticalId")->setValue(22);
    Click("copyToMadi2");
    Find<QSpinBox>("gpiCards")->setValue(1);
    EXPECT_EQ(Find<QSpinBox>("gpiPort")->value(), 4); // the port after the surfaces and their extra port
    QSignalSpy finished(form_.get(), &ConfigForm::Finished);
    Click("okButton");

    // Ok emits Finished exactly once and hides the form.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(user_.Errors.empty());
    EXPECT_EQ(ReadText(dir_ / "BOOT.K7"), SampleBootScript("00002223"));
    const std::string ini = ReadText(dir_ / "K7.INI");
    for (const char* line : {"GPIport=4\r\n", "nGPIs=16\r\n", "CopyToMADI=2\r\n", "SystemAccess=s3cret\r\n",
                             "nInputChannels=128\r\n", "ConsoleRole=0\r\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line;
    // Surface.ini already had EnabledMask, so that key is updated where it stood and the two
    // missing keys are appended after it.
    EXPECT_EQ(ReadText(dir_ / "Surface.ini"),
              "[DeruRurodud]\r\nEnabledMask=31\r\nTopMasterTouchScreen=255\r\nBaudRate=38400\r\n");
    ASSERT_EQ(platform_.Started.size(), 1u);
    EXPECT_EQ(platform_.Started[0].Program, dir_ / "K7.EXE");
    EXPECT_EQ(platform_.Started[0].Args, std::vector<std::string>{"B"});
}

TEST_F(ConfigWindowTest, CancelWritesNothingAndStartsWithoutBoot)
{
    const auto before = Snapshot(dir_.Path());
    Click("rolesCancelButton"); // Cancel on the roles panel is the window's Cancel
    EXPECT_FALSE(form_->isVisible());
    ASSERT_EQ(platform_.Started.size(), 1u);
    EXPECT_TRUE(platform_.Started[0].Args.empty());
    EXPECT_EQ(Snapshot(dir_.Path()), before);
}

TEST_F(ConfigWindowTest, CancelAfterEngineEdits)
{
    const auto before = Snapshot(dir_.Path());
    Click("editDetailsButton");
    Find<QSpinBox>("slaveCards")->setValue(5);
    // Slave cards and on-board FX both change the engine side. Cancel must still write nothing and
    // start the program without B.
    Click("onBoardFx");
    EXPECT_TRUE(utility_->State().EngineChanged());
    Click("cancelButton");
    ASSERT_EQ(platform_.Started.size(), 1u);
    EXPECT_TRUE(platform_.Started[0].Args.empty());
    EXPECT_EQ(Snapshot(dir_.Path()), before);
}

TEST_F(ConfigWindowTest, RolesPanelSetsTheWindowFields)
{
    QPushButton* fohMain = Find<QPushButton>("present0");
    EXPECT_NE(fohMain->styleSheet().indexOf("maroon"), -1);
    EXPECT_FALSE(Find<QPushButton>("present5")->isEnabled());
    // Adding present1 to the rig checks connect and enables its thisOne button.
    Click("present1");
    EXPECT_TRUE(Find<QCheckBox>("connect")->isChecked());
    EXPECT_TRUE(Find<QToolButton>("thisOne1")->isEnabled());
    // Choosing thisOne7 clears audioEngine and deruRurodud, and moves the checked state and the
    // maroon mark away from FOH main. ConsolesUsed then holds bit 7 alone (0x80), even though
    // present1 was added just before.
    Click("thisOne7");
    EXPECT_FALSE(Find<QCheckBox>("audioEngine")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("deruRurodud")->isChecked());
    EXPECT_TRUE(Find<QToolButton>("thisOne7")->isChecked());
    EXPECT_FALSE(Find<QToolButton>("thisOne0")->isChecked());
    EXPECT_EQ(fohMain->styleSheet().indexOf("maroon"), -1);
    // Standalone PC is this console: its own button carries the maroon caption.
    EXPECT_NE(Find<QToolButton>("thisOne7")->styleSheet().indexOf("color: maroon"), -1);
    EXPECT_EQ(utility_->State().ConsolesUsed(), 0x80u);
}

TEST_F(ConfigWindowTest, ClickingTheSocketsFieldChoosesAFile)
{
    Click("editDetailsButton");
    QString asked;
    // The chooser is replaced so that no real dialog opens. It records the title and returns a
    // long path; only the file name reaches the field.
    form_->SetFileChooser([&](const QString& title, const QString&, const QString&) -> std::optional<std::string> {
        asked = title;
        return std::string("/media/stick/LONGNAME12.skt");
    });
    QTest::mouseClick(Find<QLineEdit>("socketsFile"), Qt::LeftButton);
    EXPECT_EQ(asked, "Select Sockets file");
    EXPECT_EQ(Find<QLineEdit>("socketsFile")->text(), "LONGNAME12.skt");
    EXPECT_EQ(Find<QLineEdit>("socketsFile")->cursorPosition(), 0); // the name is read from its start
    ASSERT_EQ(user_.Messages.size(), 1u);
    EXPECT_EQ(user_.Messages[0], ShortNameWarning);
}

// The file-name notice is a warning, errors are errors.
TEST(ConfigMessageBoxes, EachKindOfNoticeHasItsIcon)
{
    App();
    // Each case pairs a call on MessageBoxUser with the icon its box must show.
    struct Case {
        std::function<void(MessageBoxUser&)> TheShow;
        QMessageBox::Icon Icon;
    };
    const Case cases[] = {
        {[](MessageBoxUser& u) { u.ShowWarning(ShortNameWarning); }, QMessageBox::Warning},
        {[](MessageBoxUser& u) { u.ShowError("broken"); }, QMessageBox::Critical},
        {[](MessageBoxUser& u) { u.ShowMessage("note"); }, QMessageBox::Information},
    };
    for (const Case& c : cases) {
        QMessageBox::Icon seen = QMessageBox::NoIcon;
        // The box is dealt with while the show call runs. A 10 ms timer finds the active modal
        // box, notes its icon and accepts it, so the call can return and the next case can run.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = box->icon();
                box->accept();
            }
        });
        poll.start();
        MessageBoxUser user;
        c.TheShow(user);
        EXPECT_EQ(seen, c.Icon);
    }
}

namespace {

// The machine's own platform, without the pause before Surface.ini is written.
class NoPausePlatform : public QtConfigPlatform {
public:
    void Pause(int) override {}
};

} // namespace

// The demo console folder as a user meets it: change the rig and role, slave cards, surfaces,
// optical ports and the sockets file, press OK; the three files change in exactly those keys and
// lines, and the placeholder console program is started with "B".
TEST(DemoConsole, OkOnTheDemoFolder)
{
    App();
    TempFolder dir;
    // The script path comes from K7_DEMOCONSOLE_SCRIPT. Both paths are single-quoted for the shell
    // and the output is discarded. A nonzero exit stops the test.
    const std::string command = std::string("'") + K7_DEMOCONSOLE_SCRIPT + "' '" + dir.Path().string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string iniBefore = ReadText(dir / "K7.INI");
    const std::string surfaceBefore = ReadText(dir / "Surface.ini");
    const std::string bootBefore = ReadText(dir / "BOOT.K7");

    auto inst = FindConsoleModel(dir.Path());
    ASSERT_TRUE(inst);
    NoPausePlatform platform;
    ProcessSurfaceServer server(inst->Folder);
    RecordingUser user;
    ConfigUtility utility(*inst, "K7.EXE", platform, server, user);
    ASSERT_TRUE(utility.Start());
    ConfigForm form(utility);
    // Every file dialog returns MONMIX.skt, which becomes the sockets file when socketsFile is
    // clicked.
    form.SetFileChooser([](const QString&, const QString&, const QString&) -> std::optional<std::string> {
        return std::string("/media/stick/MONMIX.skt");
    });
    form.show();
    auto find = [&](const char* name) {
        auto* w = form.findChild<QWidget*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    };
    auto click = [&](const char* name) {
        if (QWidget* w = find(name)) QTest::mouseClick(w, Qt::LeftButton);
    };
    auto spin = [&](const char* name, int value) {
        if (auto* box = qobject_cast<QSpinBox*>(find(name))) box->setValue(value);
    };

    ASSERT_TRUE(form.RolesPanel()->isVisible());
    click("present5"); // the MON mirror joins the rig and becomes this console: FOH.skt turns into MON.skt, ID 23
    click("thisOne5");
    click("editDetailsButton");
    EXPECT_EQ(qobject_cast<QLineEdit*>(find("socketsFile"))->text(), "MON.skt");
    spin("slaveCards", 5);
    spin("inputSurfaces", 3); // the GPI card moves up to port 5
    spin("madiCards", 2);
    click("opticalPort3");
    click("copyToMadi3");
    click("opticalPort2");
    click("socketsFile");
    click("okButton");
    EXPECT_TRUE(user.Errors.empty());
    EXPECT_TRUE(user.Messages.empty());

    // Each change replaces the first occurrence of its text and fails if that text is absent. The
    // expected file is therefore the old one with exactly these replacements, and any other
    // changed byte fails the comparison.
    auto replaced = [](std::string text, const std::vector<std::pair<std::string, std::string>>& changes) {
        for (const auto& [from, to] : changes) {
            const size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        }
        return text;
    };
    // ConsolesUsed goes from 19 to 51, adding 32 (bit 5) for the MON console just added. The keys
    // missing from the demo K7.INI are expected right after SystemAccess.
    EXPECT_EQ(ReadText(dir / "K7.INI"),
              replaced(iniBefore, {{"ConsolesUsed=19\r\n", "ConsolesUsed=51\r\n"},
                                   {"ConsoleRole=0\r\n", "ConsoleRole=5\r\n"},
                                   {"nInputChannels=128\r\n", "nInputChannels=160\r\n"},
                                   {"nInputSurfaces=2\r\n", "nInputSurfaces=3\r\n"},
                                   {"GPIport=4\r\n", "GPIport=5\r\n"},
                                   {"SocketFile48=FOH.skt\r\n", "SocketFile48=MONMIX.skt\r\n"},
                                   {"NetMaster=1\r\n", "NetMaster=0\r\n"},
                                   {"SystemAccess=demo\r\n",
                                    "SystemAccess=demo\r\nnRelays=0\r\nOverviewScreen=0\r\nOverviewWidth=1024\r\n"
                                    "OverviewHeight=768\r\nLCRS order=L C R S\r\n5.1 order=L C R SL SR B\r\n"
                                    "7.1 order=L LC C RC R SL SR B\r\nRackTally=5\r\nCopyToMADI=5\r\n"}}));
    // Only the fx.bin line, the two MADI lines and the optical word may change in the boot script.
    // Every other line, including the slave anchor, must stay byte for byte.
    EXPECT_EQ(ReadText(dir / "BOOT.K7"),
              replaced(bootBefore, {{"0 d 0x00000304 fx.bin", "0 d 0x00000305 fx.bin"},
                                    {"0 d 0x00000611 dmadi_oc.bit", "0 d 0x00000631 dmadi_oc.bit"},
                                    {"0 d 0x00000612 dmadi.bin", "0 d 0x00000632 dmadi.bin"},
                                    {"0 w 2 0x00002013", "0 w 2 0x00002355"}}));
    EXPECT_EQ(ReadText(dir / "Surface.ini"), replaced(surfaceBefore, {{"EnabledMask=31", "EnabledMask=63"}}));
    EXPECT_FALSE(fs::exists(dir / "BOOT.TMP"));

    // The placeholder console program notes its start in console.log.
    for (int i = 0; i < 100 && ReadText(dir / "console.log").empty(); ++i) QTest::qWait(50);
    EXPECT_NE(ReadText(dir / "console.log").find("started with: B\n"), std::string::npos);
}
