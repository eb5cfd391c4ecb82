// The grid framework on real windows: following between cue-row grids, rebuilds
// that keep their place, the Shift rule for moving rows, shared row heights and
// equal column widths, right-click rules, keys, in-place editing, the
// persistence of column widths, click-to-step and the cue-coloured name column.
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <tuple>

#include "grids/CGTitleGrid.h"
#include "grids/GridTestHost.h"
#include "grids/MIDIlistGrid.h"
#include "grids/MIDIprogramGrid.h"
#include "grids/MachineControlGrid.h"
#include "grids/RelayGrid.h"

namespace k7::test {
namespace {

// A cue-row window whose crossfade column steps by clicks and records the steps.
class SteppingGrid : public CueRowGrid {
public:
    // Builds the grid on a cue-list model given the cue list's full column count, so its rows and
    // columns match the cue list, and turns step repeat on; the held-step test relies on this grid
    // having a repeat timer while the cue list itself has none.
    explicit SteppingGrid(EditorHost& host) : CueRowGrid(new CueGridModel(host), host)
    {
        Model()->SetColumnCount(CueGridColumnCount);
        SetStepRepeat(true);
    }
    // Only the crossfade column steps; in the tests' 1-based grid columns that is column 2, while
    // column 3 keeps the grid's ordinary editing and double click.
    bool IsStepColumn(int column) const override { return column == CrossfadeColumn; }
    // Records each step as (column, row, up) instead of changing a cue, so tests can compare the
    // whole list; a left press gives up true, a right press up false.
    void Step(int column, int row, bool up) override { Steps.emplace_back(column, row, up); }
    std::vector<std::tuple<int, int, bool>> Steps;
};

// A second cue-row window, so that following can be seen between two grids.
template <class CueRows = tCueGrid>
class SecondForm : public tGridForm {
public:
    // Registers the form under the machine control editor's id, so the host can treat it as one of
    // its open editors, and installs a grid of the chosen cue-row type.
    explicit SecondForm(EditorHost& host)
        : tGridForm(host, EditorId::MachineControlGrid, nullptr), grid_(new CueRows(host))
    {
        InstallGrid(grid_, true, false);
    }
    // Grid() hands out the base grid type that the framework works with, while Rows() keeps the
    // concrete type so tests can reach members such as Steps.
    tCTGrid* Grid() const override { return grid_; }
    CueRows* Rows() const { return grid_; }

private:
    CueRows* grid_;
};
using SecondCueForm = SecondForm<>;

class GridTest : public ::testing::Test {
protected:
    // Every test starts from an open, exposed cue list whose grid is kept in grid_.
    void SetUp() override
    {
        cues_ = host_.OpenCueList();
        grid_ = cues_->CueGrid();
        VerifyNoFail();
    }
    // Waits until the main window is on screen, since the mouse and key events the tests send need
    // a visible widget; an ASSERT failure here ends only this helper.
    void VerifyNoFail() { ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_.Window)); }

    // Opens a second cue-row window, records it in the host's machine control slot so the host
    // counts it as open, and adds it to the MDI area before showing it.
    template <class Form = SecondCueForm>
    Form* OpenSecond()
    {
        auto* form = new Form(host_);
        host_.Open[static_cast<size_t>(EditorId::MachineControlGrid)] = form;
        host_.Mdi->addSubWindow(form);
        form->show();
        return form;
    }
    // Cue names in show order; tests compare copies taken before and after an action to see
    // whether cues moved or were renamed.
    std::vector<std::string> CueNames() const
    {
        std::vector<std::string> names;
        for (const auto& c : host_.TheShow.Snapshots.Cues) names.push_back(c->Name);
        return names;
    }
    // Grid rows are 1-based with row 0 as the heading, while header sections count cue rows from
    // 0; row 3 is section 2, its top plus half its height, at the header's middle width.
    QPoint RowCentre(QHeaderView* header, int row) const
    {
        return QPoint(header->width() / 2, header->sectionViewportPosition(row - 1) + header->sectionSize(row - 1) / 2);
    }

    GridTestHost host_;
    TCueGridForm* cues_ = nullptr;
    tCueGrid* grid_ = nullptr;
};

// One row per cue plus the heading row 0; CellText takes (column, row) with column 0 the cue
// number and column 1 the name, so (0, 1) and (1, 1) are the first cue's.
TEST_F(GridTest, ShowsOneRowPerCueWithNumbersAndNames)
{
    const int count = host_.TheShow.Snapshots.Count();
    ASSERT_GT(count, 10);
    EXPECT_EQ(grid_->RowCount(), count + 1);
    const CueRecord& first = *host_.TheShow.Snapshots.Cues[0];
    EXPECT_EQ(grid_->Model()->CellText(0, 1).toStdString(), CueNumberText(first.Timing.Number));
    EXPECT_EQ(grid_->Model()->CellText(1, 1).toStdString(), first.Name);
    EXPECT_EQ(grid_->Model()->HeadingText(3), "StepDuration");
    // A row beyond the cue list (a rebuild is pending) reads as no cue.
    EXPECT_EQ(grid_->Model()->CellText(0, count + 5), "0");
    EXPECT_EQ(grid_->Model()->CellText(1, count + 5), "");
}

