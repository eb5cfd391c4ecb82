// The main window on real windows with K7_HOME pointing at a fresh folder:
// start-up with and without settings, loading with the preset file and the
// editor windows, the title, the save question, Save As, failing saves, the
// message strip, fire commands and dropped files.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Main.h"
#include "app/MainWindowFixture.h"
#include "app/ProgressMessage.h"
#include "app/UserMessages.h"
#include "grids/CueGrid.h"
#include "grids/CueNotes.h"
#include "session/DemoShow.h"
#include "session/SessionFile.h"
#include "session/ShowBuilder.h"
#include "show/Show.h"
#include "support/QtDialogs.h"
#include "util/FileIO.h"
#include "util/FileLock.h"

namespace k7::test {
namespace {

// With no settings file in the fresh home folder the window starts with the bare program name as
// its title (no version), no session, and File Open as the only file command enabled; closing it
// must still write a settings file.
TEST_F(MainWindowTest, StartsWithoutSettingsAndWritesThemOnExit)
{
    StartWindow();
    EXPECT_EQ(window_->windowTitle(), "K7 Rev Idariv");
    EXPECT_TRUE(window_->SessionFilename().isEmpty());
    EXPECT_FALSE(window_->SessionCommandsEnabled());
    EXPECT_FALSE(window_->ActionNamed("FileSaveItem")->isEnabled());
    EXPECT_TRUE(window_->ActionNamed("FileOpenItem")->isEnabled());
    EXPECT_TRUE(window_->MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(window_->Settings().CurrentCueColour, 255u);
    EXPECT_FALSE(window_->CurrentShowRef().TimecodeDecimal);

    // CloseWindow returns true only if the window is hidden after the close event has been
    // processed, so the ini is read only after the window has written it.
    ASSERT_TRUE(CloseWindow());
    IniFile ini(HomeFile("K7RevIdariv.ini").toStdString());
    ASSERT_TRUE(ini.Load());
    EXPECT_FALSE(ini.KeyExists("K7RevIdariv", "SessionFilename"));
    // Lower-case section and key here, against the mixed case on the lines around it, so these
    // lookups must find the value whatever the letter case.
    EXPECT_EQ(ini.ReadInteger("k7revidariv", "currentcuecolour", -1), 255);
    EXPECT_EQ(ini.ReadInteger("K7RevIdariv", "TimecodeDecimal", -1), 0);
    // Placements are read as x, y, width, height and an open flag; the main window is stored with
    // its flag at 0.
    const auto main = ReadWindowPlacement(ini, "MainForm");
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(main->Open, 0);
}

TEST_F(MainWindowTest, LoadsTheSettingsSessionWithItsPresetFileAndReopensWindows)
{
    // The preset file is renamed to lower case while the session names DEMO.SES, so the loader
    // must find its companion whatever the case, and PresetFilename must give the name actually on
    // disk.
    const QString session = WriteDemo("demo.pre"); // the preset file in another letter case
    // Written with a lower-case section and CRLF line ends. Each [Windows] entry is
    // x,y,width,height,open; SetGridForm has open 0, so it must not come back. The ColWidths list
    // starts with the fixed column count (1), then the widths, so column 1 gets 120.
    WriteSettings("[k7revidariv]\r\nsessionfilename=" + session +
                  "\r\nTimecodeDecimal=1\r\n[Windows]\r\ncuegridform=10,20,500,300,1\r\n"
                  "SetGridForm=0,0,300,200,0\r\n[ColWidths]\r\nCueGridForm=1,120,61,78,200,100\r\n");
    StartWindow();
    EXPECT_EQ(window_->SessionFilename(), session);
    EXPECT_EQ(window_->PresetFilename(), HomeFile("demo.pre"));
    EXPECT_TRUE(window_->SessionCommandsEnabled());
    EXPECT_TRUE(window_->CurrentShowRef().TimecodeDecimal);
    EXPECT_FALSE(window_->CurrentShowRef().Presets[0].Items.empty());
    const QString name = QString::fromStdString(window_->CurrentShowRef().SessionName);
    // With a session the title is name, version, the session path in brackets, then the show's own
    // SessionName.
    EXPECT_EQ(window_->windowTitle(),
              "K7 Rev Idariv v " + QString::fromStdString(VersionText()) + " [" + session + "] - " + name);

    // OpenEditor only looks up a window that is already open; it returns null for one that is not,
    // as the SetGrid check below expects.
    auto* cues = qobject_cast<TCueGridForm*>(window_->OpenEditor(EditorId::CueGrid));
    ASSERT_NE(cues, nullptr);
    EXPECT_EQ(cues->size(), QSize(500, 300));
    EXPECT_EQ(cues->pos(), QPoint(10, 20));
    EXPECT_EQ(cues->CueGrid()->ColWidth(1), 120);
    EXPECT_TRUE(window_->EditorAction(EditorId::CueGrid)->isChecked());
    EXPECT_EQ(window_->OpenEditor(EditorId::SetGrid), nullptr);
}

// The [Windows] entries are listed in one order but are expected back in another, so reopening
// follows the program's own order and not the order of the ini.
TEST_F(MainWindowTest, ReopenedWindowsComeInOrderWithTheNotesOnTheCurrentCue)
{
    const QString session = WriteDemo();
    WriteSettings("[K7RevIdariv]\nSessionFilename=" + session +
                  "\n[Windows]\nCueNotesForm=0,0,300,200,1\nMachineControlGridForm=0,0,400,300,1\n"
                  "CueGridForm=0,0,400,300,1\nRelayGridForm=0,0,400,300,1\n");
    StartWindow();
    QStringList order;
    for (QMdiSubWindow* w : window_->MdiArea()->subWindowList(QMdiArea::CreationOrder)) order << w->objectName();
    // CreationOrder gives the order in which the sub-windows were made, which is the order they
    // were reopened.
    EXPECT_EQ(order.join(","), "CueGridForm,RelayGridForm,MachineControlGridForm,CueNotesForm");
    auto* notes = qobject_cast<TCueNotesForm*>(window_->OpenEditor(EditorId::CueNotes));
    ASSERT_NE(notes, nullptr);
    // The notes window, made last, must show the cue that the loaded show marks as current.
    EXPECT_EQ(notes->ShownCueIndex(), window_->CurrentShowRef().Snapshots.CurrentCue);
}

// Two cases: blank MIDI channel names with program-change base 1 must get default names on load,
// those with base 0 must not; blank channel sets get their default names and colours either way.
TEST_F(MainWindowTest, BlankSetsAndMidiChannelNamesGetTheirDefaultsOnLoad)
{
    struct Case {
        uint8_t MidiBase; // program-change base of the blank MIDI channel names
        bool MidiDefaults;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        Show show;
        MakeDemoShow(show);
        // All set bytes are zeroed and only set 32 is given a name, so set 1 and set 2 are blank
        // when the file is built.
        show.ChannelSets.Bytes.fill(0);
        show.ChannelSets.SetName(32, "Only the last");
        show.MidiChannelNames.Bytes.fill(0);
        // Every entry from 1 to 48 gets the case's base, so the only difference between the two
        // passes is that base.
        for (int e = 1; e <= 48; ++e) show.MidiChannelNames.SetProgramBase(e, c.MidiBase);
        const QString path = HomeFile("Blank.SES");
        const Bytes bytes = BuildSessionFile(show, DemoConsoleStyle());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        f.close();

        StartWindow(path);
        const Show& loaded = window_->CurrentShowRef();
        EXPECT_EQ(loaded.ChannelSets.Name(1), "Set1");
        EXPECT_EQ(loaded.ChannelSets.Colour(2), 0x00FF00u);
        // "B1" is the default name of entry 17, so it must appear exactly when the case expects
        // defaults.
        EXPECT_EQ(loaded.MidiChannelNames.Name(17) == "B1", c.MidiDefaults);
        // The window goes before the next pass so StartWindow builds a new one on the rewritten
        // Blank.SES.
        window_.reset();
    }
}

// The demo session is cut to 0 bytes, 300 bytes, half its size and all but its last 7 bytes; each
// cut must load as far as it can without crashing.
TEST_F(MainWindowTest, ADamagedSessionFileIsReportedAndNothingBreaks)
{
    const QString session = WriteDemo();
    const QByteArray whole = FileBytes(session);
    for (const qsizetype keep : {qsizetype(0), qsizetype(300), whole.size() / 2, whole.size() - 7}) {
        {
            QFile f(session);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(whole.left(keep));
        }
        // Two OK answers are queued because a damaged load can raise up to two message boxes.
        MessageBoxAnswerer answers({QMessageBox::Ok, QMessageBox::Ok});
        StartWindow(session);
        // Whatever could be read, the commands follow the cues that were found.
        EXPECT_EQ(window_->SessionCommandsEnabled(), window_->CurrentShowRef().Snapshots.Count() > 0) << keep;
        // The cue list is opened on whatever was read, so a partly loaded show must also display.
        window_->ShowEditor(EditorId::CueGrid);
        // Cleared so the window is torn down with no unsaved edit pending before the next cut is
        // written.
        window_->SetSessionModified(false);
        window_.reset();
    }
}

// A file that is no session (or is missing) leaves the open show, its windows,
// its title and the last session of the settings alone; a session with a
// damaged section still opens, with the damage told in words.
TEST_F(MainWindowTest, AFailedOpenKeepsTheOpenShow)
{
    const QString demo = WriteDemo();
    StartWindow(demo);
    window_->ShowEditor(EditorId::CueGrid);
    const QString title = window_->windowTitle();
    const int cues = window_->CurrentShowRef().Snapshots.Count();
    const QString text = HomeFile("notes.SES");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Forty lines of plain text give a file of some size whose content is no session.
        for (int k = 0; k < 40; ++k) f.write("Some words that are no show at all, line after line.\n");
    }
    // The text file is tried twice to check that a second failure behaves like the first; the
    // missing file sits between them.
    for (const QString& path : {text, HomeFile("gone.SES"), text}) {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        // ChooseOpenPath takes the place of the file dialog, so the trigger opens exactly this
        // path.
        window_->ChooseOpenPath = [&] { return path; };
        window_->ActionNamed("FileOpenItem")->trigger();
        EXPECT_EQ(window_->SessionFilename(), demo);
        EXPECT_EQ(window_->windowTitle(), title);
        EXPECT_EQ(window_->CurrentShowRef().Snapshots.Count(), cues);
        EXPECT_NE(window_->OpenEditor(EditorId::CueGrid), nullptr);
        // Only the file that exists but is no session raises a box, and it names the bare file
        // name, not the full path; the missing file raises none.
        const std::vector<QString> boxes =
            path == text ? std::vector<QString>{"notes.SES is not a show file (session)"} : std::vector<QString>{};
        EXPECT_EQ(answers.Texts, boxes);
    }
    ASSERT_TRUE(CloseWindow());
    // After all three failures the settings still name the demo as the last session.
    EXPECT_TRUE(SettingsText().contains("SessionFilename=" + demo)) << SettingsText().toStdString();

    // The same show with its last bytes cut off: what could be read opens.
    const QByteArray whole = FileBytes(demo);
    const QString cut = HomeFile("Cut.SES");
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(whole.left(whole.size() - 7));
    }
    // The closed window is destroyed first so the cut file is opened by a fresh start.
    window_.reset();
    MessageBoxAnswerer answers({QMessageBox::Ok, QMessageBox::Ok});
    StartWindow(cut);
    EXPECT_EQ(window_->SessionFilename(), cut);
    ASSERT_FALSE(answers.Texts.empty());
    // The damage is reported in words: no byte offset and no bracketed number appear in the
    // message.
    EXPECT_TRUE(answers.Texts[0].contains("is damaged")) << answers.Texts[0].toStdString();
    EXPECT_FALSE(answers.Texts[0].contains("offset")) << answers.Texts[0].toStdString();
    EXPECT_FALSE(answers.Texts[0].contains("(250)")) << answers.Texts[0].toStdString();
}

// Without stored places the cue list fills the main window's area and the
// machine-control window is wide enough for all its columns.
TEST_F(MainWindowTest, WindowsWithoutAStoredPlaceOpenAtAUsefulSize)
{
    StartWindow(WriteDemo());
    QWidget* cues = window_->ShowEditor(EditorId::CueGrid);
    ASSERT_NE(cues, nullptr);
    // With no stored placement the cue list takes exactly the size of the MDI area's viewport.
    EXPECT_EQ(cues->size(), window_->MdiArea()->viewport()->size());
    auto* machine = qobject_cast<tGridForm*>(window_->ShowEditor(EditorId::MachineControlGrid));
    ASSERT_TRUE(machine && machine->Grid());
    // Events are processed so the grid's layout settles before the scroll bar's visibility is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(machine->Grid()->horizontalScrollBar()->isVisible());
}

TEST_F(MainWindowTest, AMissingSessionInTheSettingsGivesNoSession)
{
    // The settings name a session that does not exist; the start must fall back to no session with
    // the bare title, as in a first start.
    WriteSettings("[K7RevIdariv]\nSessionFilename=" + HomeFile("gone.SES") + "\n");
    StartWindow();
    EXPECT_EQ(window_->windowTitle(), "K7 Rev Idariv");
    EXPECT_FALSE(window_->SessionCommandsEnabled());
}

TEST_F(MainWindowTest, TheMainWindowTakesItsStoredPlaceUnlessNoScreenShowsIt)
{
    // The main window's own entry, with its open flag at 0.
    WriteSettings("[Windows]\nMainForm=30,40,700,500,0\n");
    StartWindow();
    EXPECT_EQ(window_->size(), QSize(700, 500));
    EXPECT_EQ(window_->pos(), QPoint(30, 40));
    window_.reset();

    // A monitor that was unplugged since: the size stands, the place does not.
    WriteSettings("[Windows]\nMainForm=-9000,-9000,700,500,0\n");
    StartWindow();
    EXPECT_EQ(window_->size(), QSize(700, 500));
    EXPECT_NE(window_->pos(), QPoint(-9000, -9000));
    window_.reset();

    // A size stored on a larger screen is cut to this one.
    WriteSettings("[Windows]\nMainForm=0,0,9000,7000,0\n");
    StartWindow();
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(window_->width(), room.width());
    EXPECT_LE(window_->height(), room.height());
}

// The session opens without its preset file; the companion name is still recorded but no file is
// created for it.
TEST_F(MainWindowTest, WithoutAPresetFileTheCompanionNameIsKeptAndNotCreated)
{
    const QString session = WriteDemo();
    QFile::remove(HomeFile("DEMO.PRE"));
    StartWindow(session);
    EXPECT_EQ(window_->PresetFilename(), HomeFile("DEMO.PRE"));
    EXPECT_FALSE(QFile::exists(HomeFile("DEMO.PRE")));

    // Save As moves the session to the new name's companion, not the old show's one.
    window_->ChooseSavePath = [&] { return HomeFile("Other.SES"); };
    // The new companion is Other.PRE next to Other.SES, and it is still not created because there
    // were no presets to write; compare the backup case later, where a preset file does exist and
    // is copied.
    window_->ActionNamed("FileSaveAsItem")->trigger();
    EXPECT_EQ(window_->SessionFilename(), HomeFile("Other.SES"));
    EXPECT_EQ(window_->PresetFilename(), HomeFile("Other.PRE"));
    EXPECT_FALSE(QFile::exists(HomeFile("Other.PRE")));
}

TEST_F(MainWindowTest, TheTitleShowsModifiedAfterAnEditByItself)
{
    // The edit marks the session modified at once, but the title changes only in the idle pass.
    LoadAndEdit();
    EXPECT_TRUE(window_->SessionModified());
    // The idle pass runs when the event loop waits for events.
    QEventLoop loop;
    // A 100 ms event loop gives the window an idle moment in which to update its title.
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(window_->windowTitle().endsWith(" (modified)"));
}

// The current cue's colour is a setting of the editor: choosing one repaints
// the rows and is written with the settings, and the show stays as saved.
TEST_F(MainWindowTest, ChoosingTheCurrentCueColourLeavesTheShowUnmodified)
{
    StartWindow(WriteDemo());
    ASSERT_FALSE(window_->SessionModified());
    // ChooseColour replaces the colour dialog and always answers with this fixed colour.
    window_->ChooseColour = [](uint32_t) { return std::optional<uint32_t>(0x00FF00u); };
    window_->findChild<QAction*>("CueColourItem")->trigger();
    EXPECT_EQ(window_->Settings().CurrentCueColour, 0x00FF00u);
    // The colour is stored in the settings only, so the show is not marked modified.
    EXPECT_FALSE(window_->SessionModified());
}

// Ctrl+S saves from the keyboard; the link button keeps its short caption
// whatever happens to its action.
TEST_F(MainWindowTest, CtrlSSavesAndTheLinkButtonKeepsItsCaption)
{
    LoadAndEdit();
    ASSERT_TRUE(window_->SessionModified());
    // The window is activated so the key shortcut reaches it.
    window_->activateWindow();
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window_->SessionModified());

