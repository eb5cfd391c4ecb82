// The "Console Use" panel: which consoles make up the rig and which of them this one is.
// A borderless child panel laid over the configuration window; it shows the state's roles
// and hands every press to the state's role rules.
#pragma once
#include <QFrame>
#include <array>

class QAbstractButton;
class QPushButton;
class QToolButton;

namespace k7 {

class ConfigState;

class ConsoleRolesPanel : public QFrame {
    Q_OBJECT
public:
    ConsoleRolesPanel(ConfigState& state, QWidget* parent);
    // Shows the role buttons as the state has them.
    void Refresh();

signals:
    void RolesChanged();
    void EditDetails();
    void OkPressed();
    void CancelPressed();

private:
    ConfigState& state_;
    std::array<QPushButton*, 11> present_{}; // no present button for role 7
    std::array<QToolButton*, 11> thisOne_{}; // role 7: the "Standalone PC" button
};

} // namespace k7
