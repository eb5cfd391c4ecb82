/*
 * Puts the link transport on Qt sockets: a TCP server for accepted streams, a shared UDP socket
 * for presence, and a map of handles to outgoing and accepted TCP sockets. Every socket signal is
 * handed to the MessageRouter given to Start inside a Delivery guard. Sockets closed while a
 * delivery is on the stack are queued in `retired_` and are deleted only when the outermost
 * delivery ends. Outgoing and accepted streams draw their handles from one counter, `next_`, so a
 * handle never names a stream in both maps. Reads of accepted streams are capped per event-loop
 * turn, and sends are capped at StreamBufferLimit unsent bytes to pass back-pressure to the link.
 */
#include "link/net/QtTransport.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <algorithm>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace k7 {

namespace {

int PortFrom(const QString& text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Text that is not a number, or that falls outside 1..65535, keeps the default. For example,
    // "70000" or "abc" returns `def`.
    return ok && v > 0 && v < 65536 ? v : def;
}

// Which kind of socket operation an error belongs to.
int ErrorEvent(QAbstractSocket::SocketError error, QAbstractSocket::SocketState state)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    // Refused or network errors on a stream that is already connected count as send failures;
    // before that they count as connect failures.
    case QAbstractSocket::NetworkError: return state == QAbstractSocket::ConnectedState ? EventSend : EventConnect;
    case QAbstractSocket::HostNotFoundError: return EventLookup;
    case QAbstractSocket::RemoteHostClosedError: return EventDisconnect;
    case QAbstractSocket::SocketTimeoutError: return EventConnect;
    default: return EventGeneral;
    }
}

} // namespace

int LinkStreamCap()
{
    rlimit limit{};
    // When the limit cannot be read, or is unlimited, the fixed maximum applies.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return MaxLinkStreams;
    const auto descriptors = static_cast<long long>(limit.rlim_cur);
    // For example, a soft limit of 1024 gives (1024 - 64) / 2 = 480 streams. A limit of 64 gives
    // 0, which is raised to 8, and 4096 gives 2016, which is cut to MaxLinkStreams.
    return static_cast<int>(std::clamp<long long>((descriptors - ReservedDescriptors) / 2, 8, MaxLinkStreams));
}

void LinkEndpoint::ApplyEnvironment()
{
    if (qEnvironmentVariableIsSet("K7_LINK_ADDRESS")) Address = qEnvironmentVariable("K7_LINK_ADDRESS").trimmed();
    if (qEnvironmentVariableIsSet("K7_LINK_BROADCAST")) Broadcast = qEnvironmentVariable("K7_LINK_BROADCAST").trimmed();
    // An unparsable port in the environment keeps the value the endpoint already had.
    if (qEnvironmentVariableIsSet("K7_LINK_TCP_PORT"))
        TcpPort = PortFrom(qEnvironmentVariable("K7_LINK_TCP_PORT"), TcpPort);
    if (qEnvironmentVariableIsSet("K7_LINK_UDP_PORT"))
        UdpPort = PortFrom(qEnvironmentVariable("K7_LINK_UDP_PORT"), UdpPort);
}

QtLinkTransport::QtLinkTransport(LinkEndpoint endpoint, QObject* parent)
    : QObject(parent), endpoint_(std::move(endpoint))
{
    // With no configured address `own_` stays null, and the server listens on all IPv4 addresses
    // instead.
    if (!endpoint_.Address.isEmpty()) own_.setAddress(endpoint_.Address);
    broadcast_.setAddress(endpoint_.Broadcast);
    presence_.setInterval(endpoint_.PresenceInterval);
    connect(&presence_, &QTimer::timeout, this, [this] {
        // The timer's broadcast is counted as a delivery too, so sockets closed from within it are
        // only retired.
        const Delivery delivery(*this);
        if (link_) link_->BroadcastPresence();
    });
}

QtLinkTransport::Delivery::Delivery(QtLinkTransport& transport) : transport_(transport) { ++transport_.delivering_; }

QtLinkTransport::Delivery::~Delivery()
{
    // Only the outermost delivery deletes the retired sockets; the list is swapped out empty
    // before the loop, so the next deliveries start a fresh one.
    if (--transport_.delivering_ > 0) return;
    for (const QPointer<QTcpSocket>& s : std::exchange(transport_.retired_, {}))
        if (s) s->deleteLater();
}

void QtLinkTransport::Retire(const QPointer<QTcpSocket>& socket)
{
    if (!socket) return;
    // While a delivery is under way the socket's own event may still be on the stack, so deletion
    // waits for Delivery's destructor.
    if (delivering_ > 0)
        retired_.push_back(socket);
    else
        socket->deleteLater();
}

