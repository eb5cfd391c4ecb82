// The timecode form shared by the cue list and the machine control window:
// the "Timecode: decimal / frames" buttons both windows carry, and how a time
// typed into one of their cells is read.
#pragma once
#include <QRadioButton>
#include <QString>
#include <QWidget>

#include "grids/EditorRegistry.h"
#include "show/Timecode.h"

namespace k7 {

struct Show;
class EditorHost;

// "Timecode: " with the radio buttons "decimal" and "frames".
class TimecodeFormBar : public QWidget {
    Q_OBJECT
public:
    explicit TimecodeFormBar(bool decimal, QWidget* parent = nullptr);
    // Checks the button of the form without announcing a choice.
    void ShowForm(bool decimal);
    QRadioButton* DecimalButton() const { return decimal_; }
    QRadioButton* FramesButton() const { return frames_; }

signals:
    // The user clicked one of the buttons.
    void FormChosen(bool decimal);

private:
    QRadioButton* decimal_;
    QRadioButton* frames_;
};

// `TimecodeDecimal` := decimal; the open cue list and machine control windows
// are rebuilt in that form and check its button (the window clicked first).
void SetTimecodeForm(EditorHost& host, bool decimal, EditorId first);

// A time typed into a cell: 0 for an empty text; -1 for a text without a
// single digit (the timecode reader would take it for 0); otherwise the
// timecode read in the show's form and frame rate.
Timecode ReadTypedTime(const QString& text, const Show& show);

} // namespace k7
