#include "ConsoleSimulator.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

#include "session/SessionFile.h"

namespace k7 {

ConsoleSimulator::ConsoleSimulator(ConsoleOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options))
{
    transport_ = std::make_unique<QtLinkTransport>(options_.Endpoint);
    ethernet_ = std::make_unique<EthernetLink>(*transport_, *this, transport_->FindOwnAddress());
    ethernet_->SetDevice(static_cast<uint8_t>(options_.Kind), options_.Name.toStdString(),
                         static_cast<uint16_t>(options_.Version));
    ethernet_->SetHandlers(this);
    sessionName_ = options_.SessionName.toStdString();
    watchdog_.setInterval(options_.WatchdogInterval);
    connect(&watchdog_, &QTimer::timeout, this, [this] {
        if (!ethernet_->Closing()) ethernet_->CheckConnections();
    });
    Finished = [] { QCoreApplication::quit(); };
}

ConsoleSimulator::~ConsoleSimulator() { transport_.reset(); }

QString ConsoleSimulator::Start()
{
    if (!options_.ShowFile.isEmpty()) {
        QString problem;
        show_.Hooks.UserMessage = [&problem](const std::string& text) { problem = QString::fromStdString(text); };
        const LoadResult result = LoadSession(show_, options_.ShowFile.toStdString());
        show_.Hooks.UserMessage = {};
        if (!result.Found) return problem.isEmpty() ? QStringLiteral("cannot read ") + options_.ShowFile : problem;
        showLoaded_ = true;
        if (options_.SessionName.isEmpty()) sessionName_ = show_.SessionName;
        if (options_.SessionPath.isEmpty()) options_.SessionPath = options_.ShowFile;
    }
    if (!options_.LogFile.isEmpty() && !ethernet_->Log().OpenFile(options_.LogFile.toStdString()))
        return QStringLiteral("cannot write the log file ") + options_.LogFile;
    const QString problem = transport_->Start(*ethernet_);
    if (!problem.isEmpty()) return problem;
    transport_->StartPresence();
    watchdog_.start();
    Note(QStringLiteral("listening on %1 as \"%2\"").arg(AddressText(ethernet_->OwnAddress()).c_str(), options_.Name));
    return {};
}

void ConsoleSimulator::Play(std::vector<ScriptAction> actions)
{
    for (const ScriptAction& a : actions) QTimer::singleShot(a.At, this, [this, a] { Perform(a); });
}

void ConsoleSimulator::Note(const QString& text)
{
    Events << text;
    if (options_.Verbose) std::printf("k7console %s: %s\n", qPrintable(options_.Name), qPrintable(text));
    std::fflush(stdout);
}

void ConsoleSimulator::SendToConnected(const NetMessage& m)
{
    tNetConnections& list = ethernet_->Connections();
    for (int i = 0; i < list.Count(); ++i) {
        const NetConnection* c = list.ConnectionAt(i);
        if (!c->Open || c->Name.empty()) continue;
        NetMessage copy = m;
        copy.SetLink(static_cast<uint8_t>(i));
        ethernet_->SendMessage(std::move(copy));
    }
}

