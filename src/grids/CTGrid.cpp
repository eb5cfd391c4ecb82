/*
 * Shows a grid of cues on a Qt table view whose grid coordinates are one more than the model's, so
 * that grid column 0 is the row header (the fixed cell) and grid row 0 is the column headings.
 * GridModel maps grid cells to model indexes and raises change signals. GridDelegate draws each
 * cell through tCTGrid::DrawCell and passes a line editor's keystrokes and commits back to the
 * grid. GridHeader paints the headings and fixed cells and turns presses, Shift-drags and resizes
 * into grid calls. tCTGrid sets these up, keeps an optional overlaid view of the name column in
 * step with itself, handles editing keys in its event filter, and asks the other grids of its
 * GridViews to follow the current cue.
 */
#include "grids/CTGrid.h"

#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "grids/GridEditing.h"
#include "grids/GridViews.h"
#include "util/IntHelpers.h"
#include "util/Text8.h"

namespace k7 {

// Unpacks a colour stored with red in the lowest byte, green in the next and blue in the third,
// ignoring the top byte. Example: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
QColor ColourFromBgr(uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// Inverse of ColourFromBgr: packs red, green and blue into the low three bytes and leaves the top
// byte zero, so alpha is dropped.
uint32_t BgrFromColour(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

// ---------------------------------------------------------------- GridModel

void GridModel::SetColumnCount(int gridColumns)
{
    // A reset makes every attached view requery everything, including the overlaid name-column
    // view, which shares this model.
    beginResetModel();
    // The model has one column fewer than the grid because grid column 0 is drawn by the vertical
    // header. For example, 24 grid columns give 23 model columns, and 0 or 1 give none.
    columns_ = std::max(0, gridColumns - 1);
    endResetModel();
}

void GridModel::Rebuild()
{
    beginResetModel();
    // A negative count from DataRowCount is clamped, so it shows an empty grid instead.
    rows_ = std::max(0, DataRowCount());
    endResetModel();
}

void GridModel::RowChanged(int row)
{
    // Grid row r is model row r-1. Rows outside 1..rows_ are ignored, so callers may pass 0 or a
    // stale row.
    if (row < 1 || row > rows_) return;
    if (columns_ > 0) emit dataChanged(index(row - 1, 0), index(row - 1, columns_ - 1));
    // The vertical header shows grid column 0 of the row, so it is refreshed as well, even when
    // there are no model columns.
    emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
}

void GridModel::ColumnChanged(int column)
{
    if (rows_ == 0) return;
    // Grid column 0 exists only in the vertical header, so a change to it repaints every header
    // section instead of model cells. Columns past the model are ignored.
    if (column == 0) {
        emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    } else if (column <= columns_) {
        emit dataChanged(index(0, column - 1), index(rows_ - 1, column - 1));
    }
}

void GridModel::AllChanged()
{
    if (rows_ == 0) return;
    if (columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
    emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

// The model is a flat table: only the invisible root has rows or columns.
int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    // Both the display and edit roles give the text at grid column index.column()+1, grid row
    // index.row()+1. Other roles return an empty variant, so the view uses its defaults.
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return CellText(index.column() + 1, index.row() + 1);
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    // Horizontal section s is grid column s+1, which matches the model's column offset.
    if (orientation == Qt::Horizontal) return HeadingText(section + 1);
    // Each vertical section shows the text of grid column 0 for its row, which is the fixed cell.
    return section < rows_ ? CellText(0, section + 1) : QString();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    const int column = index.column() + 1, row = index.row() + 1;
    Qt::ItemFlags f = Qt::ItemNeverHasChildren;
    // Grid columns below fixed_ are neither enabled, selectable nor editable. With fixed_ at 2,
    // grid column 1 (model column 0) gets only ItemNeverHasChildren.
    if (column < fixed_) return f;
    if (CellSelectable(column, row)) f |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (CellEditable(column, row)) f |= Qt::ItemIsEditable;
    return f;
}

// ------------------------------------------------------------- GridDelegate

GridDelegate::GridDelegate(tCTGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

// Converts the model index to 1-based grid coordinates and lets the grid do all the drawing.
void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Saving and restoring the painter keeps DrawCell's pen, font and clip changes from leaking
    // into the next cell.
    painter->save();
    grid_->DrawCell(painter, index.column() + 1, index.row() + 1, option.rect,
                    option.state.testFlag(QStyle::State_Selected));
    painter->restore();
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // Every edit uses a frameless line edit in the grid's plain cell font.
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setFont(grid_->CellFont(false));
    // Texts are stored one byte a character, at most MaxTextBytes: more is not taken
    // (a line edit takes at most 32767 characters in any case).
    editor->setMaxLength(static_cast<int>(MaxTextBytes));
    const int column = index.column() + 1, row = index.row() + 1;
    // The QPointer keeps the lambda from calling into a grid that is already destroyed. textEdited
    // fires only for user typing, not for setText, so setEditorData does not report the starting
    // text as an edit.
    QPointer<tCTGrid> grid(grid_);
    connect(editor, &QLineEdit::textEdited, editor, [grid, column, row](const QString& text) {
        if (grid) grid->SetEditText(column, row, text);
    });
    // The grid keeps this editor so that its event filter, CloseEditor and CancelEditor can find
    // it.
    grid_->EditorCreated(editor);
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(index.data(Qt::EditRole).toString());
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    // The model argument is unused: committed text goes to the grid's EditorExit together with the
    // cell's grid coordinates.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        grid_->EditorExit(index.column() + 1, index.row() + 1, line->text());
}

// --------------------------------------------------------------- GridHeader

GridHeader::GridHeader(Qt::Orientation orientation, tCTGrid* grid) : QHeaderView(orientation, grid), grid_(grid)
{
    // Sections must be clickable for presses to reach the mouse handlers below. All painting goes
    // through the grid, so the built-in section highlighting is off.
    setSectionsClickable(true);
    setHighlightSections(false);
    // Records the last section resized while the left button is down. Resizes made by code with no
    // press held are not reported to the grid.
    connect(this, &QHeaderView::sectionResized, this, [this](int logical, int, int) {
        if (pressed_) resized_ = logical;
    });
}

// Tells whether a press would start an interactive resize. Within grip pixels of a section's
// start, the press belongs to the previous section's edge; within grip pixels of its end, it
// belongs to this section. Example: with start 36, size 18 and grip 4, position 38 maps to the
// previous section, 51 maps to this one, and 45 maps to neither.
bool GridHeader::IsResizeHandle(int pos) const
{
    const int visual = visualIndexAt(pos);
    if (visual < 0) return false;
    const int logical = logicalIndex(visual);
    const int start = sectionViewportPosition(logical);
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    int handle = -1;
    if (pos < start + grip)
        handle = visual > 0 ? logicalIndex(visual - 1) : -1;
    else if (pos > start + sectionSize(logical) - grip)
        handle = logical;
    return handle >= 0 && sectionResizeMode(handle) == QHeaderView::Interactive;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    // Vertical sections draw the fixed cell of grid row logical+1; horizontal sections draw the
    // heading of grid column logical+1.
    if (orientation() == Qt::Vertical)
        grid_->DrawFixedCell(painter, logicalIndex + 1, rect);
    else
        grid_->DrawHeading(painter, logicalIndex + 1, rect);
    painter->restore();
}

void GridHeader::mousePressEvent(QMouseEvent* e)
{
    // The press position along the header's own axis.
    const int pos = orientation() == Qt::Vertical ? e->position().toPoint().y() : e->position().toPoint().x();
    // Each press starts a fresh resize record. pressed_ limits the sectionResized handler to
    // resizes the user drags.
    resized_ = -1;
    pressed_ = e->button() == Qt::LeftButton;
    if (orientation() == Qt::Vertical) {
        const int logical = logicalIndexAt(pos);
        // A right click on a row number opens the grid's popup and never reaches the base header,
        // so it neither selects nor starts a move.
        if (e->button() == Qt::RightButton) {
            if (logical >= 0) grid_->HeaderRightClick(logical + 1, e->globalPosition().toPoint());
            return;
        }
        // This applies only when the grid allows row moving and the press is off a resize grip;
        // presses on a grip still fall through and resize.
        if (e->button() == Qt::LeftButton && logical >= 0 && grid_->RowMoving() && !IsResizeHandle(pos)) {
            if (!(e->modifiers() & Qt::ShiftModifier)) {
                // A click on a cue's number selects its row; dragging it moves the
                // row only with Shift held, which a drag without it is told.
                pressedAt_ = e->position().toPoint();
                plainPress_ = true;
                grid_->FixedCellClicked(logical + 1);
                return;
            }
            // A Shift press goes on to the base header, which starts the section move. moving_
            // makes repaints highlight the dragged row through RowBeingMoved.
            moving_ = true;
            viewport()->update();
        }
    }
    QHeaderView::mousePressEvent(e);
}

void GridHeader::mouseMoveEvent(QMouseEvent* e)
{
    // After a plain press the base header sees no moves, so no drag starts. Once the pointer has
    // travelled the platform's drag distance, the grid shows its Shift hint, at most once per
    // press.
    if (plainPress_) {
        if ((e->position().toPoint() - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
            plainPress_ = false;
            grid_->FixedCellPressedWithoutShift();
        }
        return;
    }
    QHeaderView::mouseMoveEvent(e);
    if (moving_) viewport()->update();
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e)
{
    // A plain press ends here without the base header, which never saw that press.
    if (std::exchange(plainPress_, false)) {
        pressed_ = false;
        return;
    }
    QHeaderView::mouseReleaseEvent(e);
    pressed_ = false;
    if (moving_) {
        moving_ = false;
        viewport()->update();
    }
    // A resize is reported once, on release, with the modifiers held at that moment. resized_ is
    // cleared first, so nothing carries over into the next press.
    const int resized = resized_;
    resized_ = -1;
    if (resized < 0) return;
    if (orientation() == Qt::Vertical)
        grid_->RowResizedByUser(resized + 1, e->modifiers());
    else
        grid_->ColumnResizedByUser(resized + 1, e->modifiers());
}

// ------------------------------------------------------------------- tCTGrid

tCTGrid::tCTGrid(GridModel* model, GridViews* views, QWidget* parent)
    : QTableView(parent), model_(model), views_(views), rowHeader_(new GridHeader(Qt::Vertical, this)),
      columnHeader_(new GridHeader(Qt::Horizontal, this))
{
    // Through Qt parenting, the grid owns the model and deletes it.
    model_->setParent(this);
    setVerticalHeader(rowHeader_);
    setHorizontalHeader(columnHeader_);
    setModel(model_);
    setItemDelegate(new GridDelegate(this));

    setFont(CellFont(false));
    setPalette(QApplication::palette());
    setGridStyle(Qt::SolidLine);
    setShowGrid(true);
    setWordWrap(false);
    // Single-cell selection is the default; SetRowMoving widens it to contiguous ranges.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing is also handled in keyPressEvent, which opens the editor itself while a click is
    // still pending.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    // With per-item scrolling, the scroll bar values count rows and columns, which TopRow,
    // SetTopRow, LeftCol and SetLeftCol rely on. The name-column overlay switches horizontal
    // scrolling to pixels.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);

    columnHeader_->setFont(HeadingFont());
    columnHeader_->setSectionResizeMode(QHeaderView::Interactive);
    columnHeader_->setDefaultSectionSize(64);
    columnHeader_->setMinimumSectionSize(1);
    columnHeader_->setStretchLastSection(false);
    columnHeader_->setFixedHeight(18);
    rowHeader_->setFont(HeadingFont());
    rowHeader_->setMinimumSectionSize(1);
    rowHeader_->setDefaultSectionSize(18);
    // Rows keep a fixed height of 18 until SetRowMoving makes them resizable.
    rowHeader_->setSectionResizeMode(QHeaderView::Fixed);
    rowHeader_->setFixedWidth(48);
    rowHeader_->setFirstSectionMovable(true);

    // 24 grid columns means the header column plus 23 model columns; grid column 1 starts 100
    // pixels wide.
    model_->SetColumnCount(24);
    SetColWidth(1, 100);

    // Header moves come in as 0-based visual indexes and are handed on as 1-based grid rows.
    connect(rowHeader_, &QHeaderView::sectionMoved, this,
            [this](int, int oldVisual, int newVisual) { SectionMovedByUser(oldVisual + 1, newVisual + 1); });
    // The table's corner button is filtered so that eventFilter can paint it as a heading.
    if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);
}

tCTGrid::~tCTGrid()
{
    // The grid takes itself out of its GridViews when destroyed.
    if (views_) views_->RemoveGrid(this);
}

// Uses the application font at the grid's point size, in a narrower stretch. HeadingFont uses two
// points less and is always bold.
QFont tCTGrid::CellFont(bool bold) const
{
    QFont f = QApplication::font();
    f.setPointSize(fontSize_);
    f.setBold(bold);
    f.setStretch(QFont::SemiCondensed); // narrow where the system has it: timecodes fit their columns
    return f;
}

QFont tCTGrid::HeadingFont() const
{
    QFont f = QApplication::font();
    f.setPointSize(fontSize_ - 2);
    f.setBold(true);
    f.setStretch(QFont::SemiCondensed);
    return f;
}

// Row moving comes together with row resizing and range selection. Turning it off fixes the
// heights and goes back to single-cell selection.
void tCTGrid::SetRowMoving(bool on)
{
    rowMoving_ = on;
    rowHeader_->setSectionsMovable(on);
    rowHeader_->setFirstSectionMovable(on);
    rowHeader_->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
    setSelectionMode(on ? QAbstractItemView::ContiguousSelection : QAbstractItemView::SingleSelection);
}

void tCTGrid::SetFixedCols(int n)
{
    // Any n of 2 or more gives two fixed columns; anything else gives one. Grid column 0 is always
    // fixed.
    fixedCols_ = n >= 2 ? 2 : 1;
    model_->SetFixedColumns(fixedCols_);
    if (fixedCols_ == 2 && !frozen_) {
        // A second view over the same model shows only the name column, laid over
        // the left edge of this one; it scrolls up and down with it.
        frozen_ = new QTableView(this);
        frozen_->setObjectName(QStringLiteral("FrozenColumn"));
        frozen_->setModel(model_);
        // Sharing the delegate and the selection model keeps drawing, editing and the current cell
        // the same in both views.
        frozen_->setItemDelegate(itemDelegate());
        frozen_->setSelectionModel(selectionModel());
        frozen_->setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
        // The overlay's heading is drawn by a GridHeader too, but it cannot be resized there; the
        // name column is resized in the main view, and resizeSection follows.
        frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        frozen_->horizontalHeader()->setFixedHeight(columnHeader_->height());
        frozen_->verticalHeader()->hide();
        frozen_->verticalHeader()->setMinimumSectionSize(1);
        frozen_->setFocusPolicy(Qt::NoFocus);
        frozen_->setFrameShape(QFrame::NoFrame);
        frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        frozen_->setFont(font());
        frozen_->setPalette(palette());
        // Pixel scrolling lets scrollTo and SetLeftCol move columns out from under the overlay by
        // exact amounts.
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Keeps the overlay above the main viewport.
        viewport()->stackUnder(frozen_);
        // The two scroll bars are linked both ways, so a wheel on either view moves both. Setting
        // an equal value emits nothing, so the echo stops after one round.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(), &QScrollBar::setValue);
        connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        // Mirrors each row height change into the overlay so that its rows line up.
        connect(rowHeader_, &QHeaderView::sectionResized, frozen_,
                [this](int logical, int, int size) { frozen_->setRowHeight(logical, size); });
        // Only a resize of model column 0 (grid column 1) changes the overlay's width.
        connect(columnHeader_, &QHeaderView::sectionResized, frozen_, [this](int logical, int, int) {
            if (logical == 0) UpdateFrozenColumn();
        });
        connect(model_, &QAbstractItemModel::modelReset, frozen_, [this] { UpdateFrozenColumn(); });
        frozen_->show();
    } else if (fixedCols_ == 1 && frozen_) {
        // Deleting the overlay also removes the connections that involve it and its scroll bar.
        delete frozen_;
        frozen_ = nullptr;
        setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    }
    // With two fixed columns, grid column 1 can no longer be current, so a current cell there
    // moves to column 2.
    if (Col() == 1 && fixedCols_ == 2) SetCurrentCell(2, Row());
    UpdateFrozenColumn();
    viewport()->update();
}

void tCTGrid::UpdateFrozenColumn()
{
    if (!frozen_) return;
    // Hides every model column but the first. A reset can add columns, which is why modelReset
    // calls this again.
    for (int c = 1; c < model_->columnCount(); ++c) frozen_->setColumnHidden(c, true);
    frozen_->setColumnWidth(0, columnWidth(0));
    // Copies every row height that differs from the main view's.
    for (int r = 0; r < model_->rowCount(); ++r)
        if (frozen_->rowHeight(r) != rowHeight(r)) frozen_->setRowHeight(r, rowHeight(r));
    // Sits just right of the row header, inside the frame, and is tall enough to cover both the
    // heading and the viewport.
    frozen_->setGeometry(rowHeader_->width() + frameWidth(), frameWidth(), columnWidth(0),
                         viewport()->height() + columnHeader_->height());
    frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void tCTGrid::updateGeometries()
{
    // The overlay's size and position follow every relayout of the main view.
    QTableView::updateGeometries();
    UpdateFrozenColumn();
}

void tCTGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    if (!frozen_ || !index.isValid() || index.column() == 0) return;
    // A cell that would lie under the fixed name column is scrolled out from under it.
    const int x = columnViewportPosition(index.column());
    // Example: with the name column 100 wide and the target column starting at x=40, the bar moves
    // back 60 pixels, so the column starts at 100.
    if (x < columnWidth(0)) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (columnWidth(0) - x));
}

int tCTGrid::Row() const
{
    const QModelIndex c = currentIndex();
    // Gives the 1-based current row, or 0 when there is no current index.
    return c.isValid() ? c.row() + 1 : 0;
}

int tCTGrid::Col() const
{
    const QModelIndex c = currentIndex();
    return c.isValid() ? c.column() + 1 : 0;
}

void tCTGrid::SetCurrentCell(int column, int row)
{
    // Valid rows run from 1 to RowCount()-1. An out-of-range column keeps the current column, or
    // becomes column 1 when there is none.
    if (row < 1 || row >= RowCount()) return;
    if (column < 1 || column >= ColCount()) column = Col() >= 1 ? Col() : 1;
    // A cell that cannot be current gives way to the first one of the row that can.
    if (column < fixedCols_ || !model_->CellSelectable(column, row)) {
        // Example: with fixedCols_ at 2, a request for column 1 searches from column 2 onward. If
        // no column of the row is selectable, nothing changes.
        int c = fixedCols_;
        while (c < ColCount() && !model_->CellSelectable(c, row)) ++c;
        if (c >= ColCount()) return;
        column = c;
    }
    const QModelIndex idx = model_->index(row - 1, column - 1);
    // ClearAndSelect leaves the new cell as the only selection, even in range-selection mode.
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
}

// Vertical scrolling is always per item, so the bar's value is the 0-based index of the first
// shown row.
int tCTGrid::TopRow() const { return verticalScrollBar()->value() + 1; }

void tCTGrid::SetTopRow(int row)
{
    // Lay the rows out first, so the scroll range is known after a rebuild.
    executeDelayedItemsLayout();
    updateGeometries();
    verticalScrollBar()->setValue(std::max(0, row - 1));
}

int tCTGrid::LeftCol() const
{
    // Without the overlay, the horizontal bar counts columns. With it, the bar counts pixels, so
    // the first column is the one found just right of the name column, or 2 when none is found
    // there.
    if (!frozen_) return horizontalScrollBar()->value() + 1;
    const int c = columnAt(columnWidth(0));
    return c < 0 ? 2 : c + 1;
}

void tCTGrid::SetLeftCol(int column)
{
    executeDelayedItemsLayout();
    updateGeometries();
    if (!frozen_) {
        horizontalScrollBar()->setValue(std::max(0, column - 1));
    } else if (column >= 2 && column < ColCount()) {
        // Puts the column's left edge at the overlay's right edge: its section position minus the
        // name column's width. Columns 0 and 1 are ignored here.
        horizontalScrollBar()->setValue(columnHeader_->sectionPosition(column - 1) - columnWidth(0));
    }
}

// Counts only rows that fit whole. Example: a 100-pixel viewport with 18-pixel rows gives 5 (90
// pixels), because a sixth row would reach 108.
int tCTGrid::VisibleRowCount() const
{
    const int height = viewport()->height();
    int used = 0, n = 0;
    for (int r = TopRow(); r < RowCount(); ++r) {
        used += RowHeight(r);
        if (used > height) break;
        ++n;
    }
    return n;
}

int tCTGrid::ColWidth(int column) const
{
    // Grid column 0 is the row header, so its width is the header's width.
    if (column == 0) return rowHeader_->width();
    return columnWidth(column - 1);
}

void tCTGrid::SetColWidth(int column, int width)
{
    // Widths are clamped to 0..4096. Column 0 sets the row header width, and columns past the grid
    // are ignored.
    width = Clamp(width, 0, 4096);
    if (column == 0)
        rowHeader_->setFixedWidth(width);
    else if (column < ColCount())
        setColumnWidth(column - 1, width);
}

void tCTGrid::FitColumns()
{
    // Only ever widens. Each column needs its heading width plus 8 pixels of padding, and at least
    // the text of each of its first 499 cells plus 8, with each cell's share capped at 240.
    const QFontMetrics heading(HeadingFont()), plain(CellFont(false)), bold(CellFont(true));
    // Texts wider than this are left to their ellipsis (long notes).
    constexpr int Widest = 240;
    const int rows = std::min(RowCount(), 500);
    for (int c = 1; c < ColCount(); ++c) {
        // Hidden and zero-width columns are left as they are.
        if (isColumnHidden(c - 1) || ColWidth(c) <= 0) continue;
        int need = heading.horizontalAdvance(model_->HeadingText(c)) + 8;
        for (int r = 1; r < rows; ++r) {
            // Bold cells are measured in the bold font, so their text is not cut short.
            const QFontMetrics& fm = model_->CellBold(c, r) ? bold : plain;
            need = std::max(need, std::min(fm.horizontalAdvance(model_->CellText(c, r)) + 8, Widest));
        }
        if (ColWidth(c) < need) SetColWidth(c, need);
    }
}

// Row 0 is the heading row, so its height is the column header's height.
int tCTGrid::RowHeight(int row) const { return row == 0 ? columnHeader_->height() : rowHeight(row - 1); }

void tCTGrid::SetRowHeight(int row, int height)
{
    // Heights are clamped to 1..1024, and rows outside 1..RowCount()-1 are ignored.
    if (row >= 1 && row < RowCount()) setRowHeight(row - 1, Clamp(height, 1, 1024));
}

// Spans all selection ranges in 1-based rows. With no selection, both ends are the current row, or
// 0 when there is none. Example: ranges over model rows 2-4 and 7 give {3, 8}.
std::pair<int, int> tCTGrid::SelectedRows() const
{
    int top = Row(), bottom = Row();
    bool any = false;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (!any) {
            top = range.top() + 1;
            bottom = range.bottom() + 1;
            any = true;
        } else {
            top = std::min(top, range.top() + 1);
            bottom = std::max(bottom, range.bottom() + 1);
        }
    }
    return {top, bottom};
}

QLineEdit* tCTGrid::ActiveEditor() const
{
    // An editor counts only while the view is in editing state and the editor is shown.
    if (state() != QAbstractItemView::EditingState || !editor_) return nullptr;
    return editor_->isVisible() ? editor_.data() : nullptr;
}

void tCTGrid::EditorCreated(QLineEdit* editor) { editor_ = editor; }

bool tCTGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Remembers the previous editor so that one created by this call can be told apart from it.
    const QLineEdit* before = editor_;
    // Read before editing starts: a key that opens the editor is typed into it at once.
    const QString startText = index.isValid() ? index.data(Qt::EditRole).toString() : QString();
    const bool editing = QTableView::edit(index, trigger, event);
    // Enter commits at once (the view's delegate would do it only after the key
    // event); a filter installed after the delegate's sees the keys first.
    if (editor_ && editor_ != before) {
        editor_->installEventFilter(this);
        // These let CancelEditor put the cell back and repaint its row.
        editColumn_ = index.column() + 1;
        editRow_ = index.row() + 1;
        editStartText_ = startText;
    }
    return editing;
}

void tCTGrid::OpenEditor()
{
    // The one-argument edit goes through the overridden edit with every trigger allowed.
    if (currentIndex().isValid()) edit(currentIndex());
}

void tCTGrid::CloseEditor(bool commit)
{
    if (!editor_) return;
    QLineEdit* editor = editor_;
    // commitData reaches the delegate's setModelData, which calls EditorExit.
    if (commit) commitData(editor);
    // Committing can rebuild the grid, which closes the editor itself.
    if (editor_ == editor) closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void tCTGrid::CancelEditor()
{
    if (!editor_) return;
    QLineEdit* editor = editor_;
    // Each keystroke was already passed on through SetEditText, so cancelling writes the starting
    // text back the same way, and only when it changed.
    if (editor->text() != editStartText_) SetEditText(editColumn_, editRow_, editStartText_);
    // Restoring can rebuild the grid, which closes the editor itself.
    if (editor_ == editor) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    // Repaints the edited row so that it shows the restored values.
    FillRow(editRow_);
}

void tCTGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Forgets the tracked editor before the base class closes it.
    if (editor == editor_) editor_ = nullptr;
    QTableView::closeEditor(editor, hint);
}

void tCTGrid::FillRow(int row) { model_->RowChanged(row); }

void tCTGrid::FillData() { model_->Rebuild(); }

// Commits from the delegate arrive here; this version keeps nothing of them.
void tCTGrid::EditorExit(int, int, const QString&) {}

void tCTGrid::RefreshRow(int row)
{
    // A positive row only repaints that row; 0 or less rebuilds the whole grid.
    if (row > 0) {
        FillRow(row);
        return;
    }
    // Rebuild, keeping the current cell and the scroll position (clamped).
    const int column = Col(), current = Row(), top = TopRow(), left = LeftCol();
    FillData();
    const int last = RowCount() - 1;
    if (current > 0 && last >= 1) {
        // following_ is held true only while the current cell is restored, as in FollowRow.
        following_ = true;
        SetCurrentCell(column, std::min(current, last));
        following_ = false;
    }
    SetLeftCol(left);
    // The top row is clamped to the last row. For example, a top of 40 with 31 rows gives 30, and
    // the scroll bar then clamps it to its own maximum.
    SetTopRow(std::min(top, std::max(last, 1)));
}

void tCTGrid::RepaintRow(int row)
{
    model_->RowChanged(row);
    viewport()->update();
}

void tCTGrid::RepaintColumn(int column)
{
    model_->ColumnChanged(column);
    // Grid column 0 is drawn by the row header, so the header's viewport is repainted too.
    if (column == 0) rowHeader_->viewport()->update();
    viewport()->update();
}

void tCTGrid::InvalidateCell(int column, int row)
{
    if (row < 1 || row >= RowCount() || column < 0 || column >= ColCount()) return;
    // Column 0 repaints only the row's header section.
    if (column == 0) {
        rowHeader_->viewport()->update(0, rowHeader_->sectionViewportPosition(row - 1), rowHeader_->width(),
                                       rowHeader_->sectionSize(row - 1));
        return;
    }
    const QModelIndex idx = model_->index(row - 1, column - 1);
    viewport()->update(visualRect(idx));
    // The name column is also drawn in the overlay, so the overlay is repainted there too.
    if (frozen_ && column == 1) frozen_->viewport()->update(frozen_->visualRect(idx));
}

// Moves the current cell to another row, keeping the column. followSuppress_ keeps currentChanged
// from passing this move on to the other grids. The current row and rows out of range are ignored.
void tCTGrid::FollowRow(int row)
{
    if (row < 1 || row >= RowCount() || row == Row()) return;
    followSuppress_ = true;
    following_ = true;
    SetCurrentCell(Col(), row);
    following_ = false;
    followSuppress_ = false;
}

// Example: with 10 visible rows, row 50 gives top row 50-5+1 = 46, clamped to between 1 and
// RowCount()-visible.
void tCTGrid::CentreRow(int row)
{
    const int visible = VisibleRowCount();
    SetTopRow(Clamp(row - visible / 2 + 1, 1, RowCount() - visible));
}

// Fills in the background, and the text colour for selected cells only; otherwise text is left as
// the caller set it.
void tCTGrid::SetCellColours(int column, int row, bool selected, QColor& background, QColor& text) const
{
    const QPalette& pal = palette();
    // The current cue's row takes its own colour everywhere except on selected cells right of the
    // fixed columns, which keep the highlight.
    if (row > 0 && row == CurrentCueRow() && !(column >= fixedCols_ && selected)) {
        background = CurrentCueColour();
        return;
    }
    // Headings and fixed columns use the button colour; other cells use the model's own colour, or
    // the base colour when the model gives none.
    if (row == 0 || column < fixedCols_) {
        background = pal.color(QPalette::Button);
    } else if (selected) {
        // The editors' text colours hold only where a cell is neither selected nor focused.
        background = pal.color(QPalette::Highlight);
        text = pal.color(QPalette::HighlightedText);
    } else {
        const QColor own = model_->CellBackColour(column, row);
        background = own.isValid() ? own : pal.color(QPalette::Base);
    }
}

namespace {
// Relative luminance of a colour (0 black .. 1 white), as screens show it.
double Luminance(const QColor& c)
{
    // Each channel is linearised from 0..255 before weighting, so white gives 1 and black gives 0.
    auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double x = Luminance(a), y = Luminance(b);
    // Gives a ratio from 1 (equal colours) to 21 (black on white: 1.05 / 0.05).
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
} // namespace

QColor ReadableOn(const QColor& text, const QColor& background)
{
    // Coloured text keeps its colour where it stands out clearly; a grey (unused
    // times, unchanged relays) is meant to look faint and needs less.
    const bool grey = text.red() == text.green() && text.green() == text.blue();
    if (Contrast(text, background) >= (grey ? 1.7 : 3.0)) return text;
    // Otherwise black or white, whichever reads better there.
    return Contrast(Qt::black, background) >= Contrast(Qt::white, background) ? QColor(Qt::black) : QColor(Qt::white);
}

void tCTGrid::DrawCellText(QPainter* p, const QString& text, const QRect& rect, bool centred) const
{
    // Text is inset 1 pixel and clipped to the inset. In cells taller than 15 pixels it sits as if
    // in a centred 15-pixel band: for a 20-pixel cell, the inset is 18 high and the text starts 1
    // pixel lower.
    const QRect r = rect.adjusted(1, 1, -1, -1);
    const QFontMetrics fm(p->font());
    // A text wider than its cell ends in an ellipsis, so that it is seen to go on.
    const QString shown =
        fm.horizontalAdvance(text) <= r.width() ? text : fm.elidedText(text, Qt::ElideRight, r.width());
    const int width = fm.horizontalAdvance(shown);
    // Centring is dropped when elided text fills the whole width, so the ellipsis stays at the
    // right.
    const bool centre = centred && width <= r.width();
    int top = r.top() - 1;
    if (r.height() > 15) top += (r.height() - 15) / 2;
    const int x = centre ? (r.left() + r.right()) / 2 - width / 2 : r.left();
    p->save();
    p->setClipRect(r);
    p->drawText(QPoint(x, top + fm.ascent()), shown);
    p->restore();
}

void tCTGrid::DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected)
{
    // Starts from the model's text colour and then adjusts it for selection and contrast. Column 0
    // text is left-aligned and all others are centred.
    QColor background, text = model_->CellTextColour(column, row);
    SetCellColours(column, row, selected, background, text);
    p->fillRect(rect, background);
    p->setFont(CellFont(model_->CellBold(column, row)));
    p->setPen(ReadableOn(text, background));
    DrawCellText(p, model_->CellText(column, row), rect, column != 0);
}

// True for the row under the cursor while the row header reports a move. It is read while
// painting, so the highlight follows the pointer.
bool tCTGrid::RowBeingMoved(int row) const
{
    return rowHeader_->Moving() && rowHeader_->logicalIndexAt(rowHeader_->mapFromGlobal(QCursor::pos()).y()) + 1 == row;
}

void tCTGrid::DrawFixedCell(QPainter* p, int row, const QRect& rect)
{
    // Fixed cells start from black text. A dragged row gets the highlight colours.
    QColor background, text = Qt::black;
    if (RowBeingMoved(row)) {
        background = palette().color(QPalette::Highlight);
        text = palette().color(QPalette::HighlightedText);
    } else {
        SetCellColours(0, row, false, background, text);
    }
    p->fillRect(rect, background);
    p->setPen(palette().color(QPalette::Mid));
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->setFont(HeadingFont());
    p->setPen(ReadableOn(text, background));
    DrawCellText(p, model_->CellText(0, row), rect.translated(0, 1), false);
    // Rows the model marks as relative get a small dark red R at the top right, 10 pixels in from
    // the right edge.
    if (model_->RowIsRelative(row)) {
        QFont f = QApplication::font();
        f.setPointSize(8);
        f.setBold(false);
        p->setFont(f);
        p->setPen(QColor(128, 0, 0));
        const QFontMetrics fm(f);
        p->drawText(QPoint(rect.right() + 1 - 10, rect.top() + 1 + fm.ascent()), tr("R"));
    }
}

void tCTGrid::DrawHeading(QPainter* p, int column, const QRect& rect)
{
    // Headings are always black text on the button colour. Column 0 (the corner) is left-aligned.
    p->fillRect(rect, palette().color(QPalette::Button));
    p->setPen(palette().color(QPalette::Mid));
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->setFont(HeadingFont());
    p->setPen(Qt::black);
    DrawCellText(p, model_->HeadingText(column), rect.translated(0, 1), column != 0);
}

void tCTGrid::DrawCornerCell(QPainter* p, const QRect& rect) { DrawHeading(p, 0, rect); }

bool tCTGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Enter, Return and Escape in the tracked editor commit or cancel at once and are consumed.
    // Other keys go on to the editor.
    if (event->type() == QEvent::KeyPress && watched == editor_.data()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CloseEditor(true);
            return true;
        }
        if (key == Qt::Key_Escape) {
            CancelEditor();
            return true;
        }
    }
    if (event->type() == QEvent::Paint) {
        // The corner button's own painting is replaced with the column 0 heading.
        if (auto* corner = qobject_cast<QAbstractButton*>(watched)) {
            QPainter p(corner);
            DrawCornerCell(&p, corner->rect());
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void tCTGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous); // leaving a cell commits its editor
    // Both viewports are repainted, so that the current cue's row colour moves with the current
    // cell.
    rowHeader_->viewport()->update();
    viewport()->update();
    if (!current.isValid()) return;
    const int column = current.column() + 1, row = current.row() + 1;
    // Other grids follow the cue of the row (grids with several rows per cue translate).
    if (views_ && views_->RowFollowing && !followSuppress_) views_->FollowOthers(this, CueIndexOfRow(row) + 1);
    // Suppression covers one change only; it is reset whether or not it was used.
    followSuppress_ = false;
    CellSelected(column, row);
}

