// The console link without sockets: routing of outgoing messages
// (`SendMessage`), framing of the accepted streams, `DispatchMessage`, the
// identity handshake and version check, `LinkStatus`, presence, the watchdog,
// the leave procedure at exit and the mirror bookkeeping every device
// exchanges (`MirrorSwitch`, `MirrorList`, the session name, `SubSessionName`).
//
// The show-data messages (transfer, mirroring, cue parameters, timecode) go to
// a LinkHandlers object; until one is plugged in they are ignored as unknown.
// Everything runs on one thread; the transport delivers its events by calling
// the event methods below.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "link/Connections.h"
#include "link/DiagnosticLog.h"
#include "link/Framing.h"
#include "link/NetMessage.h"
#include "link/Transport.h"

namespace k7 {

// What the link tells the program around it.
class LinkHost {
public:
    virtual ~LinkHost() = default;
    // `ShowUserMessage`: the message strip.
    virtual void ShowUserMessage(const std::string& text) = 0;
    // The Connections dialog, when visible, lists the connections again.
    virtual void ConnectionsChanged() {}
    // While `Closing`: everything was sent, the main window may close now.
    virtual void CloseMainWindow() {}
    // `SessionName` of the open show.
    virtual std::string SessionName() const { return {}; }
    // A mirrored device sent its session name: it becomes `SessionName`.
    virtual void MirroredSessionName(const std::string&) {}
};

// Receivers of the show-data messages and the link events that transfer,
// mirroring and timecode follow. Each is called only after the dispatcher
// checked that a console is connected; `connection` is the sender's index
// (also in the message's `link` byte). The message is valid during the call.
class LinkHandlers {
public:
    virtual ~LinkHandlers() = default;
    virtual void ConsoleFlag(int, const NetMessage&) {}                   // type 0 sub 6
    virtual void ChannelMove(int, const NetMessage&) {}                   // type 1 code 2260
    virtual void CueParameter(int, const NetMessage&) {}                  // type 2 code 253
    virtual void PresetChange(int, const NetMessage&, int /*library*/) {} // type 2 codes 3000..3006
    virtual void MIDIEntryChange(int, const NetMessage&) {}               // type 2 code 3400
    virtual void MIDIChannelName(int, const NetMessage&) {}               // type 2 code 3402
    virtual void FileMessage(int, const NetMessage&) {}                   // type 3 subs 1-4, 8, 9
    virtual void MirrorRequest(int, const NetMessage&) {}                 // type 3 sub 6
    virtual void MirrorAnswer(int, const NetMessage&) {}                  // type 3 sub 7
    virtual void LiveValue(int, const NetMessage&) {}                     // type 4
    virtual void ChannelAttribute(int, const NetMessage&) {}              // type 5
    virtual void CueChannelData(int, const NetMessage&) {}                // type 8
    virtual void LiveValueBlock(int, const NetMessage&) {}                // type 9
    virtual void TimecodeMessage(int, const NetMessage&) {}               // type 11
    // A `LinkStatus` arrived from the connection (before it is applied).
    virtual void LinkStatusReceived(int) {}
    // The connection ended for good: the peer left, one of its streams closed
    // or broke, or the watchdog or the queue limit dropped it. A running
    // transfer with it fails; `why` says what happened ("Desk left").
    virtual void ConnectionLost(int, const std::string& /*why*/) {}
    // The connection was closed, or stopped being mirrored.
    virtual void ConnectionReleased(int) {}
};

// One row of the Connections dialog.
struct ConnectionRow {
    int Index = 0;
    std::string Address;
    std::string Name;
    char Mirror = '@'; // '@' (code 64): not in a mirror group; 'A': in one
    std::string Session;
    // A device heard from that has not completed the handshake: not to be
    // picked, and why ("software version 392, not connected").
    bool Identified = true;
    std::string Why;
};

// What one device may hold of this one's link, so that a peer that opens
// connections without end cannot use up the descriptors saving needs, fill the
// connection table or lock out a console.
struct LinkLimits {
    // Accepted streams that have not said hello yet: in all and from one address.
    int UnidentifiedStreams = 32;
    int UnidentifiedStreamsPerAddress = 4;
    // Open records of devices that have not completed the handshake.
    int UnidentifiedRecords = 32;
    // How long a stream or a record may take to say hello (ms).
    int64_t HelloDeadline = 5000;
    // Accepted and outgoing streams together; the transport sets it well below
    // the descriptors the program may open.
    int Streams = 480;
};

class MessageRouter {
public:
    MessageRouter(LinkTransport& transport, LinkHost& host, uint32_t ownAddress);

