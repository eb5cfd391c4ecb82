// The mirroring receiver on a fake link: the mirror check from both sides, and
// every show-data update applied to a small show, including the messages that
// must be ignored (short, naming what does not exist) without a change.
#include <gtest/gtest.h>

#include <functional>

#include "link/ShowReceiver.h"
#include "link/ShowSender.h"
#include "link/WholeCue.h"
#include "session/ShowBuilder.h"
#include "support/EditRecorders.h"
#include "support/FakeLink.h"

namespace k7 {
namespace {

using test::FakeTransport;
using test::IdentityMessage;

// Drives ShowReceiver through a MessageRouter on a fake transport. Each Rig builds a small show
// with three channels, two cues, a MIDI entry and a preset, identifies peer A, and feeds
// checksummed messages into DispatchMessage. The tests then read what the router sent to each peer
// and the show's state, including its encoded session and preset files. They also read the
// router's log, the user messages, and the edit context's RecordingLink, which must stay empty
// because received changes are applied without being sent back out. The last test pairs a
// ShowSender on one rig with the receiver on another.
constexpr uint32_t Own = 0x7F000002;
constexpr uint32_t PeerA = 0x7F000003;
constexpr uint32_t PeerB = 0x7F000004;
constexpr ChannelId Kick = 0x0101, Snare = 0x0102, Hat = 0x0103;
// Both gain keys, like MakeKey(Kick, 0, 0), are in the rig's cue map, in this order: that key,
// KickGain, then SnareGain. Cue values can therefore be stored for them.
constexpr ParameterKey KickGain = MakeKey(Kick, 2, 1);
constexpr ParameterKey SnareGain = MakeKey(Snare, 2, 1);

// A message as a peer builds it: selector and payload bytes.
NetMessage Message(int type, uint32_t selector, const Bytes& payload)
{
    // The selector goes at byte 4 and the payload from byte 8. The copy relies on MakeMessage
    // having reserved payload.size() bytes after that point.
    NetMessage m = MakeMessage(type, static_cast<int>(payload.size()));
    PutMessageU32(m, 4, selector);
    std::copy(payload.begin(), payload.end(), m.Bytes().begin() + 8);
    return m;
}
// The param fills the low 16 bits and the code the high 16, so ParamCode(241, 2260) is 0x08D400F1.
// The uint16_t cast keeps a negative or large param from spilling into the code half. SubCode
// packs a sub the same way, with code 0 by default.
uint32_t ParamCode(int param, int code) { return static_cast<uint16_t>(param) | static_cast<uint32_t>(code) << 16; }
uint32_t SubCode(int sub, int code = 0) { return static_cast<uint32_t>(sub) | static_cast<uint32_t>(code) << 16; }

// Payload pieces.
Bytes U16(int v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
// Little-endian, low byte first: U32(0x12345678) gives 78 56 34 12. U16 above lays out its two
// bytes the same way.
Bytes U32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
// A NUL ends each text, so Text("Bass") is five bytes. This lets a second text follow a first in
// one payload.
Bytes Text(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
// Parts are joined in list order with nothing between them, so field offsets in a payload are just
// the sums of the earlier parts' sizes.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Records each handler call that the receiver passes on to the next handler, with its connection
// index, as in "File 0". Tests can then check which events went on and in what order.
class ForwardRecorder : public LinkHandlers {
public:
    std::vector<std::string> Calls;
    void FileMessage(int c, const NetMessage&) override { Calls.push_back("File " + std::to_string(c)); }
    void LinkStatusReceived(int c) override { Calls.push_back("Status " + std::to_string(c)); }
    void ConnectionLost(int c, const std::string&) override { Calls.push_back("Lost " + std::to_string(c)); }
    void ConnectionReleased(int c) override { Calls.push_back("Released " + std::to_string(c)); }
};

// One editor: a link on fakes, a small show, and the receiver between them.
// Peer A is identified.
struct Rig : ShowReceiverHost {
    FakeTransport Transport;
    test::RecordingHost Host;
    // Members are built in declaration order. Every member handed to a constructor here and below
    // (Transport, Host, TheShow, Views, User, Echo, Link, Next) is declared above the member that
    // takes it, and reordering them would pass members not yet built.
    MessageRouter Link{Transport, Host, Own};
    Show TheShow;
    test::ViewRecorder Views;
    test::ScriptedUser User;
    RecordingLink Echo; // whatever the edit layer would send: received changes must send nothing
    EditContext Ctx{TheShow, Views, User, Echo};
    NoClockViews TheClockViews;
    CueClock TheClock;
    ForwardRecorder Next;
    ShowReceiver Receiver{Link, *this, &Next};
    // Kept in mixed case: the mirror check compares it with the path a request carries, which
    // matches only when the request carries it lowered.
    std::string Path = "C:\\SHOWS\\Act1.SES";
    std::vector<std::string> Log;
    // Stays -1 until Identify at the end of the constructor stores the connection index that peer
    // A gets.
    int A = -1;
    bool IsConsole = false; // a console takes the MIDI channel names; the editor does not

    // The show is filled and its key lists built before the handlers are attached. SetHandlers and
    // the log sink come before Identify, so the identity hello already goes through the receiver
    // and its log lines are kept.
    Rig()
    {
        AddChannel(TheShow, 1, 1, "Kick", 0);
        AddChannel(TheShow, 1, 2, "Snare", 0);
        AddChannel(TheShow, 1, 3, "Hat", 0);
        AddCueMap(TheShow, {MakeKey(Kick, 0, 0), KickGain, SnareGain});
        AddCue(TheShow, 100, "One");
        AddCue(TheShow, 200, "Two");
        SetLiveSnapshot(TheShow);
        AddMidiEntry(TheShow, 0, Bytes{0xC0, 5});
        TheShow.MIDIList.Entries[0]->Name = "Horns";
        // The preset is tied to the Kick channel, so the preset cases work on a library holding
        // one item at index 0.
        AddPresetEntry(TheShow, 0, "Lead", 0, Bytes(3, 0), FindChannel(TheShow.Console, Kick));
        for (size_t k = 0; k < tConsole::SignatureSize; ++k)
            TheShow.Console.ConsoleRecord[k] = static_cast<uint8_t>(k + 1);
        TheShow.SessionName = "Act One";
        BuildKeyLists(TheShow);
        Link.SetHandlers(&Receiver);
        Link.Log().SetSink([this](const std::string& line) { Log.push_back(line); });
        A = Identify(PeerA, "Desk");
    }
    EditContext& Edit() override { return Ctx; }
    std::string MirrorPath() const override { return Path; }
    ClockViews& ClockWindows() override { return TheClockViews; }
    CueClock& Clock() override { return TheClock; }
    bool TakesMidiChannelNames() const override { return IsConsole; }

    // The checksum is set last, after every payload byte is in place, because the helpers above
    // write bytes without updating it.
    void Receive(NetMessage m, uint32_t from = PeerA)
    {
        m.SetChecksum();
        Link.DispatchMessage(from, m);
    }
    int Identify(uint32_t peer, const std::string& name)
    {
        Receive(IdentityMessage(IdentityHello, ProtocolVersion, name), peer);
        // Returns the index the router gave the peer's connection, which the tests pass to
        // ConnectionAt.
        return Link.Connections().FindConnection(peer);
    }
    // Messages sent to a peer from now on.
    std::vector<NetMessage> SentSince(size_t& mark, uint32_t peer = PeerA)
    {
        std::vector<NetMessage> all = Transport.SentTo(peer);
        std::vector<NetMessage> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
        mark = all.size();
        return fresh;
    }
    bool Ignored() const
    {
        // rfind from position 0 only matches at the start, so this is a prefix test on each log
        // line.
        for (const std::string& line : Log)
            if (line.rfind("ignored ", 0) == 0) return true;
        return false;
    }
    // The show as its files would hold it.
    std::pair<Bytes, Bytes> Files() const { return {BuildSessionFile(TheShow), BuildPresetFile(TheShow)}; }
};

// StructureSignature is copied into Bytes so a test can alter a byte before the signature goes
// into a request.
Bytes Signature(const Rig& r)
{
    const auto s = r.TheShow.Console.StructureSignature();
    return Bytes(s.begin(), s.end());
}

// The payload is one flag byte, the signature bytes, then the path and the session name, each
// ending in a NUL.
NetMessage MirrorRequest(int flag, const Bytes& signature, const std::string& path, const std::string& name)
{
    return Message(TypeFile, SubCode(SubMirrorRequest),
                   Cat({Bytes{static_cast<uint8_t>(flag)}, signature, Text(path), Text(name)}));
}

TEST(MirrorCheck, RequestMatchesOnStructureLowerCasedPathAndExactName)
{
    struct Case {
        const char* What;
        bool SameStructure;
        std::string Path, Name;
        bool Matched;
        std::string Why; // what the user reads after the Part's words
    } cases[] = {
        {"the request carries the path in lower case", true, "c:\\shows\\act1.ses", "Act One", true, ""},
        {"a path not lowered by the sender", true, "C:\\SHOWS\\Act1.SES", "Act One", false,
         "Desk holds C:\\SHOWS\\Act1.SES, this show is C:\\SHOWS\\Act1.SES"},
        {"the session name in another case", true, "c:\\shows\\act1.ses", "act one", false,
         "Desk holds the session \"act one\", this show is \"Act One\""},
        {"another console structure", false, "c:\\shows\\act1.ses", "Act One", false,
         "Desk: structure differs: Sync Session required"},
        {"another show", true, "c:\\shows\\act2.ses", "Act One", false, "Desk holds act2.ses, this show is Act1.SES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Rig r;
        Bytes signature = Signature(r);
        // Flipping one byte is enough to give a signature that differs from this show's own.
        if (!c.SameStructure) signature[5] ^= 0xFF;
        size_t mark = 0;
        // Sets mark past the messages already sent while peer A was identified, so only the
        // replies to the request are read.
        r.SentSince(mark);
        r.Receive(MirrorRequest(0, signature, c.Path, c.Name));

        const std::vector<NetMessage> sent = r.SentSince(mark);
        ASSERT_FALSE(sent.empty());
        std::vector<std::string> kinds;
        // substr(2) drops the direction letter and the space after it, leaving the type, sub and
        // fields.
        for (const NetMessage& m : sent) kinds.push_back(MessageLogLine('S', m).substr(2));
        // The live-update state goes first (only when matched), then the answer and the mirror list.
        const std::string answer = "12 3 00000007 " + std::string(c.Matched ? "0001" : "0000");
        const std::vector<std::string> expected =
            c.Matched ? std::vector<std::string>{"16 2 00FD009C 0000", "16 2 00FD00B9 0000", answer}
                      : std::vector<std::string>{answer};
        // Only the leading messages are compared with the expected list. The mirror list that ends
        // every reply is checked by its type and sub below.
        EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(expected.size())),
                  expected);
        EXPECT_EQ(sent.back().Type(), TypeLink);
        EXPECT_EQ(sent.back().Sub(), SubMirrorList);
        EXPECT_EQ(r.Link.Connections().ConnectionAt(r.A)->Mirrored, c.Matched);
        EXPECT_EQ(r.Link.MirrorMatched(), c.Matched);
        EXPECT_EQ(r.Link.SessionsDiffer(), !c.Matched);
        EXPECT_FALSE(r.Link.Mirroring()); // the idle pass turns it on
        EXPECT_EQ(r.User.Messages.back(),
                  c.Matched ? ShowReceiver::MatchedText : std::string(ShowReceiver::MismatchText) + " - " + c.Why);
    }
}

TEST(MirrorCheck, AskingSideSendsTheStateWhenTheFlagSaysSo)
{
    Rig r;
    r.Path = "/home/me/shows/Act1.ses";
    size_t mark = 0;
    r.SentSince(mark);
    // Flag 1: the asked side answers and sends nothing else.
    r.Receive(MirrorRequest(1, Signature(r), "/home/me/shows/act1.ses", "Act One"));
    std::vector<NetMessage> sent = r.SentSince(mark);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Sub(), SubMirrorAnswer);
    // As the asking-side cases below use the answer, its low byte carries the match and its high
    // byte repeats the request's flag.
    EXPECT_EQ(sent[0].U16(8), 0x0101);

    // On the asking side a matched answer with flag 1 marks the sender and sends the state.
    Rig asking;
    // With Live Update on, the matched answer makes this side send its state to the peer, and that
    // state arrives as the two messages checked first.
    asking.TheShow.Snapshots.LiveUpdate = true;
    size_t m2 = 0;
    asking.SentSince(m2);
    asking.Receive(Message(TypeFile, SubCode(SubMirrorAnswer), U16(0x0101)));
    sent = asking.SentSince(m2);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].Param(), 156);
    EXPECT_EQ(sent[0].U32(10), 255u);
    EXPECT_EQ(sent[1].Param(), 185);
    EXPECT_TRUE(asking.Link.Connections().ConnectionAt(asking.A)->Mirrored);
    EXPECT_EQ(asking.User.Messages.back(), ShowReceiver::MatchedText);