    QAction* online = window_->ActionNamed("ConsoleOnlineItem");
    // The tool button is found through the toolbar named "ToolBar" as the widget it made for the
    // on-line action.
    auto* button = qobject_cast<QToolButton*>(window_->findChild<QToolBar*>("ToolBar")->widgetForAction(online));
    ASSERT_NE(button, nullptr);
    // Whether the action is disabled and unchecked or enabled and checked, the button keeps
    // "On-line" while the action's own text stays the full menu caption.
    for (bool on : {false, true}) {
        online->setEnabled(on);
        online->setChecked(on);
        EXPECT_EQ(button->text(), "On-line");
    }
    EXPECT_EQ(online->text(), "Console &On-line");
}

// Three answers to the save question on close: Cancel keeps the window open and saves nothing, No
// closes without saving, Yes saves and closes.
TEST_F(MainWindowTest, TheSaveQuestionNamesBothFilesAndItsAnswersAreFollowed)
{
    struct Case {
        QMessageBox::StandardButton Answer;
        bool Closes;
        bool Saved;
    };
    for (const Case& c : {Case{QMessageBox::Cancel, false, false}, Case{QMessageBox::No, true, false},
                          Case{QMessageBox::Yes, true, true}}) {
        LoadAndEdit();
        // The file's bytes before the close, so a save can be seen as a change to them.
        const QByteArray before = FileBytes(window_->SessionFilename());
        const QString session = window_->SessionFilename();
        MessageBoxAnswerer answers({c.Answer});
        EXPECT_EQ(CloseWindow(), c.Closes);
        ASSERT_EQ(answers.Texts.size(), 1u);
        // The question names the session, then on a second line the preset file, and ends with a
        // question mark.
        EXPECT_EQ(answers.Texts[0], "Save changes to " + session + "\nand " + HomeFile("DEMO.PRE") + "?");
        EXPECT_EQ(FileBytes(session) != before, c.Saved);
        // The session stays modified unless it was saved.
        EXPECT_EQ(window_->SessionModified(), !c.Saved);
        if (c.Closes) {
            // Settings last: the session, and the open cue list to be reopened with its widths.
            IniFile ini(HomeFile("K7RevIdariv.ini").toStdString());
            ini.Load();
            EXPECT_EQ(ini.ReadString("K7RevIdariv", "SessionFilename"), session.toStdString());
            ASSERT_TRUE(ReadWindowPlacement(ini, "CueGridForm").has_value());
            EXPECT_EQ(ReadWindowPlacement(ini, "CueGridForm")->Open, 1);
            // The widths the cue list opened with (its headings whole), fixed count first.
            const QString widths = QString::fromStdString(ini.ReadString("ColWidths", "CueGridForm"));
            // The stored list starts with the fixed column count 1 and a first width of 150, wider
            // than the 120 of the earlier test, and has six fields: the count and five widths.
            EXPECT_TRUE(widths.startsWith("1,150,")) << widths.toStdString();
            EXPECT_EQ(widths.split(',').size(), 6);
        }
        window_.reset();
    }
}

