/*
 * Keeps each cue channel record as its raw stored bytes and reads or writes fields at fixed
 * offsets. A write first grows a short record to FixedSize with zeros, and the leading 16-bit
 * length is rewritten whenever the record grows or its list is set. tSnapChannelList takes packed
 * bytes apart into records on first access. For lookups it keeps an (id, position) index sorted by
 * id, plus each position's id and control-group mask. Reindex rebuilds these only after a
 * structural change has cleared indexed_, or when a record handed out for writing no longer has
 * the id recorded for it.
 */
#include "show/CueChannels.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace k7 {

namespace {
// Gives the byte offset of each of the four 16-bit attribute slots. 0 marks an unknown code;
// callers can use it as "no slot" because offset 0 holds the length.
size_t AttributeOffset(uint8_t code)
{
    switch (code) {
    case AttrFirst: return 5;
    case AttrSecond: return 7;
    case AttrThird: return 9;
    case AttrFourth: return 11;
    default: return 0;
    }
}
} // namespace

// Zero-fills FixedSize bytes, then SyncLength writes 35 into the first two bytes.
CueChannelRecord::CueChannelRecord() : Data(FixedSize, 0) { SyncLength(); }

// The stored length field is left as given; only a Grow that enlarges the record, or SetList,
// rewrites it.
CueChannelRecord::CueChannelRecord(Bytes stored) : Data(std::move(stored)) {}

CueChannelRecord CueChannelRecord::ForChannel(ChannelId id)
{
    CueChannelRecord r;
    r.SetId(id);
    return r;
}

void CueChannelRecord::Grow(size_t size)
{
    // Never shrinks: a record already long enough keeps its bytes and its length field.
    if (Data.size() < size) {
        Data.resize(size, 0);
        SyncLength();
    }
}

void CueChannelRecord::SyncLength()
{
    // Makes room for the length itself. A record longer than 0xFFFF bytes stores 65535.
    if (Data.size() < 2) Data.resize(2, 0);
    PutU16(Data.data(), static_cast<uint16_t>(std::min<size_t>(Data.size(), 0xFFFF)));
}

// Low byte first; on a record shorter than 4 bytes the missing bytes read as 0.
ChannelId CueChannelRecord::Id() const { return static_cast<ChannelId>(Byte(2) | Byte(3) << 8); }

void CueChannelRecord::SetId(ChannelId id)
{
    Grow(FixedSize);
    PutU16(&Data[2], id);
}

int16_t CueChannelRecord::Attribute(uint8_t code) const
{
    size_t at = AttributeOffset(code);
    // Bytes 0x34,0x12 at offset 5 give 0x1234, and 0xFF,0xFF read as -1 after the cast.
    return at ? static_cast<int16_t>(Byte(at) | Byte(at + 1) << 8) : 0;
}

void CueChannelRecord::SetAttribute(uint8_t code, int16_t value)
{
    size_t at = AttributeOffset(code);
    // An unknown code neither writes nor grows the record.
    if (!at) return;
    Grow(FixedSize);
    PutU16(&Data[at], static_cast<uint16_t>(value));
}

uint8_t CueChannelRecord::Flags() const { return Byte(13); }

void CueChannelRecord::SetFlags(uint8_t flags)
{
    Grow(FixedSize);
    Data[13] = flags;
}

std::string CueChannelRecord::Name() const
{
    std::string name;
    // Reads at most 15 bytes from offset 14 and stops at the first NUL. Bytes past a short
    // record's end read as 0, so they end the name.
    for (size_t k = 0; k < NameField - 1; ++k) {
        uint8_t c = Byte(NameOffset + k);
        if (c == 0) break;
        name.push_back(static_cast<char>(c));
    }
    return name;
}

void CueChannelRecord::SetName(std::string_view name)
{
    Grow(FixedSize);
    size_t n = std::min(name.size(), NameField - 1);
    // Clears all 16 bytes first so a shorter name leaves no tail of the old one; writing "Spot"
    // over "Spot Left" leaves 4 characters and then NULs.
    std::fill_n(&Data[NameOffset], NameField, uint8_t{0});
    std::memcpy(&Data[NameOffset], name.data(), n);
}

