// Feeds arbitrary bytes to the link as three peers would send them: the first
// byte of each piece says who sends it and how (stream or datagram), the next
// its length. One peer is identified first, so every branch of the dispatcher
// is reachable. The show receiver applies every show-data message to a copy
// of the demo show (with Live Update on or off, mirroring or not, as the input
// says), and file messages go on to a session transfer with folders of its own.
//
// The window around the link is a fake whose message boxes run the event loop,
// as a modal box does: each notice, load or store it is told about takes the
// next pieces of input (more bytes, closed streams, watchdog ticks) before it
// returns, so the fuzzer reaches a link that is re-entered, and a stream freed,
// in the middle of handling one of its own messages.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "link/LinkStack.h"
#include "session/DemoShow.h"
#include "show/ShowCopy.h"
#include "support/EditRecorders.h"
#include "support/FakeLink.h"
#include "support/FakeTransfer.h"
#include "support/TempFolder.h"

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

// The pieces of input, taken in order by the outer loop and by every box.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    std::function<void(uint8_t how, std::span<const uint8_t> piece)> Handle;
    // Takes up to `pieces` pieces; called again from inside a box, up to a depth.
    void Take(int pieces)
    {
        if (depth_ >= MaxDepth) return;
        ++depth_;
        for (int i = 0; i < pieces && pos_ + 2 <= size_; ++i) {
            const uint8_t how = data_[pos_];
            const size_t n = std::min<size_t>(data_[pos_ + 1] * 4 + 1, size_ - pos_ - 2);
            const std::span<const uint8_t> piece(data_ + pos_ + 2, n);
            pos_ += 2 + n;
            Handle(how, piece);
        }
        --depth_;
    }
    bool More() const { return pos_ + 2 <= size_; }

private:
    static constexpr int MaxDepth = 4;
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    int depth_ = 0;
};

// A box the user reads while the event loop runs on: two more pieces.
class BoxingLinkHost : public test::RecordingHost {
public:
    explicit BoxingLinkHost(Input& input) : input_(input) {}
    void ShowUserMessage(const std::string& text) override
    {
        RecordingHost::ShowUserMessage(text);
        input_.Take(2);
    }

private:
    Input& input_;
};

class BoxingTransferHost : public test::RecordingTransferHost {
public:
    BoxingTransferHost(std::filesystem::path home, Input& input) : RecordingTransferHost(std::move(home)), input_(input)
    {}
    void ShowUserMessage(const std::string& text) override
    {
        RecordingTransferHost::ShowUserMessage(text);
        input_.Take(2);
    }
    // A load that fails reports it in a box, as the editor did.
    void LoadSession(const std::string& path) override
    {
        RecordingTransferHost::LoadSession(path);
        input_.Take(3);
    }
    void StoreSessionAs(const std::string& path) override
    {
        RecordingTransferHost::StoreSessionAs(path);
        input_.Take(1);
    }

private:
    Input& input_;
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
    Input input(data, size);
    BoxingLinkHost host(input);
    // One folder for the run, removed when it ends.
    static const test::TempFolder Home("k7-fuzz-transfer");
    BoxingTransferHost files(Home.Path(), input);
    int64_t now = 0;
    std::unique_ptr<Show> show = CopyShow(DemoShow());
    if (size > 0) {
        show->Snapshots.LiveUpdate = (data[0] & 1) != 0;
        show->Snapshots.LiveUpdateRelative = (data[0] & 2) != 0;
        show->Snapshots.CurrentCue = data[0] >> 2;
    }
    FuzzShowHost showHost(*show);
    LinkStack stack(std::make_unique<test::FakeTransport>(), 0x7F000002,
                    {.Host = host, .Files = &files, .Mirror = &showHost, .Clock = [&now] { return now += 700; }});
    auto& transport = static_cast<test::FakeTransport&>(stack.Transport());
    MessageRouter& link = stack.Router();
    SessionTransfer& transfer = stack.Transfer();
    link.Connections().SetQueueLimit(4096);
    input.Handle = [&](uint8_t how, std::span<const uint8_t> piece) {
        const uint32_t peer = 0x7F000003 + (how & 3);
        switch (how >> 2 & 3) {
        case 0:
        case 1: link.StreamBytes(how & 3, peer, piece); break;
        case 2:
            if (how & 0x80)
                link.StreamClosed(how & 3, peer); // the peer's stream ends
            else if (how & 0x40)
                link.ServerClientError(how & 3, 1, EventReceive);
            else
                link.DatagramReceived(piece, peer);
            break;
        default:
            link.CheckConnections();
            if (how & 0x80) link.WriteReady(transport.HandleTo(0x7F000003));
            if (how & 0x40) link.SendMessage(CueValueMessage(253, 1, 0, 1));
            if (how & 0x20) link.SetMirroringOn();
            if (how & 0x10) transfer.CheckDeadline();
            break;
        }
    };
    // (The boxes of the handshake already take input.)
    NetMessage hello = test::IdentityMessage(IdentityHello, ProtocolVersion, "Fuzz");
    hello.SetChecksum();
    link.DispatchMessage(0x7F000003, hello);
    while (input.More()) input.Take(1);
    return 0;
}
