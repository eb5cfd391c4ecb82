// Little-endian reading and writing of byte buffers. The reader never reads past
// its end: every read that would do so throws ReadError with the offset.
#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace k7 {

using Bytes = std::vector<uint8_t>;

class ReadError : public std::runtime_error {
public:
    ReadError(const std::string& what, size_t offset) : std::runtime_error(what), offset_(offset) {}
    size_t Offset() const { return offset_; }

private:
    size_t offset_;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data, size_t pos = 0) : data_(data), pos_(pos) {}

    size_t Pos() const { return pos_; }
    size_t size() const { return data_.size(); }
    size_t Remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    void Seek(size_t pos);
    void Skip(size_t n);
    std::span<const uint8_t> data() const { return data_; }

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    std::span<const uint8_t> Block(size_t n);
    // NUL-terminated text; the NUL is consumed, not returned.
    std::string Cstring();

private:
    void Need(size_t n) const;
    std::span<const uint8_t> data_;
    size_t pos_;
};

class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(Bytes& out) : out_(&out) {}

    // One piece of gathered output: bytes referred to (Data set) or a stretch of
    // the writer's own buffer (Data null, at Offset).
    struct Piece {
        const uint8_t* Data = nullptr;
        size_t Offset = 0;
        size_t Size = 0;
    };
    // From now on view() refers to its bytes instead of copying them: the output is
    // the pieces, in order (see Pieces). Patching is then not possible.
    void Gather() { gathering_ = true; }

    Bytes& Buffer() { return *out_; }
    // Bytes written so far, viewed ones included.
    size_t size() const { return out_->size() + viewed_; }
    void U8(uint8_t v) { out_->push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Block(std::span<const uint8_t> b) { out_->insert(out_->end(), b.begin(), b.end()); }
    // Bytes that stay unchanged and in place until the output is written: copied,
    // or referred to when gathering.
    void View(std::span<const uint8_t> b);
    void Zeros(size_t n) { out_->insert(out_->end(), n, 0); }
    // Text followed by a NUL.
    void Cstring(std::string_view s);
    void PatchU32(size_t at, uint32_t v);
    void PatchU16(size_t at, uint16_t v);
    // The output in order, as spans; the buffer must not change while they are used.
    std::vector<std::span<const uint8_t>> Pieces();

private:
    void ClosePiece();
    Bytes own_;
    Bytes* out_ = &own_;
    bool gathering_ = false;
    size_t viewed_ = 0;
    size_t closed_ = 0; // buffer bytes already in pieces_
    std::vector<Piece> pieces_;
};

uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);
void PutU16(uint8_t* p, uint16_t v);
void PutU32(uint8_t* p, uint32_t v);

} // namespace k7
