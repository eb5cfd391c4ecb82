#include "grids/GridForm.h"

#include <QCloseEvent>
#include <QSignalBlocker>
#include <vector>

#include "grids/CTGrid.h"
#include "grids/GridViews.h"

namespace k7 {

namespace {
void SetChecked(QAction* action, bool on)
{
    if (!action) return;
    const QSignalBlocker block(action);
    action->setChecked(on);
}
} // namespace

tGridForm::tGridForm(EditorHost& host, EditorId id, QAction* action, QWidget* parent)
    : QMdiSubWindow(parent), host_(host), id_(id), action_(action)
{
    const EditorInfo& info = Editor(id);
    setObjectName(QString::fromUtf8(info.WindowName.data(), static_cast<qsizetype>(info.WindowName.size())));
    setWindowTitle(QString::fromUtf8(info.Title.data(), static_cast<qsizetype>(info.Title.size())));
    setAttribute(Qt::WA_DeleteOnClose);
}

tGridForm::~tGridForm() = default;

QString tGridForm::WindowKey() const
{
    const QString name = objectName();
    const qsizetype bar = name.indexOf(QLatin1Char('_'));
    return bar < 0 ? name : name.left(bar);
}

void tGridForm::Loaded()
{
    SetChecked(action_, true);
    if (auto p = host_.Placement(Key())) {
        resize(p->Width, p->Height);
        move(p->Left, p->Top);
    } else if (const QSize size = DefaultSize(); size.isValid()) {
        resize(size);
    }
}

void tGridForm::RestoreColumnWidths(tCTGrid* grid)
{
    if (grid) ApplyColumnWidths(*grid, host_.ColumnWidths(Key()));
}

void tGridForm::SaveWindowLayout(bool open, tCTGrid* grid)
{
    SetChecked(action_, false);
    const QRect g = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    host_.SetPlacement(Key(), WindowPlacement{g.x(), g.y(), g.width(), g.height(), open ? 1 : 0});
    if (grid) host_.SetColumnWidths(Key(), ColumnWidthsOf(*grid));
}

void tGridForm::CloseForReload()
{
    ReopenOnLoad = true;
    close();
}

void tGridForm::InstallGrid(tCTGrid* grid, bool cueRow, bool midi)
{
    if (!widget()) setWidget(grid);
    RestoreColumnWidths(grid);
    if (host_.CurrentShow()) grid->FillData();
    if (cueRow) host_.Views().CueGrids.Add(grid);
    if (midi) host_.Views().MIDIGrids.Add(grid);
}

void tGridForm::closeEvent(QCloseEvent* event)
{
    if (!closed_) {
        closed_ = true;
        tCTGrid* grid = Grid();
        SaveWindowLayout(ReopenOnLoad, grid);
        if (grid) host_.Views().RemoveGrid(grid);
        host_.EditorClosed(this);
    }
    QMdiSubWindow::closeEvent(event);
}

bool tGridForm::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        if (tCTGrid* grid = Grid()) grid->setFocus();
    return QMdiSubWindow::event(e);
}

void RunEdit(EditorHost& host, const std::function<void(EditContext&)>& command)
{
    EditContext* ctx = host.Edit();
    if (!ctx) return;
    try {
        command(*ctx);
    } catch (const std::exception& e) {
        host.ShowError(QString::fromStdString(e.what()));
    }
}

bool ApplyColumnWidths(tCTGrid& grid, const QString& text)
{
    if (text.trimmed().isEmpty()) return true;
    const ColumnWidthList list = ParseColumnWidths(text.toStdString());
    if (!list.Complete || list.Items.empty()) return false; // a damaged list is ignored
    const int n = std::min(static_cast<int>(list.Items.size()), grid.ColCount());
    for (int c = 1; c < n; ++c) grid.SetColWidth(c, list.Items[static_cast<size_t>(c)]);
    grid.SetFixedCols(list.Items[0]);
    return true;
}

QString ColumnWidthsOf(const tCTGrid& grid)
{
    std::vector<int32_t> widths;
    for (int c = 1; c < grid.ColCount(); ++c) widths.push_back(grid.ColWidth(c));
    return QString::fromStdString(ColumnWidthsText(grid.FixedCols(), widths));
}

} // namespace k7
