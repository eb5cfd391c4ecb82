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
        cues = host.OpenCueList();
        notes = host.OpenNotes();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
        host.mdi->setActiveSubWindow(notes);
    }
    CueRecord& Cue(int i) { return *GetCue(host.show, i); }
    void Type(const QString& text)
    {
        notes->Notes()->setFocus();
        QTest::keyClicks(notes->Notes(), text);
    }
    std::vector<SentMessage> NotesMessages() const
    {
        std::vector<SentMessage> out;
        for (const SentMessage& m : host.link.sent)
            if (m.param == ParamCueNotes) out.push_back(m);
        return out;
    }

    EditorWindowsHost host;
    TCueGridForm* cues = nullptr;
    TCueNotesForm* notes = nullptr;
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
    notes->ShowCue(2);
    EXPECT_EQ(notes->windowTitle(), "Cue Notes - 2.50R Overture");
    EXPECT_EQ(notes->Notes()->toPlainText(), "House lights out\nTabs in");
    EXPECT_EQ(notes->Notes()->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(notes->Notes()->palette().color(QPalette::Base), QColor(0, 255, 255));

    // An absolute cue without a name, and the window's default colours.
    CueRecord& plain = Cue(3);
    plain.Timing.Number = 1000;
    plain.Header.Kind = KindAbsolute;
    plain.Name.clear();
    plain.Notes.clear();
    plain.Timing.BackColour = DefaultBackColour;
    notes->ShowCue(3);
    EXPECT_EQ(notes->windowTitle(), "Cue Notes - 10.00");
    EXPECT_TRUE(notes->Notes()->toPlainText().isEmpty());
    EXPECT_EQ(notes->Notes()->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));

    // Showing cues is no change: nothing is stored or sent.
    EXPECT_FALSE(host.modified);
    EXPECT_TRUE(host.link.sent.empty());
    EXPECT_EQ(Cue(2).Notes, "House lights out\r\nTabs in");
}

TEST_F(CueNotesTest, SelectingAnotherCueStoresTheNotesFirst)
{
    host.link.mirroring = true;
    cues->CueGrid()->SetCurrentCell(1, 2);
    ASSERT_EQ(notes->ShownCueIndex(), 1);
    Type(QStringLiteral("Fog on"));
    QTest::keyClick(notes->Notes(), Qt::Key_Return);
    Type(QStringLiteral("cue the band"));
    // Typing is not storing: no message per keystroke.
    EXPECT_TRUE(NotesMessages().empty());
    EXPECT_NE(Cue(1).Notes, "Fog on\r\ncue the band");

    Cue(5).Notes = "Blackout";
    cues->CueGrid()->SetCurrentCell(1, 6);
    EXPECT_EQ(Cue(1).Notes, "Fog on\r\ncue the band");
    EXPECT_EQ(cues->CueGrid()->Model()->CellText(4, 2), "Fog on"); // the first line only
    EXPECT_TRUE(host.modified);
    EXPECT_EQ(NotesMessages(), (std::vector<SentMessage>{
                                   {SentMessage::Kind::CueText, 253, ParamCueNotes, 1, 0, "Fog on\r\ncue the band"}}));
    // The window now shows the new cue.
    EXPECT_EQ(notes->ShownCueIndex(), 5);
    EXPECT_EQ(notes->Notes()->toPlainText(), "Blackout");
    // Moving on again without typing stores nothing more.
    cues->CueGrid()->SetCurrentCell(1, 8);
    EXPECT_EQ(NotesMessages().size(), 1u);
    EXPECT_EQ(Cue(5).Notes, "Blackout");
}