TEST_F(GridTest, SelectingARowMovesTheOtherGridsWithoutEcho)
{
    // The current cell is set before the spies are attached, so they count only the move under
    // test.
    SecondCueForm* second = OpenSecond();
    tCTGrid* other = second->Grid();
    grid_->SetCurrentCell(1, 3);
    QSignalSpy firstMoves(grid_->selectionModel(), &QItemSelectionModel::currentChanged);
    QSignalSpy otherMoves(other->selectionModel(), &QItemSelectionModel::currentChanged);

    grid_->SetCurrentCell(2, 7);
    EXPECT_EQ(other->Row(), 7);
    EXPECT_EQ(firstMoves.count(), 1); // the other grid did not move this one back
    EXPECT_EQ(otherMoves.count(), 1);
    // The flag that keeps the other grid from echoing back must be cleared once the follow is
    // done, or later moves would not be followed.
    EXPECT_FALSE(other->FollowSuppress());

    // The other way round, and a selection in the same row moves nobody.
    other->SetCurrentCell(1, 9);
    EXPECT_EQ(grid_->Row(), 9);
    // A move within row 9 is no row change: the first grid stays at row 9 and keeps column 2 from
    // its earlier SetCurrentCell(2, 7).
    other->SetCurrentCell(3, 9);
    EXPECT_EQ(grid_->Row(), 9);
    EXPECT_EQ(grid_->Col(), 2);
}

TEST_F(GridTest, DeletingACueRebuildsEveryGridKeepingItsPlaceClamped)
{
    SecondCueForm* second = OpenSecond();
    tCTGrid* other = second->Grid();
    // RowCount includes the heading row, so RowCount - 1 is the last cue's row; the top row is set
    // a few rows above it so clamping can be seen.
    const int last = grid_->RowCount() - 1;
    grid_->SetCurrentCell(1, last);
    grid_->SetTopRow(last - 3);
    const int topBefore = grid_->TopRow();
    ASSERT_EQ(other->Row(), last);

    // The queued Yes answers the one confirmation question the delete asks.
    host_.TheUser.Answers = {Answer::Yes};
    QTest::keyClick(grid_, Qt::Key_Delete);
    ASSERT_EQ(host_.TheUser.Questions.size(), 1u);
    // With one cue gone both grids have one row fewer, and a current row past the end is clamped
    // to the new last cue row, last - 1.
    EXPECT_EQ(grid_->RowCount(), last);
    EXPECT_EQ(grid_->Row(), last - 1);
    EXPECT_EQ(other->RowCount(), last);
    EXPECT_EQ(other->Row(), last - 1);
    EXPECT_LE(grid_->TopRow(), topBefore);
    EXPECT_TRUE(host_.Modified);
}

TEST_F(GridTest, DeleteAndInsertKeysWorkOnCueRowsOnly)
{
    const int count = host_.TheShow.Snapshots.Count();
    // Row 1 is the first cue, which cannot be deleted: the count stays and the user gets a message
    // instead.
    grid_->SetCurrentCell(1, 1);
    QTest::keyClick(grid_, Qt::Key_Delete);
    EXPECT_EQ(host_.TheShow.Snapshots.Count(), count);
    ASSERT_FALSE(host_.TheUser.Messages.empty());
    EXPECT_EQ(host_.TheUser.Messages.back(), "The first cue cannot be deleted");

    // Insert on row 4 adds the new cue below it, moves to row 5, column 1, the name, and opens the
    // editor there for typing it.
    grid_->SetCurrentCell(2, 4);
    QTest::keyClick(grid_, Qt::Key_Insert);
    EXPECT_EQ(host_.TheShow.Snapshots.Count(), count + 1);
    EXPECT_EQ(grid_->Row(), 5);
    EXPECT_EQ(grid_->Col(), 1);
    EXPECT_TRUE(grid_->EditorOpen());

    // A delete that is not confirmed changes nothing.
    grid_->CloseEditor(false);
    host_.TheUser.Answers = {Answer::No};
    QTest::keyClick(grid_, Qt::Key_Delete);
    EXPECT_EQ(host_.TheShow.Snapshots.Count(), count + 1);
}

// A click on a cue number selects the row (so Delete asks about that cue); a
// drag without Shift only tells how rows are moved.
TEST_F(GridTest, ACueNumberClickSelectsTheRowAndADragWithoutShiftOnlyShowsTheMessage)
{
    const auto before = CueNames();
    QHeaderView* header = grid_->verticalHeader();
    grid_->SetCurrentCell(2, 1);
    // A plain click on the cue number of row 3 selects that row but keeps the current column, 2,
    // and shows no message.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(header, 3));
    EXPECT_EQ(grid_->Row(), 3);
    EXPECT_EQ(grid_->Col(), 2);
    EXPECT_TRUE(host_.TheUser.Messages.empty());

    // A plain press, move and release from row 4 to row 7 leaves the order alone: only the Shift
    // hint is shown and the current row stays at the pressed row 4.
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(header, 4));
    QTest::mouseMove(header->viewport(), RowCentre(header, 7));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(header, 7));
    EXPECT_EQ(host_.TheUser.Messages, std::vector<std::string>{"Hold down Shift to move cues"});
    EXPECT_EQ(grid_->Row(), 4);
    EXPECT_EQ(CueNames(), before);
}

