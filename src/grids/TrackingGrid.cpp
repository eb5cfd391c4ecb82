/*
 * Shows how one tracked field of each channel carries through the cues. TrackingModel keeps a
 * ShowTracking table built from the current show and turns the rows of the chosen field into grid
 * lines, with a heading line before each group. TrackingGrid draws these lines with cue c in
 * column c + 1. A change notice only starts a zero-delay single-shot timer, and a 500 ms poll
 * refreshes while the grid is visible. RefreshNow updates the table, rebuilds the grid when the
 * number of cues or lines changed, and repaints.
 */
#include "grids/TrackingGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>

#include "grids/GridViews.h"
#include "report/CueText.h"
#include "report/TrackingPage.h"
#include "show/Show.h"
#include "util/Text8.h"

namespace k7 {

namespace {

// Decodes the UTF-8 texts from the report helpers.
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// Other grids do not follow while this one moves by itself.
struct NoFollowing {
    // Clears RowFollowing for the guard's lifetime and restores the earlier value on destruction,
    // early returns included. Copying is deleted so the value is restored only once.
    explicit NoFollowing(GridViews& views) : Views(views), Was(views.RowFollowing) { views.RowFollowing = false; }
    ~NoFollowing() { Views.RowFollowing = Was; }
    NoFollowing(const NoFollowing&) = delete;
    NoFollowing& operator=(const NoFollowing&) = delete;
    GridViews& Views;
    bool Was;
};

QColor Mixed(const QColor& a, const QColor& b, int percentOfA)
{
    // Integer blend per channel. For example, Mixed(red, white, 18) gives (255, 209, 209), since
    // green is (0 * 18 + 255 * 82) / 100 = 209.
    const auto mix = [&](int x, int y) { return (x * percentOfA + y * (100 - percentOfA)) / 100; };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

} // namespace

// ------------------------------------------------------------ TrackingModel

TrackingModel::TrackingModel(EditorHost& host, QObject* parent) : GridModel(parent), host_(host) {}

bool TrackingModel::Refresh()
{
    const Show* show = host_.CurrentShow();
    // Without a show, the lines are dropped and the next show is built afresh. The result is true
    // only if lines were shown before.
    if (!show) {
        const bool had = !lines_.empty();
        lines_.clear();
        built_ = false;
        return had;
    }
    bool changed = true;
    // The first call builds the whole table and counts as a change. Later calls update it and
    // report whether anything differed, and the lines are remade only then.
    if (built_)
        changed = tracking_.Update(*show);
    else
        tracking_.Build(*show);
    built_ = true;
    if (changed) MakeLines();
    return changed;
}

bool TrackingModel::SetField(TrackedField field)
{
    if (field == field_) return false;
    field_ = field;
    MakeLines();
    return true;
}

void TrackingModel::MakeLines()
{
    lines_.clear();
    if (!built_) return;
    // Start value: the first row opens a group unless its Group is itself -2. For example, rows of
    // groups 0, 0, 1 give heading, row, row, heading, row; each heading takes the channel type of
    // its group's first row.
    int group = -2;
    for (int r : tracking_.RowsOf(field_)) {
        const TrackingRow& row = tracking_.Row(r);
        if (row.Group != group) {
            group = row.Group;
            lines_.push_back({-1, ChannelType(row.Channel)});
        }
        lines_.push_back({r, 0});
    }
}

int TrackingModel::TableRow(int row) const
{
    // Grid rows are 1-based, so row 1 is lines_[0]. A row outside the lines gives -1, the same as
    // a heading.
    return row >= 1 && row <= static_cast<int>(lines_.size()) ? lines_[static_cast<size_t>(row - 1)].Row : -1;
}

uint8_t TrackingModel::HeadingType(int row) const
{
    return row >= 1 && row <= static_cast<int>(lines_.size()) ? lines_[static_cast<size_t>(row - 1)].Type : 0;
}

QString TrackingModel::CellText(int column, int row) const
{
    const Show* show = CurrentShow();
    const int r = TableRow(row);
    if (!show || row < 1 || row > DataRowCount()) return {};
    // Heading lines show the group title in the channel column and nothing in the cue columns.
    if (r < 0) return column == 0 ? Utf8(TrackingGroupTitle(HeadingType(row))) : QString();
    if (column == 0) return Utf8(ChannelLabel(*show, tracking_.Row(r).Channel));
    // Column c shows cue c - 1; columns past the last cue are blank.
    if (column > tracking_.CueCount()) return {};
    return Utf8(TrackedValueText(tracking_, r, tracking_.Value(r, column - 1)));
}

QString TrackingModel::HeadingText(int column) const
{
    const Show* show = CurrentShow();
    if (column == 0) return tr("Channel");
    const CueRecord* cue = show && column <= tracking_.CueCount() ? GetCue(std::as_const(*show), column - 1) : nullptr;
    if (!cue) return {};
    // Gives two lines, the cue number and then the name, which DrawHeading splits at the newline.
    // The name is converted from Latin-1 first.
    return Utf8(CueNumberText(cue->Timing.Number, '.')) + QLatin1Char('\n') + Utf8(Latin1ToUtf8(cue->Name));
}

// ------------------------------------------------------------ TrackingGrid

TrackingGrid::TrackingGrid(EditorHost& host, QWidget* parent)
    : tCTGrid(new TrackingModel(host), &host.Views(), parent), host_(host),
      tracking_(static_cast<TrackingModel*>(Model()))
{
    setObjectName(QStringLiteral("TrackingGrid"));
    plainFont_ = CellFont(false);
    boldFont_ = CellFont(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetColWidth(0, 190);
    // Tall enough for the two-line cue headings.
    horizontalHeader()->setFixedHeight(34);
    horizontalHeader()->setDefaultSectionSize(48);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A zero-interval single-shot timer fires once the event loop runs again, so many notices in
    // one pass cause one refresh.
    due_.setSingleShot(true);
    due_.setInterval(0);
    connect(&due_, &QTimer::timeout, this, &TrackingGrid::RefreshNow);
    poll_.setInterval(500);
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (isVisible()) RefreshNow();
    });
    poll_.start();
}

// Restarting a running single-shot timer does not add a second timeout.
void TrackingGrid::Schedule() { due_.start(); }

void TrackingGrid::FillData()
{
    tracking_->Refresh();
    // One column per cue, plus the channel column.
    tracking_->SetColumnCount(tracking_->CueCount() + 1);
    tracking_->Rebuild();
}

void TrackingGrid::Rebuild()
{
    // Other grids must not follow the current cell while the reset moves it. The base RefreshRow
    // is called directly because this class's override only schedules a refresh.
    const NoFollowing guard(*Views());
    tCTGrid::RefreshRow(0);
}

void TrackingGrid::RefreshNow()
{
    // Stopped so that a scheduled refresh does not run again right after this one.
    due_.stop();
    const int cues = tracking_->CueCount(), lines = tracking_->DataRowCount();
    const bool changed = tracking_->Refresh();
    // A change in the number of cues or lines needs a full rebuild; a change of values alone only
    // marks all cells changed. The viewports are repainted either way, because the current cue's
    // marking can move without any table change.
    if (tracking_->CueCount() != cues || tracking_->DataRowCount() != lines)
        Rebuild();
    else if (changed)
        tracking_->AllChanged();
    viewport()->update();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}

void TrackingGrid::ShowField(TrackedField field)
{
    if (tracking_->SetField(field)) Rebuild();
}

// Rows in the other windows are cues, not the channels shown here, so any row notice refreshes the
// whole table.
void TrackingGrid::RefreshRow(int /*row*/) { Schedule(); }

void TrackingGrid::RepaintRow(int /*row*/) { Schedule(); }

void TrackingGrid::RepaintColumn(int /*column*/)
{
    // The current cue moved or the cue list changed: both show here.
    Schedule();
    horizontalHeader()->viewport()->update();
    viewport()->update();
}

void TrackingGrid::FollowRow(int row)
{
    // Another window's row r is cue r - 1, which is column r here. Columns out of range and the
    // column already current are ignored.
    if (row < 1 || row >= ColCount() || row == Col()) return;
    int line = Row();
    // On a heading line, the current cell moves to the first line that is a table row.
    if (tracking_->TableRow(line) < 0) {
        line = 1;
        while (line < RowCount() && tracking_->TableRow(line) < 0) ++line;
    }
    // Guarded so that the other grids do not follow this move back.
    const NoFollowing guard(*Views());
    SetCurrentCell(row, line);
}

void TrackingGrid::CentreRow(int row)
{
    if (row < 1 || row >= ColCount() || RowCount() < 2) return;
    // Scrolls the cue's column to the centre at the current line. Row() - 1 is the 0-based model
    // row, clamped at 0.
    scrollTo(Model()->index(std::max(0, Row() - 1), row - 1), QAbstractItemView::PositionAtCenter);
}

bool TrackingGrid::JumpToChange(int step)
{
    const int r = tracking_->TableRow(Row());
    if (r < 0) return false;
    // Searches from the current cue in the direction of step; -1 means the row has no further
    // change that way.
    const int cue = tracking_->Table().NextChange(r, Col() - 1, step);
    if (cue < 0) return false;
    SetCurrentCell(cue + 1, Row());
    return true;
}

void TrackingGrid::keyPressEvent(QKeyEvent* e)
{
    if ((e->modifiers() & Qt::ControlModifier) && (e->key() == Qt::Key_Right || e->key() == Qt::Key_Left)) {
        // The key is consumed even when no change is found, so the cursor does not move one column
        // instead.
        JumpToChange(e->key() == Qt::Key_Right ? 1 : -1);
        return;
    }
    tCTGrid::keyPressEvent(e);
}

QColor TrackingGrid::CurrentColumnColour() const
{
    // 18% of the current cue's colour over white: a tint of the colour that fills that cue's
    // heading.
    return Mixed(ColourFromBgr(host_.CurrentCueColour()), Qt::white, 18);
}

void TrackingGrid::DrawCell(QPainter* p, int column, int row, const QRect& rect, bool selected)
{
    const int r = tracking_->TableRow(row);
    const Show* show = tracking_->CurrentShow();
    const int cue = column - 1;
    // Headings and columns past the last cue get a plain blue-grey fill.
    if (r < 0 || !show || cue >= tracking_->CueCount()) {
        p->fillRect(rect, QColor(221, 228, 238));
        return;
    }
    const ShowTracking& t = tracking_->Table();
    const CellKind kind = t.Kind(r, cue);
    const uint32_t v = t.Value(r, cue);
    const bool changed = kind == CellKind::Changed;
    const QRect inner = rect.adjusted(0, 0, -1, -1);
    QColor back = cue == show->Snapshots.CurrentCue ? CurrentColumnColour() : QColor(Qt::white);
    if (selected) back = Mixed(palette().color(QPalette::Highlight), Qt::white, 45);
    p->fillRect(rect, back);
    if (kind == CellKind::Unscoped) p->fillRect(inner, QBrush(QColor(205, 205, 205), Qt::BDiagPattern));
    QColor text = changed                     ? QColor(Qt::black)
                  : kind == CellKind::Tracked ? QColor(150, 150, 150)
                                              : QColor(165, 165, 165);
    QString shown = Utf8(TrackedValueText(t, r, v));
    bool centred = true;
    switch (t.Row(r).Field) {
    case TrackedField::Fader: {
        const QColor bar = changed                     ? QColor(112, 160, 222)
                           : kind == CellKind::Tracked ? QColor(208, 224, 242)
                                                       : QColor(222, 222, 222);
        // The bar scales with the level out of 255. In a 48-pixel column, inner is 47 wide, so
        // level 128 gives 45 * 128 / 255 = 22 pixels.
        p->fillRect(QRect(inner.left() + 1, inner.top() + 2, (inner.width() - 2) * static_cast<int>(v) / 255,
                          inner.height() - 3),
                    bar);
        break;
    }
    case TrackedField::Mute:
        // 255 is drawn as muted: a red block with "M", with white text where the value changed.
        if (v == 255) {
            p->fillRect(inner.adjusted(1, 1, 0, 0), changed                     ? QColor(208, 40, 40)
                                                    : kind == CellKind::Tracked ? QColor(244, 206, 206)
                                                                                : QColor(232, 218, 218));
            if (changed) text = Qt::white;
            shown = tr("M");
        } else if (v == 0) {
            shown = changed ? tr("on") : QString();
            if (changed) text = QColor(0, 120, 40);
        }
        break;
    // Names are left-aligned; the other fields are centred.
    case TrackedField::Name: centred = false; break;
    default: break;
    }
    p->setPen(text);
    DrawText(p, shown, inner, changed, centred);
}

void TrackingGrid::DrawText(QPainter* p, const QString& text, const QRect& rect, bool bold, bool centred)
{
    if (text.isEmpty()) return;
    QHash<QString, QStaticText>& cache = bold ? boldTexts_ : plainTexts_;
    const QFont& font = bold ? boldFont_ : plainFont_;
    p->setFont(font);
    // The cache is emptied whole once it passes 4096 texts, which bounds its size.
    if (cache.size() > 4096) cache.clear();
    auto it = cache.find(text);
    if (it == cache.end()) {
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        // Laid out once for the font, then reused by drawStaticText on later paints.
        laid.prepare(QTransform(), font);
        it = cache.insert(text, laid);
    }
    const QSizeF size = it->size();
    const QRect r = rect.adjusted(2, 1, -2, -1);
    if (size.width() > r.width()) {
        DrawCellText(p, text, rect, false); // too wide: cut with an ellipsis
        return;
    }
    // Centred horizontally when asked and always centred vertically, inside the rect less 2 pixels
    // at each side and 1 at top and bottom.
    const qreal x = centred ? r.left() + (r.width() - size.width()) / 2 : r.left();
    p->drawStaticText(QPointF(x, r.top() + (r.height() - size.height()) / 2), *it);
}

void TrackingGrid::DrawFixedCell(QPainter* p, int row, const QRect& rect)
{
    // Only heading lines get their own look here: a bold title on a blue band with a line below.
    if (tracking_->TableRow(row) >= 0) {
        tCTGrid::DrawFixedCell(p, row, rect);
        return;
    }
    p->fillRect(rect, QColor(200, 212, 228));
    p->setPen(palette().color(QPalette::Mid));
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    p->setFont(CellFont(true));
    p->setPen(Qt::black);
    DrawCellText(p, Model()->CellText(0, row), rect, false);
}

void TrackingGrid::DrawHeading(QPainter* p, int column, const QRect& rect)
{
    const Show* show = tracking_->CurrentShow();
    // Column c is cue c - 1. The current cue's heading is filled with the current cue colour, and
    // ReadableOn picks a pen that shows against it.
    const bool current = show && column >= 1 && column - 1 == show->Snapshots.CurrentCue;
    p->fillRect(rect, current ? ColourFromBgr(host_.CurrentCueColour()) : palette().color(QPalette::Button));
    p->setPen(palette().color(QPalette::Mid));
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    // value() gives an empty string for a missing second line, as in the channel column.
    const QStringList lines = Model()->HeadingText(column).split(QLatin1Char('\n'));
    const QColor pen = current ? ReadableOn(Qt::black, ColourFromBgr(host_.CurrentCueColour())) : QColor(Qt::black);
    p->setPen(pen);
    p->setFont(HeadingFont());
    // The first line is drawn bold in the upper half, the second in the heading font without bold
    // in the lower half.
    DrawCellText(p, lines.value(0), QRect(rect.left(), rect.top() + 1, rect.width(), rect.height() / 2), column != 0);
    QFont small = HeadingFont();
    small.setBold(false);
    p->setFont(small);
    DrawCellText(p, lines.value(1), QRect(rect.left(), rect.top() + rect.height() / 2, rect.width(), rect.height() / 2),
                 column != 0);
}

// ------------------------------------------------------------ TrackingForm

TrackingForm::TrackingForm(EditorHost& host, QAction* action, QWidget* parent)
    : tGridForm(host, EditorId::Tracking, action, parent), grid_(new TrackingGrid(host)), parameter_(new QComboBox)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* bar = new QHBoxLayout;
    auto* label = new QLabel(tr("&Parameter:"));
    label->setBuddy(parameter_);
    parameter_->setObjectName(QStringLiteral("ParameterBox"));
    // The item order matches the Fields table below, index for index.
    parameter_->addItems({tr("Fader"), tr("Mute"), tr("CG"), tr("Name")});
    parameter_->setFocusPolicy(Qt::ClickFocus);
    auto* legend = new QLabel(tr("<b>bold</b>: changed &nbsp; <span style=\"color:#999\">grey</span>: "
                                 "tracked through &nbsp; hatched: out of the cue's scope &nbsp; "
                                 "Ctrl+Left/Right: previous/next change"));
    bar->addWidget(label);
    bar->addWidget(parameter_);
    bar->addSpacing(12);
    bar->addWidget(legend, 1);
    layout->addLayout(bar);
    layout->addWidget(grid_, 1);
    setWidget(box);
    connect(parameter_, &QComboBox::currentIndexChanged, this, [this](int index) {
        static constexpr TrackedField Fields[] = {TrackedField::Fader, TrackedField::Mute, TrackedField::ControlGroups,
                                                  TrackedField::Name};
        // Index -1 (no item) and any index past the four fields are ignored.
        if (index >= 0 && index < 4) grid_->ShowField(Fields[index]);
    });
    InstallGrid(grid_, true, false);
}

} // namespace k7
