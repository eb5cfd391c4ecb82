#include "app/ConsoleLink.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>

#include "app/ConnectionsForm.h"
#include "app/Main.h"
#include "app/ProgressMessage.h"
#include "app/UserMessages.h"
#include "show/Show.h"

namespace k7 {

tConsoleLink::tConsoleLink(TMainForm& window, LinkEndpoint endpoint) : window_(window)
{
    transport_ = std::make_unique<QtLinkTransport>(std::move(endpoint));
    ethernet_ = std::make_unique<tEthernet>(*transport_, *this, transport_->FindOwnAddress());
    clock_.start();
    transfer_ = std::make_unique<tTransfer>(*ethernet_, *this, [this] { return clock_.elapsed() + 1; });
    ethernet_->SetHandlers(transfer_.get());
    RequestSession = [this](int c) { transfer_->RequestFile(c, KindPresets, CodeSynchronise, {}); };
    SendSession = [this](int c) { transfer_->SendFile(c, KindPresets, CodeSynchronise, {}); };
    dialog_ = new TConnectionsForm(&window_);
    RunDialog = [this] { return dialog_->exec() == QDialog::Accepted; };
}

tConsoleLink::~tConsoleLink()
{
    // The sockets go before the protocol they report to.
    transport_.reset();
}

QString tConsoleLink::Start()
{
    problem_ = transport_->Start(*ethernet_);
    if (problem_.isEmpty()) {
        transport_->StartPresence();
        return {};
    }
    const QString text = QStringLiteral("Console link off: ") + problem_;
    status_ = new QLabel(text, &window_);
    status_->setObjectName(QStringLiteral("LinkStatusLabel"));
    window_.statusBar()->addPermanentWidget(status_);
    dialog_->SetProblem(text);
    return problem_;
}

void tConsoleLink::SendCueValue(int code, int param, int cue, std::int32_t value)
{
    ethernet_->SendCueValue(code, param, cue, value);
}

void tConsoleLink::SendCueText(int code, int param, int index, const std::string& text)
{
    ethernet_->SendCueText(code, param, index, text);
}

void tConsoleLink::SendMIDIEntry(int, int)
{
    // MIDI list entries go out with the mirroring of the show data.
}

bool tConsoleLink::PickConnection(const QString& purpose, bool ask)
{
    dialog_->ListConnections(purpose, ethernet_->ListConnections());
    return !ask || RunDialog();
}

std::optional<int> tConsoleLink::OpenSelected() const
{
    const std::optional<int> index = dialog_->SelectedConnection();
    const tNetConnection* c = index ? ethernet_->Connections().ConnectionAt(*index) : nullptr;
    if (!c || !c->Open) return std::nullopt;
    return index;
}

void tConsoleLink::Sync(const QString& purpose, bool ask, const std::string& notice,
                        const std::function<void(int)>& start)
{
    if (!PickConnection(purpose, ask)) return;
    const std::optional<int> index = OpenSelected();
    if (!index) return;
    ShowUserMessage(notice + ethernet_->Connections().ConnectionAt(*index)->Name);
    if (start) start(*index);
}

void tConsoleLink::SyncFromConsole()
{
    Sync(QStringLiteral("sync from"), ethernet_->Connections().OpenConnectionCount() != 1,
         "Synchronising files from ", RequestSession);
}

void tConsoleLink::SyncToConsole()
{
    // Here the dialog is skipped when exactly one record exists, open or not.
    Sync(QStringLiteral("send files to"), ethernet_->Connections().Count() != 1, "Sending files to ", SendSession);
}

void tConsoleLink::ConsoleOnline(bool wanted)
{
    tNetConnections& list = ethernet_->Connections();
    if (wanted && !PickConnection(QStringLiteral("connect to"), list.OpenConnectionCount() != 1)) return;
    const std::optional<int> index = dialog_->SelectedConnection();
    const tNetConnection* chosen = index ? list.ConnectionAt(*index) : nullptr;
    if (!chosen) return;
    if (!wanted) {
        ethernet_->SetMirroring(AllConnections, false);
        return;
    }
    Show& show = window_.CurrentShowRef();
    ethernet_->RequestMirror(*index, 0, show.Console.StructureSignature(),
                             window_.SessionFilename().toLower().toStdString(), show.SessionName);
    if (list.OpenConnectionCount() < 2) return;
    const std::vector<uint32_t> group = chosen->MirrorList;
    for (uint32_t address : group) {
        if (address == ethernet_->OwnAddress() || address == chosen->Address) continue;
        const int d = list.FindConnection(address);
        if (d >= 0 && list.ConnectionAt(d)->Open) ethernet_->SetMirroring(d, true);
    }
}

void tConsoleLink::ShowUserMessage(const std::string& text) { k7::ShowUserMessage(text); }

void tConsoleLink::SendFileNotice(int kind, int code, const std::string& path)
{
    transfer_->SendFileNotice(AllConnections, kind, code, PeerName(path));
}

PeerFolders tConsoleLink::Folders() const
{
    const QString shows = QDir::cleanPath(QDir(window_.ShowsFolder()).absolutePath());
    return {shows.toStdString(), window_.Paths().workingSessionPath().toStdString(),
            window_.Paths().workingPresetPath().toStdString()};
}

std::string tConsoleLink::SessionFilename() const { return window_.SessionFilename().toStdString(); }
std::string tConsoleLink::PresetFilename() const { return window_.PresetFilename().toStdString(); }
void tConsoleLink::PrepareWorkingSession() { window_.PrepareWorkingFile(false); }
void tConsoleLink::PrepareWorkingPresets() { window_.PrepareWorkingFile(true); }
void tConsoleLink::LoadSession(const std::string& path)
{
    window_.KeepUnsavedWork();
    window_.LoadFile(QString::fromStdString(path));
}
void tConsoleLink::StoreSessionAs(const std::string& path) { window_.StoreSessionAs(QString::fromStdString(path)); }
void tConsoleLink::StorePresetsAs(const std::string& path) { window_.StorePresetsAs(QString::fromStdString(path)); }

void tConsoleLink::ShowProgress(const std::string& text, int maximum)
{
    window_.Progress()->showProgress(QString::fromStdString(text), maximum);
}

void tConsoleLink::SetProgress(int position) { window_.Progress()->setProgress(position); }
void tConsoleLink::HideProgress() { window_.Progress()->hideProgress(); }

void tConsoleLink::ClientErrorBox(const std::string& text)
{
    // Not modal: the box must not hold up the socket event that raised it.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("K7 Rev Idariv"), QString::fromStdString(text),
                                QMessageBox::Ok, &window_);
    box->setObjectName(QStringLiteral("ClientErrorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void tConsoleLink::ConnectionsChanged()
{
    if (dialog_->isVisible()) dialog_->Refresh(ethernet_->ListConnections());
}

void tConsoleLink::CloseMainWindow()
{
    QMetaObject::invokeMethod(&window_, [this] { window_.close(); }, Qt::QueuedConnection);
}

std::string tConsoleLink::SessionName() const { return window_.CurrentShowRef().SessionName; }

void tConsoleLink::MirroredSessionName(const std::string& name)
{
    window_.CurrentShowRef().SessionName = name;
    window_.ChangeCaption();
}

} // namespace k7
