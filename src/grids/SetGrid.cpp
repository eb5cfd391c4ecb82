/*
 * Lists the show's channel sets, one row per set with a fixed row count; each row holds the set's
 * number, its title and a swatch of its colour. SetModel reads the texts from the current show.
 * tSetGrid draws the swatch and commits title edits through RunEdit. A left press in the swatch
 * column opens the colour chooser: the ColourChooser function when it is set, otherwise the Qt
 * colour dialog. Set numbers are the 1-based grid rows.
 */
#include "grids/SetGrid.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

#include "edit/ChannelEdits.h"
#include "grids/GridViews.h"
#include "grids/ShowText.h"
#include "show/Show.h"

namespace k7 {

// ----------------------------------------------------------------- SetModel

int SetModel::DataRowCount() const { return ChannelSetTable::Count; }

QString SetModel::HeadingText(int column) const
{
    if (column == 0) return tr("Set");
    return column == 1 ? tr("Title") : QString();
}

QString SetModel::CellText(int column, int row) const
{
    if (column == 0) return QString::number(row);
    const Show* show = host_.CurrentShow();
    return column == 1 && show ? ShowText(show->ChannelSets.Name(row)) : QString();
}

// ------------------------------------------------------------------ tSetGrid

tSetGrid::tSetGrid(EditorHost& host, QWidget* parent) : tCTGrid(new SetModel(host), &host.Views(), parent), host_(host)
{
    setObjectName(QStringLiteral("SetGrid"));
    Model()->SetColumnCount(3);
    SetColWidth(0, 24);
    SetColWidth(1, 100);
    SetColWidth(2, 20);
    verticalHeader()->setDefaultSectionSize(16);
}

void tSetGrid::EditorExit(int column, int row, const QString& text)
{
    const Show* show = host_.CurrentShow();
    // Only the title column of an existing set is committed; with no show open, the typed text is
    // dropped.
    if (column != 1 || row < 1 || row > ChannelSetTable::Count || !show) return;
    // StoredText turns characters that Latin-1 cannot hold into '?', so the comparison below uses
    // the stored form.
    const std::string typed = StoredText(text);
    if (typed == show->ChannelSets.Name(row)) return; // leaving the cell unchanged is no edit
    RunEdit(host_, [row, &typed](EditContext& ctx) { SetChannelSetTitle(ctx, row, typed); });
    FillRow(row);
}

void tSetGrid::DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected)
{
    const Show* show = host_.CurrentShow();
    QColor background, text = Qt::black;
    // The background is filled before the column test, so the swatch cell also gets the selection
    // colour.
    SetCellColours(column, row, selected, background, text);
    p->fillRect(rect, background);
    const QRect r = rect.adjusted(1, 1, -1, -1);
    if (column == 2) {
        if (!show) return;
        // Centres the 11-pixel swatch. A 16-pixel rect leaves r 14 high, so top = r.top() + (14 -
        // 12) / 2 = r.top() + 1; a shorter cell clamps to r.top().
        const int top = r.top() + std::max(0, (r.height() - 12) / 2);
        p->setPen(Qt::black);
        p->setBrush(ColourFromBgr(show->ChannelSets.Colour(row)));
        p->drawRect(QRect(r.left(), top, 7, 11));
        return;
    }
    p->setFont(CellFont(false));
    p->setPen(ReadableOn(text, background));
    DrawCellText(p, Model()->CellText(column, row), rect, false);
}

void tSetGrid::ChooseColour(int row)
{
    const Show* show = host_.CurrentShow();
    if (!show || row < 1 || row > ChannelSetTable::Count) return;
    const QColor initial = ColourFromBgr(show->ChannelSets.Colour(row));
    // An invalid colour from the chooser means nothing was chosen.
    const QColor chosen = ColourChooser ? ColourChooser(initial) : QColorDialog::getColor(initial, this);
    // Confirmed or not, the windows that show the sets are redrawn.
    if (chosen.isValid())
        RunEdit(host_, [row, &chosen](EditContext& ctx) { SetChannelSetColour(ctx, row, BgrFromColour(chosen)); });
    else
        RunEdit(host_, [](EditContext& ctx) { ChannelSetsChanged(ctx); });
    InvalidateCell(2, row);
}

void tSetGrid::mousePressEvent(QMouseEvent* e)
{
    tCTGrid::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const QModelIndex idx = indexAt(e->position().toPoint());
    // Model indices are 0-based, so model column 1 is grid column 2 (the swatch) and model row 0
    // is set 1. The base handler runs first, so the selection moves before the chooser opens.
    if (idx.isValid() && idx.column() + 1 == 2) ChooseColour(idx.row() + 1);
}

// -------------------------------------------------------------- TSetGridForm

TSetGridForm::TSetGridForm(EditorHost& host, QAction* action, QWidget* parent)
    : tGridForm(host, EditorId::SetGrid, action, parent), grid_(new tSetGrid(host))
{
    InstallGrid(grid_, false, false);
    grid_->FillData(); // the sets exist without a layout too
}

} // namespace k7
