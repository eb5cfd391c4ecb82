// The cue list window on real windows: typed crossfades and step durations in
// both timecode forms with their messages, the scope dots, the cue's own
// colours, the context menu's checks and switches, the notes and scope
// columns, the scroll position kept in the cue list, and the step bar.
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <set>

#include "edit/CueEdits.h"
#include "grids/GridTyping.h"
#include "support/EditorWindowsHost.h"

namespace k7::test {
namespace {

class CueGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.TheShow.FramesPerSecond = 30;
        host_.TheShow.TimecodeDecimal = false;
        cues_ = host_.OpenCueList();
        grid_ = cues_->CueGrid();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_.Window));
    }
    CueRecord& Cue(int row) { return *GetCue(host_.TheShow, row - 1); }
    QString Cell(int column, int row) const { return grid_->Model()->CellText(column, row); }
    void TypeInto(int column, int row, const QString& text) { test::TypeInto(*grid_, column, row, text); }
    QAction* MenuItem(const char* text) const
    {
        for (QAction* a : cues_->CueMenu()->actions())
            if (a->text() == QString::fromLatin1(text)) return a;
        return nullptr;
    }
    // The grid's cells as drawn now.
    QImage Shot() const { return grid_->viewport()->grab().toImage(); }
    QRect CellRect(int column, int row) const { return grid_->visualRect(grid_->Model()->index(row - 1, column - 1)); }

    EditorWindowsHost host_;
    TCueGridForm* cues_ = nullptr;
    tCueGrid* grid_ = nullptr;
};

TEST_F(CueGridTest, TypedCrossfadesAndStepDurationsInBothForms)
{
    struct Case {
        int Column;
        const char* Text;
        bool Decimal;
        int Stored; // crossfade in frames, step duration in quarter-frames
        const char* Shown;
    };
    const Case cases[] = {
        {2, "00:00:02:15", false, 75, "02:15"},
        // However long the text, its seconds and frames are read whole.
        {2, "2 : 15", false, 75, "02:15"},
        {2, "00 : 00 : 02 : 15", false, 75, "02:15"},
        {2, "0:00:00:00:02:15", false, 75, "02:15"},
        {2, "0:02 . 50", true, 75, "02.50"},
        {2, "15", false, 15, "00:15"},
        {2, "59:29", false, 59 * 30 + 29, "59:29"}, // the longest crossfade
        {2, "59.99", true, 59 * 30 + 29, "59.97"},
        {2, "02.50", true, 75, "02.50"},
        {2, "1.5", true, 31, "01.03"}, // 1 s and 5 hundredths; frames shown as hundredths
        {2, "", false, 0, ""},
        {3, "5", false, Frames(5), "00:00:00:05"},
        {3, "1:00:00:00", false, Frames(3600 * 30), "01:00:00:00"},
        {3, "5", true, Frames(150), "00:00:05.00"}, // a lone number is seconds in the decimal form
        {3, "00:00:01.50", true, Frames(45), "00:00:01.50"},
    };
    for (const Case& c : cases) {
        host_.TheShow.TimecodeDecimal = c.Decimal;
        Cue(3).Crossfade = 9;
        Cue(3).Timing.StepDuration = Frames(9);
        Cue(3).Timing.UseStepTime = 1;
        TypeInto(c.Column, 3, QString::fromLatin1(c.Text));
        EXPECT_EQ(c.Column == 2 ? int(Cue(3).Crossfade) : Cue(3).Timing.StepDuration, c.Stored) << c.Text;
        EXPECT_EQ(Cell(c.Column, 3), c.Shown) << c.Text;
    }
    EXPECT_TRUE(host_.TheUser.Messages.empty());
}

