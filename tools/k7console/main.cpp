// k7console: a console on the link for rehearsing and testing without one.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <cstdio>
#include <iostream>
#include <string>

#include "ConsoleSimulator.h"
#include "show/Layout.h"

namespace {

// Help text that --help prints above the option list; it is converted with fromLatin1 at
// setApplicationDescription, so it should stay plain ASCII.
const char* Description = R"(A headless console simulator for the K7 Rev Idariv console link.

It announces itself by broadcast, answers the identity handshake and the
mirror check, keeps the mirror list, sends and receives sessions (Sync To and
Sync From Console), and plays an optional script of timed actions. Every
event is printed on standard output.

Its disk (--disk, default k7console-<address> in the temporary folder) holds
the working files _SESSION.SES and _SESSION.PRE and, in SHOWS, the shows it
receives. On the link it names them as a console does: C:\SHOWS\ACT1.SES.

The link address must be given (--address or K7_LINK_ADDRESS): the simulator
never binds to all addresses by itself. On one machine give each device its
own loopback address and use the same ports everywhere, e.g.

  k7console --address 127.0.0.3 --tcp-port 42026 --udp-port 42027 --show show.SES
  K7_LINK_ADDRESS=127.0.0.2 K7_LINK_BROADCAST=127.255.255.255 \
  K7_LINK_TCP_PORT=42026 K7_LINK_UDP_PORT=42027 K7RevIdariv

With a loopback address the broadcast address defaults to 127.255.255.255.

Script (--script FILE): one action per line, "<ms after start> <action> [args]":
  timecode <quarter-frames> [rate]  timecode to every connected device
  fire <cue index>                  the console fires a cue (cue parameter 300)
  rename <cue index> <name...>      the console renames a cue (cue parameter 86)
  session <name...>                 a new session name, sent to every device
  busy | ready                      link status busy (2) or ready (3)
  flood <count>                     that many live values at once
  garbage                           a stream no device can frame
  silent                            stop broadcasting and answering
  sync                              send the show to the first connected device
  leave                             say goodbye, exit once everything is sent
  quit                              exit at once
The console's own edits, sent to a mirrored device:
  online | offline                  mirror the first connected device, or stop
  name <cue index> <name...>        rename a cue of the console's show
  type <cue index> <name...>        the same, one rename per typed character
  channel <number> <name...>        rename input channel <number>
  live <key> <value>                a live value (key decimal or 0x hex)
  liveblock <key> <value> ...       several live values in one block
  cue <cue index>                   send the whole cue
  flag <bit> <state>                a console flag
Lines starting with # are comments. With --stdin the same actions, without
the time, are read from standard input and performed as they arrive.)";

} // namespace

