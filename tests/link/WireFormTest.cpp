// Message forms checked against bytes written out by hand, not against the
// program's own encoder: the transfer header of a file block, the cue
// parameters the edit layer sends, and a whole cue as the sender puts it on the
// link (and as the decoder reads it back).
#include <gtest/gtest.h>

#include <initializer_list>

#include "link/ShowSender.h"
#include "link/Transfer.h"
#include "link/WholeCue.h"
#include "session/ShowBuilder.h"
#include "support/FakeLink.h"

namespace k7 {
namespace {

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
Bytes Zeros(size_t n) { return Bytes(n, 0); }
Bytes Slice(const NetMessage& m, size_t from, size_t count)
{
    return Bytes(m.Bytes().begin() + static_cast<std::ptrdiff_t>(from),
                 m.Bytes().begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Block 2 of 5, a full block, transfer 0x1234, rejected, of "C:\A.SES".
const Bytes TransferHeaderBytes = Cat({
    {0x02, 0x00, 0x00, 0x00},                  // block
    {0x05, 0x00, 0x00, 0x00},                  // blocks in the file
    {0x00, 0x40},                              // bytes in this block: 16384
    {0x34, 0x12},                              // transfer id
    {0x01, 0x00},                              // status: rejected
    {'C', ':', '\\', 'A', '.', 'S', 'E', 'S'}, // file name,
    Zeros(72),                                 // NUL-padded to 80 bytes
});

TEST(WireForm, TransferHeaderIsWrittenAndReadAtItsOffsets)
{
    ASSERT_EQ(TransferHeaderBytes.size(), static_cast<size_t>(TransferHeaderSize));
    TransferHeader h;
    h.Block = 2;
    h.BlockCount = 5;
    h.BlockBytes = 16384;
    h.TransferId = 0x1234;
    h.Status = AckRejected;
    h.FileName = "C:\\A.SES";
    NetMessage written = MakeMessage(TypeFile, TransferHeaderSize);
    h.Write(written);
    EXPECT_EQ(Slice(written, 8, TransferHeaderSize), TransferHeaderBytes);

    NetMessage received = MakeMessage(TypeFile, TransferHeaderSize);
    std::copy(TransferHeaderBytes.begin(), TransferHeaderBytes.end(), received.Bytes().begin() + 8);
    const std::optional<TransferHeader> read = TransferHeader::Read(received);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Block, 2);
    EXPECT_EQ(read->BlockCount, 5);
    EXPECT_EQ(read->BlockBytes, 16384);
    EXPECT_EQ(read->TransferId, 0x1234);
    EXPECT_EQ(read->Status, AckRejected);
    EXPECT_EQ(read->FileName, "C:\\A.SES");
}

// A value and a text for cue 4, as the sender builds them: the whole message
// but its checksum, which is set as it is sent.
TEST(WireForm, CueParameterMessagesAreWrittenAtTheirOffsets)
{
    struct Case {
        const char* What;
        NetMessage Message;
        Bytes Expected;
    };
    const Bytes header = {0xFF, 0x02}; // for all connections, type 2
    const Case cases[] = {
        {"value -2 of parameter 1", CueValueMessage(253, 1, 4, -2),
         Cat({{0x10, 0x00}, header, {0x01, 0x00, 0xFD, 0x00}, {0x04, 0x00}, {0xFE, 0xFF, 0xFF, 0xFF}})},
        {"name", CueTextMessage(253, 86, 4, "Hi"),
         Cat({{0x10, 0x00}, header, {0x56, 0x00, 0xFD, 0x00}, {0x04, 0x00}, {'H', 'i', 0x00}, {0x00}})},
        {"empty name", CueTextMessage(253, 86, 4, ""),
         Cat({{0x0E, 0x00}, header, {0x56, 0x00, 0xFD, 0x00}, {0x04, 0x00}, {0x00, 0x00}})},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.Message.Bytes().size(), c.Expected.size() + 2) << c.What;
        EXPECT_EQ(Slice(c.Message, 0, c.Expected.size()), c.Expected) << c.What;
    }
}

// Cue 2.50 "Go": three values, one scope item, no channel records, no MIDI
// entry, relay 1 on, a crossfade of 75 frames, step time of 400 and Play
// From 4000 quarter frames, Locate To 1200 (which does not travel), notes "Hi".
void MakeCue(Show& show)
{
    AddCueMap(show, {MakeKey(MakeChannelId(1, 1), 1, 1), MakeKey(MakeChannelId(1, 1), 3, 1),
                     MakeKey(MakeChannelId(1, 1), 3, 2)});
    AddCue(show, 100, "First");
    CueRecord& cue = AddCue(show, 250, "Go");
    cue.Header.TimeStamp = 0x01020304;
    cue.Header.MapId = 1;
    cue.Header.MapCount = 3;
    cue.Header.ValueCount = 3;
    cue.Values = {10, 20, 30};
    cue.Scope = {};
    cue.SetScopeItem(3, 1, true); // section 3: byte 2 * 23, bit 1
    cue.InputScope = {};
    cue.SetInputBit(0, true);
    cue.Channels.clear();
    cue.Flags = 0x0001;
    cue.RelayOn = 1;
    cue.RelayPulse = 0;
    cue.Crossfade = 75;
    cue.Timing.UseStepTime = 1;
    cue.Timing.MachineControl = McPlayFrom | McLocateTo;
    cue.Timing.RowHeight = 18;
    cue.Timing.StepDuration = 400;
    cue.Timing.PlayFrom = 4000;
    cue.Timing.PlayTo = 0;
    cue.Timing.LocateTo = 1200;
    cue.Timing.TextColour = 0x0000FF;
    cue.Timing.BackColour = DefaultBackColour;
    cue.Notes = "Hi";
}

Bytes ScopeBytes()
{
    Bytes scope = Zeros(16 * 23);
    scope[2 * 23] = 0x02;
    return scope;
}

const Bytes WholeCueBytes = Cat({
    {0x02, 0x00, 'G', 'o'},                                             // name
    {0x04, 0x03, 0x02, 0x01, 0x00, 0x03, 0x00, 0x01, 0x00, 0x03, 0x00}, // header: time, kind, values, map, maps
    {10, 20, 30},                                                       // values
    ScopeBytes(),                                                       // 16 scope sets of 23 bytes
    {0x00, 0x00},                                                       // no channel records
    Cat({{0x01}, Zeros(31)}),                                           // input scope: channel bit 0
    {0x01, 0x00},                                                       // flags
    {0xFF, 0xFF},                                                       // no MIDI entry
    {0x01, 0x00, 0x00, 0x00},                                           // relays on
    {0x00, 0x00, 0x00, 0x00},                                           // relays pulsed
    Zeros(130),                                                         //
    {0x00},                                                             // input scope not inverted
    {75, 0x00},                                                         // crossfade
    Zeros(16),                                                          //
    Zeros(300),                                                         //
    {0x01, 0x05, 18, 0x00},   // step time on, Play From and Locate To, row height
    {0x90, 0x01, 0x00, 0x00}, // step duration 400
    {0xA0, 0x0F, 0x00, 0x00}, // Play From 4000
    {0x00, 0x00, 0x00, 0x00}, // Play To
    {0xFA, 0x00, 0x00, 0x00}, // number 250
    {0xFF, 0x00, 0x00, 0x00}, // text colour
    {0x05, 0x00, 0x00, 0x80}, // background colour
    {0x02, 0x00, 'H', 'i'},   // notes
});

TEST(WireForm, WholeCueMessageCarriesTheCueFieldByField)
{
    test::FakeTransport transport;
    test::RecordingHost host;
    constexpr uint32_t Own = 0x7F000502, Peer = 0x7F000503;
    MessageRouter link(transport, host, Own);
    NetMessage hello = test::IdentityMessage(IdentityHello, ProtocolVersion, "Desk");
    hello.SetChecksum();
    link.DispatchMessage(Peer, hello);
    link.SetMirroring(link.Connections().FindConnection(Peer), true);
    Show show;
    MakeCue(show);
    ShowSender sender(link, [&] { return &show; });

    const size_t before = transport.SentTo(Peer).size();
    sender.SendWholeCue(1);
    const std::vector<NetMessage> sent = transport.SentTo(Peer);
    // The whole cue, then its Locate To point, which the whole form has no place for.
    ASSERT_EQ(sent.size(), before + 2);
    const NetMessage& m = sent[before];
    EXPECT_EQ(m.Type(), TypeCueChannelData);
    EXPECT_EQ(m.Id(), 0);
    ASSERT_EQ(m.PayloadLength(), static_cast<int>(2 + WholeCueBytes.size()));
    EXPECT_EQ(Slice(m, 8, 2), (Bytes{0x01, 0x00})); // cue index
    EXPECT_EQ(Slice(m, 10, WholeCueBytes.size()), WholeCueBytes);
    const NetMessage& locate = sent.back();
    EXPECT_EQ(locate.Type(), TypeCueParameter);
    EXPECT_EQ(Slice(locate, 4, 4), (Bytes{168, 0x00, 253, 0x00}));               // Locate To, code 253
    EXPECT_EQ(Slice(locate, 8, 6), (Bytes{0x01, 0x00, 0xB0, 0x04, 0x00, 0x00})); // cue 1, 1200

    // Read back from the same bytes: every field but Locate To.
    std::string problem;
    const DecodedCue decoded = DecodeWholeCue(WholeCueBytes, &problem);
    ASSERT_TRUE(decoded.Cue) << problem;
    CueRecord expected = *GetCue(show, 1);
    expected.Timing.LocateTo = 0;
    EXPECT_TRUE(decoded.Cue->Fields() == expected.Fields());
    EXPECT_EQ(decoded.Cue->Values, expected.Values);
    EXPECT_EQ(decoded.MidiIndex, NoMidiIndex);
}

} // namespace
} // namespace k7