TEST_F(CueGridTest, InvalidTimesKeepTheOldValueWithTheirMessage)
{
    host_.Link.MirroringOn = true;
    Cue(4).Crossfade = 45;
    Cue(4).Timing.StepDuration = Frames(30);
    grid_->RefreshRow(4);
    struct Case {
        int Column;
        const char* Text;
        bool Decimal;
        const char* Message;
        const char* Shown;
    };
    // A crossfade is below one minute: a minute or more, or a frame count of a
    // whole second, is refused rather than stored as some other time.
    const Case cases[] = {
        {2, "soon", false, "Invalid crossfade time entered", "01:15"},
        {2, "99:99", false, "Invalid crossfade time entered", "01:15"},
        {2, "60:00", false, "Invalid crossfade time entered", "01:15"},
        {2, "10:30", false, "Invalid crossfade time entered", "01:15"},
        {2, "1:300", false, "Invalid crossfade time entered", "01:15"},
        {2, "1:2:3", false, "Invalid crossfade time entered", "01:15"},
        {2, "1:02:15", false, "Invalid crossfade time entered", "01:15"}, // a minute and 2 s, not 2 s
        {2, "12:34:56:07", false, "Invalid crossfade time entered", "01:15"},
        {2, "75", true, "Invalid crossfade time entered", "01.50"},
        {2, "1.100", true, "Invalid crossfade time entered", "01.50"},
        {3, "soon", false, "Invalid step duration entered", "00:00:01:00"},
    };
    for (const Case& c : cases) {
        host_.TheUser.Messages.clear();
        host_.TheShow.TimecodeDecimal = c.Decimal;
        TypeInto(c.Column, 4, QString::fromLatin1(c.Text));
        EXPECT_EQ(host_.TheUser.Messages, std::vector<std::string>{c.Message}) << c.Text;
        EXPECT_EQ(Cell(c.Column, 4), c.Shown) << c.Text;
    }
    EXPECT_EQ(Cue(4).Crossfade, 45);
    EXPECT_EQ(Cue(4).Timing.StepDuration, Frames(30));
    EXPECT_TRUE(host_.Link.Sent.empty());
    EXPECT_FALSE(host_.Modified);
}

// The name editor renames at every keystroke; Escape brings back the name the
// cell had when editing began, through the rename a mirrored console follows.
TEST_F(CueGridTest, EscapeInTheNameEditorRestoresTheName)
{
    host_.Link.MirroringOn = true;
    Cue(3).Name = "Overture";
    grid_->RefreshRow(3);
    grid_->SetCurrentCell(1, 3);
    grid_->OpenEditor();
    QLineEdit* editor = grid_->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, "Storm");
    EXPECT_EQ(Cue(3).Name, "Storm");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(Cue(3).Name, "Overture");
    EXPECT_FALSE(grid_->EditorOpen());
    EXPECT_EQ(Cell(1, 3), "Overture");
    ASSERT_FALSE(host_.Link.Sent.empty());
    EXPECT_EQ(host_.Link.Sent.back().Text, "Overture");

    // Typing on the cell starts the editor with that key; Escape still restores.
    grid_->setFocus();
    QTest::keyClicks(grid_, "Q");
    EXPECT_EQ(Cue(3).Name, "Q");
    ASSERT_NE(grid_->ActiveEditor(), nullptr);
    QTest::keyClick(grid_->ActiveEditor(), Qt::Key_Escape);
    EXPECT_EQ(Cue(3).Name, "Overture");

    // Escape without a change sends nothing more.
    const size_t sent = host_.Link.Sent.size();
    grid_->OpenEditor();
    ASSERT_NE(grid_->ActiveEditor(), nullptr);
    QTest::keyClick(grid_->ActiveEditor(), Qt::Key_Escape);
    EXPECT_EQ(host_.Link.Sent.size(), sent);
    EXPECT_EQ(Cue(3).Name, "Overture");
}

