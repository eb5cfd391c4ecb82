// "Sync &From Console" and "Sync &To Console" between the main window and
// k7console on loopback: the show travels, the progress window moves, and each
// side keeps the show under names inside its own folders.
#include <QDateTime>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

#include "ConsoleSimulator.h"
#include "app/ConnectionsForm.h"
#include "app/ConsoleLink.h"
#include "app/Main.h"
#include "app/MergeCommands.h"
#include "app/ProgressMessage.h"
#include "app/UserMessages.h"
#include "document/ShowCopies.h"
#include "edit/CueEdits.h"
#include "session/DemoShow.h"
#include "session/SessionFile.h"
#include "show/Cues.h"
#include "show/Show.h"
#include "support/EditorAndConsole.h"
#include "support/QtDialogs.h"
#include "util/FileIO.h"

namespace k7::test {
namespace {

class MainTransferTest : public EditorAndConsole {
protected:
    // Every box that opens is answered with Cancel and noted.
    test::MessageBoxAnswerer boxes_;

    void Start(const QString& editorShow, const QString& consoleShow)
    {
        ConsoleOptions o;
        o.ShowFile = consoleShow;
        EditorAndConsole::Start(editorShow, o);
    }
    // The console holding the demo show in its SHOWS folder, the editor with none.
    void StartWithConsoleShow()
    {
        Start({},
              QString::fromStdString(WriteDemoShow((disk_ + QStringLiteral("/SHOWS")).toStdString()).Session.string()));
    }
    static Bytes FileBytes(const QString& path) { return ReadWholeFile(path.toStdString()); }
    ConsoleLink& Link() { return dynamic_cast<ConsoleLink&>(window_->Link()); }
    QString Shows(const QString& name) const { return window_->ShowsFolder() + QLatin1Char('/') + name; }
    // "Sync &From Console" from the only console, or from the one `pick` chooses;
    // true once the show is stored (or left as the working session) and both sides are idle.
    bool SyncFrom(const std::function<bool()>& stored)
    {
        // A load puts a new show in place of the open one.
        const Show* before = &window_->CurrentShowRef();
        window_->ActionNamed("FileSyncFromItem")->trigger();
        return WaitFor(
            [&] {
                return &window_->CurrentShowRef() != before && stored() && !console_->Transfer().Running() &&
                       !Link().Transfer().Running();
            },
            10000);
    }
    bool SyncFromInto(const QString& name)
    {
        return SyncFrom([&] { return window_->SessionFilename() == Shows(name) && !window_->SessionModified(); });
    }
    void Do(const QString& line, ConsoleSimulator* console = nullptr)
    {
        QString error;
        const auto actions = ParseConsoleScript(QStringLiteral("0 ") + line, &error);
        ASSERT_EQ(actions.size(), 1u) << error.toStdString();
        (console ? console : console_.get())->Perform(actions[0]);
    }
    bool GoOnline()
    {
        window_->Idle(); // the idle pass enables the link commands once a show and a console are there
        window_->ActionNamed("ConsoleOnlineItem")->trigger();
        const bool answered = WaitFor([&] { return Link().MirrorMatched() || Link().Router().SessionsDiffer(); });
        window_->Idle();
        return answered && Link().Mirroring();
    }
    static std::string CueName(const QString& session, int cue)
    {
        Show show;
        if (!LoadSession(show, session.toStdString()).Found || !GetCue(show, cue)) return "(none)";
        return GetCue(show, cue)->Name;
    }
    QStringList Replaced() const { return QDir(ReplacedFolder(window_->Paths())).entryList(QDir::Files, QDir::Name); }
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

TEST_F(MainTransferTest, SyncFromKeepsUnsavedChangesOfTheOpenShowInDatedCopies)
{
    const DemoFiles mine = WriteDemoShow(home_.filePath(QStringLiteral("editor/mine")).toStdString());
    const DemoFiles theirs = WriteDemoShow((disk_ + QStringLiteral("/SHOWS")).toStdString());
    Start(QString::fromStdString(mine.Session.string()), QString::fromStdString(theirs.Session.string()));
    // Two rounds of unsaved changes, each replaced by a Sync From within the same minute.
    for (const std::string name : {"Edited here", "Edited again"}) {
        window_->CurrentShowRef().SessionName = name;
        window_->SetSessionModified(true);
        ASSERT_TRUE(SyncFromInto(QStringLiteral("DEMO.SES")));
    }
    const QStringList copies = Replaced().filter(QStringLiteral(" unsaved"));
    ASSERT_EQ(copies.size(), 4) << copies.join(QLatin1Char(',')).toStdString(); // two pairs, .SES and .PRE
    std::set<std::string> names;
    for (const QString& copy : copies.filter(QStringLiteral(".SES"))) {
        Show unsaved;
        ASSERT_TRUE(
            LoadSession(unsaved, (ReplacedFolder(window_->Paths()) + QLatin1Char('/') + copy).toStdString()).Found);
        names.insert(unsaved.SessionName);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Edited here", "Edited again"}));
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

    const QString stored = disk_ + QStringLiteral("/SHOWS/DEMO.SES");
    ASSERT_TRUE(WaitFor([&] { return console_->PresetFile() == disk_ + QStringLiteral("/SHOWS/DEMO.PRE"); }, 10000));
    ASSERT_TRUE(WaitFor([&] { return !window_->Progress()->isVisible() && !console_->Transfer().Running(); }));
    // The console holds exactly what the editor wrote into its working files.
    const AppPaths& mine = window_->Paths();
    EXPECT_EQ(FileBytes(disk_ + QStringLiteral("/_SESSION.SES")), FileBytes(mine.WorkingSessionPath()));
    EXPECT_EQ(FileBytes(disk_ + QStringLiteral("/_SESSION.PRE")), FileBytes(mine.WorkingPresetPath()));
    // The notices name the show as the console knows it (by its name alone, never
    // the editor's own path): the console stores its copies under that name, and
    // the mirror check then finds the same show on both sides.
    EXPECT_EQ(console_->ShowFile(), stored);
    EXPECT_EQ(FileBytes(stored), FileBytes(mine.WorkingSessionPath()));
    for (const QString& event : console_->Events)
        EXPECT_FALSE(event.contains(home_.filePath(QStringLiteral("editor")))) << event.toStdString();
    EXPECT_EQ(window_->SessionFilename(), QString::fromStdString(demo.Session.string()));
    EXPECT_TRUE(GoOnline());
}

// The second Sync From of a show replaces the stored one: what it replaces is kept
// in the data folder, and with no change made here since, nobody is asked. The
// first save after a sync asks nothing either: the editor wrote the files itself.
TEST_F(MainTransferTest, SyncFromKeepsACopyOfTheFileItReplaces)
{
    StartWithConsoleShow();
    ASSERT_TRUE(SyncFromInto(QStringLiteral("DEMO.SES")));
    EXPECT_TRUE(Replaced().isEmpty()); // nothing was there to replace
    window_->CurrentShowRef().SessionName = "Saved here";
    window_->SetSessionModified(true);
    window_->FileSave(true);
    EXPECT_TRUE(boxes_.Texts.empty()) << boxes_.Texts.front().toStdString();
    EXPECT_FALSE(window_->SessionModified());
    // The file now holds a change made here: the next sync asks first.
    int asked = 0;
    window_->AskReplaceReceived = [&](const QString&) {
        ++asked;
        return TMainForm::ReceivedShowAnswer::Replace;
    };
    Do(QStringLiteral("name 0 Desk one"));
    ASSERT_TRUE(SyncFromInto(QStringLiteral("DEMO.SES")));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(CueName(Shows(QStringLiteral("DEMO.SES")), 0), "Desk one");
    ASSERT_EQ(Replaced().size(), 2);
    const QString copy = ReplacedFolder(window_->Paths()) + QLatin1Char('/') + Replaced().filter(".SES").front();
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(
        QStringLiteral("DEMO ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd "))));
    Show replaced;
    ASSERT_TRUE(LoadSession(replaced, copy.toStdString()).Found);
    EXPECT_EQ(replaced.SessionName, "Saved here");
    EXPECT_TRUE(window_->MessageStrip()->Text().contains(copy)) << window_->MessageStrip()->Text().toStdString();

