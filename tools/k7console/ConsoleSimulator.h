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
    QString LogFile;             // the diagnostic log
    bool Verbose = true;         // events on standard output
};

class ConsoleSimulator : public QObject, public LinkHost, public LinkHandlers {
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

private:
    void Note(const QString& text);
    // Sends a copy of `m` to every identified device.
    void SendToConnected(const NetMessage& m);
    void Finish();

    ConsoleOptions options_;
    std::unique_ptr<QtLinkTransport> transport_;
    std::unique_ptr<EthernetLink> ethernet_;
    Show show_;
    bool showLoaded_ = false;
    std::string sessionName_;
    QTimer watchdog_;
    bool silent_ = false;
    bool finished_ = false;
};

} // namespace k7