    // A second matched answer while matched does not mark its connection.
    const int b = asking.Identify(PeerB, "Stage");
    asking.Receive(Message(TypeFile, SubCode(SubMirrorAnswer), U16(0x0001)), PeerB);
    EXPECT_FALSE(asking.Link.Connections().ConnectionAt(b)->Mirrored);
    EXPECT_FALSE(asking.Link.SessionsDiffer());

    // The state and answers went out through the link itself. The edit layer's RecordingLink saw
    // none of them.
    EXPECT_TRUE(asking.Echo.Sent.empty());

    // A mismatch: not mirrored, sessions differ, the timecode source let go.
    Rig mismatch;
    // The connection is marked mirrored, made the timecode source, and mirroring is turned on, so
    // the mismatch below has to undo each of these.
    mismatch.Link.Connections().ConnectionAt(mismatch.A)->Mirrored = true;
    mismatch.TheClock.TimecodeSource = mismatch.A;
    mismatch.Link.SetMirroringOn();
    mismatch.Receive(Message(TypeFile, SubCode(SubMirrorAnswer), U16(0x0000)));
    EXPECT_FALSE(mismatch.Link.Connections().ConnectionAt(mismatch.A)->Mirrored);
    EXPECT_FALSE(mismatch.Link.Mirroring());
    EXPECT_TRUE(mismatch.Link.SessionsDiffer());
    EXPECT_EQ(mismatch.TheClock.TimecodeSource, LocalTimecodeSource);
    EXPECT_EQ(mismatch.User.Messages.back(),
              std::string(ShowReceiver::MismatchText) + " - Desk: file or structure differs: Sync Session required");
    // When the device holds another session, the message says which.
    Rig other;
    // A payload of six bytes holds "Act 2" and its NUL. The receiver keeps this name and quotes it
    // in the mismatch text.
    NetMessage session = MakeMessage(TypeFile, 6);
    session.SetSub(SubSessionName);
    PutMessageText(session, 8, "Act 2");
    other.Receive(session);
    other.Receive(Message(TypeFile, SubCode(SubMirrorAnswer), U16(0x0000)));
    EXPECT_EQ(other.User.Messages.back(), std::string(ShowReceiver::MismatchText) +
                                              " - Desk holds the session \"Act 2\", this show is \"Act One\"");
}

