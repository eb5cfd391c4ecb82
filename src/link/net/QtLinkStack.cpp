/*
 * Builds the link stack on a Qt transport for the endpoint. Start opens the sockets and begins
 * presence only if they opened.
 */
#include "link/net/QtLinkStack.h"

namespace k7 {

QtLinkStack::QtLinkStack(const LinkEndpoint& endpoint, LinkStackHosts hosts)
    : LinkStack(std::make_unique<QtLinkTransport>(endpoint), endpoint.FindOwnAddress(), std::move(hosts))
{}

QString QtLinkStack::Start()
{
    const QString problem = Sockets().Start(Router());
    if (problem.isEmpty()) Sockets().StartPresence();
    return problem;
}

} // namespace k7
