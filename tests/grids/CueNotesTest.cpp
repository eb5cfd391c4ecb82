// The cue notes window on real windows: what it shows for a cue, every way the
// typed notes get stored (and only then), what the cue list shows of them, and
// the notes message a mirrored console gets per store.
#include <QMdiArea>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "edit/CueEdits.h"
#include "support/EditorWindowsHost.h"

namespace k7::test {
namespace {

class CueNotesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cues_ = host_.OpenCueList();
        notes_ = host_.OpenNotes();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_.Window));
        host_.Mdi->setActiveSubWindow(notes_);
    }
    CueRecord& Cue(int i) { return *GetCue(host_.TheShow, i); }
    void Type(const QString& text)
    {
        notes_->Notes()->setFocus();
        QTest::keyClicks(notes_->Notes(), text);
    }
    std::vector<SentMessage> NotesMessages() const
    {
        std::vector<SentMessage> out;
        for (const SentMessage& m : host_.Link.Sent)
            if (m.Param == ParamCueNotes) out.push_back(m);
        return out;
    }

    EditorWindowsHost host_;
    TCueGridForm* cues_ = nullptr;
    TCueNotesForm* notes_ = nullptr;
};

TEST_F(CueNotesTest, ShowsTheCueWithTitleColoursAndNotes)
{
    CueRecord& cue = Cue(2);
    cue.Timing.Number = 250;
    cue.Header.Kind = KindRelative;
    cue.Name = "Overture";
    cue.Timing.TextColour = 0x0000FF; // red
    cue.Timing.BackColour = 0xFFFF00; // aqua
    cue.Notes = "House lights out\r\nTabs in";
    notes_->ShowCue(2);
    EXPECT_EQ(notes_->windowTitle(), "Cue Notes - 2.50R Overture");
    EXPECT_EQ(notes_->Notes()->toPlainText(), "House lights out\nTabs in");
    EXPECT_EQ(notes_->Notes()->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(notes_->Notes()->palette().color(QPalette::Base), QColor(0, 255, 255));

    // An absolute cue without a name, and the window's default colours.
    CueRecord& plain = Cue(3);
    plain.Timing.Number = 1000;
    plain.Header.Kind = KindAbsolute;
    plain.Name.clear();
    plain.Notes.clear();
    plain.Timing.BackColour = DefaultBackColour;
    notes_->ShowCue(3);
    EXPECT_EQ(notes_->windowTitle(), "Cue Notes - 10.00");
    EXPECT_TRUE(notes_->Notes()->toPlainText().isEmpty());
    EXPECT_EQ(notes_->Notes()->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));

    // Showing cues is no change: nothing is stored or sent.
    EXPECT_FALSE(host_.Modified);
    EXPECT_TRUE(host_.Link.Sent.empty());
    EXPECT_EQ(Cue(2).Notes, "House lights out\r\nTabs in");
}

TEST_F(CueNotesTest, SelectingAnotherCueStoresTheNotesFirst)
{
    host_.Link.MirroringOn = true;
    cues_->CueGrid()->SetCurrentCell(1, 2);
    ASSERT_EQ(notes_->ShownCueIndex(), 1);
    Type(QStringLiteral("Fog on"));
    QTest::keyClick(notes_->Notes(), Qt::Key_Return);
    Type(QStringLiteral("cue the band"));
    // Typing is not storing: no message per keystroke.
    EXPECT_TRUE(NotesMessages().empty());
    EXPECT_NE(Cue(1).Notes, "Fog on\r\ncue the band");

    Cue(5).Notes = "Blackout";
    cues_->CueGrid()->SetCurrentCell(1, 6);
    EXPECT_EQ(Cue(1).Notes, "Fog on\r\ncue the band");
    EXPECT_EQ(cues_->CueGrid()->Model()->CellText(4, 2), "Fog on"); // the first line only
    EXPECT_TRUE(host_.Modified);
    EXPECT_EQ(NotesMessages(), (std::vector<SentMessage>{
                                   {SentMessage::Kind::CueText, 253, ParamCueNotes, 1, 0, "Fog on\r\ncue the band"}}));
    // The window now shows the new cue.
    EXPECT_EQ(notes_->ShownCueIndex(), 5);
    EXPECT_EQ(notes_->Notes()->toPlainText(), "Blackout");
    // Moving on again without typing stores nothing more.
    cues_->CueGrid()->SetCurrentCell(1, 8);
    EXPECT_EQ(NotesMessages().size(), 1u);
    EXPECT_EQ(Cue(5).Notes, "Blackout");
}