// One received update and what it must have done to the rig's show.
struct UpdateCase {
    const char* What;
    std::function<NetMessage(Rig&)> Message;
    std::function<void(Rig&)> Check; // none: the message must leave the show as it was, and be logged
};

// The library number is added to 3000 to form the code, and the item index comes before the rest
// as a U16.
NetMessage PresetMessage(int action, int library, int index, const Bytes& rest)
{
    return Message(TypeCueParameter, ParamCode(action, 3000 + library), Cat({U16(index), rest}));
}
// Every MIDI list change uses code 3400, with the entry index first.
NetMessage MidiMessage(int action, int index, const Bytes& rest)
{
    return Message(TypeCueParameter, ParamCode(action, 3400), Cat({U16(index), rest}));
}
// The header's ValueCount is set to the data size and MapId to 0xFFFF. Cutting bytes from the
// result leaves a header that promises more values than follow it.
Bytes MidiForm(Bytes data)
{
    SnapshotHeader h;
    h.Kind = KindMidiEntry;
    h.ValueCount = static_cast<uint16_t>(data.size());
    h.MapId = 0xFFFF;
    const auto head = h.ToBytes();
    return Cat({Bytes(head.begin(), head.end()), data});
}
// Entry n of the MIDI channel names as a table that holds `name` and `base` there.
NetMessage MidiChannelNameMessage(int n, const std::string& name, uint8_t base)
{
    MIDIChannelNameTable table;
    table.SetName(std::min(n, MIDIChannelNameTable::Count), name);
    table.SetProgramBase(std::min(n, MIDIChannelNameTable::Count), base);
    const size_t at =
        static_cast<size_t>(std::min(n, MIDIChannelNameTable::Count) - 1) * MIDIChannelNameTable::EntrySize;
    const Bytes entry(table.Bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      table.Bytes.begin() + static_cast<std::ptrdiff_t>(at + MIDIChannelNameTable::EntrySize));
    return Message(TypeCueParameter, ParamCode(0, 3402), Cat({U16(n), entry}));
}
// Names in the group's entry order, so a move shows up as a change in this order.
std::vector<std::string> Names(const tGroup& g)
{
    std::vector<std::string> names;
    for (const ChannelEntry& e : g.Entries) names.push_back(e.Record.Name());
    return names;
}
// cut drops that many bytes from the end of the encoded cue, so the same helper gives a whole form
// or a truncated one.
std::string WholeCueOf(Rig& r, int cue, const std::function<void(CueRecord&)>& change, int cut = 0)
{
    CueRecord copy = *GetCue(r.TheShow, cue);
    copy.Channels = GetCue(r.TheShow, cue)->Channels;
    change(copy);
    Bytes form = EncodeWholeCue(r.TheShow, copy);
    form.resize(form.size() - static_cast<size_t>(cut));
    return std::string(form.begin(), form.end());
}

