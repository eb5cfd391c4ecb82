// Routing, dispatch, the handshake, the watchdog, sending with back-pressure
// and leaving, on a fake transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "edit/ProtocolNumbers.h"
#include "link/ShowSender.h"
#include "support/FakeLink.h"

namespace k7 {
namespace {

using test::FakeTransport;
using test::IdentityMessage;
using test::PeerMessage;
using test::PresenceFrom;
using test::RecordingHost;

// The router is built with this as its own address, so a presence naming it is dropped before any
// record opens.
constexpr uint32_t Own = 0x7F000002;   // 127.0.0.2
// PeerA, PeerB and PeerC are identified in that order in most tests, so they get records 0, 1 and
// 2, which is what the ConnectionAt(0), SetMirroring(1, ...) and link-byte checks rely on.
constexpr uint32_t PeerA = 0x7F000003; // 127.0.0.3
constexpr uint32_t PeerB = 0x7F000004;
constexpr uint32_t PeerC = 0x7F000005;

// Records which handler each message reached.
class HandlerRecorder : public LinkHandlers {
public:
    // One entry per handler call, in order. Tests clear it and compare whole vectors, so a message
    // that reaches the wrong handler, or reaches one twice, shows as a mismatch.
    std::vector<std::string> Calls;
    void ConsoleFlag(int, const NetMessage&) override { Calls.push_back("ConsoleFlag"); }
    void ChannelMove(int, const NetMessage&) override { Calls.push_back("ChannelMove"); }
    void CueParameter(int c, const NetMessage& m) override
    {
        // Records the connection index the router passed and the link byte the message carried, so
        // a case can check both the record it was matched to and that the message kept its link
        // field.
        Calls.push_back("CueParameter " + std::to_string(c) + " link " + std::to_string(m.Link()));
    }
    void PresetChange(int, const NetMessage&, int library) override
    {
        // Records the library number the router derived from the selector. In the table below,
        // 3000 << 16 | 200 must give library 0 and 3006 << 16 | 200 library 6.
        Calls.push_back("PresetChange " + std::to_string(library));
    }
    void MIDIEntryChange(int, const NetMessage&) override { Calls.push_back("MIDIEntryChange"); }
    void MIDIChannelName(int, const NetMessage&) override { Calls.push_back("MIDIChannelName"); }
    // Records the sub code, so the table can tell which file subs fall through to FileMessage and
    // which go to MirrorRequest or MirrorAnswer instead.
    void FileMessage(int, const NetMessage& m) override { Calls.push_back("File " + std::to_string(m.Sub())); }
    void MirrorRequest(int, const NetMessage&) override { Calls.push_back("MirrorRequest"); }
    void MirrorAnswer(int, const NetMessage&) override { Calls.push_back("MirrorAnswer"); }
    void LiveValue(int, const NetMessage&) override { Calls.push_back("LiveValue"); }
    void ChannelAttribute(int, const NetMessage&) override { Calls.push_back("ChannelAttribute"); }
    void CueChannelData(int, const NetMessage&) override { Calls.push_back("CueChannelData"); }
    void LiveValueBlock(int, const NetMessage&) override { Calls.push_back("LiveValueBlock"); }
    void TimecodeMessage(int, const NetMessage&) override { Calls.push_back("Timecode"); }
    void ConnectionLost(int c, const std::string& why) override
    {
        // Records the index and the reason text, so a test can check that the lost record and the
        // wording given to the handlers match the message the host showed.
        Calls.push_back("Lost " + std::to_string(c) + ": " + why);
    }
};

// Each test gets a fresh router over a fake transport and a recording host, with no peers and the
// recorder installed as handlers.
class LinkTest : public ::testing::Test {
protected:
    FakeTransport transport_;
    RecordingHost host_;
    HandlerRecorder handlers_;
    // Declared after the transport, host and handlers, and members are built in declaration order,
    // so the references it takes are to objects that already exist.
    MessageRouter link_{transport_, host_, Own};

    // Set before any message arrives. Dispatch has nowhere to deliver handled messages until
    // handlers are set.
    void SetUp() override { link_.SetHandlers(&handlers_); }