void tCTGrid::OpenPopupAt(int column, int row, const QPoint& globalPos)
{
    // A click outside a multi-row selection, or on a single-row one, first makes the clicked cell
    // current, so the menu acts on that row. Inside a multi-row selection the selection is kept. A
    // click on a fixed column keeps the current column.
    if (!popup_ || row < 1) return;
    const auto [top, bottom] = SelectedRows();
    if (top == bottom || row < top || row > bottom) SetCurrentCell(column >= fixedCols_ ? column : Col(), row);
    popup_->popup(globalPos);
}

void tCTGrid::SetStepRepeat(bool on)
{
    // Nothing changes when stepping is already in the requested state.
    if (on == (repeat_ != nullptr)) return;
    if (on) {
        // Each repeat steps whatever cell is current when it fires.
        repeat_ = new StepRepeat(this, [this](bool up) { Step(Col(), Row(), up); });
    } else {
        delete repeat_;
        repeat_ = nullptr;
    }
}

QTimer* tCTGrid::RepeatTimer() const { return repeat_ ? repeat_->Timer() : nullptr; }

bool tCTGrid::StepPress(int column, int row, Qt::MouseButton button)
{
    // Steps only the cell that is already current, and never while editing: the left button steps
    // up and the right button steps down. Otherwise it returns false, so the press is handled
    // normally and a first click just selects the cell.
    if ((button != Qt::LeftButton && button != Qt::RightButton) || column != Col() || row != Row() || EditorOpen())
        return false;
    const bool up = button == Qt::LeftButton;
    Step(column, row, up);
    if (repeat_) repeat_->Start(up);
    return true;
}

