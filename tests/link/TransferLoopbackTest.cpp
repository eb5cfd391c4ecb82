// Session transfer against k7console over loopback sockets: a test peer at
// 127.0.0.2 (and a second one at 127.0.0.4) sends and asks for files; the
// console at 127.0.0.3 receives and sends them with its own disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>

#include "ConsoleSimulator.h"
#include "support/FakeTransfer.h"
#include "support/Loopback.h"
#include "support/LoopbackTransfer.h"

namespace k7 {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::WaitFor;
using test::WriteBytes;

// Builds a block whose payload is `bytes` copies of the digit for its block number, so block 0
// carries '0's and block 1 carries '1's. A repeated block therefore carries exactly the same bytes
// as the first.
NetMessage BlockMessage(int kind, int n, int count, uint16_t id, const std::string& name, size_t bytes)
{
    return test::FileBlockMessage(kind, n, count, id, name, std::string(bytes, static_cast<char>('0' + n)));
}
using test::FileTextMessage;

class TransferLoopbackTest : public ::testing::Test {
protected:
    QTemporaryDir home_;
    LinkEndpoint endpoint_ = test::FreeLoopbackEndpoint();
    std::unique_ptr<ConsoleSimulator> console_;
    std::unique_ptr<test::LoopbackPeer> peer_;

