// What a peer that opens connections without end, or names made-up addresses,
// may hold of the link: the caps on streams and records that have not said
// hello, the hello deadline on a stepped clock, the one note per address, and
// the room kept for consoles that answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/FakeLink.h"

namespace k7 {
namespace {

using test::FakeTransport;
using test::IdentityMessage;
using test::PresenceFrom;
using test::RecordingHost;

constexpr uint32_t Own = 0x7F000002;   // 127.0.0.2
constexpr uint32_t Desk = 0x7F000003;  // 127.0.0.3
constexpr uint32_t Flood = 0x7F000009; // 127.0.0.9
constexpr uint32_t LoopbackSource = 0x7F000001;

class LinkLimitsTest : public ::testing::Test {
protected:
    FakeTransport transport_;
    RecordingHost host_;
    MessageRouter link_{transport_, host_, Own};
    int64_t now_ = 1000;
    std::vector<std::string> log_;
    SocketHandle nextStream_ = 1;

    void SetUp() override
    {
        link_.SetClock([this] { return now_; });
        link_.Log().SetSink([this](const std::string& line) { log_.push_back(line); });
    }
    // A peer opens a stream; returns it, or NoSocket when it was refused.
    SocketHandle Accept(uint32_t from)
    {
        const SocketHandle s = nextStream_++;
        return link_.StreamAccepted(s, from) ? s : NoSocket;
    }
    void Say(SocketHandle stream, uint32_t from, NetMessage m)
    {
        m.SetChecksum();
        link_.StreamBytes(stream, from, m.Bytes());
    }
    // A console that opens its stream and says hello on it.
    SocketHandle Console(uint32_t address, const std::string& name)
    {
        const SocketHandle s = Accept(address);
        if (s != NoSocket) Say(s, address, IdentityMessage(IdentityHello, ProtocolVersion, name));
        return s;
    }
    bool Closed(SocketHandle s) const
    {
        return std::count(transport_.ClosedIncoming.begin(), transport_.ClosedIncoming.end(), s) > 0;
    }
    int LinesAbout(uint32_t address) const
    {
        const std::string text = "Connections from " + AddressText(address);
        return static_cast<int>(
            std::count_if(log_.begin(), log_.end(), [&](const std::string& l) { return l.starts_with(text); }));
    }
    bool Identified(uint32_t address) const
    {
        const NetConnection* c = link_.Connections().ConnectionAt(link_.Connections().FindConnection(address));
        return c && c->Open && !c->Name.empty();
    }
};

TEST_F(LinkLimitsTest, SilentStreamsAreCappedPerAddressAndInAllAndRefusalsNotedOncePerAddress)
{
    for (int i = 0; i < 4; ++i) EXPECT_NE(Accept(Flood), NoSocket);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Accept(Flood), NoSocket) << i;
    // Other addresses still get in, up to 32 silent streams in all.
    for (uint32_t a = 0; a < 7; ++a)
        for (int i = 0; i < 4; ++i) EXPECT_NE(Accept(Flood + 1 + a), NoSocket);
    EXPECT_EQ(link_.StreamCount(), 32);
    EXPECT_EQ(Accept(Desk), NoSocket);

