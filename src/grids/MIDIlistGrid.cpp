/*
 * Lists every MIDI event of every cue, one grid row per event. `MIDIlistModel::BuildRows` flattens
 * the show into `rows_`, one `MIDIRow` per event, and marks each cue's first row `First`. A cue
 * with no events still gets one row, whose `Event` is -1. The notifier speaks in cue rows (cue +
 * 1), so `tMIDIlistGrid` converts them to list rows through `FirstRowOf` and `RowsOf`. Edits,
 * steps, inserts and deletes become edit commands addressed by cue and event byte offset and run
 * through `RunEdit`. `rows_` changes only in `BuildRows`, which `FillData` calls, so adding or
 * removing events needs a full refresh.
 */
#include "grids/MIDIlistGrid.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "edit/CueEdits.h"
#include "grids/CueGrid.h"
#include "grids/GridViews.h"
#include "grids/MIDIChannelsGrid.h"
#include "grids/ShowText.h"
#include "show/Show.h"
#include "util/IntHelpers.h"
#include "util/UserText.h"

namespace k7 {

namespace {

// Cue, name and device come first, then the five event fields in columns 3 to 7.
constexpr int ColumnCount = 8;

// The event field a column shows and steps; none for columns 0..2.
std::optional<MIDIField> FieldOfColumn(int column)
{
    switch (column) {
    case 3: return MIDIField::Port;
    case 4: return MIDIField::Channel;
    case 5: return MIDIField::Command;
    case 6: return MIDIField::Data1;
    case 7: return MIDIField::Data2;
    default: return std::nullopt;
    }
}

// The span runs from the event's offset to the end of the cue's MIDI data; `cue.Midi` must not be
// null.
std::span<const uint8_t> EventBytes(const CueRecord& cue, const MIDIEvent& e)
{
    return std::span<const uint8_t>(cue.Midi->Data).subspan(static_cast<size_t>(e.Offset));
}

} // namespace

// ----------------------------------------------------------- MIDIlistModel

void MIDIlistModel::BuildRows()
{
    rows_.clear();
    const Show* show = host_.CurrentShow();
    if (!show) return;
    // For example, cue 0 with 3 events gives rows {0,0,first}, {0,1} and {0,2}; cue 1 with none
    // gives {1,-1,first}.
    for (int cue = 0; cue < show->Snapshots.Count(); ++cue) {
        const CueRecord* c = GetCue(std::as_const(*show), cue);
        const int events = c->Midi ? static_cast<int>(MidiEvents(c->Midi->Data).size()) : 0;
        rows_.push_back({cue, events > 0 ? 0 : -1, true});
        for (int e = 1; e < events; ++e) rows_.push_back({cue, e, false});
    }
}

const MIDIRow* MIDIlistModel::RowAt(int row) const
{
    // Row 0 (the heading) and rows past the end give null.
    return row >= 1 && row <= static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(row - 1)] : nullptr;
}

const CueRecord* MIDIlistModel::CueOf(int row) const
{
    const MIDIRow* r = RowAt(row);
    const Show* show = host_.CurrentShow();
    return r && show ? GetCue(std::as_const(*show), r->Cue) : nullptr;
}

std::optional<MIDIEvent> MIDIlistModel::EventOf(int row) const
{
    const MIDIRow* r = RowAt(row);
    const CueRecord* cue = CueOf(row);
    if (!r || !cue || !cue->Midi || r->Event < 0) return std::nullopt;
    // The events are parsed again from the bytes on every call. If the data has changed since
    // `BuildRows` and the stored index is past the current count, there is no event.
    const std::vector<MIDIEvent> events = MidiEvents(cue->Midi->Data);
    if (r->Event >= static_cast<int>(events.size())) return std::nullopt;
    return events[static_cast<size_t>(r->Event)];
}

int MIDIlistModel::FirstRowOf(int cue) const
{
    for (size_t k = 0; k < rows_.size(); ++k)
        if (rows_[k].Cue == cue) return static_cast<int>(k) + 1;
    // 0 means the cue has no row: it is out of range, or `rows_` is stale.
    return 0;
}

int MIDIlistModel::RowsOf(int cue) const
{
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [cue](const MIDIRow& r) { return r.Cue == cue; }));
}