    void Receive(uint32_t from, NetMessage m)
    {
        // Sets the checksum over the message as it stands, so a test may change its bytes before
        // handing it in and it still passes the check.
        m.SetChecksum();
        // Hands over one whole message directly, without the stream framing or the datagram source
        // checks.
        link_.DispatchMessage(from, m);
    }
    // A peer says hello and is identified (it answers our hello in turn).
    int Identify(uint32_t peer, const std::string& name)
    {
        Receive(peer, IdentityMessage(IdentityHello, ProtocolVersion, name));
        // Returns the peer's record index, or -1 if no record was made for it.
        return link_.Connections().FindConnection(peer);
    }
    std::vector<std::string> Sent(uint32_t peer)
    {
        std::vector<std::string> lines;
        // Renders each sent message as the 'S' log line, so tests can compare traffic as text.
        for (const NetMessage& m : transport_.SentTo(peer)) lines.push_back(MessageLogLine('S', m));
        return lines;
    }
};

TEST_F(LinkTest, PresenceFromNewAddressOpensConnectionAndSaysHelloOnce)
{
    NetMessage own = PresenceFrom(Own);
    link_.DatagramReceived(own.Bytes(), Own);
    // Nothing at all is made for the own address: no record, no stream.
    EXPECT_EQ(link_.Connections().Count(), 0); // own broadcasts are dropped before anything opens

    link_.DatagramReceived(PresenceFrom(PeerA).Bytes(), PeerA);
    ASSERT_EQ(link_.Connections().Count(), 1);
    EXPECT_EQ(link_.Connections().OpenConnectionCount(), 1);
    // Exactly one outgoing stream was opened for the new peer.
    EXPECT_EQ(transport_.Out.size(), 1u);
    const auto hello = transport_.SentTo(PeerA);
    ASSERT_EQ(hello.size(), 1u);
    // The two trailing bytes are copied from the message itself, so this compares everything but
    // the checksum, which is checked separately below.
    EXPECT_EQ(hello[0].Bytes(), (std::vector<uint8_t>{22,
                                                      0,
                                                      0,
                                                      0,
                                                      1,
                                                      0,
                                                      0x89,
                                                      1,
                                                      1,
                                                      4,
                                                      'R',
                                                      'e',
                                                      'v',
                                                      'I',
                                                      'd',
                                                      'a',
                                                      'r',
                                                      'i',
                                                      'v',
                                                      0,
                                                      hello[0].Bytes()[20],
                                                      hello[0].Bytes()[21]}));
    // The checksum covers the first 20 bytes, everything before the two checksum bytes.
    EXPECT_EQ(hello[0].Checksum(), MessageChecksum({hello[0].Bytes().data(), 20}));

    // The peer answers; a later presence only resets its silence.
    Receive(PeerA, IdentityMessage(IdentityAnswer, ProtocolVersion, "Desk"));
    EXPECT_TRUE(link_.LinkConnected());
    const size_t sentBefore = transport_.SentTo(PeerA).size();
    // Two watchdog ticks raise the silence count; the presence after them must bring it back to 0
    // without a second hello.
    link_.CheckConnections();
    link_.CheckConnections();
    link_.DatagramReceived(PresenceFrom(PeerA).Bytes(), PeerA);
    EXPECT_EQ(transport_.SentTo(PeerA).size(), sentBefore);
    EXPECT_EQ(link_.Connections().ConnectionAt(0)->Silence, 0);
}

TEST_F(LinkTest, ShortOrForeignDatagramsOpenNothing)
{
    // A body length of 2 is too short for a presence.
    NetMessage shortOne = MakeMessage(TypeLink, 2);
    link_.DatagramReceived(shortOne.Bytes(), PeerA);
    NetMessage lying = PresenceFrom(PeerA);
    // The length byte claims 40 bytes while the datagram holds fewer, so it cannot be framed.
    lying.Bytes()[0] = 40; // claims more bytes than the datagram holds
    link_.DatagramReceived(lying.Bytes(), PeerA);
    // The all-ones, zero and multicast sources are each refused before a record is made, so the
    // count stays at zero.
    link_.DatagramReceived(PresenceFrom(0xFFFFFFFF).Bytes(), 0xFFFFFFFF);
    link_.DatagramReceived(PresenceFrom(0).Bytes(), 0);
    link_.DatagramReceived(PresenceFrom(0xE0000001).Bytes(), 0xE0000001); // multicast
    EXPECT_EQ(link_.Connections().Count(), 0);
}

TEST_F(LinkTest, HelloIsAnsweredAnnouncedAndFollowedBySessionNameAndMirrorList)
{
    // The first identified peer takes record 0.
    const int c = Identify(PeerA, "Desk");
    EXPECT_EQ(c, 0);
    EXPECT_EQ(link_.Connections().ConnectionAt(0)->Name, "Desk");
    EXPECT_EQ(host_.Messages, (std::vector<std::string>{"Desk has connected"}));
    const auto sent = transport_.SentTo(PeerA);
    // The hello is answered with three messages: the identity answer, the session name and a
    // mirror list whose count at offset 8 is 0.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].Type(), TypeLink);
    EXPECT_EQ(sent[0].Sub(), SubIdentity);
    EXPECT_EQ(sent[0].U8(8), IdentityAnswer);
    EXPECT_EQ(sent[1].Type(), TypeFile);
    EXPECT_EQ(sent[1].Sub(), SubSessionName);
    EXPECT_EQ(sent[1].Text(8), "Act One");
    EXPECT_EQ(sent[2].Sub(), SubMirrorList);
    EXPECT_EQ(sent[2].Code(), ProtocolVersion);
    EXPECT_EQ(sent[2].U16(8), 0);

    // An identified device saying hello again is not announced nor answered.
    Identify(PeerA, "Desk");
    EXPECT_EQ(host_.Messages.size(), 1u);
    // A second hello adds 2 messages to the 3 already sent: the session name and the mirror list,
    // but no answer.
    EXPECT_EQ(transport_.SentTo(PeerA).size(), 5u); // session name and mirror list again

    // Leaving closes it.
    Receive(PeerA, IdentityMessage(IdentityLeaving, ProtocolVersion, "Desk"));
    EXPECT_EQ(host_.Messages.back(), "Desk has disconnected");
    // Leaving closes the record and its outgoing stream, and with no identified peer left the link
    // counts as unconnected.
    EXPECT_FALSE(link_.Connections().ConnectionAt(0)->Open);
    EXPECT_TRUE(transport_.To(PeerA).Closed);
    EXPECT_FALSE(link_.LinkConnected());
}

TEST_F(LinkTest, IdentityWithoutNameIsConsole)
{
    // The body holds only the state byte at offset 8 and no name, so the device is announced under
    // the default name "Console".
    NetMessage m = MakeMessage(TypeLink, 2);
    m.SetSub(SubIdentity);
    m.SetCode(ProtocolVersion);
    m.Bytes()[8] = IdentityHello;
    Receive(PeerA, m);
    EXPECT_EQ(host_.Messages, (std::vector<std::string>{"Console has connected"}));
    // Too short to hold a state: ignored.
    NetMessage bare = MakeMessage(TypeLink, 0);
    bare.SetSub(SubIdentity);
    Receive(PeerB, bare);
    EXPECT_TRUE(link_.Connections().ConnectionAt(1)->Name.empty());
}

TEST_F(LinkTest, VersionMismatchIsShownOnceAndLeavesTheDeviceUnidentified)
{
    // Three mismatched hellos from two peers give a single host message, no name for either record
    // and no reply to PeerA.
    Receive(PeerA, IdentityMessage(IdentityHello, 392, "Old Desk"));
    Receive(PeerB, IdentityMessage(IdentityHello, 394, "New Desk"));
    Receive(PeerA, IdentityMessage(IdentityHello, 392, "Old Desk"));
    EXPECT_EQ(host_.Messages, (std::vector<std::string>{"Old Desk not connected - software versions do not match"}));
    EXPECT_TRUE(link_.Connections().ConnectionAt(0)->Name.empty());
    EXPECT_FALSE(link_.LinkConnected());
    EXPECT_TRUE(transport_.SentTo(PeerA).empty());
}

TEST_F(LinkTest, OnlyLinkMessagesCountBeforeAnyIdentity)
{
    // The selector is one the table below sends to CueParameter. Before the peer has identified
    // itself it reaches no handler, although it still opens a record.
    NetMessage cue = PeerMessage(TypeCueParameter, 6, 253u << 16 | 86);
    Receive(PeerA, cue);
    EXPECT_TRUE(handlers_.Calls.empty());
    EXPECT_EQ(link_.Connections().Count(), 1); // the connection is opened all the same
    // A presence on the already-open record adds nothing, so the hello sent when the record opened
    // stays the only message.
    Receive(PeerA, PresenceFrom(PeerA));
    EXPECT_EQ(transport_.SentTo(PeerA).size(), 1u); // hello

    Identify(PeerA, "Desk");
    Receive(PeerA, cue);
    // Once the peer is identified, the same message is handled for record 0 and keeps link byte 0.
    EXPECT_EQ(handlers_.Calls, (std::vector<std::string>{"CueParameter 0 link 0"}));
}

TEST_F(LinkTest, EveryBranchReachesItsHandlerAndUnknownOnesAreIgnored)
{
    Identify(PeerA, "Desk");
    struct Case {
        int Type;
        uint32_t Selector;
        const char* Handler; // nullptr: ignored
    };
    // Each case gives a type and a selector; a null handler means the message must reach no
    // handler at all.
    const Case cases[] = {
        {0, 6, "ConsoleFlag"},
        {0, 3, nullptr},
        {0, 7, nullptr},
        {1, 2260u << 16 | 240, "ChannelMove"},
        {1, 2261u << 16 | 240, nullptr},
        {2, 253u << 16 | 86, "CueParameter 0 link 0"},
        {2, 3000u << 16 | 200, "PresetChange 0"},
        {2, 3006u << 16 | 200, "PresetChange 6"},
        {2, 3007u << 16, nullptr},
        {2, 3400u << 16 | 201, "MIDIEntryChange"},
        {2, 3402u << 16, "MIDIChannelName"},
        {3, 1, "File 1"},
        {3, 2, "File 2"},
        {3, 3, "File 3"},
        {3, 4, "File 4"},
        {3, 6, "MirrorRequest"},
        {3, 7, "MirrorAnswer"},
        {3, 8, "File 8"},
        {3, 9, "File 9"},
        {3, 10, nullptr},
        {4, 0x01020304, "LiveValue"},
        {5, 0x010101F5, "ChannelAttribute"},
        {6, 0, nullptr},
        {7, 0, nullptr},
        {8, 0, "CueChannelData"},
        {9, 0, "LiveValueBlock"},
        {10, 0, nullptr},
        {11, 128, "Timecode"},
        {12, 0, nullptr},
        {255, 0, nullptr},
    };
    for (const Case& c : cases) {
        handlers_.Calls.clear();
        // Every case comes from the identified PeerA, so a case that stays empty shows that
        // dispatch ignored it, not that the sender was unknown.
        Receive(PeerA, PeerMessage(c.Type, 8, c.Selector));
        if (c.Handler)
            EXPECT_EQ(handlers_.Calls, (std::vector<std::string>{c.Handler})) << c.Type << " " << c.Selector;
        else
            EXPECT_TRUE(handlers_.Calls.empty()) << c.Type << " " << c.Selector;
    }
    // Nothing of that was answered.
    EXPECT_EQ(transport_.SentTo(PeerA).size(), 3u);
}

TEST_F(LinkTest, MessageForAllReachesMirroredConnectionsWithTheirOwnLinkAndChecksum)
{
    Identify(PeerA, "A");
    Identify(PeerB, "B");
    Identify(PeerC, "C");
    // Only records 0 and 1 are mirrored, so a message for all reaches A and B but not C, while the
    // session name and identity, sent to AllConnections, reach all three.
    link_.SetMirroring(0, true);
    link_.SetMirroring(1, true);
    for (uint32_t p : {PeerA, PeerB, PeerC}) transport_.To(p).Sent.clear();

    link_.SendMessage(CueTextMessage(253, 86, 4, "Scene 2"));
    link_.SendSessionName(AllConnections);
    link_.SendIdentity(AllConnections, IdentityHello);
    const auto a = transport_.SentTo(PeerA);
    const auto b = transport_.SentTo(PeerB);
    const auto c = transport_.SentTo(PeerC);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    ASSERT_EQ(c.size(), 2u);
    // Each copy carries its own record's link byte.
    EXPECT_EQ(a[0].Link(), 0);
    EXPECT_EQ(b[0].Link(), 1);
    EXPECT_NE(a[0].Checksum(), b[0].Checksum());
    // The copies differ only in their link byte, one higher for B, and B's checksum is one higher
    // too. So each copy's checksum is computed after its link byte is set.
    EXPECT_EQ(b[0].Checksum(), a[0].Checksum() + 1);
    EXPECT_EQ(a[0].Text(10), "Scene 2");
    EXPECT_EQ(a[0].Length(), 8 + 2 + 8 + 1 + 2);
    EXPECT_EQ(c[0].Sub(), SubSessionName);
    EXPECT_EQ(c[0].Link(), 2);
    EXPECT_EQ(c[1].Sub(), SubIdentity);
}

TEST_F(LinkTest, MessageToOneConnectionGoesThereOnly)
{
    Identify(PeerA, "A");
    Identify(PeerB, "B");
    transport_.To(PeerA).Sent.clear();
    transport_.To(PeerB).Sent.clear();
    NetMessage m = MakeMessage(TypeCueParameter, 6);
    // Link byte 1 sends the message to record 1, which is PeerB, and to no one else.
    m.SetLink(1);
    link_.SendMessage(std::move(m));
    EXPECT_TRUE(transport_.SentTo(PeerA).empty());
    EXPECT_EQ(transport_.SentTo(PeerB).size(), 1u);
}

TEST_F(LinkTest, BusyDeviceMayStaySilentLongerBeforeItIsLost)
{
    Identify(PeerA, "Desk");
    NetMessage busy = MakeMessage(TypeLink, 1);
    busy.SetSub(SubLinkStatus);
    // A busy status lets the device stay silent longer. Here it survives 100 ticks and is lost at
    // the 101st.
    busy.Bytes()[8] = StatusBusy;
    Receive(PeerA, busy);
    for (int i = 0; i < 100; ++i) link_.CheckConnections();
    EXPECT_TRUE(link_.Connections().ConnectionAt(0)->Open);
    link_.CheckConnections();
    EXPECT_FALSE(link_.Connections().ConnectionAt(0)->Open);
    EXPECT_EQ(host_.Messages.back(), "Desk connection lost");
    // The handlers hear of the loss with the same text the host showed.
    EXPECT_EQ(handlers_.Calls.back(), "Lost 0: Desk connection lost");
    EXPECT_FALSE(link_.LinkConnected());
}

TEST_F(LinkTest, ReadyStatusResetsTheWatchdogAndSilentDeviceIsLostAfterFiveTicks)
{
    Identify(PeerA, "Desk");
    // PeerB is only heard through a presence and never identifies itself, so it ends up with the
    // default name.
    Receive(PeerB, PresenceFrom(PeerB)); // heard, never identified
    for (int i = 0; i < 4; ++i) link_.CheckConnections();
    NetMessage ready = MakeMessage(TypeLink, 1);
    ready.SetSub(SubLinkStatus);
    ready.Bytes()[8] = StatusReady;
    // The ready status after 4 ticks resets A's silence, so the two later ticks leave it open. B,
    // silent through all 6 ticks, is lost.
    Receive(PeerA, ready);
    link_.CheckConnections();
    link_.CheckConnections();
    EXPECT_TRUE(link_.Connections().ConnectionAt(0)->Open);
    EXPECT_FALSE(link_.Connections().ConnectionAt(1)->Open);
    EXPECT_EQ(host_.Messages.back(), "Console connection lost");
    // Heard again: the same record opens again with a new stream.
    Receive(PeerB, PresenceFrom(PeerB));
    // The reopened record keeps index 1, and its new stream is an open one.
    EXPECT_EQ(link_.Connections().FindConnection(PeerB), 1);
    EXPECT_TRUE(link_.Connections().ConnectionAt(1)->Open);
    EXPECT_FALSE(transport_.To(PeerB).Closed);
}

TEST_F(LinkTest, PartlySentMessageHoldsBackTheNextUntilWriteReady)
{
    Identify(PeerA, "Desk");
    auto& stream = transport_.To(PeerA);
    stream.Sent.clear();
    // The stream takes 8000 bytes. The block is 15990 body bytes plus 10 more on the wire, 16000
    // in all, so only half goes out and the rest is kept as the partial.
    stream.Room = 8000;
    NetMessage block = MakeMessage(TypeFile, 15990);
    block.SetSub(SubFileBlock);
    block.SetLink(0);
    link_.SendMessage(std::move(block));
    const NetConnection* c = link_.Connections().ConnectionAt(0);
    EXPECT_TRUE(c->Blocked);
    ASSERT_TRUE(c->Partial);
    EXPECT_EQ(c->PartialSent, 8000);

    // The next message is queued behind the partial even though the stream now has room. Sending
    // it first would put its bytes in the middle of the block.
    stream.Room = 1 << 20; // the stream could take the next one now, but it must wait
    NetMessage next = MakeMessage(TypeFile, 10);
    next.SetSub(SubBlockAck);
    next.SetLink(0);
    link_.SendMessage(std::move(next));
    EXPECT_EQ(stream.Sent.size(), 8000u);
    EXPECT_EQ(c->Queue.size(), 1u);

    const SocketHandle h = transport_.HandleTo(PeerA);
    link_.WriteReady(h); // the rest of the block
    // WriteReady sends the other 8000 bytes of the block and then the 20-byte acknowledgement:
    // 16000 + 20 bytes.
    EXPECT_EQ(stream.Sent.size(), 16000u + 20u);
    EXPECT_FALSE(c->Blocked);
    const auto sent = transport_.SentTo(PeerA);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Sub(), SubFileBlock);
    EXPECT_EQ(sent[1].Sub(), SubBlockAck);
}

TEST_F(LinkTest, FlushSendsAtMostOneChunkOfAPartialAndStopsWhenTheStreamIsFull)
{
    Identify(PeerA, "Desk");
    auto& stream = transport_.To(PeerA);
    // With 10 bytes of room, 10 of the 65010-byte message go out. The three 110-byte messages then
    // wait in the queue.
    stream.Room = 10;
    NetMessage big = MakeMessage(TypeFile, 65000);
    big.SetLink(0);
    link_.SendMessage(std::move(big));
    for (int i = 0; i < 3; ++i) {
        NetMessage m = MakeMessage(TypeFile, 100);
        m.SetLink(0);
        link_.SendMessage(std::move(m));
    }
    const size_t before = stream.Sent.size();
    stream.Room = 1 << 20;
    link_.WriteReady(transport_.HandleTo(PeerA));
    // Even with ample room, one WriteReady sends exactly FlushChunk bytes of a partial message.
    EXPECT_EQ(stream.Sent.size() - before, static_cast<size_t>(FlushChunk));
    // The room set here is the rest of the big message plus 50 bytes, so the first queued message
    // becomes the new partial and two stay queued.
    stream.Room = 65010 - 10 - FlushChunk + 50; // the rest, and part of the first queued message
    link_.WriteReady(transport_.HandleTo(PeerA));
    const NetConnection* c = link_.Connections().ConnectionAt(0);
    EXPECT_TRUE(c->Partial);
    EXPECT_EQ(c->Queue.size(), 2u);
    stream.Room = 1 << 20;
    link_.WriteReady(transport_.HandleTo(PeerA));
    EXPECT_FALSE(c->Blocked);
    // 3 handshake messages plus the big one and the three small ones.
    EXPECT_EQ(transport_.SentTo(PeerA).size(), 3u + 4u);
}

TEST_F(LinkTest, StreamThatNeverConnectsQueuesAndIsTriedAgainAtTheNextPresence)
{
    std::string log;
    link_.Log().SetSink([&](const std::string& l) { log += l + "\n"; });
    // New streams stay unconnected, so whatever is sent waits in the record's queue.
    transport_.ConnectNewStreams = false;
    Receive(PeerA, PresenceFrom(PeerA));
    const NetConnection* c = link_.Connections().ConnectionAt(0);
    EXPECT_EQ(c->Queue.size(), 1u); // the hello waits
    const SocketHandle first = transport_.HandleTo(PeerA);
    // A connect failure closes both the record and its stream. The host gets the peer's address
    // and the error text; the log gets the event numbers and the record index.
    link_.ClientError(first, 0, EventConnect, "Connection refused");
    // The user reads it in words; the log has the numbers.
    EXPECT_FALSE(c->Open);
    EXPECT_TRUE(transport_.Out.at(first).Closed);
    EXPECT_EQ(host_.Messages, std::vector<std::string>{"Cannot connect to 127.0.0.3: Connection refused"});
    EXPECT_NE(log.find("client error 0 3 (connection 0)"), std::string::npos) << log;
    transport_.ConnectNewStreams = true;
    // A later presence reopens the record on a new stream.
    Receive(PeerA, PresenceFrom(PeerA));
    EXPECT_TRUE(c->Open);
    EXPECT_NE(transport_.HandleTo(PeerA), first);
    EXPECT_EQ(transport_.SentTo(PeerA).size(), 1u); // a new hello on the new stream
}

// Many peers failing at once (a flood of presences, as many as the link lets
// wait for a handshake) give the user and the log one line at once and one
// summary at the next watchdog tick, not a line per peer; a quiet period after
// that tells the next one at once.
TEST_F(LinkTest, ConnectionEventsOfAFloodAreToldOnceAndSummedUpAtTheNextTick)
{
    std::vector<std::string> log;
    // Only "client error" lines are kept, so the other log traffic does not hide the count.
    link_.Log().SetSink([&](const std::string& l) {
        if (l.starts_with("client error")) log.push_back(l);
    });
    transport_.ConnectNewStreams = false;
    constexpr int Peers = 30;
    for (uint32_t i = 0; i < Peers; ++i) link_.DatagramReceived(PresenceFrom(0x7F000A00 + i).Bytes(), 0x7F000A00 + i);
    for (uint32_t i = 0; i < Peers; ++i)
        link_.ClientError(transport_.HandleTo(0x7F000A00 + i), 0, EventConnect, "Connection refused");
    // Only the first failure is told at once; the other 29 are held back.
    EXPECT_EQ(host_.Messages, std::vector<std::string>{"Cannot connect to 127.0.10.0: Connection refused"});
    EXPECT_EQ(log, std::vector<std::string>{"client error 0 3 (connection 0)"});
    EXPECT_EQ(link_.Connections().OpenConnectionCount(), 0);

    link_.CheckConnections();
    EXPECT_EQ(host_.Messages.back(), "Cannot connect to 127.0.10.29: Connection refused (and 28 more like it)");
    EXPECT_EQ(log.back(), "client error 0 3 (connection 29) (and 28 more like it)");
    EXPECT_EQ(host_.Messages.size(), 2u);
    // A tick with nothing new held back tells nothing.
    link_.CheckConnections();
    EXPECT_EQ(host_.Messages.size(), 2u);

    // Quiet since the last tick: the next one is told at once, an identified
    // device that goes is told about by name.
    link_.DatagramReceived(PresenceFrom(PeerB).Bytes(), PeerB);
    link_.ClientError(transport_.HandleTo(PeerB), 0, EventConnect, "Connection refused");
    EXPECT_EQ(host_.Messages.back(), "Cannot connect to 127.0.0.4: Connection refused");
    transport_.ConnectNewStreams = true;
    Identify(PeerA, "Desk");
    // A failure on an identified peer's stream is told by its name, as a disconnect.
    link_.ClientError(transport_.HandleTo(PeerA), 1, EventDisconnect);
    EXPECT_EQ(host_.Messages.back(), "Desk has disconnected");
}

// A handler may run the event loop, so more bytes of the same stream (and of
// others) arrive while one of its messages is handled, and the peer may go
// meanwhile: messages are still handled whole and in order, a stream that
// closed delivers nothing more, and nothing freed is touched (the sanitizers
// watch that).
TEST_F(LinkTest, StreamReaderIsSafeToReenterAndToFreeInTheMiddleOfARead)
{
    // Records the cue number at offset 8 and then runs During, which stands in for the event loop
    // turning inside a handler.
    struct Reentering : HandlerRecorder {
        std::function<void(int cue)> During;
        std::vector<int> Cues;
        void CueParameter(int, const NetMessage& m) override
        {
            Cues.push_back(m.U16(8));
            if (During) During(m.U16(8));
        }
    } handlers;
    link_.SetHandlers(&handlers);
    Identify(PeerA, "Desk");
    Identify(PeerB, "Other");
    // Builds one stream's bytes from whole messages, each with its own checksum.
    auto stream = [](std::initializer_list<int> cues) {
        std::vector<uint8_t> bytes;
        for (int cue : cues) {
            NetMessage m = PeerMessage(TypeCueParameter, 6, static_cast<uint32_t>(CueParameterCode) << 16);
            PutMessageU16(m, 8, static_cast<uint16_t>(cue));
            m.SetChecksum();
            bytes.insert(bytes.end(), m.Bytes().begin(), m.Bytes().end());
        }
        return bytes;
    };
    std::vector<uint8_t> first = stream({1, 2});
    // The rest of message 2 and messages 3 and 4 come in while 1 is handled,
    // and a message on another stream.
    std::vector<uint8_t> rest(first.end() - 5, first.end());
    first.resize(first.size() - 5);
    for (uint8_t b : stream({3, 4})) rest.push_back(b);
    const std::vector<uint8_t> other = stream({50});
    handlers.During = [&](int cue) {
        if (cue != 1) return;
        link_.StreamBytes(7, PeerA, rest);
        link_.StreamBytes(8, PeerB, other);
    };
    link_.StreamBytes(7, PeerA, first);
    // PeerB's 50 is handled inside the nested call while cue 1 is running. PeerA's rest is not
    // handled there, and 2, 3 and 4 follow in order once 1 returns.
    EXPECT_EQ(handlers.Cues, (std::vector<int>{1, 50, 2, 3, 4}));

    // The peer goes while message 5 is handled: 6 is not handled.
    handlers.Cues.clear();
    handlers.During = [&](int cue) {
        // The stream is closed while its message 5 is still being handled, so the already buffered
        // 6 must never be dispatched.
        if (cue == 5) link_.StreamClosed(7, PeerA);
    };
    link_.StreamBytes(7, PeerA, stream({5, 6}));
    EXPECT_EQ(handlers.Cues, std::vector<int>{5});
    EXPECT_FALSE(link_.Connections().ConnectionAt(0)->Open);

    // The watchdog dropping the other peer in the middle of its stream.
    handlers.Cues.clear();
    handlers.During = [&](int cue) {
        if (cue != 60) return;
        // NormalSilenceLimit + 1 ticks with no traffic drop PeerB while its message 60 is still
        // running, so 61 is discarded.
        for (int i = 0; i <= NormalSilenceLimit; ++i) link_.CheckConnections();
    };
    link_.StreamBytes(8, PeerB, stream({60, 61}));
    EXPECT_EQ(handlers.Cues, std::vector<int>{60});
    // Only stream 8 is closed from this side. Stream 7 was ended by the peer through StreamClosed.
    EXPECT_EQ(transport_.ClosedIncoming, std::vector<SocketHandle>{8});
}

// A handler that throws ends with its message: the stream stays in step, the
// next message is handled, and the log says what happened.
TEST_F(LinkTest, ExceptionFromAHandlerEndsWithItsMessage)
{
    std::vector<std::string> log;
    link_.Log().SetSink([&](const std::string& l) { log.push_back(l); });
    struct Throwing : HandlerRecorder {
        int Handled = 0;
        void CueParameter(int, const NetMessage&) override
        {
            // Only the first call throws, so a count of 2 shows the second message was still
            // framed and handled.
            if (++Handled == 1) throw std::runtime_error("filesystem error: File name too long");
        }
    } handlers;
    link_.SetHandlers(&handlers);
    Identify(PeerA, "Desk");
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 2; ++i) {
        NetMessage m = PeerMessage(TypeCueParameter, 6, static_cast<uint32_t>(CueParameterCode) << 16);
        m.SetChecksum();
        bytes.insert(bytes.end(), m.Bytes().begin(), m.Bytes().end());
    }
    link_.StreamBytes(7, PeerA, bytes);
    EXPECT_EQ(handlers.Handled, 2);
    EXPECT_TRUE(link_.Connections().ConnectionAt(0)->Open);
    EXPECT_TRUE(transport_.ClosedIncoming.empty());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("from 127.0.0.3 not handled: filesystem error: File name too long") != std::string::npos;
    }));
}

