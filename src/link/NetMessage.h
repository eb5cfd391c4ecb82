// `NetMessage`: the one unit of the console link. The same bytes travel in UDP
// datagrams (presence) and on TCP streams (everything else):
//
//   0  u16 length      whole message, header and checksum included (at least 10)
//   2  u8  link        connection index (255: built for all connections)
//   3  u8  type
//   4  4   selector    per type: i32 id, or sub/kind/code, or param/code
//   8  ..  payload     length - 10 bytes
//   -2 u16 checksum    wrapping sum of bytes 0 .. length-3, set per copy sent
//
// Multi-byte fields are little-endian, except IPv4 addresses, which travel in
// network byte order. In memory an address is the usual host value
// (127.0.0.2 is 0x7F000002).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace k7 {

constexpr int MessageHeaderSize = 8;
constexpr int MinMessageLength = 10;
constexpr int MaxMessageLength = 0xFFFF;
constexpr int MaxPayloadLength = MaxMessageLength - MinMessageLength;
// The `link` byte of a message built for every connection.
constexpr int AllConnections = 255;
// The protocol version: the software build.
constexpr uint16_t ProtocolVersion = 393;

// Message types and the sub-types of types 0 and 3.
enum MessageType : uint8_t {
    TypeLink = 0,
    TypeChannelMove = 1,
    TypeCueParameter = 2,
    TypeFile = 3,
    TypeLiveValue = 4,
    TypeChannelAttribute = 5,
    TypeCueChannelData = 8,
    TypeLiveValueBlock = 9,
    TypeTimecode = 11,
};
enum LinkSub : uint8_t {
    SubPresence = 0,
    SubIdentity = 1,
    SubLinkStatus = 2,
    SubMirrorSwitch = 4,
    SubMirrorList = 5,
    SubConsoleFlag = 6,
};
enum FileSub : uint8_t {
    SubFileRequest = 1,
    SubFileBlock = 2,
    SubBlockAck = 3,
    SubFileNotice = 4,
    SubSessionName = 5,
    SubMirrorRequest = 6,
    SubMirrorAnswer = 7,
    SubNoticeQuery = 8,
    SubNoticeDone = 9,
};
// `Identity` states and `LinkStatus` values.
enum IdentityState : uint8_t {
    IdentityLeaving = 0,
    IdentityHello = 1,
    IdentityAnswer = 2
};
enum LinkStatusValue : uint8_t {
    StatusBusy = 2,
    StatusReady = 3
};

class NetMessage {
public:
    NetMessage() = default;
    // Takes bytes as received; the caller has checked that `bytes` holds at
    // least 10 bytes and exactly `length` of them.
    explicit NetMessage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    int Length() const { return static_cast<int>(bytes_.size()); }
    uint8_t Link() const { return bytes_[2]; }
    void SetLink(uint8_t link) { bytes_[2] = link; }
    uint8_t Type() const { return bytes_[3]; }

    // Selector, read as the type asks.
    uint32_t Selector() const { return U32(4); }
    int32_t Id() const { return static_cast<int32_t>(U32(4)); }
    uint8_t Sub() const { return bytes_[4]; }
    uint8_t Kind() const { return bytes_[5]; }
    int16_t Param() const { return static_cast<int16_t>(U16(4)); }
    uint16_t Code() const { return U16(6); }
    void SetId(int32_t id) { PutU32At(4, static_cast<uint32_t>(id)); }
    void SetSub(uint8_t sub) { bytes_[4] = sub; }
    void SetKind(uint8_t kind) { bytes_[5] = kind; }
    void SetParam(int16_t param) { PutU16At(4, static_cast<uint16_t>(param)); }
    void SetCode(uint16_t code) { PutU16At(6, code); }

    // The payload: offsets 8 .. length-3.
    int PayloadLength() const { return Length() - MinMessageLength; }
    std::span<uint8_t> Payload() { return {bytes_.data() + MessageHeaderSize, static_cast<size_t>(PayloadLength())}; }
    std::span<const uint8_t> Payload() const
    {
        return {bytes_.data() + MessageHeaderSize, static_cast<size_t>(PayloadLength())};
    }
    // Reading payload fields by message offset; a field that does not lie wholly
    // inside the payload reads as 0 (callers that need it check PayloadLength()).
    uint8_t U8(int offset) const { return Fits(offset, 1) ? bytes_[offset] : 0; }
    uint16_t U16(int offset) const;
    uint32_t U32(int offset) const;
    // An IPv4 address in network byte order.
    uint32_t Address(int offset) const;
    // NUL-terminated text from `offset`, never read past the payload.
    std::string Text(int offset) const;

    uint16_t Checksum() const
    {
        return static_cast<uint16_t>(bytes_[bytes_.size() - 2] | bytes_[bytes_.size() - 1] << 8);
    }
    // Computes and stores the checksum; done for each copy just before it is sent.
    void SetChecksum();

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    friend NetMessage MakeMessage(int type, int payloadLength);
    bool Fits(int offset, int width) const { return offset >= 0 && offset + width <= Length() - 2; }
    void PutU16At(int offset, uint16_t v);
    void PutU32At(int offset, uint32_t v);

    std::vector<uint8_t> bytes_;
};

// The wrapping 16-bit sum of the unsigned bytes.
uint16_t MessageChecksum(std::span<const uint8_t> bytes);

// `MakeMessage` (type, payload length): length = payload + 10, link 255, the
// type, selector and payload zero. Throws std::length_error when the payload
// does not fit a message.
NetMessage MakeMessage(int type, int payloadLength);

// Payload writing helpers (little-endian), by message offset.
void PutMessageU16(NetMessage& m, int offset, uint16_t v);
void PutMessageU32(NetMessage& m, int offset, uint32_t v);
void PutMessageAddress(NetMessage& m, int offset, uint32_t address);
// Writes the text and a NUL from `offset`; the caller made room for both.
void PutMessageText(NetMessage& m, int offset, std::string_view text);

// The diagnostic log line of a message: "S "/"R ", length, type, the selector
// as 8 upper-case hex digits and the u16 at offset 8 as 4.
std::string MessageLogLine(char direction, const NetMessage& m);

// Dotted form of an address, and back (0 when `text` is not an IPv4 address).
std::string AddressText(uint32_t address);
uint32_t ParseAddress(std::string_view text);

} // namespace k7