    // Synced and not changed since: replaced without a question, still with a copy.
    Do(QStringLiteral("name 0 Desk two"));
    ASSERT_TRUE(SyncFromInto(QStringLiteral("DEMO.SES")));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(CueName(Shows(QStringLiteral("DEMO.SES")), 0), "Desk two");
    EXPECT_EQ(Replaced().size(), 4);
}

TEST_F(MainTransferTest, ReplacingAFileWithChangesMadeHereIsAskedFirst)
{
    StartWithConsoleShow();
    ASSERT_TRUE(SyncFromInto(QStringLiteral("DEMO.SES")));
    // A change made here and saved, then another show on the console.
    window_->CurrentShowRef().SessionName = "Saved here";
    window_->SetSessionModified(true);
    window_->FileSave(true);
    const Bytes mine = FileBytes(Shows(QStringLiteral("DEMO.SES")));
    const Bytes minePresets = FileBytes(Shows(QStringLiteral("DEMO.PRE")));
    Do(QStringLiteral("name 0 From the desk"));

    QStringList questions;
    TMainForm::ReceivedShowAnswer answer = TMainForm::ReceivedShowAnswer::Cancel;
    window_->AskReplaceReceived = [&](const QString& question) {
        questions << question;
        return answer;
    };
    // Cancel: the file stays; the received show is open as the working session.
    ASSERT_TRUE(SyncFrom([&] { return questions.size() == 1; }));
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("DEMO.SES in the shows folder holds changes made here")));
    EXPECT_TRUE(questions[0].contains(QStringLiteral("from Desk"))) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QStringLiteral("DEMO (2).SES")));
    EXPECT_FALSE(questions[0].contains(home_.path())); // no local paths in it
    EXPECT_EQ(window_->SessionFilename(), window_->Paths().WorkingSessionPath());
    EXPECT_EQ(GetCue(window_->CurrentShowRef(), 0)->Name, "From the desk");
    EXPECT_EQ(FileBytes(Shows(QStringLiteral("DEMO.SES"))), mine);
    EXPECT_TRUE(Replaced().isEmpty());
    EXPECT_EQ(window_->MessageStrip()->Text(),
              QStringLiteral("DEMO.SES was not replaced; the received show is open as the working session"));
    // Changes made to the received show kept open live only in the working
    // files: the next show received keeps them in a dated copy first.
    window_->CurrentShowRef().SessionName = "Edited after Cancel";
    window_->SetSessionModified(true);

    // Keep Both: the received show gets a name of its own, the file stays, and
    // the show still goes by the console's name for mirroring.
    answer = TMainForm::ReceivedShowAnswer::KeepBoth;
    ASSERT_TRUE(SyncFromInto(QStringLiteral("DEMO (2).SES")));
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(CueName(Shows(QStringLiteral("DEMO (2).SES")), 0), "From the desk");
    EXPECT_TRUE(QFileInfo::exists(Shows(QStringLiteral("DEMO (2).PRE"))));
    EXPECT_EQ(window_->PresetFilename(), Shows(QStringLiteral("DEMO (2).PRE")));
    EXPECT_EQ(window_->MessageStrip()->Text(),
              QStringLiteral("DEMO.SES was not replaced; the received show is open as DEMO (2).SES"));
    EXPECT_EQ(FileBytes(Shows(QStringLiteral("DEMO.SES"))), mine);
    EXPECT_EQ(FileBytes(Shows(QStringLiteral("DEMO.PRE"))), minePresets);
    const QStringList kept = Replaced().filter(QStringLiteral(" unsaved.SES"));
    ASSERT_EQ(kept.size(), 1) << Replaced().join(QLatin1Char(',')).toStdString();
    Show unsaved;
    ASSERT_TRUE(
        LoadSession(unsaved, (ReplacedFolder(window_->Paths()) + QLatin1Char('/') + kept[0]).toStdString()).Found);
    EXPECT_EQ(unsaved.SessionName, "Edited after Cancel");
    EXPECT_TRUE(GoOnline());
}