// Save As to a folder outside the shows folder writes a copy and keeps working on the original;
// Save As inside it switches the session to the new file.
TEST_F(MainWindowTest, SaveAsInsideTheShowsFolderSwitchesAndOutsideKeepsABackup)
{
    LoadAndEdit();
    const QString original = window_->SessionFilename();

    QTemporaryDir stick;
    window_->ChooseSavePath = [&] { return QDir(stick.path()).filePath("backup.ses"); };
    window_->ActionNamed("FileSaveAsItem")->trigger();
    // Both the session and its lower-case companion .pre are written in the other folder.
    EXPECT_TRUE(QFile::exists(QDir(stick.path()).filePath("backup.ses")));
    EXPECT_TRUE(QFile::exists(QDir(stick.path()).filePath("backup.pre")));
    EXPECT_EQ(window_->SessionFilename(), original);
    EXPECT_EQ(window_->PresetFilename(), HomeFile("DEMO.PRE"));
    // The original file still lacks the edit, so the session stays modified and the title keeps
    // the original path.
    EXPECT_TRUE(window_->SessionModified()); // the session's own file is still behind
    EXPECT_TRUE(window_->windowTitle().contains("[" + original + "]"));

    window_->ChooseSavePath = [&] { return HomeFile("New.SES"); };
    window_->ActionNamed("FileSaveAsItem")->trigger();
    EXPECT_EQ(window_->SessionFilename(), HomeFile("New.SES"));
    // New.SES gets New.PRE, with the extension in the same case as the session's, and no New.pre
    // is made.
    EXPECT_EQ(window_->PresetFilename(), HomeFile("New.PRE")); // in the letter case of the session's extension
    EXPECT_TRUE(QFile::exists(HomeFile("New.PRE")));
    EXPECT_FALSE(QFile::exists(HomeFile("New.pre")));
    EXPECT_FALSE(window_->SessionModified());
    EXPECT_TRUE(window_->windowTitle().contains("[" + HomeFile("New.SES") + "]"));

    // A ".pre" name is refused: the session would be overwritten by its presets.
    const QByteArray presets = FileBytes(window_->PresetFilename());
    // Choosing the current preset file as the Save As target must raise one box and write nothing.
    window_->ChooseSavePath = [&] { return window_->PresetFilename(); };
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window_->ActionNamed("FileSaveAsItem")->trigger();
        EXPECT_EQ(answers.Texts.size(), 1u);
    }
    // The preset file's bytes are unchanged and the session keeps its name.
    EXPECT_EQ(FileBytes(window_->PresetFilename()), presets);
    EXPECT_EQ(window_->SessionFilename(), HomeFile("New.SES"));

    // The saved copy holds the edit.
    Show reread;
    // LoadSession reports through Found whether a session was read; the reread cue 1 must carry
    // the edited name.
    ASSERT_TRUE(LoadSession(reread, HomeFile("New.SES").toStdString()).Found);
    EXPECT_EQ(reread.Snapshots.Cues[1]->Name, window_->CurrentShowRef().Snapshots.Cues[1]->Name);
}

