// Session transfer between two link sides on fake transports, with real files
// in temporary folders; crafted blocks for the misbehaving peers.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "support/FakeTransfer.h"
#include "util/FileIO.h"

namespace k7 {
namespace {

namespace fs = std::filesystem;
using test::Introduce;
using test::Pump;
using test::ReadText;
using test::TransferSide;
using test::WriteBytes;

constexpr uint32_t EditorAddress = 0x7F000002;
constexpr uint32_t ConsoleAddress = 0x7F000003;
constexpr uint32_t OtherAddress = 0x7F000004;

NetMessage Block(int kind, int n, int count, uint16_t id, const std::string& name, const std::string& data)
{
    return test::FileBlockMessage(kind, n, count, id, name, data);
}
using test::FileTextMessage;

struct Sent {
    int Sub, Kind, Code;
    TransferHeader Header;
    std::string Text;
};
std::vector<Sent> Decode(const std::vector<NetMessage>& messages)
{
    std::vector<Sent> out;
    for (const NetMessage& m : messages) {
        if (m.Type() != TypeFile) continue;
        Sent s{m.Sub(), m.Kind(), m.Code(), {}, {}};
        if (m.Sub() == SubFileBlock || m.Sub() == SubBlockAck)
            s.Header = TransferHeader::Read(m).value();
        else
            s.Text = m.Text(MessageHeaderSize);
        out.push_back(s);
    }
    return out;
}

class TransferTest : public ::testing::Test {
protected:
    fs::path root_ = fs::path(::testing::TempDir()) /
                     ("k7transfer-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    int64_t now_ = 1000;
    std::unique_ptr<TransferSide> editor_, console_, other_;

    void SetUp() override
    {
        fs::remove_all(root_);
        editor_ = std::make_unique<TransferSide>(EditorAddress, root_ / "editor", now_);
        console_ = std::make_unique<TransferSide>(ConsoleAddress, root_ / "console", now_);
        other_ = std::make_unique<TransferSide>(OtherAddress, root_ / "other", now_);
        Introduce(*editor_, *console_);
        Introduce(*editor_, *other_);
        for (auto* side : {console_.get(), other_.get()}) {
            editor_->TakeSentTo(side->Address);
            side->TakeSentTo(EditorAddress);
        }
        uint16_t ids = 100;
        for (auto* side : {editor_.get(), console_.get(), other_.get()})
            side->Transfer.PickId = [ids]() mutable { return ids++; };
    }
    void TearDown() override { fs::remove_all(root_); }

    int ConsoleIndex() const { return editor_->Link.Connections().FindConnection(ConsoleAddress); }
    int OtherIndex() const { return editor_->Link.Connections().FindConnection(OtherAddress); }
    // The acknowledgements the editor sent to `peer` since the last look.
    std::vector<TransferHeader> Acks(uint32_t peer)
    {
        std::vector<TransferHeader> acks;
        for (const Sent& s : Decode(editor_->TakeSentTo(peer)))
            if (s.Sub == SubBlockAck) acks.push_back(s.Header);
        return acks;
    }
    // A fresh incoming transfer from the console into the editor's working presets.
    void StartIncoming(uint16_t id, int count)
    {
        editor_->Receive(ConsoleAddress, Block(KindPresets, 0, count, id, "C:\\_SESSION.PRE", std::string(16384, 'a')));
    }
    fs::path EditorShows() const { return root_ / "editor" / "shows"; }
    // Working files of the given sizes on `side`, its show named as a console names it.
    static PeerFolders GiveShow(TransferSide& side, size_t presets, size_t session, const std::string& name)
    {
        const PeerFolders folders = side.Files.Folders();
        WriteBytes(folders.WorkingPresets, presets, 3);
        WriteBytes(folders.WorkingSession, session, 7);
        side.Files.Session = "C:\\SHOWS\\" + name + ".SES";
        side.Files.Presets = "C:\\SHOWS\\" + name + ".PRE";
        return folders;
    }
    // The sender's working files arrived whole on the receiver, which loaded the
    // session and now names it after the sender's show, inside its own shows folder.
    static void ExpectShowArrived(TransferSide& from, TransferSide& to, const std::string& name)
    {
        const PeerFolders sent = from.Files.Folders(), got = to.Files.Folders();
        EXPECT_EQ(ReadText(got.WorkingPresets), ReadText(sent.WorkingPresets));
        EXPECT_EQ(ReadText(got.WorkingSession), ReadText(sent.WorkingSession));
        EXPECT_EQ(to.Files.Loads, std::vector<std::string>{got.WorkingSession});
        EXPECT_EQ(to.Files.Session, got.ShowsFolder + "/" + name + ".SES");
        EXPECT_EQ(to.Files.Presets, got.ShowsFolder + "/" + name + ".PRE");
        EXPECT_EQ(to.Files.Received, (std::vector<std::string>{got.WorkingPresets, got.WorkingSession}));
    }
};

TEST_F(TransferTest, SyncToCarriesPresetsThenSessionThenLoadsAndNamesTheShow)
{
    GiveShow(*editor_, 40000, 20000, "ACT1");

    editor_->Transfer.SendFile(ConsoleIndex(), KindPresets, CodeSynchronise, {});
    std::vector<Sent> wire;
    for (bool moved = true; moved;) {
        std::vector<NetMessage> out = editor_->TakeSentTo(ConsoleAddress);
        for (const Sent& s : Decode(out)) wire.push_back(s);
        for (NetMessage& m : out) console_->Receive(EditorAddress, m);
        std::vector<NetMessage> back = console_->TakeSentTo(EditorAddress);
        for (NetMessage& m : back) editor_->Receive(ConsoleAddress, m);
        moved = !out.empty() || !back.empty();
    }

    std::vector<std::tuple<int, int, int, int, int, int>> blocks; // kind, code, block, count, bytes, length check
    std::vector<std::tuple<int, int, int>> notices;               // sub, kind, code
    for (const Sent& s : wire) {
        if (s.Sub == SubFileBlock)
            blocks.emplace_back(s.Kind, s.Code, s.Header.Block, s.Header.BlockCount, s.Header.BlockBytes,
                                s.Header.TransferId);
        else
            notices.emplace_back(s.Sub, s.Kind, s.Code);
    }
    using B = std::tuple<int, int, int, int, int, int>;
    EXPECT_EQ(blocks, (std::vector<B>{{3, 431, 0, 3, 16384, 100},
                                      {3, 431, 1, 3, 16384, 100},
                                      {3, 431, 2, 3, 7232, 100},
                                      {0, 0, 0, 2, 16384, 101},
                                      {0, 0, 1, 2, 3616, 101}}));
    using N = std::tuple<int, int, int>;
    EXPECT_EQ(notices,
              (std::vector<N>{
                  {SubFileNotice, 0, 411}, {SubFileNotice, 0, 411}, {SubFileNotice, 2, 421}, {SubFileNotice, 3, 436}}));
    EXPECT_EQ(editor_->Files.Prepared, 2);
    EXPECT_EQ(editor_->Files.Matches, 1);

    ExpectShowArrived(*editor_, *console_, "ACT1");
    EXPECT_EQ(console_->Files.Positions, (std::vector<int>{1, 2, 1}));
    EXPECT_FALSE(console_->Files.ProgressShown);
    EXPECT_FALSE(editor_->Files.ProgressShown);
    EXPECT_FALSE(editor_->Transfer.Running());
    EXPECT_FALSE(console_->Transfer.Running());
    EXPECT_TRUE(editor_->Files.Messages.empty());
    EXPECT_FALSE(fs::exists(fs::path(console_->Files.Folders().WorkingPresets).parent_path() / "._SESSION.PRE.k7part"));
}

TEST_F(TransferTest, SyncFromAsksForPresetsAndLoadsTheConsolesSession)
{
    GiveShow(*console_, 100, 16384, "ACT2");

    editor_->Transfer.RequestFile(ConsoleIndex(), KindPresets, CodeSynchronise, {});
    Pump(*editor_, *console_);

    ExpectShowArrived(*console_, *editor_, "ACT2");
    EXPECT_EQ(editor_->Files.ProgressText, "Please wait - transferring files");
    EXPECT_FALSE(editor_->Transfer.Running());
}

TEST_F(TransferTest, FileSizesAtBlockEdgesArriveWholeAndAnEmptyFileCompletesAtBlockZero)
{
    for (size_t size : {size_t{0}, size_t{1}, size_t{16383}, size_t{16384}, size_t{16385}, size_t{32768}}) {
        SCOPED_TRACE(size);
        const fs::path source = root_ / "editor" / "shows" / "SIZE.PRE";
        const fs::path target = root_ / "console" / "shows" / "SIZE.PRE";
        WriteBytes(source, size, static_cast<uint8_t>(size));
        WriteBytes(target, 999, 0); // an older file there is replaced
        console_->Files.Received.clear();

        editor_->Transfer.SendFile(ConsoleIndex(), KindPresets, CodePlain, source.string());
        // The console acknowledges the last block at once: it completes without waiting.
        const int blocks = static_cast<int>((size + 16383) / 16384);
        const int exchanged = Pump(*editor_, *console_);
        EXPECT_EQ(exchanged, 2 * std::max(blocks, 1));
        EXPECT_EQ(console_->Files.Received, std::vector<std::string>{target.string()});
        EXPECT_EQ(ReadText(target), ReadText(source));
        EXPECT_FALSE(editor_->Transfer.Running());
        EXPECT_FALSE(console_->Transfer.Running());
    }
}

// A file saved over while it is being sent (a new file put in its place) does
// not mix into the transfer: the receiver gets the file as it was when the
// transfer started.
TEST_F(TransferTest, FileSavedOverDuringTheTransferArrivesAsItWasWhenItStarted)
{
    const fs::path source = root_ / "editor" / "shows" / "LIVE.PRE";
    const fs::path target = root_ / "console" / "shows" / "LIVE.PRE";
    WriteBytes(source, 3 * 16384 + 5, 1);
    const std::string original = ReadText(source);
    editor_->Transfer.SendFile(ConsoleIndex(), KindPresets, CodePlain, source.string());
    Pump(*editor_, *console_, 2); // block 0 and its acknowledgement
    ASSERT_TRUE(editor_->Transfer.Running());
    const fs::path saved = root_ / "editor" / "shows" / "LIVE.NEW";
    WriteBytes(saved, 4 * 16384, 9);
    fs::rename(saved, source);
    Pump(*editor_, *console_);
    EXPECT_FALSE(editor_->Transfer.Running());
    EXPECT_EQ(console_->Files.Received, std::vector<std::string>{target.string()});
    EXPECT_EQ(ReadText(target), original);
}

TEST_F(TransferTest, BlocksThatDoNotFitAreRejectedWithTheBlockStillExpected)
{
    const fs::path target = editor_->Files.Folders().WorkingPresets;
    WriteBytes(target, 5, 9);
    const std::string before = ReadText(target);
    StartIncoming(7, 3);
    editor_->Receive(ConsoleAddress, Block(KindPresets, 1, 3, 7, "C:\\_SESSION.PRE", std::string(16384, 'b')));
    // Block 1 again (already written), a block from the future, a wrong id.
    editor_->Receive(ConsoleAddress, Block(KindPresets, 1, 3, 7, "C:\\_SESSION.PRE", std::string(16384, 'x')));
    editor_->Receive(ConsoleAddress, Block(KindPresets, 3, 3, 7, "C:\\_SESSION.PRE", "x"));
    std::vector<std::pair<int, int>> acks;
    for (const TransferHeader& h : Acks(ConsoleAddress)) acks.emplace_back(h.Status, h.Block);
    EXPECT_EQ(acks, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 2}, {1, 2}}));
    EXPECT_TRUE(editor_->Transfer.Receiving());
    EXPECT_EQ(ReadText(target), before); // nothing is in place before the last block

