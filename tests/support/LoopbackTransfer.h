// A device on loopback sockets with a session transfer of its own and
// folders under a home folder, naming its files on the link as a console does.
#pragma once
#include <QElapsedTimer>
#include <filesystem>
#include <memory>

#include "link/net/QtTransport.h"
#include "support/FakeTransfer.h"

namespace k7::test {

// A device on loopback with a transfer of its own; it records every file
// message it receives before its transfer handles it.
struct LoopbackPeer : LinkHandlers {
    RecordingHost Host;
    std::unique_ptr<RecordingTransferHost> Files;
    std::unique_ptr<QtLinkTransport> Transport;
    std::unique_ptr<EthernetLink> Link;
    std::unique_ptr<SessionTransfer> Transfer;
    QElapsedTimer Clock;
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
        Transport = std::make_unique<QtLinkTransport>(endpoint);
        Link = std::make_unique<EthernetLink>(*Transport, Host, Transport->FindOwnAddress());
        Clock.start();
        Transfer = std::make_unique<SessionTransfer>(*Link, *Files, [this] { return Clock.elapsed() + 1; });
        Link->SetHandlers(this);
        Problem = Transport->Start(*Link);
        if (Problem.isEmpty()) Transport->StartPresence();
    }
    ~LoopbackPeer() override { Transport.reset(); }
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
