// The grid every editor window holds, on Qt's model/view classes.
//
// Rows and columns are numbered as the editors think of them: row 0 is the
// header row and column 0 the fixed column, so in a cue-row grid row r shows
// cue r - 1. The header row is the view's horizontal header, the fixed column
// its vertical header; model row r - 1 and model column c - 1 hold cell (c, r).
//
// A model per editor reads the show; the grid's delegate draws the cells.
// Refilling a row is one dataChanged, rebuilding is a model reset.
#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <bitset>
#include <cstdint>

#include <QMenu>

class QTimer;

namespace k7 {

class tCTGrid;
class GridViews;
class StepRepeat;

// Colours as the show stores them (0x00BBGGRR) and back.
QColor ColourFromBgr(uint32_t bgr);
uint32_t BgrFromColour(const QColor& c);
// The text colour, or black or white where it would vanish on the background.
QColor ReadableOn(const QColor& text, const QColor& background);

// What a grid shows. Editors derive one per grid and read their rows from the
// show each time a cell is asked for; nothing is copied into the model.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Grid coordinates: column 0 is the fixed column, row 0 the header row.
    virtual QString CellText(int column, int row) const = 0;
    virtual QString HeadingText(int column) const = 0;
    // The number of data rows the show has now (read at each rebuild).
    virtual int DataRowCount() const = 0;
    virtual QColor CellTextColour(int /*column*/, int /*row*/) const { return Qt::black; }
    // A background of the row's own (a cue's background colour) for a cell that
    // is neither selected nor in the current cue's row; invalid = the grid's.
    virtual QColor CellBackColour(int /*column*/, int /*row*/) const { return {}; }
    virtual bool CellBold(int /*column*/, int /*row*/) const { return false; }
    // Relative cues get the "R" marker in column 0.
    virtual bool RowIsRelative(int /*row*/) const { return false; }
    // The in-place editor may open here.
    virtual bool CellEditable(int /*column*/, int /*row*/) const { return false; }
    // The cell may become current.
    virtual bool CellSelectable(int /*column*/, int /*row*/) const { return true; }

    void SetColumnCount(int gridColumns); // including column 0
    // Columns below this count are fixed: drawn as fixed cells, never current.
    void SetFixedColumns(int n) { fixed_ = n; }
    int GridColumnCount() const { return columns_ + 1; }
    int GridRowCount() const { return rows_ + 1; }

    // `FillData`: a model reset that takes the row count from the show.
    void Rebuild();
    // `FillRow`: one row's cells and its fixed cell change.
    void RowChanged(int row);
    void ColumnChanged(int column);
    void AllChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int rows_ = 0;
    int columns_ = 23; // 24 grid columns at creation
    int fixed_ = 1;
};

// Draws cells through the grid and gives it the in-place editor's typing.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(tCTGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    tCTGrid* grid_;
};

// The two headers: they draw the header row and the fixed column, carry the
// Shift rule for moving rows and the Shift/Ctrl rule for equal sizes.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    GridHeader(Qt::Orientation orientation, tCTGrid* grid);
    // A press on a section edge resizes it.
    bool IsResizeHandle(int pos) const;
    bool Moving() const { return moving_; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    tCTGrid* grid_;
    bool pressed_ = false;    // the left button is down on this header
    int resized_ = -1;        // section resized during the current press
    bool moving_ = false;     // a row is being dragged by its fixed cell
    bool plainPress_ = false; // the left button went down on a fixed cell without Shift
    QPoint pressedAt_;
};

// `tCTGrid`: the base grid.
class tCTGrid : public QTableView {
    Q_OBJECT
public:
    tCTGrid(GridModel* model, GridViews* views, QWidget* parent = nullptr);
    ~tCTGrid() override;

    GridModel* Model() const { return model_; }
    GridViews* Views() const { return views_; }

    // Grid geometry in grid coordinates.
    int RowCount() const { return model_->GridRowCount(); }
    int ColCount() const { return model_->GridColumnCount(); }
    int Row() const; // current row, 0 when none
    int Col() const; // current column, 0 when none
    void SetCurrentCell(int column, int row);
    int TopRow() const; // first visible row (1 when at the top)
    void SetTopRow(int row);
    int LeftCol() const;
    void SetLeftCol(int column);
    int VisibleRowCount() const; // fully visible data rows
    int ColWidth(int column) const;
    void SetColWidth(int column, int width);
    int RowHeight(int row) const;
    void SetRowHeight(int row, int height);
    // Rows spanned by the selection (top, bottom); the current row when nothing is selected.
    std::pair<int, int> SelectedRows() const;
    int FixedCols() const { return fixedCols_; }
    // `SetFixedNameColumn`: two fixed columns when on, one when off. The name
    // column (column 1) then stays in view when the grid scrolls sideways.
    void SetFixedNameColumn(bool on) { SetFixedCols(on ? 2 : 1); }
    void SetFixedCols(int n);
    // Widens every column that is too narrow for its heading or the texts it
    // holds now (a grid with no stored widths).
    void FitColumns();
    // The view that keeps the name column in place while it is fixed, or none.
    QTableView* FrozenColumn() const { return frozen_; }
    int FontSize() const { return fontSize_; }
    int PointerCol() const { return pointerCol_; }
    int PointerRow() const { return pointerRow_; }

    std::bitset<256> EqualWidthColumns;
    void SetPopupMenu(QMenu* menu) { popup_ = menu; }
    QMenu* PopupMenu() const { return popup_; }
    // Row moving by dragging a fixed cell (cue-row editors), with Shift held.
    void SetRowMoving(bool on);
    bool RowMoving() const { return rowMoving_; }
    bool FollowSuppress() const { return followSuppress_; }