    void SetHandlers(LinkHandlers* handlers) { handlers_ = handlers ? handlers : &noHandlers_; }
    const LinkLimits& Limits() const { return limits_; }
    void SetLimits(const LinkLimits& limits) { limits_ = limits; }
    // The link's clock in ms (a steady clock unless a test steps its own).
    void SetClock(std::function<int64_t()> clock) { now_ = std::move(clock); }
    DiagnosticLog& Log() { return log_; }
    tNetConnections& Connections() { return connections_; }
    const tNetConnections& Connections() const { return connections_; }

    // Link state.
    uint32_t OwnAddress() const { return ownAddress_; }
    bool LinkConnected() const { return linkConnected_; }
    bool VersionWarned() const { return versionWarned_; }
    bool Closing() const { return closing_; }
    bool Mirroring() const { return mirroring_; }
    bool MirrorMatched() const { return mirrorMatched_; }
    void SetMirrorMatched(bool on) { mirrorMatched_ = on; }
    // `Mirroring` on: the idle pass after a confirmed mirror check (LinkStack::FollowMirrorCheck).
    void SetMirroringOn() { mirroring_ = true; }
    void SetMirroringFlag(bool on) { mirroring_ = on; }
    // `SessionsDiffer`: the last mirror check failed (until a console confirms a load).
    bool SessionsDiffer() const { return sessionsDiffer_; }
    void SetSessionsDiffer(bool on) { sessionsDiffer_ = on; }
    // The `Identity` this side sends: device kind, name and protocol version
    // (the version other devices must speak, too).
    void SetDevice(uint8_t kind, std::string name, uint16_t version = ProtocolVersion);

    // `SendMessage`: routes the message (it belongs to the link from now on).
    void SendMessage(NetMessage m);
    // `DispatchMessage`: one complete received message from `sender`.
    void DispatchMessage(uint32_t sender, NetMessage& m);

    // Transport events.
    // A peer at `remote` opened a stream. False: it is refused (past a limit),
    // and the transport closes it at once.
    bool StreamAccepted(SocketHandle stream, uint32_t remote);
    // Bytes arrived on an accepted stream whose peer is `remote`.
    void StreamBytes(SocketHandle stream, uint32_t remote, std::span<const uint8_t> bytes);
    // An accepted stream from `remote` ended (end of stream or reset): the
    // peer dropped its record of this device, so its record here ends too.
    void StreamClosed(SocketHandle stream, uint32_t remote);
    // A whole UDP datagram from `source`. The address it names must be its
    // source, except between loopback addresses of this machine (see below).
    void DatagramReceived(std::span<const uint8_t> bytes, uint32_t source);
    // An outgoing stream can take bytes again (`FlushQueue`).
    void WriteReady(SocketHandle socket);
    // Error on an outgoing stream: "client error <error> <event>" in the
    // diagnostic log; the connection ends. `reason` says it in words
    // ("Connection refused"); a device that never answered is reported with it.
    void ClientError(SocketHandle socket, int error, int event, const std::string& reason = {});
    // Error on an accepted stream: "server client error <error> <event>" in the
    // diagnostic log; the connection ends.
    void ServerClientError(SocketHandle stream, int error, int event);

    // Discovery and connections.
    void BroadcastPresence();
    // `SendIdentity` (connection or 255, state).
    void SendIdentity(int connection, int state);
    // `CheckConnections`: the watchdog tick (every 2 s, not while closing).
    void CheckConnections();
    // Leaving at exit: when connected and not yet closing, sets `Closing`,
    // sends the leaving `Identity` to all and returns true (the window waits).
    bool Leave();
    // No open connection has a queued message (the timer's closing test).
    bool QueuesEmpty() const { return connections_.QueuedMessages() == 0; }
    // Nothing at all is left to send (queued, partly sent or in the stream).
    bool AllSent() const { return connections_.AllSent(); }
    std::vector<ConnectionRow> ListConnections() const;
    // Closes a connection; a record that stops being mirrored is released.
    void CloseConnection(int index);
    // How a connection ends for good.
    enum class Ending {
        Left,   // the peer said goodbye
        Closed, // a stream with it closed, broke or could not be framed
        Lost    // the watchdog or the queue limit dropped it
    };
    // Ends connection `c`: its outgoing stream and every stream accepted from
    // its address close, it leaves the mirror group, gives up the timecode and
    // fails any transfer with it; the user is told once and the diagnostic log
    // says why. The peer's next presence starts a new handshake.
    void EndConnection(int c, Ending how, const std::string& why);

