/*
 * Plays a scripted console on the link. It owns the link stack and serves it as host, file store
 * and mirror. Start loads an optional show, opens the log, and starts the stack and two timers.
 * Play then schedules each timed action, and Perform either passes it to PerformEdit, which edits
 * through the editing layer, or builds the raw message itself. Incoming handlers note what arrived
 * and forward it to the stack's receiver. Finish stops presence and the watchdog only once, then
 * calls Finished on a later event-loop turn.
 */
#include "ConsoleSimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "edit/ChannelEdits.h"
#include "edit/CueEdits.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"
#include "util/FileIO.h"
#include "util/Text8.h"

namespace k7 {
namespace fs = std::filesystem;

// edit_ takes stack_->Sender(), so stack_ must be declared before edit_, because members
// initialise in declaration order. OpenShow returns the address of show_, so the stack always sees
// whatever show is currently loaded.
ConsoleSimulator::ConsoleSimulator(ConsoleOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)),
      stack_(std::make_unique<QtLinkStack>(
          options_.Endpoint,
          LinkStackHosts{.Host = *this, .Files = this, .Mirror = this, .OpenShow = [this] { return &show_; }})),
      edit_{show_, Views, *this, stack_->Sender()}
{
    Router().SetDevice(static_cast<uint8_t>(options_.Kind), options_.Name.toStdString(),
                       static_cast<uint16_t>(options_.Version));
    Router().SetHandlers(this);
    // The idle pass, as the editor runs it.
    idle_.setInterval(40);
    connect(&idle_, &QTimer::timeout, this, [this] {
        stack_->FollowMirrorCheck();
        // A transfer whose peer stopped answering ends.
        Transfer().CheckDeadline();
    });
    // With no disk folder given, each endpoint address gets its own temporary folder, so
    // simulators on different addresses keep separate files. The SHOWS folder is created up front.
    if (options_.Disk.isEmpty())
        options_.Disk = QDir::temp().filePath(QStringLiteral("k7console-") + options_.Endpoint.Address);
    QDir().mkpath(QDir(options_.Disk).filePath(QStringLiteral("SHOWS")));
    show_.SessionName = options_.SessionName.toStdString();
    watchdog_.setInterval(options_.WatchdogInterval);
    connect(&watchdog_, &QTimer::timeout, this, [this] {
        // Connections are not checked while the router is closing.
        if (!Router().Closing()) Router().CheckConnections();
    });
    // By default Finished ends the Qt event loop.
    Finished = [] { QCoreApplication::quit(); };
}

ConsoleSimulator::~ConsoleSimulator() = default;

// Returns an empty string on success, or else the first problem. On failure neither the stack nor
// the timers are started. The session name from the options is applied after loading because
// LoadShow replaces show_ as a whole.
QString ConsoleSimulator::Start()
{
    if (!options_.ShowFile.isEmpty()) {
        const QString problem = LoadShow(options_.ShowFile);
        if (!problem.isEmpty()) return problem;
        if (!options_.SessionName.isEmpty()) show_.SessionName = options_.SessionName.toStdString();
    }
    if (!options_.LogFile.isEmpty() && !Router().Log().OpenFile(options_.LogFile.toStdString()))
        return QStringLiteral("cannot write the log file ") + options_.LogFile;
    const QString problem = stack_->Start();
    if (!problem.isEmpty()) return problem;
    watchdog_.start();
    idle_.start();
    Note(QStringLiteral("listening on %1 as \"%2\"").arg(AddressText(Router().OwnAddress()).c_str(), options_.Name));
    return {};
}