void tCTGrid::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (idx.isValid() && IsStepColumn(idx.column() + 1) && StepPress(idx.column() + 1, idx.row() + 1, e->button())) {
        // The timestamp lets mouseDoubleClickEvent tell whether this press already stepped.
        lastStepPress_ = e->timestamp();
        return;
    }
    // The cell under the pointer, with -1 for both when the press lands outside any cell.
    pointerCol_ = idx.isValid() ? idx.column() + 1 : -1;
    pointerRow_ = idx.isValid() ? idx.row() + 1 : -1;
    // A right click on a cell opens the popup without the base class, so the base never changes
    // the selection for it.
    if (e->button() == Qt::RightButton && pointerRow_ > 0 && popup_) {
        OpenPopupAt(pointerCol_, pointerRow_, e->globalPosition().toPoint());
        return;
    }
    QTableView::mousePressEvent(e);
}

void tCTGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (idx.isValid() && IsStepColumn(idx.column() + 1)) {
        // Where the second press of a double click came as a press, it stepped already.
        if (e->timestamp() != lastStepPress_) mousePressEvent(e);
        return;
    }
    QTableView::mouseDoubleClickEvent(e);
}

void tCTGrid::mouseReleaseEvent(QMouseEvent* e)
{
    // Any release ends repeated stepping.
    if (repeat_) repeat_->Stop();
    QTableView::mouseReleaseEvent(e);
}