    EXPECT_EQ(LinesAbout(Flood), 1);
    EXPECT_EQ(LinesAbout(Desk), 1);
    EXPECT_EQ(host_.Messages.size(), 1u); // the strip once, for all addresses
    EXPECT_EQ(host_.Messages[0],
              "Connections from 127.0.0.9 refused: too many of its connections are waiting to identify themselves");
    // After a while the count of the ones in between is noted.
    now_ += MessageRouter::RefusalNoteInterval;
    link_.CheckConnections();
    EXPECT_NE(std::find(log_.begin(), log_.end(), "49 more connections from 127.0.0.9 were refused or closed"),
              log_.end());
}

TEST_F(LinkLimitsTest, StreamThatSaidHelloLeavesTheSilentCountAndIdentifiedConsoleIsNeverDropped)
{
    const SocketHandle desk = Console(Desk, "Desk");
    ASSERT_TRUE(Identified(Desk));
    for (int i = 0; i < 40; ++i) Accept(Flood + static_cast<uint32_t>(i % 10));
    EXPECT_EQ(link_.StreamCount(), 33); // the console's and 32 silent ones
    for (int tick = 0; tick < 10; ++tick) {
        now_ += 2000;
        Say(desk, Desk, PresenceFrom(Desk));
        link_.CheckConnections();
    }
    EXPECT_TRUE(Identified(Desk));
    EXPECT_FALSE(Closed(desk));
    EXPECT_EQ(link_.StreamCount(), 1);
    EXPECT_TRUE(std::any_of(log_.begin(), log_.end(), [](const std::string& l) {
        return l.ends_with("closed: they did not identify themselves in time");
    }));
}

TEST_F(LinkLimitsTest, HelloDeadlineClosesSilentStreamsOnTheWatchdogOrWhenRoomIsNeeded)
{
    const SocketHandle silent = Accept(Flood);
    now_ += 2000;
    const SocketHandle later = Accept(Flood);
    now_ += 2999;
    link_.CheckConnections();
    EXPECT_FALSE(Closed(silent));
    now_ += 1;
    link_.CheckConnections();
    EXPECT_TRUE(Closed(silent));
    EXPECT_FALSE(Closed(later));
    // At the cap, the ones past their deadline make room at once, before any watchdog tick.
    while (Accept(Flood) != NoSocket) {}
    now_ += link_.Limits().HelloDeadline;
    EXPECT_NE(Accept(Flood), NoSocket);
    EXPECT_TRUE(Closed(later));
    // The deadline closes the stream only: no record was made for a silent one.
    EXPECT_EQ(link_.Connections().OpenConnectionCount(), 0);
}

TEST_F(LinkLimitsTest, ConsoleThatSentItsPresenceGetsInThroughAFloodThatKeepsTheSilentPlacesFull)
{
    // 40 addresses open streams without end: every place the deadline frees is taken again at once.
    uint32_t next = 0;
    const auto flood = [&](int steps) {
        for (int step = 0; step < steps; ++step) {
            now_ += 100;
            for (int i = 0; i < 10; ++i) Accept(Flood + next++ % 40);
        }
    };
    flood(200);
    ASSERT_EQ(link_.StreamCount(), link_.Limits().UnidentifiedStreams);
    // A console the link is connecting to is taken at once, the flood still full around it.
    link_.DatagramReceived(PresenceFrom(Desk).Bytes(), LoopbackSource);
    const SocketHandle desk = Console(Desk, "Desk");
    EXPECT_NE(desk, NoSocket);
    EXPECT_TRUE(Identified(Desk));
    flood(10);
    EXPECT_FALSE(Closed(desk));
    EXPECT_EQ(link_.StreamCount(), link_.Limits().UnidentifiedStreams + 1);
    EXPECT_EQ(Accept(Flood + 100), NoSocket);
    // Its own silent streams keep their bound per address; a device only heard
    // of, that never answers, loses its streams with its record at the deadline.
    for (int i = 0; i < link_.Limits().UnidentifiedStreamsPerAddress; ++i) EXPECT_NE(Accept(Desk), NoSocket);
    EXPECT_EQ(Accept(Desk), NoSocket);
    link_.DatagramReceived(PresenceFrom(Desk + 1).Bytes(), LoopbackSource);
    const SocketHandle heard = Accept(Desk + 1);
    EXPECT_NE(heard, NoSocket);
    flood(static_cast<int>(link_.Limits().HelloDeadline / 100));
    link_.CheckConnections();
    EXPECT_TRUE(Closed(heard));
    EXPECT_EQ(link_.Connections().OpenConnectionCount(), 1); // the console's
}

TEST_F(LinkLimitsTest, StreamsAndRecordsTogetherStayUnderTheStreamCap)
{
    LinkLimits limits;
    limits.Streams = 6;
    link_.SetLimits(limits);
    Console(Desk, "Desk"); // its stream and the record's outgoing stream
    EXPECT_NE(Console(Desk + 1, "Desk 2"), NoSocket);
    EXPECT_TRUE(Identified(Desk + 1));
    EXPECT_NE(Accept(Flood), NoSocket);
    EXPECT_NE(Accept(Flood), NoSocket);
    EXPECT_EQ(Accept(Flood + 1), NoSocket);
    // A record needs an outgoing stream too: a presence from a new device is refused.
    link_.DatagramReceived(PresenceFrom(Flood + 2).Bytes(), LoopbackSource);
    EXPECT_EQ(link_.Connections().FindConnection(Flood + 2), -1);
    EXPECT_EQ(LinesAbout(Flood + 2), 1);
}

TEST_F(LinkLimitsTest, SpoofedPresencesExpireAndLeaveRoomForAConsoleThatAnswers)
{
    // 400 made-up addresses in loopback presences, 40 at a time: more than
    // the table holds, and more at once than may wait for the handshake.
    for (uint32_t i = 0; i < 400; ++i) {
        link_.DatagramReceived(PresenceFrom(0x7F010000 + i).Bytes(), LoopbackSource);
        EXPECT_LE(link_.Connections().UnidentifiedCount(), link_.Limits().UnidentifiedRecords);
        if (i % 40 == 39) {
            now_ += link_.Limits().HelloDeadline;
            link_.CheckConnections();
        }
    }
    EXPECT_EQ(link_.Connections().Count(), MaxConnections);
    EXPECT_EQ(
        std::count_if(transport_.Out.begin(), transport_.Out.end(), [](const auto& s) { return !s.second.Closed; }), 0);
    // A console that answers gets a record and is identified, table full or not.
    link_.DatagramReceived(PresenceFrom(Desk).Bytes(), LoopbackSource);
    Console(Desk, "Desk");
    EXPECT_TRUE(Identified(Desk));
    EXPECT_EQ(host_.Messages.back(), "Desk has connected");
    // It is never expired, and keeps its index while the made-up ones come and go.
    const int index = link_.Connections().FindConnection(Desk);
    for (uint32_t i = 0; i < 300; ++i) {
        link_.DatagramReceived(PresenceFrom(0x7F020000 + i).Bytes(), LoopbackSource);
        now_ += 1000;
        if (i % 2 == 1) {
            link_.DatagramReceived(PresenceFrom(Desk).Bytes(), LoopbackSource);
            link_.CheckConnections();
        }
    }
    EXPECT_TRUE(Identified(Desk));
    EXPECT_EQ(link_.Connections().FindConnection(Desk), index);
    EXPECT_LE(link_.Connections().Count(), MaxConnections);
}

TEST_F(LinkLimitsTest, DeviceThatAnswersInAnotherVersionIsNotExpired)
{
    const SocketHandle s = Accept(Desk);
    Say(s, Desk, IdentityMessage(IdentityHello, ProtocolVersion - 1, "Old"));
    now_ += 3 * link_.Limits().HelloDeadline;
    Say(s, Desk, PresenceFrom(Desk));
    link_.CheckConnections();
    EXPECT_FALSE(Closed(s));
    EXPECT_EQ(link_.ListConnections().at(0).Why, "software version 392, not connected");
}

// A presence names the address of its sender; it counts only when that is the
// address it came from, except among loopback addresses of this machine, where
// every device's datagrams come from 127.0.0.1.
TEST(LinkPresenceSource, NamedAddressMustBeTheSourceUnlessAllAreLoopback)
{
    struct Case {
        uint32_t OwnAddress, Named, Source;
        bool Heard;
    };
    constexpr uint32_t Lan = 0xC0A8010A, LanPeer = 0xC0A80114, LanOther = 0xC0A80142;
    const Case cases[] = {
        {Lan, LanPeer, LanPeer, true},
        {Lan, LanPeer, LanOther, false},          // made up by another device
        {Lan, 0x7F000005, LoopbackSource, false}, // loopback named to a device on the network
        {Own, 0x7F000005, LoopbackSource, true},  // devices sharing this machine's loopback
        {Own, 0x7F000005, 0x7F000005, true},
        {Own, LanPeer, LoopbackSource, false}, // a network address made up on this machine
        {Own, 0x7F000005, LanPeer, false},     // loopback named from the network
    };
    for (const Case& c : cases) {
        FakeTransport transport;
        RecordingHost host;
        MessageRouter link(transport, host, c.OwnAddress);
        link.DatagramReceived(PresenceFrom(c.Named).Bytes(), c.Source);
        EXPECT_EQ(link.Connections().FindConnection(c.Named) >= 0, c.Heard)
            << AddressText(c.Named) << " from " << AddressText(c.Source);
    }
}

} // namespace
} // namespace k7