TEST_F(GridTest, DraggingACueNumberWithShiftMovesTheCueInEveryGrid)
{
    SecondCueForm* second = OpenSecond();
    const auto before = CueNames();
    QHeaderView* header = grid_->verticalHeader();
    QWidget* vp = header->viewport();
    // Shift is held on the press and on every move and release, since a drag that loses it would
    // only show the hint message.
    QTest::mousePress(vp, Qt::LeftButton, Qt::ShiftModifier, RowCentre(header, 3));
    // Past the middle of row 6: the row is dropped there.
    const QPoint drop = RowCentre(header, 6) + QPoint(0, 3);
    for (const QPoint& at : {RowCentre(header, 4), RowCentre(header, 5), drop}) {
        // QTest::mouseMove carries no buttons or modifiers, so each move is built by hand with the
        // left button held and Shift down.
        QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ShiftModifier, drop);

    // Row 3 is cue index 2; dropped past the middle of row 6 it ends at index 5, so the expected
    // order removes index 2 and inserts it at 5, which shows as row 6 in both grids.
    auto expected = before;
    const std::string moved = expected[2];
    expected.erase(expected.begin() + 2);
    expected.insert(expected.begin() + 5, moved);
    EXPECT_EQ(CueNames(), expected);
    EXPECT_EQ(grid_->Model()->CellText(1, 6).toStdString(), moved);
    EXPECT_EQ(second->Grid()->Model()->CellText(1, 6).toStdString(), moved);
    // The move is done in the cues and the rebuild, not by the header reordering its sections, so
    // visual index 2 still is section 2.
    EXPECT_EQ(header->visualIndex(2), 2); // the header's own order stays plain
    EXPECT_TRUE(host_.Modified);
}

TEST_F(GridTest, ResizingARowWithCtrlGivesEveryRowThatHeightThroughTheCues)
{
    SecondCueForm* second = OpenSecond();
    QHeaderView* header = grid_->verticalHeader();
    QWidget* vp = header->viewport();
    // The bottom pixel of section 2 (row 3) is the edge that starts a row resize; it is dragged 12
    // pixels down with Ctrl held.
    const int edge = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
    const QPoint from(header->width() / 2, edge);
    const QPoint to(header->width() / 2, edge + 12);
    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, to);

    // With Ctrl the new height goes to every cue row and into each cue's Timing.RowHeight, so the
    // second grid shows it after a full refresh.
    const int height = grid_->RowHeight(3);
    ASSERT_GT(height, 18);
    for (int row = 1; row < grid_->RowCount(); ++row) ASSERT_EQ(grid_->RowHeight(row), height) << row;
    EXPECT_EQ(host_.TheShow.Snapshots.Cues[10]->Timing.RowHeight, height);
    second->Grid()->RefreshRow(0);
    EXPECT_EQ(second->Grid()->RowHeight(11), height);
}

TEST_F(GridTest, ResizingAnEqualWidthColumnWithShiftResizesOnlyItsSet)
{
    // Columns 2 and 3 form the equal-width set; column 4, the notes, stays outside it.
    grid_->EqualWidthColumns.set(2);
    grid_->EqualWidthColumns.set(3);
    QHeaderView* header = grid_->horizontalHeader();
    QWidget* vp = header->viewport();
    // Drags the right edge of a column's header section by the given pixels with the given
    // modifiers, sending the move by hand so it carries the button and modifiers.
    auto drag = [&](int column, int by, Qt::KeyboardModifiers mods) {
        const int edge = header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) - 1;
        const QPoint from(edge, header->height() / 2), to(edge + by, header->height() / 2);
        QTest::mousePress(vp, Qt::LeftButton, mods, from);
        QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, mods, to);
    };
    const int notes = grid_->ColWidth(4);
    // Shift on a column in the set gives every column of the set the new width and leaves columns
    // outside it, such as 4, unchanged.
    drag(2, 20, Qt::ShiftModifier);
    EXPECT_EQ(grid_->ColWidth(3), grid_->ColWidth(2));
    EXPECT_EQ(grid_->ColWidth(4), notes);

    const int three = grid_->ColWidth(3);
    // Without Shift only the dragged column changes; column 3 keeps the width it had.
    drag(2, 10, Qt::NoModifier);
    EXPECT_EQ(grid_->ColWidth(3), three);
    // A column outside the set passes nothing on.
    drag(4, 15, Qt::ShiftModifier);
    EXPECT_EQ(grid_->ColWidth(3), three);
}

