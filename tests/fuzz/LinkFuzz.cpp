// Feeds arbitrary bytes to the link as three peers would send them: the first
// byte of each piece says who sends it and how (stream or datagram), the next
// its length. One peer is identified first, so every branch of the dispatcher
// is reachable. The show receiver applies every show-data message to a copy
// of the demo show (with Live Update on or off, mirroring or not, as the input
// says), and file messages go on to a session transfer with folders of its own.
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "link/ShowReceiver.h"
#include "session/DemoShow.h"
#include "show/ShowCopy.h"
#include "support/EditRecorders.h"
#include "support/FakeLink.h"
#include "support/FakeTransfer.h"

namespace {

using namespace k7;

class FuzzShowHost : public ShowReceiverHost {
public:
    explicit FuzzShowHost(Show& show) : ctx_{show, views_, user_, echo_} {}
    EditContext& Edit() override { return ctx_; }
    std::string MirrorPath() const override { return "C:\\SHOWS\\DEMO.SES"; }
    ClockViews& ClockWindows() override { return clockViews_; }
    CueClock& Clock() override { return clock_; }

private:
    test::ViewRecorder views_;
    test::ScriptedUser user_;
    RecordingLink echo_;
    EditContext ctx_;
    NoClockViews clockViews_;
    CueClock clock_;
};

const Show& DemoShow()
{
    static const std::unique_ptr<Show> Demo = [] {
        auto show = std::make_unique<Show>();
        MakeDemoShow(*show);
        BuildKeyLists(*show);
        return show;
    }();
    return *Demo;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    test::FakeTransport transport;
    test::RecordingHost host;
    EthernetLink link(transport, host, 0x7F000002);
    static const std::filesystem::path Home =
        std::filesystem::temp_directory_path() / ("k7-fuzz-transfer-" + std::to_string(::getpid()));
    test::RecordingTransferHost files(Home);
    int64_t now = 0;
    SessionTransfer transfer(link, files, [&now] { return now += 700; });
    std::unique_ptr<Show> show = CopyShow(DemoShow());
    if (size > 0) {
        show->Snapshots.LiveUpdate = (data[0] & 1) != 0;
        show->Snapshots.LiveUpdateRelative = (data[0] & 2) != 0;
        show->Snapshots.CurrentCue = data[0] >> 2;
    }
    FuzzShowHost showHost(*show);
    ShowReceiver receiver(link, showHost, &transfer);
    link.SetHandlers(&receiver);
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
        case 2: link.DatagramReceived(piece, peer); break;
        default:
            link.CheckConnections();
            if (how & 0x80) link.WriteReady(transport.HandleTo(0x7F000003));
            if (how & 0x40) link.SendCueValue(253, 1, 0, 1);
            if (how & 0x20) link.SetMirroringOn();
            break;
        }
    }
    return 0;
}
