// "Sync &From Console" and "Sync &To Console" between the main window and
// k7console on loopback: the show travels, the progress window moves, and each
// side keeps the show under names inside its own folders.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "ConsoleSimulator.h"
#include "app/ConsoleLink.h"
#include "app/Main.h"
#include "app/ProgressMessage.h"
#include "app/UserMessages.h"
#include "session/DemoShow.h"
#include "session/SessionFile.h"
#include "show/Show.h"
#include "support/EditorAndConsole.h"
#include "util/FileIO.h"

namespace k7::test {
namespace {

class MainTransferTest : public EditorAndConsole {
protected:
    void Start(const QString& editorShow, const QString& consoleShow)
    {
        ConsoleOptions o;
        o.ShowFile = consoleShow;
        EditorAndConsole::Start(editorShow, o);
    }
    static Bytes FileBytes(const QString& path) { return ReadWholeFile(path.toStdString()); }
    ConsoleLink& Link() { return dynamic_cast<ConsoleLink&>(window_->Link()); }
};

TEST_F(MainTransferTest, SyncFromLoadsTheConsolesShowAndKeepsItUnderTheConsolesName)
{
    const DemoFiles demo = WriteDemoShow((disk_ + QStringLiteral("/SHOWS")).toStdString());
    Start({}, QString::fromStdString(demo.Session.string()));
    ASSERT_TRUE(window_->ActionNamed("FileSyncFromItem")->isEnabled());
    int maximum = 0;
    QObject::connect(window_->Progress()->Bar(), &QProgressBar::valueChanged,
                     [&](int) { maximum = std::max(maximum, window_->Progress()->Bar()->maximum()); });
    window_->ActionNamed("FileSyncFromItem")->trigger();

    const QString shows = window_->ShowsFolder();
    ASSERT_TRUE(WaitFor([&] { return window_->PresetFilename() == shows + QStringLiteral("/DEMO.PRE"); }, 10000));
    EXPECT_EQ(window_->SessionFilename(), shows + QStringLiteral("/DEMO.SES"));
    // The editor writes the show it loaded into these files, as a save would.
    Show original;
    ASSERT_TRUE(LoadSession(original, demo.Session).Found);
    EXPECT_EQ(window_->CurrentShowRef().SessionName, original.SessionName);
    EXPECT_EQ(window_->CurrentShowRef().Snapshots.Count(), original.Snapshots.Count());
    Show stored;
    ASSERT_TRUE(LoadSession(stored, window_->SessionFilename().toStdString()).Found);
    EXPECT_EQ(stored.Snapshots.Count(), original.Snapshots.Count());
    EXPECT_TRUE(QFileInfo::exists(window_->PresetFilename()));
    EXPECT_FALSE(QFileInfo::exists(shows + QStringLiteral("/demo.pre"))); // renamed to the console's spelling
    EXPECT_GT(window_->CurrentShowRef().Snapshots.Count(), 0);
    EXPECT_TRUE(window_->SessionCommandsEnabled());
    EXPECT_GT(maximum, 1);
    EXPECT_FALSE(window_->Progress()->isVisible());
    EXPECT_FALSE(window_->SessionModified());
}

TEST_F(MainTransferTest, SyncFromKeepsUnsavedChangesOfTheOpenShow)
{
    const DemoFiles mine = WriteDemoShow(home_.filePath(QStringLiteral("editor/mine")).toStdString());
    const DemoFiles theirs = WriteDemoShow((disk_ + QStringLiteral("/SHOWS")).toStdString());
    Start(QString::fromStdString(mine.Session.string()), QString::fromStdString(theirs.Session.string()));
    window_->CurrentShowRef().SessionName = "Edited here";
    window_->SetSessionModified(true);
    window_->ActionNamed("FileSyncFromItem")->trigger();

    const QString kept = window_->Paths().DataFolder + QStringLiteral("/_UNSAVED.SES");
    ASSERT_TRUE(WaitFor(
        [&] {
            return window_->SessionFilename().endsWith(QStringLiteral("/DEMO.SES")) &&
                   window_->SessionFilename() != QString::fromStdString(mine.Session.string());
        },
        10000));
    Show unsaved;
    ASSERT_TRUE(LoadSession(unsaved, kept.toStdString()).Found);
    EXPECT_EQ(unsaved.SessionName, "Edited here");
    Show original;
    ASSERT_TRUE(LoadSession(original, mine.Session).Found);
    EXPECT_NE(original.SessionName, "Edited here"); // the user's own file is left as it was
}

TEST_F(MainTransferTest, SyncToSendsTheOpenShowAndTheConsoleLoadsIt)
{
    const DemoFiles demo = WriteDemoShow(home_.filePath(QStringLiteral("editor")).toStdString());
    Start(QString::fromStdString(demo.Session.string()), {});
    ASSERT_TRUE(window_->ActionNamed("FileSyncToItem")->isEnabled());
    window_->ActionNamed("FileSyncToItem")->trigger();

    const QString working = disk_ + QStringLiteral("/_SESSION.SES");
    ASSERT_TRUE(WaitFor([&] { return console_->ShowFile() == working; }, 10000));
    ASSERT_TRUE(WaitFor([&] { return !window_->Progress()->isVisible() && !console_->Transfer().Running(); }));
    // The console holds exactly what the editor wrote into its working files.
    const AppPaths& mine = window_->Paths();
    EXPECT_EQ(FileBytes(working), FileBytes(mine.WorkingSessionPath()));
    EXPECT_EQ(FileBytes(disk_ + QStringLiteral("/_SESSION.PRE")), FileBytes(mine.WorkingPresetPath()));
    // The editor's own path lies outside the console's shows folder: the console keeps its working copy.
    EXPECT_TRUE(QDir(disk_ + QStringLiteral("/SHOWS")).isEmpty());
    EXPECT_EQ(window_->SessionFilename(), QString::fromStdString(demo.Session.string()));
}

// A console that stops answering once the first file of more than one block
// has started to move (its first block went or came), as a console that hangs
// or is switched off mid-transfer.
class StallingConsole : public ConsoleSimulator {
public:
    using ConsoleSimulator::ConsoleSimulator;
    bool Stalled = false;
    void ShowProgress(const std::string& text, int maximum) override
    {
        ConsoleSimulator::ShowProgress(text, maximum);
        if (maximum < 2) return;
        Transport().SetDeaf(true);
        Stalled = true;
    }
};

// The console goes in the middle of Sync To or Sync From: the transfer ends, the
// progress window closes, the user reads what happened, nothing half-written is
// left, and with the console back the same command runs to its end.
TEST_F(MainTransferTest, ConsoleGoneMidTransferEndsItAndTheNextSyncRuns)
{
    for (const bool syncTo : {true, false}) {
        SCOPED_TRACE(syncTo ? "Sync To" : "Sync From");
        const DemoFiles mine = WriteDemoShow(home_.filePath(QStringLiteral("editor/mine")).toStdString());
        const DemoFiles theirs = WriteDemoShow((disk_ + QStringLiteral("/SHOWS")).toStdString());
        makeConsole_ = [](const ConsoleOptions& o) { return std::make_unique<StallingConsole>(o); };
        Start(QString::fromStdString(mine.Session.string()), QString::fromStdString(theirs.Session.string()));
        std::vector<std::string> said;
        SetUserMessageHook([&](const std::string& text) { said.push_back(text); });
        const QDir data(window_->Paths().DataFolder);
        const QStringList before = data.entryList(QDir::Files | QDir::Hidden);
        const char* command = syncTo ? "FileSyncToItem" : "FileSyncFromItem";
        window_->ActionNamed(command)->trigger();
        ASSERT_TRUE(WaitFor([&] { return static_cast<StallingConsole&>(*console_).Stalled; }));
        ASSERT_TRUE(WaitFor([&] { return window_->Progress()->isVisible(); }));

        console_.reset();
        const std::string failed = std::string(syncTo ? "Sync To" : "Sync From") + " Desk failed: Desk disconnected";
        ASSERT_TRUE(WaitFor([&] { return std::find(said.begin(), said.end(), failed) != said.end(); }));
        EXPECT_FALSE(window_->Progress()->isVisible());
        EXPECT_FALSE(Link().Transfer().Running());
        EXPECT_EQ(std::count(said.begin(), said.end(), "Desk has disconnected"), 1);
        if (!syncTo) {
            EXPECT_EQ(data.entryList(QDir::Files | QDir::Hidden), before);
        }
        window_->Idle();
        EXPECT_FALSE(window_->ActionNamed(command)->isEnabled());

        // The console is back: the same command runs to its end.
        makeConsole_ = [](const ConsoleOptions& o) { return std::make_unique<ConsoleSimulator>(o); };
        ConsoleOptions o;
        o.ShowFile = QString::fromStdString(theirs.Session.string());
        StartConsole(o);
        window_->Idle();
        ASSERT_TRUE(window_->ActionNamed(command)->isEnabled());
        window_->ActionNamed(command)->trigger();
        if (syncTo)
            ASSERT_TRUE(
                WaitFor([&] { return console_->ShowFile() == disk_ + QStringLiteral("/_SESSION.SES"); }, 10000));
        else
            ASSERT_TRUE(WaitFor(
                [&] {
                    return window_->SessionFilename().endsWith(QStringLiteral("/DEMO.SES")) &&
                           window_->SessionFilename().startsWith(window_->ShowsFolder());
                },
                10000));
        ASSERT_TRUE(WaitFor([&] { return !window_->Progress()->isVisible() && !console_->Transfer().Running(); }));
        EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                [](const std::string& t) { return t.find("failed") != std::string::npos; }),
                  1);
        window_.reset();
        console_.reset();
    }
}

} // namespace
} // namespace k7::test
