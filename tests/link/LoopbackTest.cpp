// The editor's link against k7console peers over real sockets on loopback:
// the editor at 127.0.0.2, consoles at 127.0.0.3 and up, ports picked free
// for each test so that tests can run side by side.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "ConsoleSimulator.h"
#include "edit/ProtocolNumbers.h"
#include "link/ShowSender.h"
#include "link/net/QtLinkStack.h"
#include "support/FakeLink.h"
#include "support/Loopback.h"

namespace k7 {
namespace {

constexpr uint32_t EditorAddress = 0x7F000002;
using test::WaitFor;

class CountingHandlers : public LinkHandlers {
public:
    long LiveValues = 0;
    std::vector<std::string> Cues;
    void LiveValue(int, const NetMessage&) override { ++LiveValues; }
    void CueParameter(int c, const NetMessage& m) override
    {
        Cues.push_back(std::to_string(c) + ":" + std::to_string(m.Param()) + ":" + m.Text(10));
    }
};

// The editor's side: a link stack on Qt sockets with a recording host, whose
// show-data messages are counted.
struct Editor {
    test::RecordingHost Host;
    CountingHandlers Handlers;
    std::unique_ptr<QtLinkStack> Stack;
    MessageRouter* Link = nullptr;

    explicit Editor(LinkEndpoint endpoint)
    {
        endpoint.Address = QStringLiteral("127.0.0.2");
        Stack = std::make_unique<QtLinkStack>(endpoint, LinkStackHosts{.Host = Host});
        Link = &Stack->Router();
        Link->SetHandlers(&Handlers);
        EXPECT_EQ(Stack->Start(), QString());
    }
    int Named(const std::string& name) const
    {
        for (const ConnectionRow& r : Link->ListConnections())
            if (r.Name == name) return r.Index;
        return -1;
    }
};

class LoopbackTest : public ::testing::Test {
protected:
    LinkEndpoint endpoint_;
    std::vector<std::unique_ptr<ConsoleSimulator>> consoles_;

