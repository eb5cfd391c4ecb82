/*
 * Provides the cue list: models that turn the show's cues into cell texts and colours, grids that
 * turn user actions into edits, and an MDI form with a context menu and a scope legend. Grid row 0
 * holds no cue, and row r shows cue r-1, so every handler subtracts one before calling an edit
 * function. CueRowModel and CueRowGrid cover the number and name columns; CueGridModel and
 * tCueGrid add crossfade, step duration, notes and scope. Edits run through WithEdit with the
 * host, after which the grid re-fills rows where a cell's look depends on the change. tCueGrid
 * draws the scope dots itself and a shrinking step bar on the current cue.
 */
#include "grids/CueGrid.h"
#include "grids/ShowText.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "edit/CueEdits.h"
#include "edit/TimingEdits.h"
#include "edit/ViewState.h"
#include "grids/GridEditing.h"
#include "grids/GridViews.h"
#include "report/CueText.h"
#include "show/Show.h"
#include "util/IntHelpers.h"
#include "util/UserText.h"

namespace k7 {

// One colour per scope dot, in the same order as ScopeDotsLit's results and the legend texts in
// MakeBottomBar.
const QColor ScopeDotColours[ScopeDotCount] = {
    {255, 255, 255}, {128, 0, 0},     {0, 255, 255}, {0, 0, 255}, {0, 128, 0},   {255, 0, 0},
    {255, 255, 0},   {192, 192, 192}, {128, 0, 128}, {0, 255, 0}, {128, 128, 0},
};

// Dot 0 is lit when any scope set other than 10 is non-empty; the loop stops at the first one
// found. The remaining dots test fixed bits of Flags, the crossfade, step time and machine control
// bits.
std::array<bool, ScopeDotCount> ScopeDotsLit(const CueRecord& cue)
{
    bool controllers = false; // parameter sections of every channel type but 10
    for (int s = 1; s <= ScopeSetCount && !controllers; ++s)
        if (s != 10 && !cue.ScopeSetEmpty(s)) controllers = true;
    return {
        controllers,
        (cue.Flags & 0xC31E) != 0,
        (cue.Flags & 0x2000) != 0,
        (cue.Flags & 0x0020) != 0,
        (cue.Flags & 0x1000) != 0,
        (cue.Flags & 0x0800) != 0,
        (cue.Flags & 0x0400) != 0,
        cue.Crossfade != 0,
        cue.Timing.UseStepTime != 0,
        (cue.Timing.MachineControl & 3) != 0,
        (cue.Timing.MachineControl & 4) != 0,
    };
}

// Any bit set in the top byte means the cue has no colour of its own and gives the fallback.
// Otherwise the value is read as BGR, so 0xFF000000 gives the fallback and 0x000000FF goes through
// ColourFromBgr.
QColor CueColour(uint32_t stored, const QColor& fallback)
{
    return (stored & 0xFF000000u) != 0 ? fallback : ColourFromBgr(stored);
}

QColor CueTextColour(const CueRecord* cue) { return cue ? CueColour(cue->Timing.TextColour, Qt::black) : Qt::black; }

// ------------------------------------------------------------- CueRowModel

int CueRowModel::DataRowCount() const
{
    const Show* show = host_.CurrentShow();
    return show ? show->Snapshots.Count() : 0;
}

const CueRecord* CueRowModel::Cue(int row) const
{
    const Show* show = host_.CurrentShow();
    // Row 0 and below give null.
    return show && row >= 1 ? GetCue(*show, row - 1) : nullptr;
}

QString CueRowModel::CellText(int column, int row) const
{
    if (column != CueNumberColumn) return {};
    const CueRecord* cue = Cue(row);
    // Rows without a cue show "0" in the number column.
    return cue ? QString::fromStdString(CueNumberText(cue->Timing.Number)) : QStringLiteral("0");
}

QColor CueRowModel::CueBackColour(int row) const
{
    const CueRecord* cue = Cue(row);
    // No cue, or no colour of its own, gives an invalid QColor, leaving the choice of background
    // to the caller.
    return cue ? CueColour(cue->Timing.BackColour, QColor()) : QColor();
}

QColor CueRowModel::CellTextColour(int column, int row) const
{
    // Only the name column takes the cue's own colours.
    return column == CueNameColumn ? CueTextColour(Cue(row)) : QColor(Qt::black);
}

QColor CueRowModel::CellBackColour(int column, int row) const
{
    return column == CueNameColumn ? CueBackColour(row) : QColor();
}

bool CueRowModel::RowIsRelative(int row) const
{
    const CueRecord* cue = Cue(row);
    return cue && cue->Relative();
}

// ------------------------------------------------------------ CueGridModel

QString CueGridModel::HeadingText(int column) const
{
    static const char* const Headings[] = {QT_TR_NOOP("Cue"),          QT_TR_NOOP("Name"),  QT_TR_NOOP("Crossfade"),
                                           QT_TR_NOOP("StepDuration"), QT_TR_NOOP("Notes"), QT_TR_NOOP("Scope")};
    // Headings are marked with QT_TR_NOOP and translated at lookup; columns out of range get an
    // empty heading.
    return column >= 0 && column < CueGridColumnCount ? tr(Headings[column]) : QString();
}

QString CueGridModel::CellText(int column, int row) const
{
    if (column == CueNumberColumn) return CueRowModel::CellText(column, row);
    const CueRecord* cue = Cue(row);
    const Show* show = CurrentShow();
    if (!cue || !show) return {};
    switch (column) {
    case CueNameColumn: return ShowText(cue->Name);
    case CrossfadeColumn: return QString::fromStdString(CrossfadeText(*show, *cue));
    case StepDurationColumn:
        // Formatted with the show's frame rate and decimal timecode setting.
        return QString::fromStdString(StepDurationText(*cue, show->FramesPerSecond, show->TimecodeDecimal));
    case NotesColumn: return QString::fromStdString(NotesFirstLine(cue->Notes));
    default: return {};
    }
}

QColor CueGridModel::CellTextColour(int column, int row) const
{
    const CueRecord* cue = Cue(row);
    // Step duration is greyed while the cue does not use step time.
    if (column == StepDurationColumn && cue && !cue->Timing.UseStepTime) return QColor(192, 192, 192);
    // The notes column borrows the name column's colours.
    return CueRowModel::CellTextColour(column == NotesColumn ? CueNameColumn : column, row);
}

QColor CueGridModel::CellBackColour(int column, int row) const
{
    return CueRowModel::CellBackColour(column == NotesColumn ? CueNameColumn : column, row);
}

bool CueGridModel::CellEditable(int column, int row) const
{
    // The name, crossfade and step duration columns are editable, and only on rows with a cue.
    return column >= CueNameColumn && column <= StepDurationColumn && Cue(row);
}

// -------------------------------------------------------------- CueRowGrid

CueRowGrid::CueRowGrid(CueRowModel* model, EditorHost& host, QWidget* parent)
    : tCTGrid(model, &host.Views(), parent), host_(host)
{
    // Row drags are enabled; they end in RowMoved.
    SetRowMoving(true);
}

const CueRecord* CueRowGrid::Cue(int row) const
{
    const Show* show = host_.CurrentShow();
    return show && row >= 1 ? GetCue(*show, row - 1) : nullptr;
}

bool CueRowGrid::IsCueRow(int row) const { return Cue(row) != nullptr; }

void CueRowGrid::ApplyStoredHeight(int row)
{
    if (const CueRecord* cue = Cue(row))
        if (RowHeight(row) != cue->Timing.RowHeight) SetRowHeight(row, cue->Timing.RowHeight);
}

void CueRowGrid::FillRow(int row)
{
    tCTGrid::FillRow(row);
    ApplyStoredHeight(row);
}

void CueRowGrid::FillData()
{
    tCTGrid::FillData();
    // Row 0 is skipped, since it holds no cue.
    for (int row = 1; row < RowCount(); ++row) ApplyStoredHeight(row);
}

int CueRowGrid::CurrentCueRow() const
{
    const Show* show = host_.CurrentShow();
    if (!show) return 0;
    const int current = show->Snapshots.CurrentCue;
    // An out-of-range current cue, such as -1, gives 0, meaning no cue row.
    return current >= 0 && current < show->Snapshots.Count() ? current + 1 : 0;
}

QColor CueRowGrid::CurrentCueColour() const { return ColourFromBgr(host_.CurrentCueColour()); }

void CueRowGrid::WithEdit(const std::function<void(EditContext&)>& command) { RunEdit(host_, command); }

void CueRowGrid::SetEditText(int column, int row, const QString& text)
{
    if (column != CueNameColumn || !IsCueRow(row)) return;
    // Only the name column is renamed here; the other editable columns go through EditorExit.
    const std::string name = StoredText(text);
    WithEdit(
        [this, row, &name](EditContext& ctx) { CueRename(ctx, static_cast<const tCTGrid*>(this), row - 1, name); });
}

void CueRowGrid::InsertCue()
{
    const int row = Row();
    if (!IsCueRow(row)) return;
    WithEdit([row](EditContext& ctx) { CueInsert(ctx, row - 1); });
    // The new cue is the row below; its name is typed at once.
    SetCurrentCell(1, row + 1);
    OpenEditor();
}

void CueRowGrid::DeleteCue()
{
    const int row = Row();
    if (!IsCueRow(row)) return;
    // Any open cell editor is closed before the row goes away.
    CloseEditor(false);
    WithEdit([row](EditContext& ctx) { CueDelete(ctx, row - 1); });
}

void CueRowGrid::RenumberCues()
{
    const auto [top, bottom] = SelectedRows();
    // At least two selected rows are needed, which MenuAboutToShow also reflects.
    if (bottom <= top) return;
    // Init-captures: clang before 16 cannot capture structured bindings.
    WithEdit([first = top - 1, last = bottom - 1](EditContext& ctx) { CuesRenumber(ctx, first, last, true); });
}

void CueRowGrid::ChooseCueColour(bool background)
{
    // The row under the pointer wins over the current row; a pointer row of 0 or less means none.
    const int row = PointerRow() > 0 ? PointerRow() : Row();
    const CueRecord* cue = Cue(row);
    if (!cue) return;
    const uint32_t stored = background ? cue->Timing.BackColour : cue->Timing.TextColour;
    // Starts from the cue's own colour, else the base colour for backgrounds or black for text.
    const QColor initial = CueColour(stored, background ? palette().color(QPalette::Base) : QColor(Qt::black));
    const QColor chosen = QColorDialog::getColor(initial, this);
    if (!chosen.isValid()) return;
    cue = Cue(row); // the dialog let other events run
    if (!cue) return;
    // Only the chosen colour changes; the other keeps its stored value, including a stored "no
    // colour".
    const uint32_t text = background ? cue->Timing.TextColour : BgrFromColour(chosen);
    const uint32_t back = background ? BgrFromColour(chosen) : cue->Timing.BackColour;
    WithEdit([row, text, back](EditContext& ctx) { CueSetColours(ctx, row - 1, text, back); });
}

void CueRowGrid::DefaultHeights()
{
    // Every cue row gets 18 pixels, then RowHeightsChanged writes them to the show.
    for (int row = 1; row < RowCount(); ++row) SetRowHeight(row, 18);
    RowHeightsChanged();
}

void CueRowGrid::KeyUp(int key, Qt::KeyboardModifiers)
{
    // Acts on key release: Insert adds a cue, Delete removes the current one.
    if (key == Qt::Key_Insert)
        InsertCue();
    else if (key == Qt::Key_Delete)
        DeleteCue();
}

void CueRowGrid::RowMoved(int fromRow, int toRow)
{
    // Both ends of the drag must be cue rows, or the drag is ignored.
    if (!IsCueRow(fromRow) || !IsCueRow(toRow)) return;
    WithEdit([this, fromRow, toRow](EditContext& ctx) {
        CueMove(ctx, static_cast<const tCTGrid*>(this), fromRow - 1, toRow - 1);
    });
    // The header put the row back; the rebuild shows the move.
    Views()->RowFollowing = false;
    // RefreshRow(0) rebuilds the view with RowFollowing off, then the moved cue at toRow becomes
    // current.
    RefreshRow(0);
    Views()->RowFollowing = true;
    SetCurrentCell(Col(), toRow);
}

void CueRowGrid::RowHeightsChanged()
{
    Show* show = host_.CurrentShow();
    if (!show) return;
    for (int row = 1; row < RowCount(); ++row)
        if (Cue(row)) CueSetRowHeight(*show, row - 1, RowHeight(row));
}

// ----------------------------------------------------------------- tCueGrid

tCueGrid::tCueGrid(EditorHost& host, QWidget* parent) : CueRowGrid(new CueGridModel(host), host, parent)
{
    Model()->SetColumnCount(CueGridColumnCount);
    SetColWidth(0, 48);
    // Widths of columns 1 to 5, after 48 pixels for column 0.
    const int widths[] = {150, 61, 78, 200, 100};
    for (int c = 1; c <= 5; ++c) SetColWidth(c, widths[c - 1]);
}

void tCueGrid::EditorExit(int column, int row, const QString& text)
{
    const Show* show = host_.CurrentShow();
    // Only crossfade and step duration are read here; names arrive through SetEditText.
    if (!Cue(row) || !show || (column != CrossfadeColumn && column != StepDurationColumn)) return;
    const std::string typed = text.toStdString();
    const bool crossfade = column == CrossfadeColumn;
    const Timecode value = crossfade ? ReadTypedCrossfade(typed, *show) : ReadTypedTime(typed, *show);
    // A negative value means the typed text could not be read, so a message is shown and nothing
    // is stored.
    if (value < 0) {
        host_.User().ShowUserMessage(UserText("k7::Edits", crossfade ? InvalidCrossfadeText : InvalidStepDurationText));
    } else {
        WithEdit([row, crossfade, value](EditContext& ctx) {
            if (crossfade)
                CueSetCrossfade(ctx, row - 1, value);
            else
                CueSetStepDuration(ctx, row - 1, value);
        });
    }
    FillRow(row); // also after an invalid entry: the cell shows the stored value again
}

void tCueGrid::CellSelected(int column, int row)
{
    // Only a cell the user picks here opens the notes window; following
    // another grid or keeping the place in a rebuild does not.
    if (column != NotesColumn || !IsCueRow(row) || Following()) return;
    // An open notes window follows without taking the keyboard from the cue list.
    tGridForm* notes = host_.OpenEditor(EditorId::CueNotes);
    // ShowEditor is used only when no notes window is open yet.
    if (!notes) notes = host_.ShowEditor(EditorId::CueNotes);
    if (notes) notes->ShowCue(row - 1);
}

void tCueGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    CueRowGrid::mouseDoubleClickEvent(e);
    const QModelIndex idx = indexAt(e->position().toPoint());
    // Model indexes sit one below grid numbers in both column and row, so idx.row() is already the
    // cue index.
    if (idx.isValid() && idx.column() + 1 == NotesColumn && IsCueRow(idx.row() + 1))
        if (tGridForm* notes = host_.ShowEditor(EditorId::CueNotes)) notes->ShowCue(idx.row());
}

