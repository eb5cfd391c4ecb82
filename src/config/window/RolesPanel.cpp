/*
 * Builds the Console Use panel and keeps it a view of ConfigState's role rules. The constructor
 * lays out a front-of-house and a monitors column, where each role has a checkable present button
 * and a this-one button, plus a single standalone button, and wires every click to the state.
 * After a click the state changes first, then Refresh rereads checked, enabled and caption colour
 * for all roles, then RolesChanged is emitted. Because of this order, no button keeps a checked
 * state that the rules refused. The bottom buttons only forward to the panel's signals.
 */
#include "config/window/RolesPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/ConfigState.h"

namespace k7 {

namespace {

// The captions of the role buttons, in the order of the roles.
const char* const RoleCaptions[RoleCount] = {QT_TRANSLATE_NOOP("k7::ConsoleRolesPanel", "FOH Main"),
                                             QT_TRANSLATE_NOOP("k7::ConsoleRolesPanel", "FOH Mirror"),
                                             QT_TRANSLATE_NOOP("k7::ConsoleRolesPanel", "Remote PC"),
                                             QT_TRANSLATE_NOOP("k7::ConsoleRolesPanel", "K7 XR / RC"),
                                             QT_TRANSLATE_NOOP("k7::ConsoleRolesPanel", "MON Main"),
                                             QT_TRANSLATE_NOOP("k7::ConsoleRolesPanel", "MON Mirror"),
                                             QT_TRANSLATE_NOOP("k7::ConsoleRolesPanel", "Remote PC"),
                                             QT_TRANSLATE_NOOP("k7::ConsoleRolesPanel", "Standalone PC"),
                                             QT_TRANSLATE_NOOP("k7::ConsoleRolesPanel", "K7 XR / RC"),
                                             QT_TRANSLATE_NOOP("k7::ConsoleRolesPanel", "Redundant Engine"),
                                             QT_TRANSLATE_NOOP("k7::ConsoleRolesPanel", "Redundant Engine")};

// Title and note are put in with a single arg call, so a % in the title is not read again as a
// placeholder.
QLabel* Heading(const QString& title, const QString& note)
{
    auto* label = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(title, note));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

ConsoleRolesPanel::ConsoleRolesPanel(ConfigState& state, QWidget* parent) : QFrame(parent), state_(state)
{
    setObjectName("rolesPanel");
    setFrameShape(QFrame::NoFrame);
    // The panel's background is painted so the widgets beneath it do not show through.
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(tr("Console Use"));
    QFont big = caption->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    caption->setFont(big);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    auto* instruction = new QLabel(
        tr("Press each button that applies to the current console network, and select one of them as this console"));
    instruction->setWordWrap(true);
    layout->addWidget(instruction);

    auto* grid = new QGridLayout;
    // Columns 0-1 are the front-of-house side and 3-4 the monitors side, with column 2 kept as a
    // 24-pixel gap; row 0 holds the headings, row 1 the column labels, and rows 2 to 6 the roles.
    grid->addWidget(Heading(tr("FRONT OF HOUSE"), tr("(optical output enabled)")), 0, 0, 1, 2);
    grid->addWidget(Heading(tr("MONITORS"), tr("(local output only)")), 0, 3, 1, 2);
    grid->setColumnMinimumWidth(2, 24);
    for (int side = 0; side < 2; ++side) {
        grid->addWidget(new QLabel(tr("consoles present")), 1, side * 3, Qt::AlignHCenter);
        grid->addWidget(new QLabel(tr("this one?")), 1, side * 3 + 1, Qt::AlignHCenter);
    }
    // Row i pairs role fohRows[i] with role monRows[i]; the third row, for example, shows the
    // Redundant Engine roles 9 and 10. The standalone role is in neither list and gets its own
    // button below.
    const int fohRows[] = {0, 1, 9, 2, 3};
    const int monRows[] = {4, 5, 10, 6, 8};
    for (int i = 0; i < 5; ++i) {
        for (int side = 0; side < 2; ++side) {
            const int r = side == 0 ? fohRows[i] : monRows[i];
            auto* present = new QPushButton(tr(RoleCaptions[r]));
            present->setObjectName(QStringLiteral("present%1").arg(r));
            present->setCheckable(true);
            present->setMinimumWidth(140);
            auto* mine = new QToolButton;
            mine->setObjectName(QStringLiteral("thisOne%1").arg(r));
            mine->setCheckable(true);
            mine->setToolTip(tr("this one?"));
            mine->setFixedSize(28, 24);
            grid->addWidget(present, i + 2, side * 3);
            grid->addWidget(mine, i + 2, side * 3 + 1, Qt::AlignHCenter);
            present_[static_cast<size_t>(r)] = present;
            thisOne_[static_cast<size_t>(r)] = mine;
            // Qt has already flipped the checked state before this runs; Refresh then overwrites
            // it from the state, so a press the rules refuse snaps back.
            connect(present, &QPushButton::clicked, this, [this, r](bool down) {
                state_.TogglePresent(r, down);
                Refresh();
                emit RolesChanged();
            });
            connect(mine, &QToolButton::clicked, this, [this, r] {
                state_.PressThisOne(r);
                Refresh();
                emit RolesChanged();
            });
        }
    }
    layout->addLayout(grid);

    auto* standalone = new QToolButton;
    standalone->setObjectName("thisOne7");
    standalone->setText(tr(RoleCaptions[StandaloneRole]));
    standalone->setCheckable(true);
    standalone->setMinimumWidth(140);
    // This fills the last slot of thisOne_, so every role has a this-one button, while the
    // standalone role's present_ entry stays null.
    thisOne_[StandaloneRole] = standalone;
    connect(standalone, &QToolButton::clicked, this, [this] {
        state_.PressThisOne(StandaloneRole);
        Refresh();
        emit RolesChanged();
    });
    layout->addWidget(standalone, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* details = new QPushButton(tr("Edit Details"));
    details->setObjectName("editDetailsButton");
    auto* ok = new QPushButton(tr("OK"));
    ok->setObjectName("rolesOkButton");
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName("rolesCancelButton");
    buttons->addWidget(details);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(details, &QPushButton::clicked, this, &ConsoleRolesPanel::EditDetails);
    connect(ok, &QPushButton::clicked, this, &ConsoleRolesPanel::OkPressed);
    connect(cancel, &QPushButton::clicked, this, &ConsoleRolesPanel::CancelPressed);
    // The panel shows the state's roles before it is first displayed.
    Refresh();
}

namespace {

// A pressed button is plainly pressed (a blue face with a dark edge), not a
// shade greyer; this console's role has its caption in maroon.
QString ButtonStyle(const char* type, bool maroon)
{
    // ButtonStyle("QPushButton", true) gives QPushButton maroon text, which turns bold on the blue
    // face while checked.
    const QString caption = maroon ? QStringLiteral("maroon") : QStringLiteral("black");
    return QStringLiteral("%1 { color: %2; } "
                          "%1:checked { color: %2; background-color: rgb(150,190,235); "
                          "border: 2px solid rgb(40,80,150); border-radius: 3px; font-weight: bold; }")
        .arg(QLatin1String(type), caption);
}

} // namespace

void ConsoleRolesPanel::Refresh()
{
    for (int r = 0; r < RoleCount; ++r) {
        QToolButton* mine = thisOne_[static_cast<size_t>(r)];
        // Every role has a this-one button, so this runs for all of them; present_ is read only
        // past the standalone check, where its entry is filled.
        mine->setChecked(state_.ThisOneDown(r));
        if (r == StandaloneRole) {
            // Standalone PC has no present button: its own button carries the caption.
            mine->setStyleSheet(ButtonStyle("QToolButton", state_.CaptionMaroon(r)));
            continue;
        }
        // A this-one button shows a check mark only while down, since the role's caption sits on
        // its present button.
        mine->setText(state_.ThisOneDown(r) ? QStringLiteral("\u2714") : QString());
        QPushButton* present = present_[static_cast<size_t>(r)];
        present->setChecked(state_.PresentDown(r));
        // Enabled flags are reread for every role, so one press can lock or unlock the buttons of
        // other roles.
        present->setEnabled(state_.PresentEnabled(r));
        present->setStyleSheet(ButtonStyle("QPushButton", state_.CaptionMaroon(r)));
        mine->setEnabled(state_.ThisOneEnabled(r));
    }
}

} // namespace k7
