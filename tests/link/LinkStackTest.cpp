// The link stack as every device builds it: two devices on fake transports,
// each with its own copy of the demo show and its own folders, and a pump that
// carries what one sends to the other.
#include <gtest/gtest.h>

#include "edit/CueEdits.h"
#include "edit/HistoryEdits.h"
#include "link/LinkStack.h"
#include "support/FakeTransfer.h"

namespace k7 {
namespace {

using test::DemoHistory;
using test::FakeTransport;
using test::IdentityMessage;
using test::RecordingHost;
using test::RecordingTransferHost;

constexpr uint32_t EditorAddress = 0x7F000602;
constexpr uint32_t ConsoleAddress = 0x7F000603;

// A device with everything a device hosts: a show to mirror and files to transfer.
struct Device : ShowReceiverHost {
    Device(uint32_t own, const std::string& name)
        : Files(Home.Path()),
          Stack(std::make_unique<FakeTransport>(), own,
                {.Host = Host, .Files = &Files, .Mirror = this, .OpenShow = [this] { return &Desk.TheShow; }}),
          Address(own), Name(name)
    {}
    EditContext& Edit() override { return Desk.Ctx; }
    std::string MirrorPath() const override { return "c:\\shows\\demo.ses"; }
    ClockViews& ClockWindows() override { return TheClockViews; }
    CueClock& Clock() override { return TheClock; }
    FakeTransport& Transport() { return static_cast<FakeTransport&>(Stack.Transport()); }
    MessageRouter& Router() { return Stack.Router(); }
    const Show& TheShow() const { return Desk.TheShow; }

    test::TempFolder Home{"k7-stack"};
    RecordingHost Host;
    RecordingTransferHost Files;
    NoClockViews TheClockViews;
    CueClock TheClock;
    LinkStack Stack;
    DemoHistory Desk{&Stack.Sender()};
    uint32_t Address;
    std::string Name;
    std::map<uint32_t, size_t> Carried; // messages to each peer already carried
};

class LinkStackTest : public ::testing::Test {
protected:
    Device editor_{EditorAddress, "Editor"}, console_{ConsoleAddress, "Desk"};

