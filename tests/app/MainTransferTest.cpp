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

} // namespace
} // namespace k7::test
