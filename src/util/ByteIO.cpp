/*
 * ByteReader reads little-endian fields from a span and advances a position. Each read first calls
 * Need, which throws ReadError with the offset instead of reading past the end, so the position
 * moves only after a passed check. ByteWriter appends to its own buffer or a caller's. While
 * gathering, View records large spans as pieces that refer to outside bytes. ClosePiece turns the
 * buffer bytes written since the last cut into a piece held by offset, so Pieces yields the whole
 * output in order. GetU16, GetU32, PutU16 and PutU32 use the same byte order on raw pointers.
 */
#include "util/ByteIO.h"

#include <cstring>

#include "util/Check.h"

namespace k7 {

void ByteReader::Need(size_t n) const
{
    // pos_ is tested first because the constructor accepts any position; without that test, size -
    // pos_ could wrap around and let the read pass.
    if (pos_ > data_.size() || n > data_.size() - pos_)
        throw ReadError("unexpected end of data (need " + std::to_string(n) + " bytes at offset " +
                            std::to_string(pos_) + ", size " + std::to_string(data_.size()) + ")",
                        pos_);
}

void ByteReader::Seek(size_t pos)
{
    // Seeking exactly to size() is allowed and leaves the reader AtEnd; only a position beyond it
    // throws.
    if (pos > data_.size()) throw ReadError("offset " + std::to_string(pos) + " is past the end", pos);
    pos_ = pos;
}

void ByteReader::Skip(size_t n)
{
    Need(n);
    pos_ += n;
}

uint8_t ByteReader::U8()
{
    Need(1);
    return data_[pos_++];
}

uint16_t ByteReader::U16()
{
    Need(2);
    uint16_t v = GetU16(data_.data() + pos_);
    pos_ += 2;
    return v;
}

uint32_t ByteReader::U32()
{
    Need(4);
    uint32_t v = GetU32(data_.data() + pos_);
    pos_ += 4;
    return v;
}

std::span<const uint8_t> ByteReader::Block(size_t n)
{
    Need(n);
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
}

std::string ByteReader::Cstring()
{
    const size_t start = pos_;
    // At or past the end there is no byte to search, so that case goes straight to the error.
    const void* nul = pos_ < data_.size() ? std::memchr(data_.data() + pos_, 0, data_.size() - pos_) : nullptr;
    if (!nul) throw ReadError("text without end at offset " + std::to_string(start), start);
    const size_t len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (data_.data() + pos_));
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), len);
    // The +1 steps over the NUL: "ab\0" at offset 0 returns "ab" and leaves the position at 3.
    pos_ += len + 1;
    return s;
}

void ByteWriter::U16(uint16_t v)
{
    out_->push_back(static_cast<uint8_t>(v));
    out_->push_back(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i) out_->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::Cstring(std::string_view s)
{
    out_->insert(out_->end(), s.begin(), s.end());
    out_->push_back(0);
}

void ByteWriter::View(std::span<const uint8_t> b)
{
    // Short stretches are cheaper copied than gathered.
    if (!gathering_ || b.size() < 512) {
        // When not gathering, every span is copied; when gathering, only spans under 512 bytes are
        // copied.
        Block(b);
        return;
    }
    ClosePiece();
    // The Offset of an outside piece is unused; Data points at the caller's bytes, which must stay
    // unchanged until the output is written.
    pieces_.push_back({b.data(), 0, b.size()});
    viewed_ += b.size();
}

void ByteWriter::ClosePiece()
{
    // Buffer bytes are kept as an offset, not a pointer, because the vector may reallocate while
    // writing goes on; Pieces turns offsets into pointers only at the end.
    if (out_->size() > closed_) pieces_.push_back({nullptr, closed_, out_->size() - closed_});
    closed_ = out_->size();
}

std::vector<std::span<const uint8_t>> ByteWriter::Pieces()
{
    ClosePiece();
    std::vector<std::span<const uint8_t>> spans;
    spans.reserve(pieces_.size());
    // Buffer pieces point into out_ as it is now; a write after this call can move the buffer.
    for (const Piece& p : pieces_) spans.emplace_back(p.Data ? p.Data : out_->data() + p.Offset, p.Size);
    return spans;
}

// Patching only ever goes back to bytes already written.
void ByteWriter::PatchU32(size_t at, uint32_t v)
{
    // Written as size - at >= 4 after at <= size, so that no at + 4 can overflow.
    if (K7_CHECK(at <= out_->size() && out_->size() - at >= 4)) PutU32(out_->data() + at, v);
}

void ByteWriter::PatchU16(size_t at, uint16_t v)
{
    if (K7_CHECK(at <= out_->size() && out_->size() - at >= 2)) PutU16(out_->data() + at, v);
}

// Low byte first: the bytes 0x34, 0x12 give 0x1234.
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace k7