TEST_F(LinkTest, PeerThatStopsReadingIsClosedAtTheQueueLimit)
{
    // The queue limit is lowered to 1000 so that 100 small messages with nowhere to go exceed it.
    link_.Connections().SetQueueLimit(1000);
    Identify(PeerA, "Desk");
    Identify(PeerB, "Other");
    link_.SetMirroring(0, true);
    link_.SetMirroring(1, true);
    // PeerA's stream takes nothing, so its queue grows until the limit closes it. PeerB, which
    // still has room, is not affected.
    transport_.To(PeerA).Room = 0;
    for (int i = 0; i < 100; ++i) link_.SendMessage(CueValueMessage(253, 1, 0, i));
    EXPECT_FALSE(link_.Connections().ConnectionAt(0)->Open);
    EXPECT_TRUE(link_.Connections().ConnectionAt(1)->Open);
    EXPECT_EQ(host_.Messages.back(), "Desk connection lost");
    // The other connection got every message, and the mirror list without Desk.
    EXPECT_EQ(transport_.SentTo(PeerB).size(), 4u + 100u + 1u);
}

TEST_F(LinkTest, LeavingSendsGoodbyeToAllAndClosesOnlyWhenEverythingLeft)
{
    // With nothing connected, Leave returns false and the caller can close at once.
    EXPECT_FALSE(link_.Leave()); // not connected: close at once
    Identify(PeerA, "A");
    Identify(PeerB, "B");
    transport_.To(PeerA).Room = 0;
    transport_.To(PeerB).Room = 0;
    // The goodbye cannot be written with no room, so Leave returns true and the link waits. A
    // second Leave while closing returns false.
    EXPECT_TRUE(link_.Leave());
    EXPECT_TRUE(link_.Closing());
    EXPECT_FALSE(link_.Leave());
    EXPECT_EQ(host_.CloseRequests, 0);
    EXPECT_FALSE(link_.QueuesEmpty());

    transport_.To(PeerA).Room = 1000;
    link_.WriteReady(transport_.HandleTo(PeerA));
    EXPECT_EQ(host_.CloseRequests, 0);
    transport_.To(PeerB).Room = 1000;
    link_.WriteReady(transport_.HandleTo(PeerB));
    // The host is asked to close only once both queues have drained, and only once.
    EXPECT_EQ(host_.CloseRequests, 1);
    EXPECT_TRUE(link_.QueuesEmpty());
    for (uint32_t p : {PeerA, PeerB}) {
        const auto sent = transport_.SentTo(p);
        EXPECT_EQ(sent.back().Sub(), SubIdentity);
        EXPECT_EQ(sent.back().U8(8), IdentityLeaving);
    }
}