void tCTGrid::HeaderRightClick(int row, const QPoint& globalPos)
{
    // Column 0 marks a right click on a row number.
    pointerCol_ = 0;
    pointerRow_ = row;
    OpenPopupAt(0, row, globalPos);
}

void tCTGrid::keyPressEvent(QKeyEvent* e)
{
    // Typing means printable text with no Ctrl, Alt or Meta held; Shift is allowed.
    const bool typing = !e->text().isEmpty() && e->text().at(0).isPrint() &&
                        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QModelIndex cell = currentIndex();
    if (!typing || state() == QAbstractItemView::EditingState || !cell.isValid() ||
        !(model_->flags(cell) & Qt::ItemIsEditable)) {
        QTableView::keyPressEvent(e);
        return;
    }
    // A key typed on an editable cell opens its editor with that key, also while
    // the view still waits to tell a click on the cell from a double click (it
    // would otherwise take the key for nothing). A double-click trigger ends that wait.
    if (!edit(cell, QAbstractItemView::AnyKeyPressed, e) && edit(cell, QAbstractItemView::DoubleClicked, e) && editor_)
        QCoreApplication::sendEvent(editor_, e);
    // The key is consumed whether or not an editor opened.
    e->accept();
}

void tCTGrid::focusInEvent(QFocusEvent* e)
{
    // Gaining focus with no current cell can make the base class choose one; that choice is not
    // passed on to the other grids.
    const bool none = !currentIndex().isValid();
    if (none) followSuppress_ = true;
    QTableView::focusInEvent(e);
    if (none) followSuppress_ = false;
}

