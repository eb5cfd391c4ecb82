/*
 * Shows one row per cue and one column per MIDI port and channel, each holding the number of the
 * program change that cue sends there. MIDIprogramModel reads each cell from the cue's MIDI data
 * through ProgramChangeOffset and MidiEventAt. tMIDIprogramGrid turns typed numbers, clicks and
 * the clear command into MIDIProgramSet edits, each run through WithEdit. Each channel column
 * carries a per-channel base: the grid shows and accepts the stored data byte plus that base, so
 * the stored value always lies in 0..127. Grid rows are cue index + 1, so every edit passes row -
 * 1 as the cue.
 */
#include "grids/MIDIprogramGrid.h"

#include "edit/CueEdits.h"
#include "edit/MIDIEdits.h"
#include "grids/ShowText.h"
#include "show/Show.h"
#include "util/UserText.h"

namespace k7 {

namespace {
// Columns 0 and 1 hold the cue number and name; the channel columns follow, 16 per port.
constexpr int FirstChannelColumn = 2;
constexpr int ChannelColumns = MIDIChannelNameTable::Count;
bool IsChannelColumn(int column)
{
    return column >= FirstChannelColumn && column < FirstChannelColumn + ChannelColumns;
}
} // namespace

// Worked example: column 2 is port 0, channel 1; column 17 is port 0, channel 16; column 18 is
// port 1, channel 1.
int ProgramColumnPort(int column) { return (column - FirstChannelColumn) / 16; }
int ProgramColumnChannel(int column) { return (column - FirstChannelColumn) % 16 + 1; }

// -------------------------------------------------------- MIDIprogramModel

QString MIDIprogramModel::HeadingText(int column) const
{
    if (column == 0) return tr("Cue");
    if (column == 1) return tr("Name");
    const Show* show = CurrentShow();
    if (!show || !IsChannelColumn(column)) return {};
    return ShowText(show->MidiChannelNames.Name(column - 1));
}

QString MIDIprogramModel::CellText(int column, int row) const
{
    if (column == 0) return CueRowModel::CellText(column, row);
    const CueRecord* cue = Cue(row);
    const Show* show = CurrentShow();
    if (!cue || !show) return {};
    if (column == 1) return ShowText(cue->Name);
    if (!IsChannelColumn(column) || !cue->Midi) return {};
    const int port = ProgramColumnPort(column), channel = ProgramColumnChannel(column);
    // A negative offset means this cue sends no program change on that port and channel, so the
    // cell stays empty.
    const int offset = ProgramChangeOffset(*show, row - 1, port, channel);
    if (offset < 0) return {};
    const std::optional<MIDIEvent> e = MidiEventAt(cue->Midi->Data, offset);
    // The stored data byte is 0..127 and the shown number adds the base: with base 1, a stored 0
    // shows as "1".
    return e ? QString::number(e->Data1 + ProgramBase(*show, port, channel)) : QString();
}

// --------------------------------------------------------- tMIDIprogramGrid

tMIDIprogramGrid::tMIDIprogramGrid(EditorHost& host, QWidget* parent)
    : FixedNameCueGrid(new MIDIprogramModel(host), host, parent)
{
    SetStepRepeat(true);
    // The channel columns share one width and are marked in EqualWidthColumns so they keep equal
    // widths.
    Model()->SetColumnCount(FirstChannelColumn + ChannelColumns);
    SetColWidth(0, 48);
    SetColWidth(1, 150);
    for (int c = FirstChannelColumn; c < FirstChannelColumn + ChannelColumns; ++c) {
        SetColWidth(c, 30);
        EqualWidthColumns.set(static_cast<size_t>(c));
    }
}

void tMIDIprogramGrid::EditorExit(int column, int row, const QString& text)
{
    const Show* show = CurrentShow();
    if (!IsCueRow(row) || !show) return;
    // Rows are cue index + 1.
    const int cue = row - 1;
    if (column == 1) {
        const std::string name = StoredText(text);
        WithEdit(
            [this, cue, &name](EditContext& ctx) { CueRename(ctx, static_cast<const tCTGrid*>(this), cue, name); });
        FillRow(row);
        return;
    }
    if (!IsChannelColumn(column)) return;
    const int port = ProgramColumnPort(column), channel = ProgramColumnChannel(column);
    const int base = ProgramBase(*show, port, channel);
    const QString typed = text.trimmed();
    bool isNumber = false;
    const int number = typed.toInt(&isNumber);
    std::optional<int> program;
    // The accepted range is base..base+127 inclusive: with base 1, typing 128 stores 127 and
    // typing 129 is refused. An empty cell fails toInt, skips both branches and leaves `program`
    // unset.
    if (isNumber && number >= base && number <= base + 127) {
        program = number - base;
    } else if (!typed.isEmpty()) {
        // Not a program number: said, and nothing is stored or deleted.
        host_.User().ShowUserMessage(
            FillArguments(tr("'%1' is not a valid program number: program numbers run from %2 to %3").toStdString(),
                          {StoredText(typed), std::to_string(base), std::to_string(base + 127)}));
        // Refilling the row puts the stored value back over the rejected text.
        FillRow(row);
        return;
    }
    // An emptied cell deletes the program change.
    WithEdit([this, cue, port, channel, program](EditContext& ctx) {
        MIDIProgramSet(ctx, static_cast<const tCTGrid*>(this), cue, port, channel, program);
    });
    FillRow(row);
}

bool tMIDIprogramGrid::IsStepColumn(int column) const { return IsChannelColumn(column); }

void tMIDIprogramGrid::Step(int column, int row, bool up)
{
    const Show* show = CurrentShow();
    const CueRecord* cue = Cue(row);
    if (!show || !cue || !IsChannelColumn(column)) return;
    const int port = ProgramColumnPort(column), channel = ProgramColumnChannel(column);
    // Wraps at both ends: stepping up from 127 gives 0, and stepping down from 0 gives 127.
    const int offset = ProgramChangeOffset(*show, row - 1, port, channel);
    int program = 0; // a first step up adds a program change and shows base + 0
    if (offset >= 0) {
        const int now = MidiEventAt(cue->Midi->Data, offset)->Data1;
        program = up ? (now + 1) % 128 : (now + 127) % 128;
    } else if (!up) {
        return;
    }
    WithEdit([this, row, port, channel, program](EditContext& ctx) {
        MIDIProgramSet(ctx, static_cast<const tCTGrid*>(this), row - 1, port, channel, program);
    });
    FillRow(row);
}

void tMIDIprogramGrid::ClearProgramChanges()
{
    // Works on the current row only. Each channel column becomes its own edit, and the row is
    // refilled once after all of them.
    const int row = Row();
    if (!IsCueRow(row)) return;
    for (int c = FirstChannelColumn; c < FirstChannelColumn + ChannelColumns; ++c) {
        const int port = ProgramColumnPort(c), channel = ProgramColumnChannel(c);
        WithEdit([this, row, port, channel](EditContext& ctx) {
            MIDIProgramSet(ctx, static_cast<const tCTGrid*>(this), row - 1, port, channel, std::nullopt);
        });
    }
    FillRow(row);
}

// ----------------------------------------------------- TMIDIprogramGridForm

TMIDIprogramGridForm::TMIDIprogramGridForm(EditorHost& host, QAction* action, QWidget* parent)
    : tGridForm(host, EditorId::MIDIprogramGrid, action, parent), grid_(new tMIDIprogramGrid(host)),
      menu_(new QMenu(grid_))
{
    menu_->setObjectName(QStringLiteral("CueMenu"));
    // The menu holds the shared cue commands, a separator, then the clear command for the current
    // row.
    AddFixedNameCueMenu(menu_, grid_);
    menu_->addSeparator();
    menu_->addAction(tr("&Clear Program Changes"), grid_, [this] { grid_->ClearProgramChanges(); });
    InstallGrid(grid_, true, true);
}

} // namespace k7
