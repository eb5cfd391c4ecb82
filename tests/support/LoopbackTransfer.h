// A device on loopback sockets with a session transfer of its own and
// folders under a home folder, naming its files on the link as a console does.
#pragma once
#include <filesystem>
#include <memory>

#include "link/net/QtLinkStack.h"
#include "support/FakeTransfer.h"

namespace k7::test {

// A device on loopback with a transfer of its own (a link stack without a
// show); it records every file message it receives before its transfer
// handles it.
struct LoopbackPeer : LinkHandlers {
    RecordingHost Host;
    std::unique_ptr<RecordingTransferHost> Files;
    std::unique_ptr<QtLinkStack> Stack;
    MessageRouter* Link = nullptr;
    SessionTransfer* Transfer = nullptr;
    std::vector<NetMessage> FileMessages;
    // Off: file messages are handled without being kept (a benchmark that
    // moves thousands of blocks).
    bool KeepFileMessages = true;
    QString Problem; // why the sockets could not open

    LoopbackPeer(LinkEndpoint endpoint, const QString& address, const std::filesystem::path& home)
    {
        endpoint.Address = address;
        Files = std::make_unique<RecordingTransferHost>(home);
        Files->ConsoleNames = true;
        Stack = std::make_unique<QtLinkStack>(endpoint, LinkStackHosts{.Host = Host, .Files = Files.get()});
        Link = &Stack->Router();
        Transfer = &Stack->Transfer();
        Link->SetHandlers(this);
        Problem = Stack->Start();
    }
    void FileMessage(int c, const NetMessage& m) override
    {
        if (KeepFileMessages) FileMessages.push_back(m);
        Transfer->FileMessage(c, m);
    }
    void LinkStatusReceived(int c) override { Transfer->LinkStatusReceived(c); }
    void ConnectionLost(int c, const std::string& why) override { Transfer->ConnectionLost(c, why); }
    std::vector<TransferHeader> Acks() const
    {
        std::vector<TransferHeader> acks;
        for (const NetMessage& m : FileMessages)
            if (m.Sub() == SubBlockAck) acks.push_back(TransferHeader::Read(m).value());
        return acks;
    }
    void Send(int c, NetMessage m)
    {
        m.SetLink(static_cast<uint8_t>(c));
        Link->SendMessage(std::move(m));
    }
};

} // namespace k7::test