// Every way a connection ends takes its whole record with it: both streams, the
// mirror group, the handlers' state; the user hears of it once, the log says
// why, and the next presence starts a new handshake.
TEST_F(LinkTest, ConnectionEndsWholeWhicheverWayItsStreamsOrThePeerGo)
{
    struct Case {
        const char* What;
        std::function<void(MessageRouter&, FakeTransport&)> End;
        std::string Message, Lost, Logged;
        // This is false only when the peer itself ended the accepted stream. In every other case
        // this side closes stream 1.
        bool StreamClosedHere; // the accepted stream is closed by this side
    } cases[] = {
        {"the peer leaves",
         [](MessageRouter& l, FakeTransport&) {
             NetMessage m = IdentityMessage(IdentityLeaving, ProtocolVersion, "Desk");
             m.SetChecksum();
             l.StreamBytes(1, PeerA, m.Bytes());
         },
         "Desk has disconnected", "Desk left", "closed: it left", true},
        {"its stream ends (a console killed or restarted)",
         [](MessageRouter& l, FakeTransport&) { l.StreamClosed(1, PeerA); }, "Desk has disconnected",
         "Desk disconnected", "closed: its stream ended", false},
        {"its stream cannot be framed",
         [](MessageRouter& l, FakeTransport&) {
             // The first byte claims a length of 3, under the minimum of 10 that the log line
             // names, so the stream cannot be framed.
             const std::vector<uint8_t> bad{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2};
             l.StreamBytes(1, PeerA, bad);
         },
         "Desk has disconnected", "Desk disconnected", "message length below 10", true},
        {"its accepted stream fails", [](MessageRouter& l, FakeTransport&) { l.ServerClientError(1, 1, EventReceive); },
         "Desk has disconnected", "Desk disconnected", "server client error 1 2", true},
        {"the outgoing stream fails",
         [](MessageRouter& l, FakeTransport& t) { l.ClientError(t.HandleTo(PeerA), 1, EventDisconnect); },
         "Desk has disconnected", "Desk disconnected", "client error 1 4", true},
        {"the watchdog",
         [](MessageRouter& l, FakeTransport&) {
             // Presences from PeerB keep that connection's silence at zero, so only Desk, which is
             // silent, is lost, after NormalSilenceLimit + 1 ticks.
             for (int i = 0; i <= NormalSilenceLimit; ++i) {
                 l.DatagramReceived(PresenceFrom(PeerB).Bytes(), PeerB);
                 l.CheckConnections();
             }
         },
         "Desk connection lost", "Desk connection lost", "nothing heard for 6 watchdog ticks", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FakeTransport transport;
        RecordingHost host;
        HandlerRecorder handlers;
        MessageRouter link(transport, host, Own);
        link.SetHandlers(&handlers);
        std::string log;
        link.Log().SetSink([&](const std::string& l) { log += l + "\n"; });
        // Desk speaks on accepted stream 1, Other on stream 2; both are mirrored.
        const auto say = [&](SocketHandle stream, uint32_t from, NetMessage m) {
            m.SetChecksum();
            link.StreamBytes(stream, from, m.Bytes());
        };
        say(1, PeerA, IdentityMessage(IdentityHello, ProtocolVersion, "Desk"));
        say(2, PeerB, IdentityMessage(IdentityHello, ProtocolVersion, "Other"));
        link.SetMirroring(0, true);
        link.SetMirroring(1, true);
        // Recomputed so that the link counts as mirroring before the end, and the check afterwards
        // shows the other member keeps it.
        link.RecomputeMirroring();
        const SocketHandle out = transport.HandleTo(PeerA);
        // Cleared so that only what the end itself caused is compared.
        host.Messages.clear();
        handlers.Calls.clear();

        c.End(link, transport);
        const NetConnection* desk = link.Connections().ConnectionAt(0);
        EXPECT_FALSE(desk->Open);
        EXPECT_FALSE(desk->Mirrored);
        EXPECT_TRUE(transport.Out.at(out).Closed);
        EXPECT_EQ(transport.ClosedIncoming,
                  c.StreamClosedHere ? std::vector<SocketHandle>{1} : std::vector<SocketHandle>{});
        EXPECT_EQ(host.Messages, std::vector<std::string>{c.Message});
        EXPECT_EQ(handlers.Calls, std::vector<std::string>{"Lost 0: " + c.Lost});
        EXPECT_NE(log.find(c.Logged), std::string::npos) << log;
        // The other device carries on, still mirrored, and hears that Desk left the group.
        EXPECT_TRUE(link.Connections().ConnectionAt(1)->Open);
        EXPECT_TRUE(link.Mirroring());
        EXPECT_EQ(transport.SentTo(PeerB).back().Sub(), SubMirrorList);
        EXPECT_EQ(transport.SentTo(PeerB).back().U16(8), 1);
        // A later end of the same connection says nothing again.
        link.StreamClosed(1, PeerA);
        EXPECT_EQ(host.Messages.size(), 1u);

        // Desk comes back: its presence opens the record on a new stream with a hello,
        // and its answer identifies it again.
        link.DatagramReceived(PresenceFrom(PeerA).Bytes(), PeerA);
        // The pointer taken earlier still refers to the same record, now reopened at index 0.
        ASSERT_TRUE(desk->Open);
        EXPECT_NE(transport.HandleTo(PeerA), out);
        const auto hello = transport.SentTo(PeerA);
        ASSERT_EQ(hello.size(), 1u);
        EXPECT_EQ(hello[0].U8(8), IdentityHello);
        say(3, PeerA, IdentityMessage(IdentityAnswer, ProtocolVersion, "Desk"));
        EXPECT_EQ(desk->Name, "Desk");
        EXPECT_EQ(host.Messages.back(), "Desk has connected");
    }
}

TEST_F(LinkTest, StreamWhoseMessageNeverCompletesEndsItsConnection)
{
    Identify(PeerA, "A");
    NetMessage m = PeerMessage(TypeCueParameter, 100, 253u << 16);
    // Stream 1 holds 50 bytes of a longer message and stream 2 only 5, so neither message can
    // complete.
    link_.StreamBytes(1, PeerA, {m.Bytes().data(), 50});
    link_.StreamBytes(2, PeerA, {m.Bytes().data(), 5}); // not even a header yet
    // Presences keep the record's silence at zero, so only the stall counter can end it:
    // StreamStallLimit ticks leave both streams open, and the next one closes them.
    for (int i = 0; i < MessageRouter::StreamStallLimit; ++i) {
        link_.DatagramReceived(PresenceFrom(PeerA).Bytes(), PeerA);
        link_.CheckConnections();
    }
    EXPECT_TRUE(transport_.ClosedIncoming.empty());
    link_.CheckConnections();
    EXPECT_EQ(transport_.ClosedIncoming.size(), 2u);
    EXPECT_FALSE(link_.Connections().ConnectionAt(0)->Open);
    EXPECT_EQ(host_.Messages.back(), "A has disconnected");
}

TEST_F(LinkTest, MirrorListMarksGroupAndDialogRowsShowOpenRecordsOnly)
{
    Identify(PeerA, "A");
    Identify(PeerB, "B");
    Identify(PeerC, "C");
    NetMessage session = MakeMessage(TypeFile, 6);
    session.SetSub(SubSessionName);
    PutMessageText(session, 8, "Act 2");
    Receive(PeerC, session);
    NetMessage list = MakeMessage(TypeLink, 2 + 8);
    list.SetSub(SubMirrorList);
    list.SetCode(ProtocolVersion);
    PutMessageU16(list, 8, 2);
    PutMessageAddress(list, 10, PeerC);
    // The list names two addresses, C and one with no record. Both are kept as given, and only C
    // is marked as a member of A's group.
    PutMessageAddress(list, 14, 0x0A000001); // not a connection: only stored
    Receive(PeerA, list);
    // B leaves, so its record is closed and the dialog rows skip it: only records 0 and 2 are
    // listed.
    Receive(PeerB, IdentityMessage(IdentityLeaving, ProtocolVersion, "B"));

    const auto rows = link_.ListConnections();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Index, 0);
    EXPECT_EQ(rows[0].Address, "127.0.0.3");
    EXPECT_EQ(rows[0].Mirror, 'A');
    EXPECT_EQ(rows[1].Index, 2);
    EXPECT_EQ(rows[1].Name, "C");
    EXPECT_EQ(rows[1].Mirror, 'A');
    EXPECT_EQ(rows[1].Session, "Act 2");
    EXPECT_EQ(link_.Connections().ConnectionAt(0)->MirrorList, (std::vector<uint32_t>{PeerC, 0x0A000001}));
}