uint8_t CueChannelRecord::Attr254() const { return Byte(30); }

void CueChannelRecord::SetAttr254(uint8_t v)
{
    Grow(FixedSize);
    Data[30] = v;
}

uint32_t CueChannelRecord::ControlGroups() const
{
    // Bytes 31 to 34, low byte first.
    return static_cast<uint32_t>(Byte(31)) | static_cast<uint32_t>(Byte(32)) << 8 |
           static_cast<uint32_t>(Byte(33)) << 16 | static_cast<uint32_t>(Byte(34)) << 24;
}

void CueChannelRecord::SetControlGroups(uint32_t mask)
{
    Grow(FixedSize);
    PutU32(&Data[31], mask);
}

std::vector<uint16_t> CueChannelRecord::List() const
{
    std::vector<uint16_t> values;
    if (Data.size() <= FixedSize) return values;
    // An odd trailing byte is ignored: a 40-byte record gives (40-35)/2 = 2 values.
    const size_t count = (Data.size() - FixedSize) / 2;
    values.reserve(count);
    for (size_t k = 0; k < count; ++k) values.push_back(GetU16(&Data[FixedSize + 2 * k]));
    return values;
}

void CueChannelRecord::SetList(std::span<const uint16_t> values)
{
    // Truncates or zero-extends to exactly the new list, then rewrites the length.
    Data.resize(FixedSize + 2 * values.size(), 0);
    for (size_t k = 0; k < values.size(); ++k) PutU16(&Data[FixedSize + 2 * k], values[k]);
    SyncLength();
}

bool tSnapChannelList::IndexHolds() const
{
    // A different record count means the index cannot match the records.
    if (index_.size() != records_.size()) return false;
    // A lent position must still hold the id the index (or the lending) gave it. Its membership is
    // reread because field edits may have changed it.
    const auto holds = [&](uint32_t at, ChannelId id) {
        if (records_[at].Id() != id) return false;
        kept_[at].Groups = records_[at].ControlGroups();
        return true;
    };
    // When everything was lent, every record is checked, since index_ has one entry per record.
    if (lentAll_)
        return std::all_of(index_.begin(), index_.end(),
                           [&](const auto& item) { return holds(item.second, item.first); });
    return std::all_of(lent_.begin(), lent_.end(), [&](const auto& item) { return holds(item.first, item.second); });
}

