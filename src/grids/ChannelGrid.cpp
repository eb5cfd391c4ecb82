/*
 * Implements the channel editor's model, grid and window. The model reads input channels from the
 * host's current show; CollectAliases sorts the alias library's entries into per-row lists in
 * aliases_. The grid calls CollectAliases in FillData and FillRow, then adds alias columns until
 * they hold the longest list. Column 1 is the name, columns 2 to SetsColumn() - 1 are aliases, and
 * the last column draws set boxes. Edits go through RunEdit and then FillRow. DrawCell,
 * SetAtOffset and the tooltip code share one box layout: boxes 10 px apart, with 2 px more after
 * every eighth box.
 */
#include "grids/ChannelGrid.h"

#include <QCloseEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "edit/ChannelEdits.h"
#include "grids/GridViews.h"
#include "grids/ShowText.h"
#include "show/Show.h"

namespace k7 {

namespace {
constexpr int SetCount = ChannelSetTable::Count;
const QColor Silver(192, 192, 192);
} // namespace

// ------------------------------------------------------------ ChannelGridModel

int ChannelGridModel::DataRowCount() const
{
    const Show* show = host_.CurrentShow();
    // A missing show or a show with no inputs still gives one empty data row.
    return std::max<int>(1, show ? static_cast<int>(InputChannels(*show).size()) : 0);
}

const ChannelEntry* ChannelGridModel::Channel(int row) const
{
    const Show* show = host_.CurrentShow();
    return show ? InputChannel(*show, row) : nullptr;
}

int ChannelGridModel::AliasAt(int column, int row) const
{
    // The empty row, rows read before CollectAliases, and columns outside the alias range all give
    // -1. Column c reads list entry c - 2, so column 2 holds a row's first alias.
    if (row < 1 || row > static_cast<int>(aliases_.size()) || column < 2 || column >= SetsColumn()) return -1;
    const std::vector<int>& list = aliases_[static_cast<size_t>(row - 1)];
    return column - 2 < static_cast<int>(list.size()) ? list[static_cast<size_t>(column - 2)] : -1;
}

int ChannelGridModel::CollectAliases()
{
    // The lists are cleared first, so without a show every AliasAt is -1 and no alias columns are
    // asked for.
    aliases_.clear();
    const Show* show = host_.CurrentShow();
    if (!show) return 0;
    const std::vector<const ChannelEntry*> inputs = InputChannels(*show);
    aliases_.resize(inputs.size());
    const tPresets* library = PresetLibrary(*show, AliasLibrary);
    size_t most = 0;
    // With no alias library the loop does nothing and the result is 0.
    for (int a = 0; library && a < library->Count(); ++a) {
        const int number = PresetChannelNumber(*library, a);
        // An alias whose channel number is not 1 to the input count is dropped. With 4 inputs,
        // numbers 0 and 5 are skipped.
        if (number < 1 || number > static_cast<int>(inputs.size())) continue;
        // The current-name alias is never shown.
        if (GetPreset(*library, a)->Record.Name() == inputs[static_cast<size_t>(number - 1)]->Record.Name()) continue;
        std::vector<int>& list = aliases_[static_cast<size_t>(number - 1)];
        // Lists keep library order. If library entries 3 and 7 both name channel 2, row 2 shows
        // entry 3 in column 2 and entry 7 in column 3.
        list.push_back(a);
        most = std::max(most, list.size());
    }
    return static_cast<int>(most);
}

QString ChannelGridModel::HeadingText(int column) const
{
    if (column == 0) return QStringLiteral("Channel");
    if (column == 1) return QStringLiteral("Current Name");
    if (column == SetsColumn()) return QStringLiteral("Sets");
    // Column 2 is headed "Alias 1".
    return QStringLiteral("Alias ") + QString::number(column - 1);
}

QString ChannelGridModel::CellText(int column, int row) const
{
    // The fixed column numbers every row, including the empty row.
    if (column == 0) return QString::number(row);
    const ChannelEntry* channel = Channel(row);
    const Show* show = host_.CurrentShow();
    if (!channel || !show) return {};
    if (column == 1) return ShowText(channel->Record.Name());
    const int alias = AliasAt(column, row);
    const tPresets* library = PresetLibrary(*show, AliasLibrary);
    const Preset* preset = library && alias >= 0 ? GetPreset(*library, alias) : nullptr;
    // An alias column past this row's aliases is blank.
    return preset ? ShowText(preset->Record.Name()) : QString();
}

// ------------------------------------------------------------- tChannelGrid

tChannelGrid::tChannelGrid(EditorHost& host, QWidget* parent)
    : tCTGrid(new ChannelGridModel(host), &host.Views(), parent), host_(host)
{
    setObjectName(QStringLiteral("ChannelGrid"));
    // Three grid columns at first: fixed, name, and "Sets" as column 2.
    Model()->SetColumnCount(3);
    SetColWidth(0, 48);
    SetColWidth(1, 100);
    SetColWidth(2, 328);
    // Mouse moves arrive without a button held, which the set tooltips need.
    viewport()->setMouseTracking(true);
}

void tChannelGrid::EnsureAliasColumns(int n)
{
    while (ColCount() - 3 < n) AddAliasColumn();
}

void tChannelGrid::AddAliasColumn()
{
    // The model reset below can change the column widths, so they are saved first and applied
    // again afterwards.
    std::vector<int> widths;
    for (int c = 1; c < ColCount(); ++c) widths.push_back(ColWidth(c));
    const int column = Col(), row = Row();
    const int sets = widths.back();
    Model()->SetColumnCount(ColCount() + 1);
    Model()->Rebuild();
    // The old "Sets" position becomes the new alias column and takes the old "Sets" width. Going
    // from 3 to 4 columns with widths 100 and 328 gives 100, 328, 328.
    for (int c = 1; c < ColCount() - 1; ++c) SetColWidth(c, widths[static_cast<size_t>(c - 1)]);
    SetColWidth(ColCount() - 1, sets);
    // The new alias column joins the equal-width group, capped at the bitset's last bit.
    EqualWidthColumns.set(static_cast<size_t>(std::min(ColCount() - 2, 255)));
    // The reset loses the current cell, so it is set again when there was one.
    if (row > 0) SetCurrentCell(column, row);
}

void tChannelGrid::FillData()
{
    // The columns must exist before the base rebuild reads any cell.
    EnsureAliasColumns(ChannelModel()->CollectAliases());
    tCTGrid::FillData();
}

void tChannelGrid::FillRow(int)
{
    // The row is ignored because every alias change renumbers library indices.
    EnsureAliasColumns(ChannelModel()->CollectAliases());
    Model()->AllChanged();
    viewport()->update();
}

int tChannelGrid::RowOfChannel(uint16_t channelId) const
{
    for (int row = 1; row < RowCount(); ++row)
        if (const ChannelEntry* c = ChannelModel()->Channel(row); c && c->Id() == channelId) return row;
    // 0 means no row holds the channel.
    return 0;
}

void tChannelGrid::EditorExit(int column, int row, const QString& text)
{
    const ChannelEntry* channel = ChannelModel()->Channel(row);
    // The fixed column and "Sets" take no text.
    if (!channel || column < 1 || column >= ChannelModel()->SetsColumn()) return;
    const std::string typed = StoredText(text);
    const ChannelId id = channel->Id();
    if (column == 1) {
        // The name is compared in its stored form.
        if (typed == channel->Record.Name()) return; // leaving the cell unchanged is no edit
        RunEdit(host_, [row, &typed](EditContext& ctx) { SetChannelName(ctx, row, typed); });
    } else if (const int alias = ChannelModel()->AliasAt(column, row); alias >= 0) {
        // The alias is compared in display form, because CellText shows it through ShowText.
        if (ShowText(typed) == ChannelModel()->CellText(column, row)) return;
        // Clearing an alias cell deletes that alias for this channel.
        if (typed.empty())
            RunEdit(host_, [alias, id](EditContext& ctx) { DeleteAlias(ctx, alias, id); });
        else
            RunEdit(host_, [alias, &typed](EditContext& ctx) { RenameAlias(ctx, alias, typed); });
    } else {
        // A cell past this row's aliases creates a new alias, unless the text is empty.
        if (typed.empty()) return;
        RunEdit(host_, [row, &typed](EditContext& ctx) { CreateAlias(ctx, row, typed); });
    }
    // All rows refresh, since alias indices may have shifted.
    FillRow(row);
}

int tChannelGrid::SetAtOffset(int x)
{
    if (x < 0) return -1;
    // Reverses SetBoxLeft with integer division. For x = 85: (85 - 2) / 10 = 8, and box 8 starts
    // at 82. The gap after a box counts as that box.
    const int set = (x - 2 * (x / 80)) / 10;
    return set < SetCount ? set : -1;
}

void tChannelGrid::DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected)
{
    const ChannelEntry* channel = ChannelModel()->Channel(row);
    const Show* show = host_.CurrentShow();
    // Other columns, and rows without a channel, use the shared drawing.
    if (column != ChannelModel()->SetsColumn() || !channel || !show) {
        tCTGrid::DrawCell(p, column, row, rect, selected);
        return;
    }
    QColor background, text = Qt::black;
    // Passing false for selected keeps the strip's background free of the selection colour.
    SetCellColours(column, row, false, background, text);
    p->fillRect(rect, background);
    // The 12 px boxes are centred vertically; rows shorter than that start them at the top.
    const int top = rect.top() + std::max(0, (rect.height() - 12) / 2);
    const uint32_t sets = channel->Record.Sets();
    for (int s = 0; s < SetCount; ++s) {
        // Bit s of the channel's sets is box s; the show numbers its sets from 1, hence s + 1.
        const bool member = (sets >> s) & 1u;
        p->setPen(member ? QColor(Qt::black) : Silver);
        p->setBrush(member ? ColourFromBgr(show->ChannelSets.Colour(s + 1)) : palette().color(QPalette::Base));
        p->drawRect(QRect(rect.left() + SetBoxLeft(s), top, 7, 11));
    }
}