TEST_F(CueNotesTest, EveryStoreTriggerWritesTheTypedNotesOnce)
{
    struct Trigger {
        const char* What;
        std::function<void(EditorWindowsHost&, TCueGridForm*, TCueNotesForm*)> Act;
    };
    const Trigger triggers[] = {
        {"another window activated",
         [](EditorWindowsHost& h, TCueGridForm* c, TCueNotesForm*) { h.Mdi->setActiveSubWindow(c); }},
        {"escape",
         [](EditorWindowsHost&, TCueGridForm*, TCueNotesForm* n) { QTest::keyClick(n->Notes(), Qt::Key_Escape); }},
        {"window closed", [](EditorWindowsHost&, TCueGridForm*, TCueNotesForm* n) { n->close(); }},
        {"cue fired", [](EditorWindowsHost& h, TCueGridForm*, TCueNotesForm*) { CueFire(*h.Context, 6, true); }},
        {"click in another window",
         [](EditorWindowsHost&, TCueGridForm* c, TCueNotesForm*) {
             QTest::mousePress(c->CueGrid()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
         }},
        {"tool button pressed", // takes neither the focus nor the activation
         [](EditorWindowsHost& h, TCueGridForm*, TCueNotesForm*) {
             QToolBar* bar = h.Window.addToolBar(QStringLiteral("Tools"));
             QAction* save = bar->addAction(QStringLiteral("Save"));
             QTest::mousePress(bar->widgetForAction(save), Qt::LeftButton);
         }},
        {"shortcut key", [](EditorWindowsHost&, TCueGridForm*,
                            TCueNotesForm* n) { QTest::keyClick(n->Notes(), Qt::Key_S, Qt::ControlModifier); }},
    };
    for (const Trigger& t : triggers) {
        EditorWindowsHost h;
        TCueGridForm* c = h.OpenCueList();
        TCueNotesForm* n = h.OpenNotes();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.Window));
        h.Mdi->setActiveSubWindow(n);
        h.Link.MirroringOn = true;
        n->ShowCue(3);
        n->Notes()->setFocus();
        QTest::keyClicks(n->Notes(), QStringLiteral("Stand by"));
        t.Act(h, c, n);
        EXPECT_EQ(GetCue(h.TheShow, 3)->Notes.substr(0, 8), "Stand by") << t.What;
        EXPECT_TRUE(h.Modified) << t.What;
        int sent = 0;
        for (const SentMessage& m : h.Link.Sent) sent += m.Param == ParamCueNotes ? 1 : 0;
        EXPECT_EQ(sent, 1) << t.What;
    }
}

// Watches what the main window's own close handling would find in the cue.
class CloseProbe : public QObject {
public:
    explicit CloseProbe(const CueRecord* cue) : cue_(cue) {}
    std::string NotesAtClose;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close) NotesAtClose = cue_->Notes;
        return false;
    }

private:
    const CueRecord* cue_;
};

TEST_F(CueNotesTest, MainWindowClosingFindsTheNotesStored)
{
    notes_->ShowCue(3);
    Type(QStringLiteral("Last words"));
    CloseProbe probe(&Cue(3));
    host_.Window.installEventFilter(&probe);
    host_.Window.close();
    EXPECT_EQ(probe.NotesAtClose.substr(0, 10), "Last words");
    EXPECT_TRUE(host_.Modified);
}

TEST_F(CueNotesTest, EscapeMovesToTheNextWindow)
{
    notes_->ShowCue(0);
    Type(QStringLiteral("x"));
    QTest::keyClick(notes_->Notes(), Qt::Key_Escape);
    EXPECT_EQ(host_.Mdi->activeSubWindow(), cues_);
    EXPECT_EQ(notes_->Notes()->toPlainText().right(1), "x"); // Escape itself is not typed
}