void tSnapChannelList::Reindex() const
{
    // Unpacking first also clears indexed_, forcing a rebuild from the fresh records.
    Unpacked();
    if (indexed_ && !IndexHolds()) indexed_ = false;
    // After the check, or the rebuild below, the index matches the records, so the lent
    // bookkeeping is done with.
    lent_.clear();
    lentAll_ = false;
    if (indexed_) return;
    index_.clear();
    index_.reserve(records_.size());
    kept_.clear();
    kept_.reserve(records_.size());
    // Each record gets its own entry, so a repeated id appears once per record.
    for (size_t k = 0; k < records_.size(); ++k) {
        index_.emplace_back(records_[k].Id(), static_cast<uint32_t>(k));
        kept_.push_back({records_[k].Id(), records_[k].ControlGroups()});
    }
    // Stable, so that the first record of an id comes first.
    std::stable_sort(index_.begin(), index_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    indexed_ = true;
}

const CueChannelRecord* tSnapChannelList::Find(ChannelId id) const
{
    Reindex();
    // lower_bound finds an id's first entry, which is its lowest position. For ids [7,3,7] the
    // index is (3,1),(7,0),(7,2), so Find(7) gives position 0.
    const auto at = std::lower_bound(index_.begin(), index_.end(), id,
                                     [](const auto& item, ChannelId wanted) { return item.first < wanted; });
    return at != index_.end() && at->first == id ? &records_[at->second] : nullptr;
}

size_t tSnapChannelList::PositionOf(ChannelId id) const
{
    const CueChannelRecord* found = Find(id);
    // The const Find lends nothing, so no later check is queued.
    return found ? static_cast<size_t>(found - records_.data()) : NotFound;
}

std::vector<size_t> tSnapChannelList::MembersOf(uint32_t groups) const
{
    std::vector<size_t> members;
    ForEachMember(groups, [&](size_t k) { members.push_back(k); });
    return members;
}

void tSnapChannelList::SetControlGroupsAt(size_t k, uint32_t mask)
{
    stamp_.Renew();
    Unpacked()[k].SetControlGroups(mask);
    // Keeps the kept membership in step without a recheck. When not indexed (for instance just
    // unpacked), the next Reindex reads the new mask from the record.
    if (indexed_ && k < kept_.size()) kept_[k].Groups = mask;
}

tSnapChannelList tSnapChannelList::Packed(std::span<const uint8_t> stored, size_t count,
                                          std::shared_ptr<const void> owner)
{
    tSnapChannelList list;
    list.packed_ = stored;
    list.packedCount_ = count;
    list.owner_ = std::move(owner);
    // Unpack copies the bytes into records and ForgetPacked drops the span, so the returned list
    // refers to nothing outside itself.
    if (!list.owner_) list.Unpack(); // nothing keeps the bytes: taken apart at once
    return list;
}

void tSnapChannelList::Unpack() const
{
    std::vector<CueChannelRecord> records;
    records.reserve(packedCount_);
    size_t at = 0;
    // Stops after count records, or when fewer than 2 bytes remain for a length.
    for (size_t i = 0; i < packedCount_ && at + 2 <= packed_.size(); ++i) {
        // The clamp guarantees progress and stays within the bytes. With 10 bytes left and a
        // stored length of 40, the record takes 10 bytes and the loop ends.
        const size_t total = std::clamp<size_t>(GetU16(packed_.data() + at), 2, packed_.size() - at);
        records.emplace_back(Bytes(packed_.begin() + static_cast<std::ptrdiff_t>(at),
                                   packed_.begin() + static_cast<std::ptrdiff_t>(at + total)));
        at += total;
    }
    records_ = std::move(records);
    // Clearing owner_ makes every later Unpacked() return records_ directly.
    ForgetPacked();
    indexed_ = false;
}

CueChannelRecord* tSnapChannelList::Find(ChannelId id)
{
    // The const Find reindexes, so the position recorded below is current.
    const CueChannelRecord* found = std::as_const(*this).Find(id);
    // The caller may change the record it gets.
    if (found) {
        // Remembers the position and id as lent, so the next lookup checks that the id is
        // unchanged.
        lent_.emplace_back(static_cast<uint32_t>(found - records_.data()), id);
        stamp_.Renew();
    }
    return const_cast<CueChannelRecord*>(found);
}

const CueChannelRecord* FindCueChannelRecord(const tSnapChannelList& list, uint8_t type, uint8_t number)
{
    return list.Find(MakeChannelId(type, number));
}

CueChannelRecord* FindCueChannelRecord(tSnapChannelList& list, uint8_t type, uint8_t number)
{
    // Goes through the writable Find, so the record found is marked as lent.
    return list.Find(MakeChannelId(type, number));
}

bool RecordNameMatches(const CueChannelRecord& record, std::string_view channelName)
{
    // A longer channel name matches a record holding its first 15 characters.
    const std::string_view wanted = channelName.substr(0, CueChannelRecord::NameField - 1);
    size_t k = 0;
    for (; k < CueChannelRecord::NameField - 1; ++k) {
        const size_t at = CueChannelRecord::NameOffset + k;
        // Bytes beyond a short record read as NUL and end its name.
        const uint8_t c = at < record.Data.size() ? record.Data[at] : 0;
        if (c == 0) break;
        // A record name longer than wanted, or differing in any byte, fails.
        if (k >= wanted.size() || static_cast<uint8_t>(wanted[k]) != c) return false;
    }
    // Both names must end together: record "Spot" against "Spot 1" stops at k=4, not 6, so false.
    return k == wanted.size();
}

} // namespace k7