void tChannelGrid::ToggleSet(int row, int set)
{
    // Rows without a channel and out-of-range boxes are ignored. Only the "Sets" cell is redrawn.
    if (!ChannelModel()->Channel(row) || set < 0 || set >= SetCount) return;
    RunEdit(host_, [row, set](EditContext& ctx) { ToggleChannelSet(ctx, row, set); });
    InvalidateCell(ChannelModel()->SetsColumn(), row);
}

void tChannelGrid::ClearSets(int row)
{
    if (!ChannelModel()->Channel(row)) return;
    RunEdit(host_, [row](EditContext& ctx) { ClearChannelSets(ctx, row); });
    InvalidateCell(ChannelModel()->SetsColumn(), row);
}

QString tChannelGrid::SetTip(int row, int x) const
{
    const Show* show = host_.CurrentShow();
    const int set = SetAtOffset(x);
    if (!show || !ChannelModel()->Channel(row) || set < 0) return {};
    // Set numbers are 1-based in the tip text.
    return QString::number(set + 1) + QStringLiteral(" ") + ShowText(show->ChannelSets.Name(set + 1));
}

void tChannelGrid::mousePressEvent(QMouseEvent* e)
{
    // The base handles selection first. Model row and column are one less than grid row and
    // column.
    tCTGrid::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (!idx.isValid() || idx.column() + 1 != ChannelModel()->SetsColumn()) return;
    ToggleSet(idx.row() + 1, SetAtOffset(e->position().toPoint().x() - visualRect(idx).left()));
}

