/*
 * Keeps one record per remote address with two lookup maps, by address and by socket, plus a
 * one-entry cache that LookUp fills and FindConnection reads. OpenConnection finds, appends or
 * reuses a record and connects its stream, and CloseConnection tears the stream down but keeps the
 * record. SendOnConnection sends at once, or keeps the rest as the partial message or in the
 * byte-limited queue and marks the record blocked. FlushQueue, called when the stream can take
 * bytes again, sends the partial message first, then the queue, and clears Blocked once nothing is
 * left.
 */
#include "link/Connections.h"

#include <algorithm>
#include <cstdio>

namespace k7 {

int tNetConnections::LookUp(uint32_t address) const
{
    auto it = byAddress_.find(address);
    if (it == byAddress_.end()) return -1;
    // The cache is mutable so this const lookup can fill it; the next FindConnection for the same
    // address skips the hash map.
    lastAddress_ = address;
    lastIndex_ = it->second;
    return it->second;
}

int tNetConnections::FindSocket(SocketHandle socket) const
{
    auto it = bySocket_.find(socket);
    return it == bySocket_.end() ? -1 : it->second;
}

int tNetConnections::OpenConnection(uint32_t address)
{
    int index = FindConnection(address);
    // Reuse happens only when the address is unknown and the list already holds 255 records.
    if (index < 0 && Count() >= MaxConnections) {
        index = ClosedRecord();
        if (index < 0) return -1;
        // The index is free: its record was closed and released.
        NetConnection& old = records_[static_cast<size_t>(index)];
        // The cache is cleared too, since it may still map the departing address to this index.
        byAddress_.erase(old.Address);
        lastIndex_ = -1;
        // The reset also drops the previous device's Session and EverIdentified, so the reused
        // record starts as never identified.
        old = NetConnection{};
        old.Address = address;
        byAddress_[address] = index;
    } else if (index < 0) {
        // Records are only ever appended, so the new record's position equals the old count;
        // count_ tracks records_.size().
        index = Count();
        records_.emplace_back();
        ++count_;
        records_.back().Address = address;
        byAddress_[address] = index;
    }
    NetConnection& c = records_[static_cast<size_t>(index)];
    // An already open record is returned as it is, with its stream and queue kept.
    if (c.Open) return index;
    c.Open = true;
    c.Queue.clear();
    c.QueuedBytes = 0;
    c.MirrorList.clear();
    c.Socket = transport_.Connect(address);
    // This entry lets FindSocket map a stream event back to this index.
    bySocket_[c.Socket] = index;
    c.SilenceLimit = NormalSilenceLimit;
    c.Silence = 0;
    // The count rises only on a closed-to-open change, and CloseConnection lowers it only for an
    // open record, so the two stay in step.
    ++openCount_;
    return index;
}

int tNetConnections::ClosedRecord() const
{
    int closed = -1;
    for (int i = 0; i < Count(); ++i) {
        const NetConnection& c = records_[static_cast<size_t>(i)];
        if (c.Open) continue;
        // Example: if records 3 (identified) and 7 (never identified) are both closed, 7 is
        // returned; if only 3 is closed, 3 is returned.
        if (!c.EverIdentified) return i;
        if (closed < 0) closed = i;
    }
    return closed;
}

int tNetConnections::UnidentifiedCount() const
{
    return static_cast<int>(std::count_if(records_.begin(), records_.end(),
                                          [](const NetConnection& c) { return c.Open && c.Name.empty(); }));
}

void tNetConnections::CloseConnection(int index)
{
    NetConnection* c = ConnectionAt(index);
    // A closed or out-of-range index does nothing, so openCount_ is never lowered twice.
    if (!c || !c->Open) return;
    if (c->Socket != NoSocket) {
        bySocket_.erase(c->Socket);
        transport_.Close(c->Socket);
        c->Socket = NoSocket;
    }
    c->MirrorList.clear();
    c->Queue.clear();
    c->QueuedBytes = 0;
    c->Partial.reset();
    c->PartialSent = 0;
    c->Open = false;
    c->Mirrored = false;
    c->Blocked = false;
    c->Name.clear();
    c->OfferedName.clear();
    // Address, Session and EverIdentified stay, so the record can be reopened or picked by
    // ClosedRecord.
    c->OfferedVersion = 0;
    --openCount_;
}

long tNetConnections::SendBytes(NetConnection& c, const NetMessage& m, size_t offset, size_t most)
{
    const auto& b = m.Bytes();
    // Example: with a 40000-byte message, offset 32760 and most 32760, n is 7240. Callers keep
    // offset within the message.
    const size_t n = std::min(b.size() - offset, most);
    return transport_.Send(c.Socket, {b.data() + offset, n});
}

tNetConnections::SendResult tNetConnections::SendOnConnection(NetMessage m)
{
    NetConnection* c = ConnectionAt(m.Link());
    if (!c || !c->Open) return SendResult::NoConnection;
    // The checksum is set before logging and sending, so the log line shows the bytes as sent.
    m.SetChecksum();
    if (log_.Shown()) log_.Add(MessageLogLine('S', m));
    long count = 0;
    // While Blocked, earlier bytes are still waiting, so nothing is sent now; this message goes
    // behind them.
    if (!c->Blocked && c->Socket != NoSocket && transport_.Active(c->Socket))
        count = SendBytes(*c, m, 0, m.Bytes().size());
    if (count < 0) count = 0;
    // Blocked is set whenever anything stays behind, including when nothing was taken.
    c->Blocked = count < m.Length();
    if (count == m.Length()) return SendResult::Sent;
    // Example: if 60 of 100 bytes leave, the message becomes the partial with PartialSent 60 and
    // is not queued.
    if (count > 0) {
        // Only the first send of a free stream can leave a part behind.
        c->Partial = std::move(m);
        c->PartialSent = static_cast<int32_t>(count);
        return SendResult::Queued;
    }
    // Only queued bytes count against the limit, not the partial message. On overflow the message
    // is dropped and the queue is left unchanged.
    if (c->QueuedBytes + m.Bytes().size() > queueLimit_) return SendResult::Overflow;
    c->QueuedBytes += m.Bytes().size();
    c->Queue.push_back(std::move(m));
    return SendResult::Queued;
}

void tNetConnections::FlushQueue(int index)
{
    NetConnection* c = ConnectionAt(index);
    if (!c || !c->Open || c->Socket == NoSocket) return;
    // 1. The rest of the partly sent message.
    if (c->Partial) {
        // At most FlushChunk bytes of the partial message go per call, so a larger remainder takes
        // several flushes.
        const long n = SendBytes(*c, *c->Partial, static_cast<size_t>(c->PartialSent), FlushChunk);
        if (n > 0) c->PartialSent += static_cast<int32_t>(n);
        if (c->PartialSent >= c->Partial->Length()) {
            c->Partial.reset();
            c->PartialSent = 0;
        }
    }
    // 2. Then the queue, oldest first, while the stream takes whole messages.
    if (!c->Partial) {
        while (!c->Queue.empty()) {
            NetMessage m = std::move(c->Queue.front());
            c->Queue.pop_front();
            // The bytes stop counting as soon as the message leaves the queue, even if it then
            // becomes the partial message.
            c->QueuedBytes -= m.Bytes().size();
            const long n = SendBytes(*c, m, 0, m.Bytes().size());
            // A failure is only reported: the message is kept as the partial with 0 sent, and the
            // record stays open.
            if (n < 0) {
                std::fprintf(stderr, "connection %d: send failed\n", index);
                if (log_.Shown()) log_.Add("send failed on connection " + std::to_string(index));
            }
            if (n == m.Length()) continue;
            // Taken off the queue, it is now the partial message (also when none of it left).
            c->Partial = std::move(m);
            c->PartialSent = static_cast<int32_t>(std::max(n, 0L));
            break;
        }
    }
    // 3. Everything left: new messages may go straight out again.
    if (c->Queue.empty() && !c->Partial) c->Blocked = false;
}

size_t tNetConnections::QueuedMessages() const
{
    size_t n = 0;
    for (const NetConnection& c : records_)
        if (c.Open) n += c.Queue.size();
    return n;
}

bool tNetConnections::AllSent() const
{
    return std::all_of(records_.begin(), records_.end(), [this](const NetConnection& c) {
        // Closed records count as sent. Unsent covers bytes the transport accepted but has not yet
        // put out.
        return !c.Open || (c.Queue.empty() && !c.Partial && (c.Socket == NoSocket || transport_.Unsent(c.Socket) == 0));
    });
}

} // namespace k7