void tCueGrid::TopLeftChanged()
{
    // Stores the top visible cue, TopRow()-1, only when the grid has cue rows; the form's
    // constructor restores it with +1.
    if (Show* show = host_.CurrentShow(); show && RowCount() > 1) SetTopCue(*show, TopRow() - 1);
}

// Repaints only the scope cell.
void tCueGrid::RepaintScopeCell(int row) { InvalidateCell(5, row); }

void tCueGrid::ToggleStepTime()
{
    const int row = Row();
    const CueRecord* cue = Cue(row);
    if (!cue) return;
    const bool on = !cue->Timing.UseStepTime;
    WithEdit([row, on](EditContext& ctx) { CueSetStepTime(ctx, row - 1, on); });
    // Re-filled because the step duration's colour depends on step time.
    FillRow(row);
    RepaintRow(row);
}

void tCueGrid::ToggleRelative()
{
    const int row = Row();
    const CueRecord* cue = Cue(row);
    if (!cue) return;
    const bool makeRelative = !cue->Relative();
    WithEdit([row, makeRelative](EditContext& ctx) { CueSetRelative(ctx, row - 1, makeRelative); });
}

void tCueGrid::DrawScopeDots(QPainter* p, const CueRecord& cue, const QRect& rect, const QColor& background)
{
    const std::array<bool, ScopeDotCount> lit = ScopeDotsLit(cue);
    p->setRenderHint(QPainter::Antialiasing);
    // Dots are 7 pixels wide at a 9-pixel pitch, so 11 dots span 10*9+7 = 97 pixels of the
    // 100-pixel scope column.
    const int top = rect.top() + std::max(0, (rect.height() - 12) / 2);
    for (int d = 0; d < ScopeDotCount; ++d) {
        // Unlit dots get a grey outline filled with the cell's background.
        p->setPen(lit[d] ? QColor(Qt::black) : QColor(192, 192, 192));
        p->setBrush(lit[d] ? ScopeDotColours[d] : background);
        p->drawEllipse(QRect(rect.left() + 9 * d, top, 7, 7));
    }
}