TEST_F(CueNotesTest, EveryStoreTriggerWritesTheTypedNotesOnce)
{
    struct Trigger {
        const char* what;
        std::function<void(EditorWindowsHost&, TCueGridForm*, TCueNotesForm*)> act;
    };
    const Trigger triggers[] = {
        {"another window activated",
         [](EditorWindowsHost& h, TCueGridForm* c, TCueNotesForm*) { h.mdi->setActiveSubWindow(c); }},
        {"escape",
         [](EditorWindowsHost&, TCueGridForm*, TCueNotesForm* n) { QTest::keyClick(n->Notes(), Qt::Key_Escape); }},
        {"window closed", [](EditorWindowsHost&, TCueGridForm*, TCueNotesForm* n) { n->close(); }},
        {"cue fired", [](EditorWindowsHost& h, TCueGridForm*, TCueNotesForm*) { CueFire(*h.edit, 6, true); }},
        {"click in another window",
         [](EditorWindowsHost&, TCueGridForm* c, TCueNotesForm*) {
             QTest::mousePress(c->CueGrid()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
         }},
        {"tool button pressed", // takes neither the focus nor the activation
         [](EditorWindowsHost& h, TCueGridForm*, TCueNotesForm*) {
             QToolBar* bar = h.window.addToolBar(QStringLiteral("Tools"));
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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
        h.mdi->setActiveSubWindow(n);
        h.link.mirroring = true;
        n->ShowCue(3);
        n->Notes()->setFocus();
        QTest::keyClicks(n->Notes(), QStringLiteral("Stand by"));
        t.act(h, c, n);
        EXPECT_EQ(GetCue(h.show, 3)->Notes.substr(0, 8), "Stand by") << t.what;
        EXPECT_TRUE(h.modified) << t.what;
        int sent = 0;
        for (const SentMessage& m : h.link.sent) sent += m.param == ParamCueNotes ? 1 : 0;
        EXPECT_EQ(sent, 1) << t.what;
    }
}

// Watches what the main window's own close handling would find in the cue.
class CloseProbe : public QObject {
public:
    explicit CloseProbe(const CueRecord* cue) : cue_(cue) {}
    std::string notesAtClose;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close) notesAtClose = cue_->Notes;
        return false;
    }

private:
    const CueRecord* cue_;
};

TEST_F(CueNotesTest, MainWindowClosingFindsTheNotesStored)
{
    notes->ShowCue(3);
    Type(QStringLiteral("Last words"));
    CloseProbe probe(&Cue(3));
    host.window.installEventFilter(&probe);
    host.window.close();
    EXPECT_EQ(probe.notesAtClose.substr(0, 10), "Last words");
    EXPECT_TRUE(host.modified);
}

TEST_F(CueNotesTest, EscapeMovesToTheNextWindow)
{
    notes->ShowCue(0);
    Type(QStringLiteral("x"));
    QTest::keyClick(notes->Notes(), Qt::Key_Escape);
    EXPECT_EQ(host.mdi->activeSubWindow(), cues);
    EXPECT_EQ(notes->Notes()->toPlainText().right(1), "x"); // Escape itself is not typed
}

TEST_F(CueNotesTest, DeletedCueIsNotWrittenTo)
{
    notes->ShowCue(4);
    const std::string next = Cue(5).Notes;
    Type(QStringLiteral("gone"));
    host.user.answers = {Answer::Yes};
    ASSERT_TRUE(CueDelete(*host.edit, 4));
    host.modified = false;
    notes->StoreNotes();
    EXPECT_EQ(notes->ShownCueIndex(), -1);
    EXPECT_EQ(Cue(4).Notes, next); // the cue that took its place is untouched
    EXPECT_FALSE(host.modified);
}

TEST_F(CueNotesTest, FiringAndRecolouringTheCurrentCueFollowInTheWindow)
{
    CueFire(*host.edit, 7, false);
    EXPECT_EQ(notes->ShownCueIndex(), 7);
    CueSetColours(*host.edit, 7, 0xFFFFFF, 0x800000); // white on navy
    EXPECT_EQ(notes->Notes()->palette().color(QPalette::Base), QColor(0, 0, 128));
    EXPECT_EQ(notes->Notes()->palette().color(QPalette::Text), QColor(255, 255, 255));
}

TEST_F(CueNotesTest, ClickingANotesCellShowsThatCue)
{
    cues->CueGrid()->SetCurrentCell(4, 10);
    EXPECT_EQ(notes->ShownCueIndex(), 9);
}

TEST(CueNotesText, LineBreaksBetweenStoreAndTextField)
{
    EXPECT_EQ(TCueNotesForm::NotesToText("a\r\nb\rc\nd"), "a\nb\nc\nd");
    EXPECT_EQ(TCueNotesForm::TextToNotes(QStringLiteral("a\nb")), "a\r\nb");
    EXPECT_EQ(TCueNotesForm::TextToNotes(QString()), "");
}

} // namespace
} // namespace k7::test
