#include "app/ConnectionsForm.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace k7 {

namespace {

constexpr int MirrorColumn = 2;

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

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Select the device to"), this));
    purpose_ = new QLabel(this);
    purpose_->setObjectName(QStringLiteral("PurposeLabel"));
    top->addWidget(purpose_);
    top->addStretch();

    grid_ = new QTableWidget(1, 4, this);
    grid_->setObjectName(QStringLiteral("ConnectionsGrid"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("IP address"), QStringLiteral("Name"), QStringLiteral("Mirror"), QStringLiteral("Session")});
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(16);
    grid_->verticalHeader()->setMinimumSectionSize(16);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setItemDelegateForColumn(MirrorColumn, new MirrorDelegate(grid_));
    const int widths[] = {87, 72, 18, 175};
    for (int c = 0; c < 4; ++c) grid_->setColumnWidth(c, widths[c]);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setMinimumWidth(87 + 72 + 18 + 175 + 8);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("ProblemLabel"));
    problem_->setWordWrap(true);
    problem_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    // At first sight every heading whole and room for eight devices.
    int total = 0;
    for (int c = 0; c < 4; ++c) {
        const QString heading = grid_->horizontalHeaderItem(c)->text();
        const int need = grid_->horizontalHeader()->fontMetrics().horizontalAdvance(heading) + 16;
        grid_->setColumnWidth(c, std::max(grid_->columnWidth(c), need));
        total += grid_->columnWidth(c);
    }
    grid_->setMinimumSize(total + 2 * grid_->frameWidth() + 4,
                          grid_->horizontalHeader()->sizeHint().height() + 8 * 16 + 2 * grid_->frameWidth());
    resize(sizeHint());
}

QString ConnectionsForm::Purpose() const { return purpose_->text(); }

void ConnectionsForm::ListConnections(const QString& purpose, const std::vector<ConnectionRow>& rows)
{
    const std::optional<int> keep = SelectedConnection();
    purpose_->setText(purpose);
    Fill(rows, keep);
}

void ConnectionsForm::Refresh(const std::vector<ConnectionRow>& rows) { Fill(rows, SelectedConnection()); }

void ConnectionsForm::Fill(const std::vector<ConnectionRow>& rows, std::optional<int> keep)
{
    grid_->clearContents();
    grid_->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    int selected = 0;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const ConnectionRow& row = rows[static_cast<size_t>(r)];
        auto* address = new QTableWidgetItem(QString::fromStdString(row.Address));
        address->setData(Qt::UserRole, row.Index);
        grid_->setItem(r, 0, address);
        grid_->setItem(r, 1, new QTableWidgetItem(QString::fromLatin1(row.Name.c_str())));
        auto* mirror = new QTableWidgetItem;
        mirror->setData(Qt::UserRole, QString(QChar(row.Mirror)));
        grid_->setItem(r, 2, mirror);
        grid_->setItem(r, 3, new QTableWidgetItem(QString::fromLatin1(row.Session.c_str())));
        if (keep && row.Index == *keep) selected = r;
    }
    grid_->selectRow(selected);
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
