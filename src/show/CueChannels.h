// Cue channel records: what a cue recalls per channel besides parameter values
// (name or control-group title, attributes, control-group membership).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "show/Layout.h"
#include "util/ByteIO.h"
#include "util/ChangeStamp.h"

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

// A cue's channel records with an index by channel id for lookups. A call that
// adds, removes or replaces records drops the index; the next lookup rebuilds it.
// A call that hands out records to change (a writable Find, an element or an
// iterator) keeps it: field edits leave ids and positions as they are, so the
// next lookup only checks that the records handed out still hold the ids the
// index has for them, and rebuilds it when one does not. So the index follows
// every change made before the next lookup, as a rebuilt one would.
//
// The list's stamp is renewed by every call that changes records or hands
// them out to be changed; reads leave it as it is.
//
// A list read from a mapped file can stay packed: the records' stored bytes,
// back to back, viewed in the file and kept alive by a shared owner. Such a list
// is taken apart into records on the first access to a record (const or not);
// until then it is written back as the bytes it was read from.
class tSnapChannelList {
public:
    using value_type = CueChannelRecord;
    using iterator = std::vector<CueChannelRecord>::iterator;
    using const_iterator = std::vector<CueChannelRecord>::const_iterator;

    tSnapChannelList() = default;
    tSnapChannelList(std::initializer_list<CueChannelRecord> records) : records_(records) {}
    tSnapChannelList(std::vector<CueChannelRecord> records) : records_(std::move(records)) {}
    // `stored` holds `count` records as stored, each beginning with its 16-bit
    // total length (at least 2), checked by the caller; they stay valid while `owner` lives.
    static tSnapChannelList Packed(std::span<const uint8_t> stored, size_t count, std::shared_ptr<const void> owner);
    tSnapChannelList(const tSnapChannelList& other)
        : records_(other.records_), packed_(other.packed_), packedCount_(other.packedCount_), owner_(other.owner_)
    {}
    tSnapChannelList& operator=(const tSnapChannelList& other)
    {
        if (this != &other) {
            records_ = other.records_;
            packed_ = other.packed_;
            packedCount_ = other.packedCount_;
            owner_ = other.owner_;
            Changed();
        }
        return *this;
    }
    tSnapChannelList(tSnapChannelList&& other) noexcept
        : records_(std::move(other.records_)), packed_(other.packed_), packedCount_(other.packedCount_),
          owner_(std::move(other.owner_))
    {
        other.ForgetPacked();
        other.Changed();
    }
    tSnapChannelList& operator=(tSnapChannelList&& other) noexcept
    {
        records_ = std::move(other.records_);
        packed_ = other.packed_;
        packedCount_ = other.packedCount_;
        owner_ = std::move(other.owner_);
        other.ForgetPacked();
        Changed();
        other.Changed();
        return *this;
    }