int MIDIlistModel::ShownBase(int row) const
{
    const std::optional<MIDIEvent> e = EventOf(row);
    const Show* show = host_.CurrentShow();
    if (!e || !e->IsProgramChange() || !show) return 0;
    // `MidiChannelIndex` of the event's bytes picks the channel-name entry; 0 means none.
    const int entry = MidiChannelIndex(EventBytes(*CueOf(row), *e));
    // Only program changes on a channel whose base is set are shifted. For example, a stored Data1
    // of 4 shows as 5.
    return entry > 0 && show->MidiChannelNames.ProgramBase(entry) != 0 ? 1 : 0;
}

QString MIDIlistModel::HeadingText(int column) const
{
    static const char* const Headings[ColumnCount] = {
        QT_TR_NOOP("Cue"),     QT_TR_NOOP("Name"),    QT_TR_NOOP("MIDI device"),    QT_TR_NOOP("Port"),
        QT_TR_NOOP("Channel"), QT_TR_NOOP("Command"), QT_TR_NOOP("Note/Ctrl/Prog"), QT_TR_NOOP("Vel/Val")};
    return column >= 0 && column < ColumnCount ? tr(Headings[column]) : QString();
}

QString MIDIlistModel::CellText(int column, int row) const
{
    const MIDIRow* r = RowAt(row);
    const CueRecord* cue = CueOf(row);
    const Show* show = host_.CurrentShow();
    // Without a row, cue or show, column 0 reads "0" and every other cell is empty.
    if (!r || !cue || !show) return column == 0 ? QStringLiteral("0") : QString();
    // The cue number and name appear only on a cue's first row, so its later event rows leave
    // these cells empty.
    if (column == 0) return r->First ? QString::fromStdString(CueNumberText(cue->Timing.Number)) : QString();
    if (column == 1) return r->First ? ShowText(cue->Name) : QString();
    const std::optional<MIDIEvent> e = EventOf(row);
    if (!e) return {};
    switch (column) {
    case 2: {
        const int entry = MidiChannelIndex(EventBytes(*cue, *e));
        return entry > 0 ? ShowText(show->MidiChannelNames.Name(entry)) : QString();
    }
    case 3: return QString(QChar(e->PortLetter()));
    case 4: return QString::number(e->Channel());
    case 5: return QString::fromStdString(MidiCommandText(e->Status));
    case 6: return QString::number(e->Data1 + ShownBase(row));
    // A program change carries a single data byte, so its column 7 stays blank.
    case 7: return e->IsProgramChange() ? QString() : QString::number(e->Data2);
    default: return {};
    }
}

QColor MIDIlistModel::CellTextColour(int column, int row) const
{
    const CueRecord* cue = CueOf(row);
    return column == 1 ? CueTextColour(cue) : QColor(Qt::black);
}

bool MIDIlistModel::RowIsRelative(int row) const
{
    const MIDIRow* r = RowAt(row);
    const CueRecord* cue = CueOf(row);
    return r && r->First && cue && cue->Relative();
}

bool MIDIlistModel::CellEditable(int column, int row) const
{
    if (column == 1) return CueOf(row) != nullptr;
    const std::optional<MIDIEvent> e = EventOf(row);
    // Column 1 is editable on any row that has a cue. Columns 2 to 6 need an event, and column 7
    // also needs one that is not a program change; column 0 is never editable.
    return e && column >= 2 && (column < 7 || !e->IsProgramChange());
}

// ------------------------------------------------------------ tMIDIlistGrid