TEST_F(MainWindowTest, AFailedSaveKeepsTheOldFileAndTheSessionModified)
{
    LoadAndEdit();
    const QString session = window_->SessionFilename();
    const QByteArray before = FileBytes(session);
    // The session must be larger than the 4096-byte limit set below, or the limit would not make
    // the save fail.
    ASSERT_GT(before.size(), 4096);

    // A disk that takes no more than 4 KB per file.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ is ignored so that writing past the file size limit makes the write fail instead of
    // ending the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    MessageBoxAnswerer answers({QMessageBox::Ok});
    window_->ActionNamed("FileSaveItem")->trigger();
    // The old limit and handler are restored right after the save, before any check can stop the
    // test early.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_FALSE(answers.Texts[0].isEmpty());
    EXPECT_EQ(FileBytes(session), before);
    EXPECT_TRUE(window_->SessionModified());
    // Hidden files named after the show or starting with ".~" would be work files left behind by
    // the failed save; none may remain.
    QStringList leftovers = QDir(home_.path()).entryList({".DEMO*", ".~*"}, QDir::Hidden | QDir::Files);
    leftovers.removeAll(".DEMO.SES.lock"); // the show's lock file stays
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(",").toStdString();

    // The save question's Yes with a failing save keeps the window open.
    QFile::remove(session);
    MessageBoxAnswerer close({QMessageBox::Yes});
    EXPECT_FALSE(CloseWindow());
    EXPECT_TRUE(window_->SessionModified());
}

TEST_F(MainWindowTest, OpeningAFileWithoutCuesEndsTheSession)
{
    StartWindow(WriteDemo());
    ASSERT_TRUE(window_->SessionCommandsEnabled());
    Show empty;
    MakeDemoShow(empty);
    // A complete session file with every cue removed.
    empty.Snapshots.Cues.clear();
    const QString path = HomeFile("Empty.SES");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const Bytes bytes = BuildSessionFile(empty, DemoConsoleStyle());
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    window_->ChooseOpenPath = [&] { return path; };
    window_->ActionNamed("FileOpenItem")->trigger();
    // Opening it ends the session: commands off, no filename, and the title shows the version with
    // "[no file]" instead of the bare name of a first start.
    EXPECT_FALSE(window_->SessionCommandsEnabled());
    EXPECT_TRUE(window_->SessionFilename().isEmpty());
    EXPECT_EQ(window_->windowTitle(), "K7 Rev Idariv v " + QString::fromStdString(VersionText()) + " [no file]");
    // The message strip shows NoCuesMessage on one line, each CR and LF replaced by a space.
    QString expected = QString::fromLatin1(NoCuesMessage);
    expected.replace('\r', ' ').replace('\n', ' ');
    EXPECT_EQ(window_->MessageStrip()->Text(), expected);
}