QtLinkTransport::~QtLinkTransport()
{
    // The link is forgotten and each socket's signals are cut from this transport, so that no
    // handler runs against a transport being destroyed.
    link_ = nullptr;
    for (auto& [h, s] : outgoing_)
        if (s) s->disconnect(this);
    for (auto& [h, s] : incoming_)
        if (s) s->disconnect(this);
}

uint32_t LinkEndpoint::FindOwnAddress() const
{
    if (!Address.isEmpty()) {
        const QHostAddress own(Address);
        return own.protocol() == QAbstractSocket::IPv4Protocol ? own.toIPv4Address() : 0;
    }
    // A lookup of the local host name, cut to 127 characters. The first IPv4 address found is
    // used, and 0 is returned if there is none.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName().left(127));
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) return a.toIPv4Address();
    return 0;
}

uint32_t QtLinkTransport::FindOwnAddress() const { return endpoint_.FindOwnAddress(); }

QString QtLinkTransport::Start(MessageRouter& link)
{
    link_ = &link;
    // The stream limit is set from the descriptor cap before any check, so it is in place even
    // when Start fails.
    LinkLimits limits = link.Limits();
    limits.Streams = LinkStreamCap();
    link.SetLimits(limits);
    // Both addresses are checked before any socket is opened, so a bad configuration leaves
    // nothing listening.
    if (!endpoint_.Address.isEmpty() && own_.protocol() != QAbstractSocket::IPv4Protocol)
        return tr("the link address %1 is not an IPv4 address").arg(endpoint_.Address);
    if (broadcast_.protocol() != QAbstractSocket::IPv4Protocol)
        return tr("the broadcast address %1 is not an IPv4 address").arg(endpoint_.Broadcast);

    server_ = new QTcpServer(this);
    connect(server_, &QTcpServer::newConnection, this, &QtLinkTransport::Accept);
    // A server that could not accept (no descriptors left) stops; it listens
    // again a moment later, so that a console can still connect afterwards.
    connect(server_, &QTcpServer::acceptError, this, [this] {
        QTimer::singleShot(AcceptRetry, this, [this] {
            if (server_) server_->resumeAccepting();
        });
    });
    const QHostAddress listenOn = endpoint_.Address.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : own_;
    if (!server_->listen(listenOn, static_cast<quint16>(endpoint_.TcpPort))) {
        const QString why = server_->serverError() == QAbstractSocket::AddressInUseError
                                ? tr("port %1 is in use by another program").arg(endpoint_.TcpPort)
                                : server_->errorString();
        delete server_;
        server_ = nullptr;
        return tr("cannot listen on %1: %2").arg(listenOn.toString(), why);
    }

    udp_ = new QUdpSocket(this);
    if (!udp_->bind(QHostAddress(QHostAddress::AnyIPv4), static_cast<quint16>(endpoint_.UdpPort),
                    QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        const QString why = udp_->errorString();
        delete udp_;
        udp_ = nullptr;
        // If the presence port cannot be opened, the already listening server is closed too, so
        // Start either opens both or leaves nothing listening.
        server_->close();
        return tr("cannot open the presence port %1: %2").arg(endpoint_.UdpPort).arg(why);
    }
    connect(udp_, &QUdpSocket::readyRead, this, &QtLinkTransport::ReadDatagrams);
    return {};
}

bool QtLinkTransport::Listening() const { return server_ && server_->isListening(); }

void QtLinkTransport::StartPresence()
{
    const uint32_t own = link_ ? link_->OwnAddress() : 0;
    // Presence needs a real own address and an open UDP socket; otherwise nothing is sent and the
    // timer is not started.
    if (own == 0 || own == 0x7F000001 || !udp_) return;
    if (link_) link_->BroadcastPresence();
    presence_.start();
}

SocketHandle QtLinkTransport::Connect(uint32_t address)
{
    // Handles start at 1 and only grow, so the returned handle is never NoSocket.
    const SocketHandle h = next_++;
    auto* s = new QTcpSocket(this);
    outgoing_[h] = s;
    connect(s, &QTcpSocket::connected, this, [this, h] {
        const Delivery delivery(*this);
        if (link_) link_->WriteReady(h);
    });
    connect(s, &QTcpSocket::bytesWritten, this, [this, h, s] {
        const Delivery delivery(*this);
        // Write-ready is reported only once the unsent bytes have dropped below StreamBufferLimit,
        // which is when Send can take bytes again.
        if (link_ && s->bytesToWrite() < StreamBufferLimit) link_->WriteReady(h);
    });
    connect(s, &QTcpSocket::errorOccurred, this, [this, h, s](QAbstractSocket::SocketError error) {
        const Delivery delivery(*this);
        const int code = static_cast<int>(error);
        if (error != QAbstractSocket::RemoteHostClosedError) {
            if (link_) link_->ClientError(h, code, ErrorEvent(error, s->state()), s->errorString().toStdString());
            return;
        }
        // A device that leaves closes its end right after its goodbye, which
        // comes on the other stream: only a close without one is an error.
        QTimer::singleShot(LeaveGrace, this, [this, h, code] {
            const Delivery delivery(*this);
            // Reported only if the link has not closed the stream during the grace time, since
            // Close removes it from `outgoing_`.
            if (link_ && outgoing_.count(h)) link_->ClientError(h, code, EventDisconnect);
        });
    });
    // Binding the local end to the own address before connecting lets the peer recognise the
    // device by its source address.
    if (!endpoint_.Address.isEmpty()) s->bind(own_, 0);
    s->connectToHost(QHostAddress(address), static_cast<quint16>(endpoint_.TcpPort));
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return h;
}

bool QtLinkTransport::Active(SocketHandle socket) const
{
    auto it = outgoing_.find(socket);
    return it != outgoing_.end() && it->second && it->second->state() == QAbstractSocket::ConnectedState;
}

long QtLinkTransport::Send(SocketHandle socket, std::span<const uint8_t> bytes)
{
    auto it = outgoing_.find(socket);
    // An unknown handle, or a socket that is already gone, counts as a failed stream.
    if (it == outgoing_.end() || !it->second) return -1;
    QTcpSocket* s = it->second;
    if (s->state() != QAbstractSocket::ConnectedState) return 0;
    const qint64 room = StreamBufferLimit - s->bytesToWrite();
    if (room <= 0) return 0;
    // For example, with 256000 bytes unsent the room is 262144 - 256000 = 6144 bytes, so a
    // 10000-byte send takes 6144 bytes and the link keeps the rest.
    const qint64 n = std::min<qint64>(room, static_cast<qint64>(bytes.size()));
    const qint64 written = s->write(reinterpret_cast<const char*>(bytes.data()), n);
    // A failed write returns -1, which passes through as a failed stream.
    s->flush();
    return static_cast<long>(written);
}

size_t QtLinkTransport::Unsent(SocketHandle socket) const
{
    auto it = outgoing_.find(socket);
    return it != outgoing_.end() && it->second ? static_cast<size_t>(it->second->bytesToWrite()) : 0;
}

void QtLinkTransport::Close(SocketHandle socket)
{
    auto it = outgoing_.find(socket);
    if (it == outgoing_.end()) return;
    QPointer<QTcpSocket> s = it->second;
    // The handle is removed first, so the LeaveGrace check and any later lookup see the stream as
    // closed.
    outgoing_.erase(it);
    if (!s) return;
    s->disconnect(this);
    // One that never connected goes now (a connect in progress would keep it).
    if (s->state() != QAbstractSocket::ConnectedState) {
        s->abort();
        Retire(s);
        return;
    }
    // What was taken still leaves; the socket goes once it is closed, or after
    // CloseGrace when the peer does not take it.
    connect(s, &QTcpSocket::disconnected, this, [this, s] { Retire(s); });
    s->disconnectFromHost();
    // If the socket is already unconnected here, its handler has already run or will never be
    // needed, so the connection is dropped and the socket retired directly.
    if (s && s->state() == QAbstractSocket::UnconnectedState) {
        s->disconnect(this);
        Retire(s);
        return;
    }
    // The socket is the timer's context, so the timer is dropped if the socket is deleted first;
    // the null check covers the QPointer as well.
    QTimer::singleShot(CloseGrace, s, [this, s] {
        if (!s) return;
        s->disconnect(this);
        s->abort();
        Retire(s);
    });
}

void QtLinkTransport::Accept()
{
    // All pending connections are taken in one go. A rejected stream still uses up a handle.
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        const SocketHandle h = next_++;
        // A peer that is not IPv4 gives 0 here.
        const uint32_t remote = s->peerAddress().toIPv4Address();
        // Past a limit the stream is closed at once and its descriptor freed.
        if (!link_ || !link_->StreamAccepted(h, remote)) {
            s->abort();
            s->deleteLater();
            continue;
        }
        incoming_[h] = s;
        connect(s, &QTcpSocket::readyRead, this, [this, h] { ReadStream(h); });
        connect(s, &QTcpSocket::disconnected, this, [this, h, remote] {
            const Delivery delivery(*this);
            if (!incoming_.count(h)) return;
            // Bytes that came with the close are still read (the link may close the stream meanwhile).
            ReadStream(h);
            // The lookup is repeated because the link may have closed the stream while ReadStream
            // handed it bytes.
            auto it = incoming_.find(h);
            if (it == incoming_.end()) return;
            const QPointer<QTcpSocket> closed = it->second;
            incoming_.erase(it);
            if (closed) closed->disconnect(this);
            // The link hears of the close before the socket is retired.
            if (link_) link_->StreamClosed(h, remote);
            Retire(closed);
        });
        connect(s, &QTcpSocket::errorOccurred, this, [this, h](QAbstractSocket::SocketError error) {
            const Delivery delivery(*this);
            // A peer that closes its stream is leaving, not failing.
            if (error == QAbstractSocket::RemoteHostClosedError || !link_) return;
            link_->ServerClientError(h, static_cast<int>(error), EventReceive);
        });
    }
}