tMIDIlistGrid::tMIDIlistGrid(EditorHost& host, QWidget* parent)
    : tCTGrid(new MIDIlistModel(host), &host.Views(), parent), host_(host), model_(static_cast<MIDIlistModel*>(Model()))
{
    SetStepRepeat(true);
    model_->SetColumnCount(ColumnCount);
    const int widths[ColumnCount] = {48, 150, 77, 30, 53, 61, 55, 50};
    for (int c = 0; c < ColumnCount; ++c) SetColWidth(c, widths[c]);
    for (int c = 3; c <= 7; ++c) EqualWidthColumns.set(static_cast<size_t>(c));
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int tMIDIlistGrid::CueIndexOfRow(int row) const
{
    const MIDIRow* r = model_->RowAt(row);
    return r ? r->Cue : -1;
}

QColor tMIDIlistGrid::CurrentCueColour() const { return ColourFromBgr(host_.CurrentCueColour()); }

bool tMIDIlistGrid::IsCurrentCueRow(int row) const
{
    const Show* show = host_.CurrentShow();
    const MIDIRow* r = model_->RowAt(row);
    return show && r && r->Cue == show->Snapshots.CurrentCue;
}

bool tMIDIlistGrid::SameCueAsNext(int row) const
{
    const MIDIRow* r = model_->RowAt(row);
    const MIDIRow* next = model_->RowAt(row + 1);
    return r && next && r->Cue == next->Cue;
}

void tMIDIlistGrid::FillData()
{
    model_->BuildRows();
    tCTGrid::FillData();
}

void tMIDIlistGrid::RefreshRow(int row)
{
    // Row 0 or less asks for a full rebuild.
    if (row <= 0) {
        tCTGrid::RefreshRow(0);
        return;
    }
    // Notifier row r is cue r-1, not list row r.
    const int cue = row - 1;
    const Show* show = host_.CurrentShow();
    const CueRecord* c = show ? GetCue(std::as_const(*show), cue) : nullptr;
    if (!c) return;
    const int events = c->Midi ? static_cast<int>(MidiEvents(c->Midi->Data).size()) : 0;
    // Events came or went (another editor, a console): the rows are laid out again.
    const int first = model_->FirstRowOf(cue);
    const MIDIRow* shown = model_->RowAt(first);
    // A rebuild is needed when the cue's row count differs from max(events, 1), or when its
    // placeholder state flipped. For example, 2 rows against 3 events now differ. A cue going from
    // 0 events to 1 keeps one row, but `Event` -1 against `events` > 0 still catches it.
    if (!shown || model_->RowsOf(cue) != std::max(events, 1) || (shown->Event >= 0) != (events > 0)) {
        tCTGrid::RefreshRow(0);
        return;
    }
    // The layout still fits, so each of the cue's rows is redrawn in place.
    for (int r = first; r < first + std::max(events, 1); ++r) model_->RowChanged(r);
}

void tMIDIlistGrid::RepaintRow(int row)
{
    if (row <= 0) {
        horizontalHeader()->viewport()->update();
        return;
    }
    // `row` is a cue row here too; `first` of 0 means the cue has no rows to repaint.
    const int first = model_->FirstRowOf(row - 1);
    if (first == 0) return;
    for (int r = first; r < first + model_->RowsOf(row - 1); ++r) model_->RowChanged(r);
    viewport()->update();
}

void tMIDIlistGrid::FollowRow(int row)
{
    // If the current row already belongs to that cue, it stays put, so a selection on a cue's
    // later event is not pulled back to its first.
    if (CueIndexOfRow(Row()) == row - 1) return;
    const int first = model_->FirstRowOf(row - 1);
    if (first > 0) tCTGrid::FollowRow(first);
}

void tMIDIlistGrid::CentreRow(int row)
{
    const int first = model_->FirstRowOf(row - 1);
    if (first == 0) return;
    const int visible = VisibleRowCount();
    // The cue's first row is placed mid-view. For example, first 20 with 10 visible gives top
    // 20-5+1 = 16, held between 1 and `RowCount()`-visible.
    SetTopRow(Clamp(first - visible / 2 + 1, 1, RowCount() - visible));
}

void tMIDIlistGrid::DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected)
{
    QColor background, text = model_->CellTextColour(column, row);
    // The current-cue colour wins unless the cell is selected.
    if (IsCurrentCueRow(row) && !selected)
        background = CurrentCueColour();
    else
        SetCellColours(column, row, selected, background, text);
    p->fillRect(rect, background);
    p->setFont(CellFont(model_->CellBold(column, row)));
    p->setPen(ReadableOn(text, background));
    DrawCellText(p, model_->CellText(column, row), rect, true);
}

void tMIDIlistGrid::DrawFixedCell(QPainter* p, int row, const QRect& rect)
{
    const QColor background = IsCurrentCueRow(row) ? CurrentCueColour() : palette().color(QPalette::Button);
    p->fillRect(rect, background);
    p->setPen(palette().color(QPalette::Mid));
    p->drawLine(rect.topRight(), rect.bottomRight());
    // Rows of one cue read as one cell: no line between them.
    if (!SameCueAsNext(row)) p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->setFont(HeadingFont());
    p->setPen(Qt::black);
    DrawCellText(p, model_->CellText(0, row), rect.translated(0, 1), false);
    if (model_->RowIsRelative(row)) {
        QFont f = font();
        f.setPointSize(8);
        f.setBold(false);
        p->setFont(f);
        p->setPen(QColor(128, 0, 0));
        // "R" marks a relative cue at the right edge of its first row's fixed cell.
        p->drawText(QPoint(rect.right() + 1 - 10, rect.top() + 1 + QFontMetrics(f).ascent()), tr("R"));
    }
}

