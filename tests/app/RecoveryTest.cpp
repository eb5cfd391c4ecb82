// Never losing work: an editor killed after an edit leaves a recovery copy that
// the next start offers; undo and redo from the Edit menu with the modified mark.
//
// The killed editor is this test program started again as a child process
// running only RecoveryChild.EditsAndWaits (which does nothing unless
// K7_RECOVERY_CHILD is set).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Main.h"
#include "edit/CueEdits.h"
#include "session/DemoShow.h"
#include "session/SessionFile.h"
#include "show/Show.h"
#include "support/QtDialogs.h"
#include "util/FileIO.h"
#include "util/FileLock.h"

namespace k7::test {
namespace {

// The child's variable does two jobs: it switches the child test on, and it carries the path of
// the marker file the child writes once its recovery copy exists.
constexpr const char* ChildVariable = "K7_RECOVERY_CHILD";

// ASSERT_TRUE in a void helper records the failure and returns from this helper only, so the
// calling test goes on running.
void WriteText(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// Run by the child: open the show the settings name, rename cue 2, wait for
// the recovery copy, say so, and wait to be killed.
TEST(RecoveryChild, EditsAndWaits)
{
    // Without the variable the test skips, so an ordinary run of the whole suite never starts an
    // editor that waits forever.
    if (qEnvironmentVariableIsEmpty(ChildVariable)) GTEST_SKIP() << "runs as the child of RecoveryTest only";
    // The child inherits K7_HOME from the parent's fixture, so it opens the same settings file,
    // with the demo show and a one-second autosave.
    TMainForm window(AppPaths::FromEnvironment());
    window.Start();
    ASSERT_TRUE(window.Edit());
    CueRename(*window.Edit(), nullptr, 2, "Recovered name");
    QElapsedTimer clock;
    clock.start();
    // Polling every 50 ms lets the event loop run, so the autosave timer can fire. Both the
    // recovery record and its note file must exist before the child reports back, and the test
    // fails after 60 s.
    while (!window.Document().Recovery() || !QFile::exists(window.Document().Recovery()->Note)) {
        QTest::qWait(50);
        ASSERT_LT(clock.elapsed(), 60000) << "no recovery copy";
    }
    // The parent checks only that the marker exists; its text is not read.
    WriteText(QString::fromUtf8(qgetenv(ChildVariable)), QStringLiteral("saved"));
    // Keeps the process alive with its recovery copy in place until the parent kills it.
    for (;;) QTest::qWait(1000);
}

// Each test gets a fresh temporary home holding the demo show and a settings file that names it
// and autosaves every second.
class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        // K7_HOME moves every AppPaths file into the temporary folder, as AppPathsTest below
        // shows.
        qputenv("K7_HOME", home_.path().toUtf8());
        show_ = QString::fromStdString(WriteDemoShow(home_.path().toStdString()).Session.string());
        WriteText(QDir(home_.path()).filePath("K7RevIdariv.ini"),
                  "[K7RevIdariv]\nSessionFilename=" + show_ + "\nAutosaveSeconds=1\n");
    }
    // The temporary folder itself is removed when home_ is destroyed; only the variable needs
    // undoing, so later tests see the normal paths.
    void TearDown() override { qunsetenv("K7_HOME"); }

    QTemporaryDir home_;
    QString show_;
};

TEST_F(RecoveryTest, KilledEditorsWorkIsOfferedAndRecovered)
{
    const QString marker = QDir(home_.path()).filePath("child-saved");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ChildVariable, marker);
    // The offscreen platform lets the child build its window without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    // The child's error output is forwarded into this test's output, so its assertion messages
    // stay visible.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same executable again, filtered down to the child test alone.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RecoveryChild.EditsAndWaits"});
    ASSERT_TRUE(child.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(marker) && child.state() == QProcess::Running && clock.elapsed() < 120000) QTest::qWait(100);
    ASSERT_TRUE(QFile::exists(marker)) << "the child wrote no recovery copy";
    // On Unix, QProcess::kill sends SIGKILL, so the child gets no chance to clean up, just as if
    // it had crashed.
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    // Takes a snapshot of the show file after the kill, so the test can later show that recovery
    // did not write to it. The snapshot is empty if the file cannot be read.
    const QByteArray untouched = [&] {
        QFile f(show_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // The next start: Later keeps the copy, Discard removes it; here: Recover.
    std::vector<QString> questions;
    TMainForm window(AppPaths::FromEnvironment());
    // Replaces the recovery question with a lambda that records the question and answers Recover,
    // so no dialog is shown.
    window.AskRecovery = [&](const QString& q) {
        questions.push_back(q);
        return TMainForm::RecoveryAnswer::Recover;
    };
    window.Start();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].startsWith("Recover unsaved changes to " + show_ + " from "))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].endsWith("?"));
    EXPECT_EQ(window.SessionFilename(), show_);
    EXPECT_EQ(GetCue(window.CurrentShowRef(), 2)->Name, "Recovered name");
    // The recovered edit is not in the show file yet, so the session counts as modified.
    EXPECT_TRUE(window.SessionModified());
    {
        QFile f(show_);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), untouched) << "the user's file is never written by the autosave";
    }
    // The copy outlives recovery; only the save below removes it.
    ASSERT_TRUE(window.Document().Recovery());
    const QString note = window.Document().Recovery()->Note;
    EXPECT_TRUE(QFile::exists(note));

    // A normal save removes the copy; nothing is offered at the next start.
    window.FileSave(true);
    EXPECT_FALSE(window.SessionModified());
    EXPECT_FALSE(QFile::exists(note));
    Show saved;
    ASSERT_TRUE(LoadSession(saved, show_.toStdString()).Found);
    EXPECT_EQ(GetCue(saved, 2)->Name, "Recovered name");
    EXPECT_TRUE(FindRecoveryCopies(window.Paths()).empty());
}

