#include "app/ConnectionsForm.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace k7 {

namespace {

constexpr int MirrorColumn = 2;
// Room beside a column heading's text for the header's frame and padding.
constexpr int HeadingMargin = 16;

// The Mirror column shows a small coloured rectangle for devices in a mirror
// group instead of the letter: "A" red, then blue, white and yellow.
class MirrorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index); // background and selection only: the cell has no text
        const QString code = index.data(Qt::UserRole).toString();
        if (code.isEmpty() || code[0].unicode() <= 64) return;
        static const QColor Colours[] = {Qt::red, Qt::blue, Qt::white, Qt::yellow};
        const QRect r = option.rect;
        const QRect box(r.left() + 6, r.top() + 3, 6, r.height() - 6);
        painter->save();
        painter->setPen(Qt::black);
        painter->setBrush(Colours[(code[0].unicode() - 'A') % 4]);
        painter->drawRect(box);
        painter->restore();
    }
};

} // namespace

ConnectionsForm::ConnectionsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnectionsForm"));
    setWindowTitle(QStringLiteral("Connections"));
    setModal(true);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    // One label for the sentence, so that it reads with single spaces at any font.
    purpose_ = new QLabel(this);
    purpose_->setObjectName(QStringLiteral("PurposeLabel"));

    grid_ = new QTableWidget(1, 4, this);
    grid_->setObjectName(QStringLiteral("ConnectionsGrid"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("IP address"), QStringLiteral("Name"), QStringLiteral("Mirror"), QStringLiteral("Session")});
    grid_->verticalHeader()->hide();
    // Rows of 16 pixels unless the font needs more, so that no name is cut.
    const int rowHeight = std::max(16, grid_->fontMetrics().height() + 4);
    grid_->verticalHeader()->setMinimumSectionSize(rowHeight);
    grid_->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setItemDelegateForColumn(MirrorColumn, new MirrorDelegate(grid_));
    // The first widths are 87, 72, 18 and 175 pixels, each widened to show its
    // heading whole (and, when rows are listed, the whole names).
    const int widths[] = {87, 72, 18, 175};
    int total = 8;
    for (int c = 0; c < 4; ++c) {
        const QString title = grid_->horizontalHeaderItem(c)->text();
        const int heading = grid_->horizontalHeader()->fontMetrics().horizontalAdvance(title) + HeadingMargin;
        grid_->setColumnWidth(c, std::max(widths[c], heading));
        total += grid_->columnWidth(c);
    }
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setMinimumWidth(total);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("ProblemLabel"));
    problem_->setWordWrap(true);
    problem_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(purpose_);
    layout->addWidget(grid_);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    // At first sight every heading whole and room for eight devices.
    grid_->setMinimumHeight(grid_->horizontalHeader()->sizeHint().height() + 8 * rowHeight + 2 * grid_->frameWidth());
    resize(std::max(std::max(400, total + 24), sizeHint().width()), sizeHint().height());
}

QString ConnectionsForm::Purpose() const { return purposeText_; }

void ConnectionsForm::ListConnections(const QString& purpose, const std::vector<ConnectionRow>& rows)
{
    const std::optional<int> keep = SelectedConnection();
    purposeText_ = purpose;
    purpose_->setText(QStringLiteral("Select the device to ") + purpose);
    Fill(rows, keep);
}

void ConnectionsForm::Refresh(const std::vector<ConnectionRow>& rows) { Fill(rows, SelectedConnection()); }

void ConnectionsForm::Fill(const std::vector<ConnectionRow>& rows, std::optional<int> keep)
{
    grid_->clearContents();
    grid_->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    int selected = -1, firstIdentified = -1;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const ConnectionRow& row = rows[static_cast<size_t>(r)];
        auto* address = new QTableWidgetItem(QString::fromStdString(row.Address));
        grid_->setItem(r, 0, address);
        grid_->setItem(r, 1, new QTableWidgetItem(QString::fromLatin1(row.Name.c_str())));
        auto* mirror = new QTableWidgetItem;
        mirror->setData(Qt::UserRole, QString(QChar(row.Mirror)));
        grid_->setItem(r, 2, mirror);
        grid_->setItem(r, 3,
                       new QTableWidgetItem(QString::fromLatin1((row.Identified ? row.Session : row.Why).c_str())));
        if (!row.Identified) {
            // Listed so that the user sees it, greyed: it cannot be picked.
            for (int c = 0; c < 4; ++c) grid_->item(r, c)->setFlags(Qt::NoItemFlags);
            continue;
        }
        address->setData(Qt::UserRole, row.Index);
        if (firstIdentified < 0) firstIdentified = r;
        if (keep && row.Index == *keep) selected = r;
    }
    if (selected < 0) selected = firstIdentified;
    // Whole names: a column is widened to its widest entry, never narrowed below its first width.
    for (int c : {0, 1}) {
        const int before = grid_->columnWidth(c);
        grid_->resizeColumnToContents(c);
        if (grid_->columnWidth(c) < before) grid_->setColumnWidth(c, before);
    }
    // The dialog grows so that the last column shows its entries whole, too.
    int last = 175;
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (const QTableWidgetItem* item = grid_->item(r, 3))
            last = std::max(last, grid_->fontMetrics().horizontalAdvance(item->text()) + HeadingMargin);
    int total = 2 * grid_->frameWidth() + last;
    for (int c = 0; c < 3; ++c) total += grid_->columnWidth(c);
    if (grid_->verticalScrollBar()->isVisible()) total += grid_->verticalScrollBar()->width();
    grid_->setMinimumWidth(total);
    if (width() < minimumSizeHint().width()) resize(minimumSizeHint().width(), height());
    if (selected >= 0)
        grid_->selectRow(selected);
    else
        grid_->setCurrentCell(-1, -1);
}

std::optional<int> ConnectionsForm::SelectedConnection() const
{
    const int row = grid_->currentRow();
    if (row < 0) return std::nullopt;
    const QTableWidgetItem* item = grid_->item(row, 0);
    if (!item || !item->data(Qt::UserRole).isValid()) return std::nullopt;
    return item->data(Qt::UserRole).toInt();
}

void ConnectionsForm::SetProblem(const QString& text)
{
    problem_->setText(text);
    problem_->setVisible(!text.isEmpty());
}

} // namespace k7
