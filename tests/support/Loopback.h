// Helpers of the tests that run the link over loopback sockets: waiting while
// the event loop runs, and a link endpoint with ports free on this machine, so
// that tests can run side by side.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUdpSocket>
#include <algorithm>
#include <functional>

#include "link/net/QtTransport.h"

namespace k7::test {

// Runs the event loop until `done` or `ms` have passed; returns `done`. The
// default bound is generous: on a loaded machine peers take their time, and a
// wait that is met returns at once.
inline bool WaitFor(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A port the system never gives a socket bound to port 0 (the outgoing
// streams of every peer on this machine are such sockets): one below the
// range it picks those from, free for TCP and UDP on all addresses. Each call
// in a process takes the next one from a random start, so that tests running
// side by side, and a test after the one before it, do not meet on a port.
inline int FreeFixedPort()
{
    int low = 32768, high = 60999;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const QStringList bounds = QString::fromLatin1(range.readAll()).simplified().split(u' ');
        low = bounds.value(0).toInt();
        high = bounds.value(1).toInt();
    }
    // The wider of the stretches below and above that range (past the ports of common services).
    const int below = std::max(0, low - 10000), above = std::max(0, 65535 - high);
    const int first = below >= above ? 10000 : high + 1, count = std::max({below, above, 1});
    static int next = static_cast<int>(QRandomGenerator::global()->bounded(count));
    for (int tries = 0; tries < count; ++tries) {
        const auto port = static_cast<quint16>(first + next++ % count);
        QTcpServer tcp;
        QUdpSocket udp;
        if (tcp.listen(QHostAddress(QHostAddress::AnyIPv4), port) &&
            udp.bind(QHostAddress(QHostAddress::AnyIPv4), port, QAbstractSocket::DontShareAddress))
            return port;
    }
    return 0;
}

// Loopback broadcast, quick presence, and a TCP and UDP port that no other
// socket on this machine holds or is given. The own address is left for each
// peer to set.
inline LinkEndpoint FreeLoopbackEndpoint()
{
    LinkEndpoint e;
    e.TcpPort = e.UdpPort = FreeFixedPort();
    e.Broadcast = QStringLiteral("127.255.255.255");
    e.PresenceInterval = 100;
    return e;
}

// The same with ports from `first` .. `last` (a range a group of tests keeps
// to itself), free on `address` for TCP and on all addresses for UDP.
inline LinkEndpoint LoopbackEndpointIn(const QString& address, int first, int last)
{
    LinkEndpoint e = FreeLoopbackEndpoint();
    for (int port = first; port <= last; ++port) {
        QTcpServer tcp;
        QUdpSocket udp;
        if (!tcp.listen(QHostAddress(address), static_cast<quint16>(port)) ||
            !udp.bind(QHostAddress(QHostAddress::AnyIPv4), static_cast<quint16>(port)))
            continue;
        e.TcpPort = port;
        e.UdpPort = port;
        break;
    }
    return e;
}

} // namespace k7::test
