// Feeds arbitrary bytes to the link as three peers would send them: the first
// byte of each piece says who sends it and how (stream or datagram), the next
// its length. One peer is identified first, so every branch of the dispatcher
// is reachable; the handlers read the fields their messages claim to carry,
// and file messages go on to a session transfer with folders of its own.
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "support/FakeLink.h"
#include "support/FakeTransfer.h"

namespace {

using namespace k7;

class ReadingHandlers : public LinkHandlers {
public:
    uint32_t Sink = 0;
    void Read(const NetMessage& m)
    {
        for (int offset = 8; offset < m.Length(); offset += 3) Sink += m.U32(offset) + m.U16(offset) + m.U8(offset);
        Sink += static_cast<uint32_t>(m.Text(8).size() + m.Text(10).size());
    }
    void CueParameter(int, const NetMessage& m) override { Read(m); }
    void FileMessage(int c, const NetMessage& m) override
    {
        Read(m);
        if (Transfer) Transfer->FileMessage(c, m);
    }
    void LinkStatusReceived(int c) override
    {
        if (Transfer) Transfer->LinkStatusReceived(c);
    }
    void ConnectionLost(int c) override
    {
        if (Transfer) Transfer->ConnectionLost(c);
    }
    SessionTransfer* Transfer = nullptr;
    void MirrorRequest(int, const NetMessage& m) override { Read(m); }
    void LiveValueBlock(int, const NetMessage& m) override { Read(m); }
    void TimecodeMessage(int, const NetMessage& m) override { Read(m); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    test::FakeTransport transport;
    test::RecordingHost host;
    ReadingHandlers handlers;
    EthernetLink link(transport, host, 0x7F000002);
    link.SetHandlers(&handlers);
    static const std::filesystem::path Home =
        std::filesystem::temp_directory_path() / ("k7-fuzz-transfer-" + std::to_string(::getpid()));
    test::RecordingTransferHost files(Home);
    int64_t now = 0;
    SessionTransfer transfer(link, files, [&now] { return now += 700; });
    handlers.Transfer = &transfer;
    link.Connections().SetQueueLimit(4096);
    NetMessage hello = test::IdentityMessage(IdentityHello, ProtocolVersion, "Fuzz");
    hello.SetChecksum();
    link.DispatchMessage(0x7F000003, hello);

    size_t pos = 0;
    while (pos + 2 <= size) {
        const uint8_t how = data[pos];
        const size_t n = std::min<size_t>(data[pos + 1] * 4 + 1, size - pos - 2);
        const std::span<const uint8_t> piece(data + pos + 2, n);
        pos += 2 + n;
        const uint32_t peer = 0x7F000003 + (how & 3);
        switch (how >> 2 & 3) {
        case 0:
        case 1: link.StreamBytes(how & 3, peer, piece); break;
        case 2: link.DatagramReceived(piece); break;
        default:
            link.CheckConnections();
            if (how & 0x80) link.WriteReady(transport.HandleTo(0x7F000003));
            if (how & 0x40) link.SendCueValue(253, 1, 0, 1);
            break;
        }
    }
    return 0;
}