TEST(ReceivedUpdates, EachMessageChangesTheShowOrIsIgnored)
{
    // A case with no Check must leave both files unchanged and log an ignored line. A case with a
    // Check must not log one.
    const UpdateCase cases[] = {
        {"console flag 3 set",
         [](Rig&) {
             // Setting flag 3 with state 1 on flags that start at zero sets bit 1 << 3, which is
             // 8.
             return Message(TypeLink, SubCode(SubConsoleFlag), Bytes{3, 1});
         },
         [](Rig& r) { EXPECT_EQ(r.TheShow.ConsoleFlags, 8); }},
        {"console flag without its state", [](Rig&) { return Message(TypeLink, SubCode(SubConsoleFlag), Bytes{3}); },
         nullptr},
        {"channel blocks exchanged",
         [](Rig&) {
             // The exchange moves the group's first and last channels: Kick, Snare, Hat becomes
             // Hat, Snare, Kick.
             return Message(TypeChannelMove, ParamCode(241, 2260), Cat({Bytes{1, 0}, U16(0), U16(0), U16(2)}));
         },
         [](Rig& r) {
             EXPECT_EQ(Names(*FindGroup(r.TheShow.Console, 1)), (std::vector<std::string>{"Hat", "Snare", "Kick"}));
         }},
        {"channel move cut short",
         [](Rig&) {
             // The same move minus its last U16 must be refused as a whole, with no partial move.
             return Message(TypeChannelMove, ParamCode(240, 2260), Cat({Bytes{1, 0}, U16(0), U16(0)}));
         },
         nullptr},
        {"channel move for a type without channels",
         [](Rig&) {
             return Message(TypeChannelMove, ParamCode(240, 2260), Cat({Bytes{7, 0}, U16(0), U16(0), U16(1)}));
         },
         nullptr},
        {"live value", [](Rig&) { return Message(TypeLiveValue, KickGain, U16(77)); },
         [](Rig& r) { EXPECT_EQ(StoredValue(r.TheShow, -1, KickGain), 77); }},
        {"live value without its value", [](Rig&) { return Message(TypeLiveValue, KickGain, Bytes{77}); }, nullptr},
        {"channel renamed",
         [](Rig&) { return Message(TypeChannelAttribute, MakeKey(Snare, 1, AttrName), Text("Bass")); },
         [](Rig& r) {
             EXPECT_EQ(FindChannel(r.TheShow.Console, Snare)->Record.Name(), "Bass");
             EXPECT_EQ(r.Views.Calls.front(), "RedrawChannel(258)");
         }},
        {"channel attribute 16",
         [](Rig&) { return Message(TypeChannelAttribute, MakeKey(Hat, 0, AttrFirst), U16(300)); },
         [](Rig& r) { EXPECT_EQ(FindChannel(r.TheShow.Console, Hat)->Record.Attribute(AttrFirst), 300); }},
        {"channel attribute list: append, append, remove",
         [](Rig& r) {
             // These three messages are received while the case is being built, so their log lines
             // count toward Ignored as well, since Log is not cleared.
             r.Receive(Message(TypeChannelAttribute, MakeKey(Hat, 2, AttrList), U16(7)));
             r.Receive(Message(TypeChannelAttribute, MakeKey(Hat, 2, AttrList), U16(9)));
             r.Receive(Message(TypeChannelAttribute, MakeKey(Hat, 2, AttrList), U16(9)));
             return Message(TypeChannelAttribute, MakeKey(Hat, 0, AttrList), U16(7));
         },
         [](Rig& r) { EXPECT_EQ(FindChannel(r.TheShow.Console, Hat)->Values, (std::vector<uint16_t>{9})); }},
        {"channel attribute of a channel that does not exist",
         [](Rig&) { return Message(TypeChannelAttribute, MakeKey(0x0109, 1, AttrName), Text("Ghost")); }, nullptr},
        {"cue value",
         [](Rig&) {
             return Message(TypeCueChannelData, SnareGain, Cat({U16(1), Bytes{42, 42}}));
         },
         [](Rig& r) {
             EXPECT_EQ(StoredValue(r.TheShow, 1, SnareGain), 42);
             EXPECT_EQ(r.Views.Calls.front(), "RefreshOthers(none,2)");
         }},
        {"cue value for a cue past the list",
         [](Rig&) {
             // The show has cues 0 and 1, so index 2 is past the list.
             return Message(TypeCueChannelData, SnareGain, Cat({U16(2), Bytes{42, 42}}));
         },
         nullptr},
        {"cue value without the value", [](Rig&) { return Message(TypeCueChannelData, SnareGain, U16(1)); }, nullptr},
        {"cue data without a cue index", [](Rig&) { return Message(TypeCueChannelData, SnareGain, Bytes{1}); },
         nullptr},
        {"cue channel record",
         [](Rig&) {
             CueChannelRecord rec = CueChannelRecord::ForChannel(Kick);
             rec.SetName("Lead");
             return Message(TypeCueChannelData, MakeKey(Kick, 0, 0), Cat({U16(0), rec.Data}));
         },
         [](Rig& r) { EXPECT_EQ(GetCue(r.TheShow, 0)->Channels.Find(Kick)->Name(), "Lead"); }},
        {"cue channel record longer than the message",
         [](Rig&) {
             CueChannelRecord rec = CueChannelRecord::ForChannel(Kick);
             Bytes data = rec.Data;
             // Dropping five bytes leaves a record shorter than its full size, which must be
             // refused rather than read past the message.
             data.resize(data.size() - 5);
             return Message(TypeCueChannelData, MakeKey(Kick, 0, 0), Cat({U16(0), data}));
         },
         nullptr},
        {"whole cue cut short",
         [](Rig& r) {
             const std::string form = WholeCueOf(
                 r, 0, [](CueRecord& c) { c.Name = "New"; }, 3);
             return Message(TypeCueChannelData, 0, Cat({U16(1), Bytes(form.begin(), form.end())}));
         },
         nullptr},
        {"alias display name", [](Rig&) { return PresetMessage(202, 0, 0, Text("01 - Vox")); },
         [](Rig& r) { EXPECT_EQ(r.TheShow.Presets[0].Items[0]->Name, "01 - Vox"); }},
        {"alias renamed", [](Rig&) { return PresetMessage(208, 0, 0, Text("Vox")); },
         [](Rig& r) {
             // The display name is rebuilt from the item's position as two digits counted from 1,
             // followed by the record name. Item 0 renamed "Vox" shows as "01 - Vox", and an item
             // added at 1 shows as "02 - Snare".
             EXPECT_EQ(r.TheShow.Presets[0].Items[0]->Name, "01 - Vox");
             EXPECT_EQ(r.TheShow.Presets[0].Items[0]->Record.Name(), "Vox");
         }},
        {"alias added for a channel", [](Rig&) { return PresetMessage(200, 0, 1, U16(Snare)); },
         [](Rig& r) {
             ASSERT_EQ(r.TheShow.Presets[0].Count(), 2);
             EXPECT_EQ(r.TheShow.Presets[0].Items[1]->Name, "02 - Snare");
         }},
        {"alias deleted", [](Rig&) { return PresetMessage(203, 0, 0, {}); },
         [](Rig& r) { EXPECT_EQ(r.TheShow.Presets[0].Count(), 0); }},
        {"preset past the list", [](Rig&) { return PresetMessage(203, 0, 1, {}); }, nullptr},
        {"preset added two past the list", [](Rig&) { return PresetMessage(200, 0, 2, U16(Snare)); }, nullptr},
        {"preset library without a list", [](Rig&) { return PresetMessage(203, 3, 0, {}); }, nullptr},
        {"alias name in a library of other presets", [](Rig&) { return PresetMessage(208, 2, 0, Text("Vox")); },
         nullptr},
        {"preset change without its channel", [](Rig&) { return PresetMessage(201, 0, 0, {}); }, nullptr},
        {"MIDI entry inserted",
         [](Rig&) {
             // Index 1 is one past a list of one entry: an insert there appends, while a replace
             // at the same index below is refused.
             return MidiMessage(201, 1, MidiForm({'A', 0x90, 60, 100}));
         },
         [](Rig& r) {
             ASSERT_EQ(r.TheShow.MIDIList.Count(), 2);
             EXPECT_EQ(r.TheShow.MIDIList.Entries[1]->Data, (Bytes{'A', 0x90, 60, 100}));
             EXPECT_EQ(r.Views.Calls.back(), "RefreshMIDIGrids(none,0)");
         }},
        {"MIDI entry replaced keeps its name, its second text and its cue",
         [](Rig& r) {
             // Set inside the message builder. This is after the loop's copy of the files, which
             // only matters for cases that expect no change.
             r.TheShow.MIDIList.Entries[0]->SecondText = "cue light";
             return MidiMessage(202, 0, MidiForm({0xC1, 9}));
         },
         [](Rig& r) {
             const MIDIEntry* e = r.TheShow.MIDIList.Entries[0].get();
             EXPECT_EQ(e->Data, (Bytes{0xC1, 9}));
             EXPECT_EQ(e->Name, "Horns");
             EXPECT_EQ(e->SecondText, "cue light");
             // The cue still points at the same entry object, so a replace changes the entry in
             // place rather than building a new one.
             EXPECT_EQ(GetCue(r.TheShow, 0)->Midi, e);
         }},
        {"MIDI entry renamed keeps its second text",
         [](Rig& r) {
             r.TheShow.MIDIList.Entries[0]->SecondText = "cue light";
             return MidiMessage(203, 0, Text("Brass"));
         },
         [](Rig& r) {
             EXPECT_EQ(r.TheShow.MIDIList.Entries[0]->Name, "Brass");
             EXPECT_EQ(r.TheShow.MIDIList.Entries[0]->SecondText, "cue light");
         }},
        {"MIDI entry renamed with the second text after the name",
         [](Rig&) {
             return MidiMessage(203, 0, Cat({Text("Brass"), Text("GO brass")}));
         },
         [](Rig& r) {
             EXPECT_EQ(r.TheShow.MIDIList.Entries[0]->Name, "Brass");
             EXPECT_EQ(r.TheShow.MIDIList.Entries[0]->SecondText, "GO brass");
         }},
        {"MIDI channel name taken by a console",
         [](Rig& r) {
             r.IsConsole = true;
             return MidiChannelNameMessage(5, "Keys", 0);
         },
         [](Rig& r) {
             EXPECT_EQ(r.TheShow.MidiChannelNames.Name(5), "Keys");
             EXPECT_EQ(r.TheShow.MidiChannelNames.ProgramBase(5), 0);
             EXPECT_EQ(r.Views.Calls, (std::vector<std::string>{"RefreshMIDIGrids(none,0)"}));
         }},
        {"MIDI channel name left by the editor", [](Rig&) { return MidiChannelNameMessage(5, "Keys", 0); },
         [](Rig& r) {
             // Not a console, so the entry keeps the name it already had and no view is refreshed.
             EXPECT_EQ(r.TheShow.MidiChannelNames.Name(5), "A5");
             EXPECT_TRUE(r.Views.Calls.empty());
         }},
        {"MIDI channel name past the table",
         [](Rig& r) {
             r.IsConsole = true;
             return MidiChannelNameMessage(49, "Keys", 0);
         },
         nullptr},
        {"MIDI entry deleted", [](Rig&) { return MidiMessage(205, 0, {}); },
         [](Rig& r) {
             EXPECT_EQ(r.TheShow.MIDIList.Count(), 0);
             // Deleting the entry also clears the pointer held by the cue that used it.
             EXPECT_EQ(GetCue(r.TheShow, 0)->Midi, nullptr);
         }},
        {"MIDI entry replaced past the list",
         [](Rig&) {
             return MidiMessage(202, 1, MidiForm({0xC1, 9}));
         },
         nullptr},
        {"MIDI entry whose values run past the message",
         [](Rig&) {
             Bytes form = MidiForm({0xC1, 9, 1, 2});
             form.resize(form.size() - 2);
             return MidiMessage(201, 0, form);
         },
         nullptr},
        {"MIDI entry without its header",
         [](Rig&) {
             // Three bytes are fewer than a header, so the form cannot be read at all.
             return MidiMessage(201, 0, Bytes{251, 0, 0});
         },
         nullptr},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.What);
        Rig r;
        // The files are captured before the case's builder runs, so any setup a builder does
        // counts as a change for cases that expect none.
        const auto before = r.Files();
        NetMessage m = c.Message(r);
        // Views are cleared after building, so a Check sees only the view calls made by the
        // received message.
        r.Views.Calls.clear();
        r.Receive(std::move(m));
        if (c.Check) {
            c.Check(r);
            EXPECT_FALSE(r.Ignored());
        } else {
            EXPECT_TRUE(r.Files() == before) << "the show changed";
            EXPECT_TRUE(r.Ignored());
        }
        EXPECT_TRUE(r.Echo.Sent.empty()); // nothing received goes back out
    }
}