    void SetUp() override { endpoint_ = test::FreeLoopbackEndpoint(); }
    ConsoleSimulator& AddConsole(int lastByte, const QString& name, int version = ProtocolVersion)
    {
        ConsoleOptions o;
        o.Endpoint = endpoint_;
        o.Endpoint.Address = QStringLiteral("127.0.0.%1").arg(lastByte);
        o.Name = name;
        o.Version = version;
        o.SessionName = QStringLiteral("Act 1");
        o.WatchdogInterval = 100000; // the tests step the editor's watchdog themselves
        o.Verbose = false;
        consoles_.push_back(std::make_unique<ConsoleSimulator>(o));
        ConsoleSimulator& c = *consoles_.back();
        c.Finished = [] {};
        EXPECT_EQ(c.Start(), QString());
        return c;
    }
    static bool Heard(const ConsoleSimulator& c, const QString& event) { return c.Events.contains(event); }
    static int HeardCount(const ConsoleSimulator& c, const QString& event)
    {
        return static_cast<int>(c.Events.count(event));
    }
    static bool Contains(const std::vector<std::string>& messages, const std::string& text)
    {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
    static bool HeardStart(const ConsoleSimulator& c, const QString& start)
    {
        for (const QString& e : c.Events)
            if (e.startsWith(start)) return true;
        return false;
    }
    // The console's record of the editor.
    static const NetConnection* EditorRecord(ConsoleSimulator& c)
    {
        return c.Router().Connections().ConnectionAt(c.Router().Connections().FindConnection(EditorAddress));
    }
    static void Do(ConsoleSimulator& c, const QString& line)
    {
        QString error;
        const auto actions = ParseConsoleScript(QStringLiteral("0 ") + line, &error);
        ASSERT_EQ(actions.size(), 1u) << error.toStdString();
        c.Perform(actions[0]);
    }
};

TEST_F(LoopbackTest, EditorAndConsoleFindEachOtherAndExchangeNames)
{
    Editor editor(endpoint_);
    ConsoleSimulator& desk = AddConsole(3, "Desk");
    ASSERT_TRUE(WaitFor([&] { return editor.Named("Desk") >= 0 && Heard(desk, "RevIdariv has connected"); }));
    EXPECT_TRUE(editor.Link->LinkConnected());
    ASSERT_TRUE(WaitFor([&] { return !editor.Link->ListConnections()[0].Session.empty(); }));
    const ConnectionRow row = editor.Link->ListConnections()[0];
    EXPECT_EQ(row.Address, "127.0.0.3");
    EXPECT_EQ(row.Session, "Act 1");
    EXPECT_EQ(editor.Host.Messages[0], "Desk has connected");
    // Exactly one record each side: the presence of the own address is dropped.
    EXPECT_EQ(editor.Link->Connections().Count(), 1);
    EXPECT_EQ(desk.Router().Connections().Count(), 1);
    EXPECT_NE(EditorRecord(desk), nullptr);

    // A console that stops is reported lost by the watchdog.
    Do(desk, "silent");
    for (int i = 0; i < 6; ++i) editor.Link->CheckConnections();
    EXPECT_EQ(editor.Host.Messages.back(), "Desk connection lost");
    EXPECT_EQ(editor.Link->Connections().OpenConnectionCount(), 0);
}

TEST_F(LoopbackTest, VersionMismatchIsShownOnce)
{
    Editor editor(endpoint_);
    AddConsole(3, "Old One", 392);
    AddConsole(4, "Old Two", 392);
    ASSERT_TRUE(WaitFor([&] { return editor.Link->Connections().Count() == 2 && editor.Link->VersionWarned(); }));
    // Give both a few more rounds of presence and hello.
    WaitFor([] { return false; }, 600);
    ASSERT_EQ(editor.Host.Messages.size(), 1u);
    EXPECT_TRUE(editor.Host.Messages[0] == "Old One not connected - software versions do not match" ||
                editor.Host.Messages[0] == "Old Two not connected - software versions do not match");
    EXPECT_FALSE(editor.Link->LinkConnected());
}

TEST_F(LoopbackTest, BusyConsoleOutlastsTheNormalWatchdog)
{
    Editor editor(endpoint_);
    ConsoleSimulator& desk = AddConsole(3, "Desk");
    ASSERT_TRUE(WaitFor([&] { return editor.Named("Desk") >= 0; }));
    Do(desk, "busy");
    const int c = editor.Named("Desk");
    ASSERT_TRUE(WaitFor([&] { return editor.Link->Connections().ConnectionAt(c)->SilenceLimit == BusySilenceLimit; }));
    Do(desk, "silent");
    for (int i = 0; i < 100; ++i) editor.Link->CheckConnections();
    EXPECT_TRUE(editor.Link->Connections().ConnectionAt(c)->Open);
    editor.Link->CheckConnections();
    EXPECT_FALSE(editor.Link->Connections().ConnectionAt(c)->Open);
    EXPECT_EQ(editor.Host.Messages.back(), "Desk connection lost");
}

TEST_F(LoopbackTest, MessageForAllReachesMirroredConsolesOnlyButSessionNameReachesAll)
{
    Editor editor(endpoint_);
    ConsoleSimulator& a = AddConsole(3, "A");
    ConsoleSimulator& b = AddConsole(4, "B");
    ConsoleSimulator& c = AddConsole(5, "C");
    ASSERT_TRUE(WaitFor([&] {
        return editor.Named("A") >= 0 && editor.Named("B") >= 0 && editor.Named("C") >= 0 &&
               Heard(a, "RevIdariv has connected") && Heard(b, "RevIdariv has connected") &&
               Heard(c, "RevIdariv has connected");
    }));
    editor.Link->SetMirroring(editor.Named("A"), true);
    editor.Link->SetMirroring(editor.Named("B"), true);
    editor.Link->SendMessage(CueTextMessage(253, 86, 0, "Scene"));
    editor.Host.Session = "Act 2";
    editor.Link->SendSessionName(AllConnections);
    ASSERT_TRUE(WaitFor(
        [&] { return HeardStart(a, "cue parameter 86 for cue 0") && HeardStart(b, "cue parameter 86 for cue 0"); }));
    auto session = [](ConsoleSimulator& s) { return EditorRecord(s)->Session; };
    ASSERT_TRUE(WaitFor([&] { return session(a) == "Act 2" && session(b) == "Act 2" && session(c) == "Act 2"; }));
    EXPECT_FALSE(HeardStart(c, "cue parameter 86"));
    // A switched console answers with its mirror list, which names the editor.
    ASSERT_TRUE(
        WaitFor([&] { return editor.Link->ListConnections()[static_cast<size_t>(editor.Named("A"))].Mirror == 'A'; }));
    EXPECT_EQ(editor.Link->Connections().ConnectionAt(editor.Named("A"))->MirrorList,
              (std::vector<uint32_t>{EditorAddress}));
}

TEST_F(LoopbackTest, GarbageFromAMirroredConsoleEndsItsConnectionAndItComesBackByItself)
{
    Editor editor(endpoint_);
    std::vector<std::string> log;
    editor.Link->Log().SetSink([&](const std::string& line) { log.push_back(line); });
    ConsoleSimulator& bad = AddConsole(3, "Bad");
    ConsoleSimulator& good = AddConsole(4, "Good");
    ASSERT_TRUE(WaitFor([&] {
        return editor.Named("Bad") >= 0 && editor.Named("Good") >= 0 && Heard(bad, "RevIdariv has connected") &&
               Heard(good, "RevIdariv has connected");
    }));
    const int c = editor.Named("Bad");
    editor.Link->SetMirroring(c, true);
    editor.Link->RecomputeMirroring();
    Do(bad, "garbage");
    Do(bad, "rename 1 Lost");
    Do(good, "rename 2 Kept");
    ASSERT_TRUE(WaitFor([&] { return !editor.Handlers.Cues.empty(); }));
    ASSERT_TRUE(WaitFor([&] { return Contains(editor.Host.Messages, "Bad has disconnected"); }));
    EXPECT_EQ(editor.Handlers.Cues, (std::vector<std::string>{std::to_string(editor.Named("Good")) + ":86:Kept"}));
    EXPECT_FALSE(editor.Link->Mirroring());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.find("(Bad, 127.0.0.3) closed: its stream broke (message length below 10)") != std::string::npos;
    }));
    // Both sides start over: the console is identified again and what it sends arrives.
    ASSERT_TRUE(WaitFor([&] { return editor.Named("Bad") >= 0 && HeardCount(bad, "RevIdariv has connected") == 2; }));
    Do(bad, "rename 3 Again");
    ASSERT_TRUE(WaitFor([&] { return editor.Handlers.Cues.size() == 2; }));
    EXPECT_EQ(editor.Handlers.Cues[1], std::to_string(c) + ":86:Again");
    EXPECT_EQ(std::count(editor.Host.Messages.begin(), editor.Host.Messages.end(), "Bad has disconnected"), 1);
    EXPECT_EQ(editor.Link->Connections().OpenConnectionCount(), 2);
}