TEST_F(GridTest, RightClickKeepsAMultiRowSelectionAndMovesOtherwise)
{
    grid_->SetCurrentCell(1, 3);
    // Selects model rows 2 to 4, which are grid rows 3 to 5, while the current row stays 3.
    grid_->selectionModel()->select(QItemSelection(grid_->Model()->index(2, 0), grid_->Model()->index(4, 0)),
                                    QItemSelectionModel::Select);
    ASSERT_EQ(grid_->SelectedRows(), std::make_pair(3, 5));
    // Right-presses the centre of a cell, then hides the cue menu the press brings up so the next
    // press goes to the grid.
    auto rightClick = [&](int column, int row) {
        const QRect cell = grid_->visualRect(grid_->Model()->index(row - 1, column - 1));
        QTest::mousePress(grid_->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
        cues_->CueMenu()->hide();
    };
    // A right click inside a multi-row selection keeps both the selection and the current row, so
    // the menu acts on all three rows.
    rightClick(2, 4);
    EXPECT_EQ(grid_->SelectedRows(), std::make_pair(3, 5));
    EXPECT_EQ(grid_->Row(), 3);

    // Outside the selection the right click moves the current cell there and leaves a single-row
    // selection, rows 8 to 8.
    rightClick(2, 8);
    EXPECT_EQ(grid_->Row(), 8);
    EXPECT_EQ(grid_->Col(), 2);
    EXPECT_EQ(grid_->SelectedRows(), std::make_pair(8, 8));
}

TEST_F(GridTest, RenumberIsOfferedOnlyOverSeveralRows)
{
    QAction* renumber = nullptr;
    // The action is found by its menu text, the ampersand marking the shortcut letter, so this
    // test depends on that text.
    for (QAction* a : cues_->CueMenu()->actions())
        if (a->text().startsWith("Re&Number")) renumber = a;
    ASSERT_NE(renumber, nullptr);
    grid_->SetCurrentCell(1, 3);
    // Emitting aboutToShow runs the menu's enabling logic without opening the menu: one row leaves
    // RENumber off, three rows turn it on.
    emit cues_->CueMenu()->aboutToShow();
    EXPECT_FALSE(renumber->isEnabled());
    grid_->selectionModel()->select(QItemSelection(grid_->Model()->index(2, 0), grid_->Model()->index(4, 0)),
                                    QItemSelectionModel::Select);
    emit cues_->CueMenu()->aboutToShow();
    EXPECT_TRUE(renumber->isEnabled());
}

TEST_F(GridTest, TypingANameRenamesTheCueOnEveryKeystroke)
{
    SecondCueForm* second = OpenSecond();
    // Row 4 is cue index 3; the name column's editor is opened and its text replaced by typing.
    grid_->SetCurrentCell(1, 4);
    grid_->OpenEditor();
    QLineEdit* editor = grid_->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Ab");
    // Each keystroke is stored in the cue at once and shown in the other grid, with no Enter
    // needed.
    EXPECT_EQ(host_.TheShow.Snapshots.Cues[3]->Name, "Ab");
    EXPECT_EQ(second->Grid()->Model()->CellText(1, 4), "Ab");
    EXPECT_TRUE(host_.Modified);

    // Names are stored in the console's 8-bit text and shown back unchanged.
    editor->setText(QStringLiteral("Caf\u00e9 \u20ac"));
    // The accented text cannot be typed by the test keyboard, so the editor's textEdited signal is
    // emitted by hand, as a keystroke would.
    emit editor->textEdited(editor->text()); // as typing would: the test keyboard knows no accents
    // é fits the console's 8-bit text and is stored as the single byte 0xE9; € does not and is
    // stored as '?', which is also what the grid shows back.
    EXPECT_EQ(host_.TheShow.Snapshots.Cues[3]->Name, "Caf\xE9 ?");
    EXPECT_EQ(second->Grid()->Model()->CellText(1, 4), QStringLiteral("Caf\u00e9 ?"));
}

// Keys go where the keyboard is: the grid, or its in-place editor once open.
void TypeKeys(tCTGrid& grid, const QString& text)
{
    // The focus is checked for each character, because the first key may open the in-place editor,
    // which then takes the focus and must get the following keys.
    for (const QChar c : text) {
        QWidget* target = QApplication::focusWidget();
        // A focus outside the grid, or none, sends the key to the grid itself.
        if (!target || (target != &grid && !grid.isAncestorOf(target))) target = &grid;
        QTest::keyClick(target, c.toLatin1());
    }
}

// Typing on a selected name cell edits that cell: at once after a click on
// it (while the view would still wait for a double click), after Escape, and
// after the editor was closed with Enter. No key searches the rows by name.
TEST_F(GridTest, TypingOnTheSelectedCellEditsThatCellAndNoOther)
{
    // These names at rows 6 and 7 begin with letters typed below, so a search by name would move
    // the current row; staying at row 3 shows no search happens.
    host_.TheShow.Snapshots.Cues[5]->Name = "dancers";
    host_.TheShow.Snapshots.Cues[6]->Name = "ave";
    // A full refresh makes the grid show the names set directly in the cues.
    grid_->RefreshRow(0);
    const std::vector<std::string> before = CueNames();
    const QRect cell = grid_->visualRect(grid_->Model()->index(2, 0)); // name of cue row 3
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(grid_->Row(), 3);

    struct Case {
        const char* Before; // what happens between the typing
        const char* Typed;
    };
    // Each case types a whole new name on row 3, which replaces the old one: in the escape case
    // "zz" is dropped by Escape and "dx" then becomes the name.
    for (const Case& c : {Case{"click", "dave"}, Case{"escape", "dx"}, Case{"enter", "a"}}) {
        const std::string step = c.Before;
        if (step == "click") {
            // A second click on the selected cell, then typing within the double-click time.
            QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
        } else if (step == "escape") {
            // Typing opens the editor with "zz", and Escape closes it without storing, leaving the
            // name from the case before.
            TypeKeys(*grid_, "zz");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        TypeKeys(*grid_, c.Typed);
        ASSERT_NE(grid_->ActiveEditor(), nullptr) << step;
        // Return commits the typed name and must not move the current row away from row 3.
        QTest::keyClick(grid_->ActiveEditor(), Qt::Key_Return);
        EXPECT_EQ(grid_->Row(), 3) << step;
        std::vector<std::string> expected = before;
        expected[2] = c.Typed;
        EXPECT_EQ(CueNames(), expected) << step;
    }
}

TEST_F(GridTest, EnterCommitsACrossfadeAndEscapeDropsIt)
{
    // At 30 frames per second and without decimal timecode, "0:02:15" is 2 × 30 + 15 = 75 frames,
    // and the cell shows it back as "02:15".
    host_.TheShow.TimecodeDecimal = false;
    host_.TheShow.FramesPerSecond = 30;
    CueRecord& cue = *host_.TheShow.Snapshots.Cues[2];
    cue.Crossfade = 0;
    grid_->SetCurrentCell(2, 3);
    grid_->OpenEditor();
    QLineEdit* editor = grid_->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText("0:02:15");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(cue.Crossfade, 75);
    EXPECT_FALSE(grid_->EditorOpen());
    EXPECT_EQ(grid_->Model()->CellText(2, 3), "02:15");

    grid_->OpenEditor();
    editor = grid_->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    // Escape drops the typed "00:00:05:00", so the crossfade stays at 75 frames and the editor
    // closes.
    editor->setText("00:00:05:00");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(cue.Crossfade, 75);
    EXPECT_FALSE(grid_->EditorOpen());
}

TEST_F(GridTest, EditsBackToBackUseTheEditorThatIsOpen)
{
    // The closed editor waits for deletion until the event loop turns; the
    // second edit must neither take it for the open one nor commit through it.
    host_.TheShow.TimecodeDecimal = false;
    grid_->SetCurrentCell(2, 3);
    grid_->OpenEditor();
    // QPointer turns null if the closed editor is deleted, so the test can tell that the editor is
    // still alive while the next edits run.
    QPointer<QLineEdit> first = grid_->ActiveEditor();
    ASSERT_TRUE(first);
    first->setText("03:00");
    grid_->CloseEditor(true);
    EXPECT_EQ(grid_->ActiveEditor(), nullptr);
    EXPECT_FALSE(grid_->EditorOpen());
    ASSERT_TRUE(first); // not deleted yet

    // Each edit gets a new editor and commits through it: "04:00" on row 3 gives 120 frames and
    // "05:00" on row 4 gives 150, at the host's 30 frames per second; Cues[row - 1] is that row's
    // cue.
    for (const auto& [row, text, frames] : {std::tuple{3, "04:00", 120}, std::tuple{4, "05:00", 150}}) {
        grid_->SetCurrentCell(2, row);
        grid_->OpenEditor();
        QLineEdit* editor = grid_->ActiveEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_NE(editor, first.data());
        editor->setText(text);
        grid_->CloseEditor(true);
        EXPECT_EQ(host_.TheShow.Snapshots.Cues[size_t(row - 1)]->Crossfade, frames) << text;
    }
}

TEST_F(GridTest, CentreRowPutsTheRowInTheMiddleWithinTheList)
{
    const int visible = grid_->VisibleRowCount();
    ASSERT_GT(visible, 3);
    const int rows = grid_->RowCount();
    grid_->CentreRow(20);
    // The top row is row - visible / 2 + 1, clamped to 1..rows - visible; with 10 visible rows,
    // row 20 gives top row 16, and row 2 gives -2, clamped to 1.
    EXPECT_EQ(grid_->TopRow(), std::clamp(20 - visible / 2 + 1, 1, rows - visible));
    grid_->CentreRow(2);
    EXPECT_EQ(grid_->TopRow(), 1);
}

TEST_F(GridTest, CurrentCueRowHasTheCurrentCueColourUnlessSelected)
{
    // Cue index 4 is row 5, so row 5 takes the current cue colour, here 0x00FF0000, blue in this
    // byte order.
    host_.TheShow.Snapshots.CurrentCue = 4;
    host_.Colour = 0x00FF0000; // blue
    QColor background, text;
    struct Case {
        int Column, Row;
        bool Selected;
        QColor Expected;
    };
    const QPalette pal = grid_->palette();
    const Case cases[] = {
        {2, 5, false, QColor(0, 0, 255)},
        {0, 5, false, QColor(0, 0, 255)}, // the fixed cell too
        {2, 5, true, pal.color(QPalette::Highlight)},
        {2, 6, false, pal.color(QPalette::Base)},
        {0, 6, false, pal.color(QPalette::Button)},
        {2, 0, false, pal.color(QPalette::Button)},
    };
    for (const Case& c : cases) {
        // The text colour is reset before each call because SetCellColours can change it as well
        // as the background.
        text = Qt::black;
        grid_->SetCellColours(c.Column, c.Row, c.Selected, background, text);
        EXPECT_EQ(background, c.Expected) << c.Column << "," << c.Row;
    }
}

TEST_F(GridTest, ColumnWidthsAreRestoredAsFarAsTheGridReaches)
{
    struct Case {
        const char* Text;
        std::vector<int> Widths; // columns 1..5 afterwards
        int Fixed;
    };
    // A width list is the number of fixed columns and then the widths of columns 1 on; the
    // defaults are 150, 61, 78, 200 and 100.
    const Case cases[] = {
        {"2,150,61,78", {150, 61, 78, 200, 100}, 2},
        {"1 90 40 30 20 10 99 98", {90, 40, 30, 20, 10}, 1},
        {"1,90,x,30", {150, 61, 78, 200, 100}, 1}, // a damaged list is ignored
        {"", {150, 61, 78, 200, 100}, 1},
    };
    for (const Case& c : cases) {
        tCueGrid fresh(host_);
        ApplyColumnWidths(fresh, c.Text);
        std::vector<int> widths;
        for (int col = 1; col <= 5; ++col) widths.push_back(fresh.ColWidth(col));
        EXPECT_EQ(widths, c.Widths) << c.Text;
        EXPECT_EQ(fresh.FixedCols(), c.Fixed) << c.Text;
    }
    tCueGrid fresh(host_);
    // A fresh grid writes its widths back in the same form, one fixed column and the five default
    // widths.
    EXPECT_EQ(ColumnWidthsOf(fresh), "1,150,61,78,200,100");
}

TEST_F(GridTest, AFixedNameColumnStaysInViewAndIsNeverCurrent)
{
    // The window is made narrow so that the grid has columns to scroll sideways.
    cues_->resize(320, 400);
    // Two fixed columns means the cue number plus the name column, which is then shown in a frozen
    // view holding only model column 0, the name.
    ApplyColumnWidths(*grid_, "2,150,61,78,200,100");
    QTableView* frozen = grid_->FrozenColumn();
    ASSERT_NE(frozen, nullptr);
    EXPECT_EQ(ColumnWidthsOf(*grid_), "2,150,61,78,200,100");
    EXPECT_FALSE(frozen->isColumnHidden(0));
    EXPECT_TRUE(frozen->isColumnHidden(1));

    grid_->SetCurrentCell(1, 3);
    // The name column is fixed and never becomes current, so asking for column 1 lands on column
    // 2.
    EXPECT_EQ(grid_->Col(), 2);
    // Events are processed so the frozen view's geometry is settled before it is compared after
    // scrolling.
    QCoreApplication::processEvents();
    const QRect before = frozen->geometry();
    grid_->horizontalScrollBar()->setValue(grid_->horizontalScrollBar()->maximum());
    ASSERT_GT(grid_->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(frozen->geometry(), before);
    // Going back to column 2 brings it out from under the name column.
    grid_->SetCurrentCell(2, 5);
    // Making column 2 current scrolls it out from under the frozen name column, so it starts at or
    // right of the name column's width.
    EXPECT_GE(grid_->columnViewportPosition(1), grid_->ColWidth(1));

    // Rebuilds and shared row heights reach the fixed column too.
    grid_->SetRowHeight(4, 40);
    grid_->RefreshRow(0);
    EXPECT_TRUE(frozen->isColumnHidden(1));
    // The frozen view counts rows from 0, so its row 3 is grid row 4 and must have the height set
    // on the grid.
    EXPECT_EQ(frozen->rowHeight(3), grid_->RowHeight(4));

    // Turning the fixed name column off removes the frozen view and makes column 1, the name,
    // selectable again.
    grid_->SetFixedNameColumn(false);
    EXPECT_EQ(grid_->FrozenColumn(), nullptr);
    grid_->SetCurrentCell(1, 3);
    EXPECT_EQ(grid_->Col(), 1);
}

TEST_F(GridTest, ClosingRecordsPlacementAndWidthsAndReloadMarksItOpen)
{
    grid_->SetColWidth(1, 170);
    grid_->SetColWidth(2, 61);
    grid_->SetColWidth(3, 78);
    // A close for reload keeps the placement marked open, Open = 1, and stores the widths under
    // the form's name, while the host stops listing the window.
    cues_->CloseForReload();
    const auto placement = ReadWindowPlacement(host_.Ini, "CueGridForm");
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->Open, 1);
    EXPECT_GT(placement->Width, 0);
    EXPECT_EQ(host_.Ini.ReadString(ColWidthsSection, "CueGridForm"), "1,170,61,78,200,100");
    EXPECT_EQ(host_.OpenEditor(EditorId::CueGrid), nullptr);
    EXPECT_TRUE(host_.TheViews.CueGrids.Empty());

    // Reopened, it takes its widths back; closed by the user, it is not reopened.
    TCueGridForm* again = host_.OpenCueList();
    EXPECT_EQ(again->CueGrid()->ColWidth(1), 170);
    // A close by the user stores Open = 0, so the window is not reopened.
    again->close();
    EXPECT_EQ(ReadWindowPlacement(host_.Ini, "CueGridForm")->Open, 0);
}

TEST_F(GridTest, FiringACueRepaintsAndCentresEveryGrid)
{
    SecondCueForm* second = OpenSecond();
    // Firing cue index 30 makes row 31 the current cue row, and each grid centres it by the same
    // clamped top-row rule as CentreRow.
    CueFire(*host_.Context, 30, true);
    EXPECT_EQ(grid_->CurrentCueRow(), 31);
    const int visible = second->Grid()->VisibleRowCount();
    EXPECT_EQ(second->Grid()->TopRow(), std::clamp(31 - visible / 2 + 1, 1, second->Grid()->RowCount() - visible));
    EXPECT_TRUE(host_.Modified);
}

// Sends one mouse event with the time stamp the platform gave it.
void SendMouse(tCTGrid& grid, QEvent::Type type, Qt::MouseButton button, int column, int row, ulong timestamp)
{
    // Cell centre of the 1-based grid cell, found through model index (row - 1, column - 1).
    const QPoint at = grid.visualRect(grid.model()->index(row - 1, column - 1)).center();
    // A release holds no buttons any more, while a press or double click holds the button it
    // reports.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, at, grid.viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
    // The time stamp is set by hand, so the grid's own click timing sees the test's clock and not
    // the real time the events are sent.
    e.setTimestamp(timestamp);
    QApplication::sendEvent(grid.viewport(), &e);
}

TEST_F(GridTest, PressesStepTheCurrentCellOfAStepColumnOnly)
{
    SteppingGrid& grid = *OpenSecond<SecondForm<SteppingGrid>>()->Rows();
    using Steps = std::vector<std::tuple<int, int, bool>>;
    grid.SetCurrentCell(1, 3);
    // Separate clicks are spaced 500 ms apart, while the double clicks below follow their first
    // press by 100 ms.
    ulong now = 1000;
    const auto click = [&](Qt::MouseButton button, int column, int row) {
        SendMouse(grid, QEvent::MouseButtonPress, button, column, row, now += 500);
        SendMouse(grid, QEvent::MouseButtonRelease, button, column, row, now += 10);
    };
    // A press on a cell that is not current only makes it current; a step needs a press on the
    // current cell.
    click(Qt::LeftButton, 2, 3); // not the current cell: it becomes current, nothing steps
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_TRUE(grid.Steps.empty());
    click(Qt::LeftButton, 2, 3);
    // The left press stepped up and the right press down, while the middle button does nothing, so
    // two steps are recorded.
    click(Qt::RightButton, 2, 3);
    click(Qt::MiddleButton, 2, 3);
    EXPECT_EQ(grid.Steps, (Steps{{2, 3, true}, {2, 3, false}}));
    // A right press on a step column steps instead of opening a popup menu or an editor.
    EXPECT_EQ(grid.PopupMenu(), nullptr);
    EXPECT_FALSE(grid.EditorOpen());

    // A double click is two steps whether its second press comes as a press
    // and a double click, or as the double click alone; never an editor.
    grid.Steps.clear();
    SendMouse(grid, QEvent::MouseButtonPress, Qt::LeftButton, 2, 3, now += 500);
    SendMouse(grid, QEvent::MouseButtonRelease, Qt::LeftButton, 2, 3, now += 10);
    // Here the second press comes as a press and a double click at the same time stamp; it still
    // counts as one step, two in all.
    SendMouse(grid, QEvent::MouseButtonPress, Qt::LeftButton, 2, 3, now += 100);
    SendMouse(grid, QEvent::MouseButtonDblClick, Qt::LeftButton, 2, 3, now);
    SendMouse(grid, QEvent::MouseButtonRelease, Qt::LeftButton, 2, 3, now += 10);
    EXPECT_EQ(grid.Steps.size(), 2u);
    SendMouse(grid, QEvent::MouseButtonPress, Qt::LeftButton, 2, 3, now += 500);
    SendMouse(grid, QEvent::MouseButtonRelease, Qt::LeftButton, 2, 3, now += 10);
    // Here the second press comes as the double click alone; it counts as a step as well, four in
    // all.
    SendMouse(grid, QEvent::MouseButtonDblClick, Qt::LeftButton, 2, 3, now += 100);
    SendMouse(grid, QEvent::MouseButtonRelease, Qt::LeftButton, 2, 3, now += 10);
    EXPECT_EQ(grid.Steps.size(), 4u);
    EXPECT_FALSE(grid.EditorOpen());

    // Columns that do not step keep the grid's own double click: the editor.
    SendMouse(grid, QEvent::MouseButtonPress, Qt::LeftButton, 3, 3, now += 500);
    SendMouse(grid, QEvent::MouseButtonRelease, Qt::LeftButton, 3, 3, now += 10);
    SendMouse(grid, QEvent::MouseButtonDblClick, Qt::LeftButton, 3, 3, now += 100);
    EXPECT_TRUE(grid.EditorOpen());
    EXPECT_EQ(grid.Steps.size(), 4u);
}

TEST_F(GridTest, AHeldStepRepeatsUntilTheButtonIsReleased)
{
    SteppingGrid& grid = *OpenSecond<SecondForm<SteppingGrid>>()->Rows();
    grid.SetCurrentCell(2, 4);
    // The right press steps once and starts the repeat timer.
    SendMouse(grid, QEvent::MouseButtonPress, Qt::RightButton, 2, 4, 1000);
    ASSERT_NE(grid.RepeatTimer(), nullptr);
    EXPECT_TRUE(grid.RepeatTimer()->isActive());
    // 400 ms to the first repeat, then 200 ms each (the timer runs every 50 ms).
    for (int tick = 0; tick < 8; ++tick) QMetaObject::invokeMethod(grid.RepeatTimer(), "timeout");
    EXPECT_EQ(grid.Steps.size(), 2u);
    for (int tick = 0; tick < 4; ++tick) QMetaObject::invokeMethod(grid.RepeatTimer(), "timeout");
    EXPECT_EQ(grid.Steps.size(), 3u);
    // The repeats go in the direction of the held right button, down.
    EXPECT_EQ(grid.Steps.back(), std::make_tuple(2, 4, false));
    SendMouse(grid, QEvent::MouseButtonRelease, Qt::RightButton, 2, 4, 1700);
    EXPECT_FALSE(grid.RepeatTimer()->isActive());
    // The cue list itself does not step.
    EXPECT_EQ(grid_->RepeatTimer(), nullptr);
}

// Every cue-row model draws the name column bold in the cue's own colours and
// leaves the other columns to itself.
TEST_F(GridTest, TheNameColumnIsBoldInTheCuesColoursInEveryCueRowGrid)
{
    // Cue index 4 is row 5; its colours are stored low byte first, so 0x0000FF00 is green and
    // 0x00000080, with 0x80 in the red byte, is maroon.
    CueRecord& cue = *host_.TheShow.Snapshots.Cues[4];
    cue.Timing.TextColour = 0x0000FF00;                              // green
    cue.Timing.BackColour = 0x00000080;                              // maroon
    // Row 6's cue has a system colour as its text colour, which shows as black text with no
    // background of its own.
    host_.TheShow.Snapshots.Cues[5]->Timing.TextColour = 0x80000005; // a window system colour
    const QColor green(0, 255, 0), maroon(128, 0, 0);
    struct Case {
        const char* Grid;
        std::shared_ptr<GridModel> Model;
        int Other; // a column that is not the name
    };
    // Each model is paired with one of its columns that is not the name, to check that only the
    // name column takes the cue's bold and colours.
    const Case cases[] = {
        {"cues", std::make_shared<CueGridModel>(host_), ScopeColumn},
        {"machine control", std::make_shared<MachineControlModel>(host_), PlayToColumn},
        {"relays", std::make_shared<RelayModel>(host_), 3},
        {"program changes", std::make_shared<MIDIprogramModel>(host_), 3},
        {"control groups", std::make_shared<CGTitleModel>(host_), 3},
    };
    for (const Case& c : cases) {
        const GridModel& m = *c.Model;
        EXPECT_TRUE(m.CellBold(CueNameColumn, 5)) << c.Grid;
        EXPECT_EQ(m.CellTextColour(CueNameColumn, 5), green) << c.Grid;
        EXPECT_EQ(m.CellBackColour(CueNameColumn, 5), maroon) << c.Grid;
        EXPECT_EQ(m.CellTextColour(CueNameColumn, 6), QColor(Qt::black)) << c.Grid;
        EXPECT_FALSE(m.CellBackColour(CueNameColumn, 6).isValid()) << c.Grid;
        EXPECT_FALSE(m.CellBold(c.Other, 5)) << c.Grid;
        EXPECT_FALSE(m.CellBackColour(c.Other, 5).isValid()) << c.Grid;
        EXPECT_NE(m.CellTextColour(c.Other, 5), green) << c.Grid;
    }
    // The MIDI controllers list its cues' names bold in their text colour too.
    MIDIlistModel midi(host_);
    midi.BuildRows();
    const int row = midi.FirstRowOf(4);
    ASSERT_GT(row, 0);
    // There the name is column 1, bold in the cue's text colour, while column 2 stays black.
    EXPECT_TRUE(midi.CellBold(1, row));
    EXPECT_EQ(midi.CellTextColour(1, row), green);
    EXPECT_EQ(midi.CellTextColour(2, row), QColor(Qt::black));
}

} // namespace
} // namespace k7::test