    // A block from a second device: not written, answered with status 2, and the
    // running transfer fails; the old file stays as it was.
    editor_->Receive(OtherAddress, Block(KindPresets, 2, 3, 8, "C:\\_SESSION.PRE", "zz"));
    const std::vector<TransferHeader> toOther = Acks(OtherAddress);
    ASSERT_EQ(toOther.size(), 1u);
    EXPECT_EQ(toOther[0].Status, AckAbort);
    EXPECT_EQ(toOther[0].Block, 2);
    EXPECT_EQ(editor_->Files.Messages,
              std::vector<std::string>{"File transfer failure.\r\nPlease check connections and try again"});
    EXPECT_FALSE(editor_->Transfer.Running());
    EXPECT_FALSE(editor_->Files.ProgressShown);
    EXPECT_EQ(ReadText(target), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(target).parent_path()), fs::directory_iterator{}), 1);

    // Later blocks of the dead transfer are strays: ignored, nothing answered.
    editor_->Receive(ConsoleAddress, Block(KindPresets, 2, 3, 7, "C:\\_SESSION.PRE", "tail"));
    EXPECT_TRUE(Acks(ConsoleAddress).empty());
}

TEST_F(TransferTest, SenderRepeatsRejectedBlocksAndGivesUpOnAbort)
{
    const fs::path source = EditorShows() / "ACT1.PRE";
    WriteBytes(source, 40000);
    const int c = ConsoleIndex();
    editor_->Transfer.SendFile(c, KindPresets, CodePlain, source.string());
    auto blocksSent = [&] {
        std::vector<int> n;
        for (const Sent& s : Decode(editor_->TakeSentTo(ConsoleAddress)))
            if (s.Sub == SubFileBlock) n.push_back(s.Header.Block);
        return n;
    };
    EXPECT_EQ(blocksSent(), std::vector<int>{0});
    auto ack = [&](uint32_t from, int status, int block, uint16_t id = 100) {
        NetMessage m = Block(KindPresets, block, 3, id, "x", "");
        m.Bytes().resize(BlockAckLength);
        m.Bytes()[0] = BlockAckLength;
        m.SetSub(SubBlockAck);
        PutMessageU16(m, 20, static_cast<uint16_t>(status));
        editor_->Receive(from, m);
    };
    ack(ConsoleAddress, AckAccepted, 0);
    ack(ConsoleAddress, AckRejected, 1);
    ack(OtherAddress, AckAbort, 1);       // not the receiver: ignored
    ack(ConsoleAddress, AckAbort, 1, 55); // another transfer's: ignored
    EXPECT_EQ(blocksSent(), (std::vector<int>{1, 1}));

    // A second transfer while this one runs is refused and sends nothing.
    editor_->Transfer.SendFile(c, KindSession, CodePlain, source.string());
    EXPECT_EQ(editor_->Files.Messages,
              std::vector<std::string>{"Ethernet error - A file transfer is already in progress with B"});
    EXPECT_TRUE(blocksSent().empty());

    ack(ConsoleAddress, AckAbort, 1);
    EXPECT_FALSE(editor_->Transfer.Running());
    EXPECT_EQ(editor_->Files.Messages.back(), "Sync To B failed: B could not take the file");

    // A receiver that keeps refusing a block is given up on after a few resends.
    editor_->Transfer.SendFile(c, KindPresets, CodePlain, source.string());
    blocksSent();
    for (int i = 0; i <= MaxResends + 3; ++i) ack(ConsoleAddress, AckRejected, 0, 101);
    EXPECT_EQ(blocksSent(), std::vector<int>(MaxResends, 0));
    EXPECT_FALSE(editor_->Transfer.Running());
    EXPECT_EQ(editor_->Files.Messages.back(), "Sync To B failed: B refused block 0 9 times");
}