TEST(ReceivedUpdates, LiveValueBlocksAreReadWholeAndTrackedIntoCuesWithLiveUpdate)
{
    const NetMessage block =
        Message(TypeLiveValueBlock, 1, Cat({U32(KickGain), U16(50), U32(SnareGain), U16(60), Bytes{1, 2, 3}}));
    Rig r;
    // A cue tracks the channel it holds a record of, under the channel's name.
    CueChannelRecord kick = CueChannelRecord::ForChannel(Kick);
    kick.SetName("Kick");
    GetCue(r.TheShow, 0)->Channels.push_back(kick);
    r.TheShow.Snapshots.CurrentCue = 0;
    r.Receive(block); // id 1 counts only while mirroring
    EXPECT_EQ(StoredValue(r.TheShow, -1, KickGain), 0);

    NetMessage always = block;
    // Id 0 applies the block whether mirroring is on or not.
    always.SetId(0);
    r.Receive(always);
    EXPECT_EQ(StoredValue(r.TheShow, -1, KickGain), 50);
    EXPECT_EQ(StoredValue(r.TheShow, -1, SnareGain), 60);
    EXPECT_EQ(StoredValue(r.TheShow, 0, KickGain), 0); // Live Update off: the cues keep their values

    // Cue 0 is made current again and Live Update turned on together with mirroring, so an id 1
    // block now counts and is also written into that cue.
    r.TheShow.Snapshots.CurrentCue = 0;
    r.TheShow.Snapshots.LiveUpdate = true;
    r.Link.SetMirroringOn();
    NetMessage tracked = Message(TypeLiveValueBlock, 1, Cat({U32(KickGain), U16(70)}));
    r.Receive(tracked);
    EXPECT_EQ(StoredValue(r.TheShow, -1, KickGain), 70);
    EXPECT_EQ(StoredValue(r.TheShow, 0, KickGain), 70);
    EXPECT_TRUE(r.Echo.Sent.empty());
}

