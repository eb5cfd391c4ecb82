/*
 * Shows one row per cue with its name and one column per relay, and turns presses on relay cells
 * into relay edits. RelayModel gives each relay cell the cue's shown relay state as text and
 * colour. tRelayGrid maps a pressed column to its relay number and runs RelayStep through
 * WithEdit. The form wraps the grid and a popup menu parented to it.
 */
#include "grids/RelayGrid.h"

#include "edit/RelayEdits.h"
#include "grids/ShowText.h"
#include "show/Show.h"
#include "util/UserText.h"

namespace k7 {

namespace {
constexpr int FirstRelayColumn = 2;
// Relay columns follow the cue and name columns, so column 2 is relay 1 and column 5 is relay 4.
// The cue and name columns, and any column past the last relay, give 0, which callers read as no
// relay.
int RelayOfColumn(int column)
{
    return column >= FirstRelayColumn && column < FirstRelayColumn + RelayCount ? column - 1 : 0;
}
} // namespace

// -------------------------------------------------------------- RelayModel

QString RelayModel::HeadingText(int column) const
{
    if (column == 0) return tr("Cue");
    if (column == 1) return tr("Name");
    const int relay = RelayOfColumn(column);
    return relay ? QString::number(relay) : QString();
}

QString RelayModel::CellText(int column, int row) const
{
    if (column == 0) return CueRowModel::CellText(column, row);
    const CueRecord* cue = Cue(row);
    if (!cue) return {};
    if (column == 1) return ShowText(cue->Name);
    const int relay = RelayOfColumn(column);
    // The state text goes through UserText under the "k7::Edits" context and is decoded as UTF-8.
    return relay ? QString::fromStdString(UserText("k7::Edits", RelayStateText(ShownRelayState(*cue, relay))))
                 : QString();
}

QColor RelayModel::CellTextColour(int column, int row) const
{
    const CueRecord* cue = Cue(row);
    const Show* show = CurrentShow();
    // Without a cue or a show, every column is black, the name column included.
    if (!cue || !show) return Qt::black;
    const int relay = RelayOfColumn(column);
    if (!relay) return CueRowModel::CellTextColour(column, row);
    // RelaysUnchanged and RelayStep take the cue index, which is the grid row less 1.
    if (RelaysUnchanged(*show, row - 1)) return QColor(192, 192, 192);
    return ShownRelayState(*cue, relay) == RelayOff ? QColor(Qt::black) : QColor(128, 0, 0);
}

// --------------------------------------------------------------- tRelayGrid

tRelayGrid::tRelayGrid(EditorHost& host, QWidget* parent) : FixedNameCueGrid(new RelayModel(host), host, parent)
{
    Model()->SetColumnCount(FirstRelayColumn + RelayCount);
    SetColWidth(0, 48);
    SetColWidth(1, 150);
    for (int c = FirstRelayColumn; c < FirstRelayColumn + RelayCount; ++c) {
        SetColWidth(c, 34);
        EqualWidthColumns.set(static_cast<size_t>(c));
    }
}

void tRelayGrid::ClickRelay(int row, int relay, bool up)
{
    if (!IsCueRow(row) || relay < 1 || relay > RelayCount) return;
    // Column 1 is the only selectable column, so the name cell of the pressed row becomes current
    // before the edit runs.
    SetCurrentCell(1, row);
    WithEdit([row, relay, up](EditContext& ctx) { RelayStep(ctx, row - 1, relay, up); });
}

bool tRelayGrid::IsStepColumn(int column) const { return RelayOfColumn(column) != 0; }

void tRelayGrid::Step(int column, int row, bool up) { ClickRelay(row, RelayOfColumn(column), up); }

bool tRelayGrid::StepPress(int column, int row, Qt::MouseButton button)
{
    if (button == Qt::LeftButton || button == Qt::RightButton)
        Step(column, row, button == Qt::LeftButton);
    else if (IsCueRow(row))
        SetCurrentCell(1, row);
    // Always true, so the press ends here. Buttons other than left and right only move to the name
    // cell of a cue row.
    return true;
}

// ----------------------------------------------------------- TRelayGridForm

TRelayGridForm::TRelayGridForm(EditorHost& host, QAction* action, QWidget* parent)
    : tGridForm(host, EditorId::RelayGrid, action, parent), grid_(new tRelayGrid(host)), menu_(new QMenu(grid_))
{
    menu_->setObjectName(QStringLiteral("GridMenu"));
    AddFixedNameCueMenu(menu_, grid_);
    InstallGrid(grid_, true, false);
}

} // namespace k7
