// Two link sides on fake transports, each with a session transfer and its own
// folders, and a pump that carries what one sends to the other. The host
// records the notices, loads and progress the transfer reports.
#pragma once
#include <filesystem>
#include <fstream>
#include <memory>

#include "link/LinkStack.h"
#include "support/FakeLink.h"
#include "util/Text8.h"

namespace k7::test {

class RecordingTransferHost : public TransferHost {
public:
    explicit RecordingTransferHost(std::filesystem::path home) : home_(std::move(home))
    {
        std::filesystem::create_directories(home_ / "shows");
        std::filesystem::create_directories(home_ / "data");
    }
    PeerFolders Folders() const override
    {
        return {(home_ / "shows").string(), (home_ / "data" / "_SESSION.SES").string(),
                (home_ / "data" / "_SESSION.PRE").string()};
    }
    std::string SessionFilename() const override { return Session; }
    std::string PresetFilename() const override { return Presets; }
    void PrepareWorkingSession() override { ++Prepared; }
    void PrepareWorkingPresets() override { ++Prepared; }
    void LoadSession(const std::string& path) override { Loads.push_back(path); }
    void StoreSessionAs(const std::string& path) override { Session = path; }
    void StorePresetsAs(const std::string& path) override { Presets = path; }
    void SessionsMatch() override { ++Matches; }
    void ShowUserMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowProgress(const std::string& text, int maximum) override
    {
        ProgressText = text;
        ProgressMaximum = maximum;
        ProgressShown = true;
    }
    void SetProgress(int position) override { Positions.push_back(position); }
    void HideProgress() override { ProgressShown = false; }
    void FileReceived(int, int, const std::string& path) override { Received.push_back(path); }
    // Names files on the link as a console does (C:\SHOWS\ACT1.SES) when set.
    std::string PeerName(const std::string& localPath) const override
    {
        if (!ConsoleNames) return TransferHost::PeerName(localPath);
        return "C:\\SHOWS\\" + Utf8ToLatin1(std::filesystem::path(localPath).filename().string());
    }
    bool ConsoleNames = false;

    std::string Session, Presets;
    int Prepared = 0, Matches = 0, ProgressMaximum = 0;
    bool ProgressShown = false;
    std::string ProgressText;
    std::vector<std::string> Loads, Messages, Received;
    std::vector<int> Positions;

private:
    std::filesystem::path home_;
};

// One device: a link stack with a transfer (and no show) on a fake transport,
// its folders under `home`.
struct TransferSide {
    TransferSide(uint32_t address, std::filesystem::path home, int64_t& now)
        : Address(address), Files(std::move(home)),
          Stack(std::make_unique<FakeTransport>(), address,
                {.Host = Host, .Files = &Files, .Clock = [&now] { return now; }}),
          Transport(static_cast<FakeTransport&>(Stack.Transport())), Link(Stack.Router()), Transfer(Stack.Transfer())
    {}
    uint32_t Address;
    RecordingHost Host;
    RecordingTransferHost Files;
    LinkStack Stack;
    FakeTransport& Transport;
    MessageRouter& Link;
    SessionTransfer& Transfer;
    std::map<uint32_t, size_t> Consumed; // messages to each peer already carried

    // The messages sent to `peer` since the last call.
    std::vector<NetMessage> TakeSentTo(uint32_t peer)
    {
        std::vector<NetMessage> all = Transport.SentTo(peer);
        size_t& from = Consumed[peer];
        std::vector<NetMessage> fresh(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
        from = all.size();
        return fresh;
    }
    void Receive(uint32_t from, NetMessage m)
    {
        m.SetChecksum();
        Link.DispatchMessage(from, m);
    }
};

// Makes the two sides know each other, then carries messages both ways until
// neither has anything left to say (or `limit` messages went across).
inline void Introduce(TransferSide& a, TransferSide& b)
{
    a.Receive(b.Address, IdentityMessage(IdentityHello, ProtocolVersion, "B"));
    b.Receive(a.Address, IdentityMessage(IdentityHello, ProtocolVersion, "A"));
    a.TakeSentTo(b.Address);
    b.TakeSentTo(a.Address);
}

inline int Pump(TransferSide& a, TransferSide& b, int limit = 100000)
{
    int carried = 0;
    for (bool moved = true; moved && carried < limit;) {
        moved = false;
        for (auto [from, to] : {std::pair{&a, &b}, std::pair{&b, &a}})
            for (NetMessage& m : from->TakeSentTo(to->Address)) {
                to->Receive(from->Address, m);
                moved = true;
                ++carried;
            }
    }
    return carried;
}

// File messages as a peer sends them.
inline NetMessage FileTextMessage(int sub, int kind, int code, const std::string& text)
{
    NetMessage m = MakeMessage(TypeFile, static_cast<int>(text.size()) + 2);
    m.SetSub(static_cast<uint8_t>(sub));
    m.SetKind(static_cast<uint8_t>(kind));
    m.SetCode(static_cast<uint16_t>(code));
    PutMessageText(m, MessageHeaderSize, text);
    return m;
}
inline NetMessage FileBlockMessage(int kind, int n, int count, uint16_t id, const std::string& name,
                                   const std::string& data, int code = 0)
{
    NetMessage m = MakeMessage(TypeFile, TransferHeaderSize + static_cast<int>(data.size()));
    m.SetSub(SubFileBlock);
    m.SetKind(static_cast<uint8_t>(kind));
    m.SetCode(static_cast<uint16_t>(code));
    TransferHeader h;
    h.Block = n;
    h.BlockCount = count;
    h.BlockBytes = static_cast<int16_t>(data.size());
    h.TransferId = id;
    h.FileName = name;
    h.Write(m);
    std::copy(data.begin(), data.end(), m.Bytes().begin() + MessageHeaderSize + TransferHeaderSize);
    return m;
}

inline void WriteBytes(const std::filesystem::path& path, size_t size, uint8_t seed = 1)
{
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i) out.put(static_cast<char>((i * 31 + seed) & 0xFF));
}

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace k7::test