TEST_F(TransferTest, TheDeadlineIsCheckedWhenTheTransferConnectionReportsItsStatus)
{
    StartIncoming(7, 3);
    NetMessage status = MakeMessage(TypeLink, 1);
    status.SetSub(SubLinkStatus);
    status.Bytes()[8] = StatusReady;
    now_ += 10000;
    editor_->Receive(ConsoleAddress, status);
    EXPECT_TRUE(editor_->Transfer.Running()); // just at the deadline
    now_ += 1;
    editor_->Receive(OtherAddress, status); // another device's status does not count
    EXPECT_TRUE(editor_->Transfer.Running());
    editor_->Receive(ConsoleAddress, status);
    EXPECT_FALSE(editor_->Transfer.Running());
    EXPECT_EQ(editor_->Files.Messages.size(), 1u);

    // Losing the transfer connection fails the transfer at once.
    StartIncoming(8, 3);
    editor_->Transfer.ConnectionLost(ConsoleIndex(), "Desk left");
    EXPECT_FALSE(editor_->Transfer.Running());
    EXPECT_EQ(editor_->Files.Messages.size(), 2u);
}

// The files in a folder, by name.
std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// However its peer goes, a transfer in either direction ends on both sides: the
// progress closes, each user reads what happened, nothing half-written is left,
// and once the peers find each other again the next transfer runs.
TEST_F(TransferTest, TransferEndsWhenItsPeerGoesAndTheNextOneRuns)
{
    struct Ending {
        const char* What;
        std::function<void(TransferSide& side, uint32_t peer)> End;
        std::string Why; // "{}" stands for the peer's name
    };
    const auto leaving = [](TransferSide& side, uint32_t peer) {
        side.Receive(peer, test::IdentityMessage(IdentityLeaving, ProtocolVersion, "B"));
    };
    const Ending endings[] = {
        {"the peer leaves", leaving, "{} left"},
        {"its stream closes", [](TransferSide& side, uint32_t peer) { side.Link.StreamClosed(77, peer); },
         "{} disconnected"},
        {"the watchdog loses it",
         [](TransferSide& side, uint32_t) {
             for (int i = 0; i <= NormalSilenceLimit; ++i) side.Link.CheckConnections();
         },
         "{} connection lost"},
        {"nothing arrives for the deadline",
         [this](TransferSide& side, uint32_t) {
             now_ += TransferTimeoutMs + 1;
             side.Transfer.CheckDeadline();
         },
         "no answer from {} for 10 seconds"},
    };
    for (bool editorSends : {true, false}) {
        for (const Ending& e : endings) {
            SCOPED_TRACE(std::string(editorSends ? "Sync To, " : "Sync From, ") + e.What);
            TearDown();
            SetUp();
            TransferSide& sender = editorSends ? *editor_ : *console_;
            TransferSide& receiver = editorSends ? *console_ : *editor_;
            GiveShow(sender, 40000, 20000, "ACT1");
            const fs::path receiverData = fs::path(receiver.Files.Folders().WorkingSession).parent_path();
            const std::set<std::string> before = FilesIn(receiverData);
            if (editorSends)
                editor_->Transfer.SendFile(ConsoleIndex(), KindPresets, CodeSynchronise, {});
            else
                editor_->Transfer.RequestFile(ConsoleIndex(), KindPresets, CodeSynchronise, {});
            // One block across and its acknowledgement back.
            Pump(*editor_, *console_, editorSends ? 2 : 3);
            ASSERT_TRUE(sender.Transfer.Sending());
            ASSERT_TRUE(receiver.Transfer.Receiving());
            ASSERT_TRUE(receiver.Files.ProgressShown);

            // Both sides see it end: the editor of the console, the console of the editor.
            e.End(*editor_, ConsoleAddress);
            e.End(*console_, EditorAddress);
            for (TransferSide* side : {editor_.get(), console_.get()}) {
                // The editor knows the console as B, the console the editor as A.
                const std::string peer = side == editor_.get() ? "B" : "A";
                std::string why = e.Why;
                why.replace(why.find("{}"), 2, peer);
                EXPECT_FALSE(side->Transfer.Running());
                EXPECT_FALSE(side->Files.ProgressShown);
                ASSERT_FALSE(side->Files.Messages.empty());
                EXPECT_EQ(side->Files.Messages.back(),
                          (side == &sender ? "Sync To " : "Sync From ") + peer + " failed: " + why);
            }
            EXPECT_EQ(FilesIn(receiverData), before);
            EXPECT_TRUE(receiver.Files.Received.empty());

            // The next transfer runs to its end; a file it replaces keeps its mode.
            if (!editor_->Link.Connections().ConnectionAt(ConsoleIndex())->Open) Introduce(*editor_, *console_);
            const std::string presets = receiver.Files.Folders().WorkingPresets;
            WriteBytes(presets, 10);
            fs::permissions(presets, fs::perms::owner_read | fs::perms::owner_write);
            if (editorSends)
                editor_->Transfer.SendFile(ConsoleIndex(), KindPresets, CodeSynchronise, {});
            else
                editor_->Transfer.RequestFile(ConsoleIndex(), KindPresets, CodeSynchronise, {});
            Pump(*editor_, *console_);
            EXPECT_EQ(ReadText(presets), ReadText(sender.Files.Folders().WorkingPresets));
            EXPECT_EQ(ReadText(receiver.Files.Folders().WorkingSession),
                      ReadText(sender.Files.Folders().WorkingSession));
            EXPECT_EQ(fs::status(presets).permissions(), fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_FALSE(editor_->Transfer.Running());
            EXPECT_FALSE(console_->Transfer.Running());
        }
    }
}

TEST_F(TransferTest, SyncFromThatIsNeverAnsweredEndsAtTheDeadline)
{
    editor_->Transfer.RequestFile(ConsoleIndex(), KindPresets, CodeSynchronise, {});
    EXPECT_TRUE(editor_->Transfer.Running());
    now_ += TransferTimeoutMs;
    editor_->Transfer.CheckDeadline();
    EXPECT_TRUE(editor_->Transfer.Running());
    now_ += 1;
    editor_->Transfer.CheckDeadline();
    EXPECT_FALSE(editor_->Transfer.Running());
    EXPECT_EQ(editor_->Files.Messages, std::vector<std::string>{"Sync From B failed: no answer from B for 10 seconds"});
}

TEST_F(TransferTest, LoadNoticeLoadsAtTheSecondNoticeAndAnswersDone)
{
    const std::string working = editor_->Files.Folders().WorkingSession;
    const std::string named = editor_->Files.PeerName(working); // the base name when the path is too long
    WriteBytes(working, 10);
    auto notice = [&] { editor_->Receive(ConsoleAddress, FileTextMessage(SubFileNotice, 0, 411, "C:\\_SESSION.SES")); };
    auto answers = [&] {
        std::vector<std::pair<int, std::string>> a;
        for (const Sent& s : Decode(editor_->TakeSentTo(ConsoleAddress))) a.emplace_back(s.Sub, s.Text);
        return a;
    };
    using A = std::vector<std::pair<int, std::string>>;
    notice();
    EXPECT_EQ(answers(), (A{{SubNoticeQuery, named}}));
    EXPECT_TRUE(editor_->Files.Loads.empty());
    notice();
    EXPECT_EQ(answers(), (A{{SubNoticeDone, named}}));
    EXPECT_EQ(editor_->Files.Loads, std::vector<std::string>{working});
    notice();
    EXPECT_TRUE(editor_->Transfer.LoadToggle());
    EXPECT_EQ(editor_->Files.Loads.size(), 1u);

    // The second stage without a working session: no session, and the user is told.
    fs::remove(working);
    notice();
    EXPECT_TRUE(answers().size() == 1);
    EXPECT_EQ(editor_->Files.Loads.back(), "");
    EXPECT_EQ(editor_->Files.Messages, std::vector<std::string>{"Cannot find " + working});
}

TEST_F(TransferTest, HostileNamesNeitherReadNorWriteAnything)
{
    // Files a peer must never reach: beside and above the shows folder.
    const fs::path secret = root_ / "editor" / "SECRET.SES";
    WriteBytes(secret, 100);
    const fs::path shown = EditorShows() / "SHOW.SES";
    WriteBytes(shown, 100);
    const std::string before = ReadText(secret);
    const std::string names[] = {"../SECRET.SES",
                                 secret.string(),
                                 "C:\\SHOWS\\..\\SECRET.SES",
                                 "CON.SES",
                                 "NUL.pre",
                                 "COM1.SES",
                                 "LPT1.PRE",
                                 "AUX.SES",
                                 "SHOW.SES\x01",
                                 "SHOW.txt",
                                 "SHOW.SES.sh",
                                 "\\\\server\\share\\SHOW.SES",
                                 "/etc/SHOW.SES",
                                 "C:\\SHOWS\\" + std::string(300, 'A') + ".SES",
                                 "/"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        editor_->Receive(ConsoleAddress, FileTextMessage(SubFileRequest, 2, 0, name));
        for (int kind : {2, 5, 7}) editor_->Receive(ConsoleAddress, Block(kind, 0, 1, 9, name, "evil"));
        for (int code : {411, 421, 424, 436})
            for (int kind : {2, 3}) editor_->Receive(ConsoleAddress, FileTextMessage(SubFileNotice, kind, code, name));
        // The request alone is answered: refused at once.
        const std::vector<Sent> sent = Decode(editor_->TakeSentTo(ConsoleAddress));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Sub, SubBlockAck);
        EXPECT_EQ(sent[0].Header.Status, AckAbort);
        EXPECT_EQ(sent[0].Header.TransferId, NoTransferId);
        EXPECT_FALSE(editor_->Transfer.Running());
        EXPECT_FALSE(editor_->Transfer.LoadToggle());
    }
    EXPECT_EQ(ReadText(secret), before);
    EXPECT_TRUE(editor_->Files.Session.empty());
    EXPECT_TRUE(editor_->Files.Presets.empty());
    EXPECT_TRUE(editor_->Files.Loads.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(EditorShows()), fs::directory_iterator{}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "editor"), fs::directory_iterator{}), 3);

    // A Windows path names the file of the same base name in the shows folder; kind 5 lands there too.
    editor_->Receive(ConsoleAddress, FileTextMessage(SubFileRequest, 2, 0, "C:\\SHOWS\\SHOW.SES"));
    const std::vector<Sent> sent = Decode(editor_->TakeSentTo(ConsoleAddress));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Header.BlockBytes, 100);
    editor_->Transfer.ConnectionLost(ConsoleIndex(), "Desk left");
    editor_->Receive(ConsoleAddress, Block(KindProgramFile, 0, 1, 9, "D:\\PROG\\NEW.SES", "new"));
    EXPECT_EQ(ReadText(EditorShows() / "NEW.SES"), "new");
}

