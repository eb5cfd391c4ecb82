/*
 * Shows and edits the table of MIDI channel names and program bases. `MIDIChannelsModel` reads
 * every cell straight from the current show's `MidiChannelNames` and reports no rows when there is
 * no show. `tMIDIChannelsGrid` turns finished edits and presses in the PC column into edit
 * commands run through `RunEdit`, then refills the edited row from the show. Grid row r is table
 * entry r. Column 0 is a port letter with a channel number, column 1 the name, and column 2 the
 * base as "0" or "1". `TMIDIChannelsGridForm` owns the grid and installs it with both list flags
 * false.
 */
#include "grids/MIDIChannelsGrid.h"

#include <QHeaderView>
#include <QPainter>

#include "edit/MIDIEdits.h"
#include "grids/ShowText.h"
#include "show/Show.h"
#include "util/UserText.h"

namespace k7 {

namespace {
QFont SmallFont(const QFont& from, bool bold, int size)
{
    QFont f = from;
    f.setPointSize(size);
    f.setBold(bold);
    return f;
}
} // namespace

// ------------------------------------------------------- MIDIChannelsModel

int MIDIChannelsModel::DataRowCount() const { return host_.CurrentShow() ? MIDIChannelNameTable::Count : 0; }

QString MIDIChannelsModel::HeadingText(int column) const
{
    static const char* const Headings[] = {QT_TR_NOOP("Ch"), QT_TR_NOOP("Name"), QT_TR_NOOP("PC")};
    return column >= 0 && column < 3 ? tr(Headings[column]) : QString();
}

QString MIDIChannelsModel::CellText(int column, int row) const
{
    const Show* show = host_.CurrentShow();
    if (!show || row < 1 || row > MIDIChannelNameTable::Count) return {};
    switch (column) {
    // There are sixteen channels per port. For row 17: (17-1)/16 = 1 selects the second port
    // letter, and (16 % 16)+1 = 1 is its channel.
    case 0: return QString(QChar(MidiPortLetters[(row - 1) / 16])) + QString::number((row - 1) % 16 + 1);
    case 1: return ShowText(show->MidiChannelNames.Name(row));
    // Any nonzero stored base displays as "1".
    case 2: return show->MidiChannelNames.ProgramBase(row) != 0 ? QStringLiteral("1") : QStringLiteral("0");
    default: return {};
    }
}

// -------------------------------------------------------- tMIDIChannelsGrid

tMIDIChannelsGrid::tMIDIChannelsGrid(EditorHost& host, QWidget* parent)
    : tCTGrid(new MIDIChannelsModel(host), nullptr, parent), host_(host)
{
    // The three columns match the three entries of `HeadingText`.
    Model()->SetColumnCount(3);
    SetColWidth(0, 26);
    SetColWidth(1, 100);
    SetColWidth(2, 22);
    verticalHeader()->setDefaultSectionSize(16);
    setFont(SmallFont(font(), false, 8));
}

void tMIDIChannelsGrid::EditorExit(int column, int row, const QString& text)
{
    // Rows outside the table are dropped without a refill.
    if (row < 1 || row > MIDIChannelNameTable::Count) return;
    if (column == 1) {
        const std::string name = StoredText(text);
        WithEdit([row, &name](EditContext& ctx) { MIDIChannelRename(ctx, row, name); });
    } else if (column == 2) {
        bool ok = false;
        // Surrounding spaces are trimmed; any other text that is not an integer is reported to the
        // user and nothing is stored.
        const int base = text.trimmed().toInt(&ok);
        if (!ok) {
            host_.User().ShowUserMessage(
                FillArguments(tr("'%1' is not a valid integer value").toStdString(), {StoredText(text)}));
        } else {
            WithEdit([row, base](EditContext& ctx) { MIDIChannelSetBase(ctx, row, base); });
        }
    }
    // The row is refilled in every case, so a rejected entry is replaced by the stored value.
    FillRow(row);
}

void tMIDIChannelsGrid::ToggleBase(int row)
{
    const Show* show = host_.CurrentShow();
    if (!show || row < 1 || row > MIDIChannelNameTable::Count) return;
    // Nonzero becomes 0 and zero becomes 1, so repeated presses alternate.
    const int base = show->MidiChannelNames.ProgramBase(row) != 0 ? 0 : 1;
    WithEdit([row, base](EditContext& ctx) { MIDIChannelSetBase(ctx, row, base); });
    FillRow(row);
}

bool tMIDIChannelsGrid::StepPress(int column, int row, Qt::MouseButton /*button*/)
{
    // Only a press on the cell that is already current, with no inline editor open, steps it.
    // Returning false leaves the press to the base grid.
    if (column != Col() || row != Row() || EditorOpen()) return false;
    Step(column, row, true);
    return true;
}

void tMIDIChannelsGrid::DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected)
{
    QColor background, text = Qt::black;
    SetCellColours(column, row, selected, background, text);
    p->fillRect(rect, background);
    p->setFont(font());
    p->setPen(ReadableOn(text, background));
    DrawCellText(p, Model()->CellText(column, row), rect, false);
}

void tMIDIChannelsGrid::DrawFixedText(QPainter* p, const QString& text, const QRect& rect)
{
    p->fillRect(rect, palette().color(QPalette::Button));
    p->setPen(palette().color(QPalette::Mid));
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->setFont(HeadingFont());
    p->setPen(Qt::black);
    DrawCellText(p, text, rect, false);
}

void tMIDIChannelsGrid::DrawFixedCell(QPainter* p, int row, const QRect& rect)
{
    // The fixed column repeats column 0's port-and-channel text, drawn in the heading style.
    DrawFixedText(p, Model()->CellText(0, row), rect);
}

void tMIDIChannelsGrid::DrawHeading(QPainter* p, int column, const QRect& rect)
{
    DrawFixedText(p, Model()->HeadingText(column), rect);
}

// ---------------------------------------------------- TMIDIChannelsGridForm

TMIDIChannelsGridForm::TMIDIChannelsGridForm(EditorHost& host, QAction* action, QWidget* parent)
    : tGridForm(host, EditorId::MIDIChannelsGrid, action, parent), grid_(new tMIDIChannelsGrid(host))
{
    InstallGrid(grid_, false, false);
}

// Re-reads every cell from the show; the MIDI list editor calls this after it renames a channel so
// both windows agree.
void TMIDIChannelsGridForm::Relist() { grid_->Model()->AllChanged(); }

} // namespace k7
