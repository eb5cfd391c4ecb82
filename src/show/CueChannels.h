// Cue channel records: what a cue recalls per channel besides parameter values
// (name or control-group title, attributes, control-group membership).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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

using tSnapChannelList = std::vector<CueChannelRecord>;

CueChannelRecord* FindCueChannelRecord(tSnapChannelList& list, uint8_t type, uint8_t number);
const CueChannelRecord* FindCueChannelRecord(const tSnapChannelList& list, uint8_t type, uint8_t number);
// Compares a record name with a channel's current name as far as a record can
// hold one (15 characters).
bool RecordNameMatches(const CueChannelRecord& record, std::string_view channelName);

} // namespace k7
