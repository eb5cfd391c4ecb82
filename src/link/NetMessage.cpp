/*
 * Reads and writes the fields of a link message in its byte buffer, builds new messages and turns
 * IPv4 addresses into dotted text and back. The readers check bounds against the payload and give
 * 0 for a field that runs past it. The Put helpers go through vector::at and so throw
 * std::out_of_range instead. Integers are stored little-endian and addresses most significant byte
 * first.
 */
#include "link/NetMessage.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace k7 {

uint16_t NetMessage::U16(int offset) const
{
    // A field that does not lie wholly before the checksum reads as 0. For example, offset 8 of a
    // 10-byte message has no payload bytes to read.
    if (!Fits(offset, 2)) return 0;
    return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
}

uint32_t NetMessage::U32(int offset) const
{
    // The selector (offsets 4..7) is always there.
    if (offset != 4 && !Fits(offset, 4)) return 0;
    return static_cast<uint32_t>(bytes_[offset]) | static_cast<uint32_t>(bytes_[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes_[offset + 2]) << 16 | static_cast<uint32_t>(bytes_[offset + 3]) << 24;
}

uint32_t NetMessage::Address(int offset) const
{
    if (!Fits(offset, 4)) return 0;
    // The first byte is the most significant: the bytes 7F 00 00 02 give 0x7F000002.
    return static_cast<uint32_t>(bytes_[offset]) << 24 | static_cast<uint32_t>(bytes_[offset + 1]) << 16 |
           static_cast<uint32_t>(bytes_[offset + 2]) << 8 | static_cast<uint32_t>(bytes_[offset + 3]);
}

std::string NetMessage::Text(int offset) const
{
    std::string s;
    // The loop stops at the first NUL, at the checksum, or at once for an offset inside the
    // header. Such an offset gives an empty string, and text with no terminator ends where the
    // checksum begins.
    for (int i = offset; i >= MessageHeaderSize && i < Length() - 2 && bytes_[i] != 0; ++i)
        s.push_back(static_cast<char>(bytes_[i]));
    return s;
}

void NetMessage::PutU16At(int offset, uint16_t v)
{
    bytes_[offset] = static_cast<uint8_t>(v);
    bytes_[offset + 1] = static_cast<uint8_t>(v >> 8);
}

void NetMessage::PutU32At(int offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void NetMessage::SetChecksum()
{
    // The sum covers every byte except the last two, so the old checksum never enters the new one.
    const uint16_t sum = MessageChecksum({bytes_.data(), bytes_.size() - 2});
    PutU16At(Length() - 2, sum);
}

uint16_t MessageChecksum(std::span<const uint8_t> bytes)
{
    uint32_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    // Only the low 16 bits are kept: bytes that add up to 70000 give 4464.
    return static_cast<uint16_t>(sum);
}

NetMessage MakeMessage(int type, int payloadLength)
{
    // The check comes before 10 is added, so the length always fits its u16 field: a payload of
    // 65525 gives a length of 65535.
    if (payloadLength < 0 || payloadLength > MaxPayloadLength)
        throw std::length_error("a link message cannot carry " + std::to_string(payloadLength) + " bytes");
    NetMessage m;
    m.bytes_.assign(static_cast<size_t>(payloadLength + MinMessageLength), 0);
    m.PutU16At(0, static_cast<uint16_t>(m.bytes_.size()));
    // The link byte starts as 255, meaning all connections; a sender that addresses one connection
    // overwrites it with that index.
    m.bytes_[2] = AllConnections;
    m.bytes_[3] = static_cast<uint8_t>(type);
    return m;
}

void PutMessageU16(NetMessage& m, int offset, uint16_t v)
{
    auto& b = m.Bytes();
    // at() throws std::out_of_range for an offset past the buffer, whereas the private PutU16At
    // does not check.
    b.at(offset) = static_cast<uint8_t>(v);
    b.at(offset + 1) = static_cast<uint8_t>(v >> 8);
}

void PutMessageU32(NetMessage& m, int offset, uint32_t v)
{
    auto& b = m.Bytes();
    for (int i = 0; i < 4; ++i) b.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

void PutMessageAddress(NetMessage& m, int offset, uint32_t address)
{
    auto& b = m.Bytes();
    for (int i = 0; i < 4; ++i) b.at(offset + i) = static_cast<uint8_t>(address >> (24 - 8 * i));
}

void PutMessageText(NetMessage& m, int offset, std::string_view text)
{
    auto& b = m.Bytes();
    for (size_t i = 0; i < text.size(); ++i) b.at(offset + i) = static_cast<uint8_t>(text[i]);
    // The terminator needs a byte of its own, so a text that ends exactly at the buffer's end
    // throws.
    b.at(offset + text.size()) = 0;
}

std::string MessageLogLine(char direction, const NetMessage& m)
{
    const auto& b = m.Bytes();
    char line[64];
    std::snprintf(line, sizeof line, "%c %d %d %08X %04X", direction, m.Length(), m.Type(),
                  static_cast<unsigned>(m.Selector()), static_cast<unsigned>(b[8] | b[9] << 8));
    return line;
}

std::string AddressText(uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
           std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

uint32_t ParseAddress(std::string_view text)
{
    uint32_t result = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != '.') return 0;
            ++p;
        }
        unsigned v = 0;
        auto [next, ec] = std::from_chars(p, end, v);
        if (ec != std::errc() || next == p || next - p > 3 || v > 255) return 0;
        p = next;
        result = result << 8 | v;
    }
    return p == end ? result : 0;
}

} // namespace k7
