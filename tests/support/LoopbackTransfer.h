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
    RecordingHost host;
    std::unique_ptr<RecordingTransferHost> files;
    std::unique_ptr<QtLinkTransport> transport;
    std::unique_ptr<EthernetLink> link;
    std::unique_ptr<SessionTransfer> transfer;
    QElapsedTimer clock;
    std::vector<NetMessage> FileMessages;
    QString Problem; // why the sockets could not open

    LoopbackPeer(LinkEndpoint endpoint, const QString& address, const std::filesystem::path& home)
    {
        endpoint.Address = address;
        files = std::make_unique<RecordingTransferHost>(home);
        files->ConsoleNames = true;
        transport = std::make_unique<QtLinkTransport>(endpoint);
        link = std::make_unique<EthernetLink>(*transport, host, transport->FindOwnAddress());
        clock.start();
        transfer = std::make_unique<SessionTransfer>(*link, *files, [this] { return clock.elapsed() + 1; });
        link->SetHandlers(this);
        Problem = transport->Start(*link);
        if (Problem.isEmpty()) transport->StartPresence();
    }
    ~LoopbackPeer() override { transport.reset(); }
    void FileMessage(int c, const NetMessage& m) override
    {
        FileMessages.push_back(m);
        transfer->FileMessage(c, m);
    }
    void LinkStatusReceived(int c) override { transfer->LinkStatusReceived(c); }
    void ConnectionLost(int c) override { transfer->ConnectionLost(c); }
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
        link->SendMessage(std::move(m));
    }
};

} // namespace k7::test