    // The in-place editor when it is open (`ActiveEditor`). The grid keeps the
    // editor it opened until that editor closes, so an editor that was closed
    // and waits for deletion is never taken for the open one.
    QLineEdit* ActiveEditor() const;
    bool EditorOpen() const { return state() == QAbstractItemView::EditingState && editor_; }
    void OpenEditor();
    using QTableView::edit;
    void CloseEditor(bool commit);
    // The delegate made an editor for this grid.
    void EditorCreated(QLineEdit* editor);

    // Virtual operations of the framework.
    virtual void FillRow(int row);
    virtual void FillData();
    virtual void EditorExit(int column, int row, const QString& text);
    virtual void RefreshRow(int row);
    virtual void RepaintRow(int row);
    virtual void FollowRow(int row);
    virtual void CentreRow(int row);
    virtual void RepaintColumn(int column);
    // `InvalidateCell`: redraws one cell (also where the fixed name column shows it).
    void InvalidateCell(int column, int row);

    // Drawing (the delegate and the headers call these).
    virtual void DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected);
    virtual void DrawFixedCell(QPainter* p, int row, const QRect& rect);
    virtual void DrawHeading(QPainter* p, int column, const QRect& rect);
    // Background and text colour of a cell by the shared rules (current cue, fixed, selected).
    void SetCellColours(int column, int row, bool selected, QColor& background, QColor& text) const;
    void DrawCellText(QPainter* p, const QString& text, const QRect& rect, bool centred) const;
    QFont CellFont(bool bold) const;
    QFont HeadingFont() const;

    // Escape in the in-place editor: a cell that took each keystroke at once
    // (SetEditText) gets the text back that it had when editing began.
    void CancelEditor();

    // Events the editors take up. CellSelected also runs when the grid follows
    // another grid or keeps its place in a rebuild; Following() tells which.
    virtual void CellSelected(int /*column*/, int /*row*/) {}
    bool Following() const { return following_; }
    virtual void KeyUp(int /*key*/, Qt::KeyboardModifiers /*mods*/) {}
    virtual void SetEditText(int /*column*/, int /*row*/, const QString& /*text*/) {}
    virtual void RowMoved(int /*fromRow*/, int /*toRow*/) {}
    virtual void RowHeightsChanged() {}
    virtual void TopLeftChanged() {}
    // The cue a row stands for ("Fire Selected"); cue-row grids show cue r - 1 in row r.
    virtual int CueIndexOfRow(int row) const { return row - 1; }
    // The current cue row (current cue + 1) for the current-cue colour; 0 = none.
    virtual int CurrentCueRow() const { return 0; }
    virtual QColor CurrentCueColour() const { return Qt::red; }

    // Click-to-step. In the columns a grid names here a press steps the cell's
    // value (left button up, right button down) instead of editing it, and the
    // second press of a double click steps again rather than opening an editor.
    virtual bool IsStepColumn(int /*column*/) const { return false; }
    // One step of the value in a cell of a step column.
    virtual void Step(int /*column*/, int /*row*/, bool /*up*/) {}
    // Steps held down repeat (StepRepeat) on grids that switch it on.
    void SetStepRepeat(bool on);
    // The repeat's timer; none while repeating is off.
    QTimer* RepeatTimer() const;

    // Called by the headers.
    void HeaderRightClick(int row, const QPoint& globalPos);
    // A click on a row's fixed cell selects the row; a drag from it without Shift gets the message.
    void FixedCellClicked(int row);
    void FixedCellPressedWithoutShift();
    void SectionMovedByUser(int fromRow, int toRow);
    void RowResizedByUser(int row, Qt::KeyboardModifiers mods);
    void ColumnResizedByUser(int column, Qt::KeyboardModifiers mods);
    void DrawCornerCell(QPainter* p, const QRect& rect);
    bool RowBeingMoved(int row) const;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // A press on a cell of a step column: steps it and says whether the press
    // was taken. Here the current cell steps, by the left or right button and
    // while no editor is open; other presses go on to select and edit.
    virtual bool StepPress(int column, int row, Qt::MouseButton button);
    void keyPressEvent(QKeyEvent* e) override;
    // The view makes the first cell current when it first gets the focus: that
    // moves no other window (the notes window keeps its cue).
    void focusInEvent(QFocusEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    // No grid searches by typed letters: typing edits the focused cell.
    void keyboardSearch(const QString& /*search*/) override {}
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OpenPopupAt(int column, int row, const QPoint& globalPos);

private:
    GridModel* model_;
    GridViews* views_;
    GridHeader* rowHeader_;
    GridHeader* columnHeader_;
    QPointer<QMenu> popup_;
    int fontSize_ = 10;
    int pointerCol_ = 0;
    int pointerRow_ = 0;
    int fixedCols_ = 1;
    bool rowMoving_ = false;
    bool followSuppress_ = false;
    bool following_ = false;     // the current cell moves by FollowRow or a rebuild
    QPointer<QLineEdit> editor_; // the open in-place editor
    // The cell the editor opened on and the text it had then (Escape restores it).
    int editColumn_ = 0;
    int editRow_ = 0;
    QString editStartText_;
    QTableView* frozen_ = nullptr;
    StepRepeat* repeat_ = nullptr;
    ulong lastStepPress_ = 0; // time of the last press that stepped
    void UpdateFrozenColumn();
};

} // namespace k7