QString tChannelGrid::TipAt(const QPoint& pos, int& row, int& set) const
{
    const QModelIndex idx = indexAt(pos);
    row = idx.isValid() ? idx.row() + 1 : 0;
    // Off any cell, x is -1 and so set is -1.
    const int x = idx.isValid() ? pos.x() - visualRect(idx).left() : -1;
    set = SetAtOffset(x);
    const bool onStrip = idx.isValid() && idx.column() + 1 == ChannelModel()->SetsColumn();
    return onStrip ? SetTip(row, x) : QString();
}

void tChannelGrid::mouseMoveEvent(QMouseEvent* e)
{
    tCTGrid::mouseMoveEvent(e);
    int row = 0, set = -1;
    const QString tip = TipAt(e->position().toPoint(), row, set);
    if (tip.isEmpty()) {
        // Resetting tipSet_ lets the tip show again when the pointer comes back to the same box.
        tipSet_ = -1;
        QToolTip::hideText();
        return;
    }
    // Calling showText again at every pixel would move the tip.
    if (set == tipSet_ && row == tipRow_) return; // the same box: the tip stays as it is
    tipSet_ = set;
    tipRow_ = row;
    QToolTip::showText(e->globalPosition().toPoint(), tip, viewport());
}

bool tChannelGrid::viewportEvent(QEvent* event)
{
    // The view's own tooltip (none: the cells have no tip) would hide the set's
    // tip while the pointer rests on its box.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = 0, set = -1;
        const QString tip = TipAt(help->pos(), row, set);
        if (!tip.isEmpty()) {
            tipSet_ = set;
            tipRow_ = row;
            QToolTip::showText(help->globalPos(), tip, viewport());
            // Returning true keeps the base from handling the tooltip event.
            return true;
        }
    }
    return tCTGrid::viewportEvent(event);
}