TEST_F(CueGridTest, TimeEditsMarkTheSessionOnlyWhenTheyChangeIt)
{
    host_.Link.MirroringOn = true;
    Cue(2).Crossfade = 75;
    grid_->RefreshRow(2);
    TypeInto(2, 2, QStringLiteral("02:15")); // the value it has
    EXPECT_FALSE(host_.Modified);
    TypeInto(2, 2, QStringLiteral("03:00"));
    EXPECT_TRUE(host_.Modified);
    host_.Modified = false;
    TypeInto(3, 2, QStringLiteral("10"));
    EXPECT_TRUE(host_.Modified);
    // Every accepted entry is told to mirrored consoles, as the console would be told by its own grid.
    EXPECT_EQ(host_.Link.Sent, (std::vector<SentMessage>{{SentMessage::Kind::CueValue, 253, 180, 1, 75, {}},
                                                         {SentMessage::Kind::CueValue, 253, 180, 1, 90, {}},
                                                         {SentMessage::Kind::CueValue, 253, 171, 1, Frames(10), {}}}));
}

TEST_F(CueGridTest, ScopeDotsLightForWhatTheCueRecalls)
{
    using Lit = std::array<bool, ScopeDotCount>;
    // ctrlrs, routes, FX, CGs, banks, relays, midi, xfade, step, play, locate
    struct Case {
        const char* What;
        std::function<void(CueRecord&)> Set;
        Lit Expected;
    };
    const Case cases[] = {
        {"nothing", [](CueRecord&) {}, {}},
        {"relays only", [](CueRecord& c) { c.Flags = 0x0800; }, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"crossfade and Play From",
         [](CueRecord& c) {
             c.Crossfade = 10;
             c.Timing.MachineControl = McPlayFrom;
         },
         {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0}},
        {"Play To and Locate To",
         [](CueRecord& c) { c.Timing.MachineControl = McPlayTo | McLocateTo; },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {"routes, FX, CGs, banks, midi",
         [](CueRecord& c) { c.Flags = 0x4000 | 0x2000 | 0x0020 | 0x1000 | 0x0400; },
         {0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0}},
        {"step time", [](CueRecord& c) { c.Timing.UseStepTime = 1; }, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"controller parameters", [](CueRecord& c) { c.SetScopeItem(3, 7, true); }, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"section 10 is not a controller", [](CueRecord& c) { c.SetScopeItem(10, 7, true); }, {}},
    };
    for (const Case& c : cases) {
        CueRecord cue;
        c.Set(cue);
        EXPECT_EQ(ScopeDotsLit(cue), c.Expected) << c.What;
    }

    // As drawn: the relay dot of a relay-only cue in red, its crossfade dot unlit.
    CueRecord& cue = Cue(6);
    cue.Scope.fill(0);
    cue.Flags = 0x0800;
    cue.Crossfade = 0;
    cue.Timing.UseStepTime = 0;
    cue.Timing.MachineControl = 0;
    grid_->SetCurrentCell(1, 2);
    grid_->RefreshRow(6);
    const QRect rect = CellRect(5, 6);
    const int top = rect.top() + std::max(0, (rect.height() - 12) / 2);
    auto dotCentre = [&](int d) { return QPoint(rect.left() + 9 * d + 3, top + 3); };
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixelColor(dotCentre(5)), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(dotCentre(7)), grid_->palette().color(QPalette::Base));
}

