/*
 * Offers the decimal/frames choice as two radio buttons whose clicks are reported as FormChosen.
 * SetTimecodeForm stores the chosen form in the show and tells the cue list and machine control
 * windows. Typed times are read from a QString.
 */
#include "grids/TimecodeForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

#include "edit/TimingEdits.h"
#include "edit/ViewState.h"
#include "grids/GridForm.h"
#include "show/Show.h"

namespace k7 {

TimecodeFormBar::TimecodeFormBar(bool decimal, QWidget* parent)
    : QWidget(parent), decimal_(new QRadioButton(tr("decimal"))), frames_(new QRadioButton(tr("frames")))
{
    setObjectName(QStringLiteral("TimecodeForm"));
    decimal_->setObjectName(QStringLiteral("DecimalButton"));
    frames_->setObjectName(QStringLiteral("FramesButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(tr("Timecode: ")));
    layout->addWidget(decimal_);
    layout->addWidget(frames_);
    ShowForm(decimal);
    connect(decimal_, &QRadioButton::clicked, this, [this] { emit FormChosen(true); });
    connect(frames_, &QRadioButton::clicked, this, [this] { emit FormChosen(false); });
}

// setChecked does not emit clicked, so showing a form never sends FormChosen back.
void TimecodeFormBar::ShowForm(bool decimal) { (decimal ? decimal_ : frames_)->setChecked(true); }

void SetTimecodeForm(EditorHost& host, bool decimal, EditorId first)
{
    Show* show = host.CurrentShow();
    if (!show) return;
    SetTimecodeDecimal(*show, decimal);
    // The window named first is told first, then the other of the pair; any first window other
    // than the cue list pairs with the cue list. A window for which OpenEditor gives null is
    // skipped.
    const EditorId second = first == EditorId::CueGrid ? EditorId::MachineControlGrid : EditorId::CueGrid;
    for (EditorId id : {first, second})
        if (tGridForm* form = host.OpenEditor(id)) form->TimecodeFormChanged();
}

Timecode ReadTypedTime(const QString& text, const Show& show)
{
    return ReadTypedTime(std::string_view(text.toStdString()), show);
}

} // namespace k7