// Loads into a local Show and replaces show_ only on success, so a failed load leaves the current
// show untouched. The message hook keeps the loader's last message for the error text. It is
// cleared before `problem` goes out of scope.
QString ConsoleSimulator::LoadShow(const QString& path)
{
    Show show;
    QString problem;
    show.Hooks.UserMessage = [&problem](const std::string& text) { problem = QString::fromStdString(text); };
    const LoadResult result = k7::LoadSession(show, path.toStdString());
    show.Hooks.UserMessage = {};
    if (!result.Found) return problem.isEmpty() ? QStringLiteral("cannot read ") + path : problem;
    presetFile_.clear();
    const QFileInfo info(path);
    // Presets sit next to the session as <base>.pre, matched ignoring letter case; for example,
    // Show.ses finds SHOW.PRE. presetFile_ is set whenever the file exists, even if LoadPresets
    // fails.
    const QString companion = info.dir().filePath(info.completeBaseName() + QStringLiteral(".pre"));
    if (auto found = FindFileIgnoringCase(companion.toStdString())) {
        presetFile_ = QString::fromStdString(found->string());
        (void)LoadPresets(show, *found);
    }
    show_ = std::move(show);
    showLoaded_ = true;
    options_.ShowFile = path;
    return {};
}

void ConsoleSimulator::Play(std::vector<ScriptAction> actions)
{
    // Every time is an offset from this call, not from the previous action. Each lambda holds its
    // own copy of the action.
    for (const ScriptAction& a : actions) QTimer::singleShot(a.At, this, [this, a] { Perform(a); });
}

void ConsoleSimulator::Note(const QString& text)
{
    Events << text;
    if (options_.Verbose) std::printf("k7console %s: %s\n", qPrintable(options_.Name), qPrintable(text));
    // Notes are always kept in Events and printed only when verbose. The flush runs every time so
    // that output interleaves promptly with other processes.
    std::fflush(stdout);
}

void ConsoleSimulator::SendToConnected(const NetMessage& m)
{
    tNetConnections& list = Router().Connections();
    for (int i = 0; i < list.Count(); ++i) {
        const NetConnection* c = list.ConnectionAt(i);
        // Only open connections with a name get the message, and each gets its own copy with the
        // link set to its index.
        if (!c->Open || c->Name.empty()) continue;
        NetMessage copy = m;
        copy.SetLink(static_cast<uint8_t>(i));
        Router().SendMessage(std::move(copy));
    }
}

