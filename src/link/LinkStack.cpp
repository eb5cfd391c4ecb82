/*
 * Builds the link's objects over one transport: a message router, a session transfer when a file
 * host is given, a show sender, and a mirroring receiver when a mirror host is given. It also
 * chooses which of these receives the router's messages. GoOnline asks one connection for
 * mirroring, then switches mirroring on for the other open members of that connection's mirror
 * group.
 */
#include "link/LinkStack.h"

#include <chrono>

#include "show/Show.h"

namespace k7 {

namespace {

// Milliseconds since the stack was built, from 1 (0 is no deadline).
SessionTransfer::Clock SteadyClock()
{
    using namespace std::chrono;
    const steady_clock::time_point start = steady_clock::now();
    // The +1 keeps every reading above 0, which means no deadline.
    return [start] { return duration_cast<milliseconds>(steady_clock::now() - start).count() + 1; };
}

} // namespace

LinkStack::LinkStack(std::unique_ptr<LinkTransport> transport, uint32_t ownAddress, LinkStackHosts hosts)
    : transport_(std::move(transport)), router_(std::make_unique<MessageRouter>(*transport_, hosts.Host, ownAddress))
{
    if (hosts.Files)
        transfer_ = std::make_unique<SessionTransfer>(*router_, *hosts.Files,
                                                      hosts.Clock ? std::move(hosts.Clock) : SteadyClock());
    std::function<const Show*()> show = hosts.OpenShow;
    // Without an OpenShow host, the sender always sees no show.
    if (!show) show = [] { return nullptr; };
    sender_ = std::make_unique<ShowSender>(*router_, std::move(show));
    if (hosts.Mirror) receiver_ = std::make_unique<ShowReceiver>(*router_, *hosts.Mirror, transfer_.get());
    // The receiver takes the messages when there is one; otherwise the transfer does, which is
    // null without a file host.
    if (receiver_)
        router_->SetHandlers(receiver_.get());
    else
        router_->SetHandlers(transfer_.get());
}

// The transport is destroyed in the body, so it goes before every member, including the router
// that holds a reference to it.
LinkStack::~LinkStack() { transport_.reset(); }

void LinkStack::FollowMirrorCheck()
{
    // Mirroring is switched on once a match is reported, and repeated calls change nothing.
    if (router_->MirrorMatched() && !router_->Mirroring()) router_->SetMirroringOn();
}

void LinkStack::GoOnline(int c, const Show& show, const std::string& mirrorPath)
{
    tNetConnections& list = router_->Connections();
    const NetConnection* chosen = list.ConnectionAt(c);
    if (!chosen) return;
    router_->RequestMirror(c, 0, show.Console.StructureSignature(), LowerCasePath(mirrorPath), show.SessionName);
    // With fewer than two open connections, no other group member can be on-line.
    if (list.OpenConnectionCount() < 2) return;
    const std::vector<uint32_t> group = chosen->MirrorList;
    for (uint32_t address : group) {
        // This side and the chosen console are skipped, since the chosen one was already asked
        // above.
        if (address == router_->OwnAddress() || address == chosen->Address) continue;
        const int d = list.FindConnection(address);
        // Only group addresses with an open record are switched; unknown or closed ones are
        // skipped.
        if (d >= 0 && list.ConnectionAt(d)->Open) router_->SetMirroring(d, true);
    }
}

} // namespace k7
