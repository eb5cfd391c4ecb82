// Fakes of the link's transport and host: streams that take what a test lets
// them take, and a record of every message sent and every notice shown.
#pragma once
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "link/Framing.h"
#include "link/MessageRouting.h"

namespace k7::test {

class FakeTransport : public LinkTransport {
public:
    struct Stream {
        uint32_t Address = 0;
        bool Connected = true; // the peer accepted the connection
        long Room = LONG_MAX;  // bytes it takes before the next write-ready
        std::vector<uint8_t> Sent;
        bool Closed = false;
    };
    std::map<SocketHandle, Stream> Out;
    std::vector<SocketHandle> ClosedIncoming;
    std::vector<std::vector<uint8_t>> Broadcasts;
    // Streams opened from now on start unconnected (a console that does not answer).
    bool ConnectNewStreams = true;

    SocketHandle Connect(uint32_t address) override
    {
        const SocketHandle h = next_++;
        Stream s;
        s.Address = address;
        s.Connected = ConnectNewStreams;
        Out[h] = s;
        return h;
    }
    bool Active(SocketHandle s) const override { return Out.at(s).Connected && !Out.at(s).Closed; }
    long Send(SocketHandle s, std::span<const uint8_t> bytes) override
    {
        Stream& st = Out.at(s);
        if (!st.Connected || st.Closed) return -1;
        const long n = std::min<long>(st.Room, static_cast<long>(bytes.size()));
        st.Room -= n;
        st.Sent.insert(st.Sent.end(), bytes.begin(), bytes.begin() + n);
        return n;
    }
    size_t Unsent(SocketHandle) const override { return 0; }
    void Close(SocketHandle s) override { Out.at(s).Closed = true; }
    void CloseIncoming(SocketHandle s) override { ClosedIncoming.push_back(s); }
    void Broadcast(std::span<const uint8_t> bytes) override { Broadcasts.emplace_back(bytes.begin(), bytes.end()); }

    // The stream of the connection to `address` opened last.
    Stream& To(uint32_t address)
    {
        for (auto it = Out.rbegin(); it != Out.rend(); ++it)
            if (it->second.Address == address) return it->second;
        throw std::out_of_range("no stream to that address");
    }
    SocketHandle HandleTo(uint32_t address) const
    {
        for (auto it = Out.rbegin(); it != Out.rend(); ++it)
            if (it->second.Address == address) return it->first;
        return NoSocket;
    }
    // The messages sent so far on the stream to `address`.
    std::vector<NetMessage> SentTo(uint32_t address)
    {
        std::vector<NetMessage> messages;
        StreamFramer framer;
        framer.Feed(To(address).Sent, [&](NetMessage& m) { messages.push_back(m); });
        return messages;
    }

private:
    SocketHandle next_ = 100;
};

class RecordingHost : public LinkHost {
public:
    std::vector<std::string> Messages;
    int Refreshes = 0;
    int CloseRequests = 0;
    std::string Session = "Act One";
    std::string MirroredName;

    void ShowUserMessage(const std::string& text) override { Messages.push_back(text); }
    void ConnectionsChanged() override { ++Refreshes; }
    void CloseMainWindow() override { ++CloseRequests; }
    std::string SessionName() const override { return Session; }
    void MirroredSessionName(const std::string& name) override { MirroredName = name; }
};

// Messages as a peer sends them.
inline NetMessage PeerMessage(int type, int payload, uint32_t selector = 0)
{
    NetMessage m = MakeMessage(type, payload);
    PutMessageU32(m, 4, selector);
    return m;
}
inline NetMessage PresenceFrom(uint32_t address)
{
    NetMessage m = MakeMessage(TypeLink, 4);
    PutMessageAddress(m, 8, address);
    m.SetChecksum();
    return m;
}
inline NetMessage IdentityMessage(int state, int version, const std::string& name)
{
    NetMessage m = MakeMessage(TypeLink, 2 + static_cast<int>(name.size()) + 1);
    m.SetSub(SubIdentity);
    m.SetCode(static_cast<uint16_t>(version));
    m.Bytes()[8] = static_cast<uint8_t>(state);
    m.Bytes()[9] = 1;
    PutMessageText(m, 10, name);
    return m;
}

} // namespace k7::test