// A k7console program of its own, which the tests can kill, stop and resume.
class ConsoleProcess {
public:
    ConsoleProcess(const LinkEndpoint& endpoint, const QString& address, const QString& name)
    {
        arguments_ = {QStringLiteral("--address"),     address,
                      QStringLiteral("--broadcast"),   endpoint.Broadcast,
                      QStringLiteral("--tcp-port"),    QString::number(endpoint.TcpPort),
                      QStringLiteral("--udp-port"),    QString::number(endpoint.UdpPort),
                      QStringLiteral("--presence-ms"), QString::number(endpoint.PresenceInterval),
                      QStringLiteral("--name"),        name,
                      QStringLiteral("--disk"),        disk_.path(),
                      QStringLiteral("--stdin")};
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::readyRead, [this] { output_ += process_.readAll(); });
    }
    ~ConsoleProcess() { Kill(); }
    bool Start()
    {
        output_.clear();
        process_.start(QStringLiteral(K7CONSOLE_PATH), arguments_);
        return process_.waitForStarted();
    }
    void Kill()
    {
        if (process_.state() == QProcess::NotRunning) return;
        Signal(SIGCONT);
        process_.kill();
        process_.waitForFinished();
    }
    void Signal(int signal) const
    {
        if (process_.state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(process_.processId()), signal);
    }
    void Do(const QString& line)
    {
        process_.write((line + QLatin1Char('\n')).toUtf8());
        process_.waitForBytesWritten();
    }
    // How often the console printed `event` since it started.
    int Count(const QString& event) const { return QString::fromUtf8(output_).count(event); }
    QString Output() const { return QString::fromUtf8(output_); }