// Builds ConsoleOptions from the environment and the options, then runs the simulator. It returns
// 2 for bad input (no address, a bad port, an unreadable or faulty script), 1 when Start reports a
// problem, and otherwise the event loop's result.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("k7console"));
    QCoreApplication::setApplicationVersion(QString::fromStdString(k7::VersionText()));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption address({"a", "address"}, "Own IPv4 address (K7_LINK_ADDRESS).", "ip");
    const QCommandLineOption broadcast({"b", "broadcast"}, "Broadcast address (K7_LINK_BROADCAST).", "ip");
    const QCommandLineOption tcpPort("tcp-port", "TCP port of every device (K7_LINK_TCP_PORT, 2026).", "port");
    const QCommandLineOption udpPort("udp-port", "UDP presence port (K7_LINK_UDP_PORT, 2027).", "port");
    const QCommandLineOption name("name", "Device name (\"K7 Console\").", "text", "K7 Console");
    const QCommandLineOption kind("kind", "Device kind (1).", "n", "1");
    const QCommandLineOption version("protocol", "Protocol version to speak (393).", "n", "393");
    const QCommandLineOption show("show", "Session file whose name and structure the console holds.", "file");
    const QCommandLineOption session("session-name", "Session name (default: the show's).", "text");
    const QCommandLineOption path("session-path", "The console's path of the show, for the mirror check.", "path");
    const QCommandLineOption script("script", "Script of timed actions.", "file");
    const QCommandLineOption watchdog("watchdog-ms", "Watchdog interval in ms (2000).", "ms", "2000");
    const QCommandLineOption presence("presence-ms", "Presence interval in ms (2000).", "ms", "2000");
    const QCommandLineOption disk("disk", "The console's disk: working files and SHOWS.", "folder");
    const QCommandLineOption log("log", "Write the diagnostic log to this file.", "file");
    const QCommandLineOption quiet({"q", "quiet"}, "Print nothing.");
    const QCommandLineOption commands("stdin", "Perform actions typed on standard input, one per line.");
    parser.addOptions({address, broadcast, tcpPort, udpPort, name, kind, version, show, session, path, script, watchdog,
                       presence, disk, log, quiet, commands});
    parser.process(app);

    k7::ConsoleOptions o;
    // The address is cleared before the environment is applied, so whatever LinkEndpoint holds by
    // default never counts. Only K7_LINK_ADDRESS or --address can supply it, and the empty check
    // below refuses to start otherwise.
    o.Endpoint.Address.clear();
    o.Endpoint.ApplyEnvironment();
    if (parser.isSet(address)) o.Endpoint.Address = parser.value(address);
    // This is recorded before any override, so that the loopback default further down applies only
    // when neither --broadcast nor K7_LINK_BROADCAST gave an address.
    const bool broadcastGiven = parser.isSet(broadcast) || qEnvironmentVariableIsSet("K7_LINK_BROADCAST");
    if (parser.isSet(broadcast)) o.Endpoint.Broadcast = parser.value(broadcast);
    if (parser.isSet(tcpPort)) o.Endpoint.TcpPort = parser.value(tcpPort).toInt();
    if (parser.isSet(udpPort)) o.Endpoint.UdpPort = parser.value(udpPort).toInt();
    // The interval is held to at least 10 ms. A value that is not a number reads as 0 and so
    // becomes 10, and the watchdog interval is treated the same way.
    o.Endpoint.PresenceInterval = std::max(10, parser.value(presence).toInt());
    if (o.Endpoint.Address.isEmpty()) {
        std::fprintf(stderr, "k7console: give the own address with --address or K7_LINK_ADDRESS "
                             "(on one machine e.g. 127.0.0.3)\n");
        return 2;
    }
    if (!broadcastGiven && o.Endpoint.Address.startsWith(QLatin1String("127.")))
        o.Endpoint.Broadcast = QStringLiteral("127.255.255.255");
    // Both ports are checked after the environment and the options are applied. A non-numeric
    // --tcp-port reads as 0 and is rejected here with its value, 0.
    for (int port : {o.Endpoint.TcpPort, o.Endpoint.UdpPort})
        if (port <= 0 || port > 65535) {
            std::fprintf(stderr, "k7console: %d is not a port number\n", port);
            return 2;
        }
    o.Name = parser.value(name);
    // Kind and protocol version are taken as given: a non-numeric value becomes 0 and is not
    // checked.
    o.Kind = parser.value(kind).toInt();
    o.Version = parser.value(version).toInt();
    o.ShowFile = parser.value(show);
    o.SessionName = parser.value(session);
    o.SessionPath = parser.value(path);
    o.WatchdogInterval = std::max(10, parser.value(watchdog).toInt());
    o.LogFile = parser.value(log);
    o.Disk = parser.value(disk);
    o.Verbose = !parser.isSet(quiet);

    // Without --script the vector stays empty and Play is still called with it.
    std::vector<k7::ScriptAction> actions;
    if (parser.isSet(script)) {
        QFile file(parser.value(script));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "k7console: cannot read the script %s\n", qPrintable(file.fileName()));
            return 2;
        }
        QString error;
        // One parse error rejects the whole script; no action of it is played.
        actions = k7::ParseConsoleScript(QString::fromUtf8(file.readAll()), &error);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "k7console: %s: %s\n", qPrintable(file.fileName()), qPrintable(error));
            return 2;
        }
    }

    k7::ConsoleSimulator console(o);
    const QString problem = console.Start();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "k7console: %s\n", qPrintable(problem));
        return 1;
    }
    console.Play(std::move(actions));
    // The notifier on descriptor 0 always exists but only fires with --stdin; it lives on main's
    // stack, as the console does, for as long as app.exec runs, which the by-reference capture
    // relies on.
    QSocketNotifier input(0, QSocketNotifier::Read);
    input.setEnabled(parser.isSet(commands));
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        // Every whole line that has arrived (several may come in one read).
        do {
            std::string line;
            // At end of input or on a read error the notifier is switched off, so that it does not
            // keep firing on a closed stream.
            if (!std::getline(std::cin, line)) {
                input.setEnabled(false);
                return;
            }
            // A blank line is skipped; continue jumps to the loop condition, so any lines still
            // buffered behind it are read.
            if (QString::fromStdString(line).trimmed().isEmpty()) continue;
            QString error;
            // Prefixing "0 " gives the typed line the timed form the script parser expects, e.g.
            // "fire 3" becomes "0 fire 3". The error text is not shown, only that the line was not
            // an action, and only the first parsed action is performed at once.
            const auto typed = k7::ParseConsoleScript(QStringLiteral("0 ") + QString::fromStdString(line), &error);
            if (typed.empty())
                std::fprintf(stderr, "k7console: not an action: %s\n", line.c_str());
            else
                console.Perform(typed[0]);
        } while (std::cin.rdbuf()->in_avail() > 0);
    });
    // Returns once the application quits, which by default is when the simulator's Finished
    // callback runs after leave or quit.
    return app.exec();
}
