// The console link of the editor: the link stack on Qt sockets, tied to the
// main window: its messages, the Connections dialog, the link commands and
// closing while connected.
#pragma once
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/LinkPort.h"
#include "link/net/QtLinkStack.h"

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
    QtLinkStack& Stack() { return *stack_; }
    MessageRouter& Router() { return stack_->Router(); }
    const MessageRouter& Router() const { return stack_->Router(); }
    ConnectionsForm* Dialog() const { return dialog_; }
    // `MirrorMatched`: a console confirmed mirroring (the idle pass follows it).
    bool MirrorMatched() const { return stack_->Router().MirrorMatched(); }
    SessionTransfer& Transfer() { return stack_->Transfer(); }
    ShowReceiver& Receiver() { return stack_->Receiver(); }
    // Shows the dialog; replaceable so that tests can answer it. True: OK.
    std::function<bool()> RunDialog;
    // Session transfer plugs in here: start loading from / sending to a connection.
    std::function<void(int)> RequestSession;
    std::function<void(int)> SendSession;

    // LinkSender
    bool Mirroring() const override { return stack_->Router().Mirroring(); }
    void SendCueValue(int code, int param, int cue, std::int32_t value) override
    {
        stack_->Sender().SendCueValue(code, param, cue, value);
    }
    void SendCueText(int code, int param, int index, const std::string& text) override
    {
        stack_->Sender().SendCueText(code, param, index, text);
    }
    void SendMIDIEntry(int action, int index) override { stack_->Sender().SendMIDIEntry(action, index); }
    void SendMIDIChannelName(int n) override { stack_->Sender().SendMIDIChannelName(n); }
    void SendPresetChange(int action, int library, int index, ChannelId channel) override
    {
        stack_->Sender().SendPresetChange(action, library, index, channel);
    }
    void SendChannelName(const ChannelEntry& entry) override { stack_->Sender().SendChannelName(entry); }
    void SendCueChannelFlag(int cue, ParameterKey key, int value) override
    {
        stack_->Sender().SendCueChannelFlag(cue, key, value);
    }
    void SendCueChannelEntry(int cue, const CueChannelRecord& record) override
    {
        stack_->Sender().SendCueChannelEntry(cue, record);
    }
    void SendCueRequestAnswer(int connection, int cue) override
    {
        stack_->Sender().SendCueRequestAnswer(connection, cue);
    }
    void LogLine(const std::string& line) override { stack_->Sender().LogLine(line); }
    void SendWholeCue(int cue) override { stack_->Sender().SendWholeCue(cue); }
    // LinkPort
    bool LinkConnected() const override { return stack_->Router().LinkConnected(); }
    void FollowMirrorCheck() override { stack_->FollowMirrorCheck(); }
    void MirroringOff() override { stack_->GoOffline(); }
    bool Closing() const override { return stack_->Router().Closing(); }
    void Leave() override { stack_->Router().Leave(); }
    bool QueuesEmpty() const override { return stack_->Router().AllSent(); }
    void CheckConnections() override { stack_->Router().CheckConnections(); }
    void SendSessionName(const std::string&) override { stack_->Router().SendSessionName(AllConnections); }
    void SendFileNotice(int kind, int code, const std::string& path) override;
    void SyncFromConsole() override;
    void SyncToConsole() override;
    void ConsoleOnline(bool wanted) override;
    void PeerShowStoredAs(const std::string& path) override;
    bool HandlingLinkEvent() const override { return stack_->Sockets().Delivering(); }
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
    std::unique_ptr<QtLinkStack> stack_;
    // Ends a transfer whose peer stopped answering.
    QTimer transferDeadline_;
    // The show a console named: our path of it and the console's own.
    std::string peerLocalPath_, peerPath_;
    ConnectionsForm* dialog_ = nullptr;
    QLabel* status_ = nullptr;
    QString problem_;
};

} // namespace k7
