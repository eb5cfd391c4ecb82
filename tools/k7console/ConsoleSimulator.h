// A console on the link, without a console: it announces itself, answers the
// identity handshake and the mirror check, keeps the mirror bookkeeping, and
// plays a script of timed actions (timecode, fired and renamed cues, busy,
// silence, leaving, floods).
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "ConsoleScript.h"
#include "link/Ethernet.h"
#include "link/Transfer.h"
#include "link/net/QtTransport.h"
#include "show/Show.h"

namespace k7 {

struct ConsoleOptions {
    LinkEndpoint Endpoint;
    QString Name = QStringLiteral("K7 Console");
    int Kind = 1;
    int Version = ProtocolVersion;
    QString SessionName;
    QString SessionPath;         // the console's own path of the show, for the mirror check
    QString ShowFile;            // a session file to load (its name and structure)
    int WatchdogInterval = 2000; // ms between watchdog ticks
    QString Disk;                // the console's disk: working files, and shows in its SHOWS folder
    QString LogFile;             // the diagnostic log
    bool Verbose = true;         // events on standard output
};

class ConsoleSimulator : public QObject, public LinkHost, public LinkHandlers, public TransferHost {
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

    EthernetLink& Ethernet() { return *ethernet_; }
    QtLinkTransport& Transport() { return *transport_; }
    SessionTransfer& Transfer() { return *transfer_; }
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
    void ClientErrorBox(const std::string& text) override;
    void CloseMainWindow() override;
    std::string SessionName() const override { return sessionName_; }
    void MirroredSessionName(const std::string&) override {}
    // LinkHandlers
    void CueParameter(int c, const NetMessage& m) override;
    void MirrorRequest(int c, const NetMessage& m) override;
    void MirrorAnswer(int c, const NetMessage& m) override;
    void LiveValue(int c, const NetMessage& m) override;
    void TimecodeMessage(int c, const NetMessage& m) override;
    void FileMessage(int c, const NetMessage& m) override { transfer_->FileMessage(c, m); }
    void LinkStatusReceived(int c) override { transfer_->LinkStatusReceived(c); }
    void ConnectionLost(int c) override { transfer_->ConnectionLost(c); }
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
    // Loads a session file (and the presets beside it); returns what went wrong.
    QString LoadShow(const QString& path);
    // Copies a file over another; false (and a note) when it cannot.
    bool CopyOver(const QString& source, const QString& target);

    ConsoleOptions options_;
    std::unique_ptr<QtLinkTransport> transport_;
    std::unique_ptr<EthernetLink> ethernet_;
    QElapsedTimer clock_;
    std::unique_ptr<SessionTransfer> transfer_;
    QString presetFile_;
    Show show_;
    bool showLoaded_ = false;
    std::string sessionName_;
    QTimer watchdog_;
    bool silent_ = false;
    bool finished_ = false;
};

} // namespace k7