void ConsoleSimulator::Perform(const ScriptAction& a)
{
    // Timers that fire after Finish do nothing. Indexing args[0] below relies on the minimum
    // argument counts that ParseConsoleScript enforces.
    if (finished_) return;
    const QString& what = a.Action;
    const QStringList& args = a.Arguments;
    Note(QStringLiteral("script: %1 %2").arg(what, args.join(QLatin1Char(' '))).trimmed());
    if (PerformEdit(what, args)) return;
    if (what == QLatin1String("timecode")) {
        // The payload starts at offset 8: a 32-bit count at 8 and one byte at 12 give 5 bytes.
        NetMessage m = MakeMessage(TypeTimecode, 5);
        m.SetId(TimecodeMessageId);
        PutMessageU32(m, 8, static_cast<uint32_t>(args[0].toInt()));
        m.Bytes()[12] = static_cast<uint8_t>(args.value(1, QStringLiteral("3")).toInt());
        SendToConnected(m);
    } else if (what == QLatin1String("fire")) {
        // A 16-bit cue index at 8 plus a 32-bit value at 10 gives 6 payload bytes.
        NetMessage m = MakeMessage(TypeCueParameter, 6);
        m.SetParam(ParamFireCue);
        m.SetCode(CueParameterCode);
        PutMessageU16(m, 8, static_cast<uint16_t>(args[0].toInt()));
        PutMessageU32(m, 10, 1);
        SendToConnected(m);
    } else if (what == QLatin1String("rename")) {
        const std::string name = args.mid(1).join(QLatin1Char(' ')).toStdString();
        // Two bytes of cue index, the name's bytes and two more bytes; for example, a 5-byte name
        // gives 9 payload bytes.
        NetMessage m = MakeMessage(TypeCueParameter, 2 + static_cast<int>(name.size()) + 2);
        m.SetParam(ParamCueName);
        m.SetCode(CueParameterCode);
        PutMessageU16(m, 8, static_cast<uint16_t>(args[0].toInt()));
        PutMessageText(m, 10, name);
        SendToConnected(m);
    } else if (what == QLatin1String("session")) {
        show_.SessionName = args.join(QLatin1Char(' ')).toStdString();
        Router().SendSessionName(AllConnections);
    } else if (what == QLatin1String("busy") || what == QLatin1String("ready")) {
        NetMessage m = MakeMessage(TypeLink, 1);
        m.SetSub(SubLinkStatus);
        m.Bytes()[8] = what == QLatin1String("busy") ? StatusBusy : StatusReady;
        SendToConnected(m);
    } else if (what == QLatin1String("flood")) {
        const int count = args[0].toInt();
        for (int i = 0; i < count; ++i) {
            NetMessage m = MakeMessage(TypeLiveValue, 2);
            // The id's low byte cycles through 256 values, and the value is i cut to 16 bits; i =
            // 300 gives id 0x0101012C and value 300.
            m.SetId(static_cast<int32_t>(0x01010100 + (i & 0xFF)));
            PutMessageU16(m, 8, static_cast<uint16_t>(i));
            SendToConnected(m);
        }
    } else if (what == QLatin1String("garbage")) {
        // Written straight to each open socket, named or not, past the router's message framing.
        const uint8_t bad[] = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        tNetConnections& list = Router().Connections();
        for (int i = 0; i < list.Count(); ++i)
            if (list.ConnectionAt(i)->Open) Transport().Send(list.ConnectionAt(i)->Socket, bad);
    } else if (what == QLatin1String("silent")) {
        // Silence lasts for the rest of the run, because no action turns it back off.
        silent_ = true;
        Transport().StopPresence();
        Transport().SetDeaf(true);
        watchdog_.stop();
    } else if (what == QLatin1String("leave")) {
        // When Leave returns false, Finish runs at once; otherwise it is not called here.
        if (!Router().Leave()) Finish();
    } else if (what == QLatin1String("sync")) {
        // The console sends its show to the first identified device (presets, then session).
        tNetConnections& list = Router().Connections();
        for (int i = 0; i < list.Count(); ++i)
            if (list.ConnectionAt(i)->Open && !list.ConnectionAt(i)->Name.empty()) {
                // Only the first open, named connection is sent the file.
                Transfer().SendFile(i, KindPresets, CodeSynchronise, {});
                break;
            }
    } else if (what == QLatin1String("quit")) {
        Finish();
    }
}

void ConsoleSimulator::GoOnline()
{
    tNetConnections& list = Router().Connections();
    int chosen = -1;
    // Picks the lowest-indexed open connection that has a name. Without one, the simulator stays
    // offline and only notes it.
    for (int i = 0; i < list.Count() && chosen < 0; ++i)
        if (list.ConnectionAt(i)->Open && !list.ConnectionAt(i)->Name.empty()) chosen = i;
    if (chosen < 0) {
        Note(QStringLiteral("no device to go on-line with"));
        return;
    }
    stack_->GoOnline(chosen, show_, MirrorPath());
}

