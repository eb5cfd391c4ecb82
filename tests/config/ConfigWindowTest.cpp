#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "config/ConfigUtility.h"
#include "config/window/ConfigWindow.h"
#include "config/window/RolesPanel.h"
#include "ConfigFixtures.h"

using namespace k7;
using namespace k7::test;

// Fontconfig keeps a cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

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
    void SetUp() override
    {
        App();
        WriteText(dir / "K7.EXE", "program");
        WriteText(dir / "BOOT.K7", SampleBootScript());
        WriteText(dir / "K7.INI", "[K7]\r\nnInputChannels=128\r\nnInputSurfaces=2\r\nFXenabled=1\r\nConsoleRole=0\r\n"
                                  "SystemAccess=s3cret\r\n");
        WriteText(dir / "Surface.ini", "[DeruRurodud]\r\nEnabledMask=15\r\n");
        auto inst = FindConsoleModel(dir.path());
        ASSERT_TRUE(inst);
        utility = std::make_unique<tConfigUtility>(*inst, "K7.EXE", platform, server, user);
        ASSERT_TRUE(utility->Start());
        form = std::make_unique<TConfigForm>(*utility);
        form->show();
    }
    template <class T> T* Find(const char* name)
    {
        T* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* name)
    {
        QAbstractButton* b = Find<QAbstractButton>(name);
        if (b) QTest::mouseClick(b, Qt::LeftButton);
    }

    TempFolder dir;
    FakePlatform platform;
    FakeSurfaceServer server;
    RecordingUser user;
    std::unique_ptr<tConfigUtility> utility;
    std::unique_ptr<TConfigForm> form;
};

} // namespace

TEST_F(ConfigWindowTest, OkWritesTheFilesAndStartsTheExitProgram)
{
    EXPECT_EQ(form->windowTitle(), "OrvantoConfig v 4.2");
    EXPECT_EQ(Find<QLineEdit>("systemAccess")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>("systemAccess")->text(), "s3cret");
    EXPECT_EQ(Find<QSpinBox>("slaveCards")->value(), 4);
    // Row 5 opens on the roles panel, laid over the window below its heading.
    ASSERT_TRUE(form->rolesPanel()->isVisible());
    EXPECT_EQ(form->rolesPanel()->geometry().topLeft(), QPoint(0, 50));
    Click("editDetailsButton");
    EXPECT_FALSE(form->rolesPanel()->isVisible());

    Find<QSpinBox>("opticalId")->setValue(22);
    Click("copyToMadi2");
    Find<QSpinBox>("gpiCards")->setValue(1);
    EXPECT_EQ(Find<QSpinBox>("gpiPort")->value(), 4); // the port after the surfaces and their extra port
    QSignalSpy finished(form.get(), &TConfigForm::finished);
    Click("okButton");

    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(user.errors.empty());
    EXPECT_EQ(ReadText(dir / "BOOT.K7"), SampleBootScript("00002223"));
    const std::string ini = ReadText(dir / "K7.INI");
    for (const char* line : {"GPIport=4\r\n", "nGPIs=16\r\n", "CopyToMADI=2\r\n", "SystemAccess=s3cret\r\n",
                             "nInputChannels=128\r\n", "ConsoleRole=0\r\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line;
    EXPECT_EQ(ReadText(dir / "Surface.ini"),
              "[DeruRurodud]\r\nEnabledMask=31\r\nTopMasterTouchScreen=255\r\nBaudRate=38400\r\n");
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_EQ(platform.started[0].program, dir / "K7.EXE");
    EXPECT_EQ(platform.started[0].args, std::vector<std::string>{"B"});
}

TEST_F(ConfigWindowTest, CancelWritesNothingAndStartsWithoutBoot)
{
    const auto before = Snapshot(dir.path());
    Click("rolesCancelButton"); // Cancel on the roles panel is the window's Cancel
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_TRUE(platform.started[0].args.empty());
    EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST_F(ConfigWindowTest, CancelAfterEngineEdits)
{
    const auto before = Snapshot(dir.path());
    Click("editDetailsButton");
    Find<QSpinBox>("slaveCards")->setValue(5);
    Click("onBoardFx");
    EXPECT_TRUE(utility->state().engineChanged());
    Click("cancelButton");
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_TRUE(platform.started[0].args.empty());
    EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST_F(ConfigWindowTest, RolesPanelSetsTheWindowFields)
{
    QPushButton* fohMain = Find<QPushButton>("present0");
    EXPECT_NE(fohMain->styleSheet().indexOf("maroon"), -1);
    EXPECT_FALSE(Find<QPushButton>("present5")->isEnabled());
    Click("present1");
    EXPECT_TRUE(Find<QCheckBox>("connect")->isChecked());
    EXPECT_TRUE(Find<QToolButton>("thisOne1")->isEnabled());
    Click("thisOne7");
    EXPECT_FALSE(Find<QCheckBox>("audioEngine")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("deruRurodud")->isChecked());
    EXPECT_TRUE(Find<QToolButton>("thisOne7")->isChecked());
    EXPECT_FALSE(Find<QToolButton>("thisOne0")->isChecked());
    EXPECT_EQ(fohMain->styleSheet().indexOf("maroon"), -1);
    EXPECT_EQ(utility->state().consolesUsed(), 0x80u);
}

TEST_F(ConfigWindowTest, ClickingTheSocketsFieldChoosesAFile)
{
    Click("editDetailsButton");
    QString asked;
    form->setFileChooser([&](const QString& title, const QString&, const QString&) -> std::optional<std::string> {
        asked = title;
        return std::string("/media/stick/LONGNAME12.skt");
    });
    QTest::mouseClick(Find<QLineEdit>("socketsFile"), Qt::LeftButton);
    EXPECT_EQ(asked, "Select Sockets file");
    EXPECT_EQ(Find<QLineEdit>("socketsFile")->text(), "LONGNAME12.skt");
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], ShortNameWarning);
}