// Deleting the shown cue moves the window to the cue that takes its place (the
// one before it at the end of the list); what is typed then goes to that cue.
TEST_F(CueNotesTest, ADeletedCueGivesWayToTheCueThatTakesItsPlace)
{
    notes_->ShowCue(4);
    const std::string next = Cue(5).Notes;
    const std::string number = CueNumberText(Cue(5).Timing.Number);
    Type(QStringLiteral("gone"));
    host_.TheUser.Answers = {Answer::Yes};
    ASSERT_TRUE(CueDelete(*host_.Context, 4));
    EXPECT_EQ(notes_->ShownCueIndex(), 4);
    EXPECT_TRUE(notes_->windowTitle().startsWith(QString::fromStdString("Cue Notes - " + number)))
        << notes_->windowTitle().toStdString();
    EXPECT_EQ(notes_->Notes()->toPlainText(), TCueNotesForm::NotesToText(next));
    EXPECT_EQ(Cue(4).Notes, next); // the deleted cue's typing went with it

    notes_->Notes()->moveCursor(QTextCursor::End);
    Type(QStringLiteral(" and more"));
    notes_->StoreNotes();
    EXPECT_EQ(Cue(4).Notes, next + " and more");

    const int last = host_.TheShow.Snapshots.Count() - 1;
    notes_->ShowCue(last);
    host_.TheUser.Answers = {Answer::Yes};
    ASSERT_TRUE(CueDelete(*host_.Context, last));
    EXPECT_EQ(notes_->ShownCueIndex(), last - 1);
}

// Every change of the shown cue shows at once, also for a cue that is not the current one.
TEST_F(CueNotesTest, TheWindowFollowsEveryChangeOfItsCue)
{
    notes_->ShowCue(3);
    CueRename(*host_.Context, nullptr, 3, "Storm");
    EXPECT_TRUE(notes_->windowTitle().endsWith(" Storm")) << notes_->windowTitle().toStdString();
    CueSetColours(*host_.Context, 3, 0xFFFFFF, 0x800000);
    EXPECT_EQ(notes_->Notes()->palette().color(QPalette::Base), QColor(0, 0, 128));
    Cue(3).Timing.Number = 777;
    host_.TheViews.RepaintColumnAll(0);
    EXPECT_EQ(notes_->windowTitle(), QString::fromStdString("Cue Notes - " + CueNumberText(777) + " Storm"));
    // A cue inserted above moves it down; the window stays with it.
    CueInsert(*host_.Context, 0);
    EXPECT_EQ(notes_->ShownCueIndex(), 4);
}

TEST_F(CueNotesTest, FiringAndRecolouringTheCurrentCueFollowInTheWindow)
{
    CueFire(*host_.Context, 7, false);
    EXPECT_EQ(notes_->ShownCueIndex(), 7);
    CueSetColours(*host_.Context, 7, 0xFFFFFF, 0x800000); // white on navy
    EXPECT_EQ(notes_->Notes()->palette().color(QPalette::Base), QColor(0, 0, 128));
    EXPECT_EQ(notes_->Notes()->palette().color(QPalette::Text), QColor(255, 255, 255));
}

TEST_F(CueNotesTest, ClickingANotesCellShowsThatCue)
{
    cues_->CueGrid()->SetCurrentCell(4, 10);
    EXPECT_EQ(notes_->ShownCueIndex(), 9);
}

TEST(CueNotesText, LineBreaksBetweenStoreAndTextField)
{
    EXPECT_EQ(TCueNotesForm::NotesToText("a\r\nb\rc\nd"), "a\nb\nc\nd");
    EXPECT_EQ(TCueNotesForm::TextToNotes(QStringLiteral("a\nb")), "a\r\nb");
    EXPECT_EQ(TCueNotesForm::TextToNotes(QString()), "");
}

} // namespace
} // namespace k7::test
