// Session transfer: one file at a time moves over the link as 16384-byte
// blocks, each acknowledged before the next leaves (`FileBlock` / `BlockAck`),
// started by `FileRequest` and followed by the notices (`FileNotice`,
// `NoticeQuery`, `NoticeDone`) that load and name the show on the other side.
//
// Every name a peer sends goes through ConfinePeerName: a peer only ever
// reaches the working files and same-named files in the shows folder. A file
// that arrives is written as a pending file beside its target (see PendingFile)
// and put in place only when the last block is in, so a broken transfer leaves
// the old file as it was and nothing half-written behind.
//
// A transfer never waits for good: it fails when its connection closes, when
// the peer leaves or is lost, and when no block or acknowledgement arrives for
// TransferTimeoutMs (CheckDeadline, run by the owner's timer).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/MessageRouting.h"
#include "link/PeerFileNames.h"
#include "util/FileIO.h"
#include "util/UserText.h"

namespace k7 {

constexpr int TransferBlockSize = 16384;
constexpr int TransferHeaderSize = 94; // message offsets 8 .. 101
constexpr int BlockAckLength = 104;    // header, transfer header, checksum
constexpr int FileNameField = 80;      // NUL-terminated, at most 79 characters
constexpr int64_t TransferTimeoutMs = 10000;
// A block the receiver refuses this many times in a row ends the transfer.
constexpr int MaxResends = 8;
// The `transferId` of the abort that answers a request that cannot be served
// (a sender picks its ids from 0 .. 65534).
constexpr uint16_t NoTransferId = 0xFFFF;

// File kinds and the codes of transfers and notices.
enum FileKind : uint8_t {
    KindSession = 0,
    KindSessionName = 2,
    KindPresets = 3,
    KindProgramFile = 5
};
enum FileCode : uint16_t {
    CodePlain = 0,
    CodeLoadRequest = 411,
    CodeStoredAs = 421,
    CodeStored = 424,
    CodeSynchronise = 431,
    CodePresetsStoredAs = 436,
};
// `status` of a `BlockAck`.
enum AckStatus : int16_t {
    AckAccepted = 0,
    AckRejected = 1,
    AckAbort = 2
};

// The transfer header of `FileBlock` and `BlockAck`.
struct TransferHeader {
    int32_t Block = 0;
    int32_t BlockCount = 0;
    int16_t BlockBytes = 0;
    uint16_t TransferId = 0;
    int16_t Status = 0;
    std::string FileName;

    // Reads the header of a received message; nothing when the message is too
    // short or its file name is not terminated inside its 80 bytes.
    static std::optional<TransferHeader> Read(const NetMessage& m);
    void Write(NetMessage& m) const;
};

// A file name as it comes over the link, in the consoles' 8-bit text, in the
// form this computer's file names take (UTF-8): "CAF\xC9.SES" is "CAFÉ.SES".
// Names go out the other way (Utf8ToLatin1), so a file keeps one name.
std::string WireName(const std::string& name);

// The presets file that goes with a session a peer named (notices 421/424):
// beside it, the session's base name in its own letter case, ending in ".PRE"
// when the session's ending is written in capitals and ".pre" otherwise
// (ACT1.SES: ACT1.PRE, act1.ses: act1.pre). On a console's disk names differ
// only by letter case do not exist: a file here whose name differs from it only
// in case is the same file, and the one this name replaces.
std::string PeerPresetPath(const std::string& sessionPath);

// What the transfer needs of the program around it.
class TransferHost {
public:
    virtual ~TransferHost() = default;
    virtual PeerFolders Folders() const = 0;
    virtual std::string SessionFilename() const = 0;
    virtual std::string PresetFilename() const = 0;
    // Before a session or presets file is sent: the open show is written into
    // the working file (`SessionFilename` / `PresetFilename` copied over it, then
    // `SaveSession` / `SavePresets`).
    virtual void PrepareWorkingSession() = 0;
    virtual void PrepareWorkingPresets() = 0;
    // The name a local file goes by on the link (the `fileName` of its blocks
    // and the path in notices): the console's 8-bit text (see WireName), at
    // most 79 characters.
    virtual std::string PeerName(const std::string& localPath) const;
    // `LoadFile` of the session at `path`, or with none when `path` is empty.
    virtual void LoadSession(const std::string& path) = 0;
    // Notice 421/424: the show is stored under `path` from now on (its presets
    // under `presetPath` when it has presets).
    virtual void StoreSessionAs(const std::string& path) = 0;
    // After notice 421/424: the peer calls the show at `path` by `peerPath`
    // (its own path, e.g. C:\SHOWS\ACT1.SES), which the mirror check compares.
    virtual void PeerSessionPath(const std::string& /*path*/, const std::string& /*peerPath*/) {}
    // Notice 436: the presets go by `path` from now on.
    virtual void StorePresetsAs(const std::string& path) = 0;
    // The peer loaded the show sent to it: the sessions match again.
    virtual void SessionsMatch() {}
    virtual void ShowUserMessage(const std::string& text) = 0;
    virtual void ShowProgress(const std::string& text, int maximum) = 0;
    virtual void SetProgress(int position) = 0;
    virtual void HideProgress() = 0;
    // A received file is complete and in place (for logs and tests).
    virtual void FileReceived(int /*kind*/, int /*code*/, const std::string& /*path*/) {}
    // A received file is complete and about to replace the file at `path`.
    virtual void BeforeReplacing(const std::string& /*path*/) {}
};

class SessionTransfer : public LinkHandlers {
public:
    using Clock = std::function<int64_t()>; // milliseconds
    SessionTransfer(MessageRouter& link, TransferHost& host, Clock clock);
    ~SessionTransfer() override;
    SessionTransfer(const SessionTransfer&) = delete;
    SessionTransfer& operator=(const SessionTransfer&) = delete;