TEST(ReceivedUpdates, WholeCueTakesTheCuesPlaceOrSwitchesMirroringOffWhenItsMapIsMissing)
{
    Rig r;
    // The peer's mirror switch and SetMirroringOn put this side into mirroring, which the
    // missing-map case must end.
    r.Receive(Message(TypeLink, SubCode(SubMirrorSwitch), U16(1)));
    r.Link.SetMirroringOn();
    const std::string form = WholeCueOf(r, 0, [](CueRecord& c) {
        c.Name = "Overture";
        c.Notes = "house lights";
        c.Timing.Number = 250;
        // Value index 1 is the second key of the cue map, KickGain, which is why cue 1 reads 99
        // for it below.
        c.Values[1] = 99;
    });
    // Cue 0's changed form is placed at index 1, so cue 1 takes its place and cue 0 stays as it
    // was.
    r.Receive(Message(TypeCueChannelData, 0, Cat({U16(1), Bytes(form.begin(), form.end())})));
    const CueRecord* cue = GetCue(r.TheShow, 1);
    EXPECT_EQ(cue->Name, "Overture");
    EXPECT_EQ(cue->Notes, "house lights");
    EXPECT_EQ(cue->Timing.Number, 250);
    EXPECT_EQ(cue->Midi, r.TheShow.MIDIList.Entries[0].get()); // cue 0's entry travelled as its index
    EXPECT_EQ(StoredValue(r.TheShow, 1, KickGain), 99);
    EXPECT_EQ(r.Views.Calls.back(), "RefreshOthers(none,0)");
    EXPECT_TRUE(r.Link.Mirroring());

    // A cue on a map this show does not have: dropped, and mirroring ends everywhere.
    const std::string unknownMap = WholeCueOf(r, 0, [](CueRecord& c) {
        c.Name = "Elsewhere";
        // Map 4 is not in this show, so the cue cannot be placed: cue 1 keeps "Overture" and
        // mirroring is switched off.
        c.Header.MapId = 4;
    });
    size_t mark = 0;
    r.SentSince(mark);
    r.Receive(Message(TypeCueChannelData, 0, Cat({U16(1), Bytes(unknownMap.begin(), unknownMap.end())})));
    EXPECT_EQ(GetCue(r.TheShow, 1)->Name, "Overture");
    EXPECT_FALSE(r.Link.Mirroring());
    EXPECT_FALSE(r.Link.Connections().ConnectionAt(r.A)->Mirrored);
    EXPECT_EQ(r.User.Messages.back(), ShowReceiver::SyncRequiredText);
    const std::vector<NetMessage> sent = r.SentSince(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].Sub(), SubMirrorSwitch);
    // The switch sent to the peer carries 0, ending mirroring on its side too.
    EXPECT_EQ(sent[0].U16(8), 0);
}