private:
    QTemporaryDir disk_;
    QStringList arguments_;
    QProcess process_;
    QByteArray output_;
};

// Waits until the editor has identified "K7 Desk" and the console has told of
// its connection `times` times since it started.
bool BothIdentified(const Editor& editor, const ConsoleProcess& desk, int times)
{
    return WaitFor([&] { return editor.Named("K7 Desk") >= 0 && desk.Count("RevIdariv has connected") == times; },
                   10000);
}

// A console program killed and started again on its address well within the
// watchdog time: the editor hears its streams close, tells the user once, and
// the new one is identified and usable at its first presences.
TEST_F(LoopbackTest, ConsoleRestartedWithinTheWatchdogTimeIsUsableAgain)
{
    Editor editor(endpoint_);
    ConsoleProcess desk(endpoint_, QStringLiteral("127.0.0.3"), QStringLiteral("K7 Desk"));
    ASSERT_TRUE(desk.Start());
    ASSERT_TRUE(BothIdentified(editor, desk, 1)) << desk.Output().toStdString();
    const int c = editor.Named("K7 Desk");

    desk.Kill();
    ASSERT_TRUE(WaitFor([&] { return Contains(editor.Host.Messages, "K7 Desk has disconnected"); }));
    EXPECT_FALSE(editor.Link->LinkConnected());
    ASSERT_TRUE(desk.Start());
    ASSERT_TRUE(BothIdentified(editor, desk, 1)) << desk.Output().toStdString();
    EXPECT_EQ(editor.Named("K7 Desk"), c);
    EXPECT_EQ(std::count(editor.Host.Messages.begin(), editor.Host.Messages.end(), "K7 Desk has disconnected"), 1);
    EXPECT_EQ(editor.Host.Messages.back(), "K7 Desk has connected");

    // Usable both ways: the editor's message reaches the new console, and the console's the editor.
    NetMessage rename = MakeMessage(TypeCueParameter, 2 + 5 + 2);
    rename.SetParam(86);
    rename.SetCode(253);
    PutMessageText(rename, 10, "Fresh");
    rename.SetLink(static_cast<uint8_t>(c));
    editor.Link->SendMessage(std::move(rename));
    ASSERT_TRUE(WaitFor([&] { return desk.Count("cue parameter 86 for cue 0") == 1; })) << desk.Output().toStdString();
    desk.Do(QStringLiteral("rename 4 Back"));
    ASSERT_TRUE(WaitFor([&] { return !editor.Handlers.Cues.empty(); }));
    EXPECT_EQ(editor.Handlers.Cues.back(), std::to_string(c) + ":86:Back");
}

// A console program that hangs longer than the watchdog time (stopped, then
// continued) is dropped by the editor, which closes its streams; once it runs
// again it sees them closed, drops its record of the editor, and both start over.
TEST_F(LoopbackTest, ConsoleFrozenPastTheWatchdogIsUsableAgainSoonAfterItResumes)
{
    Editor editor(endpoint_);
    ConsoleProcess desk(endpoint_, QStringLiteral("127.0.0.3"), QStringLiteral("K7 Desk"));
    ASSERT_TRUE(desk.Start());
    ASSERT_TRUE(BothIdentified(editor, desk, 1)) << desk.Output().toStdString();
    const int c = editor.Named("K7 Desk");

    desk.Signal(SIGSTOP);
    WaitFor([] { return false; }, 300); // presences already on their way are heard
    for (int i = 0; i <= NormalSilenceLimit; ++i) editor.Link->CheckConnections();
    EXPECT_EQ(editor.Host.Messages.back(), "K7 Desk connection lost");
    WaitFor([] { return false; }, 500); // the editor's presences and hellos pile up at the stopped console
    desk.Signal(SIGCONT);
    ASSERT_TRUE(BothIdentified(editor, desk, 2)) << desk.Output().toStdString();
    EXPECT_EQ(editor.Named("K7 Desk"), c);
    EXPECT_EQ(desk.Count("RevIdariv has disconnected"), 1);
    desk.Do(QStringLiteral("rename 4 Awake"));
    ASSERT_TRUE(WaitFor([&] { return !editor.Handlers.Cues.empty(); }));
    EXPECT_EQ(editor.Handlers.Cues.back(), std::to_string(c) + ":86:Awake");
}