// A request for a file that is not there, or is a folder, is answered as
// failed at once: the requester ends its Sync From with the reason, neither
// side keeps a transfer running, and the next one runs.
TEST_F(TransferTest, RequestThatCannotBeServedIsAnsweredAtOnceAndTheNextTransferRuns)
{
    fs::create_directories(root_ / "console" / "shows" / "DIR.SES");
    for (const std::string name : {"C:\\SHOWS\\MISSING.SES", "C:\\SHOWS\\DIR.SES"}) {
        SCOPED_TRACE(name);
        editor_->Transfer.RequestFile(ConsoleIndex(), KindSessionName, CodePlain, name);
        Pump(*editor_, *console_);
        EXPECT_FALSE(editor_->Transfer.Running());
        EXPECT_FALSE(console_->Transfer.Running());
        EXPECT_EQ(editor_->Files.Messages.back(), "Sync From B failed: B could not send " + name);
    }
    // An empty working file on the console that cannot be made: the same.
    editor_->Transfer.RequestFile(ConsoleIndex(), KindPresets, CodeSynchronise, {});
    Pump(*editor_, *console_);
    EXPECT_FALSE(editor_->Transfer.Running());
    EXPECT_EQ(editor_->Files.Messages.back(), "Sync From B failed: B could not send the show");
    // Presets sent, and the session that follows them cannot be read (a damaged
    // show the console cannot write out): the same, not a wait without end.
    fs::remove(GiveShow(*console_, 100, 16384, "ACT2").WorkingSession);
    editor_->Transfer.RequestFile(ConsoleIndex(), KindPresets, CodeSynchronise, {});
    Pump(*editor_, *console_);
    EXPECT_FALSE(editor_->Transfer.Running());
    EXPECT_FALSE(console_->Transfer.Running());
    EXPECT_EQ(editor_->Files.Messages.back(), "Sync From B failed: B could not send the show");

    GiveShow(*editor_, 40000, 20000, "ACT1");
    editor_->Transfer.SendFile(ConsoleIndex(), KindPresets, CodeSynchronise, {});
    Pump(*editor_, *console_);
    ExpectShowArrived(*editor_, *console_, "ACT1");
}

