#include "app/UserMessages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMessageBox>

namespace k7 {

namespace {
UserMessageHook& Hook()
{
    static UserMessageHook hook;
    return hook;
}
} // namespace

void ShowWarningBox(const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("k7::UserMessages", "Attention"),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

void ShowUserMessage(const std::string& text)
{
    const std::string shown = text.size() > 255 ? text.substr(0, 255) : text;
    if (Hook())
        Hook()(shown);
    else
        ShowWarningBox(shown);
}

void SetUserMessageHook(UserMessageHook hook) { Hook() = std::move(hook); }

TMessageForm::TMessageForm(QWidget* mainWindow, QMenuBar* menuBar)
    : QWidget(mainWindow), menuBar_(menuBar), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("MessageForm"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QFont font = label_->font();
    font.setBold(true);
    font.setPointSize(8);
    label_->setFont(font);
    label_->setAlignment(Qt::AlignCenter);
    layout->addWidget(label_);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &TMessageForm::Tick);
    hide();
}

void TMessageForm::ApplyColours()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background_);
    pal.setColor(QPalette::WindowText, textColour_);
    setPalette(pal);
    label_->setPalette(pal);
}

void TMessageForm::ShowText(const QString& raw)
{
    if (isVisible()) hide();
    QString text = raw;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    label_->setText(text);
    textColour_ = QColor(160, 0, 0);

    // Lay the strip over the right end of the menu bar, in the bar's own colour.
    if (!menuBar_ || !menuBar_->isVisible()) return; // the bar cannot be seen: drop the message
    const QFontMetrics metrics(label_->font());
    const int width = metrics.horizontalAdvance(text) + 8;
    const int height = qMin(menuBar_->height(), metrics.height() + 2);
    const QPoint barTopLeft = menuBar_->mapTo(parentWidget(), QPoint(0, 0));
    const int top = barTopLeft.y() + (menuBar_->height() - height) / 2;
    const int left = barTopLeft.x() + menuBar_->width() - width;
    background_ = menuBar_->palette().color(menuBar_->backgroundRole());
    ApplyColours();
    setGeometry(left, top, width, height);
    raise();
    show();
    countdown_ = 20;
    timer_.start();
}

void TMessageForm::Tick()
{
    if (countdown_ > 0) {
        --countdown_;
        return;
    }
    // Fade one step toward the background: red falls, green and blue rise.
    const int red = background_.red(), green = background_.green(), blue = background_.blue();
    const int r = (textColour_.red() - (160 - red) / 16) & 0xFF;
    const int g = (textColour_.green() + green / 16) & 0xFF;
    const int b = (textColour_.blue() + blue / 16) & 0xFF;
    // On a menu bar near the text's own red the colour stops changing: the
    // text cannot fade any further, so the strip goes.
    if (r > g && QColor(r, g, b) != textColour_) {
        textColour_ = QColor(r, g, b);
        ApplyColours();
    } else {
        hide();
        timer_.stop();
    }
}

} // namespace k7
