// The console link of one device, put together the one way every device uses
// it (the editor, k7console and the tests): the message routing on a
// transport, the session transfer, the show sender and the show receiver.
//
// Messages go from the router to the show receiver, which applies what a
// mirrored peer changes and passes the file messages and connection events on
// to the session transfer. An owner that watches the messages puts handlers of
// its own in front (`Router().SetHandlers`) and passes them on to `Receiver()`.
//
// The stack also holds the rules of going on-line and off-line and of the idle
// pass: a confirmed mirror check turns `Mirroring` on.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/MessageRouting.h"
#include "link/ShowReceiver.h"
#include "link/ShowSender.h"
#include "link/Transfer.h"

namespace k7 {

struct Show;

// What the device around the link hosts. A device without files to transfer
// (or without a show to mirror) leaves them out and gets no transfer (or no
// show receiver).
struct LinkStackHosts {
    LinkHost& Host;
    TransferHost* Files = nullptr;
    ShowReceiverHost* Mirror = nullptr;
    // The open show the sender reads (MIDI entries, whole cues); none: no show.
    std::function<const Show*()> OpenShow = {};
    // The transfer's clock in ms; none: a steady clock.
    SessionTransfer::Clock Clock = {};
};

class LinkStack {
public:
    LinkStack(std::unique_ptr<LinkTransport> transport, uint32_t ownAddress, LinkStackHosts hosts);
    // The transport goes first: no socket reports to a part that has gone.
    ~LinkStack();
    LinkStack(const LinkStack&) = delete;
    LinkStack& operator=(const LinkStack&) = delete;

    LinkTransport& Transport() { return *transport_; }
    MessageRouter& Router() { return *router_; }
    const MessageRouter& Router() const { return *router_; }
    ShowSender& Sender() { return *sender_; }
    // Only on a device that hosts files (LinkStackHosts::Files).
    SessionTransfer& Transfer() { return *transfer_; }
    // Only on a device that hosts a show (LinkStackHosts::Mirror).
    ShowReceiver& Receiver() { return *receiver_; }

    // The idle pass: `Mirroring` follows a confirmed mirror check.
    void FollowMirrorCheck();
    // Going on-line with connection `c` (the user chose it): the mirror check
    // of `show`, the session at `mirrorPath` as the consoles know it; the other
    // open members of c's mirror group are switched to mirroring at once.
    void GoOnline(int c, const Show& show, const std::string& mirrorPath);
    // Going off-line: mirroring ends with every connection.
    void GoOffline() { router_->SetMirroring(AllConnections, false); }

private:
    std::unique_ptr<LinkTransport> transport_;
    std::unique_ptr<MessageRouter> router_;
    std::unique_ptr<SessionTransfer> transfer_;
    std::unique_ptr<ShowSender> sender_;
    std::unique_ptr<ShowReceiver> receiver_;
};

} // namespace k7
