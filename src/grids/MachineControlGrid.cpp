/*
 * Shows one row per cue with that cue's Play From, Play To and Locate To times, plus a large
 * running-timecode display and a timecode-form chooser in the window's bottom bar.
 * MachineControlModel formats each point from the cue's timing and greys out points whose use flag
 * is off. tMachineControlGrid turns typed times and the "Use" menu toggles into cue edits. A
 * rebuild (RefreshRow(0)) calls back into the form through form_, so the button and the display
 * follow the chosen form. ClockWindows passes clock changes on to this form's display and to the
 * cue grid's step bar.
 */
#include "grids/MachineControlGrid.h"
#include "grids/ShowText.h"
#include <QMdiArea>
#include <QScrollBar>
#include <QStyle>

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <array>

#include "edit/CueEdits.h"
#include "grids/GridViews.h"
#include "show/Show.h"
#include "util/UserText.h"

namespace k7 {

namespace {

// The text colour of a transport point whose use flag is off.
const QColor Silver(192, 192, 192);

} // namespace

const MachinePoint* MachinePointOfColumn(int column)
{
    // The columns show the points in their order.
    return column >= PlayFromColumn && column <= LocateToColumn ? &MachinePoints[column - PlayFromColumn] : nullptr;
}

// ----------------------------------------------------- MachineControlModel

QString MachineControlModel::HeadingText(int column) const
{
    // With their context spelt out: lupdate does not place this function in its class.
    static const char* const Headings[] = {QT_TRANSLATE_NOOP("k7::MachineControlModel", "Cue"),
                                           QT_TRANSLATE_NOOP("k7::MachineControlModel", "Name"),
                                           QT_TRANSLATE_NOOP("k7::MachineControlModel", "Play From"),
                                           QT_TRANSLATE_NOOP("k7::MachineControlModel", "Play To"),
                                           QT_TRANSLATE_NOOP("k7::MachineControlModel", "Locate To")};
    // Any column outside 0..4 gets an empty heading.
    return column >= 0 && column < MachineControlColumnCount ? tr(Headings[column]) : QString();
}

QString MachineControlModel::CellText(int column, int row) const
{
    if (column == CueNumberColumn) return CueRowModel::CellText(column, row);
    const CueRecord* cue = Cue(row);
    const Show* show = CurrentShow();
    if (!cue || !show) return {};
    if (column == CueNameColumn) return ShowText(cue->Name);
    const MachinePoint* point = MachinePointOfColumn(column);
    if (!point) return {};
    const Timecode time = MachinePointTime(cue->Timing, *point);
    // A point that is not in use still shows its time when that time is non-zero; CellTextColour
    // draws it in silver.
    if (!(cue->Timing.MachineControl & point->Flag) && time == 0) return {};
    return QString::fromStdString(TimecodeToText(time, show->FramesPerSecond, show->TimecodeDecimal));
}

QColor MachineControlModel::CellTextColour(int column, int row) const
{
    const CueRecord* cue = Cue(row);
    if (const MachinePoint* point = MachinePointOfColumn(column);
        cue && point && !(cue->Timing.MachineControl & point->Flag))
        return Silver;
    return CueRowModel::CellTextColour(column, row);
}

bool MachineControlModel::CellEditable(int column, int row) const
{
    // Columns 1..4 are editable on cue rows. This method acts only on the three point columns: the
    // name column has no point, so its edits return at the first check.
    return column >= CueNameColumn && column <= LocateToColumn && Cue(row);
}

// ------------------------------------------------------ tMachineControlGrid

tMachineControlGrid::tMachineControlGrid(EditorHost& host, QWidget* parent)
    : CueRowGrid(new MachineControlModel(host), host, parent)
{
    Model()->SetColumnCount(MachineControlColumnCount);
    SetColWidth(0, 48);
    const int widths[] = {150, 78, 78, 78};
    for (int c = 1; c <= 4; ++c) SetColWidth(c, widths[c - 1]);
}

void tMachineControlGrid::EditorExit(int column, int row, const QString& text)
{
    const MachinePoint* point = MachinePointOfColumn(column);
    const Show* show = CurrentShow();
    if (!point || !Cue(row) || !show) return;
    const Timecode value = ReadTypedTime(text, *show);
    // ReadTypedTime gives a negative value when the text is not a time. Nothing is stored then,
    // and the point's own message is shown.
    if (value < 0) {
        host_.User().ShowUserMessage(UserText("k7::Edits", point->InvalidMessage));
    } else {
        // An emptied cell is passed on as `cleared` together with the value that was read.
        const bool cleared = text.trimmed().isEmpty();
        WithEdit([row, point, value, cleared](EditContext& ctx) {
            CueSetMachinePoint(ctx, row - 1, *point, value, cleared);
        });
    }
    FillRow(row); // after an invalid entry the cell shows the stored time again
}

void tMachineControlGrid::ToggleUse(uint8_t flag)
{
    const int row = Row();
    const CueRecord* cue = Cue(row);
    if (!cue) return;
    // Flips the one flag bit: a point in use is turned off, and one not in use is turned on.
    const bool on = !(cue->Timing.MachineControl & flag);
    WithEdit([row, flag, on](EditContext& ctx) { CueSetMachinePointUsed(ctx, row - 1, MachinePointOfFlag(flag), on); });
    FillRow(row);
    // The repaint brings the silver colouring up to date as well as the text.
    RepaintRow(row);
}

void tMachineControlGrid::RefreshRow(int row)
{
    CueRowGrid::RefreshRow(row);
    // form_ stays null until the form calls SetForm, so a rebuild before that point does not reach
    // the form.
    if (row == 0 && form_) form_->RedrawTimecodeForm();
}

// -------------------------------------------------- TMachineControlGridForm

TMachineControlGridForm::TMachineControlGridForm(EditorHost& host, QAction* action, QWidget* parent)
    : tGridForm(host, EditorId::MachineControlGrid, action, parent), grid_(new tMachineControlGrid(host)),
      menu_(new QMenu(grid_))
{
    menu_->setObjectName(QStringLiteral("MachineMenu"));
    menu_->addAction(tr("&Insert Cue\tIns"), grid_, [this] { grid_->InsertCue(); });
    menu_->addAction(tr("&Delete Cue\tDel"), grid_, [this] { grid_->DeleteCue(); });
    renumber_ = menu_->addAction(tr("&Renumber Cues"), grid_, [this] { grid_->RenumberCues(); });
    menu_->addSeparator();
    usePlayFrom_ = menu_->addAction(tr("Use Play &From"), grid_, [this] { grid_->ToggleUse(McPlayFrom); });
    usePlayTo_ = menu_->addAction(tr("Use &Play To"), grid_, [this] { grid_->ToggleUse(McPlayTo); });
    useLocateTo_ = menu_->addAction(tr("Use &Locate To"), grid_, [this] { grid_->ToggleUse(McLocateTo); });
    for (QAction* use : {usePlayFrom_, usePlayTo_, useLocateTo_}) use->setCheckable(true);
    menu_->addSeparator();
    menu_->addAction(tr("&Text Colour"), grid_, [this] { grid_->ChooseCueColour(false); });
    menu_->addAction(tr("&Background Colour"), grid_, [this] { grid_->ChooseCueColour(true); });
    menu_->addSeparator();
    menu_->addAction(tr("Default &Heights"), grid_, [this] { grid_->DefaultHeights(); });
    // Starts disabled; MenuAboutToShow turns it on when more than one row is selected.
    renumber_->setEnabled(false);
    connect(menu_, &QMenu::aboutToShow, this, &TMachineControlGridForm::MenuAboutToShow);
    grid_->SetPopupMenu(menu_);

    // The bottom bar: the timecode display, and the timecode form on the right.
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(grid_, 1);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 0, 4, 2);
    display_ = new QLabel(QStringLiteral("00:00:00:00"));
    display_->setObjectName(QStringLiteral("TimecodeDisplay"));
    QFont big = display_->font();
    big.setPointSize(24);
    big.setBold(true);
    big.setStyleHint(QFont::Monospace);
    display_->setFont(big);
    display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The minimum width fits the "00:00:00:00" text in this font plus a small margin.
    display_->setMinimumWidth(QFontMetrics(big).horizontalAdvance(QStringLiteral("00:00:00:00")) + 8);
    bar->addWidget(display_);
    bar->addStretch(1);
    bar->addSpacing(16); // the display never runs into "Timecode:"
    const Show* show = host.CurrentShow();
    form_ = new TimecodeFormBar(show && show->TimecodeDecimal);
    connect(form_, &TimecodeFormBar::FormChosen, this,
            [this](bool decimal) { SetTimecodeForm(Host(), decimal, EditorId::MachineControlGrid); });
    bar->addWidget(form_);
    layout->addLayout(bar);