TEST_F(MainTransferTest, MergeAnswerMergesTheReceivedShowWithTheFileFromItsBase)
{
    StartWithConsoleShow();
    ASSERT_TRUE(SyncFromInto(QStringLiteral("DEMO.SES")));
    // The synced state is kept as the show's base.
    const KeptCopy base = window_->Document().Synced().Base(Shows(QStringLiteral("DEMO.SES")));
    ASSERT_FALSE(base.Session.isEmpty());
    EXPECT_EQ(FileBytes(base.Session), FileBytes(Shows(QStringLiteral("DEMO.SES"))));
    EXPECT_FALSE(base.Presets.isEmpty());

    // An evening's edit here, saved; a day's edit on the console.
    CueRename(*window_->Edit(), nullptr, 1, "Evening");
    window_->Document().CommitEdits();
    window_->FileSave(true);
    Do(QStringLiteral("name 0 From the desk"));

    window_->AskReplaceReceived = [](const QString&) { return TMainForm::ReceivedShowAnswer::Merge; };
    auto* merges = window_->findChild<MergeCommands*>();
    ASSERT_NE(merges, nullptr);
    int windows = 0;
    merges->ChooseSides = [&](const MergeResult& r, const QString&) -> std::optional<std::vector<MergeSide>> {
        ++windows;
        EXPECT_TRUE(r.Conflicts.empty()) << ConflictsText(r.Conflicts);
        return std::vector<MergeSide>{};
    };
    ASSERT_TRUE(SyncFrom([&] { return windows == 1; }));
    Show& show = window_->CurrentShowRef();
    EXPECT_EQ(GetCue(show, 0)->Name, "From the desk");
    EXPECT_EQ(GetCue(show, 1)->Name, "Evening");
    EXPECT_EQ(window_->SessionFilename(), Shows(QStringLiteral("DEMO.SES")));
    EXPECT_TRUE(window_->SessionModified());
    // The received show is the next base; the file is not written until saved.
    EXPECT_EQ(CueName(window_->Document().Synced().Base(Shows(QStringLiteral("DEMO.SES"))).Session, 0),
              "From the desk");
    EXPECT_EQ(CueName(window_->Document().Synced().Base(Shows(QStringLiteral("DEMO.SES"))).Session, 1), "House half");
    EXPECT_EQ(CueName(Shows(QStringLiteral("DEMO.SES")), 0), "Preshow");

    // One Undo takes the merge back: the received show.
    window_->UndoCommand();
    EXPECT_EQ(GetCue(show, 1)->Name, "House half");
    EXPECT_EQ(GetCue(show, 0)->Name, "From the desk");
}

