// The single window of OrvantoConfig. It shows the configuration state of the installation
// and hands every edit and command to the utility; the rules live in the state.
#pragma once
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace k7 {

class ConfigUtility;
class ConsoleRolesPanel;
struct SpinRange;

class ConfigForm : public QWidget {
    Q_OBJECT
public:
    // Asks for a file: (title, start path, filter) -> the chosen path, or none.
    using FileChooser = std::function<std::optional<std::string>(const QString&, const QString&, const QString&)>;

    explicit ConfigForm(ConfigUtility& utility, QWidget* parent = nullptr);
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // Shows every field as the state has it.
    void Refresh();
    ConsoleRolesPanel* RolesPanel() const { return roles_; }

signals:
    // OK or Cancel has run: the utility is done.
    void Finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSpinBox* Spin(const char* name, const SpinRange& range);
    QCheckBox* Check(const char* name, const QString& caption);
    QLineEdit* Text(const char* name);
    // Runs an edit on the state, then shows the state.
    void Edit(const std::function<void()>& change);
    void OnOk();
    void OnCancel();
    void ShowRoles();
    void ChooseGpiScript();
    void ChooseSocketsFile();

    ConfigUtility& utility_;
    FileChooser chooseFile_;
    bool refreshing_ = false;

    QLabel* model_ = nullptr;
    QLabel* file_ = nullptr;
    QSpinBox *slaveCards_ = nullptr, *madiCards_ = nullptr, *inputSurfaces_ = nullptr;
    QSpinBox *gpiCards_ = nullptr, *gpiPort_ = nullptr, *relayCards_ = nullptr, *relayPort_ = nullptr;
    QCheckBox *audioEngine_ = nullptr, *timecode_ = nullptr, *deruRurodud_ = nullptr;
    QCheckBox *onBoardFx_ = nullptr, *processing_ = nullptr;
    QLineEdit* gpiScript_ = nullptr;
    QLineEdit* sockets_ = nullptr;
    QRadioButton *rate48_ = nullptr, *rate96_ = nullptr;
    QSpinBox *threshold_ = nullptr, *hysteresis_ = nullptr, *tracks_ = nullptr;
    QCheckBox* overview_ = nullptr;
    QSpinBox *overviewWidth_ = nullptr, *overviewHeight_ = nullptr;
    QLineEdit *orderLcrs_ = nullptr, *order51_ = nullptr, *order71_ = nullptr;
    QCheckBox* connect_ = nullptr;
    QLabel* address_ = nullptr;
    std::array<QCheckBox*, 4> ports_{}, copies_{}, halves_{};
    QSpinBox* opticalId_ = nullptr;
    QLineEdit* password_ = nullptr;
    ConsoleRolesPanel* roles_ = nullptr;
};

} // namespace k7