// A session is named, stored and loaded only as a .SES file, presets only as
// a .PRE file: a notice naming a file of the other type is ignored.
TEST_F(TransferTest, StoreNoticeNamingAFileOfTheOtherTypeIsIgnored)
{
    for (int code : {CodeStoredAs, CodeStored})
        editor_->Receive(ConsoleAddress, FileTextMessage(SubFileNotice, KindSessionName, code, "C:\\_SESSION.PRE"));
    editor_->Receive(ConsoleAddress,
                     FileTextMessage(SubFileNotice, KindPresets, CodePresetsStoredAs, "C:\\SHOWS\\ACT1.SES"));
    for (int i = 0; i < 2; ++i)
        editor_->Receive(ConsoleAddress,
                         FileTextMessage(SubFileNotice, KindPresets, CodeLoadRequest, "C:\\SHOWS\\ACT1.PRE"));
    EXPECT_TRUE(editor_->Files.Session.empty());
    EXPECT_TRUE(editor_->Files.Presets.empty());
    EXPECT_TRUE(editor_->Files.Loads.empty());

    editor_->Receive(ConsoleAddress,
                     FileTextMessage(SubFileNotice, KindSessionName, CodeStoredAs, "C:\\SHOWS\\ACT1.SES"));
    editor_->Receive(ConsoleAddress,
                     FileTextMessage(SubFileNotice, KindPresets, CodePresetsStoredAs, "C:\\SHOWS\\ACT1.PRE"));
    EXPECT_EQ(editor_->Files.Session, (EditorShows() / "ACT1.SES").string());
    EXPECT_EQ(editor_->Files.Presets, (EditorShows() / "ACT1.PRE").string());
}