    size_t size() const { return owner_ ? packedCount_ : records_.size(); }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return Unpacked().begin(); }
    const_iterator end() const { return Unpacked().end(); }
    const CueChannelRecord& operator[](size_t k) const { return Unpacked()[k]; }
    const CueChannelRecord& front() const { return Unpacked().front(); }
    const CueChannelRecord& back() const { return Unpacked().back(); }
    const std::vector<CueChannelRecord>& Records() const { return Unpacked(); }
    // The stored bytes of a list not yet taken apart (empty otherwise).
    std::span<const uint8_t> PackedBytes() const { return owner_ ? packed_ : std::span<const uint8_t>(); }
    bool IsPacked() const { return owner_ != nullptr; }
    uint64_t Stamp() const { return stamp_.Value(); }

    iterator begin() { return Lent(), Unpacked().begin(); }
    iterator end() { return Lent(), Unpacked().end(); }
    CueChannelRecord& operator[](size_t k) { return LentAt(k); }
    CueChannelRecord& front() { return LentAt(0); }
    CueChannelRecord& back() { return LentAt(size() - 1); }
    void reserve(size_t n) { Unpacked().reserve(n); }
    void clear() { Changed(), ForgetPacked(), records_.clear(); }
    void push_back(const CueChannelRecord& r) { Changed(), Unpacked().push_back(r); }
    void push_back(CueChannelRecord&& r) { Changed(), Unpacked().push_back(std::move(r)); }
    template <class... Args>
    CueChannelRecord& emplace_back(Args&&... args)
    {
        Changed();
        return Unpacked().emplace_back(std::forward<Args>(args)...);
    }
    iterator erase(const_iterator at) { return Changed(), records_.erase(at); }

    // The first record of channel id, or none.
    const CueChannelRecord* Find(ChannelId id) const;
    CueChannelRecord* Find(ChannelId id);
    // The position of the first record of channel id, or NotFound. Nothing is
    // handed out: the record is reached by position afterwards.
    static constexpr size_t NotFound = static_cast<size_t>(-1);
    size_t PositionOf(ChannelId id) const;
    // Positions of the records that are members of any of the control groups
    // in `groups` (a membership mask), in list order. Kept with the index, so
    // that finding a group's members reads no record.
    std::vector<size_t> MembersOf(uint32_t groups) const;
    // Calls visit(position) for each such member, in list order, without
    // making a list of them. The visit may change the membership of the
    // record it is given through SetControlGroupsAt.
    template <class Visit>
    void ForEachMember(uint32_t groups, Visit visit) const
    {
        Reindex();
        for (size_t k = 0; k < kept_.size(); ++k)
            if (kept_[k].Groups & groups) visit(k);
    }
    // The channel and the control-group membership of record k, as kept with
    // the index: read without reading the record.
    ChannelId IdAt(size_t k) const { return Reindex(), kept_[k].Id; }
    uint32_t GroupsAt(size_t k) const { return Reindex(), kept_[k].Groups; }
    // Asks the processor to bring what a lookup and a change of memberships
    // read into its cache: a ripple walking a long show calls it a few cues
    // ahead, so that it waits for memory less often.
    void Prefetch() const
    {
        const auto lines = [](const void* from, size_t bytes) {
            for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(static_cast<const char*>(from) + at);
        };
        lines(index_.data(), index_.size() * sizeof(index_[0]));
        lines(kept_.data(), kept_.size() * sizeof(kept_[0]));
    }
    // Sets the control-group membership of record k. The record keeps its
    // channel and its place, so the index holds as it is and needs no check.
    void SetControlGroupsAt(size_t k, uint32_t mask);

private:
    void Changed()
    {
        indexed_ = false;
        stamp_.Renew();
    }
    // Records were handed out to be changed: the next lookup checks them all.
    void Lent()
    {
        lentAll_ = true;
        stamp_.Renew();
    }
    // Record k handed out to be changed: the next lookup checks it.
    CueChannelRecord& LentAt(size_t k)
    {
        stamp_.Renew();
        CueChannelRecord& record = Unpacked()[k];
        lent_.emplace_back(static_cast<uint32_t>(k), record.Id());
        return record;
    }
    // Whether the index still holds for the records handed out since the last
    // lookup; the memberships kept for them are read again on the way.
    bool IndexHolds() const;
    // Brings the index and the memberships up to date with the records.
    void Reindex() const;
    // The records, taken apart first when the list is still packed.
    std::vector<CueChannelRecord>& Unpacked() const
    {
        if (owner_) Unpack();
        return records_;
    }
    void Unpack() const;
    void ForgetPacked() const
    {
        packed_ = {};
        packedCount_ = 0;
        owner_.reset();
    }

    mutable std::vector<CueChannelRecord> records_;
    mutable std::span<const uint8_t> packed_;
    mutable size_t packedCount_ = 0;
    mutable std::shared_ptr<const void> owner_; // set while packed
    // (id, position of the channel's first record), sorted by id; valid while indexed_.
    mutable std::vector<std::pair<ChannelId, uint32_t>> index_;
    // Each record's channel and control-group membership, by position; valid while indexed_.
    struct Kept {
        ChannelId Id = 0;
        uint32_t Groups = 0;
    };
    mutable std::vector<Kept> kept_;
    mutable bool indexed_ = false;
    // Handed out since the last lookup: (position, id) of records found to be
    // changed, or every record.
    mutable std::vector<std::pair<uint32_t, ChannelId>> lent_;
    mutable bool lentAll_ = false;
    ChangeStamp stamp_;
};

CueChannelRecord* FindCueChannelRecord(tSnapChannelList& list, uint8_t type, uint8_t number);
const CueChannelRecord* FindCueChannelRecord(const tSnapChannelList& list, uint8_t type, uint8_t number);
// Compares a record name with a channel's current name as far as a record can
// hold one (15 characters).
bool RecordNameMatches(const CueChannelRecord& record, std::string_view channelName);

} // namespace k7