void QtLinkTransport::ReadStream(SocketHandle stream)
{
    auto it = incoming_.find(stream);
    if (it == incoming_.end() || !it->second || !link_) return;
    const Delivery delivery(*this);
    QPointer<QTcpSocket> s = it->second;
    const uint32_t remote = s->peerAddress().toIPv4Address();
    // For example, with 600 KiB waiting, this call makes four 64 KiB reads up to the 256 KiB
    // budget, then queues another call for the rest.
    qint64 budget = ReadBudget;
    // One buffer serves every read; a read from inside a handler (the event
    // loop ran in it) takes one of its own, because the framer is still
    // working on the bytes of the read around it.
    std::vector<uint8_t> own;
    const bool nested = std::exchange(reading_, true);
    struct ReadEnds {
        bool& Reading;
        bool Nested;
        ~ReadEnds() { Reading = Nested; }
    } ends{reading_, nested};
    std::vector<uint8_t>& chunk = nested ? own : readBuffer_;
    if (chunk.empty()) chunk.resize(ReadChunk);
    // The stream is checked on every pass because the link may close it from within StreamBytes.
    while (s && budget > 0 && s->bytesAvailable() > 0 && incoming_.count(stream)) {
        const qint64 n =
            s->read(reinterpret_cast<char*>(chunk.data()), std::min<qint64>(static_cast<qint64>(chunk.size()), budget));
        if (n <= 0) break;
        budget -= n;
        // A deaf transport still reads, so the socket is drained, but it passes nothing on.
        if (deaf_) continue;
        link_->StreamBytes(stream, remote, {chunk.data(), static_cast<size_t>(n)});
    }
    // The rest after other events have had their turn.
    if (s && s->bytesAvailable() > 0 && incoming_.count(stream))
        QMetaObject::invokeMethod(
            this, [this, stream] { ReadStream(stream); }, Qt::QueuedConnection);
}

