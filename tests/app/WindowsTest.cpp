// The editor windows inside the main window: typing put back with Escape,
// maximised windows saved and brought back, windows kept where they can be
// seen, windows asked for coming forward, the notes window on the current cue,
// the caption, the Window menu and the toolbar before a show is loaded.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

#include "app/MainWindowFixture.h"
#include "grids/CueNotes.h"
#include "show/Show.h"
#include "util/IniFile.h"
#include "util/WindowPlacement.h"

namespace k7::test {
namespace {

class WindowsTest : public MainWindowTest {
protected:
    void Settle(int ms = 20)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QRect Area() const { return QRect(QPoint(0, 0), window_->MdiArea()->viewport()->size()); }
    // Every open editor can be seen whole and has a size.
    void ExpectAllInside()
    {
        for (QMdiSubWindow* w : window_->MdiArea()->subWindowList()) {
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
            EXPECT_FALSE(w->geometry().isEmpty()) << w->objectName().toStdString();
            if (!w->isMaximized()) {
                EXPECT_TRUE(Area().contains(w->geometry())) << w->objectName().toStdString();
            }
        }
    }
    std::optional<WindowPlacement> Stored(const char* key) const
    {
        IniFile ini(HomeFile("K7RevIdariv.ini").toStdString());
        if (!ini.Load()) return std::nullopt;
        return ReadWindowPlacement(ini, key);
    }
};

// Escape while typing a name puts the name back, leaves no undo step and no
// modified mark, also when typing began at once after the click.
TEST_F(WindowsTest, EscapeWhileTypingANameLeavesNoStepAndNoModifiedMark)
{
    StartWindow(WriteDemo());
    auto* cues = static_cast<TCueGridForm*>(window_->ShowEditor(EditorId::CueGrid));
    tCueGrid* grid = cues->CueGrid();
    const std::string name = window_->CurrentShowRef().Snapshots.Cues[2]->Name;
    const QRect cell = grid->visualRect(grid->Model()->index(2, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    for (bool quick : {false, true}) {
        if (quick) QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        for (const char key : {'Q', 'x'}) {
            QTest::keyClick(QApplication::focusWidget(), key);
            Settle(); // each keystroke is a command of its own
        }
        ASSERT_NE(grid->ActiveEditor(), nullptr);
        EXPECT_EQ(window_->CurrentShowRef().Snapshots.Cues[2]->Name, "Qx");
        QTest::keyClick(grid->ActiveEditor(), Qt::Key_Escape);
        Settle();
        EXPECT_EQ(grid->ActiveEditor(), nullptr);
        EXPECT_EQ(window_->CurrentShowRef().Snapshots.Cues[2]->Name, name) << quick;
        EXPECT_FALSE(window_->History().CanUndo()) << window_->History().UndoText();
        EXPECT_FALSE(window_->SessionModified());
        EXPECT_FALSE(window_->windowTitle().contains("(modified)"));
    }
}

// A window left maximised comes back maximised with its normal size kept,
// after a restart and when it is opened again; a record an older version
// wrote without a size opens the window at a size of its own.
TEST_F(WindowsTest, AMaximisedWindowIsSavedWithItsNormalSizeAndComesBack)
{
    const QString demo = WriteDemo();
    StartWindow(demo);
    tGridForm* relays = window_->ShowEditor(EditorId::RelayGrid);
    relays->setGeometry(20, 30, 400, 250);
    relays->showMaximized();
    ASSERT_TRUE(CloseWindow());
    const auto stored = Stored("RelayGridForm");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(PlacementText(*stored), "20,30,400,250,1,1");
    window_.reset();

    StartWindow(demo);
    relays = window_->OpenEditor(EditorId::RelayGrid);
    ASSERT_NE(relays, nullptr);
    EXPECT_TRUE(relays->isVisible());
    EXPECT_TRUE(relays->isMaximized());
    EXPECT_EQ(window_->MdiArea()->activeSubWindow(), relays);
    // Closed while maximised and opened from the View menu: maximised again.
    window_->EditorAction(EditorId::RelayGrid)->trigger();
    QCoreApplication::processEvents();
    window_->EditorAction(EditorId::RelayGrid)->trigger();
    relays = window_->OpenEditor(EditorId::RelayGrid);
    ASSERT_NE(relays, nullptr);
    EXPECT_TRUE(relays->isMaximized());
    relays->showNormal();
    EXPECT_EQ(relays->geometry(), QRect(20, 30, 400, 250));
    window_.reset();

    WriteSettings("[K7RevIdariv]\nSessionFilename=" + demo + "\n[Windows]\nRelayGridForm=0,0,0,0,1\n" +
                  "CueGridForm=-300,5000,640,9000,1\n");
    StartWindow();
    ASSERT_NE(window_->OpenEditor(EditorId::RelayGrid), nullptr);
    EXPECT_GE(window_->OpenEditor(EditorId::RelayGrid)->width(), 160);
    ExpectAllInside();
}

// A main window maximised at the end comes back maximised, and the windows
// placed in its larger area lie inside it.
TEST_F(WindowsTest, AMaximisedMainWindowComesBackWithItsWindowsInside)
{
    const QString demo = WriteDemo();
    StartWindow(demo);
    window_->showMaximized();
    Settle();
    const QSize area = Area().size();
    tGridForm* cues = window_->ShowEditor(EditorId::CueGrid);
    cues->setGeometry(area.width() - 300, area.height() - 200, 300, 200);
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(Stored("MainForm")->Maximised, 1);
    window_.reset();

    // A window placed far outside (by a larger screen) is brought inside too.
    IniFile ini(HomeFile("K7RevIdariv.ini").toStdString());
    ASSERT_TRUE(ini.Load());
    WriteWindowPlacement(ini, "MachineControlGridForm", WindowPlacement{4000, 3000, 500, 300, 1});
    ini.Save();
    window_ = std::make_unique<TMainForm>(AppPaths::FromEnvironment());
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    EXPECT_TRUE(window_->isMaximized());
    window_->Start();
    Settle();
    ASSERT_NE(window_->OpenEditor(EditorId::CueGrid), nullptr);
    ASSERT_NE(window_->OpenEditor(EditorId::MachineControlGrid), nullptr);
    ExpectAllInside();
}

// Windows opened for the first time show every column heading whole and a
// good number of rows, inside the main window.
TEST_F(WindowsTest, FirstOpenedWindowsShowEveryHeadingWhole)
{
    StartWindow(WriteDemo());
    window_->resize(1280, 800);
    Settle();
    for (const EditorInfo& info : Editors) {
        tGridForm* form = window_->ShowEditor(info.Id);
        ASSERT_NE(form, nullptr) << info.WindowName;
        if (tCTGrid* grid = form->Grid()) {
            const QFontMetrics fm(grid->HeadingFont());
            for (int c = 1; c < grid->ColCount(); ++c)
                EXPECT_GE(grid->ColWidth(c), fm.horizontalAdvance(grid->Model()->HeadingText(c)))
                    << info.WindowName << " column " << c;
            EXPECT_GE(grid->height(), 8 * 18) << info.WindowName;
        } else {
            EXPECT_GE(form->height(), 150) << info.WindowName;
        }
    }
    ExpectAllInside();
    // Tiled, all ten lie inside the area.
    window_->ActionNamed("WindowTileItem")->trigger();
    ExpectAllInside();
}

// A window asked for comes forward: the notes window from a double click on a
// cue's notes, on the current cue when opened from the View menu, and named
// in the caption only while it is maximised.
TEST_F(WindowsTest, AWindowAskedForComesForwardAndTheCaptionSaysOnlyWhatIsTrue)
{
    StartWindow(WriteDemo());
    Show& show = window_->CurrentShowRef();
    show.Snapshots.CurrentCue = 3;
    auto* cues = static_cast<TCueGridForm*>(window_->ShowEditor(EditorId::CueGrid));
    window_->EditorAction(EditorId::CueNotes)->trigger();
    auto* notes = qobject_cast<TCueNotesForm*>(window_->OpenEditor(EditorId::CueNotes));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(window_->MdiArea()->activeSubWindow(), notes);
    // The cue list taking the keyboard does not move the notes off the current cue.
    window_->MdiArea()->setActiveSubWindow(cues);
    cues->CueGrid()->setFocus();
    Settle();
    EXPECT_EQ(notes->ShownCueIndex(), 3);

    tCueGrid* grid = cues->CueGrid();
    const QRect cell = grid->visualRect(grid->Model()->index(5, NotesColumn - 1));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    Settle();
    EXPECT_EQ(window_->MdiArea()->activeSubWindow(), notes);
    EXPECT_EQ(notes->ShownCueIndex(), 5);

    const QString caption = window_->windowTitle();
    notes->showMaximized();
    Settle();
    EXPECT_TRUE(window_->windowTitle().contains(" - [Cue Notes")) << window_->windowTitle().toStdString();
    notes->showNormal();
    Settle();
    EXPECT_EQ(window_->windowTitle(), caption);
    notes->showMaximized();
    Settle();
    notes->close();
    Settle();
    EXPECT_FALSE(window_->windowTitle().contains("Cue Notes")) << window_->windowTitle().toStdString();
}

// Window menu: ten windows, numbers 1 to 9 with access keys and 10 without.
// Before a show is loaded the editor buttons are off.
TEST_F(WindowsTest, TheWindowMenuNumbersTenWithoutAnAccessKeyAndEditorsWaitForAShow)
{
    window_ = std::make_unique<TMainForm>(AppPaths::FromEnvironment());
    for (const EditorInfo& info : Editors) EXPECT_FALSE(window_->EditorAction(info.Id)->isEnabled());
    window_->show();
    window_->Start(WriteDemo());
    for (const EditorInfo& info : Editors) {
        EXPECT_TRUE(window_->EditorAction(info.Id)->isEnabled());
        window_->ShowEditor(info.Id);
    }
    QMenu* menu = window_->menuBar()->findChild<QMenu*>("WindowMenu");
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QStringList numbered;
    for (QAction* a : menu->actions())
        if (a->isCheckable()) numbered << a->text().section(' ', 0, 0);
    QStringList expected;
    for (int n = 1; n <= static_cast<int>(std::size(Editors)); ++n)
        expected << (n < 10 ? QStringLiteral("&%1").arg(n) : QString::number(n));
    ASSERT_GE(expected.size(), 10);
    EXPECT_EQ(numbered.join(","), expected.join(","));
}

} // namespace
} // namespace k7::test