TEST_F(CueGridTest, NameAndNotesAreDrawnInTheCuesOwnColours)
{
    // White on maroon (as cue 4.50 of the demo show) and white on the default background.
    CueRecord& maroon = Cue(5);
    maroon.Timing.TextColour = 0xFFFFFF;
    maroon.Timing.BackColour = 0x000080;
    maroon.Notes = "Stand by sound 4\r\nWatch the MD";
    CueRecord& plain = Cue(7);
    plain.Timing.TextColour = 0xFFFFFF;
    plain.Timing.BackColour = DefaultBackColour;
    plain.Notes = "Stand by";
    host_.TheShow.Snapshots.CurrentCue = 0;
    grid_->SetCurrentCell(2, 2);
    grid_->RefreshRow(0);

    EXPECT_EQ(grid_->Model()->CellBackColour(1, 5), QColor(128, 0, 0));
    EXPECT_EQ(grid_->Model()->CellBackColour(4, 5), QColor(128, 0, 0));
    EXPECT_FALSE(grid_->Model()->CellBackColour(2, 5).isValid());
    EXPECT_FALSE(grid_->Model()->CellBackColour(1, 7).isValid());

    auto colours = [&](int column, int row) {
        std::set<QRgb> seen;
        const QImage shot = Shot();
        const QRect r = CellRect(column, row).adjusted(2, 2, -2, -2);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) seen.insert(shot.pixel(x, y) & 0xFFFFFF);
        return seen;
    };
    for (int column : {1, 4}) {
        const auto seen = colours(column, 5);
        EXPECT_TRUE(seen.count(0x800000)) << column; // the maroon background
        EXPECT_TRUE(seen.count(0xFFFFFF)) << column; // and white text on it
    }
    // White text on a white cell would vanish: it is drawn dark.
    const auto seen = colours(1, 7);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](QRgb c) { return qGray(c) < 64; }));
    EXPECT_EQ(Cell(4, 5), "Stand by sound 4");

    struct Case {
        QColor Text, Background, Drawn;
    };
    const Case cases[] = {
        {Qt::white, QColor(128, 0, 0), Qt::white},
        {Qt::white, Qt::white, Qt::black},
        {QColor(250, 250, 250), Qt::white, Qt::black},
        {Qt::red, Qt::red, Qt::black},
        {QColor(0, 0, 255), Qt::red, Qt::black}, // a control-group title on the current cue's row
        {QColor(0, 128, 0), Qt::red, Qt::black},
        {QColor(0, 0, 255), QColor(0, 0, 128), Qt::white},
        {QColor(0, 128, 0), Qt::white, QColor(0, 128, 0)},
        {Qt::black, Qt::black, Qt::white},
        {Qt::black, Qt::white, Qt::black},
        {QColor(192, 192, 192), Qt::white, QColor(192, 192, 192)}, // unused times
    };
    for (const Case& c : cases) EXPECT_EQ(ReadableOn(c.Text, c.Background), c.Drawn) << c.Text.name().toStdString();
}

TEST_F(CueGridTest, ContextMenuChecksAndSwitchesTheCurrentCue)
{
    host_.Link.MirroringOn = true;
    QAction* stepTime = MenuItem("Use &Step Time");
    QAction* relative = MenuItem("&Relative Cue");
    ASSERT_TRUE(stepTime && relative);
    Cue(3).Timing.UseStepTime = 1;
    Cue(3).Header.Kind = KindAbsolute;
    Cue(4).Timing.UseStepTime = 0;
    Cue(4).Timing.StepDuration = Frames(20);
    grid_->SetCurrentCell(2, 3);
    emit cues_->CueMenu()->aboutToShow();
    EXPECT_TRUE(stepTime->isChecked());
    EXPECT_FALSE(relative->isChecked());

    grid_->SetCurrentCell(2, 4);
    emit cues_->CueMenu()->aboutToShow();
    EXPECT_FALSE(stepTime->isChecked());
    EXPECT_EQ(grid_->Model()->CellTextColour(3, 4), QColor(192, 192, 192)); // a step that is not used
    stepTime->trigger();
    EXPECT_EQ(Cue(4).Timing.UseStepTime, 1);
    EXPECT_EQ(grid_->Model()->CellTextColour(3, 4), QColor(Qt::black));
    EXPECT_TRUE(host_.Modified);
    EXPECT_EQ(host_.Link.Sent.back(), (SentMessage{SentMessage::Kind::CueValue, 253, 170, 3, 255, {}}));
    stepTime->trigger();
    EXPECT_EQ(Cue(4).Timing.UseStepTime, 0);
    EXPECT_EQ(host_.Link.Sent.back().Value, 0);

    Cue(4).Header.Kind = KindAbsolute;
    relative->trigger();
    EXPECT_TRUE(Cue(4).Relative());
    EXPECT_TRUE(grid_->Model()->RowIsRelative(4));
    emit cues_->CueMenu()->aboutToShow();
    EXPECT_TRUE(relative->isChecked());
}