void QtLinkTransport::CloseIncoming(SocketHandle stream)
{
    auto it = incoming_.find(stream);
    if (it == incoming_.end()) return;
    QPointer<QTcpSocket> s = it->second;
    incoming_.erase(it);
    if (!s) return;
    // The socket's signals are cut before the abort, so the link gets no StreamClosed for a stream
    // it closed itself; the abort drops any bytes still unread.
    s->disconnect(this);
    s->abort();
    Retire(s);
}

void QtLinkTransport::ReadDatagrams()
{
    const Delivery delivery(*this);
    // Every pending datagram is received, even when it is dropped, so that none stay queued. Only
    // datagrams from IPv4 senders reach the link, and none do while deaf.
    while (udp_ && udp_->hasPendingDatagrams()) {
        const QNetworkDatagram d = udp_->receiveDatagram();
        const QByteArray data = d.data();
        const QHostAddress from = d.senderAddress();
        if (link_ && !deaf_ && from.protocol() == QAbstractSocket::IPv4Protocol)
            link_->DatagramReceived(
                {reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())},
                from.toIPv4Address());
    }
}

void QtLinkTransport::Broadcast(std::span<const uint8_t> bytes)
{
    // Before Start has opened the UDP socket, nothing is sent.
    if (!udp_) return;
    udp_->writeDatagram(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()), broadcast_,
                        static_cast<quint16>(endpoint_.UdpPort));
}

} // namespace k7
