/*
 * Ties the Qt link stack to the main window and acts as the stack's host for link events, file
 * transfers and the mirrored show. The link commands (sync from, send files to, go online) fill
 * the Connections dialog, ask the user unless exactly one device is identified, re-check the
 * chosen connection in the router, and only then start the work. Transfer and receiver callbacks
 * are passed on to the main window. The pair peerLocalPath_ and peerPath_ holds our path of a
 * console's show and the console's own name for it; PeerName, MirrorPath, SessionsMatch and
 * PeerShowStoredAs all read or update it. Start opens the sockets, and a failure is shown in the
 * status bar and in the dialog.
 */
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
#include "util/FileIO.h"
#include "util/Text8.h"
#include "util/UserText.h"

namespace k7 {

ConsoleLink::ConsoleLink(TMainForm& window, LinkEndpoint endpoint) : window_(window)
{
    // The OpenShow lambda asks the window each time it is called, so the stack always reaches
    // whichever show is open at that moment.
    stack_ = std::make_unique<QtLinkStack>(
        endpoint, LinkStackHosts{.Host = *this, .Files = this, .Mirror = this, .OpenShow = [this] {
                                     return &window_.CurrentShowRef();
                                 }});
    // Runs every 500 ms for the life of this object, so a stalled transfer is ended even when no
    // link event arrives.
    transferDeadline_.setInterval(500);
    connect(&transferDeadline_, &QTimer::timeout, this, [this] { Transfer().CheckDeadline(); });
    transferDeadline_.start();
    // Default session starters: presets kind with the synchronise code; tests can replace these
    // members.
    RequestSession = [this](int c) { Transfer().RequestFile(c, KindPresets, CodeSynchronise, {}); };
    SendSession = [this](int c) { Transfer().SendFile(c, KindPresets, CodeSynchronise, {}); };
    // One dialog, parented to the window and reused, so the selected row carries over from one
    // ListConnections call to the next.
    dialog_ = new ConnectionsForm(&window_);
    RunDialog = [this] { return dialog_->exec() == QDialog::Accepted; };
}

ConsoleLink::~ConsoleLink() = default;

QString ConsoleLink::Start()
{
    problem_ = stack_->Start();
    // An empty text means the link runs; the status label is only added when it does not.
    if (problem_.isEmpty()) return {};
    const QString text = tr("Console link off: %1").arg(problem_);
    status_ = new QLabel(text, &window_);
    status_->setObjectName(QStringLiteral("LinkStatusLabel"));
    window_.statusBar()->addPermanentWidget(status_);
    dialog_->SetProblem(text);
    return problem_;
}

bool ConsoleLink::PickConnection(const QString& purpose, bool ask)
{
    dialog_->ListConnections(purpose, Router().ListConnections());
    // With ask false the dialog is filled but not shown, and Fill has already selected the kept
    // row or the first identified one. Example: one identified device gives IdentifiedCount 1, so
    // ask is false and that row is used without a dialog.
    return !ask || RunDialog();
}

std::optional<int> ConsoleLink::OpenSelected() const
{
    const std::optional<int> index = dialog_->SelectedConnection();
    // Checked again in the router, because the connection may have closed while the dialog was
    // open; an empty name counts as not identified.
    const NetConnection* c = index ? Router().Connections().ConnectionAt(*index) : nullptr;
    if (!c || !c->Open || c->Name.empty()) return std::nullopt;
    return index;
}

int ConsoleLink::IdentifiedCount() const
{
    int n = 0;
    for (const ConnectionRow& row : Router().ListConnections()) n += row.Identified ? 1 : 0;
    return n;
}

void ConsoleLink::Sync(const QString& purpose, bool ask, const QString& notice, const std::function<void(int)>& start)
{
    if (!PickConnection(purpose, ask)) return;
    const std::optional<int> index = OpenSelected();
    if (!index) return;
    // The notice's %1 is filled with the chosen connection's name.
    ShowUserMessage(FillArguments(notice.toStdString(), {Router().Connections().ConnectionAt(*index)->Name}));
    if (start) start(*index);
}

void ConsoleLink::SyncFromConsole()
{
    Sync(tr("sync from"), IdentifiedCount() != 1, tr("Synchronising files from %1"), RequestSession);
}

void ConsoleLink::SyncToConsole()
{
    Sync(tr("send files to"), IdentifiedCount() != 1, tr("Sending files to %1"), SendSession);
}

void ConsoleLink::ConsoleOnline(bool wanted)
{
    // Going offline needs no dialog.
    if (!wanted) {
        stack_->GoOffline();
        return;
    }
    if (!PickConnection(tr("connect to"), IdentifiedCount() != 1)) return;
    if (const std::optional<int> index = OpenSelected())
        stack_->GoOnline(*index, window_.CurrentShowRef(), MirrorPath());
}

void ConsoleLink::ShowUserMessage(const std::string& text) { k7::ShowUserMessage(text); }

void ConsoleLink::SendFileNotice(int kind, int code, const std::string& path)
{
    // The path is turned into the name the consoles know it by before the notice is sent.
    const std::string name = PeerName(path);
    Transfer().SendFileNotice(AllConnections, kind, code, name);
    // The consoles store the show under that name, and the mirror check asks for it.
    if (kind == KindSessionName) PeerSessionPath(path, name);
}

PeerFolders ConsoleLink::Folders() const
{
    // Cleaned and made absolute so that the transfer compares folders in one form.
    const QString shows = QDir::cleanPath(QDir(window_.ShowsFolder()).absolutePath());
    return {shows.toStdString(), window_.Paths().WorkingSessionPath().toStdString(),
            window_.Paths().WorkingPresetPath().toStdString()};
}

std::string ConsoleLink::SessionFilename() const { return window_.SessionFilename().toStdString(); }
std::string ConsoleLink::PresetFilename() const { return window_.PresetFilename().toStdString(); }
void ConsoleLink::PrepareWorkingSession() { window_.PrepareWorkingFile(false); }
void ConsoleLink::PrepareWorkingPresets() { window_.PrepareWorkingFile(true); }
void ConsoleLink::LoadSession(const std::string& path)
{
    // A show loaded from a console ends mirroring with every console first, as
    // File > Open does: none of them holds the show that replaces the open one.
    if (Router().Mirroring() || Router().MirrorMatched()) MirroringOff();
    window_.KeepUnsavedWork();
    window_.LoadFile(QString::fromStdString(path));
}
void ConsoleLink::BeforeReplacing(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    // Only the working session and working preset files trigger keeping the working-session work;
    // other paths are replaced without it.
    if (file == window_.Paths().WorkingSessionPath() || file == window_.Paths().WorkingPresetPath())
        window_.KeepWorkingSessionWork();
}
void ConsoleLink::StoreSessionAs(const std::string& path)
{
    // When the transfer's connection is no longer listed, an empty name is passed on.
    const NetConnection* from = Router().Connections().ConnectionAt(Transfer().Connection());
    window_.StoreSessionAs(QString::fromStdString(path), from ? QString::fromStdString(from->Name) : QString());
}
void ConsoleLink::StorePresetsAs(const std::string& path) { window_.StorePresetsAs(QString::fromStdString(path)); }

void ConsoleLink::PeerSessionPath(const std::string& path, const std::string& peerPath)
{
    peerLocalPath_ = path;
    peerPath_ = peerPath;
}

void ConsoleLink::PeerShowStoredAs(const std::string& path)
{
    // Only updates our side of an existing pairing, so the console's name follows the show to
    // where it was stored.
    if (!peerPath_.empty()) peerLocalPath_ = path;
}

void ConsoleLink::SessionsMatch()
{
    Router().SetSessionsDiffer(false);
    // The console stored the show under the names the notices gave it.
    const std::string own = SessionFilename();
    // PeerName runs before the pairing is replaced, so the new console name comes from the file
    // name and not from the old pairing.
    if (!own.empty() && own != peerLocalPath_) PeerSessionPath(own, PeerName(own));
    window_.ShowInCommonWithConsole();
}

std::string ConsoleLink::PeerName(const std::string& localPath) const
{
    if (localPath.empty()) return {};
    // A console's show goes by the console's names, its presets by the session's (see PeerPresetPath).
    if (!peerPath_.empty() && localPath == peerLocalPath_) return peerPath_;
    if (!peerPath_.empty() && EqualIgnoringCase(localPath, PeerPresetPath(peerLocalPath_)))
        return PeerPresetPath(peerPath_);
    // Any other file by its name alone: the console keeps it in its own folders;
    // where it lies on this computer is nothing to a console.
    const std::string name = Utf8ToLatin1(std::filesystem::path(localPath).filename().string());
    // Latin-1, cut to at most FileNameField - 1 characters.
    return name.substr(0, FileNameField - 1);
}

std::string ConsoleLink::MirrorPath() const
{
    // A show stored under a console's name keeps that name for the check, until it is saved elsewhere.
    const std::string own = SessionFilename();
    // The console's name is used only while the open show is still the file stored under it.
    return !own.empty() && own == peerLocalPath_ && !peerPath_.empty() ? peerPath_ : own;
}

EditContext& ConsoleLink::Edit() { return *window_.Edit(); }

void ConsoleLink::ShowDataReceived()
{
    // With no show open, nothing is recorded in the history.
    if (Show* show = window_.CurrentShow()) window_.History().ConsoleEdited(*show);
}
ClockViews& ConsoleLink::ClockWindows() { return window_.ClockWindowViews(); }
CueClock& ConsoleLink::Clock() { return window_.Clock(); }

void ConsoleLink::ShowProgress(const std::string& text, int maximum)
{
    window_.Progress()->ShowProgress(QString::fromStdString(text), maximum);
}

void ConsoleLink::SetProgress(int position) { window_.Progress()->SetProgress(position); }
void ConsoleLink::HideProgress() { window_.Progress()->HideProgress(); }

void ConsoleLink::ConnectionsChanged()
{
    // A hidden dialog is filled again by the next PickConnection anyway.
    if (dialog_->isVisible()) dialog_->Refresh(Router().ListConnections());
}

void ConsoleLink::CloseMainWindow()
{
    // Queued, so the window closes after the current link event has been handled, not inside the
    // socket callback.
    QMetaObject::invokeMethod(
        &window_, [this] { window_.close(); }, Qt::QueuedConnection);
}

std::string ConsoleLink::SessionName() const { return window_.CurrentShowRef().SessionName; }

void ConsoleLink::MirroredSessionName(const std::string& name)
{
    window_.CurrentShowRef().SessionName = name;
    // Updates the caption so that the title shows the mirrored name.
    window_.ChangeCaption();
}

} // namespace k7