// Loading a show from a second console ends mirroring with the first: neither
// side's edits reach the show that is not theirs.
TEST_F(MainTransferTest, SyncFromASecondConsoleEndsMirroringWithTheFirst)
{
    StartWithConsoleShow();
    ASSERT_TRUE(SyncFromInto(QStringLiteral("DEMO.SES")));
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(WaitFor([&] { return console_->Router().Mirroring(); }));

    // The second console holds ACT2.SES.
    const QString stageDisk = home_.filePath(QStringLiteral("stage"));
    const DemoFiles demo = WriteDemoShow((stageDisk + QStringLiteral("/SHOWS")).toStdString());
    ASSERT_TRUE(
        QFile::rename(QString::fromStdString(demo.Session.string()), stageDisk + QStringLiteral("/SHOWS/ACT2.SES")));
    ASSERT_TRUE(
        QFile::rename(QString::fromStdString(demo.Presets.string()), stageDisk + QStringLiteral("/SHOWS/ACT2.PRE")));
    ConsoleOptions o;
    o.Endpoint = endpoint_;
    o.Endpoint.Address = QStringLiteral("127.0.0.4");
    o.Name = QStringLiteral("Stage");
    o.Disk = stageDisk;
    o.ShowFile = stageDisk + QStringLiteral("/SHOWS/ACT2.SES");
    o.SessionName = QStringLiteral("Stage show");
    o.Verbose = false;
    ConsoleSimulator stage(o);
    stage.Finished = [] {};
    ASSERT_EQ(stage.Start(), QString());
    ASSERT_TRUE(WaitFor([&] { return Link().Router().Connections().OpenConnectionCount() == 2; }));
    const int stageRow = Link().Router().Connections().FindConnection(0x7F000004);
    ASSERT_TRUE(WaitFor([&] { return !Link().Router().Connections().ConnectionAt(stageRow)->Name.empty(); }));
    Link().RunDialog = [&] {
        Link().Dialog()->Grid()->selectRow(stageRow);
        return true;
    };
    window_->ActionNamed("FileSyncFromItem")->trigger();
    ASSERT_TRUE(WaitFor([&] { return window_->SessionFilename() == Shows(QStringLiteral("ACT2.SES")); }, 10000));
    EXPECT_EQ(window_->CurrentShowRef().SessionName, "Stage show");
    EXPECT_FALSE(Link().Mirroring());
    EXPECT_FALSE(Link().MirrorMatched());
    const int editor = console_->Router().Connections().FindConnection(0x7F000002);
    ASSERT_TRUE(WaitFor([&] { return !console_->Router().Connections().ConnectionAt(editor)->Mirrored; }));

    // The first desk's edit does not land in the show just loaded; its session
    // name, sent after it, shows that it has been handled.
    const std::string before = GetCue(window_->CurrentShowRef(), 0)->Name;
    Do(QStringLiteral("name 0 Not for this show"));
    Do(QStringLiteral("session Desk show"));
    const int desk = Link().Router().Connections().FindConnection(0x7F000003);
    ASSERT_TRUE(WaitFor([&] { return Link().Router().Connections().ConnectionAt(desk)->Session == "Desk show"; }));
    EXPECT_EQ(GetCue(window_->CurrentShowRef(), 0)->Name, before);
    EXPECT_EQ(window_->CurrentShowRef().SessionName, "Stage show");
}