// Names travel in the consoles' 8-bit text and are one file here, in this
// computer's form (UTF-8), whichever way they go.
TEST_F(TransferTest, NamesWithEightBitCharactersAreOneFile)
{
    const fs::path source = root_ / "console" / "shows" / "CAF\u00c9.PRE";
    WriteBytes(source, 100);
    console_->Files.ConsoleNames = true;
    console_->Transfer.SendFile(console_->Link.Connections().FindConnection(EditorAddress), KindPresets,
                                CodePresetsStoredAs, source.string());
    const std::vector<NetMessage> out = console_->TakeSentTo(EditorAddress);
    ASSERT_EQ(out.size(), 1u);
    const std::string wire = TransferHeader::Read(out[0])->FileName;
    EXPECT_EQ(wire.substr(wire.size() - 8), "CAF\xC9.PRE");
    for (NetMessage m : out) editor_->Receive(ConsoleAddress, m);
    Pump(*editor_, *console_);
    EXPECT_EQ(FilesIn(EditorShows()), std::set<std::string>{"CAF\u00c9.PRE"});
    EXPECT_EQ(editor_->Files.Presets, (EditorShows() / "CAF\u00c9.PRE").string());
    EXPECT_FALSE(console_->Transfer.Running());
}

// The last block is acknowledged once the file is in place: a file that cannot
// be put there is reported to the sender as not taken, and the old one stays.
TEST_F(TransferTest, LastBlockIsAcknowledgedOnlyOnceTheFileIsInPlace)
{
    const fs::path source = root_ / "console" / "shows" / "ACT1.PRE";
    WriteBytes(source, 20000);
    console_->Files.ConsoleNames = true;
    const fs::path target = EditorShows() / "ACT1.PRE";
    WriteBytes(target, 10, 9);
    SetBeforeCommitHook([] { throw FileError("Cannot write ACT1.PRE: Input/output error", EIO); });
    console_->Transfer.SendFile(console_->Link.Connections().FindConnection(EditorAddress), KindPresets,
                                CodePresetsStoredAs, source.string());
    Pump(*editor_, *console_);
    SetBeforeCommitHook({});
    EXPECT_EQ(console_->Files.Messages.back(), "Sync To A failed: A could not take the file");
    EXPECT_EQ(editor_->Files.Messages.back(), "Sync From B failed: Cannot write ACT1.PRE: Input/output error");
    EXPECT_FALSE(editor_->Transfer.Running());
    EXPECT_FALSE(console_->Transfer.Running());
    EXPECT_TRUE(editor_->Files.Received.empty());
    EXPECT_EQ(FilesIn(EditorShows()), std::set<std::string>{"ACT1.PRE"});
    std::string old;
    for (size_t i = 0; i < 10; ++i) old.push_back(static_cast<char>((i * 31 + 9) & 0xFF));
    EXPECT_EQ(ReadText(target), old);
}

