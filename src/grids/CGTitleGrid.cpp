/*
 * Shows and edits each cue's control group titles in a grid whose row 0 holds the headings and
 * column 0 the cue numbers, so grid row r is cue r-1 and model index (r-1, c-1). The model reads
 * titles and their colours from the show; the grid turns typed text into CueRename or
 * SetControlGroupTitle edits. The form owns both popup menus and at most one channel selector,
 * whose clicks and Clear run AssignBank, AssignChannel, AssignSet or ClearControlGroup. Each such
 * edit returns the last cue it reached, and AfterAssignment refreshes that range and re-aims the
 * selector.
 */
#include "grids/CGTitleGrid.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <algorithm>
#include <utility>

#include "edit/ChannelEdits.h"
#include "edit/ControlGroups.h"
#include "edit/CueEdits.h"
#include "grids/GridViews.h"
#include "grids/ShowText.h"
#include "show/Show.h"

namespace k7 {

namespace {
// ControlGroupState 1 picks this colour, 2 picks the blue one, anything else black.
const QColor CarriedOver(0, 128, 0); // green
const QColor EditedHere(0, 0, 255);  // blue
} // namespace

// ------------------------------------------------------------ CGTitleModel

QString CGTitleModel::HeadingText(int column) const
{
    if (column == 0) return tr("Cue");
    if (column == 1) return tr("Name");
    // Grid column 2 is headed CG1, column 25 CG24.
    return tr("CG%1").arg(column - 1);
}

QString CGTitleModel::CellText(int column, int row) const
{
    if (column == 0) return CueRowModel::CellText(column, row);
    const CueRecord* cue = Cue(row);
    const Show* show = CurrentShow();
    if (!cue || !show) return {};
    if (column == 1) return ShowText(cue->Name);
    const int g = tCGTitleGrid::GroupOfColumn(column);
    // Row 0 is the heading row, so row - 1 is the cue index.
    const CueChannelRecord* record = g ? ControlGroupRecord(*show, row - 1, g) : nullptr;
    return record ? ShowText(record->Name()) : QString();
}

QColor CGTitleModel::CellTextColour(int column, int row) const
{
    const CueRecord* cue = Cue(row);
    const Show* show = CurrentShow();
    if (!cue || !show) return Qt::black;
    const int g = tCGTitleGrid::GroupOfColumn(column);
    // Only the number and name columns fall back to the base colours.
    if (!g) return CueRowModel::CellTextColour(column, row);
    switch (ControlGroupState(*show, row - 1, g)) {
    case 1: return CarriedOver;
    case 2: return EditedHere;
    default: return Qt::black;
    }
}

void CGTitleModel::RowsChanged(int first, int last)
{
    // Rows are grid rows; row 0 is the heading, so the range is clipped to real rows and shifted
    // by one for the model. For example, RowsChanged(4, 7) notifies model rows 3 to 6.
    first = std::max(first, 1);
    last = std::min(last, GridRowCount() - 1);
    if (first > last) return;
    emit dataChanged(index(first - 1, 0), index(last - 1, columnCount() - 1));
    // The cue numbers sit in the vertical header, which dataChanged does not cover.
    emit headerDataChanged(Qt::Vertical, first - 1, last - 1);
}

// ------------------------------------------------------------- tCGTitleGrid

tCGTitleGrid::tCGTitleGrid(EditorHost& host, QWidget* parent) : CueRowGrid(new CGTitleModel(host), host, parent)
{
    setObjectName(QStringLiteral("CGTitleGrid"));
    // 26 columns: cue number, name, then CG1..CG24 in columns 2..25.
    Model()->SetColumnCount(LastCGColumn + 1);
    SetColWidth(0, 48);
    SetColWidth(1, 150);
    for (int c = FirstCGColumn; c <= LastCGColumn; ++c) {
        SetColWidth(c, 64);
        EqualWidthColumns.set(static_cast<size_t>(c));
    }
}

void tCGTitleGrid::RefreshCues(int first, int last)
{
    if (last < first) return;
    // Cue indexes become grid rows (+1), and the range runs one row further because the next cue's
    // colours compare with the last one: cues 3..5 refresh grid rows 4..7.
    static_cast<CGTitleModel*>(Model())->RowsChanged(first + 1, last + 2);
    viewport()->update();
}

void tCGTitleGrid::EditorExit(int column, int row, const QString& text)
{
    // Column 0 is the cue number and is never edited here.
    if (!IsCueRow(row) || column < 1 || column > LastCGColumn) return;
    const std::string typed = StoredText(text);
    const int cue = row - 1;
    if (column == 1) {
        // An unchanged name makes no edit and sends nothing.
        if (Cue(row)->Name == typed) return;
        WithEdit(
            [this, cue, &typed](EditContext& ctx) { CueRename(ctx, static_cast<const tCTGrid*>(this), cue, typed); });
    } else {
        int last = -1;
        // last stays -1 if the edit reports no reach; the max below still refreshes the cue's own
        // row.
        WithEdit([&](EditContext& ctx) { last = SetControlGroupTitle(ctx, cue, GroupOfColumn(column), typed); });
        // A refused title leaves the cell as the cue holds it.
        RefreshCues(cue, std::max(last, cue));
    }
    // A selector aimed at this cue is re-aimed so it shows the new title and members.
    if (form_ && form_->Selector() && form_->Selector()->AimedCue() == cue) form_->AimSelector();
}

void tCGTitleGrid::CellSelected(int column, int row)
{
    if (form_ && GroupOfColumn(column) && IsCueRow(row)) form_->AimSelector();
}

void tCGTitleGrid::InsertCueHere()
{
    const int row = Row();
    if (!IsCueRow(row)) return;
    // Afterwards the cursor moves one row down; with only the number column fixed the name cell is
    // editable and its editor opens straight away.
    WithEdit([row](EditContext& ctx) { CueInsert(ctx, row - 1); });
    if (FixedCols() == 1) {
        SetCurrentCell(1, row + 1);
        OpenEditor();
    } else {
        SetCurrentCell(Col(), row + 1);
    }
}

void tCGTitleGrid::KeyUp(int key, Qt::KeyboardModifiers mods)
{
    if (key == Qt::Key_Insert)
        InsertCueHere();
    else
        CueRowGrid::KeyUp(key, mods);
}

void tCGTitleGrid::mousePressEvent(QMouseEvent* e)
{
    // The right button opens the cue menu on the number and name columns and
    // the titles menu on the control groups.
    if (e->button() == Qt::RightButton && titlesMenu_) {
        // The view's model columns are one less than grid columns, hence the + 1 before
        // GroupOfColumn.
        const QModelIndex idx = indexAt(e->position().toPoint());
        SetPopupMenu(idx.isValid() && GroupOfColumn(idx.column() + 1) ? titlesMenu_ : cueMenu_);
    }
    CueRowGrid::mousePressEvent(e);
    // Restored after the base handler has used it, so the titles menu applies only to the press
    // that hit a group cell.
    SetPopupMenu(cueMenu_); // a right click on a cue number uses the cue menu
}

// --------------------------------------------------------- TCGTitleGridForm

TCGTitleGridForm::TCGTitleGridForm(EditorHost& host, QAction* action, QWidget* parent)
    : tGridForm(host, EditorId::CGTitleGrid, action, parent), grid_(new tCGTitleGrid(host)), cueMenu_(new QMenu(grid_)),
      titlesMenu_(new QMenu(grid_))
{
    cueMenu_->setObjectName(QStringLiteral("CueMenu"));
    cueMenu_->addAction(tr("&Insert Cue\tIns"), grid_, [this] { grid_->InsertCueHere(); });
    cueMenu_->addAction(tr("&Delete Cue\tDel"), grid_, [this] { grid_->DeleteCue(); });
    renumber_ = cueMenu_->addAction(tr("&Renumber Cues"), grid_, [this] { grid_->RenumberCues(); });
    cueMenu_->addSeparator();
    cueMenu_->addAction(tr("&Text Colour"), grid_, [this] { grid_->ChooseCueColour(false); });
    cueMenu_->addAction(tr("&Background Colour"), grid_, [this] { grid_->ChooseCueColour(true); });
    cueMenu_->addSeparator();
    cueMenu_->addAction(tr("Default &Heights"), grid_, [this] { grid_->DefaultHeights(); });
    fixedName_ = cueMenu_->addAction(tr("&Fixed Name Column"), grid_,
                                     [this] { grid_->SetFixedNameColumn(grid_->FixedCols() < 2); });
    fixedName_->setCheckable(true);
    // Enabled only in MenuAboutToShow, when the selection spans several rows.
    renumber_->setEnabled(false);
    connect(cueMenu_, &QMenu::aboutToShow, this, &TCGTitleGridForm::MenuAboutToShow);

    titlesMenu_->setObjectName(QStringLiteral("TitlesMenu"));
    titlesMenu_->addAction(tr("&Clear"), this, [this] { ClearItemClick(); });
    titlesMenu_->addAction(tr("&Assign"), this, [this] { AssignItemClick(); });
    grid_->SetMenus(cueMenu_, titlesMenu_);
    grid_->SetForm(this);

    InstallGrid(grid_, true, false);
    fixedName_->setChecked(grid_->FixedCols() == 2);
    const Show* show = host.CurrentShow();
    // TopCue is a cue index; grid rows are one ahead.
    if (show && show->Snapshots.Count() > 0) grid_->SetTopRow(show->Snapshots.TopCue + 1);
}

TCGTitleGridForm::~TCGTitleGridForm()
{
    // The QPointer is null once the selector has gone, so only a live selector is deleted.
    if (selector_) delete selector_.data();
}

void TCGTitleGridForm::closeEvent(QCloseEvent* event)
{
    // The selector belongs to this window and ends with it.
    if (selector_) selector_->close();
    tGridForm::closeEvent(event);
}

void TCGTitleGridForm::MenuAboutToShow()
{
    const auto [top, bottom] = grid_->SelectedRows();
    // Renumbering needs at least two selected rows.
    renumber_->setEnabled(bottom > top);
    fixedName_->setChecked(grid_->FixedCols() == 2);
}

bool TCGTitleGridForm::CurrentGroup(int& cue, int& group) const
{
    group = tCGTitleGrid::GroupOfColumn(grid_->Col());
    cue = grid_->Row() - 1;
    // cue and group are written even when false is returned; callers use them only on true.
    return group != 0 && grid_->IsCueRow(grid_->Row());
}

void TCGTitleGridForm::AimSelector()
{
    int cue = 0, group = 0;
    if (selector_ && CurrentGroup(cue, group)) selector_->Aim(cue, group);
}

void TCGTitleGridForm::RefreshSelector()
{
    if (selector_) selector_->Rebuild();
}

void TCGTitleGridForm::AfterAssignment(int cue, int last)
{
    grid_->RefreshCues(cue, last);
    if (selector_) {
        int c = 0, g = 0;
        if (CurrentGroup(c, g)) selector_->Aim(c, g);
    }
}

void TCGTitleGridForm::AssignItemClick()
{
    int cue = 0, group = 0;
    if (!CurrentGroup(cue, group)) return;
    // At most one selector per window: an open one is restored, raised and re-aimed instead of
    // creating another.
    if (selector_) {
        if (selector_->isMinimized()) selector_->showNormal();
        selector_->KeepOnScreen();
        selector_->raise();
        selector_->activateWindow();
        selector_->Aim(cue, group);
        return;
    }
    auto* selector = new TChannelSelectForm(Host(), this);
    selector_ = selector;
    selector->ChanSelGrid()->OnClick = [this](Qt::KeyboardModifiers mods) { SelectChannelClick(mods); };
    selector->SetSelGrid()->OnClick = [this](Qt::KeyboardModifiers) { SelectSetClick(); };
    connect(selector->ClearButton(), &QPushButton::clicked, this, [this] { ClearItemClick(); });
    // Clearing selector_ on close lets the next Assign build a fresh one.
    selector->OnClosed = [this] { selector_ = nullptr; };
    selector->Aim(cue, group);
    // The selector is placed beside the current cell, mapped to global coordinates from the model
    // index of that grid cell.
    const QModelIndex idx = grid_->model()->index(grid_->Row() - 1, grid_->Col() - 1);
    const QRect cell = grid_->visualRect(idx);
    selector->show();
    selector->PlaceAt(QRect(grid_->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
    selector->raise();
    selector->activateWindow();
}

void TCGTitleGridForm::SelectChannelClick(Qt::KeyboardModifiers mods)
{
    int cue = 0, group = 0;
    Show* show = Host().CurrentShow();
    if (!selector_ || !show || !CurrentGroup(cue, group)) return;
    // Shift or Ctrl toggles the channel instead of replacing the assignment.
    const bool toggle = (mods & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
    const SelectGrid* grid = selector_->ChanSelGrid();
    const int row = grid->Row(), column = grid->Col();
    const auto& rows = selector_->Rows();
    // The row is checked against the selector's own rows, as its rows come from its last rebuild.
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    const TChannelSelectForm::ChanRow& r = rows[static_cast<size_t>(row)];
    int last = -1;
    if (column == 0) {
        if (r.Alias) return;
        // Column 0 assigns the whole bank, numbered from 1 for AssignBank; alias rows have no bank
        // to assign.
        RunEdit(Host(), [&](EditContext& ctx) { last = AssignBank(ctx, cue, group, r.Bank + 1, toggle); });
    } else {
        // Eight channels per bank: bank 2, column 3 is channel 19.
        const int number = 8 * r.Bank + column; // the channel of this column
        const ChannelEntry* channel = InputChannel(*show, number);
        const tPresets* aliases = PresetLibrary(*show, AliasLibrary);
        if (!channel || !aliases) return;
        int alias = NoAlias;
        if (r.Alias) {
            alias = r.Cells[static_cast<size_t>(column - 1)];
            // An alias renamed or deleted since the last rebuild is not taken.
            if (!GetPreset(*aliases, alias) || PresetChannelNumber(*aliases, alias) != number) return;
        } else {
            const CueRecord* c = GetCue(std::as_const(*show), cue);
            const ChannelId id = channel->Id();
            const CueChannelRecord* rec =
                c ? FindCueChannelRecord(c->Channels, ChannelType(id), ChannelNumber(id)) : nullptr;
            // Picking a channel by its own name switches it back from an alias.
            if (!rec || !RecordNameMatches(*rec, channel->Record.Name()))
                alias = FindAlias(*aliases, number, channel->Record.Name());
        }
        const ChannelId id = channel->Id();
        RunEdit(Host(), [&](EditContext& ctx) {
            last = AssignChannel(ctx, cue, group, ChannelType(id), toggle, alias, ChannelNumber(id));
        });
    }
    AfterAssignment(cue, last);
}

void TCGTitleGridForm::SelectSetClick()
{
    int cue = 0, group = 0;
    if (!selector_ || !CurrentGroup(cue, group)) return;
    const SelectGrid* grid = selector_->SetSelGrid();
    // Eight sets per selector row: row 1, column 3 is set 11.
    const int set = grid->Row() * 8 + grid->Col();
    int last = -1;
    RunEdit(Host(), [&](EditContext& ctx) { last = AssignSet(ctx, cue, group, InputChannelType, set); });
    AfterAssignment(cue, last);
}

void TCGTitleGridForm::ClearItemClick()
{
    int cue = 0, group = 0;
    if (!CurrentGroup(cue, group)) return;
    int last = -1;
    RunEdit(Host(), [&](EditContext& ctx) { last = ClearControlGroup(ctx, cue, group); });
    AfterAssignment(cue, last);
}

} // namespace k7
