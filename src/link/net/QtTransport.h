// The link's sockets on Qt Network: the TCP server on the own address, the UDP
// endpoint (bound to the presence port on all addresses, shared, so that every
// device on one machine hears a loopback broadcast), and the outgoing streams,
// each bound to the own address so that the peer knows who it is.
//
// Qt queues whatever is written to a socket; so that the link's own queues and
// `blocked` state see back-pressure, each stream takes at most
// StreamBufferLimit unsent bytes and reports write-ready as it drains.
#pragma once
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <unordered_map>
#include <vector>

#include "link/MessageRouting.h"
#include "link/Transport.h"

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace k7 {

// Where the link listens and broadcasts.
struct LinkEndpoint {
    QString Address; // own IPv4; empty: all addresses
    QString Broadcast = QStringLiteral("255.255.255.255");
    int TcpPort = 2026;
    int UdpPort = 2027;
    int PresenceInterval = 2000; // ms

    // K7_LINK_ADDRESS, K7_LINK_BROADCAST, K7_LINK_TCP_PORT and K7_LINK_UDP_PORT
    // override the values given.
    void ApplyEnvironment();
    // `FindOwnAddress`: the configured address, else the first IPv4 address of
    // the host name; 0 when there is none.
    uint32_t FindOwnAddress() const;
};

// The link may hold at most this many streams (accepted and outgoing), and
// never more than half of the descriptors this program may open beyond
// ReservedDescriptors: the rest stays free for saving, autosave and the windows.
constexpr int MaxLinkStreams = 600;
constexpr int ReservedDescriptors = 64;
int LinkStreamCap();

class QtLinkTransport : public QObject, public LinkTransport {
    Q_OBJECT
public:
    static constexpr qint64 StreamBufferLimit = 256 * 1024;
    // Bytes of one accepted stream handed to the link in one go; the rest
    // follows from the event loop, so that the window stays responsive.
    static constexpr qint64 ReadBudget = 256 * 1024;
    // How long a closed outgoing stream waits for the peer's goodbye before it
    // is reported as an error (ms).
    static constexpr int LeaveGrace = 500;
    // How long a closed outgoing stream may take to hand over its last bytes (ms).
    static constexpr int CloseGrace = 2000;
    // How soon a server that could not accept listens again (ms).
    static constexpr int AcceptRetry = 200;

    explicit QtLinkTransport(LinkEndpoint endpoint, QObject* parent = nullptr);
    ~QtLinkTransport() override;

    // The own address of the endpoint (LinkEndpoint::FindOwnAddress).
    uint32_t FindOwnAddress() const;
    // Opens the TCP server and the UDP endpoint and starts delivering events to
    // `link`. Returns an empty text, or what went wrong in the user's words.
    QString Start(MessageRouter& link);
    bool Listening() const;
    // Presence every PresenceInterval ms (the first one now), unless the own
    // address is 0 or 127.0.0.1.
    void StartPresence();
    void StopPresence() { presence_.stop(); }
    // A deaf transport drops every byte and datagram that arrives (a device
    // that hangs without closing its sockets).
    void SetDeaf(bool deaf) { deaf_ = deaf; }
    const LinkEndpoint& Endpoint() const { return endpoint_; }

    // LinkTransport
    SocketHandle Connect(uint32_t address) override;
    bool Active(SocketHandle socket) const override;
    long Send(SocketHandle socket, std::span<const uint8_t> bytes) override;
    size_t Unsent(SocketHandle socket) const override;
    void Close(SocketHandle socket) override;
    void CloseIncoming(SocketHandle stream) override;
    void Broadcast(std::span<const uint8_t> bytes) override;

    // Whether an event of a socket is being handed to the link now (the link
    // and what it calls are on the stack).
    bool Delivering() const { return delivering_ > 0; }

    // Sockets still open, for tests.
    int OutgoingCount() const { return static_cast<int>(outgoing_.size()); }
    int IncomingCount() const { return static_cast<int>(incoming_.size()); }

private:
    // Counts one hand-over of a socket event to the link while it lives; the
    // sockets closed meanwhile are deleted once the last one has returned.
    class Delivery {
    public:
        explicit Delivery(QtLinkTransport& transport);
        ~Delivery();
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;

    private:
        QtLinkTransport& transport_;
    };
    // A closed socket goes, but never while one of its own events may still be
    // on the stack: Qt reads on in it when the handler returns.
    void Retire(const QPointer<QTcpSocket>& socket);
    void Accept();
    void ReadStream(SocketHandle stream);
    void ReadDatagrams();

    LinkEndpoint endpoint_;
    QHostAddress own_;
    QHostAddress broadcast_;
    MessageRouter* link_ = nullptr;
    QTcpServer* server_ = nullptr;
    QUdpSocket* udp_ = nullptr;
    QTimer presence_;
    SocketHandle next_ = 1;
    bool deaf_ = false;
    int delivering_ = 0;
    std::vector<QPointer<QTcpSocket>> retired_;
    // The buffer of reads from accepted streams, and whether one is under way.
    static constexpr size_t ReadChunk = 64 * 1024;
    std::vector<uint8_t> readBuffer_;
    bool reading_ = false;
    std::unordered_map<SocketHandle, QPointer<QTcpSocket>> outgoing_;
    std::unordered_map<SocketHandle, QPointer<QTcpSocket>> incoming_;
};

} // namespace k7
