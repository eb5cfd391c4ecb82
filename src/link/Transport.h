// What the link needs of the network: outgoing streams, closing accepted
// streams, and the presence datagram. The editor and the console simulator
// implement it with Qt sockets; tests implement it with fakes.
//
// Events go the other way, into MessageRouter: bytes that arrived on an accepted
// stream, a datagram, an outgoing stream that can take bytes again, errors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace k7 {

// An outgoing stream (opened by this side) or an accepted one (opened by a peer).
using SocketHandle = int;
constexpr SocketHandle NoSocket = -1;

// Socket error events, as reported in error texts.
enum SocketEvent {
    EventGeneral = 0,
    EventSend = 1,
    EventReceive = 2,
    EventConnect = 3,
    EventDisconnect = 4,
    EventAccept = 5,
    EventLookup = 6
};

class LinkTransport {
public:
    virtual ~LinkTransport() = default;
    // Starts an outgoing stream to the peer's link port at `address`, its local
    // end bound to the own address, non-blocking, with no delay. Never NoSocket.
    virtual SocketHandle Connect(uint32_t address) = 0;
    // Whether the outgoing stream is connected.
    virtual bool Active(SocketHandle socket) const = 0;
    // Hands bytes to the stream without waiting: returns how many it took now
    // (0 when it can take none, -1 when the stream failed). Bytes taken leave
    // in order unless the stream fails.
    virtual long Send(SocketHandle socket, std::span<const uint8_t> bytes) = 0;
    // Bytes taken by Send that have not left this program yet.
    virtual size_t Unsent(SocketHandle socket) const = 0;
    virtual void Close(SocketHandle socket) = 0;
    // Closes an accepted stream.
    virtual void CloseIncoming(SocketHandle stream) = 0;
    // Sends a datagram to the broadcast address on the presence port.
    virtual void Broadcast(std::span<const uint8_t> bytes) = 0;
};

} // namespace k7
