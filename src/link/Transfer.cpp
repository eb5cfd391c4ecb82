/*
 * Moves one file at a time between this program and a peer over the message link, in blocks of
 * TransferBlockSize bytes, each acknowledged before the next is sent. The sending side starts with
 * SendFile, and SendBlock reads block n from a descriptor that stays open for the whole transfer.
 * BlockAck on the sender then answers each acknowledgement with the next block, a resend, or the
 * end of the transfer. The receiving side starts a fresh PendingFile in FileBlock at block 0,
 * appends each accepted block, commits at the last one, and answers every block through
 * Acknowledge. record_, connection_, deadline_ and requested_ hold the state of the one running
 * transfer; Fail reports a failure and then Release clears that state. After a transfer,
 * FileNotice, NoticeQuery and NoticeDone exchange notices that load the show on the peer and name
 * its session and presets files.
 */
#include "link/Transfer.h"
#include "util/UserText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "util/Text8.h"

namespace k7 {
namespace fs = std::filesystem;

namespace {

// Byte offsets from the start of a message; the name field runs from NameOffset for FileNameField
// bytes, so it ends the transfer header.
constexpr int BlockOffset = 8, CountOffset = 12, BytesOffset = 16, IdOffset = 18, StatusOffset = 20, NameOffset = 22;
// Block data starts right after the message header and the transfer header.
constexpr int DataOffset = MessageHeaderSize + TransferHeaderSize;

// Rounds up: 0 bytes give 0 blocks, 16384 give 1, and 16385 give (16385 + 16383) / 16384 = 2.
int32_t BlocksFor(int64_t size) { return static_cast<int32_t>((size + TransferBlockSize - 1) / TransferBlockSize); }

// Whether the file can be sent: a regular file that can be opened for reading.
bool Sendable(const std::string& path)
{
    struct stat st {};
    // stat follows links; directories, devices and paths that do not exist are refused here.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The file is opened only to prove it can be read, and is closed again at once.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// Why a received file cannot be written, in the user's words.
std::string WriteProblem(const FileError& e, const std::string& target)
{
    // The message names the folder that holds the target, not the file itself.
    const std::string folder = fs::path(target).parent_path().string();
    switch (e.Error()) {
    case EROFS:
    case EACCES:
    case EPERM: return FillArguments(UserText("k7::Link", "cannot write to %1: read-only"), {folder});
    case ENOSPC:
    case EDQUOT: return FillArguments(UserText("k7::Link", "no space left on %1"), {folder});
    // Any other error keeps the exception's own text.
    default: return e.what();
    }
}

} // namespace

std::optional<TransferHeader> TransferHeader::Read(const NetMessage& m)
{
    // Too short to hold the whole name field; this also guarantees that every fixed offset read
    // below lies inside the message.
    if (m.Length() < BlockAckLength) return std::nullopt;
    const auto& b = m.Bytes();
    const auto name = b.begin() + NameOffset;
    const auto end = std::find(name, name + FileNameField, uint8_t{0});
    // No NUL inside the 80 bytes means the name is unterminated, so the whole header is refused.
    if (end == name + FileNameField) return std::nullopt;
    TransferHeader h;
    // The fields travel unsigned and are cast back to the signed header members.
    h.Block = static_cast<int32_t>(m.U32(BlockOffset));
    h.BlockCount = static_cast<int32_t>(m.U32(CountOffset));
    h.BlockBytes = static_cast<int16_t>(m.U16(BytesOffset));
    h.TransferId = m.U16(IdOffset);
    h.Status = static_cast<int16_t>(m.U16(StatusOffset));
    h.FileName.assign(name, end);
    return h;
}

void TransferHeader::Write(NetMessage& m) const
{
    PutMessageU32(m, BlockOffset, static_cast<uint32_t>(Block));
    PutMessageU32(m, CountOffset, static_cast<uint32_t>(BlockCount));
    PutMessageU16(m, BytesOffset, static_cast<uint16_t>(BlockBytes));
    PutMessageU16(m, IdOffset, TransferId);
    PutMessageU16(m, StatusOffset, static_cast<uint16_t>(Status));
    auto& b = m.Bytes();
    // The field is zeroed first, so a short name leaves none of the earlier bytes behind.
    std::fill(b.begin() + NameOffset, b.begin() + NameOffset + FileNameField, uint8_t{0});
    // At most 79 characters are copied, so a NUL always ends the field; longer names are cut.
    const size_t n = std::min<size_t>(FileName.size(), FileNameField - 1);
    std::copy_n(FileName.begin(), n, b.begin() + NameOffset);
}

std::string PeerPresetPath(const std::string& sessionPath)
{
    std::string name = fs::path(sessionPath).filename().string();
    std::string ending = ".pre";
    // The ".ses" test ignores case and needs at least one character before the ending. A name
    // without that ending keeps it whole and gets ".pre" added: "notes.txt" becomes
    // "notes.txt.pre".
    if (name.size() > 4 && LowerCasePath(name.substr(name.size() - 4)) == ".ses") {
        // Only an all-capital "SES" selects ".PRE"; a mixed-case ending such as ".Ses" gets
        // ".pre".
        if (name.substr(name.size() - 3) == "SES") ending = ".PRE";
        name.resize(name.size() - 4);
    }
    return (fs::path(sessionPath).parent_path() / (name + ending)).string();
}

std::string WireName(const std::string& name) { return Latin1ToUtf8(name); }

std::string TransferHost::PeerName(const std::string& localPath) const
{
    const std::string name = Utf8ToLatin1(localPath);
    // The converted name must leave room for the NUL, so it can be at most 79 bytes.
    if (name.size() < FileNameField) return name;
    // Too long for the field: the base name still tells the peer what the file is.
    return Utf8ToLatin1(fs::path(localPath).filename().string()).substr(0, FileNameField - 1);
}

SessionTransfer::SessionTransfer(MessageRouter& link, TransferHost& host, Clock clock)
    : link_(link), host_(host), clock_(std::move(clock))
{
    // The engine is a static inside the lambda, so it is seeded once and shared by every transfer.
    // The range stops at 65534, so NoTransferId is never picked.
    PickId = [] {
        static std::mt19937 random{std::random_device{}()};
        return static_cast<uint16_t>(std::uniform_int_distribution<int>(0, 65534)(random));
    };
}

SessionTransfer::~SessionTransfer() { CloseSource(); }

void SessionTransfer::CloseSource()
{
    // -1 marks that no file is open; closing twice is harmless because the descriptor is reset.
    if (source_ >= 0) ::close(source_);
    source_ = -1;
}

void SessionTransfer::Begin(int connection, bool outgoing)
{
    connection_ = connection;
    outgoing_ = outgoing;
    const NetConnection* c = link_.Connections().ConnectionAt(connection);
    // Falls back to "Console" when the connection is unknown or has no name.
    peerName_ = c && !c->Name.empty() ? c->Name : UserText("k7::Link", "Console");
}

bool SessionTransfer::SendFile(int connection, int kind, int code, const std::string& path)
{
    // Running also covers waiting for a requested file, so a request in flight blocks a send.
    if (Running()) {
        host_.ShowUserMessage(UserText("k7::Link", BusyText) +
                              FillArguments(UserText("k7::Link", " with %1"), {peerName_}));
        return false;
    }
    localPath_ = path;
    // An empty path of another kind stays empty and fails the Sendable check below.
    if (localPath_.empty() && kind == KindSession) {
        localPath_ = host_.Folders().WorkingSession;
        host_.PrepareWorkingSession();
    } else if (localPath_.empty() && kind == KindPresets) {
        localPath_ = host_.Folders().WorkingPresets;
        host_.PrepareWorkingPresets();
    }
    // Drops any cached block so that a new file is never sent with the data of an earlier one.
    dataBlock_ = -1;
    if (!Sendable(localPath_)) {
        // Nothing to send: the transfer ends before it starts.
        Begin(connection, true);
        Fail(localPath_.empty() ? UserText("k7::Link", "cannot read the file")
                                : FillArguments(UserText("k7::Link", "cannot read %1"), {localPath_}));
        return false;
    }
    // Block 0 creates the transfer record; every later block is sent from BlockAck.
    SendBlock(connection, kind, code, 0);
    return true;
}

void SessionTransfer::SendBlock(int connection, int kind, int code, int n)
{
    // A resend of block 0 finds the record still in place and keeps the same transfer id and block
    // count.
    if (n == 0 && !record_) {
        CloseSource();
        record_.emplace();
        record_->FileName = host_.PeerName(localPath_);
        record_->TransferId = PickId();
        Begin(connection, true);
        dataBlock_ = -1;
    }
    record_->Block = n;
    bool readable = true;
    // A resend of the block that was read last reuses data_ without reading the file again.
    if (dataBlock_ != n) {
        dataBlock_ = -1;
        data_.clear();
        // The file is opened once and read block by block: the whole transfer
        // reads the one file, also when the file is saved over meanwhile.
        if (source_ < 0 && !localPath_.empty()) source_ = ::open(localPath_.c_str(), O_RDONLY | O_CLOEXEC);
        readable = source_ >= 0;
        if (readable) {
            if (n == 0) {
                struct stat st {};
                // The block count is taken once, at block 0, from the opened descriptor; a failed
                // fstat counts as an empty file.
                const int64_t size = ::fstat(source_, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
                record_->BlockCount = BlocksFor(std::max<int64_t>(size, 0));
            }
            data_.resize(TransferBlockSize);
            // For example, block 2 starts at 2 × 16384 = 32768.
            const off_t at = static_cast<off_t>(n) * TransferBlockSize;
            size_t got = 0;
            // pread may return fewer bytes than asked, so the loop goes on until the block is
            // full. A return of 0 means the end of the file, which leaves a short last block; a
            // read error leaves readable false.
            while (got < data_.size()) {
                const ssize_t r =
                    ::pread(source_, data_.data() + got, data_.size() - got, at + static_cast<off_t>(got));
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) {
                    readable = r == 0;
                    break;
                }
                got += static_cast<size_t>(r);
            }
            data_.resize(got);
            if (readable) dataBlock_ = n;
        }
    }
    // When the file cannot be read nothing is sent, but the deadline below is still set, so
    // CheckDeadline ends the transfer.
    if (readable) {
        // The count is at most 16384, which fits the signed 16-bit field.
        record_->BlockBytes = static_cast<int16_t>(data_.size());
        record_->Status = 0;
        NetMessage m = MakeMessage(TypeFile, TransferHeaderSize + static_cast<int>(data_.size()));
        m.SetSub(SubFileBlock);
        m.SetKind(static_cast<uint8_t>(kind));
        m.SetCode(static_cast<uint16_t>(code));
        record_->Write(m);
        std::copy(data_.begin(), data_.end(), m.Bytes().begin() + DataOffset);
        m.SetLink(static_cast<uint8_t>(connection));
        link_.SendMessage(std::move(m));
        // The sender shows the progress too, so that a user sending a show sees it move.
        if (n == 0)
            host_.ShowProgress(UserText("k7::Link", ProgressText), record_->BlockCount);
        else
            host_.SetProgress(n);
    }
    // Every block sent, including a resend, restarts the timeout.
    connection_ = connection;
    deadline_ = Now() + TransferTimeoutMs;
}

void SessionTransfer::RequestFile(int connection, int kind, int code, const std::string& name)
{
    // The request goes out even while another transfer runs; the waiting state below is only set
    // up when there is no record.
    SendTextMessage(connection, SubFileRequest, kind, code, name);
    // The first block is due within the deadline like every other.
    if (record_) return;
    Begin(connection, false);
    // requested_ marks that a request is waiting for its first block; it names the file in failure
    // messages.
    requested_ = name.empty() ? UserText("k7::Link", "the show") : name;
    deadline_ = Now() + TransferTimeoutMs;
}

void SessionTransfer::SendFileNotice(int connection, int kind, int code, const std::string& path)
{
    SendTextMessage(connection, SubFileNotice, kind, code, path);
}

void SessionTransfer::SendTextMessage(int connection, int sub, int kind, int code, const std::string& text)
{
    // The text is clipped so that it and its two extra bytes fit in one payload.
    const std::string t = text.substr(0, MaxPayloadLength - 2);
    NetMessage m = MakeMessage(TypeFile, static_cast<int>(t.size()) + 2); // the text, its NUL and a spare byte
    m.SetSub(static_cast<uint8_t>(sub));
    m.SetKind(static_cast<uint8_t>(kind));
    m.SetCode(static_cast<uint16_t>(code));
    PutMessageText(m, MessageHeaderSize, t);
    m.SetLink(static_cast<uint8_t>(connection));
    link_.SendMessage(std::move(m));
}

void SessionTransfer::FileMessage(int connection, const NetMessage& m)
{
    // Unknown sub-types are ignored.
    switch (m.Sub()) {
    case SubFileRequest: FileRequest(connection, m); break;
    case SubFileBlock: FileBlock(connection, m); break;
    case SubBlockAck: BlockAck(connection, m); break;
    case SubFileNotice: FileNotice(connection, m); break;
    case SubNoticeQuery: NoticeQuery(connection, m); break;
    case SubNoticeDone: NoticeDone(connection, m); break;
    default: break;
    }
}

std::optional<std::string> SessionTransfer::ReceiveTarget(int kind, const std::string& fileName) const
{
    const PeerFolders folders = host_.Folders();
    // A session always goes to the working session, whatever name the peer sent.
    if (kind == KindSession) return folders.WorkingSession;
    if (kind == KindPresets) {
        // A presets file goes to the working presets only when its name contains "_session.pre" in
        // any case; other names fall through to the confined name.
        if (LowerCasePath(fileName).find("_session.pre") != std::string::npos) return folders.WorkingPresets;
    }
    // Kind 5 (a file for the program folder) and every other kind: the confined
    // name, which for kind 5 puts the file into the shows folder.
    return ConfinePeerName(fileName, folders);
}

void SessionTransfer::FileBlock(int c, const NetMessage& m)
{
    const std::optional<TransferHeader> header = TransferHeader::Read(m);
    // Whatever follows the header, the transfer header and the checksum is block data. Read has
    // already ensured the length is at least BlockAckLength, so this is never negative.
    const int dataBytes = m.Length() - BlockAckLength;
    // Oversized or malformed blocks are dropped without an answer.
    if (!header || dataBytes > TransferBlockSize) return;
    const std::optional<std::string> target = ReceiveTarget(m.Kind(), WireName(header->FileName));
    if (!target) return;
    const int n = header->Block;
    std::string partProblem;
    // Block 0 always starts a new reception and drops any pending file and record that came
    // before.
    if (n == 0) {
        part_.reset();
        record_ = *header;
        Begin(c, false);
        localPath_ = *target;
        try {
            // The PendingFile constructor may throw. The problem is kept, and the peer is told
            // below with an abort.
            part_.emplace(fs::path(*target));
        } catch (const FileError& e) {
            partProblem = WriteProblem(e, *target);
        }
        host_.ShowProgress(UserText("k7::Link", ProgressText), header->BlockCount);
    } else {
        if (!record_) return; // nothing is being received: the block is stray
        if (Receiving()) host_.SetProgress(n);
    }

    // A block is ours only if it belongs to a reception in progress, with the same transfer id,
    // from the same connection.
    const bool ours = Receiving() && record_->TransferId == header->TransferId && c == connection_;
    // The pending file's size must hold exactly n blocks: after blocks 0 and 1 it holds 32768
    // bytes and BlocksFor gives 2, so only block 2 fits. A repeat of block 1 fails this test and
    // is rejected.
    bool accepted = ours && record_->Block == n && part_ && BlocksFor(static_cast<int64_t>(part_->Size())) == n;
    if (accepted) {
        try {
            part_->Append({m.Bytes().data() + DataOffset, static_cast<size_t>(dataBytes)});
            // The last block is accepted once the file is in place, so that the
            // sender never hears "accepted" of a file that is not there.
            if (n >= record_->BlockCount - 1) {
                // The host hears of the replacement before the pending file takes the target's
                // place.
                host_.BeforeReplacing(localPath_);
                part_->Commit();
            }
        } catch (const FileError& e) {
            partProblem = WriteProblem(e, localPath_);
        }
    }
    if (ours && !partProblem.empty()) {
        // The disk took no more: the sender is told to stop, and the old file stays.
        TransferHeader ack = *header;
        ack.Status = AckAbort;
        // The abort names the block that was still expected.
        ack.Block = record_->Block;
        SendAck(c, m, ack);
        Fail(partProblem);
        return;
    }
    // Every block that does not end in an abort is answered, whether it was accepted or rejected.
    Acknowledge(c, m, *header, !accepted);

    if (!record_) return;
    // A block with another transfer id, already answered as a mismatch, ends the running
    // reception.
    if (record_->TransferId != header->TransferId) {
        Fail();
        return;
    }
    // An empty file (no blocks at all) is complete with its block 0.
    if (accepted && n >= record_->BlockCount - 1) {
        const std::string target = localPath_;
        const int kind = m.Kind(), code = m.Code();
        // The transfer is released before the host is told, so that Running is false below and for
        // the host.
        Release();
        host_.HideProgress();
        host_.FileReceived(kind, code, target);
        // The session follows presets sent to synchronise: it is awaited like a
        // requested file, so that one that never comes ends the transfer.
        if (kind == KindPresets && code == CodeSynchronise && !Running()) {
            Begin(c, false);
            requested_ = UserText("k7::Link", "the show");
            deadline_ = Now() + TransferTimeoutMs;
        }
        return;
    }
    // Any other block, even a rejected one, restarts the timeout.
    deadline_ = Now() + TransferTimeoutMs;
}

void SessionTransfer::Acknowledge(int c, const NetMessage& block, const TransferHeader& header, bool reject)
{
    const bool mismatch = !record_ || record_->TransferId != header.TransferId || c != connection_;
    TransferHeader ack = header;
    // Acceptance requires the same id and connection, so a mismatch always comes with reject and
    // sums to 2, the value of AckAbort. A rejected block of our own transfer gives 1.
    ack.Status = static_cast<int16_t>((mismatch ? 1 : 0) + (reject ? 1 : 0));
    if (ack.Status == AckAccepted)
        ++record_->Block; // the next block expected; the acknowledgement names the one accepted
    else if (record_)
        ack.Block = record_->Block; // the block still expected
    SendAck(c, block, ack);
}

void SessionTransfer::SendAck(int c, const NetMessage& block, const TransferHeader& ack)
{
    // The acknowledgement carries no data and copies the block's kind and code, so the sender
    // continues with the same values.
    NetMessage m = MakeMessage(TypeFile, TransferHeaderSize);
    m.SetSub(SubBlockAck);
    m.SetKind(block.Kind());
    m.SetCode(block.Code());
    ack.Write(m);
    m.SetLink(static_cast<uint8_t>(c));
    link_.SendMessage(std::move(m));
}

void SessionTransfer::BlockAck(int c, const NetMessage& m)
{
    const std::optional<TransferHeader> header = TransferHeader::Read(m);
    if (!header) return;
    // A request of ours that the peer cannot serve is answered with an abort.
    if (!record_ && !requested_.empty() && c == connection_ && header->Status == AckAbort) {
        Fail(FillArguments(UserText("k7::Link", "%1 could not send %2"), {peerName_, requested_}));
        return;
    }
    // Only the receiver of the running outgoing transfer steers it.
    if (!Sending() || c != connection_ || header->TransferId != record_->TransferId) return;
    if (header->Status == AckAbort) {
        Fail(FillArguments(UserText("k7::Link", "%1 could not take the file"), {peerName_}));
        return;
    }
    // Any other status value is ignored.
    if (header->Status != AckAccepted && header->Status != AckRejected) return;
    // An acceptance names the block it took, and a rejection names the block still expected. So
    // acknowledging block 3 sends block 4, and rejecting at block 3 resends block 3.
    const int next = header->Status == AckAccepted ? header->Block + 1 : header->Block;
    if (next < 0) return;
    // A receiver that keeps refusing the same block is given up on.
    resends_ = header->Status == AckRejected && next == record_->Block ? resends_ + 1 : 0;
    if (resends_ > MaxResends) {
        Fail(FillArguments(UserText("k7::Link", "%1 refused block %2 %3 times"),
                           {peerName_, std::to_string(next), std::to_string(resends_)}));
        return;
    }
    if (next < record_->BlockCount) {
        SendBlock(c, m.Kind(), m.Code(), next);
        return;
    }
    // Every block has been acknowledged. Kind, code and name are copied before Release clears the
    // record.
    const int kind = m.Kind(), code = m.Code();
    const std::string fileName = record_->FileName;
    Release();
    host_.HideProgress();
    // After a session, the peer is asked to load it with a load-request notice that names the
    // working session.
    if (kind == KindSession)
        SendFileNotice(c, KindSession, CodeLoadRequest, host_.PeerName(host_.Folders().WorkingSession));
    else if (code == CodeSynchronise) {
        // The session follows its presets; when it cannot be sent, the receiver waits no more.
        if (!SendFile(c, KindSession, CodePlain, {})) Refuse(c, m, {});
    } else if (code != CodePlain)
        SendFileNotice(c, kind, code, fileName);
}

// Every request gets either the file or a refusal.
void SessionTransfer::FileRequest(int c, const NetMessage& m)
{
    // A request that cannot be served is answered at once, so that the peer
    // does not wait for a file that will not come.
    const std::string name = m.Text(MessageHeaderSize);
    if (Running()) {
        Refuse(c, m, name);
        return;
    }
    // An empty name asks for the open show's working file of the requested kind.
    if (name.empty()) {
        if (!SendFile(c, m.Kind(), m.Code(), {})) Refuse(c, m, name);
        return;
    }
    // A named file is refused when its confined name does not exist, it cannot be read, or
    // SendFile does not start.
    const std::optional<std::string> local = ConfinePeerName(WireName(name), host_.Folders());
    if (!local || !Sendable(*local) || !SendFile(c, m.Kind(), m.Code(), *local)) Refuse(c, m, name);
}

void SessionTransfer::Refuse(int c, const NetMessage& request, const std::string& name)
{
    // The log entry is written only while the log is shown.
    if (link_.Log().Shown())
        link_.Log().Add("file request from connection " + std::to_string(c) + " for \"" + name + "\" refused");
    TransferHeader refusal;
    refusal.Status = AckAbort;
    // NoTransferId can never match a sender's id, which lies in 0 .. 65534.
    refusal.TransferId = NoTransferId;
    refusal.FileName = name.substr(0, FileNameField - 1);
    SendAck(c, request, refusal);
}

void SessionTransfer::FileNotice(int c, const NetMessage& m)
{
    const int kind = m.Kind(), code = m.Code();
    const std::string peerPath = m.Text(MessageHeaderSize);
    std::string path;
    // Session notices always refer to the working session. Other notices use the confined name,
    // and are dropped when there is none.
    if (kind == KindSession) {
        path = host_.Folders().WorkingSession;
    } else {
        const std::optional<std::string> local = ConfinePeerName(WireName(peerPath), host_.Folders());
        if (!local) return;
        path = *local;
    }
    // A session is stored, named and loaded only as a session file, presets only as a presets file.
    const bool session = EndsWithIgnoringCase(path, ".ses");
    if ((code == CodeStoredAs || code == CodeStored || code == CodeLoadRequest) && !session) return;
    if (code == CodePresetsStoredAs && session) return;
    switch (code) {
    case CodeLoadRequest:
        // A load takes two steps. The first 411 notice only sets the toggle and asks back with a
        // query; the peer's NoticeQuery answers with another 411, and that one loads the show and
        // reports back with NoticeDone.
        if (!loadToggle_) {
            loadToggle_ = true;
            SendTextMessage(c, SubNoticeQuery, kind, CodeLoadRequest,
                            kind == KindSession ? host_.PeerName(path) : peerPath);
            break;
        }
        loadToggle_ = false;
        // If the file is missing, nothing is loaded, mirroring stops for this connection, and the
        // user is told.
        if (std::error_code error; fs::is_regular_file(path, error)) {
            host_.LoadSession(path);
            SendTextMessage(c, SubNoticeDone, kind, CodeLoadRequest,
                            kind == KindSession ? host_.PeerName(path) : peerPath);
        } else {
            host_.LoadSession({});
            link_.SetMirroring(c, false);
            host_.ShowUserMessage(FillArguments(UserText("k7::Files", "Cannot find %1"), {path}));
        }
        break;
    case CodeStoredAs:
    case CodeStored:
        // The show takes the local path, and the host records the peer's own path for the same
        // file.
        host_.StoreSessionAs(path);
        host_.PeerSessionPath(path, peerPath);
        break;
    // A synchronise notice asks the peer for its open show's session.
    case CodeSynchronise: RequestFile(c, KindSession, CodePlain, {}); break;
    case CodePresetsStoredAs: host_.StorePresetsAs(path); break;
    default: break;
    }
}

void SessionTransfer::NoticeQuery(int c, const NetMessage& m)
{
    // Answers a query with a load-request notice; for a session it names the working session,
    // otherwise it echoes the text it received.
    if (m.Kind() == KindSession)
        SendFileNotice(c, KindSession, CodeLoadRequest, host_.PeerName(host_.Folders().WorkingSession));
    else
        SendFileNotice(c, m.Kind(), CodeLoadRequest, m.Text(MessageHeaderSize));
}

void SessionTransfer::NoticeDone(int c, const NetMessage& m)
{
    // Only sessions trigger the follow-up: the peer is given the names of the current session and
    // presets files, and the host is told the sessions match.
    if (m.Kind() != KindSession) return;
    SendFileNotice(c, KindSessionName, CodeStoredAs, host_.PeerName(host_.SessionFilename()));
    SendFileNotice(c, KindPresets, CodePresetsStoredAs, host_.PeerName(host_.PresetFilename()));
    host_.SessionsMatch();
}

void SessionTransfer::LinkStatusReceived(int connection)
{
    // The deadline is checked whenever a status arrives from the transfer's own connection, as
    // well as on the owner's timer.
    if (connection == connection_) CheckDeadline();
}

void SessionTransfer::CheckDeadline()
{
    // A deadline of 0 means no transfer is timed. The message shows 10000 / 1000 = 10 seconds.
    if (deadline_ != 0 && Now() > deadline_)
        Fail(FillArguments(UserText("k7::Link", "no answer from %1 for %2 seconds"),
                           {peerName_, std::to_string(TransferTimeoutMs / 1000)}));
}

void SessionTransfer::ConnectionLost(int connection, const std::string& why)
{
    // Only the connection the transfer runs on can end it here.
    if (Running() && connection == connection_) Fail(why);
}

void SessionTransfer::Fail(const std::string& why)
{
    // outgoing_ selects "Sync To" or "Sync From"; it is read here before Release resets it.
    const std::string text = why.empty() ? UserText("k7::Link", FailureText)
                                         : FillArguments(outgoing_ ? UserText("k7::Link", "Sync To %1 failed: %2")
                                                                   : UserText("k7::Link", "Sync From %1 failed: %2"),
                                                         {peerName_, why});
    if (link_.Log().Shown()) link_.Log().Add("transfer with connection " + std::to_string(connection_) + ": " + text);
    host_.ShowUserMessage(text);
    host_.HideProgress();
    // The user is told first; then the state is cleared, so Running is false after this.
    Release();
}

// Clears all per-transfer state; connection_, peerName_, localPath_ and loadToggle_ keep their
// values.
void SessionTransfer::Release()
{
    part_.reset();
    record_.reset();
    outgoing_ = false;
    deadline_ = 0;
    dataBlock_ = -1;
    data_.clear();
    CloseSource();
    requested_.clear();
    resends_ = 0;
}

} // namespace k7