void tMIDIlistGrid::paintEvent(QPaintEvent* e)
{
    tCTGrid::paintEvent(e);
    // Paint over the line between two rows of the same cue in the name column.
    QPainter p(viewport());
    // `rowAt` gives -1 beyond the last row, so the loop bound falls back to `RowCount()`-1. Each
    // pair of visible rows that belong to one cue then has the grid line in column 0 repainted in
    // that cell's background colour.
    const int first = rowAt(0), last = rowAt(viewport()->height());
    const int x = columnViewportPosition(0), width = columnWidth(0);
    for (int r = std::max(first, 0) + 1; r <= (last < 0 ? RowCount() - 1 : last + 1); ++r) {
        if (!SameCueAsNext(r)) continue;
        const int y = rowViewportPosition(r - 1) + rowHeight(r - 1) - 1;
        const bool selected = selectionModel()->isSelected(model_->index(r, 0));
        QColor background, text = Qt::black;
        if (IsCurrentCueRow(r) && !selected)
            background = CurrentCueColour();
        else
            SetCellColours(1, r + 1, selected, background, text);
        p.setPen(background);
        p.drawLine(x, y, x + width - 2, y);
    }
}

bool tMIDIlistGrid::PressedCueHasEntry() const
{
    // The row under the pointer at the press wins over the current row. The popup menu uses this
    // to enable Delete.
    const CueRecord* cue = model_->CueOf(PointerRow() > 0 ? PointerRow() : Row());
    return cue && cue->Midi;
}

void tMIDIlistGrid::InsertMidi(uint8_t letter, uint8_t status)
{
    const int row = Row();
    const MIDIRow* r = model_->RowAt(row);
    if (!r) return;
    const int cue = r->Cue;
    // After the current row's event: before the next row's event of the same cue, else at the end.
    int offset = -1;
    // When the current row is the cue's last, `offset` stays -1.
    if (SameCueAsNext(row))
        if (const std::optional<MIDIEvent> next = model_->EventOf(row + 1)) offset = next->Offset;
    WithEdit([this, cue, offset, letter, status](EditContext& ctx) {
        MIDIEventInsert(ctx, this, cue, offset, letter, status);
    });
    // Insertion changes the cue's row count, so the whole list is rebuilt.
    tCTGrid::RefreshRow(0);
}

void tMIDIlistGrid::DeleteMidi()
{
    const int row = Row();
    const MIDIRow* r = model_->RowAt(row);
    const CueRecord* c = model_->CueOf(row);
    if (!r || !c || !c->Midi) return;
    const int cue = r->Cue;
    const std::optional<MIDIEvent> e = model_->EventOf(row);
    // A row without an event passes offset 0.
    const int offset = e ? e->Offset : 0;
    WithEdit([this, cue, offset](EditContext& ctx) { MIDIEventDelete(ctx, this, cue, offset); });
    tCTGrid::RefreshRow(0);
}

void tMIDIlistGrid::Step(int column, int row, bool up)
{
    const std::optional<MIDIField> field = FieldOfColumn(column);
    const MIDIRow* r = model_->RowAt(row);
    if (!field || !r) return;
    const int cue = r->Cue;
    std::optional<MIDIEvent> e = model_->EventOf(row);
    if (!e) {
        // Stepping down on an empty row does nothing. Stepping up first inserts an event with
        // `InsertMidi()`'s defaults, and the current cell is set again afterwards because the
        // insert rebuilt the list.
        if (!up) return;
        SetCurrentCell(column, row);
        InsertMidi();
        SetCurrentCell(column, row);
        e = model_->EventOf(row);
        if (!e) return;
    }
    // `MidiSteppedValue` gives the field's next value up or down from the event's current value.
    const int value = MidiSteppedValue(*e, *field, up);
    const int offset = e->Offset;
    WithEdit(
        [this, cue, offset, field, value](EditContext& ctx) { MIDIEventSet(ctx, this, cue, offset, *field, value); });
    // A cue-row refresh: only the cue's rows redraw unless their layout changed.
    RefreshRow(cue + 1);
}