TEST_F(CueGridTest, NotesCellOpensTheNotesWindowAndScopeCellsCannotBeSelected)
{
    Cue(9).Notes = "Follow spot";
    grid_->SetCurrentCell(2, 3);
    const QRect scope = CellRect(5, 8);
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, scope.center());
    EXPECT_EQ(grid_->Row(), 3);
    EXPECT_EQ(grid_->Col(), 2);
    grid_->SetCurrentCell(5, 3); // asked for in code, the row's first cell that can be current is taken
    EXPECT_EQ(grid_->Col(), 1);

    ASSERT_EQ(host_.OpenEditor(EditorId::CueNotes), nullptr);
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, CellRect(4, 9).center());
    auto* notes = static_cast<TCueNotesForm*>(host_.OpenEditor(EditorId::CueNotes));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->ShownCueIndex(), 8);
    EXPECT_EQ(notes->Notes()->toPlainText(), "Follow spot");

    // Following another grid with the notes column current does not open a closed notes window.
    notes->close();
    TMachineControlGridForm* machine = host_.OpenMachineControl();
    machine->MachineGrid()->SetCurrentCell(1, 12);
    EXPECT_EQ(grid_->Row(), 12);
    EXPECT_EQ(grid_->Col(), 4);
    EXPECT_EQ(host_.OpenEditor(EditorId::CueNotes), nullptr);
    // The arrow key does not step into the scope column either.
    QTest::keyClick(grid_, Qt::Key_Right);
    EXPECT_EQ(grid_->Col(), 4);
    EXPECT_EQ(grid_->Row(), 12);
}

TEST_F(CueGridTest, ScrollingKeepsTheTopCueForTheNextOpening)
{
    cues_->resize(500, 260);
    grid_->SetTopRow(12);
    EXPECT_EQ(host_.TheShow.Snapshots.TopCue, 11);
    cues_->close();
    TCueGridForm* again = host_.OpenCueList();
    EXPECT_EQ(again->CueGrid()->TopRow(), 12);
}

TEST_F(CueGridTest, StepBarShrinksWhileTheStepRunsAndGoesWhenTheNextCueFires)
{
    host_.Colour = 0x00FF00; // lime current-cue rows, so that only the bar is red
    for (int row : {5, 6}) {
        Cue(row).Timing.UseStepTime = 1;
        Cue(row).Timing.StepDuration = Frames(10); // ten ticks
        Cue(row).Timing.TextColour = 0;
        Cue(row).Timing.BackColour = DefaultBackColour;
    }
    grid_->SetCurrentCell(2, 2);
    CueFire(*host_.Context, 4, false);
    const QRect name = CellRect(1, 5);
    // Red pixels along the top bar of the name cell.
    auto barLength = [&](int row) {
        const QImage shot = Shot();
        const QRect r = CellRect(1, row);
        int n = 0;
        for (int x = r.left(); x <= r.right(); ++x) n += shot.pixelColor(x, r.top() + 1) == QColor(255, 0, 0) ? 1 : 0;
        return n;
    };
    const int full = barLength(5);
    EXPECT_GE(full, name.width() - 4);
    host_.Ticks(5);
    const int half = barLength(5);
    EXPECT_NEAR(half, full / 2, 3);
    host_.Ticks(5); // the step runs out: the next cue fires and its own step starts
    EXPECT_EQ(host_.TheShow.Snapshots.CurrentCue, 5);
    EXPECT_EQ(barLength(5), 0);
    EXPECT_GE(barLength(6), name.width() - 4);
}

} // namespace
} // namespace k7::test