bool ConsoleSimulator::PerformEdit(const QString& what, const QStringList& args)
{
    // Base 0 follows C prefixes: "0x10" gives 16, "010" gives 8, and text that is not a number
    // gives 0.
    auto number = [&](int k) { return args.value(k).toInt(nullptr, 0); };
    auto key = [&](int k) { return static_cast<ParameterKey>(args.value(k).toUInt(nullptr, 0)); };
    auto text = [&](int from) { return args.mid(from).join(QLatin1Char(' ')).toStdString(); };
    // Returns true for every action handled here, including a missing cue that is only noted. It
    // returns false so that Perform tries its raw actions.
    if (what == QLatin1String("online")) {
        GoOnline();
    } else if (what == QLatin1String("offline")) {
        stack_->GoOffline();
    } else if (what == QLatin1String("name")) {
        if (!GetCue(show_, number(0))) return Note(QStringLiteral("no cue %1").arg(number(0))), true;
        CueRename(edit_, nullptr, number(0), text(1));
    } else if (what == QLatin1String("type")) {
        // A name typed key by key: one rename per character, as a grid sends it.
        if (!GetCue(show_, number(0))) return Note(QStringLiteral("no cue %1").arg(number(0))), true;
        const std::string name = text(1);
        // One rename per byte of the UTF-8 name; "Ann" sends "A", "An", then "Ann".
        for (size_t n = 1; n <= name.size(); ++n) CueRename(edit_, nullptr, number(0), name.substr(0, n));
    } else if (what == QLatin1String("channel")) {
        SetChannelName(edit_, number(0), text(1));
    } else if (what == QLatin1String("live")) {
        NetMessage m = MakeMessage(TypeLiveValue, 2);
        m.SetId(static_cast<int32_t>(key(0)));
        PutMessageU16(m, 8, static_cast<uint16_t>(number(1)));
        // The local show is updated as well as the peers.
        SetCueValue(show_, -1, key(0), number(1));
        SendToConnected(m);
    } else if (what == QLatin1String("liveblock")) {
        // An odd trailing key is ignored. Each item is a 32-bit key and a 16-bit value, 6 bytes,
        // so two pairs make 12 bytes with the second key at offset 14.
        const int items = static_cast<int>(args.size()) / 2;
        NetMessage m = MakeMessage(TypeLiveValueBlock, 6 * items);
        for (int i = 0; i < items; ++i) {
            PutMessageU32(m, 8 + 6 * i, key(2 * i));
            PutMessageU16(m, 12 + 6 * i, static_cast<uint16_t>(number(2 * i + 1)));
            SetCueValue(show_, -1, key(2 * i), number(2 * i + 1));
        }
        SendToConnected(m);
    } else if (what == QLatin1String("cue")) {
        Sender().SendWholeCue(number(0));
    } else if (what == QLatin1String("flag")) {
        NetMessage m = MakeMessage(TypeLink, 2);
        m.SetSub(SubConsoleFlag);
        m.Bytes()[8] = static_cast<uint8_t>(number(0));
        m.Bytes()[9] = static_cast<uint8_t>(number(1));
        SendToConnected(m);
    } else {
        return false;
    }
    return true;
}

void ConsoleSimulator::Finish()
{
    if (finished_) return;
    finished_ = true;
    Note(QStringLiteral("finished"));
    Transport().StopPresence();
    watchdog_.stop();
    // Finished is deferred with a zero timer so that the caller, often a message handler, returns
    // before it runs.
    if (Finished) QTimer::singleShot(0, this, [this] { Finished(); });
}

void ConsoleSimulator::ShowUserMessage(const std::string& text) { Note(QString::fromStdString(text)); }

void ConsoleSimulator::CloseMainWindow() { Finish(); }

void ConsoleSimulator::CueParameter(int c, const NetMessage& m)
{
    Note(QStringLiteral("cue parameter %1 for cue %2 from connection %3").arg(m.Param()).arg(m.U16(8)).arg(c));
    stack_->Receiver().CueParameter(c, m);
}

void ConsoleSimulator::PresetChange(int c, const NetMessage& m, int library)
{
    Note(QStringLiteral("preset change %1 in library %2 for preset %3").arg(m.Param()).arg(library).arg(m.U16(8)));
    stack_->Receiver().PresetChange(c, m, library);
}

void ConsoleSimulator::MIDIEntryChange(int c, const NetMessage& m)
{
    Note(QStringLiteral("MIDI entry change %1 for entry %2").arg(m.Param()).arg(m.U16(8)));
    stack_->Receiver().MIDIEntryChange(c, m);
}

