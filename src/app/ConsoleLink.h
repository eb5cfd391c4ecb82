// The console link of the editor: the protocol (MessageRouter) on Qt sockets,
// tied to the main window: its messages, the Connections dialog, the link
// commands and closing while connected.
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/LinkPort.h"
#include "link/MessageRouting.h"
#include "link/ShowReceiver.h"
#include "link/ShowSender.h"
#include "link/Transfer.h"
#include "link/net/QtTransport.h"

class QLabel;

namespace k7 {

class TMainForm;
class ConnectionsForm;

class ConsoleLink : public QObject, public LinkPort, public LinkHost, public TransferHost, public ShowReceiverHost {
    Q_OBJECT
public:
    ConsoleLink(TMainForm& window, LinkEndpoint endpoint);
    ~ConsoleLink() override;

    // Opens the sockets and starts the presence broadcast. Returns an empty text,
    // or why the link cannot run (also shown in the status bar and the dialog).
    QString Start();
    const QString& Problem() const { return problem_; }
    MessageRouter& Router() { return *router_; }
    QtLinkTransport& Transport() { return *transport_; }
    ConnectionsForm* Dialog() const { return dialog_; }
    SessionTransfer& Transfer() { return *transfer_; }
    ShowReceiver& Receiver() { return *receiver_; }
    // Shows the dialog; replaceable so that tests can answer it. True: OK.
    std::function<bool()> RunDialog;
    // Session transfer plugs in here: start loading from / sending to a connection.
    std::function<void(int)> RequestSession;
    std::function<void(int)> SendSession;

    // LinkSender
    bool Mirroring() const override { return router_->Mirroring(); }
    void SendCueValue(int code, int param, int cue, std::int32_t value) override;
    void SendCueText(int code, int param, int index, const std::string& text) override;
    void SendMIDIEntry(int action, int index) override { sender_->SendMIDIEntry(action, index); }
    void SendMIDIChannelName(int n) override { sender_->SendMIDIChannelName(n); }
    void SendPresetChange(int action, int library, int index, ChannelId channel) override
    {
        sender_->SendPresetChange(action, library, index, channel);
    }
    void SendChannelName(const ChannelEntry& entry) override { sender_->SendChannelName(entry); }
    void SendCueChannelFlag(int cue, ParameterKey key, int value) override
    {
        sender_->SendCueChannelFlag(cue, key, value);
    }
    void SendCueChannelEntry(int cue, const CueChannelRecord& record) override
    {
        sender_->SendCueChannelEntry(cue, record);
    }
    void SendCueRequestAnswer(int connection, int cue) override { sender_->SendCueRequestAnswer(connection, cue); }
    void LogLine(const std::string& line) override { sender_->LogLine(line); }
    void SendWholeCue(int cue) override { sender_->SendWholeCue(cue); }
    // LinkPort
    bool LinkConnected() const override { return router_->LinkConnected(); }
    bool MirrorMatched() const override { return router_->MirrorMatched(); }
    void SetMirroringOn() override { router_->SetMirroringOn(); }
    void MirroringOff() override { router_->SetMirroring(AllConnections, false); }
    bool Closing() const override { return router_->Closing(); }
    void Leave() override { router_->Leave(); }
    bool QueuesEmpty() const override { return router_->AllSent(); }
    void CheckConnections() override { router_->CheckConnections(); }
    void SendSessionName(const std::string&) override { router_->SendSessionName(AllConnections); }
    void SendFileNotice(int kind, int code, const std::string& path) override;
    void SyncFromConsole() override;
    void SyncToConsole() override;
    void ConsoleOnline(bool wanted) override;
    void PeerShowStoredAs(const std::string& path) override;
    bool HandlingLinkEvent() const override { return transport_->Delivering(); }
    // LinkHost
    void ShowUserMessage(const std::string& text) override;
    void ConnectionsChanged() override;
    void CloseMainWindow() override;
    std::string SessionName() const override;
    void MirroredSessionName(const std::string& name) override;
    // TransferHost
    PeerFolders Folders() const override;
    std::string SessionFilename() const override;
    std::string PresetFilename() const override;
    void PrepareWorkingSession() override;
    void PrepareWorkingPresets() override;
    void LoadSession(const std::string& path) override;
    void BeforeReplacing(const std::string& path) override;
    void StoreSessionAs(const std::string& path) override;
    void StorePresetsAs(const std::string& path) override;
    void PeerSessionPath(const std::string& path, const std::string& peerPath) override;
    std::string PeerName(const std::string& localPath) const override;
    void SessionsMatch() override;
    void ShowProgress(const std::string& text, int maximum) override;
    void SetProgress(int position) override;
    void HideProgress() override;
    // ShowReceiverHost
    EditContext& Edit() override;
    std::string MirrorPath() const override;
    void ShowDataReceived() override;
    ClockViews& ClockWindows() override;
    CueClock& Clock() override;

private:
    // Lists the connections for `purpose` and asks the user unless `ask` is false.
    bool PickConnection(const QString& purpose, bool ask);
    // The selected connection when it is open and identified.
    std::optional<int> OpenSelected() const;
    // Devices that completed the handshake: with exactly one, no dialog is shown.
    int IdentifiedCount() const;
    // The sync commands: pick an open connection, tell the user, start the work.
    void Sync(const QString& purpose, bool ask, const QString& notice, const std::function<void(int)>& start);

    TMainForm& window_;
    std::unique_ptr<QtLinkTransport> transport_;
    std::unique_ptr<MessageRouter> router_;
    QElapsedTimer clock_;
    // Ends a transfer whose peer stopped answering.
    QTimer transferDeadline_;
    std::unique_ptr<SessionTransfer> transfer_;
    std::unique_ptr<ShowSender> sender_;
    std::unique_ptr<ShowReceiver> receiver_;
    // The show a console named: our path of it and the console's own.
    std::string peerLocalPath_, peerPath_;
    ConnectionsForm* dialog_ = nullptr;
    QLabel* status_ = nullptr;
    QString problem_;
};

} // namespace k7