void tCueGrid::DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected)
{
    const CueRecord* cue = Cue(row);
    // Scope cells of cue rows are painted entirely here; other cells go to the base class.
    if (column == ScopeColumn && cue) {
        QColor background, text = Qt::black;
        SetCellColours(column, row, selected, background, text);
        p->fillRect(rect, background);
        DrawScopeDots(p, *cue, rect, background);
        return;
    }
    CueRowGrid::DrawCell(p, column, row, rect, selected);
    // The step bar of the current cue: two red bars that shrink as its step runs out.
    const Show* show = host_.CurrentShow();
    if (column != CueNameColumn || !cue || !show || row != CurrentCueRow() || cue->Timing.StepDuration == 0 ||
        show->Snapshots.FollowDue == -1)
        return;
    // How far TickClock still is from FollowDue, the remaining part of the step.
    const int64_t span = static_cast<int64_t>(show->Snapshots.FollowDue) - show->TickClock;
    const int64_t width = rect.right() - rect.left();
    // A step longer than the cue's duration (changed while it runs) fills the cell, no more.
    const int x = rect.left() + static_cast<int>(std::min(span * width / cue->Timing.StepDuration, width));
    // Once the step is overdue, span is negative and no bar is drawn.
    if (x < rect.left()) return;
    p->setPen(Qt::black);
    p->setBrush(QColor(255, 0, 0));
    // Rows taller than 18 pixels get a thicker top bar.
    const int topBar = rect.height() > 18 ? 3 : 2;
    p->drawRect(QRect(QPoint(rect.left(), rect.top()), QPoint(x + 1, rect.top() + topBar)));
    p->drawRect(QRect(QPoint(rect.left(), rect.bottom() - 2), QPoint(x + 1, rect.bottom() + 1)));
}