void ConsoleSimulator::ChannelAttribute(int c, const NetMessage& m)
{
    // Forwarded before the note so that the note shows the channel's name after the change.
    stack_->Receiver().ChannelAttribute(c, m);
    const ChannelEntry* entry = FindChannel(show_.Console, KeyChannel(static_cast<ParameterKey>(m.Id())));
    Note(QStringLiteral("channel attribute %1 for channel %2%3")
             .arg(KeyItem(static_cast<ParameterKey>(m.Id())))
             .arg(KeyChannel(static_cast<ParameterKey>(m.Id())))
             .arg(entry ? QStringLiteral(", now named ") + QString::fromStdString(entry->Record.Name()) : QString()));
}

void ConsoleSimulator::CueChannelData(int c, const NetMessage& m)
{
    Note(QStringLiteral("cue data %1 for cue %2")
             .arg(static_cast<uint32_t>(m.Id()), 8, 16, QLatin1Char('0'))
             .arg(m.U16(8)));
    stack_->Receiver().CueChannelData(c, m);
}

std::string ConsoleSimulator::MirrorPath() const
{
    // A name a peer gave the show wins; otherwise the name is derived from the show file.
    if (!options_.SessionPath.isEmpty()) return options_.SessionPath.toStdString();
    return PeerName(options_.ShowFile.toStdString());
}

void ConsoleSimulator::MirrorAnswer(int c, const NetMessage& m)
{
    Note(QStringLiteral("mirror answer %1 from connection %2").arg(m.U16(8)).arg(c));
    stack_->Receiver().MirrorAnswer(c, m);
}

void ConsoleSimulator::LiveValue(int c, const NetMessage& m)
{
    // Live values are only counted, not noted, so a flood adds no events.
    ++LiveValues;
    stack_->Receiver().LiveValue(c, m);
}

void ConsoleSimulator::TimecodeMessage(int c, const NetMessage& m)
{
    Note(QStringLiteral("timecode %1 from connection %2").arg(static_cast<int32_t>(m.U32(8))).arg(c));
    stack_->Receiver().TimecodeMessage(c, m);
}

} // namespace k7

namespace k7 {

PeerFolders ConsoleSimulator::Folders() const
{
    // The three paths are the shows folder, the working session and the working presets, all under
    // the absolute disk folder.
    const QDir disk(QDir(options_.Disk).absolutePath());
    return {QDir::cleanPath(disk.filePath(QStringLiteral("SHOWS"))).toStdString(),
            disk.filePath(QStringLiteral("_SESSION.SES")).toStdString(),
            disk.filePath(QStringLiteral("_SESSION.PRE")).toStdString()};
}

std::string ConsoleSimulator::PeerName(const std::string& localPath) const
{
    if (localPath.empty()) return {};
    // A show a device stored here under its own name goes by that name.
    if (!options_.SessionPath.isEmpty() && localPath == options_.ShowFile.toStdString())
        return options_.SessionPath.toStdString();
    const QFileInfo info(QString::fromStdString(localPath));
    const std::string base = info.fileName().toStdString();
    if (EqualIgnoringCase(base, "_SESSION.SES") || EqualIgnoringCase(base, "_SESSION.PRE")) return "C:\\" + base;
    return "C:\\SHOWS\\" + Utf8ToLatin1(base).substr(0, FileNameField - 10);
}

// Any std::exception from write becomes a note and a false result. Other exceptions pass through.
bool ConsoleSimulator::Guarded(const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const std::exception& e) {
        Note(QString::fromStdString(e.what()));
        return false;
    }
}

// Like a console, the simulator keeps its show on its disk: what it sends, and
// what it says it stored, is the show as it stands, mirrored and typed edits and
// all, written into a copy of the file the show was loaded from.
void ConsoleSimulator::PrepareWorkingSession()
{
    // Without a show file nothing is written. A failed save is only noted.
    if (options_.ShowFile.isEmpty()) return;
    const std::string working = Folders().WorkingSession;
    Guarded([&] { SaveShowFilesAs(show_, options_.ShowFile.toStdString(), working, {}, {}); });
}

void ConsoleSimulator::PrepareWorkingPresets()
{
    if (presetFile_.isEmpty()) return;
    const std::string working = Folders().WorkingPresets;
    // The preset file on disk is rewritten with the show's current values into the working copy.
    Guarded([&] { WriteFileAtomic(working, RewritePresetBytes(show_, ReadWholeFile(presetFile_.toStdString()))); });
}