void tCTGrid::keyReleaseEvent(QKeyEvent* e)
{
    QTableView::keyReleaseEvent(e);
    // KeyUp sees each physical release once, because auto-repeat releases are skipped.
    if (!e->isAutoRepeat()) KeyUp(e->key(), e->modifiers());
}

void tCTGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Reports after every scroll, in either direction, by the user or by code.
    TopLeftChanged();
}

void tCTGrid::FixedCellClicked(int row)
{
    // A click on a row number makes that row current, keeping the current column, or using the
    // first non-fixed column when the current one is fixed.
    if (row >= 1 && row < RowCount()) SetCurrentCell(Col() >= fixedCols_ ? Col() : fixedCols_, row);
}

void tCTGrid::FixedCellPressedWithoutShift()
{
    if (views_) views_->User().ShowUserMessage(tr("Hold down Shift to move cues").toStdString());
}

void tCTGrid::SectionMovedByUser(int fromRow, int toRow)
{
    // The header moved only its picture of the row: put it back and let the
    // editor move the record; the rebuild then shows the move.
    const QSignalBlocker block(rowHeader_);
    // Moves the section from its new visual place back to its old one.
    rowHeader_->moveSection(toRow - 1, fromRow - 1);
    if (fromRow != toRow) RowMoved(fromRow, toRow);
}

void tCTGrid::RowResizedByUser(int row, Qt::KeyboardModifiers mods)
{
    // With Shift or Ctrl held, the resized row's height is given to every row.
    if (mods & (Qt::ShiftModifier | Qt::ControlModifier)) {
        const int height = RowHeight(row);
        for (int r = 1; r < RowCount(); ++r) SetRowHeight(r, height);
    }
    RowHeightsChanged();
}

void tCTGrid::ColumnResizedByUser(int column, Qt::KeyboardModifiers mods)
{
    if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier))) return;
    // Only columns 0..255 marked in EqualWidthColumns take part. Resizing one of them with Shift
    // or Ctrl gives the same width to every marked column; for example, widening one to 80 sets
    // all marked columns to 80.
    if (column < 0 || column > 255 || !EqualWidthColumns.test(static_cast<size_t>(column))) return;
    const int width = ColWidth(column);
    for (int c = 1; c < ColCount() && c < 256; ++c)
        if (EqualWidthColumns.test(static_cast<size_t>(c))) SetColWidth(c, width);
}

} // namespace k7