TEST_F(MainWindowTest, EditCommandsFollowTheInPlaceEditor)
{
    StartWindow(WriteDemo());
    auto* cues = static_cast<TCueGridForm*>(window_->ShowEditor(EditorId::CueGrid));
    window_->MdiArea()->setActiveSubWindow(cues);
    // Idle is called directly to update the enabled state of the edit commands.
    window_->Idle();
    EXPECT_FALSE(window_->ActionNamed("EditCopyItem")->isEnabled());
    tCueGrid* grid = cues->CueGrid();
    // Row 3 of the grid is cue index 2, whose name is then expected on the clipboard.
    grid->SetCurrentCell(1, 3);
    grid->setFocus();
    grid->OpenEditor();
    ASSERT_NE(grid->ActiveEditor(), nullptr);
    // With text selected in the cell editor, Copy and Cut follow that editor rather than the grid.
    grid->ActiveEditor()->selectAll();
    window_->Idle();
    EXPECT_TRUE(window_->ActionNamed("EditCopyItem")->isEnabled());
    EXPECT_TRUE(window_->ActionNamed("EditCutItem")->isEnabled());
    window_->ActionNamed("EditCopyItem")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), window_->CurrentShowRef().Snapshots.Cues[2]->Name);

    // The Window menu lists the open child windows.
    QMenu* menu = window_->findChild<QMenu*>("WindowMenu");
    // The Window menu fills its items when about to show, so the signal is emitted before its
    // actions are read.
    emit menu->aboutToShow();
    QStringList items;
    for (QAction* a : menu->actions()) items << a->text();
    EXPECT_TRUE(items.contains("&1 Cues")) << items.join("|").toStdString();
}

// Before any main window exists a user message is a box titled "Attention"; once the window is up
// it goes to the message strip and no further box appears.
TEST_F(MainWindowTest, BeforeTheMainWindowMessagesAreAnAttentionBox)
{
    MessageBoxAnswerer answers({QMessageBox::Ok});
    ShowUserMessage("Cannot find /shows/a.SES");
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_EQ(answers.Titles[0], "Attention");
    EXPECT_EQ(answers.Texts[0], "Cannot find /shows/a.SES");

    StartWindow();
    ShowUserMessage("now on the strip");
    // Still one box: the second message raised none.
    EXPECT_EQ(answers.Texts.size(), 1u);
    EXPECT_EQ(window_->MessageStrip()->Text(), "now on the strip");
}

TEST_F(MainWindowTest, TheProgressWindowShowsTextAndPosition)
{
    StartWindow();
    TProgressForm* progress = window_->Progress();
    EXPECT_FALSE(progress->isVisible());
    // The second argument is the bar's maximum, 12.
    progress->ShowProgress("Receiving DEMO.SES", 12);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->size(), QSize(272, 58));
    EXPECT_EQ(progress->Text(), "Receiving DEMO.SES");
    progress->SetProgress(5);
    EXPECT_EQ(progress->Bar()->value(), 5);
    // A position above the maximum is held at 12.
    progress->SetProgress(99);
    EXPECT_EQ(progress->Bar()->value(), 12);
    progress->HideProgress();
    EXPECT_FALSE(progress->isVisible());
}

