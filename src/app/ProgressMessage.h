// `TProgressForm`: the small window that shows how far a file transfer is.
#pragma once
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QString>

namespace k7 {

class TProgressForm : public QFrame {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    // `ShowProgress`: sets the text and the bar's maximum and shows the window.
    void ShowProgress(const QString& text, int maximum);
    // `SetProgress`
    void SetProgress(int position);
    // `HideProgress`
    void HideProgress();

    QString Text() const { return label_->text(); }
    QProgressBar* Bar() const { return bar_; }

private:
    QLabel* label_;
    QProgressBar* bar_;
};

} // namespace k7