void ConsoleSimulator::LoadSession(const std::string& path)
{
    // An empty path drops the show and its presets and leaves an empty Show.
    if (path.empty()) {
        show_ = Show();
        showLoaded_ = false;
        options_.ShowFile.clear();
        presetFile_.clear();
        Note(QStringLiteral("no session"));
        return;
    }
    const QString problem = LoadShow(QString::fromStdString(path));
    // After a successful load the peer name is derived again. A failed load keeps the old show and
    // its SessionPath.
    if (problem.isEmpty()) options_.SessionPath.clear();
    Note(problem.isEmpty() ? QStringLiteral("loaded %1").arg(QString::fromStdString(path)) : problem);
}

// A name a device gives a file is the file whatever its letter case: the file
// stored takes that name (the presets the session's, see PeerPresetPath), and one
// whose name differs only in case is the file it replaces.
void ConsoleSimulator::StoreSessionAs(const std::string& path)
{
    const QString target = QString::fromStdString(path);
    if (options_.ShowFile.isEmpty()) {
        Note(QStringLiteral("no session to store as %1").arg(target));
        return;
    }
    // A presets path is derived only when the show has a preset file.
    const std::string presets = presetFile_.isEmpty() ? std::string() : PeerPresetPath(path);
    if (!Guarded(
            [&] { SaveShowFilesAs(show_, options_.ShowFile.toStdString(), path, presetFile_.toStdString(), presets); }))
        return;
    // Other spellings are removed only after the save succeeded, so a failed store never loses the
    // old file.
    RemoveOtherSpellings(path);
    if (!presets.empty()) {
        RemoveOtherSpellings(presets);
        presetFile_ = QString::fromStdString(presets);
    }
    options_.ShowFile = target;
    Note(QStringLiteral("session stored as %1").arg(target));
}

void ConsoleSimulator::PeerSessionPath(const std::string& path, const std::string& peerPath)
{
    // Exact comparison: a path differing only in letter case records nothing.
    if (QString::fromStdString(path) == options_.ShowFile) options_.SessionPath = QString::fromStdString(peerPath);
}

void ConsoleSimulator::StorePresetsAs(const std::string& path)
{
    if (presetFile_.isEmpty()) {
        Note(QStringLiteral("no presets to store as %1").arg(QString::fromStdString(path)));
        return;
    }
    // The presets of the show go by the session's name.
    const std::string own =
        options_.ShowFile.isEmpty() ? std::string() : PeerPresetPath(options_.ShowFile.toStdString());
    // If the request is in the same folder as the show's own preset name and differs from it only
    // in case, the own name is kept; for example, d/SHOW.PRE becomes d/Show.pre. Otherwise the
    // requested path is used.
    const std::string target =
        !own.empty() && fs::path(own).parent_path() == fs::path(path).parent_path() &&
                EqualIgnoringCase(fs::path(own).filename().string(), fs::path(path).filename().string())
            ? own
            : path;
    if (!Guarded([&] { WriteFileAtomic(target, RewritePresetBytes(show_, ReadWholeFile(presetFile_.toStdString()))); }))
        return;
    RemoveOtherSpellings(target);
    presetFile_ = QString::fromStdString(target);
    Note(QStringLiteral("presets stored as %1").arg(presetFile_));
}

void ConsoleSimulator::ShowProgress(const std::string& text, int maximum)
{
    // Progress restarts at zero for each transfer.
    Progress = 0;
    Note(QStringLiteral("%1 (%2 blocks)").arg(QString::fromStdString(text)).arg(maximum));
}

void ConsoleSimulator::FileReceived(int kind, int code, const std::string& path)
{
    // Received files are only noted.
    Note(QStringLiteral("received %1 (kind %2, code %3)").arg(QString::fromStdString(path)).arg(kind).arg(code));
}

} // namespace k7