TEST_F(LoopbackTest, ClosingWithTwoConsolesSaysGoodbyeToBothAndClosesWhenSent)
{
    Editor editor(endpoint_);
    ConsoleSimulator& a = AddConsole(3, "A");
    ConsoleSimulator& b = AddConsole(4, "B");
    ASSERT_TRUE(WaitFor([&] { return editor.Named("A") >= 0 && editor.Named("B") >= 0; }));
    ASSERT_TRUE(editor.Link->Leave());
    ASSERT_TRUE(WaitFor([&] { return editor.Host.CloseRequests > 0; }));
    EXPECT_TRUE(editor.Link->AllSent());
    ASSERT_TRUE(
        WaitFor([&] { return Heard(a, "RevIdariv has disconnected") && Heard(b, "RevIdariv has disconnected"); }));
}

TEST_F(LoopbackTest, LiveValueFloodIsAbsorbedWholeWhileTimersKeepRunning)
{
    Editor editor(endpoint_);
    ConsoleSimulator& desk = AddConsole(3, "Desk");
    ASSERT_TRUE(WaitFor([&] { return editor.Named("Desk") >= 0 && Heard(desk, "RevIdariv has connected"); }));
    int ticks = 0;
    QTimer idle;
    idle.setInterval(0);
    QObject::connect(&idle, &QTimer::timeout, [&] { ++ticks; });
    idle.start();
    Do(desk, "flood 100000");
    ASSERT_TRUE(WaitFor([&] { return editor.Handlers.LiveValues == 100000; }, 30000)) << editor.Handlers.LiveValues;
    EXPECT_GT(ticks, 2); // the event loop went round while the flood came in
}

// A link on its own loopback address whose handler runs `During` (which may
// run the event loop) after recording each cue parameter.
struct NestingLink {
    struct NestingHandlers : CountingHandlers {
        std::function<void()> During;
        void CueParameter(int c, const NetMessage& m) override
        {
            CountingHandlers::CueParameter(c, m);
            if (During) During();
        }
    } Handlers;
    test::RecordingHost Host;
    QtLinkStack Stack;
    QtLinkTransport& Transport;
    MessageRouter& Link;

    NestingLink(const LinkEndpoint& endpoint, const QString& address)
        : Stack(At(endpoint, address), {.Host = Host}), Transport(Stack.Sockets()), Link(Stack.Router())
    {
        Link.SetHandlers(&Handlers);
        EXPECT_EQ(Stack.Start(), QString());
    }
    static LinkEndpoint At(LinkEndpoint endpoint, const QString& address)
    {
        endpoint.Address = address;
        return endpoint;
    }
};

// A console named Desk at `address`, started.
std::unique_ptr<ConsoleSimulator> StartDesk(const LinkEndpoint& endpoint, const QString& address)
{
    ConsoleOptions o;
    o.Endpoint = endpoint;
    o.Endpoint.Address = address;
    o.Name = QStringLiteral("Desk");
    o.Verbose = false;
    auto console = std::make_unique<ConsoleSimulator>(o);
    console->Finished = [] {};
    EXPECT_EQ(console->Start(), QString());
    return console;
}

