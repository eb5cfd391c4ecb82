// `tNetConnections`: one record per remote IPv4 address heard from since
// start. Records are never removed, so a record's list index is the
// connection index everywhere in the link; a closed record is reopened when
// its address is heard again. Each open record owns its outgoing stream, the
// queue of messages that could not leave yet and the one message that left
// in part.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "link/DiagnosticLog.h"
#include "link/NetMessage.h"
#include "link/Transport.h"

namespace k7 {

struct NetConnection {
    uint32_t Address = 0;
    std::string Name;    // from `Identity`; empty until identified, cleared on close
    std::string Session; // the last session name (`SubSessionName`) from this device
    SocketHandle Socket = NoSocket;
    std::deque<NetMessage> Queue;
    size_t QueuedBytes = 0;
    std::optional<NetMessage> Partial;
    int32_t PartialSent = 0;
    uint8_t Silence = 0;
    uint8_t SilenceLimit = 5;
    bool Open = false;
    bool Mirrored = false;
    bool Blocked = false;
    bool InMirrorGroup = false;
    std::vector<uint32_t> MirrorList;
    // A device that speaks another protocol version: its name and version,
    // for the Connections dialog (it stays unidentified).
    std::string OfferedName;
    uint16_t OfferedVersion = 0;
    // When the record was last opened (link clock, ms): an unidentified record
    // that does not complete the handshake in time is closed again.
    int64_t OpenedAt = 0;
    // The device completed a handshake at least once.
    bool EverIdentified = false;
};

// Watchdog limits, in watchdog ticks.
constexpr uint8_t NormalSilenceLimit = 5;
constexpr uint8_t BusySilenceLimit = 100;
constexpr size_t MaxNameLength = 30;
constexpr size_t MaxSessionLength = 80;
// Connection indexes are 0 .. 254 (255 stands for all connections).
constexpr int MaxConnections = 255;
// A connection whose unsent messages pass this many bytes is closed.
constexpr size_t DefaultQueueLimit = size_t{64} << 20;
// FlushQueue sends at most this much of a partly sent message at once.
constexpr int FlushChunk = 32760;

class tNetConnections {
public:
    tNetConnections(LinkTransport& transport, DiagnosticLog& log) : transport_(transport), log_(log) {}

    int Count() const { return count_; }
    int OpenConnectionCount() const { return openCount_; }
    NetConnection* ConnectionAt(int index)
    {
        return index >= 0 && index < Count() ? &records_[static_cast<size_t>(index)] : nullptr;
    }
    const NetConnection* ConnectionAt(int index) const
    {
        return index >= 0 && index < Count() ? &records_[static_cast<size_t>(index)] : nullptr;
    }
    int FindConnection(uint32_t address) const
    {
        // A stream brings many messages from one sender in a row.
        if (address == lastAddress_ && lastIndex_ >= 0) return lastIndex_;
        return LookUp(address);
    }
    // Index of the record with this outgoing stream, or -1.
    int FindSocket(SocketHandle socket) const;

    // Finds or appends the record and opens it when it is closed. A new
    // address in a full list (255 records) takes over a closed record, one of
    // a device that never completed a handshake first; returns -1 when every
    // record is open.
    int OpenConnection(uint32_t address);
    // Open records whose device has not identified itself.
    int UnidentifiedCount() const;
    // Closes an open record: its stream, queue, partial message and mirror
    // list go; open, mirrored, blocked and the name are cleared.
    void CloseConnection(int index);

    enum class SendResult {
        Sent,
        Queued,
        Overflow,
        NoConnection
    };
    // `SendOnConnection`: the message's `link` names the connection. Sets the
    // checksum, logs it, sends what the stream takes now and keeps the rest
    // (partial or queued). Overflow: the queue passed its limit; the message was
    // dropped and the caller closes the connection.
    SendResult SendOnConnection(NetMessage m);
    // `FlushQueue`: the record's stream can take bytes again.
    void FlushQueue(int index);

    // Messages waiting in the queues of open records.
    size_t QueuedMessages() const;
    // No open record holds a queued or partly sent message, or bytes the
    // stream took but has not sent.
    bool AllSent() const;

    void SetQueueLimit(size_t bytes) { queueLimit_ = bytes; }

private:
    int LookUp(uint32_t address) const;
    // A closed record to reuse: one of a device never identified first; -1: none.
    int ClosedRecord() const;
    // Sends what the stream takes of `m` from `offset` (at most `most` bytes).
    long SendBytes(NetConnection& c, const NetMessage& m, size_t offset, size_t most);

    LinkTransport& transport_;
    DiagnosticLog& log_;
    std::deque<NetConnection> records_;
    int count_ = 0; // records_.size(), read with every message
    std::unordered_map<uint32_t, int> byAddress_;
    // The address found last and its record (-1: none).
    mutable uint32_t lastAddress_ = 0;
    mutable int lastIndex_ = -1;
    std::unordered_map<SocketHandle, int> bySocket_;
    int openCount_ = 0;
    size_t queueLimit_ = DefaultQueueLimit;
};

} // namespace k7