TEST_F(RecoveryTest, LaterKeepsTheCopyAndDiscardRemovesIt)
{
    const AppPaths paths = AppPaths::FromEnvironment();
    Show demo;
    MakeDemoShow(demo);
    // The process number stored in the copy decides whether its writer still counts as running.
    RecoveryCopy copy = RecoveryCopyFor(paths, show_, 999999); // a process that is not running
    WriteRecoveryCopy(demo, copy, show_, {});
    {
        QFile f(show_);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Sets the show's modification time a minute back, making the show older than the copy
        // just written.
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }

    // Later comes first so that the copy still exists when Discard is asked. In the other order
    // Discard would remove the copy, nothing would be asked on the second pass, and asked would be
    // 0.
    for (auto answer : {TMainForm::RecoveryAnswer::Later, TMainForm::RecoveryAnswer::Discard}) {
        int asked = 0;
        TMainForm window(paths);
        window.AskRecovery = [&](const QString&) {
            ++asked;
            return answer;
        };
        window.Start();
        EXPECT_EQ(asked, 1);
        // Neither answer loads the copy, so the show opens unmodified.
        EXPECT_FALSE(window.SessionModified());
        EXPECT_EQ(QFile::exists(copy.Note), answer == TMainForm::RecoveryAnswer::Later);
    }
}

// A copy of a show that another running editor has open is that editor's: it
// is not offered (the show's open note names the running process).
TEST_F(RecoveryTest, ACopyOfAShowARunningEditorHasOpenIsNotOffered)
{
    const AppPaths paths = AppPaths::FromEnvironment();
    Show demo;
    MakeDemoShow(demo);
    RecoveryCopy copy = RecoveryCopyFor(paths, show_, 999999); // its writer has ended
    WriteRecoveryCopy(demo, copy, show_, {});
    {
        QFile f(show_);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    ASSERT_EQ(FindRecoveryCopies(paths).size(), 1u);
    // The forked child pauses until it is killed, which gives a live process number to write into
    // the show's open note.
    const pid_t other = ::fork();
    if (other == 0) {
        ::pause();
        ::_exit(0);
    }
    // Once the open note names a running process, the copy belongs to that editor and is skipped.
    WriteFileAtomic(LockFilePath(show_.toStdString()), std::string_view(std::to_string(other) + "\n"));
    EXPECT_TRUE(FindRecoveryCopies(paths).empty());
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    // The other process has been killed and reaped, so its number no longer names a running
    // process.
    EXPECT_EQ(FindRecoveryCopies(paths).size(), 1u) << "offered again once that editor has ended";
}

TEST_F(RecoveryTest, UndoAndRedoFromTheEditMenuFollowTheSavedPoint)
{
    TMainForm window(AppPaths::FromEnvironment());
    window.Start();
    MessageBoxAnswerer yes({QMessageBox::Yes});
    const std::string name = GetCue(window.CurrentShowRef(), 3)->Name;
    window.RunCommand([&] { CueDelete(*window.Edit(), 3); });
    QTest::qWait(20);
    // Idle runs before the actions are read, and again after each trigger below, so their text and
    // state follow the last change.
    window.Idle();
    QAction* undo = window.ActionNamed("EditUndoItem");
    QAction* redo = window.ActionNamed("EditRedoItem");
    ASSERT_TRUE(undo && redo);
    EXPECT_TRUE(undo->text().startsWith("&Undo Delete Cue ")) << undo->text().toStdString();
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_TRUE(window.SessionModified());

    undo->trigger();
    window.Idle();
    EXPECT_EQ(GetCue(window.CurrentShowRef(), 3)->Name, name);
    // Undoing back to the saved point clears the modified mark, and the title loses its
    // "(modified)" suffix.
    EXPECT_FALSE(window.SessionModified());
    EXPECT_FALSE(window.windowTitle().endsWith("(modified)"));
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_TRUE(redo->text().startsWith("&Redo Delete Cue "));

    redo->trigger();
    window.Idle();
    EXPECT_NE(GetCue(window.CurrentShowRef(), 3)->Name, name);
    EXPECT_TRUE(window.windowTitle().endsWith("(modified)"));
    window.Settings().SessionFilename.clear();
}

} // namespace
} // namespace k7::test