TEST_F(LinkTest, MirrorSwitchFromPeerMarksItAndOffRecomputes)
{
    Identify(PeerA, "A");
    NetMessage on = MakeMessage(TypeLink, 2);
    on.SetSub(SubMirrorSwitch);
    // A value of 1 at offset 8 switches mirroring on for the sender's record.
    PutMessageU16(on, 8, 1);
    Receive(PeerA, on);
    EXPECT_TRUE(link_.Connections().ConnectionAt(0)->Mirrored);
    EXPECT_TRUE(link_.MirrorMatched());
    link_.SetMirroringOn();
    // A mirrored device's session name becomes the editor's.
    NetMessage session = MakeMessage(TypeFile, 4);
    session.SetSub(SubSessionName);
    PutMessageText(session, 8, "Act");
    Receive(PeerA, session);
    EXPECT_EQ(host_.MirroredName, "Act");

    NetMessage off = MakeMessage(TypeLink, 2);
    off.SetSub(SubMirrorSwitch);
    // A switch whose value at offset 8 is zero turns mirroring off and recomputes. Two mirror
    // lists go out, the earlier with a count of 1.
    Receive(PeerA, off);
    EXPECT_FALSE(link_.Mirroring());
    EXPECT_FALSE(link_.MirrorMatched());
    const auto sent = transport_.SentTo(PeerA);
    EXPECT_EQ(sent.back().Sub(), SubMirrorList);
    EXPECT_EQ(sent[sent.size() - 2].Sub(), SubMirrorList);
    EXPECT_EQ(sent[sent.size() - 2].U16(8), 1);
}

TEST_F(LinkTest, DiagnosticLogHasOneLinePerCopyAndPerReceivedMessageButTimecode)
{
    std::vector<std::string> lines;
    link_.Log().SetSink([&](const std::string& l) { lines.push_back(l); });
    Identify(PeerA, "A");
    Receive(PeerA, PeerMessage(TypeTimecode, 5, 128));
    // The received hello gives one 'R' line and the three replies give 'S' lines, so the four
    // lines show the received timecode added none.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "R 14 0 01890001 0101");
    EXPECT_EQ(lines[1].substr(0, 7), "S 22 0 ");
}

TEST_F(LinkTest, PresenceDatagram)
{
    link_.BroadcastPresence();
    ASSERT_EQ(transport_.Broadcasts.size(), 1u);
    // The whole presence datagram is compared byte for byte, checksum included.
    EXPECT_EQ(transport_.Broadcasts[0], (std::vector<uint8_t>{14, 0, 255, 0, 0, 0, 0, 0, 127, 0, 0, 2, 0x8E, 0x01}));
}

} // namespace
} // namespace k7