    setWidget(body);
    InstallGrid(grid_, true, false);
    grid_->SetForm(this);
    // Scrolls to the stored top cue; the +1 turns the cue index into a grid row.
    if (show && show->Snapshots.Count() > 0) grid_->SetTopRow(show->Snapshots.TopCue + 1);
    // If the show's timecode is still in the first frame, ShowTimecode returns early and the
    // placeholder text stays.
    ShowTimecode();
}

void TMachineControlGridForm::ShowTimecode()
{
    const Show* show = Host().CurrentShow();
    if (!show) return;
    const Timecode now = show->ShownTimecode;
    // Quarter-frames do not count: the display changes once per frame.
    if ((shown_ & ~3) == (now & ~3)) return;
    WriteDisplay(*show);
}

void TMachineControlGridForm::WriteDisplay(const Show& show)
{
    shown_ = show.ShownTimecode;
    display_->setText(QString::fromStdString(TimecodeToText(shown_, show.FramesPerSecond, show.TimecodeDecimal)));
}

void TMachineControlGridForm::RedrawTimecodeForm()
{
    const Show* show = Host().CurrentShow();
    if (!show) return;
    form_->ShowForm(show->TimecodeDecimal);
    // Redrawn even within the first frame, where ShowTimecode would keep the old form.
    WriteDisplay(*show);
}