    void SetUp() override
    {
        for (auto [from, to] : {std::pair{&editor_, &console_}, std::pair{&console_, &editor_}})
            Deliver(*to, from->Address, IdentityMessage(IdentityHello, ProtocolVersion, from->Name));
        Pump();
    }
    static void Deliver(Device& to, uint32_t from, NetMessage m)
    {
        m.SetChecksum();
        to.Router().DispatchMessage(from, m);
    }
    // Carries messages both ways until neither side has anything left to say.
    void Pump()
    {
        for (bool moved = true; moved;) {
            moved = false;
            for (auto [from, to] : {std::pair{&editor_, &console_}, std::pair{&console_, &editor_}}) {
                const std::vector<NetMessage> all = from->Transport().SentTo(to->Address);
                for (size_t& i = from->Carried[to->Address]; i < all.size(); ++i, moved = true)
                    Deliver(*to, from->Address, all[i]);
            }
        }
    }
    int ConsoleIndex() { return editor_.Router().Connections().FindConnection(ConsoleAddress); }
};

TEST_F(LinkStackTest, EditorGoesOnlineAndEditsGoBothWaysOnceTheIdlePassFollowsTheCheck)
{
    ASSERT_TRUE(editor_.Router().LinkConnected());
    editor_.Stack.GoOnline(ConsoleIndex(), editor_.TheShow(), editor_.MirrorPath());
    Pump();
    // Both sides confirmed the check; mirroring waits for the idle pass.
    EXPECT_TRUE(editor_.Router().MirrorMatched());
    EXPECT_TRUE(console_.Router().MirrorMatched());
    EXPECT_FALSE(editor_.Router().Mirroring());
    for (Device* d : {&editor_, &console_}) {
        d->Stack.FollowMirrorCheck();
        EXPECT_TRUE(d->Router().Mirroring()) << d->Name;
        d->Stack.FollowMirrorCheck();
        EXPECT_TRUE(d->Router().Mirroring()) << d->Name;
    }

    CueRename(editor_.Desk.Ctx, nullptr, 1, "Overture");
    CueRename(console_.Desk.Ctx, nullptr, 2, "Finale");
    Pump();
    for (Device* d : {&editor_, &console_}) {
        EXPECT_EQ(GetCue(d->TheShow(), 1)->Name, "Overture") << d->Name;
        EXPECT_EQ(GetCue(d->TheShow(), 2)->Name, "Finale") << d->Name;
    }

    // Off-line: neither side mirrors, and the idle pass does not turn it back on.
    editor_.Stack.GoOffline();
    Pump();
    for (Device* d : {&editor_, &console_}) {
        d->Stack.FollowMirrorCheck();
        EXPECT_FALSE(d->Router().Mirroring()) << d->Name;
    }
}

TEST_F(LinkStackTest, AShowThatDiffersIsNotMirroredByTheIdlePass)
{
    console_.Desk.TheShow.SessionName = "Act 2";
    editor_.Stack.GoOnline(ConsoleIndex(), editor_.TheShow(), editor_.MirrorPath());
    Pump();
    for (Device* d : {&editor_, &console_}) {
        d->Stack.FollowMirrorCheck();
        EXPECT_FALSE(d->Router().Mirroring()) << d->Name;
    }
    EXPECT_TRUE(editor_.Router().SessionsDiffer());
    const std::string before = GetCue(console_.TheShow(), 1)->Name;
    CueRename(editor_.Desk.Ctx, nullptr, 1, "Overture");
    Pump();
    EXPECT_EQ(GetCue(console_.TheShow(), 1)->Name, before);
}

TEST_F(LinkStackTest, FileMessagesPassTheShowReceiverToTheTransfer)
{
    // The console asks for a file the editor does not have: the editor's
    // transfer answers with an abort at once.
    NetMessage request = test::FileTextMessage(SubFileRequest, KindSession, CodePlain, "C:\\SHOWS\\NONE.SES");
    request.SetLink(static_cast<uint8_t>(console_.Router().Connections().FindConnection(EditorAddress)));
    console_.Router().SendMessage(std::move(request));
    Pump();
    const std::vector<NetMessage> answers = editor_.Transport().SentTo(ConsoleAddress);
    ASSERT_FALSE(answers.empty());
    ASSERT_EQ(answers.back().Sub(), SubBlockAck);
    const std::optional<TransferHeader> ack = TransferHeader::Read(answers.back());
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->Status, AckAbort);
    EXPECT_EQ(ack->FileName, "C:\\SHOWS\\NONE.SES");
}

// Going on-line with a console that is in a mirror group switches the other
// open members of the group to mirroring, and nobody else: not this device,
// not a member whose connection was closed, not a device outside the group.
TEST(LinkStackGroup, GoingOnlineSwitchesTheRestOfTheChosenConsolesGroup)
{
    constexpr uint32_t Own = 0x7F000702, A = 0x7F000703, B = 0x7F000704, C = 0x7F000705, D = 0x7F000706,
                       Unknown = 0x7F000707;
    RecordingHost host;
    LinkStack stack(std::make_unique<FakeTransport>(), Own, {.Host = host});
    auto& transport = static_cast<FakeTransport&>(stack.Transport());
    for (auto [address, name] : {std::pair{A, "A"}, std::pair{B, "B"}, std::pair{C, "C"}, std::pair{D, "D"}}) {
        NetMessage hello = IdentityMessage(IdentityHello, ProtocolVersion, name);
        hello.SetChecksum();
        stack.Router().DispatchMessage(address, hello);
    }
    tNetConnections& list = stack.Router().Connections();
    const int a = list.FindConnection(A);
    ASSERT_GE(a, 0);
    const int d = list.FindConnection(D);
    stack.Router().CloseConnection(d);
    list.ConnectionAt(a)->MirrorList = {Own, A, B, D, Unknown};
    for (uint32_t p : {A, B, C}) transport.To(p).Sent.clear();

    const Show show;
    stack.GoOnline(a, show, "C:\\SHOWS\\ACT1.SES");
    const auto aSent = transport.SentTo(A);
    ASSERT_EQ(aSent.size(), 1u);
    EXPECT_EQ(aSent[0].Type(), TypeFile);
    EXPECT_EQ(aSent[0].Sub(), SubMirrorRequest);
    EXPECT_FALSE(list.ConnectionAt(a)->Mirrored); // until the console answers
    const auto bSent = transport.SentTo(B);
    ASSERT_EQ(bSent.size(), 1u);
    EXPECT_EQ(bSent[0].Type(), TypeLink);
    EXPECT_EQ(bSent[0].Sub(), SubMirrorSwitch);
    EXPECT_EQ(bSent[0].U16(8), 1);
    EXPECT_TRUE(list.ConnectionAt(list.FindConnection(B))->Mirrored);
    EXPECT_TRUE(transport.SentTo(C).empty());
    EXPECT_FALSE(list.ConnectionAt(d)->Mirrored);
}

} // namespace
} // namespace k7
