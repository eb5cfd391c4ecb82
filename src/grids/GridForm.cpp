#include "grids/GridForm.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>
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

QRect VisibleArea(const QMdiArea* area, const QRect& wanted)
{
    if (wanted.isValid()) return wanted;
    return area ? QRect(QPoint(0, 0), area->viewport()->size()) : QRect();
}

QRect KeptInside(const QRect& window, const QRect& area)
{
    if (!area.isValid()) return window;
    QRect r = window;
    r.setWidth(std::clamp(r.width(), 1, area.width()));
    r.setHeight(std::clamp(r.height(), 1, area.height()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
    return r;
}

void PresentSubWindow(QMdiSubWindow* window, const QRect& area)
{
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    if (!window->isVisible()) window->show();
    if (!window->isMaximized()) {
        const QRect inside = KeptInside(window->geometry(), VisibleArea(window->mdiArea(), area));
        if (inside != window->geometry()) window->setGeometry(inside);
    }
    window->raise();
    if (QMdiArea* area = window->mdiArea()) area->setActiveSubWindow(window);
    // The keyboard goes to the grid of an editor, else to what the window holds.
    auto* form = qobject_cast<tGridForm*>(window);
    if (tCTGrid* grid = form ? form->Grid() : nullptr)
        grid->setFocus();
    else if (QWidget* contents = window->widget())
        contents->setFocus();
}

QSize tGridForm::FrameSize() const
{
    // The contents margins of a child window are its borders and its title bar.
    const QMargins m = contentsMargins();
    int width = m.left() + m.right(), height = m.top() + m.bottom();
    if (height < 8) {
        // Not laid out yet: the style's measures.
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
        width = 2 * border;
        height = 2 * border + style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    }
    return {width, height};
}

QSize tGridForm::DefaultSize() const
{
    tCTGrid* grid = Grid();
    if (!grid) return {};
    // Every column whole, and up to 20 rows (at least 12 rows of room).
    int width = 0;
    for (int c = 0; c < grid->ColCount(); ++c) width += grid->ColWidth(c);
    width += grid->verticalScrollBar()->sizeHint().width() + 2 * grid->frameWidth() + 2;
    const int rows = std::clamp(grid->RowCount() - 1, 12, 20);
    int height = grid->RowHeight(0) + rows * grid->verticalHeader()->defaultSectionSize();
    height += grid->horizontalScrollBar()->sizeHint().height() + 2 * grid->frameWidth() + 2;
    // The title whole beside the window's buttons.
    width = std::max(width, fontMetrics().horizontalAdvance(windowTitle()) + 4 * FrameSize().height());
    // What the window holds besides the grid (a tool bar, a display).
    if (QWidget* contents = widget(); contents && contents != grid) {
        const QSize around = contents->sizeHint() - grid->sizeHint();
        width = std::max(width, contents->minimumSizeHint().width());
        height += std::max(0, around.height());
    }
    return QSize(width, height) + FrameSize();
}

void tGridForm::Loaded()
{
    SetChecked(action_, true);
    const QRect area = VisibleArea(mdiArea(), host_.EditorArea());
    QRect place(QPoint(0, 0), DefaultSize().expandedTo(QSize(160, 120)));
    const auto p = host_.Placement(Key());
    // A record without a size (a window saved maximised by an older version) opens at the first-open size.
    if (p && p->Width > 0 && p->Height > 0) {
        place = QRect(p->Left, p->Top, p->Width, p->Height);
    } else if (p) {
        place.moveTopLeft(QPoint(p->Left, p->Top));
    } else if (const QMdiArea* mdi = mdiArea()) {
        // A window opened for the first time steps down from the others, so that
        // every title bar stays in sight.
        int others = 0;
        for (const QMdiSubWindow* w : mdi->subWindowList())
            if (w != this && w->isVisible()) ++others;
        const int step = std::max(FrameSize().height() - FrameSize().width() / 2, 16);
        place.moveTopLeft(QPoint(step * others, step * others));
    }
    openMaximised_ = p && p->Maximised != 0;
    // The stored place is kept in mind while the area may still grow (a main
    // window becoming maximised): the window goes back towards it until moved.
    wanted_ = place;
    Place(KeptInside(place, area));
    if (QMdiArea* mdi = mdiArea()) mdi->viewport()->installEventFilter(this);
}

void tGridForm::Place(const QRect& place)
{
    placed_ = place;
    resize(place.size());
    move(place.topLeft());
    normal_ = place;
}

bool tGridForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && wanted_.isValid() && !isMaximized() && !isMinimized() && mdiArea() &&
        watched == mdiArea()->viewport()) {
        const QRect place = KeptInside(wanted_, VisibleArea(mdiArea()));
        if (place != geometry()) Place(place);
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void tGridForm::ShowPlaced()
{
    show();
    if (openMaximised_) showMaximized();
    PresentSubWindow(this, host_.EditorArea());
}

void tGridForm::moveEvent(QMoveEvent* e)
{
    QMdiSubWindow::moveEvent(e);
    if (isMaximized() || isMinimized()) return;
    normal_ = geometry();
    // Moved by the user (or Tile, Cascade): that place stands. (The events of
    // a move made before the window is shown come when it is shown.)
    if (geometry() != placed_) wanted_ = QRect();
}

void tGridForm::resizeEvent(QResizeEvent* e)
{
    QMdiSubWindow::resizeEvent(e);
    if (isMaximized() || isMinimized()) return;
    normal_ = geometry();
    if (geometry() != placed_) wanted_ = QRect();
}

void tGridForm::RestoreColumnWidths(tCTGrid* grid)
{
    if (grid) ApplyColumnWidths(*grid, host_.ColumnWidths(Key()));
}

void tGridForm::SaveWindowLayout(bool open, tCTGrid* grid)
{
    SetChecked(action_, false);
    // A maximised or minimised window keeps the size and place it comes back to.
    const QRect g = (isMaximized() || isMinimized()) && normal_.isValid() ? normal_ : geometry();
    host_.SetPlacement(Key(),
                       WindowPlacement{g.x(), g.y(), g.width(), g.height(), open ? 1 : 0, isMaximized() ? 1 : 0});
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
    const bool stored = !host_.ColumnWidths(Key()).trimmed().isEmpty();
    RestoreColumnWidths(grid);
    if (host_.CurrentShow()) grid->FillData();
    // At the first opening every heading and every text can be read whole.
    if (!stored) grid->FitColumns();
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