void tMIDIlistGrid::EditorExit(int column, int row, const QString& text)
{
    const MIDIRow* r = model_->RowAt(row);
    if (!r) return;
    const int cue = r->Cue;
    if (column == 1) {
        const std::string name = StoredText(text);
        WithEdit([this, cue, &name](EditContext& ctx) { CueRename(ctx, this, cue, name); });
        RefreshRow(cue + 1);
        return;
    }
    const std::optional<MIDIEvent> e = model_->EventOf(row);
    const CueRecord* c = model_->CueOf(row);
    if (!e || !c) return;
    const QString typed = text.trimmed();
    if (column == 2) {
        const int entry = MidiChannelIndex(EventBytes(*c, *e));
        // An event without a channel-name entry has nothing to rename, and no refresh follows.
        if (entry == 0) return;
        const std::string name = StoredText(text);
        WithEdit([entry, &name](EditContext& ctx) { MIDIChannelRename(ctx, entry, name); });
        // The channel names window shows the same table, so an open one is relisted.
        if (auto* names = qobject_cast<TMIDIChannelsGridForm*>(host_.OpenEditor(EditorId::MIDIChannelsGrid)))
            names->Relist();
        return;
    }
    const std::optional<MIDIField> field = FieldOfColumn(column);
    if (!field) return;
    std::optional<int> value;
    bool isNumber = false;
    const int number = typed.toInt(&isNumber);
    switch (*field) {
    case MIDIField::Port: {
        const QString lower = typed.toLower();
        // "a" gives 0, "b" gives 1, and any other text gives 2, so every entry is accepted.
        value = lower == QStringLiteral("a") ? 0 : lower == QStringLiteral("b") ? 1 : 2;
        break;
    }
    case MIDIField::Channel:
        if (!isNumber) {
            host_.User().ShowUserMessage(
                FillArguments(tr("'%1' is not a valid integer value").toStdString(), {StoredText(text)}));
            break;
        }
        // Non-numbers are reported; numbers outside 1 to 16 leave `value` empty without a message.
        if (number >= 1 && number <= 16) value = number;
        break;
    case MIDIField::Command:
        // Text that `MidiKindFromText` does not recognise changes nothing, silently.
        if (const std::optional<uint8_t> kind = MidiKindFromText(StoredText(typed))) value = *kind;
        break;
    case MIDIField::Data1:
    case MIDIField::Data2: {
        // Non-numeric data is ignored without a message.
        if (!isNumber) break;
        // With base 1, Data1 accepts 1 to 128 and stores one less, so a typed 128 is stored as 127
        // and a 0 is rejected. Otherwise the range is 0 to 127, stored as typed.
        const int base = *field == MIDIField::Data1 ? model_->ShownBase(row) : 0;
        if (number < base || number > base + 127) {
            // A data byte of 128 or more is not MIDI: say so rather than store it.
            host_.User().ShowUserMessage(base == 1
                                             ? tr("%1 is not a valid program number: program numbers run from 1 to 128")
                                                   .arg(number)
                                                   .toStdString()
                                             : MidiFieldProblem(*field, number));
            break;
        }
        value = number - base;
        break;
    }
    }
    if (value) {
        const int offset = e->Offset;
        WithEdit([this, cue, offset, field, &value](EditContext& ctx) {
            MIDIEventSet(ctx, this, cue, offset, *field, *value);
        });
    }
    RefreshRow(cue + 1); // also after input that changed nothing: the cell shows the data again
}

// Columns 3 to 7 step, matching `FieldOfColumn`.
bool tMIDIlistGrid::IsStepColumn(int column) const { return FieldOfColumn(column).has_value(); }

// -------------------------------------------------------- TMIDIlistGridForm

TMIDIlistGridForm::TMIDIlistGridForm(EditorHost& host, QAction* action, QWidget* parent)
    : tGridForm(host, EditorId::MIDIlistGrid, action, parent), grid_(new tMIDIlistGrid(host)), menu_(new QMenu(grid_))
{
    menu_->setObjectName(QStringLiteral("GridMenu"));
    // The actions use `grid_` as context, so they disconnect if the grid is destroyed.
    menu_->addAction(tr("&Insert MIDI"), grid_, [this] { grid_->InsertMidi(); });
    delete_ = menu_->addAction(tr("&Delete MIDI"), grid_, [this] { grid_->DeleteMidi(); });
    // The Delete item is checked again each time the menu opens, against the pressed or current
    // cue's MIDI data.
    connect(menu_, &QMenu::aboutToShow, this, [this] { delete_->setEnabled(grid_->PressedCueHasEntry()); });
    grid_->SetPopupMenu(menu_);
    // Installed both as a cue-row grid and as a MIDI grid, so it follows the other cue grids and
    // receives `RefreshMIDIGrids`.
    InstallGrid(grid_, true, true);
}

} // namespace k7
