// A console on the link, without a console: it announces itself, answers the
// identity handshake and the mirror check against its own show, keeps the
// mirror bookkeeping, applies what a mirrored editor sends to its show, and
// plays a script of timed actions (timecode, fired and renamed cues, its own
// edits, live values, busy, silence, leaving, floods).
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "ConsoleScript.h"
#include "edit/EditContext.h"
#include "link/TimecodeSource.h"
#include "link/net/QtLinkStack.h"
#include "show/Show.h"

namespace k7 {

struct ConsoleOptions {
    LinkEndpoint Endpoint;
    QString Name = QStringLiteral("K7 Console");
    int Kind = 1;
    int Version = ProtocolVersion;
    QString SessionName;
    QString SessionPath;         // the console's own path of the show, for the mirror check
                                 // (default: the show file's name on the link, C:\SHOWS\NAME.SES)
    QString ShowFile;            // a session file to load (its name and structure)
    int WatchdogInterval = 2000; // ms between watchdog ticks
    QString Disk;                // the console's disk: working files, and shows in its SHOWS folder
    QString LogFile;             // the diagnostic log
    bool Verbose = true;         // events on standard output
};

// The console's windows: it has none, so it counts what would be redrawn.
class ConsoleViews : public ViewNotifier {
public:
    int Refreshes = 0;
    bool Modified = false;
    void CueChanged(int) override { ++Refreshes; }
    void RepaintColumnAll(int) override { ++Refreshes; }
    void RepaintRowAll(int) override { ++Refreshes; }
    void RefreshOthers(GridHandle, int) override { ++Refreshes; }
    void CentreRowAll(int) override {}
    void RefreshMIDIGrids(GridHandle, int) override { ++Refreshes; }
    void RepaintChannelSets() override { ++Refreshes; }
    void ShowCueInNotes(int) override {}
    void MarkChannelSelectorForRefresh() override {}
    void RedrawChannel(std::uint16_t) override { ++Refreshes; }
    void RefreshEditorRow(EditorKind, int) override { ++Refreshes; }
    void RepaintScopeCell(int) override {}
    void LiveUpdateChanged(bool) override {}
    void SetSessionModified(bool modified) override { Modified = modified; }
};

class ConsoleSimulator : public QObject,
                         public LinkHost,
                         public LinkHandlers,
                         public TransferHost,
                         public ShowReceiverHost,
                         public UserInterface {
    Q_OBJECT
public:
    explicit ConsoleSimulator(ConsoleOptions options, QObject* parent = nullptr);
    ~ConsoleSimulator() override;

    // Loads the show (when given) and opens the sockets; returns what went wrong.
    QString Start();
    // Plays the actions at their times from now.
    void Play(std::vector<ScriptAction> actions);
    // Runs one action now.
    void Perform(const ScriptAction& action);

    QtLinkStack& Stack() { return *stack_; }
    MessageRouter& Router() { return stack_->Router(); }
    QtLinkTransport& Transport() { return stack_->Sockets(); }
    SessionTransfer& Transfer() { return stack_->Transfer(); }
    ShowSender& Sender() { return stack_->Sender(); }
    // The console's show and its edit context (edits made here go to a mirrored editor).
    Show& CurrentShow() { return show_; }
    EditContext& Edit() override { return edit_; }
    ConsoleViews Views;
    // The session file the console holds now, and its presets file (may not exist).
    const QString& ShowFile() const { return options_.ShowFile; }
    const QString& PresetFile() const { return presetFile_; }
    // What arrived, for tests: one line per message handled, and counters.
    QStringList Events;
    long LiveValues = 0;
    // Called when the simulator has finished (leave or quit); default: quit the application.
    std::function<void()> Finished;

    // LinkHost
    void ShowUserMessage(const std::string& text) override;
    void CloseMainWindow() override;
    std::string SessionName() const override { return show_.SessionName; }
    void MirroredSessionName(const std::string& name) override { show_.SessionName = name; }
    // LinkHandlers, in front of the stack's: noted, then applied by the show receiver.
    void ConsoleFlag(int c, const NetMessage& m) override { stack_->Receiver().ConsoleFlag(c, m); }
    void ChannelMove(int c, const NetMessage& m) override { stack_->Receiver().ChannelMove(c, m); }
    void CueParameter(int c, const NetMessage& m) override;
    void PresetChange(int c, const NetMessage& m, int library) override;
    void MIDIEntryChange(int c, const NetMessage& m) override;
    void MIDIChannelName(int c, const NetMessage& m) override { stack_->Receiver().MIDIChannelName(c, m); }
    void MirrorRequest(int c, const NetMessage& m) override { stack_->Receiver().MirrorRequest(c, m); }
    void MirrorAnswer(int c, const NetMessage& m) override;
    void LiveValue(int c, const NetMessage& m) override;
    void ChannelAttribute(int c, const NetMessage& m) override;
    void CueChannelData(int c, const NetMessage& m) override;
    void LiveValueBlock(int c, const NetMessage& m) override { stack_->Receiver().LiveValueBlock(c, m); }
    void TimecodeMessage(int c, const NetMessage& m) override;
    void FileMessage(int c, const NetMessage& m) override { stack_->Receiver().FileMessage(c, m); }
    void LinkStatusReceived(int c) override { stack_->Receiver().LinkStatusReceived(c); }
    void ConnectionLost(int c, const std::string& why) override { stack_->Receiver().ConnectionLost(c, why); }
    void ConnectionReleased(int c) override { stack_->Receiver().ConnectionReleased(c); }
    // ShowReceiverHost
    std::string MirrorPath() const override;
    ClockViews& ClockWindows() override { return clockViews_; }
    CueClock& Clock() override { return cueClock_; }
    bool TakesMidiChannelNames() const override { return true; }
    // UserInterface: the console answers every question with Yes.
    Answer Ask(const std::string&, bool) override { return Answer::Yes; }
    // TransferHost: the console's disk, its names in the console's own form
    // (C:\SHOWS\ACT1.SES, C:\_SESSION.SES).
    PeerFolders Folders() const override;
    std::string SessionFilename() const override { return options_.ShowFile.toStdString(); }
    std::string PresetFilename() const override { return presetFile_.toStdString(); }
    void PrepareWorkingSession() override;
    void PrepareWorkingPresets() override;
    std::string PeerName(const std::string& localPath) const override;
    void LoadSession(const std::string& path) override;
    void StoreSessionAs(const std::string& path) override;
    void StorePresetsAs(const std::string& path) override;
    void PeerSessionPath(const std::string& path, const std::string& peerPath) override;
    void SessionsMatch() override { Router().SetSessionsDiffer(false); }
    void ShowProgress(const std::string& text, int maximum) override;
    void SetProgress(int position) override { Progress = position; }
    void HideProgress() override {}
    void FileReceived(int kind, int code, const std::string& path) override;
    int Progress = 0;

private:
    void Note(const QString& text);
    // Sends a copy of `m` to every identified device.
    void SendToConnected(const NetMessage& m);
    void Finish();
    // Going on-line with the first identified device, as the editor's command does.
    void GoOnline();
    // The console's own edits (script actions); false: not one of them.
    bool PerformEdit(const QString& what, const QStringList& args);
    // Loads a session file (and the presets beside it); returns what went wrong.
    QString LoadShow(const QString& path);
    // Runs a write; false (and a note) when it fails.
    bool Guarded(const std::function<void()>& write);

    ConsoleOptions options_;
    QString presetFile_;
    Show show_;
    std::unique_ptr<QtLinkStack> stack_;
    EditContext edit_;
    NoClockViews clockViews_;
    CueClock cueClock_;
    QTimer idle_;
    bool showLoaded_ = false;
    QTimer watchdog_;
    bool silent_ = false;
    bool finished_ = false;
};

} // namespace k7
