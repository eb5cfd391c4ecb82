// The one way the editor tells the user something without asking: a warning
// box titled "Attention" until the main window exists, then a one-line strip at
// the right end of the main window's menu bar that fades out.
#pragma once
#include <QColor>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

class QMenuBar;

namespace k7 {

// `ShowUserMessage`: calls the current hook (at most 255 characters are shown).
void ShowUserMessage(const std::string& text);
using UserMessageHook = std::function<void(const std::string&)>;
// Replaces the hook; an empty hook restores the warning box.
void SetUserMessageHook(UserMessageHook hook);
// The first form of the hook: a modal warning box titled "Attention".
void ShowWarningBox(const std::string& text);

// `TMessageForm`: the fading strip. It is a child of the main window laid over
// the right end of its menu bar, takes no input and never takes the focus.
class TMessageForm : public QWidget {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* mainWindow, QMenuBar* menuBar);

    // Shows the text (line breaks become spaces) for 2 s, then fades it out.
    void ShowText(const QString& text);

    QString Text() const { return label_->text(); }
    QColor TextColour() const { return textColour_; }
    QColor BackgroundColour() const { return background_; }
    int Countdown() const { return countdown_; }
    // One 100 ms step of the countdown and fading; public so tests can step it.
    void Tick();

private:
    void ApplyColours();

    QMenuBar* menuBar_;
    QLabel* label_;
    QTimer timer_;
    int countdown_ = 0;
    QColor textColour_{160, 0, 0};
    QColor background_;
};

} // namespace k7
