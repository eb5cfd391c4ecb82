// "Console &On-line" between the main window and k7console on loopback: the
// mirror check on both sides, and edits made on either side reaching the
// other while mirroring.
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "ConsoleSimulator.h"
#include "app/ConsoleLink.h"
#include "app/Main.h"
#include "app/UserMessages.h"
#include "grids/CTGrid.h"
#include "session/DemoShow.h"
#include "show/Show.h"
#include "show/ShowCopy.h"
#include "support/EditorAndConsole.h"

namespace k7::test {
namespace {

class MainMirrorTest : public EditorAndConsole {
protected:
    QString editorShow_;

    void SetUp() override
    {
        EditorAndConsole::SetUp();
        editorShow_ = QString::fromStdString(
            WriteDemoShow(home_.filePath(QStringLiteral("editor")).toStdString()).Session.string());
    }
    // The editor with `show` (none: no session) and a console holding the demo
    // show in its SHOWS folder, which it calls by `sessionPath` (empty: its own name).
    void Start(const QString& show, const QString& sessionPath, const QString& sessionName = {})
    {
        ConsoleOptions o;
        o.ShowFile =
            QString::fromStdString(WriteDemoShow((disk_ + QStringLiteral("/SHOWS")).toStdString()).Session.string());
        o.SessionPath = sessionPath;
        o.SessionName = sessionName;
        EditorAndConsole::Start(show, o);
    }
    ConsoleLink& Link() { return dynamic_cast<ConsoleLink&>(window_->Link()); }
    Show& EditorShow() { return window_->CurrentShowRef(); }
    // "Console &On-line"; true when the console matched (the idle pass then turns mirroring on).
    bool GoOnline()
    {
        window_->ActionNamed("ConsoleOnlineItem")->trigger();
        const bool answered = WaitFor([&] { return Link().MirrorMatched() || Link().Router().SessionsDiffer(); });
        window_->Idle();
        return answered && Link().Mirroring();
    }
    void Do(const QString& line)
    {
        QString error;
        const auto actions = ParseConsoleScript(QStringLiteral("0 ") + line, &error);
        ASSERT_EQ(actions.size(), 1u) << error.toStdString();
        console_->Perform(actions[0]);
    }
    // The modified mark once the step of the last received change has been taken, and the title.
    bool Modified()
    {
        WaitFor([] { return false; }, 100);
        window_->Idle();
        EXPECT_EQ(window_->windowTitle().endsWith(QStringLiteral(" (modified)")), window_->SessionModified());
        return window_->SessionModified();
    }
    tCTGrid* Open(EditorId id) { return window_->ShowEditor(id)->Grid(); }
    static QString Cell(tCTGrid* grid, int column, int row) { return grid->Model()->CellText(column, row); }
    int EventsStartingWith(const QString& start) const
    {
        int n = 0;
        for (const QString& e : console_->Events) n += e.startsWith(start) ? 1 : 0;
        return n;
    }
};

TEST_F(MainMirrorTest, ShowSyncedFromTheConsoleMirrorsUnderTheConsolesPath)
{
    Start({}, {});
    window_->ActionNamed("FileSyncFromItem")->trigger();
    ASSERT_TRUE(WaitFor([&] { return window_->SessionFilename().endsWith(QStringLiteral("/DEMO.SES")); }, 10000));
    ASSERT_TRUE(WaitFor([&] { return !console_->Transfer().Running(); }));
    window_->Idle();
    // The editor keeps the show in its shows folder, yet asks with the console's C:\SHOWS\DEMO.SES.
    console_->CurrentShow().Snapshots.LiveUpdate = true;
    ASSERT_TRUE(GoOnline());
    // The console's live-update state leaves the synced show as it was stored.
    ASSERT_TRUE(WaitFor([&] { return EditorShow().Snapshots.LiveUpdate; }));
    EXPECT_FALSE(Modified());
    EXPECT_TRUE(window_->ActionNamed("ConsoleOnlineItem")->isChecked());
    EXPECT_TRUE(console_->Events.contains(ShowReceiver::MatchedText));
    EXPECT_TRUE(WaitFor([&] { return Link().Router().ListConnections()[0].Mirror == 'A'; }));
    EXPECT_FALSE(Link().Router().SessionsDiffer());

    // The mirrored console's new session name becomes the show's, and the caption's.
    Do(QStringLiteral("session Act Two"));
    ASSERT_TRUE(WaitFor([&] { return EditorShow().SessionName == "Act Two"; }));
    EXPECT_TRUE(window_->windowTitle().contains(QStringLiteral(" - Act Two")));

    // Off-line: every connection stops mirroring, the console too.
    window_->ActionNamed("ConsoleOnlineItem")->trigger();
    EXPECT_FALSE(Link().Mirroring());
    const int editor = console_->Router().Connections().FindConnection(0x7F000002);
    ASSERT_TRUE(WaitFor([&] { return !console_->Router().Connections().ConnectionAt(editor)->Mirrored; }));
}

TEST_F(MainMirrorTest, PathsMatchInAnyCaseSessionNamesOnlyExactly)
{
    struct Case {
        const char* What;
        bool UpperPath;
        bool LowerName;
        bool Matched;
    } cases[] = {
        {"the same show", false, false, true},
        {"the console spells the path in capitals", true, false, true},
        {"the session name in small letters", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Show demo;
        MakeDemoShow(demo);
        const QString name = QString::fromStdString(demo.SessionName);
        const QString consoleName = c.LowerName ? name.toLower() : name;
        Start(editorShow_, c.UpperPath ? editorShow_.toUpper() : editorShow_, consoleName);
        EXPECT_EQ(GoOnline(), c.Matched);
        EXPECT_EQ(Link().Router().SessionsDiffer(), !c.Matched);
        // A mismatch names the other device and what differs, on both sides.
        const QString mismatch = QString::fromLatin1(ShowReceiver::MismatchText);
        const QString consoleSays = c.Matched ? QString::fromLatin1(ShowReceiver::MatchedText)
                                              : mismatch + QStringLiteral(" - RevIdariv holds the session \"%1\", this "
                                                                          "show is \"%2\"")
                                                               .arg(name, consoleName);
        EXPECT_TRUE(WaitFor([&] { return console_->Events.contains(consoleSays); })) << consoleSays.toStdString();
        if (!c.Matched) {
            EXPECT_EQ(
                window_->MessageStrip()->Text(),
                mismatch +
                    QStringLiteral(" - Desk holds the session \"%1\", this show is \"%2\"").arg(consoleName, name));
        }
        window_.reset();
        console_.reset();
    }
}

// A console answers going on-line with its live-update state: the live-update
// flags, which are no show data, and its current cue, which is.
TEST_F(MainMirrorTest, GoingOnlineMarksTheShowModifiedOnlyWhenTheConsoleIsOnAnotherCue)
{
    struct Case {
        const char* What;
        int CuesOn;
        bool Modified;
    } cases[] = {
        {"the console on the show's current cue", 0, false},
        {"the console on the next cue", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Start(editorShow_, editorShow_);
        tSnapshots& desk = console_->CurrentShow().Snapshots;
        desk.LiveUpdate = desk.LiveUpdateRelative = true;
        desk.CurrentCue += c.CuesOn;
        ASSERT_TRUE(GoOnline());
        const tSnapshots& own = EditorShow().Snapshots;
        ASSERT_TRUE(WaitFor([&] { return own.LiveUpdate && own.LiveUpdateRelative; }));
        EXPECT_EQ(own.CurrentCue, desk.CurrentCue);
        EXPECT_TRUE(window_->ActionNamed("LiveUpdateItem")->isChecked());
        EXPECT_EQ(Modified(), c.Modified);
        window_.reset();
        console_.reset();
    }
}

TEST_F(MainMirrorTest, OnLineButtonIsNotShownPressedOnceItsConsoleIsGone)
{
    Start(editorShow_, editorShow_);
    ASSERT_TRUE(GoOnline());
    QAction* online = window_->ActionNamed("ConsoleOnlineItem");
    EXPECT_TRUE(online->isChecked());
    console_.reset();
    ASSERT_TRUE(WaitFor([&] { return !Link().LinkConnected(); }));
    EXPECT_EQ(window_->MessageStrip()->Text(), QStringLiteral("Desk has disconnected"));
    window_->Idle();
    EXPECT_FALSE(online->isEnabled());
    EXPECT_FALSE(online->isChecked());
}

TEST_F(MainMirrorTest, EditsTypedInTheEditorReachTheConsole)
{
    Start(editorShow_, editorShow_);
    ASSERT_TRUE(GoOnline());
    // A cue name goes out at every keystroke.
    tCTGrid* cues = Open(EditorId::CueGrid);
    cues->SetCurrentCell(1, 3);
    cues->OpenEditor();
    QLineEdit* editor = cues->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClicks(editor, "Storm");
    cues->CloseEditor(true);
    ASSERT_TRUE(WaitFor([&] { return EventsStartingWith("cue parameter 86 for cue 2") >= 5; }));
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(EventsStartingWith("cue parameter 86 for cue 2"), 5); // S, St, Sto, Stor, Storm
    EXPECT_TRUE(WaitFor([&] { return GetCue(console_->CurrentShow(), 2)->Name == "Storm"; }));

    // A channel's new name reaches the console's show.
    tCTGrid* channels = Open(EditorId::ChannelGrid);
    channels->SetCurrentCell(1, 2);
    channels->OpenEditor();
    ASSERT_NE(channels->ActiveEditor(), nullptr);
    channels->ActiveEditor()->setText(QStringLiteral("Higgins"));
    channels->CloseEditor(true);
    const ChannelId second = FindGroup(console_->CurrentShow().Console, 1)->Entries[1].Id();
    EXPECT_TRUE(
        WaitFor([&] { return FindChannel(console_->CurrentShow().Console, second)->Record.Name() == "Higgins"; }));
    EXPECT_EQ(FindChannel(EditorShow().Console, second)->Record.Name(), "Higgins");
}

TEST_F(MainMirrorTest, ConsoleEditsReachEveryOpenGridWithoutEcho)
{
    Start(editorShow_, editorShow_);
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(WaitFor([&] { return console_->Router().Mirroring(); }));
    tCTGrid* cues = Open(EditorId::CueGrid);
    tCTGrid* machine = Open(EditorId::MachineControlGrid);
    tCTGrid* channels = Open(EditorId::ChannelGrid);

    // The console's operator renames a channel, then edits cue 3 whole.
    Do(QStringLiteral("channel 1 Vox"));
    GetCue(console_->CurrentShow(), 2)->Name = "From the desk";
    GetCue(console_->CurrentShow(), 2)->Timing.Number = 250;
    Do(QStringLiteral("cue 2"));
    ASSERT_TRUE(WaitFor([&] { return Cell(cues, 1, 3) == QStringLiteral("From the desk"); }));
    EXPECT_EQ(Cell(channels, 1, 1), QStringLiteral("Vox"));
    EXPECT_TRUE(Cell(machine, 0, 3).startsWith(QStringLiteral("2.50")));
    EXPECT_EQ(GetCue(EditorShow(), 2)->Name, "From the desk");
    EXPECT_TRUE(window_->SessionModified());
    // Nothing went back: the console heard no cue data or names from the editor.
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(EventsStartingWith("cue data"), 0);
    EXPECT_EQ(EventsStartingWith("channel attribute"), 0);
}

TEST_F(MainMirrorTest, WholeCueOnAMapTheEditorLacksEndsMirroring)
{
    Start(editorShow_, editorShow_);
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(WaitFor([&] { return console_->Router().Mirroring(); }));
    GetCue(console_->CurrentShow(), 1)->Header.MapId = 999;
    Do(QStringLiteral("cue 1"));
    ASSERT_TRUE(WaitFor([&] { return !Link().Mirroring(); }));
    EXPECT_EQ(window_->MessageStrip()->Text(), ShowReceiver::SyncRequiredText);
    const int editor = console_->Router().Connections().FindConnection(0x7F000002);
    EXPECT_TRUE(WaitFor([&] { return !console_->Router().Connections().ConnectionAt(editor)->Mirrored; }));
    window_->Idle();
    EXPECT_FALSE(window_->ActionNamed("ConsoleOnlineItem")->isChecked());
    EXPECT_NE(GetCue(EditorShow(), 1)->Header.MapId, 999);
}

TEST_F(MainMirrorTest, LiveValuesAreTrackedIntoCuesWithLiveUpdateOn)
{
    Start(editorShow_, editorShow_);
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(WaitFor([&] { return console_->Router().Mirroring(); }));
    // A value of the current cue that a live change carries into the cue.
    Show& show = EditorShow();
    const int current = show.Snapshots.CurrentCue;
    ParameterKey tracked = 0;
    int value = 0;
    for (ParameterKey key : SnapshotKeys(show, current)) {
        std::unique_ptr<Show> trial = CopyShow(show);
        trial->Snapshots.LiveUpdate = true;
        value = (StoredValue(show, current, key) + 37) % 200;
        ApplyLiveValue(*trial, key, value);
        if (StoredValue(*trial, current, key) == value) {
            tracked = key;
            break;
        }
    }
    ASSERT_NE(tracked, 0u) << "the demo show has no value a live change tracks";
    const int before = StoredValue(show, current, tracked);

    // Live Update off: only the live values follow.
    Do(QStringLiteral("liveblock %1 %2").arg(tracked).arg(value));
    ASSERT_TRUE(WaitFor([&] { return StoredValue(show, -1, tracked) == value; }));
    EXPECT_EQ(StoredValue(show, current, tracked), before);

    window_->Idle();
    window_->ActionNamed("LiveUpdateItem")->trigger();
    ASSERT_TRUE(show.Snapshots.LiveUpdate);
    Do(QStringLiteral("liveblock %1 %2").arg(tracked).arg(value));
    EXPECT_TRUE(WaitFor([&] { return StoredValue(show, current, tracked) == value; }));
}

TEST_F(MainMirrorTest, TheConsoleFiresCuesAndDrivesTheClock)
{
    Start(editorShow_, editorShow_);
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(WaitFor([&] { return console_->Router().Mirroring(); }));
    window_->Idle();
    ASSERT_TRUE(Link().Mirroring());
    Show& show = EditorShow();

    Do(QStringLiteral("fire 3"));
    EXPECT_TRUE(WaitFor([&] { return show.Snapshots.CurrentCue == 3; }));

    // Frame-rate code 2 is 25 fps; the clock restarts, then takes the console's time.
    Do(QStringLiteral("timecode 4000 2"));
    ASSERT_TRUE(WaitFor([&] { return show.ShownTimecode == 4000; }));
    EXPECT_EQ(show.FramesPerSecond, 25);
    EXPECT_EQ(show.Console.FrameRateCode(), 2);
    Do(QStringLiteral("timecode 4100 2"));
    EXPECT_TRUE(WaitFor([&] { return show.ShownTimecode == 4100; }));
}

} // namespace
} // namespace k7::test
