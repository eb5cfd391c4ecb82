/*
 * Builds the OrvantoConfig window and keeps it in step with the ConfigUtility's ConfigState. The
 * constructor lays out the heading, three columns of fields and the command buttons. It connects
 * every field so that a user edit runs the matching state setter or field assignment through Edit.
 * Edit follows each change with a full Refresh that copies values and enables from the state back
 * into every widget, and the commands go to the utility. A ConsoleRolesPanel lies over everything
 * below the 50-pixel heading and shares the same state; its signals lead back to Refresh, OnOk and
 * OnCancel.
 */
#include "config/window/ConfigWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "config/ConfigUtility.h"
#include "config/window/RolesPanel.h"

namespace k7 {

namespace {

// Qt reads the state's std::string values as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

void SetText(QLineEdit* edit, const std::string& value)
{
    // Refresh runs after every keystroke; skipping unchanged text keeps the cursor where the user
    // is typing, and setText does not emit textEdited, so this never feeds back into the state.
    if (edit->text() == Q(value)) return;
    edit->setText(Q(value));
    // A name longer than the field shows its beginning; the whole name is the tip.
    if (!edit->hasFocus()) edit->setCursorPosition(0);
    edit->setToolTip(Q(value));
}

QGroupBox* Group(const QString& title, QLayout* layout)
{
    // The box takes over the layout, and both end up owned by whatever widget receives the box.
    auto* box = new QGroupBox(title);
    box->setLayout(layout);
    return box;
}

// A row of label and field(s).
void AddRow(QGridLayout* grid, const QString& label, std::initializer_list<QWidget*> fields)
{
    // Each call fills the next free row: the label in column 0, then the fields in columns 1, 2
    // and so on.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(label), row, 0);
    int column = 1;
    for (QWidget* w : fields) grid->addWidget(w, row, column++);
}

} // namespace

QSpinBox* ConfigForm::Spin(const char* name, const SpinRange& range)
{
    auto* spin = new QSpinBox;
    spin->setObjectName(name);
    // SpinRange gives the bounds and step; a later setValue outside them is clamped by QSpinBox.
    spin->setRange(range.Min, range.Max);
    spin->setSingleStep(range.Step);
    // Arrows big enough to hit: the buttons grow with the field's height.
    spin->setMinimumHeight(26);
    spin->setMinimumWidth(72);
    return spin;
}

QCheckBox* ConfigForm::Check(const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    return box;
}

QLineEdit* ConfigForm::Text(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    return edit;
}

ConfigForm::ConfigForm(ConfigUtility& utility, QWidget* parent) : QWidget(parent), utility_(utility)
{
    setWindowTitle(tr("OrvantoConfig v 4.2"));
    setObjectName("configForm");
    // File dialogs go through this member; an empty name from the dialog means Cancel and becomes
    // an empty optional for GpiScriptChosen and SocketsFileChosen.
    chooseFile_ = [this](const QString& title, const QString& start,
                         const QString& filter) -> std::optional<std::string> {
        const QString chosen = QFileDialog::getOpenFileName(this, title, start, filter);
        if (chosen.isEmpty()) return std::nullopt;
        return chosen.toStdString();
    };
    ConfigState& s = utility_.State();

    // Heading: the 50 pixels the roles panel leaves visible.
    auto* heading = new QWidget;
    // Matches the y offset of 50 used for the roles panel below; changing one means changing both.
    heading->setFixedHeight(50);
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(8, 0, 8, 0);
    auto* title = new QLabel(tr("Console Configuration"));
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    title->setFont(big);
    headingLayout->addWidget(title);
    headingLayout->addStretch(1);
    auto* where = new QGridLayout;
    where->addWidget(new QLabel(tr("Console Type:")), 0, 0);
    // The model and file labels are set once from the installation and never refreshed.
    model_ = new QLabel(Q(utility_.Installation().ModelName));
    model_->setObjectName("modelName");
    where->addWidget(model_, 0, 1);
    where->addWidget(new QLabel(tr("File:")), 1, 0);
    file_ = new QLabel(Q(utility_.Installation().ConfigPath.string()));
    file_->setObjectName("configFile");
    where->addWidget(file_, 1, 1);
    headingLayout->addLayout(where);

    // Hardware Expected
    slaveCards_ = Spin("slaveCards", SlaveCardsRange);
    madiCards_ = Spin("madiCards", MadiCardsRange);
    inputSurfaces_ = Spin("inputSurfaces", InputSurfacesRange);
    gpiCards_ = Spin("gpiCards", CardsRange);
    gpiPort_ = Spin("gpiPort", PortRange);
    relayCards_ = Spin("relayCards", CardsRange);
    relayPort_ = Spin("relayPort", PortRange);
    auto* hardware = new QGridLayout;
    AddRow(hardware, tr("Slave cards"), {slaveCards_});
    AddRow(hardware, tr("MADI cards"), {madiCards_});
    AddRow(hardware, tr("Input surfaces"), {inputSurfaces_});
    AddRow(hardware, tr("GPI cards, port"), {gpiCards_, gpiPort_});
    AddRow(hardware, tr("Relay cards, port"), {relayCards_, relayPort_});

    audioEngine_ = Check("audioEngine", tr("Audio Engine"));
    timecode_ = Check("timecode", tr("Timecode"));
    deruRurodud_ = Check("deruRurodud", tr("DeruRurodud"));
    auto* installed = new QVBoxLayout;
    for (QWidget* w : {audioEngine_, timecode_, deruRurodud_}) installed->addWidget(w);

    onBoardFx_ = Check("onBoardFx", tr("On-Board FX"));
    processing_ = Check("processingChannels", tr("Processing Channels"));
    auto* options = new QVBoxLayout;
    options->addWidget(onBoardFx_);
    options->addWidget(processing_);

    auto* left = new QVBoxLayout;
    left->addWidget(Group(tr("Hardware Expected"), hardware));
    left->addWidget(Group(tr("Locally Installed"), installed));
    left->addWidget(Group(tr("Audio Engine Options"), options));
    left->addStretch(1);

    // Files, Fader Start, tracks, overview and surround orders
    gpiScript_ = Text("gpiScript");
    sockets_ = Text("socketsFile");
    // A click on either field also opens its file dialog, through eventFilter.
    gpiScript_->installEventFilter(this);
    sockets_->installEventFilter(this);
    auto* editGpi = new QPushButton(tr("Edit"));
    editGpi->setObjectName("editGpiScript");
    auto* editSockets = new QPushButton(tr("Edit"));
    editSockets->setObjectName("editSocketsFile");
    rate48_ = new QRadioButton(tr("48k"));
    rate48_->setObjectName("rate48");
    rate96_ = new QRadioButton(tr("96k"));
    rate96_->setObjectName("rate96");
    threshold_ = Spin("faderThreshold", ThresholdRange);
    hysteresis_ = Spin("faderHysteresis", HysteresisRange);
    tracks_ = Spin("tracksToArm", TracksRange);
    auto* files = new QGridLayout;
    AddRow(files, tr("GPI Script file"), {gpiScript_, editGpi});
    AddRow(files, tr("Sockets file"), {sockets_, editSockets});
    auto* rates = new QHBoxLayout;
    rates->addWidget(rate48_);
    rates->addWidget(rate96_);
    // The rate buttons sit in column 1 on the row after the Sockets file row.
    files->addLayout(rates, files->rowCount(), 1);
    AddRow(files, tr("Fader Start threshold"), {threshold_});
    AddRow(files, tr("Fader Start hysteresis"), {hysteresis_});
    AddRow(files, tr("9-pin Tracks to arm"), {tracks_});

    overview_ = Check("overviewConnected", tr("Connected"));
    overviewWidth_ = Spin("overviewWidth", OverviewWidthRange);
    overviewHeight_ = Spin("overviewHeight", OverviewHeightRange);
    auto* overview = new QGridLayout;
    overview->addWidget(overview_, 0, 0, 1, 2);
    AddRow(overview, tr("W"), {overviewWidth_});
    AddRow(overview, tr("H"), {overviewHeight_});

    orderLcrs_ = Text("orderLcrs");
    order51_ = Text("order51");
    order71_ = Text("order71");
    auto* orders = new QGridLayout;
    AddRow(orders, tr("LCRS"), {orderLcrs_});
    AddRow(orders, tr("5.1"), {order51_});
    AddRow(orders, tr("7.1"), {order71_});

    auto* middle = new QVBoxLayout;
    middle->addLayout(files);
    middle->addWidget(Group(tr("Overview Screen"), overview));
    middle->addWidget(Group(tr("Surround Signal Order"), orders));
    middle->addStretch(1);

    // Network, optical links, password
    connect_ = Check("connect", tr("Connect"));
    address_ = new QLabel;
    address_->setObjectName("ipAddress");
    auto* change = new QPushButton(tr("Change"));
    change->setObjectName("changeNetwork");
    auto* network = new QGridLayout;
    network->addWidget(connect_, 0, 0);
    AddRow(network, tr("IP address"), {address_, change});

    auto* optocore = new QGridLayout;
    auto* madiOnly = new QHBoxLayout;
    optocore->addWidget(new QLabel(tr("Connected")), 0, 0);
    optocore->addWidget(new QLabel(tr("Copy to MADI")), 1, 0);
    // Box n (1 .. 4) goes to array index n - 1 and grid column n; object names carry n, e.g.
    // opticalPort1.
    for (int n = 1; n <= 4; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        ports_[i] = Check(qPrintable(QStringLiteral("opticalPort%1").arg(n)), QString::number(n));
        copies_[i] = Check(qPrintable(QStringLiteral("copyToMadi%1").arg(n)), QString::number(n));
        halves_[i] = Check(qPrintable(QStringLiteral("halfConnected%1").arg(n)), QString::number(n));
        optocore->addWidget(ports_[i], 0, n);
        optocore->addWidget(copies_[i], 1, n);
        madiOnly->addWidget(halves_[i]);
    }
    opticalId_ = Spin("opticalId", OpticalIdRange);
    optocore->addWidget(new QLabel(tr("ID")), 2, 0);
    optocore->addWidget(opticalId_, 2, 1, 1, 2);
    auto* madiGroup = new QVBoxLayout;
    madiGroup->addWidget(new QLabel(tr("Half Connected")));
    madiGroup->addLayout(madiOnly);

    password_ = Text("systemAccess");
    password_->setEchoMode(QLineEdit::Password);
    // The limit is widened in Refresh when the stored password is longer.
    password_->setMaxLength(SystemAccessMaxLength);
    auto* access = new QGridLayout;
    AddRow(access, tr("System Access Password"), {password_});

    auto* right = new QVBoxLayout;
    right->addWidget(Group(tr("Console Network"), network));
    right->addWidget(Group(tr("Optocore"), optocore));
    right->addWidget(Group(tr("MADI In Only"), madiGroup));
    right->addLayout(access);
    right->addStretch(1);

    auto* ok = new QPushButton(tr("OK"));
    ok->setObjectName("okButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName("cancelButton");
    auto* restore = new QPushButton(tr("&Restore"));
    restore->setObjectName("restoreButton");
    auto* editRig = new QPushButton(tr("Edit Rig"));
    editRig->setObjectName("editRigButton");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(editRig);
    buttons->addWidget(restore);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addLayout(right);
    auto* body = new QVBoxLayout;
    body->addLayout(columns);
    body->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(heading);
    auto* bodyWidget = new QWidget;
    bodyWidget->setLayout(body);
    outer->addWidget(bodyWidget);

    // Field edits go to the state's rules.
    auto spin = [this](QSpinBox* box, void (ConfigState::*set)(int)) {
        // The inner lambda captures v and set by reference, which holds because Edit runs it
        // before returning.
        connect(box, &QSpinBox::valueChanged, this, [this, set](int v) { Edit([&] { (utility_.State().*set)(v); }); });
    };
    spin(slaveCards_, &ConfigState::SetSlaveCards);
    spin(madiCards_, &ConfigState::SetMadiCards);
    spin(inputSurfaces_, &ConfigState::SetInputSurfaces);
    spin(gpiCards_, &ConfigState::SetGpiCards);
    spin(gpiPort_, &ConfigState::SetGpiPort);
    spin(relayCards_, &ConfigState::SetRelayCards);
    spin(relayPort_, &ConfigState::SetRelayPort);
    spin(threshold_, &ConfigState::SetFaderThreshold);
    spin(hysteresis_, &ConfigState::SetFaderHysteresis);
    spin(opticalId_, &ConfigState::SetOpticalId);
    // These write the public field directly, with no rule applied.
    auto plainSpin = [this](QSpinBox* box, int ConfigState::*field) {
        connect(box, &QSpinBox::valueChanged, this,
                [this, field](int v) { Edit([&] { utility_.State().*field = v; }); });
    };
    plainSpin(tracks_, &ConfigState::TracksToArm);
    plainSpin(overviewWidth_, &ConfigState::OverviewWidth);
    plainSpin(overviewHeight_, &ConfigState::OverviewHeight);
    auto plainCheck = [this](QCheckBox* box, bool ConfigState::*field) {
        connect(box, &QCheckBox::toggled, this,
                [this, field](bool on) { Edit([&] { utility_.State().*field = on; }); });
    };
    plainCheck(audioEngine_, &ConfigState::AudioEngine);
    plainCheck(timecode_, &ConfigState::Timecode);
    plainCheck(deruRurodud_, &ConfigState::DeruRurodud);
    plainCheck(overview_, &ConfigState::OverviewConnected);
    plainCheck(connect_, &ConfigState::Connect);
    connect(onBoardFx_, &QCheckBox::toggled, this,
            [this](bool on) { Edit([&] { utility_.State().SetOnBoardFx(on); }); });
    connect(processing_, &QCheckBox::toggled, this,
            [this](bool on) { Edit([&] { utility_.State().SetProcessingChannels(on); }); });
    for (int n = 1; n <= 4; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        // n is captured by value, so each of the four boxes keeps its own port number 1 .. 4.
        connect(ports_[i], &QCheckBox::toggled, this,
                [this, n](bool on) { Edit([&] { utility_.State().SetOpticalPort(n, on); }); });
        connect(copies_[i], &QCheckBox::toggled, this,
                [this, n](bool on) { Edit([&] { utility_.State().SetCopyToMadi(n, on); }); });
        connect(halves_[i], &QCheckBox::toggled, this,
                [this, n](bool on) { Edit([&] { utility_.State().SetHalfConnected(n, on); }); });
    }
    auto plainText = [this](QLineEdit* edit, std::string ConfigState::*field) {
        // textEdited fires only on user typing, never on the setText calls in Refresh.
        connect(edit, &QLineEdit::textEdited, this,
                [this, field](const QString& t) { Edit([&] { utility_.State().*field = t.toStdString(); }); });
    };
    plainText(gpiScript_, &ConfigState::GpiScript);
    plainText(orderLcrs_, &ConfigState::OrderLcrs);
    plainText(order51_, &ConfigState::Order51);
    plainText(order71_, &ConfigState::Order71);
    plainText(password_, &ConfigState::SystemAccess);
    connect(sockets_, &QLineEdit::textEdited, this,
            [this](const QString& t) { Edit([&] { utility_.State().SetSocketsFile(t.toStdString()); }); });
    // clicked, unlike toggled, fires only on a user click; rate48_ chooses false and rate96_ true,
    // matching Rate96 in Refresh.
    connect(rate48_, &QRadioButton::clicked, this, [this] { Edit([&] { utility_.State().ChooseRate(false); }); });
    connect(rate96_, &QRadioButton::clicked, this, [this] { Edit([&] { utility_.State().ChooseRate(true); }); });

    // Commands
    connect(ok, &QPushButton::clicked, this, &ConfigForm::OnOk);
    connect(cancel, &QPushButton::clicked, this, &ConfigForm::OnCancel);
    // Restore goes through Edit so the reread state shows at once; Change does not, so no Refresh
    // follows it.
    connect(restore, &QPushButton::clicked, this, [this] { Edit([&] { utility_.Restore(); }); });
    connect(editRig, &QPushButton::clicked, this, &ConfigForm::ShowRoles);
    connect(change, &QPushButton::clicked, this, [this] { utility_.ChangeNetwork(); });
    connect(editGpi, &QPushButton::clicked, this, [this] { Edit([&] { utility_.EditGpiScript(); }); });
    connect(editSockets, &QPushButton::clicked, this, [this] { Edit([&] { utility_.EditSocketsFile(); }); });

    // The fields are filled before the fixed size is taken from the size hint, so their contents
    // count toward it.
    Refresh();
    setFixedSize(sizeHint());

    // The roles panel lies over everything below the heading.
    roles_ = new ConsoleRolesPanel(s, this);
    roles_->setGeometry(0, 50, width(), height() - 50);
    connect(roles_, &ConsoleRolesPanel::RolesChanged, this, &ConfigForm::Refresh);
    // EditDetails only hides the panel, uncovering the fields that share its state.
    connect(roles_, &ConsoleRolesPanel::EditDetails, roles_, &QWidget::hide);
    connect(roles_, &ConsoleRolesPanel::OkPressed, this, &ConfigForm::OnOk);
    connect(roles_, &ConsoleRolesPanel::CancelPressed, this, &ConfigForm::OnCancel);
    // If the panel needs more height than the body gives, the window grows to 50 plus its hint and
    // the panel is resized to match.
    if (roles_->sizeHint().height() > roles_->height()) {
        setFixedSize(width(), 50 + roles_->sizeHint().height());
        roles_->setGeometry(0, 50, width(), height() - 50);
    }
    roles_->Refresh();
    // Whether the panel opens at start is the model's RolesAtStart trait.
    roles_->setVisible(s.ShowRolesAtStart());
}

void ConfigForm::Edit(const std::function<void()>& change)
{
    // During Refresh, setValue and setChecked emit valueChanged and toggled; this guard drops
    // those so they never write back into the state.
    if (refreshing_) return;
    change();
    // A full Refresh follows every change, since one setter can change other fields and their
    // enables.
    Refresh();
}

void ConfigForm::Refresh()
{
    // Stays set until the end, so no signal raised below reaches Edit.
    refreshing_ = true;
    const ConfigState& s = utility_.State();
    // Enables are applied next to each value; fields with no enable entry keep Qt's default of
    // enabled.
    const FieldEnables& e = s.Enables();
    slaveCards_->setValue(s.SlaveCards());
    madiCards_->setValue(s.MadiCards());
    madiCards_->setEnabled(e.MadiCards);
    inputSurfaces_->setValue(s.InputSurfaces());
    gpiCards_->setValue(s.GpiCards());
    gpiPort_->setValue(s.GpiPort());
    relayCards_->setValue(s.RelayCards());
    relayPort_->setValue(s.RelayPort());
    audioEngine_->setChecked(s.AudioEngine);
    timecode_->setChecked(s.Timecode);
    deruRurodud_->setChecked(s.DeruRurodud);
    onBoardFx_->setChecked(s.OnBoardFx());
    processing_->setChecked(s.ProcessingChannels());
    processing_->setEnabled(e.ProcessingChannels);
    SetText(gpiScript_, s.GpiScript);
    SetText(sockets_, s.SocketsFile());
    rate48_->setChecked(!s.Rate96());
    rate96_->setChecked(s.Rate96());
    rate96_->setEnabled(e.Rate96);
    threshold_->setValue(s.FaderThreshold());
    hysteresis_->setValue(s.FaderHysteresis());
    tracks_->setValue(s.TracksToArm);
    overview_->setChecked(s.OverviewConnected);
    overview_->setEnabled(e.OverviewConnected);
    overviewWidth_->setValue(s.OverviewWidth);
    overviewHeight_->setValue(s.OverviewHeight);
    SetText(orderLcrs_, s.OrderLcrs);
    SetText(order51_, s.Order51);
    SetText(order71_, s.Order71);
    connect_->setChecked(s.Connect);
    connect_->setEnabled(e.Connect);
    address_->setText(Q(s.IpAddress));
    for (int n = 1; n <= 4; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        ports_[i]->setChecked(s.OpticalPort(n));
        ports_[i]->setEnabled(e.OpticalPort[i]);
        copies_[i]->setChecked(s.CopyToMadi(n));
        copies_[i]->setEnabled(e.CopyToMadi[i]);
        halves_[i]->setChecked(s.HalfConnected(n));
        halves_[i]->setEnabled(e.HalfConnected[i]);
    }
    // The order of these updates does not matter, since the guard drops every signal they raise.
    opticalId_->setValue(s.OpticalId());
    // A longer stored password is kept whole rather than cut to the field's length.
    password_->setMaxLength(std::max<int>(SystemAccessMaxLength, static_cast<int>(s.SystemAccess.size())));
    SetText(password_, s.SystemAccess);
    // The panel is null during the first Refresh in the constructor, before it is created.
    if (roles_) roles_->Refresh();
    refreshing_ = false;
}

bool ConfigForm::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse release on either file field opens its dialog; the event is still passed on to the
    // base class filter.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == gpiScript_)
            ChooseGpiScript();
        else if (watched == sockets_)
            ChooseSocketsFile();
    }
    return QWidget::eventFilter(watched, event);
}