// Row 0 rebuilds the grid, and tMachineControlGrid::RefreshRow then calls RedrawTimecodeForm.
void TMachineControlGridForm::TimecodeFormChanged() { grid_->RefreshRow(0); }

void TMachineControlGridForm::MenuAboutToShow()
{
    const auto [top, bottom] = grid_->SelectedRows();
    // Renumbering needs a range: with a single selected row, top equals bottom and the action
    // stays disabled.
    renumber_->setEnabled(bottom > top);
    // With no cue on the current row, the check marks keep their last state.
    if (const CueRecord* cue = grid_->Cue(grid_->Row())) {
        usePlayFrom_->setChecked(cue->Timing.MachineControl & McPlayFrom);
        usePlayTo_->setChecked(cue->Timing.MachineControl & McPlayTo);
        useLocateTo_->setChecked(cue->Timing.MachineControl & McLocateTo);
    }
}

// ------------------------------------------------------------ ClockWindows

void ClockWindows::TimecodeChanged()
{
    // qobject_cast gives null for a null pointer or for another form type, and then nothing is
    // drawn.
    if (auto* machine = qobject_cast<TMachineControlGridForm*>(host_.OpenEditor(EditorId::MachineControlGrid)))
        machine->ShowTimecode();
}

void ClockWindows::StepBarChanged(int row)
{
    tGridForm* cues = host_.OpenEditor(EditorId::CueGrid);
    // Only column 1 of the given row in the cue grid is marked for repainting.
    if (tCTGrid* grid = cues ? cues->Grid() : nullptr) grid->InvalidateCell(1, row);
}

} // namespace k7