// --------------------------------------------------------- TChannelGridForm

TChannelGridForm::TChannelGridForm(EditorHost& host, QAction* action, QWidget* parent)
    : tGridForm(host, EditorId::ChannelGrid, action, parent), grid_(new tChannelGrid(host)), menu_(new QMenu(grid_))
{
    menu_->setObjectName(QStringLiteral("GridMenu"));
    // The menu is a child of the grid, so it is deleted with it.
    menu_->addAction(QStringLiteral("&Clear Sets"), grid_, [this] { grid_->ClearSets(grid_->PointerRow()); });
    menu_->addAction(QStringLiteral("&Add Alias"), this, [this] { AddAliasClick(); });
    grid_->SetPopupMenu(menu_);
    // The rows and alias columns exist before the stored widths are applied.
    if (host.CurrentShow()) grid_->FillData();
    InstallGrid(grid_, false, false);
    // Paired with the Remove in closeEvent.
    host.Views().RepaintList.Add(grid_->viewport());
}

void TChannelGridForm::closeEvent(QCloseEvent* event)
{
    Host().Views().RepaintList.Remove(grid_->viewport());
    tGridForm::closeEvent(event);
}

void TChannelGridForm::RedrawChannel(uint16_t channelId)
{
    if (const int row = grid_->RowOfChannel(channelId)) grid_->RefreshRow(row);
}

void TChannelGridForm::RestoreColumnWidths(tCTGrid* grid)
{
    if (!grid) return;
    const ColumnWidthList list = ParseColumnWidths(Host().ColumnWidths(Key()).toStdString());
    // Item 0 is the fixed column count; items 1 to n are widths, and item n is the "Sets" width.
    if (!list.Complete || list.Items.size() < 2) return;
    const int n = static_cast<int>(list.Items.size()) - 1;
    const int m = std::min(n, grid->ColCount() - 1);
    // Stored [1, 100, 328, 328] on a 5-column grid: columns 1 and 2 get 100 and 328, "Sets" gets
    // 328, and column 3 keeps its width.
    for (int c = 1; c < m; ++c) grid->SetColWidth(c, list.Items[static_cast<size_t>(c)]);
    grid->SetColWidth(grid->ColCount() - 1, list.Items[static_cast<size_t>(n)]);
    grid->SetFixedCols(list.Items[0]);
}

void TChannelGridForm::AddAliasClick()
{
    grid_->AddAliasColumn();
    // The column just added sits next to "Sets".
    const int added = grid_->ColWidth(grid_->ColCount() - 2);
    int total = 0;
    for (int c = 0; c < grid_->ColCount(); ++c) total += grid_->ColWidth(c);
    const int client = widget() ? widget()->width() : width();
    // The window widens by one column when the free space left is less than that column's width.
    if (total >= client - added) resize(width() + added, height());
}

} // namespace k7
