// Message layout, checksum, log lines, addresses and the stream framing.
#include <gtest/gtest.h>

#include "link/Framing.h"
#include "link/NetMessage.h"

namespace k7 {
namespace {

TEST(NetMessageTest, BuiltMessageHasLengthAllConnectionsTypeAndZeroedFields)
{
    NetMessage m = MakeMessage(TypeCueParameter, 6);
    // Bytes 0 and 1 hold the total length low byte first, 10 header bytes plus 6 payload making
    // 16; byte 2 is 255 for all connections, byte 3 is the type, and the rest start at zero.
    const std::vector<uint8_t> expected{16, 0, 255, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(m.Bytes(), expected);
    EXPECT_EQ(m.PayloadLength(), 6);
    // MaxPayloadLength is the largest payload whose total, with the 10 header bytes, still fits
    // the 16-bit length field: 65525 + 10 = 65535. One byte more throws.
    EXPECT_THROW(MakeMessage(0, MaxPayloadLength + 1), std::length_error);
    EXPECT_EQ(MakeMessage(0, MaxPayloadLength).Length(), 65535);
}

TEST(NetMessageTest, ChecksumOfTenByteMessageCoversHeaderOnlyAndFollowsLink)
{
    NetMessage m = MakeMessage(TypeLink, 0);
    m.SetId(0x01020304);
    m.SetChecksum();
    // The sum covers length 10, link 255, type 0 and the id's bytes, which SetId stores low byte
    // first as 4, 3, 2, 1. The two checksum bytes are left out.
    EXPECT_EQ(m.Checksum(), 10 + 255 + 0 + 4 + 3 + 2 + 1);
    m.SetLink(1);
    m.SetChecksum();
    // Only the link byte changed, so the sum drops from 275 to 21.
    EXPECT_EQ(m.Checksum(), 10 + 1 + 10);
    // The sum wraps at 16 bits.
    NetMessage big = MakeMessage(TypeFile, 300);
    for (auto& b : big.Payload()) b = 0xFF;
    big.SetChecksum();
    // Length 310 adds bytes 54 and 1, then link 255, type 3 and 300 payload bytes of 255. That is
    // 76813 in all, which the cast wraps to 11277.
    EXPECT_EQ(big.Checksum(), static_cast<uint16_t>(310 % 256 + 310 / 256 + 255 + 3 + 300 * 255));
}

TEST(NetMessageTest, SelectorReadsPerType)
{
    NetMessage m = MakeMessage(TypeCueParameter, 2);
    m.SetParam(-2);
    m.SetCode(3402);
    // Param sits in bytes 4 and 5 and Code in 6 and 7, both low byte first. Sub and Kind read
    // bytes 4 and 5 alone, so -2 shows as 0xFE and 0xFF, and Id reads all four bytes as one value.
    EXPECT_EQ(m.Param(), -2);
    EXPECT_EQ(m.Code(), 3402);
    EXPECT_EQ(m.Sub(), 0xFE);
    EXPECT_EQ(m.Kind(), 0xFF);
    EXPECT_EQ(m.Id(), static_cast<int32_t>(3402u << 16 | 0xFFFE));
}

TEST(NetMessageTest, FieldsOutsideThePayloadReadAsNothing)
{
    NetMessage m = MakeMessage(TypeFile, 3);
    // A 3-byte payload spans offsets 8 to 10, with the checksum at 11 and 12.
    m.Bytes()[8] = 'a';
    m.Bytes()[9] = 'b';
    m.Bytes()[10] = 'c'; // no NUL before the checksum
    m.SetChecksum();
    // Text stops at the payload's end when no NUL comes first. U32 at 8 and U16 at 10 would read
    // into the checksum, and offset 20 lies past the message, so each of these reads as zero or
    // empty.
    EXPECT_EQ(m.Text(8), "abc");
    EXPECT_EQ(m.U32(8), 0u);
    EXPECT_EQ(m.U16(10), 0u);
    EXPECT_EQ(m.Text(20), "");
}

TEST(NetMessageTest, LogLine)
{
    NetMessage m = MakeMessage(TypeLink, 12);
    m.SetSub(1);
    m.SetCode(393);
    m.Bytes()[8] = 2;
    m.Bytes()[9] = 4;
    // 22 is 10 + 12 payload, and the type prints in decimal. The id prints as eight hex digits,
    // with code 393 (0x189) above sub 1. Then comes the 16-bit value at offset 8, low byte 2 and
    // high byte 4, shown as 0402.
    EXPECT_EQ(MessageLogLine('S', m), "S 22 0 01890001 0402");
    NetMessage bare = MakeMessage(11, 0);
    // The checksum is 10 + 255 + 11 = 276, which prints as hex 0114.
    bare.SetChecksum();
    EXPECT_EQ(MessageLogLine('R', bare), "R 10 11 00000000 0114"); // offset 8 is the checksum here
}

TEST(NetMessageTest, Addresses)
{
    EXPECT_EQ(ParseAddress("127.0.0.2"), 0x7F000002u);
    EXPECT_EQ(AddressText(0xC0A80A01), "192.168.10.1");
    // Each malformed form gives 0: too few parts, a trailing dot, an octet over 255, an empty
    // part, letters, or a trailing space.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.", "256.1.1.1", "1..2.3", "a.b.c.d", "1.2.3.4 "})
        EXPECT_EQ(ParseAddress(bad), 0u) << bad;
    NetMessage m = MakeMessage(TypeLink, 4);
    PutMessageAddress(m, 8, 0x7F000003);
    // Addresses go into the message most significant byte first, unlike the length and id.
    EXPECT_EQ(m.Bytes()[8], 127);
    EXPECT_EQ(m.Bytes()[11], 3);
    EXPECT_EQ(m.Address(8), 0x7F000003u);
}

// A stream of three messages (10, 16 and 300 bytes) cut into pieces.
std::vector<uint8_t> ThreeMessages()
{
    std::vector<uint8_t> stream;
    for (int payload : {0, 6, 290}) {
        NetMessage m = MakeMessage(TypeCueParameter, payload);
        // Each message's param is its payload size, so the receiver can tell the three apart and
        // check their order.
        m.SetParam(static_cast<int16_t>(payload));
        m.SetChecksum();
        stream.insert(stream.end(), m.Bytes().begin(), m.Bytes().end());
    }
    return stream;
}

TEST(FramingTest, MessagesArriveWholeAndInOrderHoweverTheStreamIsCut)
{
    const std::vector<uint8_t> stream = ThreeMessages();
    const std::vector<std::vector<size_t>> cuts{
        {stream.size()},                                     // all in one read
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, // byte by byte at first
        {9, 1, 15, 2, 100},                                  // cut inside headers and payloads
        {10, 16, 300},                                       // exactly on the message bounds
        {26, 5, 295},                                        // two messages and a header piece in one read
    };
    for (const auto& sizes : cuts) {
        StreamFramer framer;
        std::vector<int> params;
        size_t pos = 0;
        for (size_t i = 0; pos < stream.size(); ++i) {
            // Reads past the end of a cut list take the rest of the stream at once, and each read
            // is clipped to what remains. In the byte-by-byte cut the last 309 bytes therefore
            // come in one read.
            const size_t n = std::min(i < sizes.size() ? sizes[i] : stream.size(), stream.size() - pos);
            EXPECT_TRUE(framer.Feed({stream.data() + pos, n}, [&](NetMessage& m) { params.push_back(m.Param()); }));
            pos += n;
        }
        EXPECT_EQ(params, (std::vector<int>{0, 6, 290})) << "first cut " << sizes[0];
        // After the last byte of the last message, nothing is left half read.
        EXPECT_FALSE(framer.InProgress());
    }
}

// The framer moves each message into a buffer it uses again: every message,
// short or long, arrives byte for byte as sent, also after a longer one, and
// also when a handler takes the message away with it.
TEST(FramingTest, EveryMessageArrivesByteForByteWhateverItsLength)
{
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint8_t> stream;
    for (int payload : {0, 7, 2, 6, 7, 300, 1, 0, 65525}) {
        NetMessage m = MakeMessage(TypeCueParameter, payload);
        // Bytes from offset 4 up to the checksum get a pattern that shifts with each message, so a
        // stale or mixed buffer would show. The length, link and type bytes stay as built.
        for (size_t i = 4; i + 2 < m.Bytes().size(); ++i) m.Bytes()[i] = static_cast<uint8_t>(i * 7 + sent.size());
        m.SetChecksum();
        sent.push_back(m.Bytes());
        stream.insert(stream.end(), m.Bytes().begin(), m.Bytes().end());
    }
    for (size_t piece : {stream.size(), size_t{13}, size_t{1}}) {
        // With keep, the handler moves the bytes out of the message, so the framer must not depend
        // on them after the handler returns.
        for (bool keep : {false, true}) {
            StreamFramer framer;
            std::vector<std::vector<uint8_t>> received;
            for (size_t pos = 0; pos < stream.size(); pos += piece)
                framer.Feed({stream.data() + pos, std::min(piece, stream.size() - pos)},
                            [&](NetMessage& m) { received.push_back(keep ? std::move(m.Bytes()) : m.Bytes()); });
            EXPECT_EQ(received, sent) << "pieces of " << piece << (keep ? ", kept" : "");
        }
    }
}

TEST(FramingTest, LengthBelowTenPutsTheStreamOutOfStepForGood)
{
    std::vector<uint8_t> stream = ThreeMessages();
    std::vector<uint8_t> bad{9, 0, 255, 0, 0, 0, 0, 0, 0, 0};
    // A header claiming 9 bytes, below the 10-byte minimum, goes right after the first message.
    stream.insert(stream.begin() + 10, bad.begin(), bad.end());
    StreamFramer framer;
    int delivered = 0;
    EXPECT_FALSE(framer.Feed(stream, [&](NetMessage&) { ++delivered; }));
    EXPECT_EQ(delivered, 1); // the message before the bad header only
    EXPECT_TRUE(framer.OutOfStep());
    // Once out of step, the framer refuses even a well-formed stream and delivers nothing.
    EXPECT_FALSE(framer.Feed(ThreeMessages(), [&](NetMessage&) { ++delivered; }));
    EXPECT_EQ(delivered, 1);
}

TEST(FramingTest, UnfinishedMessageStaysInProgress)
{
    const std::vector<uint8_t> stream = ThreeMessages();
    StreamFramer framer;
    int delivered = 0;
    // 40 bytes hold the first two messages (10 + 16) and 14 bytes of the 300-byte third, which
    // Received counts.
    framer.Feed({stream.data(), 40}, [&](NetMessage&) { ++delivered; });
    EXPECT_EQ(delivered, 2);
    EXPECT_TRUE(framer.InProgress());
    EXPECT_EQ(framer.Received(), 14u);
}

} // namespace
} // namespace k7