TEST_F(MainWindowTest, AnErrorEscapingACommandIsShownAndTheProgramCarriesOn)
{
    StartWindow();
    MessageBoxAnswerer answers({QMessageBox::Ok});
    // FileError thrown inside RunCommand is caught, its text shown in a box, and the window stays
    // open.
    window_->RunCommand([] { throw FileError("Cannot open show.SES"); });
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_EQ(answers.Texts[0], "Cannot open show.SES");
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(MainWindowTest, TheMessageStripShowsOneLineForTwoSecondsThenFades)
{
    StartWindow();
    TMessageForm* strip = window_->MessageStrip();
    // The menu bar's colour is what the strip's text fades toward.
    window_->menuBar()->setPalette(QPalette(QColor(212, 208, 200)));
    ShowUserMessage("File transfer failure.\r\nPlease check connections and try again");
    ASSERT_TRUE(strip->isVisible());
    // The CRLF in the message becomes two spaces, keeping the strip to one line.
    EXPECT_EQ(strip->Text(), "File transfer failure.  Please check connections and try again");
    EXPECT_EQ(strip->TextColour(), QColor(160, 0, 0));
    // The strip's right edge lines up with the menu bar's.
    EXPECT_EQ(strip->geometry().right(), window_->menuBar()->geometry().right());

    // Twenty ticks are the two seconds the text holds its colour, one tick to each tenth of a
    // second.
    for (int i = 0; i < 20; ++i) strip->Tick();
    EXPECT_EQ(strip->TextColour(), QColor(160, 0, 0));
    strip->Tick();
    // The 21st tick is the first fade step, moving each channel from (160,0,0) toward the menu
    // bar's (212,208,200).
    EXPECT_EQ(strip->TextColour(), QColor(163, 13, 12));
    for (int i = 0; i < 14; ++i) strip->Tick();
    EXPECT_TRUE(strip->isVisible());
    // After 20 hold ticks and 15 fade ticks the 36th tick hides the strip.
    strip->Tick();
    EXPECT_FALSE(strip->isVisible());

    // A second message replaces the first at once with its own two seconds.
    ShowUserMessage("one");
    strip->Tick();
    ShowUserMessage("two");
    EXPECT_EQ(strip->Text(), "two");
    // The new message resets the countdown to the full 20 ticks.
    EXPECT_EQ(strip->Countdown(), 20);

    // A menu bar close to the text's red, where the fading rule changes nothing:
    // the strip still goes once its two seconds are over.
    window_->menuBar()->setPalette(QPalette(QColor(150, 8, 8)));
    ShowUserMessage("red on red");
    ASSERT_TRUE(strip->isVisible());
    // Here the strip is hidden after 21 ticks, with no fade steps between.
    for (int i = 0; i < 21; ++i) strip->Tick();
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(MainWindowTest, FireCommandsStayInsideTheCueList)
{
    StartWindow(WriteDemo());
    Show& show = window_->CurrentShowRef();
    const int last = show.Snapshots.Count() - 1;
    show.Snapshots.CurrentCue = 0;
    // Fire Previous on cue 0 stays on cue 0 and does not mark the session modified; Fire Next
    // moves to cue 1 and does.
    window_->ActionNamed("FirePreviousItem")->trigger();
    EXPECT_EQ(show.Snapshots.CurrentCue, 0);
    EXPECT_FALSE(window_->SessionModified());
    window_->ActionNamed("FireNextItem")->trigger();
    EXPECT_EQ(show.Snapshots.CurrentCue, 1);
    EXPECT_TRUE(window_->SessionModified());
    show.Snapshots.CurrentCue = last;
    // Fire Next on the last cue stays there.
    window_->ActionNamed("FireNextItem")->trigger();
    EXPECT_EQ(show.Snapshots.CurrentCue, last);

    // Fire Selected takes the cue list's current row.
    window_->ToggleEditor(EditorId::CueGrid);
    auto* cues = static_cast<TCueGridForm*>(window_->OpenEditor(EditorId::CueGrid));
    // Row 6 of the cue list is cue index 5.
    cues->CueGrid()->SetCurrentCell(1, 6);
    window_->ActionNamed("FireSelectedItem")->trigger();
    EXPECT_EQ(show.Snapshots.CurrentCue, 5);

    // The keys fire even while the grid has the focus (they do not page the grid).
    window_->activateWindow();
    cues->CueGrid()->setFocus();
    // Page Down fires the next cue and Page Up the previous one, even with the grid focused; F3
    // fires the selected row, so row 3 gives cue index 2.
    QTest::keyClick(cues->CueGrid(), Qt::Key_PageDown);
    EXPECT_EQ(show.Snapshots.CurrentCue, 6);
    QTest::keyClick(cues->CueGrid(), Qt::Key_PageUp);
    EXPECT_EQ(show.Snapshots.CurrentCue, 5);
    cues->CueGrid()->SetCurrentCell(1, 3);
    QTest::keyClick(cues->CueGrid(), Qt::Key_F3);
    EXPECT_EQ(show.Snapshots.CurrentCue, 2);
}

TEST_F(MainWindowTest, WithoutAConsoleTheLinkCommandsStayDisabled)
{
    StartWindow(WriteDemo());
    // Idle updates the enabled state of the commands; without a console the four link commands
    // stay off while Save stays on.
    window_->Idle();
    for (const char* name : {"FileSyncFromItem", "FileSyncToItem", "ConsoleOnlineItem", "LiveUpdateItem"})
        EXPECT_FALSE(window_->ActionNamed(name)->isEnabled()) << name;
    EXPECT_TRUE(window_->ActionNamed("FileSaveItem")->isEnabled());
}

TEST_F(MainWindowTest, ClosingAnEditorWithItsButtonRecordsItClosed)
{
    StartWindow(WriteDemo());
    QAction* cues = window_->EditorAction(EditorId::CueGrid);
    // The editor's action toggles its window: the first trigger opens it and checks the action,
    // the second closes it.
    cues->trigger();
    ASSERT_NE(window_->OpenEditor(EditorId::CueGrid), nullptr);
    EXPECT_TRUE(cues->isChecked());
    cues->trigger();
    // Events are processed so the close completes before the window is looked up.
    QCoreApplication::processEvents();
    EXPECT_EQ(window_->OpenEditor(EditorId::CueGrid), nullptr);
    EXPECT_FALSE(cues->isChecked());
    // The close is recorded in the settings' placement for CueGridForm with its open flag at 0.
    EXPECT_EQ(window_->Settings().Placement("CueGridForm")->Open, 0);
}

TEST_F(MainWindowTest, ADroppedSessionLoadsAfterTheSaveQuestion)
{
    LoadAndEdit();
    window_->ShowEditor(EditorId::CueNotes);
    // Dropped on the empty area (after the save question), then on the notes text,
    // which would otherwise take the file's name as text and keep the drop.
    struct Case {
        QString File;
        bool OnText;
        size_t Questions;
    };
    // The first drop, on the empty MDI area, comes while the edit is unsaved and must ask once;
    // the second, on the notes text, comes after the first file loaded unmodified, so it asks
    // nothing.
    for (const Case& c : {Case{"Other.SES", false, 1}, Case{"Third.ses", true, 0}}) {
        const QString other = HomeFile(c.File);
        ASSERT_TRUE(QFile::copy(window_->SessionFilename(), other));
        auto* notes = qobject_cast<TCueNotesForm*>(window_->OpenEditor(EditorId::CueNotes));
        ASSERT_NE(notes, nullptr);
        QWidget* target = c.OnText ? notes->Notes()->viewport() : window_->MdiArea()->viewport();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(other)});
        // The drag must be accepted on either target before the drop is sent.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // No means the edit is not saved and the dropped file is loaded.
        MessageBoxAnswerer answers({QMessageBox::No});
        QApplication::sendEvent(target, &drop);
        // Polled rather than checked at once, so a load that runs later from the event loop still
        // counts.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window_->SessionFilename() == other; })) << c.File.toStdString();
        EXPECT_EQ(answers.Texts.size(), c.Questions);
        EXPECT_FALSE(window_->SessionModified());
    }
}