// A receiving folder that is read-only or full ends the transfer on both sides
// at its first block that cannot be written, each side saying why, and the old
// files stay. (The folder is a small file system of its own, which needs the
// right to mount one.)
TEST_F(TransferTest, ReceivingFolderThatCannotBeWrittenEndsTheTransferOnBothSides)
{
    const fs::path data = root_ / "editor" / "data";
    struct Case {
        const char* Options;
        size_t Size;
        std::string Why;
    };
    const Case cases[] = {{"size=64k,ro", 100, "cannot write to " + data.string() + ": read-only"},
                          {"size=64k", 200000, "no space left on " + data.string()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options);
        TearDown();
        SetUp();
        if (::mount("k7test", data.c_str(), "tmpfs", 0, c.Options) != 0)
            GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
        GiveShow(*console_, c.Size, 100, "ACT1");
        editor_->Transfer.RequestFile(ConsoleIndex(), KindPresets, CodeSynchronise, {});
        const int carried = Pump(*editor_, *console_);
        const bool nothingLeft = fs::is_empty(data);
        ::umount(data.c_str());
        EXPECT_TRUE(nothingLeft);
        EXPECT_LT(carried, 20);
        EXPECT_FALSE(editor_->Transfer.Running());
        EXPECT_FALSE(console_->Transfer.Running());
        EXPECT_EQ(editor_->Files.Messages.back(), "Sync From B failed: " + c.Why);
        EXPECT_EQ(console_->Files.Messages.back(), "Sync To A failed: A could not take the file");
    }
}

TEST_F(TransferTest, MalformedBlocksAreIgnored)
{
    NetMessage shortOne = Block(KindPresets, 0, 1, 1, "C:\\_SESSION.PRE", "");
    shortOne.Bytes().resize(60);
    shortOne.Bytes()[0] = 60;
    editor_->Receive(ConsoleAddress, shortOne);
    NetMessage unterminated = Block(KindPresets, 0, 1, 1, "C:\\_SESSION.PRE", "abc");
    std::fill_n(unterminated.Bytes().begin() + 22, 80, uint8_t{'A'});
    editor_->Receive(ConsoleAddress, unterminated);
    editor_->Receive(ConsoleAddress, Block(KindPresets, 0, 1, 1, "C:\\_SESSION.PRE", std::string(16385, 'x')));
    EXPECT_TRUE(Decode(editor_->TakeSentTo(ConsoleAddress)).empty());
    EXPECT_FALSE(fs::exists(editor_->Files.Folders().WorkingPresets));
}

} // namespace
} // namespace k7
