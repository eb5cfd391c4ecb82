// Cue channel records: what a cue recalls per channel besides parameter values
// (name or control-group title, attributes, control-group membership).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "show/Layout.h"
#include "util/ByteIO.h"

namespace k7 {

// Kept as its stored bytes (the first two bytes hold the total length T, which
// always equals Data.size() after an edit). Fields beyond a short record read as 0.
class CueChannelRecord {
public:
    static constexpr size_t NameOffset = 14;
    static constexpr size_t NameField = 16; // at most 15 characters and a NUL
    static constexpr size_t FixedSize = 35; // up to the attribute-248 list
    Bytes Data;

    CueChannelRecord();                      // a zeroed 35-byte record
    explicit CueChannelRecord(Bytes stored); // bytes as stored, T first
    static CueChannelRecord ForChannel(ChannelId id);

    size_t Length() const { return Data.size(); }
    ChannelId Id() const;
    void SetId(ChannelId id);
    // Attributes 16, 249, 246, 251 (16-bit). Other codes read 0 and are not written.
    int16_t Attribute(uint8_t code) const;
    void SetAttribute(uint8_t code, int16_t value);
    uint8_t Flags() const;
    void SetFlags(uint8_t flags);
    std::string Name() const;
    void SetName(std::string_view name); // cut to 15 characters
    uint8_t Attr254() const;
    void SetAttr254(uint8_t v);
    uint32_t ControlGroups() const;
    void SetControlGroups(uint32_t mask);
    std::vector<uint16_t> List() const;
    // Resizes the record to hold exactly these values.
    void SetList(std::span<const uint16_t> values);

private:
    uint8_t Byte(size_t at) const { return at < Data.size() ? Data[at] : 0; }
    void Grow(size_t size);
    void SyncLength();
};

// A cue's channel records with an index by channel id for lookups. Every call
// that can change a record (any non-const access) drops the index; the next
// lookup rebuilds it, so the index is always in step with the records.
class tSnapChannelList {
public:
    using value_type = CueChannelRecord;
    using iterator = std::vector<CueChannelRecord>::iterator;
    using const_iterator = std::vector<CueChannelRecord>::const_iterator;

    tSnapChannelList() = default;
    tSnapChannelList(std::initializer_list<CueChannelRecord> records) : records_(records) {}
    tSnapChannelList(std::vector<CueChannelRecord> records) : records_(std::move(records)) {}
    tSnapChannelList(const tSnapChannelList& other) : records_(other.records_) {}
    tSnapChannelList& operator=(const tSnapChannelList& other)
    {
        if (this != &other) {
            records_ = other.records_;
            Changed();
        }
        return *this;
    }
    tSnapChannelList(tSnapChannelList&& other) noexcept : records_(std::move(other.records_)) { other.Changed(); }
    tSnapChannelList& operator=(tSnapChannelList&& other) noexcept
    {
        records_ = std::move(other.records_);
        Changed();
        other.Changed();
        return *this;
    }

    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }
    const CueChannelRecord& operator[](size_t k) const { return records_[k]; }
    const CueChannelRecord& front() const { return records_.front(); }
    const CueChannelRecord& back() const { return records_.back(); }
    const std::vector<CueChannelRecord>& Records() const { return records_; }

    iterator begin() { return Changed(), records_.begin(); }
    iterator end() { return Changed(), records_.end(); }
    CueChannelRecord& operator[](size_t k) { return Changed(), records_[k]; }
    CueChannelRecord& front() { return Changed(), records_.front(); }
    CueChannelRecord& back() { return Changed(), records_.back(); }
    void reserve(size_t n) { records_.reserve(n); }
    void clear() { Changed(), records_.clear(); }
    void push_back(const CueChannelRecord& r) { Changed(), records_.push_back(r); }
    void push_back(CueChannelRecord&& r) { Changed(), records_.push_back(std::move(r)); }
    template <class... Args>
    CueChannelRecord& emplace_back(Args&&... args)
    {
        Changed();
        return records_.emplace_back(std::forward<Args>(args)...);
    }
    iterator erase(const_iterator at) { return Changed(), records_.erase(at); }

    // The first record of channel id, or none.
    const CueChannelRecord* Find(ChannelId id) const;
    CueChannelRecord* Find(ChannelId id);

private:
    void Changed() { indexed_ = false; }

    std::vector<CueChannelRecord> records_;
    // (id, position of the channel's first record), sorted by id; valid while indexed_.
    mutable std::vector<std::pair<ChannelId, uint32_t>> index_;
    mutable bool indexed_ = false;
};

CueChannelRecord* FindCueChannelRecord(tSnapChannelList& list, uint8_t type, uint8_t number);
const CueChannelRecord* FindCueChannelRecord(const tSnapChannelList& list, uint8_t type, uint8_t number);
// Compares a record name with a channel's current name as far as a record can
// hold one (15 characters).
bool RecordNameMatches(const CueChannelRecord& record, std::string_view channelName);

} // namespace k7
