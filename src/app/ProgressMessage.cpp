/*
 * A small frameless tool window that stays on top, with a centred label over a progress bar. It
 * starts hidden. ShowProgress sets the text and maximum, resets the bar to zero and centres the
 * window on the primary screen. SetProgress moves the bar, and HideProgress hides the window.
 */
#include "app/ProgressMessage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace k7 {

TProgressForm::TProgressForm(QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), label_(new QLabel(this)),
      bar_(new QProgressBar(this))
{
    setObjectName(QStringLiteral("ProgressForm"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setFixedSize(272, 58);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 6);
    label_->setAlignment(Qt::AlignCenter);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    hide();
}

void TProgressForm::ShowProgress(const QString& text, int maximum)
{
    label_->setText(text);
    // A negative maximum becomes 0; with minimum 0 as well, the bar shows a busy indicator.
    bar_->setMaximum(qMax(0, maximum));
    bar_->setValue(0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
}

// Clamped into 0..maximum; with maximum 0 every position becomes 0.
void TProgressForm::SetProgress(int position) { bar_->setValue(qBound(0, position, bar_->maximum())); }

void TProgressForm::HideProgress() { hide(); }

} // namespace k7
