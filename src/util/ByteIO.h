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
    size_t offset() const { return offset_; }

private:
    size_t offset_;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data, size_t pos = 0) : data_(data), pos_(pos) {}

    size_t pos() const { return pos_; }
    size_t size() const { return data_.size(); }
    size_t remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
    bool atEnd() const { return pos_ >= data_.size(); }
    void seek(size_t pos);
    void skip(size_t n);
    std::span<const uint8_t> data() const { return data_; }

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    std::span<const uint8_t> bytes(size_t n);
    // NUL-terminated text; the NUL is consumed, not returned.
    std::string cstring();

private:
    void need(size_t n) const;
    std::span<const uint8_t> data_;
    size_t pos_;
};

class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(Bytes& out) : out_(&out) {}

    Bytes& buffer() { return *out_; }
    size_t size() const { return out_->size(); }
    void u8(uint8_t v) { out_->push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void bytes(std::span<const uint8_t> b) { out_->insert(out_->end(), b.begin(), b.end()); }
    void zeros(size_t n) { out_->insert(out_->end(), n, 0); }
    // Text followed by a NUL.
    void cstring(std::string_view s);
    void patchU32(size_t at, uint32_t v);
    void patchU16(size_t at, uint16_t v);

private:
    Bytes own_;
    Bytes* out_ = &own_;
};

uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);
void PutU16(uint8_t* p, uint16_t v);
void PutU32(uint8_t* p, uint32_t v);

} // namespace k7