void ConsoleSimulator::Perform(const ScriptAction& a)
{
    if (finished_) return;
    const QString& what = a.Action;
    const QStringList& args = a.Arguments;
    Note(QStringLiteral("script: %1 %2").arg(what, args.join(QLatin1Char(' '))).trimmed());
    if (what == QLatin1String("timecode")) {
        NetMessage m = MakeMessage(TypeTimecode, 5);
        m.SetId(128);
        PutMessageU32(m, 8, static_cast<uint32_t>(args[0].toInt()));
        m.Bytes()[12] = static_cast<uint8_t>(args.value(1, QStringLiteral("3")).toInt());
        SendToConnected(m);
    } else if (what == QLatin1String("fire")) {
        NetMessage m = MakeMessage(TypeCueParameter, 6);
        m.SetParam(300);
        m.SetCode(253);
        PutMessageU16(m, 8, static_cast<uint16_t>(args[0].toInt()));
        PutMessageU32(m, 10, 1);
        SendToConnected(m);
    } else if (what == QLatin1String("rename")) {
        const std::string name = args.mid(1).join(QLatin1Char(' ')).toStdString();
        NetMessage m = MakeMessage(TypeCueParameter, 2 + static_cast<int>(name.size()) + 2);
        m.SetParam(86);
        m.SetCode(253);
        PutMessageU16(m, 8, static_cast<uint16_t>(args[0].toInt()));
        PutMessageText(m, 10, name);
        SendToConnected(m);
    } else if (what == QLatin1String("session")) {
        sessionName_ = args.join(QLatin1Char(' ')).toStdString();
        ethernet_->SendSessionName(AllConnections);
    } else if (what == QLatin1String("busy") || what == QLatin1String("ready")) {
        NetMessage m = MakeMessage(TypeLink, 1);
        m.SetSub(SubLinkStatus);
        m.Bytes()[8] = what == QLatin1String("busy") ? StatusBusy : StatusReady;
        SendToConnected(m);
    } else if (what == QLatin1String("flood")) {
        const int count = args[0].toInt();
        for (int i = 0; i < count; ++i) {
            NetMessage m = MakeMessage(TypeLiveValue, 2);
            m.SetId(static_cast<int32_t>(0x01010100 + (i & 0xFF)));
            PutMessageU16(m, 8, static_cast<uint16_t>(i));
            SendToConnected(m);
        }
    } else if (what == QLatin1String("garbage")) {
        const uint8_t bad[] = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        tNetConnections& list = ethernet_->Connections();
        for (int i = 0; i < list.Count(); ++i)
            if (list.ConnectionAt(i)->Open) transport_->Send(list.ConnectionAt(i)->Socket, bad);
    } else if (what == QLatin1String("silent")) {
        silent_ = true;
        transport_->StopPresence();
        transport_->SetDeaf(true);
        watchdog_.stop();
    } else if (what == QLatin1String("leave")) {
        if (!ethernet_->Leave()) Finish();
    } else if (what == QLatin1String("quit")) {
        Finish();
    }
}

void ConsoleSimulator::Finish()
{
    if (finished_) return;
    finished_ = true;
    Note(QStringLiteral("finished"));
    transport_->StopPresence();
    watchdog_.stop();
    if (Finished) QTimer::singleShot(0, this, [this] { Finished(); });
}

void ConsoleSimulator::ShowUserMessage(const std::string& text) { Note(QString::fromStdString(text)); }

void ConsoleSimulator::ClientErrorBox(const std::string& text) { Note(QString::fromStdString(text)); }

void ConsoleSimulator::CloseMainWindow() { Finish(); }

void ConsoleSimulator::CueParameter(int c, const NetMessage& m)
{
    Note(QStringLiteral("cue parameter %1 for cue %2 from connection %3").arg(m.Param()).arg(m.U16(8)).arg(c));
}

void ConsoleSimulator::MirrorRequest(int c, const NetMessage& m)
{
    // The mirror check of a console: same structure (when a show is loaded),
    // same session path (in lower case) and the same session name.
    const int flag = m.U8(8);
    const std::string path = m.Text(9 + static_cast<int>(tConsole::SignatureSize));
    const std::string name = m.Text(9 + static_cast<int>(tConsole::SignatureSize) + static_cast<int>(path.size()) + 1);
    bool matched = name == sessionName_ && path == options_.SessionPath.toLower().toStdString();
    if (showLoaded_) {
        const auto own = show_.Console.StructureSignature();
        const auto payload = m.Payload();
        matched =
            matched && payload.size() >= 1 + own.size() && std::equal(own.begin(), own.end(), payload.begin() + 1);
    }
    ethernet_->SetMirrorMatched(matched);
    NetConnection* rec = ethernet_->Connections().ConnectionAt(c);
    rec->Mirrored = matched;
    if (!matched)
        ethernet_->SetMirroringFlag(false);
    else
        ethernet_->SetMirroringOn();
    NetMessage answer = MakeMessage(TypeFile, 2);
    answer.SetSub(SubMirrorAnswer);
    PutMessageU16(answer, 8, static_cast<uint16_t>(flag * 256 + (matched ? 1 : 0)));
    answer.SetLink(static_cast<uint8_t>(c));
    ethernet_->SendMessage(std::move(answer));
    Note(matched ? QStringLiteral("Now mirroring the console")
                 : QStringLiteral("Console is connected but not mirrored because sessions do not match"));
    ethernet_->SendMirrorList();
}

void ConsoleSimulator::MirrorAnswer(int c, const NetMessage& m)
{
    Note(QStringLiteral("mirror answer %1 from connection %2").arg(m.U16(8)).arg(c));
}

void ConsoleSimulator::LiveValue(int, const NetMessage&) { ++LiveValues; }

void ConsoleSimulator::TimecodeMessage(int c, const NetMessage& m)
{
    Note(QStringLiteral("timecode %1 from connection %2").arg(static_cast<int32_t>(m.U32(8))).arg(c));
}

} // namespace k7