    // `SendFile` (connection, kind, code, path): an empty path sends the open
    // show's session (kind 0) or presets (kind 3) through the working files.
    // False when it did not start: another transfer runs (the user is told),
    // or the file cannot be read (the transfer fails at once).
    bool SendFile(int connection, int kind, int code, const std::string& path);
    // `RequestFile` (connection, kind, code, name)
    void RequestFile(int connection, int kind, int code, const std::string& name);
    // `SendFileNotice` (connection, kind, code, path)
    void SendFileNotice(int connection, int kind, int code, const std::string& path);

    // A transfer runs while a record exists or the deadline is set (also while
    // a requested file has not started to arrive).
    bool Running() const { return record_.has_value() || deadline_ != 0; }
    bool Sending() const { return record_ && outgoing_; }
    bool Receiving() const { return record_ && !outgoing_; }
    int Connection() const { return connection_; }
    int64_t Deadline() const { return deadline_; }
    bool LoadToggle() const { return loadToggle_; }
    // Picks the transfer ids (tests make them predictable).
    std::function<uint16_t()> PickId;

    // LinkHandlers
    void FileMessage(int connection, const NetMessage& m) override;
    void LinkStatusReceived(int connection) override;
    void ConnectionLost(int connection, const std::string& why) override;
    // Fails the running transfer when nothing came from its peer for
    // TransferTimeoutMs; the owner calls it on a timer of its own.
    void CheckDeadline();

    static constexpr const char* FailureText =
        K7_TEXT_NOOP("k7::Link", "File transfer failure.\r\nPlease check connections and try again");
    static constexpr const char* BusyText =
        K7_TEXT_NOOP("k7::Link", "Ethernet error - A file transfer is already in progress");
    static constexpr const char* ProgressText = K7_TEXT_NOOP("k7::Link", "Please wait - transferring files");

private:
    void SendBlock(int connection, int kind, int code, int n);
    void FileBlock(int c, const NetMessage& m);
    void BlockAck(int c, const NetMessage& m);
    void FileRequest(int c, const NetMessage& m);
    void FileNotice(int c, const NetMessage& m);
    void NoticeQuery(int c, const NetMessage& m);
    void NoticeDone(int c, const NetMessage& m);
    void Acknowledge(int c, const NetMessage& block, const TransferHeader& header, bool reject);
    // A `BlockAck` with the block's kind and code.
    void SendAck(int c, const NetMessage& block, const TransferHeader& ack);
    void SendTextMessage(int connection, int sub, int kind, int code, const std::string& text);
    // Where a block of this kind and name is stored; nothing: drop it.
    std::optional<std::string> ReceiveTarget(int kind, const std::string& fileName) const;
    // Ends the transfer as failed; the user reads what happened ("Sync To Desk
    // failed: Desk left"), or the general failure text when `why` is empty.
    void Fail(const std::string& why = {});
    // Answers a file request that cannot be served (an abort acknowledgement).
    void Refuse(int c, const NetMessage& request, const std::string& name);
    void Release();
    void CloseSource();
    // Notes which peer a transfer that starts now runs with.
    void Begin(int connection, bool outgoing);
    int64_t Now() const { return clock_(); }

    MessageRouter& link_;
    TransferHost& host_;
    Clock clock_;

    std::optional<TransferHeader> record_;
    bool outgoing_ = false;
    std::string localPath_;           // sending: the file read; receiving: the target
    std::optional<PendingFile> part_; // receiving: the file written until complete
    std::string peerName_;            // the peer's name when the transfer started
    std::vector<uint8_t> data_;       // sending: the block read last
    int source_ = -1;                 // sending: the file read, open until the transfer ends
    int dataBlock_ = -1;
    int connection_ = -1;
    int64_t deadline_ = 0;
    std::string requested_; // the file asked for, until its first block comes
    int resends_ = 0;       // the same block refused so many times in a row
    bool loadToggle_ = false;
};

} // namespace k7