// The whole way of a user's evening on the demo show: names, crossfades, step
// times, notes and machine-control points edited through the windows, cues
// fired with the step bar and the timecode running, saved, and the show
// opened again by the next start with everything kept.
TEST_F(MainWindowTest, EditsThroughTheWindowsSurviveSaveAndTheNextStart)
{
    StartWindow(WriteDemo());
    // Sized so that the cue list and the machine-control window, placed below, both fit without
    // covering each other.
    window_->resize(1180, 720);
    auto* cues = static_cast<TCueGridForm*>(window_->ShowEditor(EditorId::CueGrid));
    auto* machine = static_cast<TMachineControlGridForm*>(window_->ShowEditor(EditorId::MachineControlGrid));
    ASSERT_TRUE(cues && machine);
    cues->setGeometry(0, 0, 700, 400);
    machine->setGeometry(704, 204, 470, 366);
    tCueGrid* grid = cues->CueGrid();
    Show& show = window_->CurrentShowRef();
    ASSERT_FALSE(show.TimecodeDecimal);
    // The show runs at 30 frames per second with timecode not in decimals; the stored values
    // checked later are derived from this rate.
    ASSERT_EQ(show.FramesPerSecond, 30);
    // Typed into a cell as the user does: F2, the text, Enter.
    auto type = [](tCTGrid* g, int column, int row, const QString& text) {
        g->SetCurrentCell(column, row);
        g->setFocus();
        QTest::keyClick(g, Qt::Key_F2);
        QLineEdit* editor = g->ActiveEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_FALSE(g->EditorOpen());
    };

    // Cue list: a name, a crossfade, a step time switched on.
    type(grid, 1, 3, QStringLiteral("House out slow"));
    // Typed as full timecode, shown as "02:15" and stored as 2 × 30 + 15 = 75 frames.
    type(grid, 2, 3, QStringLiteral("00:00:02:15"));
    // Five frames, shown as "00:00:00:05" and stored as 5 × 4 = 20.
    type(grid, 3, 4, QStringLiteral("5"));
    grid->SetCurrentCell(2, 4);
    emit cues->CueMenu()->aboutToShow();
    for (QAction* a : cues->CueMenu()->actions())
        if (a->text() == "Use &Step Time" && !a->isChecked()) a->trigger();
    EXPECT_EQ(grid->Model()->CellText(2, 3), "02:15");
    EXPECT_EQ(grid->Model()->CellText(3, 4), "00:00:00:05");

    // Notes: a click on a notes cell opens the window on that cue; typed notes
    // are stored when the user clicks another cue.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->Model()->index(4, 3)).center());
    auto* notes = qobject_cast<TCueNotesForm*>(window_->OpenEditor(EditorId::CueNotes));
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->ShownCueIndex(), 4);
    notes->Notes()->selectAll();
    QTest::keyClicks(notes->Notes(), QStringLiteral("Radio mics on"));
    // Clicking another cue stores the typed notes into cue 4 and into the grid's notes column.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->Model()->index(1, 1)).center());
    EXPECT_EQ(show.Snapshots.Cues[4]->Notes, "Radio mics on");
    EXPECT_EQ(grid->Model()->CellText(4, 5), "Radio mics on");

    // Machine control: Play From and Play To of cue 8; typing switches them on.
    tMachineControlGrid* points = machine->MachineGrid();
    // Cue index 7 has no step time, so firing it later does not step on by itself.
    ASSERT_EQ(show.Snapshots.Cues[7]->Timing.UseStepTime, 0);
    type(points, 2, 8, QStringLiteral("00:00:10:00"));
    // The short form "10:15" is accepted alongside full timecode; typing into either field
    // switches its flag on.
    type(points, 3, 8, QStringLiteral("10:15"));
    EXPECT_EQ(show.Snapshots.Cues[7]->Timing.MachineControl, McPlayFrom | McPlayTo);

    // Firing: the step of cue 4 fires cue 5 after five ticks, its bar running meanwhile.
    grid->SetCurrentCell(2, 4);
    window_->ActionNamed("FireSelectedItem")->trigger();
    // The follow is due 20 units ahead, the stored step time of cue index 3.
    EXPECT_EQ(show.Snapshots.FollowDue, show.TickClock + 20);
    // Four ticks leave cue 3 current and the fifth fires cue 4, which fits a due time 20 ahead
    // reached in steps of four.
    for (int i = 0; i < 4; ++i) window_->TimerTick();
    EXPECT_EQ(show.Snapshots.CurrentCue, 3);
    window_->TimerTick();
    EXPECT_EQ(show.Snapshots.CurrentCue, 4);
    EXPECT_EQ(notes->ShownCueIndex(), 4);
    // Cue 8 runs the transport from Play From and stops it at Play To.
    grid->SetCurrentCell(2, 8);
    window_->ActionNamed("FireSelectedItem")->trigger();
    // One tick after firing, the transport has moved one frame from Play From, 10:00 to 10:01.
    window_->TimerTick();
    EXPECT_EQ(machine->TimecodeDisplay()->text(), "00:00:10:01");
    // Twenty more ticks would pass 10:15; the transport stops at Play To and its rate drops to 0.
    for (int i = 0; i < 20; ++i) window_->TimerTick();
    EXPECT_EQ(machine->TimecodeDisplay()->text(), "00:00:10:15");
    EXPECT_EQ(show.TransportRate, 0);

    // Scrolled down, saved, the program ended and started again.
    grid->SetTopRow(15);
    // Grid row 15 is cue index 14, as the top cue.
    EXPECT_EQ(show.Snapshots.TopCue, 14);
    window_->ActionNamed("FileSaveItem")->trigger();
    EXPECT_FALSE(window_->SessionModified());
    const int current = show.Snapshots.CurrentCue;
    ASSERT_TRUE(CloseWindow());
    window_.reset();
    // With no command line the start reopens the session named in the settings written on close.
    StartWindow();

    Show& again = window_->CurrentShowRef();
    EXPECT_EQ(again.Snapshots.Cues[2]->Name, "House out slow");
    EXPECT_EQ(again.Snapshots.Cues[2]->Crossfade, 75);
    EXPECT_EQ(again.Snapshots.Cues[3]->Timing.StepDuration, 20);
    EXPECT_EQ(again.Snapshots.Cues[3]->Timing.UseStepTime, 1);
    EXPECT_EQ(again.Snapshots.Cues[4]->Notes, "Radio mics on");
    const CueTiming& t = again.Snapshots.Cues[7]->Timing;
    EXPECT_EQ(t.MachineControl, McPlayFrom | McPlayTo);
    // Play From at ten seconds is stored as 10 × 30 × 4 = 1200.
    EXPECT_EQ(t.PlayFrom, 10 * 30 * 4);
    // Play To at 10:15 is stored as (10 × 30 + 15) × 4 = 1260.
    EXPECT_EQ(t.PlayTo, (10 * 30 + 15) * 4);
    EXPECT_EQ(again.Snapshots.CurrentCue, current);
    // The windows come back, showing the same and scrolled as they were.
    cues = qobject_cast<TCueGridForm*>(window_->OpenEditor(EditorId::CueGrid));
    machine = qobject_cast<TMachineControlGridForm*>(window_->OpenEditor(EditorId::MachineControlGrid));
    ASSERT_TRUE(cues && machine && window_->OpenEditor(EditorId::CueNotes));
    EXPECT_EQ(cues->CueGrid()->Model()->CellText(1, 3), "House out slow");
    EXPECT_EQ(cues->CueGrid()->Model()->CellText(2, 3), "02:15");
    EXPECT_EQ(again.Snapshots.TopCue, 14);
    // The cue list reopens scrolled to the saved top row, 15.
    EXPECT_EQ(cues->CueGrid()->TopRow(), 15);
    EXPECT_EQ(machine->MachineGrid()->Model()->CellText(2, 8), "00:00:10:00");
}

