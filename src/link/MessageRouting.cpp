/*
 * Routes the console link's messages on the transport. Bytes from accepted streams are framed into
 * messages, and presence datagrams are taken one at a time. Each sender gets a connection record,
 * opened within the stream and record limits. DispatchMessage then hands the message to the link
 * handling here (presence, identity, status, mirror switch and list, session name) or to
 * `handlers_`. Outgoing messages go to one connection or fan out to all of them, and a per-tick
 * watchdog (`CheckConnections`) ends silent connections and stalled streams, expires handshakes
 * and sums up held notices. `Leave` sets `closing_`, after which the main window closes once
 * everything queued is sent.
 */
#include "link/MessageRouting.h"

#include <algorithm>
#include <chrono>

#include "edit/ProtocolNumbers.h"
#include "util/UserText.h"

namespace k7 {

namespace {

// A refused connection, as the log and the strip tell it: %1 its address, %2 why.
constexpr const char* Refused = K7_TEXT_NOOP("k7::Link", "Connections from %1 refused: %2");
// Both StreamLimit and RecordLimit give this reason first, when the sockets in use reach
// limits_.Streams.
constexpr const char* LinkFull = K7_TEXT_NOOP("k7::Link", "the link has as many connections as it may hold");

// Smallest payloads of the messages this unit reads.
constexpr int PresencePayload = 4;
// An identity message holds the state at byte 8, the device kind at byte 9 and the name from byte
// 10 on, ending in a terminator.
constexpr int IdentityFields = 2; // state, device kind
constexpr int StatusPayload = 1;
constexpr int SwitchPayload = 2;
// A mirror list holds a 16-bit count at byte 8, then one 4-byte address per mirrored device from
// byte 10.
constexpr int ListCountSize = 2;

bool IsLoopback(uint32_t address) { return (address >> 24) == 127; }

// This is the default clock for now_. It is a steady clock, so only differences between its
// readings are used (deadlines, intervals), never the values themselves.
int64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The log lines of received messages are formatted out of the path of every
// message, which then needs no room for their text.
[[gnu::noinline]] void LogReceived(DiagnosticLog& log, const NetMessage& m) { log.Add(MessageLogLine('R', m)); }

// The line is built only when the log is shown, so an unhandled message costs nothing when the log
// is hidden.
[[gnu::noinline, gnu::cold]] void LogUnhandled(DiagnosticLog& log, uint32_t sender, const NetMessage& m,
                                               const std::exception& e)
{
    if (log.Shown())
        log.Add("message " + MessageLogLine('R', m) + " from " + AddressText(sender) + " not handled: " + e.what());
}

} // namespace

MessageRouter::MessageRouter(LinkTransport& transport, LinkHost& host, uint32_t ownAddress)
    : transport_(transport), host_(host), connections_(transport, log_), now_(SteadyMilliseconds),
      ownAddress_(ownAddress)
{}

// The version goes out as the code of every identity and mirror list message, and incoming
// identities are compared against it. The kind and name fill bytes 9 and 10 onward of identities.
void MessageRouter::SetDevice(uint8_t kind, std::string name, uint16_t version)
{
    version_ = version;
    deviceKind_ = kind;
    deviceName_ = std::move(name);
}

// ------------------------------------------------------------------ routing

void MessageRouter::SendChecked(NetMessage m)
{
    // The index is read before the message is moved into the connection's queue, because the
    // message cannot be asked for it after the move.
    const int index = m.Link();
    // Only an overflowing queue ends the connection. Every other result of the send leaves it as
    // it is.
    if (connections_.SendOnConnection(std::move(m)) != tNetConnections::SendResult::Overflow) return;
    // A peer that stopped reading: its queue is dropped with the connection.
    EndConnection(index, Ending::Lost, UserText("k7::Link", "it stopped reading (queue limit reached)"));
}

void MessageRouter::SendMessage(NetMessage m)
{
    if (m.Link() != AllConnections) {
        SendChecked(std::move(m));
    } else {
        // Link messages and the session name reach every open connection. Everything else sent to
        // AllConnections goes only to mirrored ones. For example, with connections 0 and 2
        // mirrored and 1 not, a live value goes to 0 and 2, while a presence or identity goes to
        // all three.
        const bool toAll = m.Type() == TypeLink || (m.Type() == TypeFile && m.Sub() == SubSessionName);
        for (int i = 0; i < connections_.Count(); ++i) {
            const NetConnection* c = connections_.ConnectionAt(i);
            if (!c->Open || !(toAll || c->Mirrored)) continue;
            NetMessage copy = m;
            // Each copy names its own connection, so an overflow ends only that one and the loop
            // goes on with the rest.
            copy.SetLink(static_cast<uint8_t>(i));
            SendChecked(std::move(copy));
        }
    }
    // (Bytes the stream has taken but not sent count as queued, so that they
    // are not lost when the program ends.)
    if (closing_ && AllSent()) host_.CloseMainWindow();
}

void MessageRouter::CloseIfDone()
{
    // This is the same drain check SendMessage makes, for callers that send nothing themselves,
    // such as WriteReady after a queue flush.
    if (closing_ && AllSent()) host_.CloseMainWindow();
}

// ------------------------------------------------------------------ receiving

bool MessageRouter::StreamAccepted(SocketHandle stream, uint32_t remote)
{
    // On a refusal, late handshakes are expired to free their places and the limit is asked once
    // more. The stream is refused only if it is still over the limit.
    const char* why = StreamLimit(remote);
    if (why) {
        ExpireHandshakes();
        why = StreamLimit(remote);
    }
    if (why) {
        NoteRefusal(remote, Refused, why);
        return false;
    }
    // The entry is shared so that the framer's callback can keep it alive. AcceptedAt starts the
    // hello deadline that ExpireHandshakes checks.
    auto s = std::make_shared<IncomingStream>();
    s->Remote = remote;
    s->AcceptedAt = now_();
    streams_[stream] = std::move(s);
    return true;
}

// Returns the untranslated reason for refusing a stream from `remote`, or null when it may be
// accepted.
const char* MessageRouter::StreamLimit(uint32_t remote) const
{
    if (SocketsInUse() >= limits_.Streams) return LinkFull;
    // The shared places are for addresses the link knows nothing of: a device
    // it is connecting to or connected with (its presence was heard) has only
    // its own bound, so that a flood that keeps those places full cannot keep
    // a console out. Its records are bounded and expire on their own.
    const auto known = [this](uint32_t address) {
        const NetConnection* rec = connections_.ConnectionAt(connections_.FindConnection(address));
        return rec && rec->Open;
    };
    // `silent` counts streams that have not said hello and whose address has no open record.
    // `silentFromRemote` counts this address's streams that have not said hello, known or not. So
    // with the shared limit full, a new stranger is refused, while a known console still passes
    // unless it reaches its own per-address bound.
    int silent = 0, silentFromRemote = 0;
    for (const auto& [stream, s] : streams_) {
        if (s->SaidHello) continue;
        if (s->Remote == remote) ++silentFromRemote;
        if (!known(s->Remote)) ++silent;
    }
    if (!known(remote) && silent >= limits_.UnidentifiedStreams)
        return K7_TEXT_NOOP("k7::Link", "too many connections are waiting to identify themselves");
    if (silentFromRemote >= limits_.UnidentifiedStreamsPerAddress)
        return K7_TEXT_NOOP("k7::Link", "too many of its connections are waiting to identify themselves");
    return nullptr;
}

// This is the limit for opening a connection record from a message, counted on the records that
// are not yet identified rather than on the streams.
const char* MessageRouter::RecordLimit() const
{
    if (SocketsInUse() >= limits_.Streams) return LinkFull;
    if (connections_.UnidentifiedCount() >= limits_.UnidentifiedRecords)
        return K7_TEXT_NOOP("k7::Link", "too many devices are waiting to identify themselves");
    return nullptr;
}

void MessageRouter::ExpireHandshakes()
{
    const int64_t now = now_();
    std::vector<SocketHandle> late;
    // The late streams are collected first, because closing one erases it from streams_ while the
    // loop would still be walking it.
    for (const auto& [stream, s] : streams_)
        if (!s->SaidHello && now - s->AcceptedAt >= limits_.HelloDeadline) late.push_back(stream);
    // A silent stream goes alone: the record of its address has a deadline of its own.
    for (SocketHandle stream : late) {
        // Each stream is logged as a refusal of its address, so a flood of late streams is
        // rate-limited by NoteRefusal like any refusal.
        const auto it = streams_.find(stream);
        if (it == streams_.end()) continue;
        NoteRefusal(it->second->Remote, K7_TEXT_NOOP("k7::Link", "Connections from %1 closed: they did not identify "
                                                                 "themselves in time"));
        CloseStream(stream);
    }
    // In the second pass, an open record that has neither a name nor an offered version after
    // HelloDeadline is ended as Closed. An unnamed record ended that way raises no "disconnected"
    // notice.
    for (int i = 0; i < connections_.Count(); ++i) {
        const NetConnection* rec = connections_.ConnectionAt(i);
        // A device that answered in another version has answered: the watchdog keeps it.
        if (!rec->Open || !rec->Name.empty() || rec->OfferedVersion != 0) continue;
        if (now - rec->OpenedAt < limits_.HelloDeadline) continue;
        EndConnection(i, Ending::Closed, "it did not complete the handshake in time");
    }
}

// Refusals are rate-limited per address. Within RefusalNoteInterval of the last note, a refusal is
// only counted. After that, the count is logged and this refusal is logged, and it goes to the
// strip unless any address reached the strip within the interval.
void MessageRouter::NoteRefusal(uint32_t address, const char* what, const char* why)
{
    const int64_t now = now_();
    // An address not seen before is added and noted at once.
    auto [it, added] = refusals_.try_emplace(address);
    Refusals& r = it->second;
    if (!added && now - r.NotedAt < RefusalNoteInterval) {
        ++r.Count;
        return;
    }
    // The refusals counted in the ending interval are logged before this one; NoteRefusalCount
    // says nothing when there were none.
    NoteRefusalCount(address, r);
    // The interval restarts at now with nothing counted.
    r = {now, 0};
    const std::string from = AddressText(address);
    // The log takes the untranslated texts, while the strip below takes them through UserText. A
    // null `why` fills %2 with nothing.
    if (log_.Shown()) log_.Add(FillArguments(what, {from, why ? why : ""}));
    // The strip tells of a flood once, whatever addresses it comes from.
    if (stripNotedAt_ && now - *stripNotedAt_ < RefusalNoteInterval) return;
    // stripNotedAt_ is empty until the first note, so the first refusal ever is always shown on
    // the strip.
    stripNotedAt_ = now;
    host_.ShowUserMessage(
        FillArguments(UserText("k7::Link", what), {from, why ? UserText("k7::Link", why) : std::string()}));
}

void MessageRouter::NoteRefusalCount(uint32_t address, const Refusals& r)
{
    if (r.Count > 0 && log_.Shown())
        log_.Add(std::to_string(r.Count) + " more connections from " + AddressText(address) +
                 " were refused or closed");
}

// Runs from the watchdog. An address that has not been noted within the interval has its remaining
// count logged and is dropped, so the table holds only addresses refused lately.
void MessageRouter::ForgetOldRefusals()
{
    const int64_t now = now_();
    for (auto it = refusals_.begin(); it != refusals_.end();) {
        if (now - it->second.NotedAt < RefusalNoteInterval) {
            ++it;
            continue;
        }
        NoteRefusalCount(it->first, it->second);
        it = refusals_.erase(it);
    }
}

// Takes the bytes that arrived on a stream. A handle without an entry gets one here, stamped now
// for the hello deadline.
void MessageRouter::StreamBytes(SocketHandle stream, uint32_t remote, std::span<const uint8_t> bytes)
{
    std::shared_ptr<IncomingStream>& slot = streams_[stream];
    if (!slot) {
        slot = std::make_shared<IncomingStream>();
        slot->AcceptedAt = now_();
    }
    // Held here: a handler may close the stream and drop it from the table.
    const std::shared_ptr<IncomingStream> s = slot;
    // `s` keeps the entry alive while the handlers run, even if one of them closes the stream and
    // erases `slot`. The remote is taken again on every call.
    s->Remote = remote;
    // Feed reports false when the bytes cannot be framed into messages. Each complete message is
    // handed to the callback in order.
    const bool inStep = s->Framer.Feed(bytes, [this, s](NetMessage& m) {
        s->StalledTicks = 0;
        HandleMessage(s->Remote, m);
        if (s->SaidHello) return;
        // Said hello: its device is identified, or answered in another version.
        const NetConnection* rec = connections_.ConnectionAt(connections_.FindConnection(s->Remote));
        // A stream has said hello once its address's record is open and is either identified or
        // holds an offered version. From then on it no longer counts against the handshake limits.
        s->SaidHello = rec && rec->Open && (!rec->Name.empty() || rec->OfferedVersion != 0);
    });
    // A stream that is out of step cannot be resynchronised, so it is dropped along with its
    // address's connection.
    if (!inStep) DropStream(stream, "message length below 10");
}

// An exception from a handler is logged and swallowed, so the remaining messages in the same Feed
// call are still handled.
void MessageRouter::HandleMessage(uint32_t sender, NetMessage& m)
{
    // What a handler cannot do with a message ends with that message: the
    // stream stays in step and the next message is handled as usual.
    try {
        DispatchMessage(sender, m);
    } catch (const std::exception& e) {
        LogUnhandled(log_, sender, m, e);
    }
}

// The peer ended the stream. The stream is only forgotten here and not closed again on the
// transport, and the address's open connection ends as Closed.
void MessageRouter::StreamClosed(SocketHandle stream, uint32_t remote)
{
    ForgetStream(stream);
    const int c = connections_.FindConnection(remote);
    if (c >= 0 && connections_.ConnectionAt(c)->Open)
        EndConnection(c, Ending::Closed, UserText("k7::Link", "its stream ended"));
}

void MessageRouter::ForgetStream(SocketHandle stream)
{
    auto it = streams_.find(stream);
    if (it == streams_.end()) return;
    // A read under way delivers nothing more from it.
    it->second->Framer.Close();
    // The Framer was closed just before, so a Feed already under way on this stream delivers
    // nothing after its entry is gone.
    streams_.erase(it);
}

// This side closes the stream. It is logged, forgotten, closed on the transport, and then its
// address's open connection ends, which also closes any other streams from that address.
void MessageRouter::DropStream(SocketHandle stream, const std::string& why)
{
    auto it = streams_.find(stream);
    if (it == streams_.end()) return;
    const uint32_t remote = it->second->Remote;
    if (log_.Shown()) log_.Add("stream from " + AddressText(remote) + " closed: " + why);
    ForgetStream(stream);
    transport_.CloseIncoming(stream);
    const int c = connections_.FindConnection(remote);
    if (c >= 0 && connections_.ConnectionAt(c)->Open)
        EndConnection(c, Ending::Closed, FillArguments(UserText("k7::Link", "its stream broke (%1)"), {why}));
}

// The handles are collected first, because CloseStream erases entries from streams_.
void MessageRouter::CloseStreamsFrom(uint32_t address)
{
    std::vector<SocketHandle> from;
    for (const auto& [stream, s] : streams_)
        if (s->Remote == address) from.push_back(stream);
    for (SocketHandle stream : from) CloseStream(stream);
}

void MessageRouter::CloseStream(SocketHandle stream)
{
    ForgetStream(stream);
    transport_.CloseIncoming(stream);
}

// Takes one datagram as a single message. Anything shorter than a header plus an address is
// dropped.
void MessageRouter::DatagramReceived(std::span<const uint8_t> bytes, uint32_t source)
{
    // A datagram is one message; its sender is the address in its payload.
    if (bytes.size() < static_cast<size_t>(MinMessageLength + PresencePayload)) return;
    // The length is little-endian in bytes 0 and 1: the bytes 0x0E 0x00 give 14. Bytes past that
    // length are ignored.
    const size_t length = static_cast<size_t>(bytes[0] | bytes[1] << 8);
    if (length < static_cast<size_t>(MinMessageLength + PresencePayload) || length > bytes.size()) return;
    NetMessage m(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
    // The sender is the address carried just after the header, not the socket's source.
    const uint32_t sender = m.Address(MessageHeaderSize);
    // Only a device address can open a connection.
    if (sender == 0 || sender == 0xFFFFFFFF || (sender >> 28) >= 14) return;
    // The address named must be the one it came from, or made-up addresses
    // would fill the connection table. Devices that share this machine's
    // loopback (tests, rehearsals: each with its own 127.x address, all seen
    // from 127.0.0.1) name their own: only this machine can send from 127/8.
    const bool loopbackSetup = IsLoopback(ownAddress_) && IsLoopback(source) && IsLoopback(sender);
    if (sender != source && !loopbackSetup) return;
    HandleMessage(sender, m);
}

// Every received message goes through the numbered steps below. A refusal or an early return drops
// the message without an answer.
void MessageRouter::DispatchMessage(uint32_t sender, NetMessage& m)
{
    // 1. Our own broadcasts come back.
    if (sender == ownAddress_) return;
    // 2. The sender's connection, opened when needed, within the limits.
    const int known = connections_.FindConnection(sender);
    // Limits apply only to opening a record. A sender whose record is already open always gets
    // through.
    const bool wasOpen = known >= 0 && connections_.ConnectionAt(known)->Open;
    if (!wasOpen) {
        const char* why = RecordLimit();
        if (why) {
            ExpireHandshakes();
            why = RecordLimit();
        }
        if (why) {
            NoteRefusal(sender, Refused, why);
            return;
        }
    }
    // OpenConnection gives a negative index when the table has no free record.
    const int c = wasOpen ? known : connections_.OpenConnection(sender);
    if (c < 0) {
        NoteRefusal(sender, Refused, K7_TEXT_NOOP("k7::Link", "every connection record is in use"));
        return;
    }
    // OpenedAt starts the handshake deadline of ExpireHandshakes for the new record.
    if (!wasOpen) connections_.ConnectionAt(c)->OpenedAt = now_();
    // From here on, the message names its connection, so handlers and replies know where it came
    // from.
    m.SetLink(static_cast<uint8_t>(c));
    // 3. The log.
    if (log_.Shown() && m.Type() != TypeTimecode) LogReceived(log_, m);
    // 4. Until a console is identified only link messages count.
    if (!linkConnected_ && m.Type() != TypeLink) return;
    // 5. By type.
    switch (m.Type()) {
    // The gate at step 4 is for the whole link: once any console is identified, messages from
    // every open connection are dispatched, identified or not.
    case TypeLink:
        switch (m.Sub()) {
        case SubPresence: Presence(c); break;
        case SubIdentity: Identity(c, m); break;
        case SubLinkStatus: LinkStatus(c, m); break;
        case SubMirrorSwitch: MirrorSwitch(c, m); break;
        case SubMirrorList: MirrorList(c, m); break;
        case SubConsoleFlag: handlers_->ConsoleFlag(c, m); break;
        default: break;
        }
        break;
    case TypeChannelMove:
        if (m.Code() == ChannelMoveCode) handlers_->ChannelMove(c, m);
        break;
    case TypeCueParameter:
        if (m.Code() == CueParameterCode)
            handlers_->CueParameter(c, m);
        else if (m.Code() >= PresetCodeBase && m.Code() <= PresetCodeLast)
            handlers_->PresetChange(c, m, m.Code() - PresetCodeBase);
        else if (m.Code() == MidiEntryCode)
            handlers_->MIDIEntryChange(c, m);
        else if (m.Code() == MidiChannelNameCode)
            handlers_->MIDIChannelName(c, m);
        break;
    case TypeFile:
        switch (m.Sub()) {
        // All the file-transfer messages share one handler, which tells them apart by their sub.
        case SubFileRequest:
        case SubFileBlock:
        case SubBlockAck:
        case SubFileNotice:
        case SubNoticeQuery:
        case SubNoticeDone: handlers_->FileMessage(c, m); break;
        case SubSessionName: SessionNameReceived(c, m); break;
        case SubMirrorRequest: handlers_->MirrorRequest(c, m); break;
        case SubMirrorAnswer: handlers_->MirrorAnswer(c, m); break;
        default: break;
        }
        break;
    case TypeLiveValue: handlers_->LiveValue(c, m); break;
    case TypeChannelAttribute: handlers_->ChannelAttribute(c, m); break;
    case TypeCueChannelData: handlers_->CueChannelData(c, m); break;
    case TypeLiveValueBlock: handlers_->LiveValueBlock(c, m); break;
    case TypeTimecode: handlers_->TimecodeMessage(c, m); break;
    default: break;
    }
}

// ------------------------------------------------------------ link messages

void MessageRouter::BroadcastPresence()
{
    // The message carries this device's own address after the header and goes to the transport's
    // broadcast, past the connection queues. Receivers read that address back in DatagramReceived.
    NetMessage m = MakeMessage(TypeLink, PresencePayload);
    PutMessageAddress(m, MessageHeaderSize, ownAddress_);
    m.SetChecksum();
    transport_.Broadcast(m.Bytes());
}

void MessageRouter::SendIdentity(int connection, int state)
{
    // For the name "Desk", the payload is 2 fields + 4 characters + 1 terminator, which gives 7.
    NetMessage m = MakeMessage(TypeLink, IdentityFields + static_cast<int>(deviceName_.size()) + 1);
    m.SetSub(SubIdentity);
    m.SetCode(version_);
    m.Bytes()[8] = static_cast<uint8_t>(state);
    m.Bytes()[9] = deviceKind_;
    PutMessageText(m, 10, deviceName_);
    // With AllConnections as the link, the identity is a link message, so SendMessage gives it to
    // every open connection, mirrored or not.
    m.SetLink(static_cast<uint8_t>(connection));
    SendMessage(std::move(m));
}

// Only a connection that is not yet identified is greeted with a hello. Any presence resets the
// watchdog's silence count.
void MessageRouter::Presence(int c)
{
    NetConnection* rec = connections_.ConnectionAt(c);
    if (rec->Name.empty()) SendIdentity(c, IdentityHello);
    rec->Silence = 0;
}

void MessageRouter::Identity(int c, const NetMessage& m)
{
    // A message too short to hold the state and the kind is ignored.
    if (m.PayloadLength() < IdentityFields) return;
    const int state = m.U8(8);
    const int version = m.Code();
    // The name is read only when the message is longer than the minimum, and an empty name shows
    // as "Console".
    std::string name = m.Length() > MinMessageLength ? m.Text(10) : std::string();
    if (name.empty()) name = UserText("k7::Link", "Console");
    const bool known = !connections_.ConnectionAt(c)->Name.empty();
    std::string announcement;
    // An announcement is made only when the state changes the device's standing: a hello or answer
    // from an unknown device, or a leave from a known one. A repeated hello from a known device
    // only refreshes it. A leave from an unknown device still ends the connection below, without
    // an announcement.
    if ((state != IdentityLeaving) != known) {
        // With the versions mismatched, the device stays unidentified. The strip warns once for
        // the router's life, and the offered name and version are stored only when they change, so
        // that ListConnections can show why the device is not connected.
        if (state != IdentityLeaving && version != version_) {
            if (!versionWarned_)
                host_.ShowUserMessage(
                    FillArguments(UserText("k7::Link", "%1 not connected - software versions do not match"), {name}));
            versionWarned_ = true;
            NetConnection* rec = connections_.ConnectionAt(c);
            if (rec->OfferedVersion != version || rec->OfferedName != name) {
                if (log_.Shown())
                    log_.Add(name + " at " + AddressText(rec->Address) + " speaks version " + std::to_string(version) +
                             ", this program " + std::to_string(version_) + ": not connected");
                rec->OfferedName = name.substr(0, MaxNameLength);
                rec->OfferedVersion = static_cast<uint16_t>(version);
                host_.ConnectionsChanged();
            }
            return;
        }
        announcement = FillArguments(state != IdentityLeaving ? UserText("k7::Link", "%1 has connected")
                                                              : UserText("k7::Link", "%1 has disconnected"),
                                     {name});
    }
    if (state == IdentityLeaving) {
        EndConnection(c, Ending::Left, UserText("k7::Link", "it left"));
        return;
    }
    // Only a hello from an unknown device is answered. An answer is not answered in turn, so two
    // devices exchange exactly one pair.
    if (!known && state == IdentityHello) SendIdentity(c, IdentityAnswer);
    connections_.ConnectionAt(c)->Name = name.substr(0, MaxNameLength);
    connections_.ConnectionAt(c)->EverIdentified = true;
    linkConnected_ = connections_.OpenConnectionCount() > 0;
    RecomputeMirroring();
    SendSessionName(c);
    SendMirrorList();
    if (!announcement.empty()) host_.ShowUserMessage(announcement);
    host_.ConnectionsChanged();
}

// The handler is told of every status, even a short one. Busy raises the silence limit, Ready
// resets the silence and restores the normal limit, and other values change nothing.
void MessageRouter::LinkStatus(int c, const NetMessage& m)
{
    handlers_->LinkStatusReceived(c);
    if (m.PayloadLength() < StatusPayload) return;
    NetConnection* rec = connections_.ConnectionAt(c);
    if (!rec->Open) return;
    if (m.U8(8) == StatusBusy) {
        rec->SilenceLimit = BusySilenceLimit;
    } else if (m.U8(8) == StatusReady) {
        rec->Silence = 0;
        rec->SilenceLimit = NormalSilenceLimit;
    }
}

// ---------------------------------------------------------------- watchdog

void MessageRouter::CheckConnections()
{
    // Each call is one watchdog tick and one notice period. The held notices of the period that is
    // ending are summed up first.
    EndNoticePeriod();
    for (int i = 0; i < connections_.Count(); ++i) {
        NetConnection* rec = connections_.ConnectionAt(i);
        if (!rec->Open) continue;
        // The silence count stops at 255. A connection ends on the first tick that takes it past
        // its limit: with a limit of 3, it ends on the fourth tick with nothing heard.
        if (rec->Silence < 255) ++rec->Silence;
        if (rec->Silence <= rec->SilenceLimit) continue;
        EndConnection(
            i, Ending::Lost,
            FillArguments(UserText("k7::Link", "nothing heard for %1 watchdog ticks"), {std::to_string(rec->Silence)}));
    }
    // Accepted streams whose message never completes.
    std::vector<SocketHandle> stalled;
    // A stream counts as stalled only while a message is partly framed. An idle framer resets the
    // count, and a stream is dropped once the count exceeds StreamStallLimit.
    for (auto& [stream, s] : streams_) {
        if (!s->Framer.InProgress()) {
            s->StalledTicks = 0;
            continue;
        }
        if (++s->StalledTicks > StreamStallLimit) stalled.push_back(stream);
    }
    for (SocketHandle stream : stalled) DropStream(stream, "message did not complete");
    ForgetOldRefusals();
    ExpireHandshakes();
}

// Ends an open connection, and does nothing if it is already closed. The name, address and mirror
// state are read before the record is closed. The record and its streams then go, mirroring is
// recomputed, and notices follow. ConnectionLost comes last, so that a transfer's failure is the
// last text on the strip.
void MessageRouter::EndConnection(int c, Ending how, const std::string& why)
{
    const NetConnection* rec = connections_.ConnectionAt(c);
    if (!rec || !rec->Open) return;
    const bool known = !rec->Name.empty();
    const std::string name = known ? rec->Name : UserText("k7::Link", "Console");
    const uint32_t address = rec->Address;
    const bool wasMirrored = rec->Mirrored;
    if (log_.Shown())
        log_.Add("connection " + std::to_string(c) + " (" + name + ", " + AddressText(address) + ") closed: " + why);
    CloseConnection(c);
    CloseStreamsFrom(address);
    linkConnected_ = connections_.OpenConnectionCount() > 0;
    RecomputeMirroring();
    // While the program is closing, the mirror list is not sent again.
    if (wasMirrored && !closing_) SendMirrorList();
    // Once: a device that was never identified closes without a word, except to the watchdog.
    if (how == Ending::Lost)
        ConnectionNotice("lost", FillArguments(UserText("k7::Link", "%1 connection lost"), {name}));
    else if (known)
        ConnectionNotice("disconnected", FillArguments(UserText("k7::Link", "%1 has disconnected"), {name}));
    // A transfer with it fails after that, so that its message is the one left on the strip.
    const std::string what = how == Ending::Left     ? UserText("k7::Link", "%1 left")
                             : how == Ending::Closed ? UserText("k7::Link", "%1 disconnected")
                                                     : UserText("k7::Link", "%1 connection lost");
    // The handlers always hear of the end, including for a device that was never identified, and
    // the text depends on how the connection ended.
    handlers_->ConnectionLost(c, FillArguments(what, {name}));
    host_.ConnectionsChanged();
}

// The record is closed before the handlers are told that its index is released.
void MessageRouter::CloseConnection(int index)
{
    const NetConnection* rec = connections_.ConnectionAt(index);
    if (!rec || !rec->Open) return;
    connections_.CloseConnection(index);
    handlers_->ConnectionReleased(index);
}

// Sends the leave only when the link is connected and not already closing, and reports whether it
// did. The main window closes later, once AllSent holds.
bool MessageRouter::Leave()
{
    if (!linkConnected_ || closing_) return false;
    closing_ = true;
    SendIdentity(AllConnections, IdentityLeaving);
    return true;
}

// Flushes the queue of the connection whose socket can be written, then checks whether a pending
// close can now go ahead.
void MessageRouter::WriteReady(SocketHandle socket)
{
    const int index = connections_.FindSocket(socket);
    if (index >= 0) connections_.FlushQueue(index);
    CloseIfDone();
}

// An error on an outgoing socket.
void MessageRouter::ClientError(SocketHandle socket, int error, int event, const std::string& reason)
{
    const std::string text = "client error " + std::to_string(error) + " " + std::to_string(event);
    const int index = connections_.FindSocket(socket);
    const NetConnection* rec = connections_.ConnectionAt(index);
    const std::string logLine = text + (index >= 0 ? " (connection " + std::to_string(index) + ")" : std::string());
    // A device that never answered is told about once, in words; one that was
    // identified is told about when its connection ends.
    if (rec && rec->Open && rec->Name.empty() && event == EventConnect)
        ConnectionNotice("unreachable",
                         FillArguments(reason.empty() ? UserText("k7::Link", "Cannot connect to %1")
                                                      : UserText("k7::Link", "Cannot connect to %1: %2"),
                                       {AddressText(rec->Address), reason}),
                         logLine);
    else if (log_.Shown())
        log_.Add(logLine);
    // The connection ends as Closed, so an unidentified device gets only the "unreachable" notice
    // above and no "disconnected" notice.
    if (index >= 0)
        EndConnection(index, Ending::Closed, FillArguments(UserText("k7::Link", "its stream failed (%1)"), {text}));
}

void MessageRouter::ServerClientError(SocketHandle stream, int error, int event)
{
    const std::string text = "server client error " + std::to_string(error) + " " + std::to_string(event);
    if (log_.Shown()) log_.Add(text);
    DropStream(stream, text);
}

// The first notice of a kind in a period is shown at once. Later ones in the same period are only
// counted, keeping the latest text and log line for the summary.
void MessageRouter::ConnectionNotice(const std::string& kind, const std::string& text, const std::string& logLine)
{
    HeldNotices& held = notices_[kind];
    if (held.Told) {
        ++held.Count;
        held.Text = text;
        held.LogLine = logLine;
        return;
    }
    held.Told = true;
    if (!logLine.empty() && log_.Shown()) log_.Add(logLine);
    host_.ShowUserMessage(text);
}

// A kind with nothing held is erased, so its next notice is shown at once.
void MessageRouter::EndNoticePeriod()
{
    for (auto it = notices_.begin(); it != notices_.end();) {
        HeldNotices& held = it->second;
        if (held.Count == 0) {
            it = notices_.erase(it);
            continue;
        }
        // With 3 held, the latest text is shown with "(and 2 more like it)", and with 1 held it is
        // shown as it is. The kind then stays marked as told with its count cleared, so notices in
        // the next period are held too, until a period passes with none.
        const std::string more = " (and " + std::to_string(held.Count - 1) + " more like it)";
        if (!held.LogLine.empty() && log_.Shown()) log_.Add(held.LogLine + (held.Count == 1 ? std::string() : more));
        host_.ShowUserMessage(held.Count == 1 ? held.Text
                                              : FillArguments(UserText("k7::Link", "%1 (and %2 more like it)"),
                                                              {held.Text, std::to_string(held.Count - 1)}));
        // The period that starts counts from here: the summary was told.
        held = HeldNotices{{}, {}, 0, true};
        ++it;
    }
}

// Lists only open records. A record without a name shows its offered name, and why it is not
// connected.
std::vector<ConnectionRow> MessageRouter::ListConnections() const
{
    std::vector<ConnectionRow> rows;
    for (int i = 0; i < connections_.Count(); ++i) {
        const NetConnection* rec = connections_.ConnectionAt(i);
        if (!rec->Open) continue;
        ConnectionRow row;
        row.Index = i;
        row.Address = AddressText(rec->Address);
        row.Name = rec->Name;
        row.Mirror = rec->InMirrorGroup ? 'A' : '@';
        row.Session = rec->Session;
        if (rec->Name.empty()) {
            row.Identified = false;
            row.Name = rec->OfferedName;
            row.Why = rec->OfferedVersion != 0
                          ? FillArguments(UserText("k7::Link", "software version %1, not connected"),
                                          {std::to_string(rec->OfferedVersion)})
                          : UserText("k7::Link", "not connected yet");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// ------------------------------------------------------- mirror bookkeeping

void MessageRouter::RecomputeMirroring()
{
    // Counts the mirrored records. Every record that is not mirrored, open or not, is released to
    // the handlers on each call, so releases repeat. mirrorMatched_ is cleared only when nothing
    // is mirrored.
    int mirrored = 0;
    for (int i = 0; i < connections_.Count(); ++i) {
        if (connections_.ConnectionAt(i)->Mirrored)
            ++mirrored;
        else
            handlers_->ConnectionReleased(i);
    }
    mirroring_ = mirrored > 0;
    if (mirrored == 0) mirrorMatched_ = false;
}

// The payload is the host's session name at byte 8 with its terminator.
void MessageRouter::SendSessionName(int connection)
{
    const std::string name = host_.SessionName();
    NetMessage m = MakeMessage(TypeFile, static_cast<int>(name.size()) + 1);
    m.SetSub(SubSessionName);
    PutMessageText(m, 8, name);
    m.SetLink(static_cast<uint8_t>(connection));
    SendMessage(std::move(m));
}

void MessageRouter::SendMirrorList()
{
    std::vector<uint32_t> mirrored;
    for (int i = 0; i < connections_.Count(); ++i)
        if (connections_.ConnectionAt(i)->Mirrored) mirrored.push_back(connections_.ConnectionAt(i)->Address);
    // With two mirrored devices, the payload is 2 + 2 × 4, which gives 10 bytes.
    NetMessage m = MakeMessage(TypeLink, ListCountSize + 4 * static_cast<int>(mirrored.size()));
    m.SetSub(SubMirrorList);
    m.SetCode(version_);
    PutMessageU16(m, 8, static_cast<uint16_t>(mirrored.size()));
    for (size_t i = 0; i < mirrored.size(); ++i) PutMessageAddress(m, 10 + 4 * static_cast<int>(i), mirrored[i]);
    SendMessage(std::move(m));
}

// Sends the switch to one connection or to all of them. Turning it on marks only that record (when
// the index names one) and sends no list. Turning it off clears the named records, or all records
// for AllConnections, recomputes the mirroring, and sends the list again.
void MessageRouter::SetMirroring(int connection, bool on)
{
    NetMessage m = MakeMessage(TypeLink, SwitchPayload);
    m.SetSub(SubMirrorSwitch);
    PutMessageU16(m, 8, on ? 1 : 0);
    m.SetLink(static_cast<uint8_t>(connection));
    SendMessage(std::move(m));
    if (on) {
        if (NetConnection* rec = connections_.ConnectionAt(connection)) rec->Mirrored = true;
        return;
    }
    for (int i = 0; i < connections_.Count(); ++i)
        if (connection == AllConnections || i == connection) connections_.ConnectionAt(i)->Mirrored = false;
    RecomputeMirroring();
    SendMirrorList();
}

void MessageRouter::RequestMirror(int connection, int flag, std::span<const uint8_t> signature,
                                  const std::string& lowerPath, const std::string& sessionName)
{
    // The layout is the flag at byte 8, the signature from byte 9, then the path and the session
    // name, each with a terminator. A 16-byte signature puts the path at 25, and the path "a/b"
    // puts the session name at 29.
    NetMessage m = MakeMessage(TypeFile, 1 + static_cast<int>(signature.size()) + static_cast<int>(lowerPath.size()) +
                                             1 + static_cast<int>(sessionName.size()) + 1);
    m.SetSub(SubMirrorRequest);
    auto& b = m.Bytes();
    b[8] = static_cast<uint8_t>(flag);
    std::copy(signature.begin(), signature.end(), b.begin() + 9);
    const int pathAt = 9 + static_cast<int>(signature.size());
    PutMessageText(m, pathAt, lowerPath);
    PutMessageText(m, pathAt + static_cast<int>(lowerPath.size()) + 1, sessionName);
    m.SetLink(static_cast<uint8_t>(connection));
    SendMessage(std::move(m));
}

// A peer's switch. Turning it on marks the check as confirmed through mirrorMatched_. Turning it
// off recomputes the mirroring. Either way, the mirror list is sent again.
void MessageRouter::MirrorSwitch(int c, const NetMessage& m)
{
    if (m.PayloadLength() < SwitchPayload) return;
    const bool on = m.U16(8) != 0;
    connections_.ConnectionAt(c)->Mirrored = on;
    if (on)
        mirrorMatched_ = true;
    else
        RecomputeMirroring();
    SendMirrorList();
}

void MessageRouter::MirrorList(int c, const NetMessage& m)
{
    if (m.PayloadLength() < ListCountSize) return;
    NetConnection* sender = connections_.ConnectionAt(c);
    sender->MirrorList.clear();
    sender->InMirrorGroup = false;
    // The count is bounded by what the payload holds. A count of 5 in a 10-byte payload reads only
    // (10 - 2) / 4, which is 2 addresses.
    const int n = std::min<int>(m.U16(8), (m.PayloadLength() - ListCountSize) / 4);
    for (int i = 0; i < n; ++i) {
        const uint32_t address = m.Address(10 + 4 * i);
        for (int j = 0; j < connections_.Count(); ++j) {
            NetConnection* rec = connections_.ConnectionAt(j);
            if (rec->Open && rec->Address == address) rec->InMirrorGroup = true;
        }
        // The sender joins the group only when its list names at least one address. Other records
        // are only ever added to the group here, never taken out.
        sender->InMirrorGroup = true;
        sender->MirrorList.push_back(address);
    }
    host_.ConnectionsChanged();
}

void MessageRouter::SessionNameReceived(int c, const NetMessage& m)
{
    NetConnection* rec = connections_.ConnectionAt(c);
    // The name is cut to MaxSessionLength. The host hears of it as the mirrored session only when
    // this connection is mirrored.
    rec->Session = m.Text(8).substr(0, MaxSessionLength);
    if (rec->Mirrored) host_.MirroredSessionName(rec->Session);
    host_.ConnectionsChanged();
}

} // namespace k7