// ------------------------------------------------------------- TCueGridForm

TCueGridForm::TCueGridForm(EditorHost& host, QAction* action, QWidget* parent)
    : tGridForm(host, EditorId::CueGrid, action, parent), grid_(new tCueGrid(host)), menu_(new QMenu(grid_))
{
    menu_->setObjectName(QStringLiteral("CueMenu"));
    // The grid is each action's context, so the handlers are dropped with it.
    insert_ = menu_->addAction(tr("&Insert Cue\tIns"), grid_, [this] { grid_->InsertCue(); });
    delete_ = menu_->addAction(tr("&Delete Cue\tDel"), grid_, [this] { grid_->DeleteCue(); });
    renumber_ = menu_->addAction(tr("Re&Number Cues"), grid_, [this] { grid_->RenumberCues(); });
    menu_->addSeparator();
    relative_ = menu_->addAction(tr("&Relative Cue"), grid_, [this] { grid_->ToggleRelative(); });
    stepTime_ = menu_->addAction(tr("Use &Step Time"), grid_, [this] { grid_->ToggleStepTime(); });
    relative_->setCheckable(true);
    stepTime_->setCheckable(true);
    menu_->addSeparator();
    textColour_ = menu_->addAction(tr("&Text Colour"), grid_, [this] { grid_->ChooseCueColour(false); });
    backColour_ = menu_->addAction(tr("&Background Colour"), grid_, [this] { grid_->ChooseCueColour(true); });
    menu_->addSeparator();
    heights_ = menu_->addAction(tr("Default &Heights"), grid_, [this] { grid_->DefaultHeights(); });
    // Starts disabled; MenuAboutToShow enables it for a multi-row selection.
    renumber_->setEnabled(false);
    connect(menu_, &QMenu::aboutToShow, this, &TCueGridForm::MenuAboutToShow);
    grid_->SetPopupMenu(menu_);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(grid_, 1);
    layout->addWidget(MakeBottomBar());
    setWidget(body);
    InstallGrid(grid_, true, false);
    const Show* show = host.CurrentShow();
    // Restores the stored top cue, offset by one for grid row 0.
    if (show && show->Snapshots.Count() > 0) grid_->SetTopRow(show->Snapshots.TopCue + 1);
}