// On these file systems a name in another letter case is another file; on a
// console's disk it is the same. The presets take the session's name and case,
// and a file whose name differs only in case is the one replaced, here and on
// the console alike.
TEST_F(MainTransferTest, PresetFilesFollowTheSessionsNameAndLetterCase)
{
    const QString consoleShows = disk_ + QStringLiteral("/SHOWS");
    const DemoFiles demo = WriteDemoShow(consoleShows.toStdString());
    ASSERT_TRUE(
        QFile::rename(QString::fromStdString(demo.Session.string()), consoleShows + QStringLiteral("/ACT1.SES")));
    ASSERT_TRUE(
        QFile::rename(QString::fromStdString(demo.Presets.string()), consoleShows + QStringLiteral("/act1.pre")));
    Start({}, consoleShows + QStringLiteral("/ACT1.SES"));
    // Older copies here under other spellings.
    for (const char* stale : {"act1.pre", "Act1.PRE"})
        WriteFileAtomic(Shows(QString::fromLatin1(stale)).toStdString(), std::string_view("stale"));
    window_->AskReplaceReceived = [](const QString&) { return TMainForm::ReceivedShowAnswer::Replace; };
    ASSERT_TRUE(SyncFromInto(QStringLiteral("ACT1.SES")));
    EXPECT_EQ(window_->PresetFilename(), Shows(QStringLiteral("ACT1.PRE")));
    EXPECT_EQ(QDir(window_->ShowsFolder()).entryList({QStringLiteral("act1.*")}, QDir::Files),
              (QStringList{QStringLiteral("ACT1.PRE"), QStringLiteral("ACT1.SES")}));
    EXPECT_GT(FileBytes(Shows(QStringLiteral("ACT1.PRE"))).size(), 100u);
    EXPECT_EQ(Replaced().filter(QStringLiteral(".PRE")).size(), 2); // both files it replaced

    // Sync To: the console stores the show under its own names, never under the
    // editor's paths, and its old spelling of the presets goes.
    console_->Events.clear();
    window_->Idle();
    window_->ActionNamed("FileSyncToItem")->trigger();
    ASSERT_TRUE(
        WaitFor([&] { return console_->Events.filter(QStringLiteral("presets stored as")).size() == 1; }, 10000));
    EXPECT_EQ(console_->ShowFile(), consoleShows + QStringLiteral("/ACT1.SES"));
    EXPECT_EQ(console_->PresetFile(), consoleShows + QStringLiteral("/ACT1.PRE"));
    EXPECT_EQ(QDir(consoleShows).entryList(QDir::Files), (QStringList{"ACT1.PRE", "ACT1.SES"}));
    for (const QString& event : console_->Events)
        EXPECT_FALSE(event.contains(home_.filePath(QStringLiteral("editor")))) << event.toStdString();
    EXPECT_TRUE(GoOnline());
}

// The console writes its show, edits made on it and mirrored ones alike, when
// it is told to store it and before it sends it; "session stored" follows the write.
TEST_F(MainTransferTest, TheConsoleStoresItsEditedShowAndSendsItAsItStands)
{
    StartWithConsoleShow();
    ASSERT_TRUE(SyncFromInto(QStringLiteral("DEMO.SES")));
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(WaitFor([&] { return console_->Router().Mirroring(); }));
    CueRename(*window_->Edit(), nullptr, 1, "Typed in the editor");
    Do(QStringLiteral("name 2 Typed on the desk"));
    ASSERT_TRUE(WaitFor([&] {
        return GetCue(console_->CurrentShow(), 1)->Name == "Typed in the editor" &&
               GetCue(window_->CurrentShowRef(), 2)->Name == "Typed on the desk";
    }));
    window_->FileSave(true); // while mirroring the console stores the show too
    const QString stored = disk_ + QStringLiteral("/SHOWS/DEMO.SES");
    ASSERT_TRUE(WaitFor([&] { return console_->Events.contains(QStringLiteral("session stored as ") + stored); }));
    EXPECT_EQ(CueName(stored, 1), "Typed in the editor");
    EXPECT_EQ(CueName(stored, 2), "Typed on the desk");

    // What it sends is its show as it stands, also when it was never stored.
    Do(QStringLiteral("name 3 Typed later"));
    ASSERT_TRUE(SyncFromInto(QStringLiteral("DEMO.SES")));
    EXPECT_EQ(GetCue(window_->CurrentShowRef(), 3)->Name, "Typed later");
    EXPECT_EQ(GetCue(window_->CurrentShowRef(), 2)->Name, "Typed on the desk");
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
                // The console stores the show under its name in its shows folder.
                WaitFor([&] { return console_->ShowFile() == disk_ + QStringLiteral("/SHOWS/DEMO.SES"); }, 10000));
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