    fs::path Home() const { return home_.path().toStdString(); }
    fs::path Disk() const { return Home() / "console"; }
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ConsoleOptions o;
        o.Endpoint = endpoint_;
        o.Endpoint.Address = QStringLiteral("127.0.0.3");
        o.Name = QStringLiteral("Desk");
        o.Disk = QString::fromStdString(Disk().string());
        o.WatchdogInterval = 100000;
        o.Verbose = false;
        console_ = std::make_unique<ConsoleSimulator>(o);
        // A no-op, so the console finishing does nothing during a test.
        console_->Finished = [] {};
        // Start answers with an empty string on success; any other text is the problem.
        ASSERT_EQ(console_->Start(), QString());
        peer_ = std::make_unique<test::LoopbackPeer>(endpoint_, QStringLiteral("127.0.0.2"), Home() / "peer");
        ASSERT_EQ(peer_->Problem, QString());
        // No test sends until the peer lists the console as "Desk" and the console's router
        // reports a connected link.
        ASSERT_TRUE(WaitFor([&] { return Desk(*peer_) >= 0 && console_->Router().LinkConnected(); }));
    }
    void TearDown() override
    {
        // The peer goes first, the reverse of the order they were made in.
        peer_.reset();
        console_.reset();
    }
    // Gives the peer's connection index for the console named "Desk", or -1 while the console is
    // not yet listed.
    static int Desk(test::LoopbackPeer& p)
    {
        for (const ConnectionRow& r : p.Link->ListConnections())
            if (r.Name == "Desk") return r.Index;
        return -1;
    }
    // Everything on the console's disk, with sizes.
    std::vector<std::pair<std::string, uintmax_t>> DiskListing() const
    {
        // Folders are listed with size 0. Paths are sorted so two listings compare equal whatever
        // order the directory walk takes.
        std::vector<std::pair<std::string, uintmax_t>> files;
        for (const auto& e : fs::recursive_directory_iterator(Disk()))
            files.emplace_back(e.path().string(), e.is_regular_file() ? e.file_size() : 0);
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(TransferLoopbackTest, FilesArriveInWholeBlocksAndTheLastOneIsShort)
{
    const struct {
        size_t Size;
        std::vector<int> Bytes;
    } cases[] = {{40000, {16384, 16384, 7232}}, {16384, {16384}}, {0, {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        const fs::path source = Home() / "peer" / "shows" / "ACT1.PRE";
        // The fill byte comes from the size, so each case writes different content to the same
        // path.
        WriteBytes(source, c.Size, static_cast<uint8_t>(c.Size));
        peer_->FileMessages.clear();
        peer_->Transfer->SendFile(Desk(*peer_), KindPresets, CodePlain, source.string());
        ASSERT_TRUE(WaitFor([&] { return !peer_->Transfer->Running(); }));
        std::vector<int> bytes;
        for (const TransferHeader& ack : peer_->Acks()) {
            EXPECT_EQ(ack.Status, AckAccepted);
            // BlockCount is Size/16384 rounded up, e.g. (40000 + 16383) / 16384 = 3. For size 0 it
            // is 0, even though one acknowledgement arrives.
            EXPECT_EQ(ack.BlockCount, static_cast<int>((c.Size + 16383) / 16384));
            bytes.push_back(ack.BlockBytes);
        }
        EXPECT_EQ(bytes, c.Bytes);
        // The console keeps the file in an upper-case SHOWS folder, though the peer's source sits
        // in lower-case "shows".
        const fs::path stored = Disk() / "SHOWS" / "ACT1.PRE";
        // The peer can finish before the console has stored the file, so the test waits for the
        // console too.
        ASSERT_TRUE(WaitFor([&] { return !console_->Transfer().Running(); }));
        EXPECT_EQ(ReadText(stored), ReadText(source));
    }
}

// Blocks 0 and 1 of transfer 40 are accepted with status 0. The repeated block 1 is rejected with
// status 1, naming block 2 as still expected, and the console keeps receiving.
TEST_F(TransferLoopbackTest, DuplicatedBlockIsRejectedAndASecondDeviceMakesTheTransferFail)
{
    const int c = Desk(*peer_);
    const std::string name = "C:\\SHOWS\\ACT2.SES";
    peer_->Send(c, BlockMessage(KindSessionName, 0, 3, 40, name, 16384));
    peer_->Send(c, BlockMessage(KindSessionName, 1, 3, 40, name, 16384));
    peer_->Send(c, BlockMessage(KindSessionName, 1, 3, 40, name, 16384));
    ASSERT_TRUE(WaitFor([&] { return peer_->Acks().size() == 3; }));
    std::vector<std::pair<int, int>> acks;
    for (const TransferHeader& a : peer_->Acks()) acks.emplace_back(a.Status, a.Block);
    EXPECT_EQ(acks, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 2}}));
    EXPECT_TRUE(console_->Transfer().Receiving());

    test::LoopbackPeer second(endpoint_, QStringLiteral("127.0.0.4"), Home() / "second");
    // Waits until the console counts both connections and every row has a name, so the second
    // peer's block is judged only after both devices are identified.
    ASSERT_TRUE(WaitFor([&] { return Desk(second) >= 0 && console_->Router().Connections().Count() == 2; }));
    ASSERT_TRUE(WaitFor([&] {
        const auto rows = console_->Router().ListConnections();
        return std::all_of(rows.begin(), rows.end(), [](const ConnectionRow& r) { return !r.Name.empty(); });
    }));
    // A block from the second device, with another transfer id, is answered with an abort. The
    // running transfer ends with the failure event, and nothing of ACT2.SES is left.
    second.Send(Desk(second), BlockMessage(KindSessionName, 2, 3, 41, name, 10));
    ASSERT_TRUE(WaitFor([&] { return second.Acks().size() == 1; }));
    EXPECT_EQ(second.Acks()[0].Status, AckAbort);
    EXPECT_FALSE(console_->Transfer().Running());
    EXPECT_TRUE(console_->Events.contains("File transfer failure.\r\nPlease check connections and try again"));
    EXPECT_FALSE(fs::exists(Disk() / "SHOWS" / "ACT2.SES"));
    // SHOWS must exist here, because fs::is_empty throws on a missing path.
    EXPECT_TRUE(fs::is_empty(Disk() / "SHOWS"));
}

TEST_F(TransferLoopbackTest, HostileNamesNeitherReadNorWriteAnything)
{
    const fs::path secret = Home() / "SECRET.SES";
    // This file lies in the home folder, outside the console's disk.
    WriteBytes(secret, 300);
    WriteBytes(Disk() / "SHOWS" / "KEEP.SES", 200);
    const std::string secretBytes = ReadText(secret);
    const auto before = DiskListing();
    const int c = Desk(*peer_);
    // The names try a parent folder, an absolute or UNC path, a reserved device name, a control
    // character or a wrong extension.
    const std::string names[] = {"../SECRET.SES",
                                 "C:\\SHOWS\\..\\..\\SECRET.SES",
                                 secret.string(),
                                 "/etc/KEEP.SES",
                                 "CON.SES",
                                 "NUL.PRE",
                                 "AUX.ses",
                                 "COM1.SES",
                                 "LPT1.pre",
                                 "KEEP.SES\x1b",
                                 "KEEP.txt",
                                 "\\\\host\\share\\KEEP.SES",
                                 "C:\\SHOWS\\KEEP.SES.exe"};
    for (const std::string& name : names) {
        peer_->Send(c, FileTextMessage(SubFileRequest, KindSessionName, 0, name));
        // Each name is also sent as one-block transfers of both kinds and as the three notice
        // codes; none of these may draw an answer.
        for (int kind : {KindSessionName, KindProgramFile}) peer_->Send(c, BlockMessage(kind, 0, 1, 7, name, 5));
        for (int code : {CodeLoadRequest, CodeStoredAs, CodePresetsStoredAs})
            peer_->Send(c, FileTextMessage(SubFileNotice, KindSessionName, code, name));
    }
    // A harmless request last: once its answer is in, everything before it was
    // handled. Each hostile request was refused at once, and nothing else answered.
    const size_t refusals = std::size(names);
    peer_->Send(c, FileTextMessage(SubFileRequest, KindSessionName, 0, "C:\\SHOWS\\KEEP.SES"));
    // Waits for one more message than there are refusals, then requires exactly that many: one
    // abort per hostile request, plus the answer to KEEP.SES.
    ASSERT_TRUE(WaitFor([&] { return peer_->FileMessages.size() > refusals; }));
    ASSERT_EQ(peer_->FileMessages.size(), refusals + 1);
    for (size_t i = 0; i < refusals; ++i) {
        const std::optional<TransferHeader> answer = TransferHeader::Read(peer_->FileMessages[i]);
        EXPECT_EQ(peer_->FileMessages[i].Sub(), SubBlockAck);
        EXPECT_EQ(answer->Status, AckAbort);
        EXPECT_EQ(answer->TransferId, NoTransferId);
    }
    // The last answer reports KEEP.SES's 200 bytes, showing that the Windows path maps into the
    // disk's SHOWS folder.
    EXPECT_EQ(TransferHeader::Read(peer_->FileMessages.back())->BlockBytes, 200);
    EXPECT_EQ(DiskListing(), before);
    EXPECT_EQ(ReadText(secret), secretBytes);
    // No hostile notice made a show current.
    EXPECT_EQ(console_->ShowFile(), QString());
}

} // namespace
} // namespace k7
