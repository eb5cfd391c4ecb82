// Helpers of the tests that run the link over loopback sockets: waiting while
// the event loop runs, and a link endpoint with ports free on this machine, so
// that tests can run side by side.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QUdpSocket>
#include <functional>

#include "link/net/QtTransport.h"

namespace k7::test {

// Runs the event loop until `done` or `ms` have passed; returns `done`.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Loopback broadcast, quick presence, a TCP port free on 127.0.0.2 and a UDP
// port free on all addresses. The own address is left for each peer to set.
inline LinkEndpoint FreeLoopbackEndpoint()
{
    QTcpServer tcp;
    tcp.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    QUdpSocket udp;
    udp.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    LinkEndpoint e;
    e.TcpPort = tcp.serverPort();
    e.UdpPort = udp.localPort();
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