void ConfigForm::ChooseGpiScript()
{
    // The dialog starts at the current name joined to the program folder.
    const QString start = Q((utility_.Installation().Folder / utility_.State().GpiScript).string());
    const auto chosen = chooseFile_(tr("Select GPI Script file"), start, tr("Script files (*.txt);;All files (*.*)"));
    // A cancelled dialog's empty optional is still passed on; the utility decides its effect and
    // Refresh shows the outcome.
    Edit([&] { utility_.GpiScriptChosen(chosen); });
}

void ConfigForm::ChooseSocketsFile()
{
    const QString start = Q((utility_.Installation().Folder / utility_.State().SocketsFile()).string());
    const auto chosen = chooseFile_(tr("Select Sockets file"), start, tr("Sockets files (*.skt)"));
    Edit([&] { utility_.SocketsFileChosen(chosen); });
}

void ConfigForm::ShowRoles()
{
    // The caption role is set before the panel refreshes, so the panel opens marked with the
    // current role.
    utility_.State().OpenRolesPanel();
    roles_->Refresh();
    roles_->show();
    // raise keeps the panel above the body widgets it covers.
    roles_->raise();
}

void ConfigForm::OnOk()
{
    // A false OK leaves the window open and refreshed, showing the state as the utility left it
    // after reporting the error.
    if (utility_.Ok())
        close();
    else
        Refresh();
}

void ConfigForm::OnCancel()
{
    // The exit program is started before the window closes.
    utility_.Cancel();
    close();
}

void ConfigForm::closeEvent(QCloseEvent* event)
{
    // Closing the window is Cancel.
    if (!utility_.Finished()) utility_.Cancel();
    event->accept();
    // Emitted after every accepted close, whichever path led here.
    emit Finished();
}

} // namespace k7