    // Tells the user about an event of some connection on the message strip and
    // writes `logLine` to the diagnostic log, without a flood: the first event
    // of a `kind` in a watchdog period is told at once, the ones after it are
    // counted and told as one line at the next watchdog tick ("... (and 399
    // more like it)"), so hundreds of peers that fail at once give two lines.
    void ConnectionNotice(const std::string& kind, const std::string& text, const std::string& logLine = {});

    // Mirror bookkeeping shared by every device.
    void SendSessionName(int connection);
    void SendMirrorList();
    // `SetMirroring` (connection or 255, on).
    void SetMirroring(int connection, bool on);
    // `RequestMirror` (connection, flag) with the show's signature, path and name.
    void RequestMirror(int connection, int flag, std::span<const uint8_t> signature, const std::string& lowerPath,
                       const std::string& sessionName);
    // n = mirrored records; `Mirroring` = n > 0; none: `MirrorMatched` false.
    void RecomputeMirroring();

    // Accepted streams with a message in progress that do not complete within
    // this many watchdog ticks are closed.
    static constexpr int StreamStallLimit = NormalSilenceLimit;
    // Refused connections are noted in the diagnostic log at most once per
    // address in this time (ms), and on the message strip once in all.
    static constexpr int64_t RefusalNoteInterval = 60000;
    // Accepted streams the link holds (for tests and the flood checks).
    int StreamCount() const { return static_cast<int>(streams_.size()); }

private:
    // An accepted stream. Handling one of its messages may close it (its peer
    // leaves, the watchdog drops it) or feed it again (the event loop runs in
    // the handler): the record lives on until the read that frames it returns.
    struct IncomingStream {
        uint32_t Remote = 0;
        StreamFramer Framer;
        int StalledTicks = 0;
        // A message came on it from a device that answered the handshake.
        bool SaidHello = false;
        int64_t AcceptedAt = 0;
    };
    struct Refusals {
        int64_t NotedAt = 0;
        int Count = 0; // refused since the last note
    };
    void Presence(int c);
    void Identity(int c, const NetMessage& m);
    void LinkStatus(int c, const NetMessage& m);
    void MirrorSwitch(int c, const NetMessage& m);
    void MirrorList(int c, const NetMessage& m);
    void SessionNameReceived(int c, const NetMessage& m);
    void SendChecked(NetMessage m);
    void CloseIfDone();
    // Dispatches a received message; an exception from its handler ends there.
    void HandleMessage(uint32_t sender, NetMessage& m);
    // The stream leaves the table; a read of it under way stops.
    void ForgetStream(SocketHandle stream);
    // A stream that broke ends the connection of its peer.
    void DropStream(SocketHandle stream, const std::string& why);
    // Closes every stream accepted from `address`.
    void CloseStreamsFrom(uint32_t address);
    void CloseStream(SocketHandle stream);
    // Why a new stream or record would pass a limit now (null: it would not);
    // a text marked for translation.
    const char* StreamLimit(uint32_t remote) const;
    const char* RecordLimit() const;
    int SocketsInUse() const { return static_cast<int>(streams_.size()) + connections_.OpenConnectionCount(); }
    // Closes the streams and records that did not say hello within HelloDeadline.
    void ExpireHandshakes();
    // A refused or expired connection from `address`: `what` (%1 the address,
    // %2 `why`), both marked for translation, noted once per address in
    // RefusalNoteInterval.
    void NoteRefusal(uint32_t address, const char* what, const char* why = nullptr);
    void NoteRefusalCount(uint32_t address, const Refusals& r);
    void ForgetOldRefusals();

    // Tells what ConnectionNotice held back in the period that ends.
    void EndNoticePeriod();
    struct HeldNotices {
        std::string Text, LogLine; // the last held back
        int Count = 0;             // held back in this period
        bool Told = false;         // one was told in this period
    };

    LinkTransport& transport_;
    LinkHost& host_;
    std::map<std::string, HeldNotices> notices_;
    LinkHandlers noHandlers_;
    LinkHandlers* handlers_ = &noHandlers_;
    DiagnosticLog log_;
    tNetConnections connections_;
    std::unordered_map<SocketHandle, std::shared_ptr<IncomingStream>> streams_;
    std::unordered_map<uint32_t, Refusals> refusals_;
    std::optional<int64_t> stripNotedAt_;
    LinkLimits limits_;
    std::function<int64_t()> now_;

    uint32_t ownAddress_ = 0;
    uint8_t deviceKind_ = 4;
    std::string deviceName_ = "RevIdariv";
    uint16_t version_ = ProtocolVersion;
    bool linkConnected_ = false;
    bool versionWarned_ = false;
    bool closing_ = false;
    bool mirroring_ = false;
    bool mirrorMatched_ = false;
    bool sessionsDiffer_ = false;
};

} // namespace k7