TEST(ReceivedUpdates, FileMessagesAndConnectionEventsGoOnAndAClosedConnectionLetsTheClockGo)
{
    Rig r;
    r.Next.Calls.clear();
    // A file notice and a link status are not show data, so the receiver hands both on to Next
    // with connection index 0.
    r.Receive(Message(TypeFile, SubCode(SubFileNotice, 0), Text("C:\\_SESSION.SES")));
    r.Receive(Message(TypeLink, SubCode(SubLinkStatus), Bytes{StatusReady}));
    r.TheClock.TimecodeSource = r.A;
    // Closing the connection that was the timecode source hands the clock back to the local source
    // and passes the release on.
    r.Link.CloseConnection(r.A);
    EXPECT_EQ(r.TheClock.TimecodeSource, LocalTimecodeSource);
    EXPECT_EQ(r.Next.Calls, (std::vector<std::string>{"File 0", "Status 0", "Released 0"}));
}

// What the sender of one editor puts on the link is what the receiver of the
// other applies.
TEST(SentUpdates, ReachTheOtherSideAsTheSameChange)
{
    Rig from, to;
    // Mirroring is switched on for peer A, which the sender needs before it puts any update on the
    // link.
    from.Link.SetMirroring(from.A, true);
    ShowSender sender(from.Link, [&] { return &from.TheShow; });
    size_t mark = 0;
    from.SentSince(mark);

    // A MIDI entry without a name sends nothing for a rename; a named new one sends its name after it.
    sender.SendMIDIEntry(MidiRename, 5);
    from.TheShow.MIDIList.Entries[0]->Name.clear();
    sender.SendMIDIEntry(MidiRename, 0);
    EXPECT_TRUE(from.SentSince(mark).empty());
    from.TheShow.MIDIList.Entries[0]->Data = {'B', 0xB2, 7, 100};
    from.TheShow.MIDIList.Entries[0]->Name = "Strings";
    // The insert sends two messages, the entry and then its name. With the six single sends after
    // it, that makes the eight messages checked below.
    sender.SendMIDIEntry(MidiInsert, 0);
    FindChannel(from.TheShow.Console, Hat)->Record.SetName("Ride");
    sender.SendChannelName(*FindChannel(from.TheShow.Console, Hat));
    sender.SendCueChannelFlag(1, SnareGain, 33);
    CueChannelRecord rec = CueChannelRecord::ForChannel(Snare);
    rec.SetName("Rim");
    sender.SendCueChannelEntry(0, rec);
    sender.SendPresetChange(200, 0, 1, Snare);
    // Only the sending show's name is set. The receiving rig is not a console, so it leaves its
    // own channel names as they were.
    from.TheShow.MidiChannelNames.SetName(3, "Keys");
    sender.SendMIDIChannelName(3);
    sender.SendMIDIEntry(MidiDelete, 1);

    const std::vector<NetMessage> sent = from.SentSince(mark);
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[1].Param(), 203); // the name follows the entry
    EXPECT_EQ(sent[1].Text(10), "Strings");
    EXPECT_EQ(sent[6].Code(), 3402);
    EXPECT_EQ(sent[7].PayloadLength(), 2); // a delete names the index only
    // Each message is checksummed again and dispatched to the other rig as if it came from peer A.
    for (const NetMessage& m : sent) to.Receive(m);
    ASSERT_EQ(to.TheShow.MIDIList.Count(), 1); // inserted at 0, then entry 1 (the old one) deleted
    EXPECT_EQ(to.TheShow.MIDIList.Entries[0]->Data, (Bytes{'B', 0xB2, 7, 100}));
    EXPECT_EQ(to.TheShow.MIDIList.Entries[0]->Name, "Strings");
    EXPECT_EQ(FindChannel(to.TheShow.Console, Hat)->Record.Name(), "Ride");
    EXPECT_EQ(StoredValue(to.TheShow, 1, SnareGain), 33);
    EXPECT_EQ(GetCue(to.TheShow, 0)->Channels.Find(Snare)->Name(), "Rim");
    EXPECT_EQ(to.TheShow.Presets[0].Count(), 2);
    EXPECT_FALSE(to.Ignored());
}

} // namespace
} // namespace k7