QWidget* TCueGridForm::MakeBottomBar()
{
    // The scope legend: the dots' colours with their texts; the timecode form on the right.
    auto* barWidget = new QWidget;
    QFont small = barWidget->font();
    small.setPointSize(8);
    barWidget->setFont(small);
    auto* bar = new QHBoxLayout(barWidget);
    bar->setContentsMargins(4, 0, 4, 2);
    bar->setSpacing(6); // the legend never runs into "Timecode:"
    // In a narrow window the legend gives way (its end is cut), never the timecode form.
    // The legend lies on a box that shows as much of it as fits.
    auto* legendBox = new QWidget;
    // An Ignored width lets the bar shrink the box below the legend's width. legendWidget is a
    // child outside any layout, so it keeps its own size and is clipped.
    legendBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* legendWidget = new QWidget(legendBox);
    auto* legendRow = new QHBoxLayout(legendWidget);
    legendRow->setContentsMargins(0, 0, 0, 0);
    legendRow->setSpacing(2);
    static const char* const Legend[] = {QT_TR_NOOP(" ctrlrs"), QT_TR_NOOP(" routes"), QT_TR_NOOP(" FX"),
                                         QT_TR_NOOP(" CGs"),    QT_TR_NOOP(" banks"),  QT_TR_NOOP(" relays"),
                                         QT_TR_NOOP(" midi"),   QT_TR_NOOP(" xfade"),  QT_TR_NOOP(" step"),
                                         QT_TR_NOOP(" play"),   QT_TR_NOOP(" locate")};
    for (int d = 0; d < ScopeDotCount; ++d) {
        auto* dot = new QLabel;
        QPixmap pm(9, 9);
        pm.fill(Qt::transparent);
        QPainter pp(&pm);
        pp.setRenderHint(QPainter::Antialiasing);
        pp.setPen(Qt::black);
        pp.setBrush(ScopeDotColours[d]);
        pp.drawEllipse(QRect(1, 1, 7, 7));
        pp.end();
        dot->setPixmap(pm);
        legendRow->addWidget(dot);
        legendRow->addWidget(new QLabel(tr(Legend[d])));
    }
    bar->addWidget(legendBox, 1);
    legendWidget->adjustSize(); // in the bar's small type
    // The box needs an explicit height, since its child is not in a layout.
    legendBox->setMinimumHeight(legendWidget->height());
    const Show* show = Host().CurrentShow();
    // Starts in the show's timecode form, or non-decimal with no show.
    form_ = new TimecodeFormBar(show && show->TimecodeDecimal);
    connect(form_, &TimecodeFormBar::FormChosen, this,
            [this](bool decimal) { SetTimecodeForm(Host(), decimal, EditorId::CueGrid); });
    form_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred); // never cut short
    bar->addWidget(form_);
    return barWidget;
}

QSize TCueGridForm::DefaultSize() const
{
    const QMdiArea* area = mdiArea();
    // Fills the MDI viewport, or gives an empty size when the form is not in an area.
    return area ? area->viewport()->size() : QSize();
}

void TCueGridForm::TimecodeFormChanged()
{
    // Rebuilds from row 0 so every time text is formatted again.
    grid_->RefreshRow(0);
    if (const Show* show = Host().CurrentShow()) form_->ShowForm(show->TimecodeDecimal);
}

void TCueGridForm::MenuAboutToShow()
{
    const auto [top, bottom] = grid_->SelectedRows();
    renumber_->setEnabled(bottom > top);
    // Check marks follow the current cue; on a row without a cue they keep their previous state.
    if (const CueRecord* cue = grid_->Cue(grid_->Row())) {
        stepTime_->setChecked(cue->Timing.UseStepTime != 0);
        relative_->setChecked(cue->Relative());
    }
}

} // namespace k7