// A handler that runs the event loop (as a modal box does) while the console
// that sent the message goes: its stream closes under the read still on the
// stack, the connection ends, the rest of that read is not handled, and nothing
// freed is touched (the sanitizers watch that).
TEST(LoopbackReentry, ConsoleGoingWhileAHandlerRunsTheEventLoopEndsItsConnectionOnly)
{
    const LinkEndpoint endpoint = test::LoopbackEndpointIn(QStringLiteral("127.0.31.3"), 43140, 43169);
    NestingLink own(endpoint, QStringLiteral("127.0.31.3"));
    auto& handlers = own.Handlers;
    auto& host = own.Host;
    auto& transport = own.Transport;
    auto& link = own.Link;
    std::unique_ptr<ConsoleSimulator> console = StartDesk(endpoint, QStringLiteral("127.0.31.4"));
    ASSERT_TRUE(WaitFor([&] { return link.LinkConnected() && console->Router().LinkConnected(); }));

    bool insideTheRead = false, nested = false;
    handlers.During = [&] {
        if (std::exchange(nested, true)) return;
        insideTheRead = transport.Delivering();
        QTimer::singleShot(50, [&] { console.reset(); });
        WaitFor([&] { return !link.LinkConnected(); }, 3000);
    };
    // Two renames in one write: the second is in the same read as the first.
    console->Perform({0, QStringLiteral("rename"), {QStringLiteral("0"), QStringLiteral("One")}});
    console->Perform({0, QStringLiteral("rename"), {QStringLiteral("0"), QStringLiteral("Two")}});
    ASSERT_TRUE(WaitFor([&] { return !console; }));
    ASSERT_TRUE(WaitFor([&] { return transport.IncomingCount() == 0; }));
    WaitFor([] { return false; }, 200);
    EXPECT_TRUE(insideTheRead);
    EXPECT_FALSE(link.LinkConnected());
    EXPECT_EQ(std::count(host.Messages.begin(), host.Messages.end(), "Desk has disconnected"), 1);
    EXPECT_EQ(handlers.Cues.size(), 1u);
}

// A handler that runs the event loop lets the other streams be read inside the
// read of its own: those reads go to a buffer of their own, so the messages
// still to be framed in the read around them arrive as they were sent.
TEST(LoopbackReentry, StreamsReadWhileAHandlerRunsTheEventLoopLeaveTheReadAroundThemWhole)
{
    const LinkEndpoint endpoint = test::LoopbackEndpointIn(QStringLiteral("127.0.54.3"), 42541, 42560);
    NestingLink own(endpoint, QStringLiteral("127.0.54.3"));
    auto& handlers = own.Handlers;
    auto& link = own.Link;
    std::vector<std::unique_ptr<ConsoleSimulator>> consoles;
    for (const char* address : {"127.0.54.4", "127.0.54.5"})
        consoles.push_back(StartDesk(endpoint, QString::fromLatin1(address)));
    ASSERT_TRUE(WaitFor([&] {
        return link.Connections().OpenConnectionCount() == 2 &&
               std::all_of(consoles.begin(), consoles.end(), [](auto& c) { return c->Router().LinkConnected(); });
    }));
    const int first = link.Connections().FindConnection(0x7F003604);
    const int second = link.Connections().FindConnection(0x7F003605);
    const auto rename = [](const char* name) {
        return ScriptAction{0, QStringLiteral("rename"), {QStringLiteral("0"), QString::fromLatin1(name)}};
    };

    bool nested = false;
    handlers.During = [&] {
        if (std::exchange(nested, true)) return;
        // Longer than the first message, so that a shared buffer would lose the second.
        consoles[1]->Perform(rename("Read in the middle of the other"));
        WaitFor([&] { return handlers.Cues.size() >= 2; }, 3000);
    };
    // Two renames in one write: the second is in the same read as the first.
    consoles[0]->Perform(rename("One"));
    consoles[0]->Perform(rename("Two"));
    ASSERT_TRUE(WaitFor([&] { return handlers.Cues.size() >= 3; }));
    const auto cue = [](int c, const char* name) {
        return std::to_string(c) + ":" + std::to_string(ParamCueName) + ":" + name;
    };
    EXPECT_EQ(handlers.Cues,
              (std::vector<std::string>{cue(first, "One"), cue(second, "Read in the middle of the other"),
                                        cue(first, "Two")}));
    EXPECT_TRUE(link.LinkConnected());
}

} // namespace
} // namespace k7

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
