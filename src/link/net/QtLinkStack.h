// The link stack on Qt sockets: the editor, k7console and the loopback tests
// each run one, listening and broadcasting where the endpoint says.
#pragma once
#include <QString>

#include "link/LinkStack.h"
#include "link/net/QtTransport.h"

namespace k7 {

class QtLinkStack : public LinkStack {
public:
    QtLinkStack(const LinkEndpoint& endpoint, LinkStackHosts hosts);

    QtLinkTransport& Sockets() { return static_cast<QtLinkTransport&>(Transport()); }
    // Opens the sockets and starts the presence broadcast. Returns an empty
    // text, or what went wrong in the user's words.
    QString Start();
};

} // namespace k7