// Another program changed the show on disk after it was opened: Save asks before
// replacing it, and each answer is followed.
TEST_F(MainWindowTest, SavingOverAFileChangedOnDiskAsksFirst)
{
    // Three answers to the question raised when the file on disk changed since it was opened: Yes
    // replaces it, No offers Save As, Cancel does nothing.
    struct Case {
        QMessageBox::StandardButton Answer;
        bool Replaced;
        bool SaveAsOffered;
    };
    for (const Case& c : {Case{QMessageBox::Yes, true, false}, Case{QMessageBox::No, false, true},
                          Case{QMessageBox::Cancel, false, false}}) {
        LoadAndEdit();
        const QString session = window_->SessionFilename();
        {
            // A second Show loads the same file, gets a new SessionName and saves, so the file's
            // bytes now differ from what the window opened.
            Show other;
            ASSERT_TRUE(LoadSession(other, session.toStdString()).Clean());
            other.SessionName = "Changed elsewhere";
            ASSERT_TRUE(SaveSession(other, session.toStdString()));
        }
        const QByteArray theirs = FileBytes(session);
        bool saveAsAsked = false;
        // ChooseSavePath records that Save As was offered and returns an empty path, so no copy is
        // written.
        window_->ChooseSavePath = [&] {
            saveAsAsked = true;
            return QString();
        };
        MessageBoxAnswerer answers({c.Answer});
        window_->ActionNamed("FileSaveItem")->trigger();
        ASSERT_EQ(answers.Texts.size(), 1u);
        EXPECT_EQ(answers.Texts[0],
                  session + " was changed by another program since it was opened. Replace it with this show?");
        EXPECT_EQ(FileBytes(session) != theirs, c.Replaced);
        // The session stays modified unless the file was replaced.
        EXPECT_EQ(window_->SessionModified(), !c.Replaced);
        EXPECT_EQ(saveAsAsked, c.SaveAsOffered);
        if (c.Replaced) {
            // What it saved itself is no change by another program.
            MessageBoxAnswerer none;
            window_->SetSessionModified(true);
            window_->ActionNamed("FileSaveItem")->trigger();
            EXPECT_TRUE(none.Texts.empty());
        }
        window_->SetSessionModified(false);
        window_.reset();
    }
}

TEST_F(MainWindowTest, AReadOnlyShowIsNotReplacedAndSaveAsIsOffered)
{
    LoadAndEdit();
    const QString session = window_->SessionFilename();
    const QByteArray before = FileBytes(session);
    // The owner, group and others may only read the file.
    QFile::setPermissions(session, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QString offered;
    window_->ChooseSavePath = [&] {
        offered = "asked";
        return QString();
    };
    // Yes to the read-only question offers Save As, whose empty path writes nothing, so the file
    // keeps its bytes and the session stays modified.
    MessageBoxAnswerer answers({QMessageBox::Yes});
    window_->ActionNamed("FileSaveItem")->trigger();
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_EQ(answers.Texts[0], session + " is read-only.\nSave the show under another name?");
    EXPECT_EQ(offered, "asked");
    EXPECT_EQ(FileBytes(session), before);
    EXPECT_TRUE(window_->SessionModified());
    window_->SetSessionModified(false);
}

TEST_F(MainWindowTest, OpeningAShowAnotherRunningEditorHasOpenWarnsOnce)
{
    const QString session = WriteDemo();
    // The first child exits at once and is reaped, so its pid names no running process.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // The second child waits in pause until it is killed at the end, so its pid stays alive.
    const pid_t other = ::fork();
    if (other == 0) {
        ::pause();
        ::_exit(0);
    }
    // The lock note sits next to the session; each pass writes a pid into it as another editor
    // would.
    const std::string note = LockFilePath(session.toStdString()).string();
    for (const auto& [pid, warned] : {std::pair{gone, false}, std::pair{other, true}}) {
        WriteFileAtomic(note, std::string_view(std::to_string(pid) + "\n"));
        MessageBoxAnswerer answers({QMessageBox::Ok});
        StartWindow(session);
        // A short wait gives any warning raised after the start time to appear.
        QTest::qWait(50);
        // A pid with no running process raises no warning; a live one raises exactly one.
        ASSERT_EQ(answers.Texts.size(), warned ? 1u : 0u) << pid;
        if (warned) {
            EXPECT_EQ(answers.Texts[0], "DEMO.SES is already open in another K7RevIdariv window. Changes saved in one "
                                        "replace the other's.");
            EXPECT_EQ(answers.Icons[0], QMessageBox::Warning);
        }
        // OtherOpener gives the pid only when that process is running, and nothing otherwise.
        EXPECT_TRUE(OtherOpener(session.toStdString()) == (warned ? std::optional<long>(pid) : std::nullopt));
        CloseWindow();
        window_.reset();
    }
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

TEST_F(MainWindowTest, NameAndNotesFieldsTakeNoMoreThanAStoredText)
{
    StartWindow(WriteDemo());
    auto* cues = static_cast<TCueGridForm*>(window_->ShowEditor(EditorId::CueGrid));
    tCueGrid* grid = cues->CueGrid();
    grid->SetCurrentCell(1, 2);
    grid->OpenEditor();
    ASSERT_NE(grid->ActiveEditor(), nullptr);
    // 33,000 characters are inserted; the field must hold some of them and no more than 65,535.
    grid->ActiveEditor()->insert(QString(33000, 'a'));
    EXPECT_LE(grid->ActiveEditor()->text().size(), 65535);
    EXPECT_GT(grid->ActiveEditor()->text().size(), 0);
    grid->CloseEditor(false);

    window_->ShowEditor(EditorId::CueNotes);
    auto* notes = qobject_cast<TCueNotesForm*>(window_->OpenEditor(EditorId::CueNotes));
    ASSERT_NE(notes, nullptr);
    // Short lines, as notes are written (one long line is slow to lay out).
    QString text;
    // Each stored line is 99 letters plus a line break stored as two bytes: 640 × 101 = 64,640
    // bytes.
    for (int line = 0; line < 640; ++line) text += QString(99, 'a') + '\n'; // 64,640 bytes as stored
    notes->Notes()->setPlainText(text);
    notes->Notes()->moveCursor(QTextCursor::End);
    notes->Notes()->insertPlainText(QString(200, '\n') + QString(1000, 'b')); // a line break is stored as two bytes
    // The limit leaves 65,535 − 64,640 = 895 bytes: the 200 line breaks take 400 of them, so only
    // 495 of the 1000 letters fit.
    EXPECT_EQ(notes->Notes()->toPlainText(), text + QString(200, '\n') + QString(495, 'b'));
    // Cleared so the window is torn down with no unsaved edit pending.
    window_->SetSessionModified(false);
}

} // namespace
} // namespace k7::test
