// Answering modal dialogs from GUI tests: a dialog opened by the code under
// test is found as the active modal widget and answered from a timer.
#pragma once
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace k7::test {

// Each modal message box that opens while this object lives is answered with the
// next button of the script (Cancel once the script is used up); its text is kept.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(std::vector<QMessageBox::StandardButton> script = {}) : script_(std::move(script))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    std::vector<QString> Texts; // text of every box answered, in order
    std::vector<QString> Titles;
    std::vector<QMessageBox::Icon> Icons;

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == last_.data()) return;
        last_ = box;
        Texts.push_back(box->text());
        Titles.push_back(box->windowTitle());
        Icons.push_back(box->icon());
        QMessageBox::StandardButton answer = QMessageBox::Cancel;
        if (next_ < script_.size()) answer = script_[next_++];
        QAbstractButton* button = box->button(answer);
        if (!button) button = box->buttons().isEmpty() ? nullptr : box->buttons().first();
        if (button)
            button->click();
        else
            box->reject();
    }

    std::vector<QMessageBox::StandardButton> script_;
    size_t next_ = 0;
    QPointer<QMessageBox> last_;
    QTimer timer_;
};

} // namespace k7::test
