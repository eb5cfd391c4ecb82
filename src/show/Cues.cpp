/*
 * Stores and edits cues held in show.Snapshots. CueTiming converts to and from a fixed byte array,
 * and CueRecord keeps scope bit sets, input-scope bits and a growable array of sign bits. GetCue
 * maps an index to a cue, with -1 meaning the live snapshot; the writable overload renews the
 * cue's stamp. A value is located through the key list of the cue's map. A relative cue stores a
 * magnitude plus a sign bit, and the value is resolved against the nearest earlier non-relative
 * cue or against the base copy. List operations insert, erase and move cues, keep CurrentCue in
 * step where they adjust it, and refresh the base copy.
 */
#include "show/Cues.h"

#include <algorithm>
#include <utility>

#include "show/Show.h"
#include "util/IntHelpers.h"

namespace k7 {

// ---- record fields ---------------------------------------------------------

std::array<uint8_t, CueTiming::Size> CueTiming::ToBytes() const
{
    // Zero-initialised, then filled at fixed offsets: single bytes at 0 to 3 and 32-bit words from
    // offset 4 to 28.
    std::array<uint8_t, Size> b{};
    b[0] = UseStepTime;
    b[1] = MachineControl;
    b[2] = Reserved;
    b[3] = RowHeight;
    PutU32(&b[4], static_cast<uint32_t>(StepDuration));
    PutU32(&b[8], static_cast<uint32_t>(PlayFrom));
    PutU32(&b[12], static_cast<uint32_t>(PlayTo));
    PutU32(&b[16], static_cast<uint32_t>(Number));
    PutU32(&b[20], TextColour);
    PutU32(&b[24], BackColour);
    PutU32(&b[28], static_cast<uint32_t>(LocateTo));
    return b;
}

CueTiming CueTiming::FromBytes(std::span<const uint8_t> bytes)
{
    std::array<uint8_t, Size> b{};
    // A short input is copied as far as it goes and the remaining fields read 0; bytes past Size
    // are ignored.
    std::copy_n(bytes.begin(), std::min(bytes.size(), Size), b.begin());
    CueTiming t;
    t.UseStepTime = b[0];
    t.MachineControl = b[1];
    t.Reserved = b[2];
    t.RowHeight = b[3];
    t.StepDuration = static_cast<Timecode>(GetU32(&b[4]));
    t.PlayFrom = static_cast<Timecode>(GetU32(&b[8]));
    t.PlayTo = static_cast<Timecode>(GetU32(&b[12]));
    t.Number = static_cast<int32_t>(GetU32(&b[16]));
    t.TextColour = GetU32(&b[20]);
    t.BackColour = GetU32(&b[24]);
    t.LocateTo = static_cast<Timecode>(GetU32(&b[28]));
    return t;
}

bool CueRecord::ScopeItem(int section, int item) const
{
    // Sections are 1-based, each owning ScopeSetSize bytes. Out-of-range sections or items read
    // false.
    if (section < 1 || section > ScopeSetCount || item < 0 || item >= ScopeSetSize * 8) return false;
    // Section 2, item 10 is byte ScopeSetSize + 1, bit 2.
    const size_t at = static_cast<size_t>((section - 1) * ScopeSetSize + item / 8);
    return (Scope[at] >> (item % 8)) & 1u;
}

void CueRecord::SetScopeItem(int section, int item, bool on)
{
    // Out-of-range section or item: nothing is written.
    if (section < 1 || section > ScopeSetCount || item < 0 || item >= ScopeSetSize * 8) return;
    const size_t at = static_cast<size_t>((section - 1) * ScopeSetSize + item / 8);
    const uint8_t bit = static_cast<uint8_t>(1u << (item % 8));
    Scope[at] = on ? static_cast<uint8_t>(Scope[at] | bit) : static_cast<uint8_t>(Scope[at] & ~bit);
}

bool CueRecord::ScopeSetEmpty(int section) const
{
    // An invalid section counts as empty.
    if (section < 1 || section > ScopeSetCount) return true;
    auto first = Scope.begin() + (section - 1) * ScopeSetSize;
    return std::all_of(first, first + ScopeSetSize, [](uint8_t b) { return b == 0; });
}

bool CueRecord::InputScopeEmpty() const
{
    return std::all_of(InputScope.begin(), InputScope.end(), [](uint8_t b) { return b == 0; });
}

bool CueRecord::InputBit(int bit) const { return TestBit(InputScope, bit); }

void CueRecord::SetInputBit(int bit, bool on)
{
    // ToggleBit is called only when the bit differs from on.
    if (InputBit(bit) != on) ToggleBit(InputScope, bit);
}

bool CueRecord::SignBit(int position) const
{
    // Negative positions and positions past the array read false.
    if (position < 0) return false;
    const size_t at = static_cast<size_t>(position) / 8;
    return at < SignBits.size() && ((SignBits[at] >> (position % 8)) & 1u);
}

void CueRecord::SetSignBit(int position, bool on)
{
    if (position < 0) return;
    const size_t at = static_cast<size_t>(position) / 8;
    // Grows only to set a bit; clearing beyond the array is a no-op, since those bits already read
    // false. Setting position 20 with 2 bytes resizes to 3.
    if (at >= SignBits.size()) {
        if (!on) return;
        SignBits.resize(at + 1, 0);
    }
    const uint8_t bit = static_cast<uint8_t>(1u << (position % 8));
    SignBits[at] = on ? static_cast<uint8_t>(SignBits[at] | bit) : static_cast<uint8_t>(SignBits[at] & ~bit);
}

// ---- lookups ---------------------------------------------------------------

void ResetCueStore(tSnapshots& store)
{
    store.Cues.clear();
    store.TopCue = 0;
    store.CurrentCue = 0;
    store.LiveUpdate = false;
    store.LiveUpdateRelative = false;
    store.FurtherOption1 = false;
    store.FurtherOption2 = false;
    store.FollowDue = -1;
    store.StopAt = -1;
    store.LocateAfterStop = -1;
    store.BaseCopy.reset();
    // BaseCue points at a cue owned by Cues, so it is cleared along with them.
    store.BaseCue = nullptr;
    store.LiveSnapshot.reset();
}

const CueRecord* GetCue(const Show& show, int i)
{
    const tSnapshots& s = show.Snapshots;
    // -1 selects the live snapshot, which may be null.
    if (i == -1) return s.LiveSnapshot.get();
    if (i < 0 || i >= s.Count()) return nullptr;
    return s.Cues[static_cast<size_t>(i)].get();
}

CueRecord* GetCue(Show& show, int i)
{
    // A writable lookup may lead to changes, so the cue's stamp is renewed.
    auto* cue = const_cast<CueRecord*>(GetCue(std::as_const(show), i));
    if (cue) cue->Stamp.Renew();
    return cue;
}

int CueIndexOf(const Show& show, const CueRecord* cue)
{
    if (!cue) return -1;
    const auto& cues = show.Snapshots.Cues;
    for (size_t k = 0; k < cues.size(); ++k)
        if (cues[k].get() == cue) return static_cast<int>(k);
    return -1;
}

int BaseCueIndex(const Show& show, int i)
{
    // Walks back from i-1 past relative cues, but never below 0. With cue 0 absolute and 1 and 2
    // relative, i=3 gives 0. i=0 gives -1, the live snapshot; a missing cue ends the walk.
    int b = i - 1;
    while (b > 0) {
        const CueRecord* c = GetCue(show, b);
        if (!c || !c->Relative()) break;
        --b;
    }
    // Keeps negative i from going below -1.
    return b < -1 ? -1 : b;
}

void BuildKeyLists(Show& show)
{
    tSnapshots& s = show.Snapshots;
    for (auto& cue : s.Cues)
        if (cue) BuildKeyList(show.CueMaps, cue->Header.MapId, cue->Header.MapCount);
    if (s.LiveSnapshot) BuildKeyList(show.CueMaps, s.LiveSnapshot->Header.MapId, s.LiveSnapshot->Header.MapCount);
}

namespace detail {
int RecordPosition(const Show& show, const CueRecord& record, ParameterKey key)
{
    const tMapKey* list = RunKeyList(show.CueMaps, record.Header.MapId);
    if (!list) return -1;
    KeySearchResult r = KeyListSearch(*list, key);
    if (!r.Found) return -1;
    // Returns -1 for a position beyond Values, so callers can index Values directly.
    const uint32_t p = list->Items[static_cast<size_t>(r.Index)].Position;
    return p < record.Values.size() ? static_cast<int>(p) : -1;
}
} // namespace detail

int ValuePosition(const Show& show, int i, ParameterKey key)
{
    const CueRecord* c = GetCue(show, i);
    return c ? detail::RecordPosition(show, *c, key) : -1;
}

std::vector<ParameterKey> SnapshotKeys(const Show& show, int i)
{
    const CueRecord* c = GetCue(show, i);
    // No cue, or no map for it: no keys.
    if (!c || !GetMap(show.CueMaps, c->Header.MapId)) return {};
    // The snapshot's own run: its start slot's key list may belong to a run of another length.
    std::vector<ParameterKey> keys = MakeKeyList(show.CueMaps, c->Header.MapId, c->Header.MapCount).RunKeys;
    // Never lists more keys than the cue holds values.
    keys.resize(std::min(keys.size(), c->Values.size()));
    return keys;
}

uint8_t StoredValue(const Show& show, int i, ParameterKey key)
{
    const CueRecord* c = GetCue(show, i);
    if (!c) return 0;
    int p = detail::RecordPosition(show, *c, key);
    return p < 0 ? 0 : c->Values[static_cast<size_t>(p)];
}

int CueValue(const Show& show, int i, ParameterKey key, bool useBaseCopy)
{
    const CueRecord* c = GetCue(show, i);
    if (!c) return 0;
    const int p = detail::RecordPosition(show, *c, key);
    int v = p < 0 ? 0 : c->Values[static_cast<size_t>(p)];
    // Absolute cues, and keys that cannot be relative, return the stored byte as is.
    if (!c->Relative() || !IsRelativeCapable(key)) return v;
    if (p >= 0 && c->SignBit(p)) v = -v;
    const CueRecord* copy = show.Snapshots.BaseCopy.get();
    // With useBaseCopy, a fader key is resolved against the base copy when one exists.
    if (useBaseCopy && IsFaderKey(key) && copy) {
        const int q = detail::RecordPosition(show, *copy, key);
        const int base = q < 0 ? 0 : copy->Values[static_cast<size_t>(q)];
        return Clamp(v + base, 0, 255);
    }
    // Otherwise against the base cue's stored byte. Stored 50 with the sign set on base 200 gives
    // 150; stored 100 unsigned on 200 clamps to 255.
    return Clamp(v + StoredValue(show, BaseCueIndex(show, i), key), 0, 255);
}

void SetCueValue(Show& show, int i, ParameterKey key, int value)
{
    CueRecord* c = GetCue(show, i);
    if (!c) return;
    const int p = detail::RecordPosition(show, *c, key);
    // A key absent from the cue's map is not written.
    if (p < 0) return;
    uint8_t& stored = c->Values[static_cast<size_t>(p)];
    if (c->Relative() && IsRelativeCapable(key)) {
        const int b = StoredValue(show, BaseCueIndex(show, i), key);
        // Value 150 on base 200 stores 50 with the sign set; value 230 stores 30 with it clear.
        if (value < b) {
            c->SetSignBit(p, true);
            stored = static_cast<uint8_t>(b - value);
        } else {
            c->SetSignBit(p, false);
            stored = static_cast<uint8_t>(value - b);
        }
    } else {
        stored = static_cast<uint8_t>(value);
    }
}

void ReplaceCueChannelRecord(Show& show, int i, const CueChannelRecord& record)
{
    CueRecord* c = GetCue(show, i);
    if (!c) return;
    // Iterating Channels writably marks every record as lent, so the index is checked at the next
    // lookup.
    for (CueChannelRecord& r : c->Channels)
        if (r.Id() == record.Id()) {
            r = record;
            return;
        }
    // No record for the id: appending drops the index.
    c->Channels.push_back(record);
}

int32_t NewCueNumber(const Show& show, int i)
{
    // Neighbours are cues i-1 and i+1. A missing one counts as number 0; i=0 has no previous.
    const CueRecord* prev = i > 0 ? GetCue(show, i - 1) : nullptr;
    const CueRecord* next = i >= 0 ? GetCue(show, i + 1) : nullptr;
    const int64_t a = prev ? prev->Timing.Number : 0;
    const int64_t b = next ? next->Timing.Number : 0;
    int64_t n;
    // No next cue: round up past the previous to the next 100. 250 gives 300, and no cues at all
    // gives 100.
    if (b == 0) {
        n = a == 0 ? 100 : a - a % 100 + 100;
    } else {
        const int64_t gap = b - a;
        const int64_t m = a + gap / 2;
        // Prev 100, next 400: midpoint 250 rounds down to 200. Prev 100, next 250: 175 rounds to
        // 100, equal to prev, so 200.
        if (gap > 100) {
            n = m - m % 100;
            if (n == a) n = a + 100;
        } else if (gap > 10) {
            n = m - m % 10;
            if (n == a) n = a + 10;
        } else {
            n = m;
        }
    }
    return static_cast<int32_t>(n);
}

// ---- scope -----------------------------------------------------------------

bool ScopeIncludesType(const Show& show, int i, uint8_t type)
{
    const CueRecord* c = GetCue(show, i);
    if (!c) return false;
    // Types 1 and 2 use the input scope, type 12 a cue flag, and the listed types their scope
    // section; any other type is out of scope.
    switch (type) {
    case 1:
    case 2: return !c->InputScopeEmpty();
    case 3: return !c->ScopeSetEmpty(11);
    case 4: return !c->ScopeSetEmpty(12);
    case 5: return !c->ScopeSetEmpty(13);
    case 8: return !c->ScopeSetEmpty(16);
    case 12: return (c->Flags & CueFlagType12) != 0;
    case 13:
    case 14: return !c->ScopeSetEmpty(9);
    case 15: return !c->ScopeSetEmpty(10);
    default: return false;
    }
}

namespace detail {
bool InputChannelInScope(const CueRecord& c, uint8_t type, uint8_t number)
{
    // Type 1 numbers map to bits from 0; type 2 numbers map from bit 80, so number 1 is bit 80.
    const int bit = type == 1 ? number - 1 : number + 79;
    const bool in = bit >= 0 && bit <= 255 && c.InputBit(bit);
    // A nonzero InvertInputScope reverses the result.
    return in != (c.InvertInputScope != 0);
}
} // namespace detail

bool ParameterInScope(const Show& show, int i, ParameterKey key)
{
    const CueRecord* c = GetCue(show, i);
    if (!c) return false;
    const uint8_t type = KeyType(key), number = KeyNumber(key);
    const int section = KeySection(key), item = KeyItem(key);
    // Only these sections have item bits; items in other sections never count as set.
    const bool sectionStored =
        (section >= 1 && section <= 8) || (section >= 11 && section <= 13) || section == 15 || section == 16;
    bool itemSet = sectionStored && item <= 183 && c->ScopeItem(section, item);
    switch (type) {
    case 1:
    case 2:
        // For these four section-1 items, the CueFlagInputNames flag decides instead of the item
        // bit.
        if (section == 1 && (item == 1 || item == 5 || item == 6 || item == 8))
            itemSet = (c->Flags & CueFlagInputNames) != 0;
        return itemSet && detail::InputChannelInScope(*c, type, number);
    case 3:
    case 4:
    case 5:
    case 9:
        // Section 15 chooses a scope by channel number. Numbers up to the first output width use
        // type 5. Numbers below the first entry of group 4 use type 3; all others use type 4.
        if (section == 15) {
            uint8_t scopeType = 4;
            const tGroup* outputs = FindGroup(show.Console, 4);
            if (number <= ChannelWidth(show.Console.FirstOutputWidthCode()))
                scopeType = 5;
            else if (outputs && !outputs->Entries.empty() && number < ChannelNumber(outputs->Entries.front().Id()))
                scopeType = 3;
            return ScopeIncludesType(show, i, scopeType);
        }
        return ScopeIncludesType(show, i, type);
    case 12:
    case 13:
    case 14:
    // These types ignore item bits.
    case 15: return ScopeIncludesType(show, i, type);
    // Of the types reaching here, only 8 can be in scope; ScopeIncludesType is false for the rest.
    default: return itemSet && ScopeIncludesType(show, i, type);
    }
}

// ---- list operations -------------------------------------------------------

void DuplicateCue(Show& show, int i)
{
    tSnapshots& s = show.Snapshots;
    auto copy = std::make_unique<CueRecord>();
    const CueRecord* source = GetCue(show, i);
    // The live snapshot (i = -1) is never copied.
    if (source && i >= 0) {
        // Everything but the name and the notes; sign bits only for a relative cue.
        copy->Fields() = source->Fields();
        copy->Name.clear();
        copy->Notes.clear();
        // Sign bits only mean something in a relative cue.
        if (!source->Relative()) copy->SignBits.clear();
        if (show.AutoScope)
            copy->Flags &= static_cast<uint16_t>(~(CueFlagControlGroups | CueFlagConsole6 | CueFlagRelays));
        copy->Values = source->Values;
        copy->Channels = source->Channels;
    } else if (i == 0 && s.Cues.empty()) {
        // A first cue for an empty list: the console's current values.
        if (const CueRecord* live = s.LiveSnapshot.get()) {
            // Takes the live snapshot's header but makes the cue absolute.
            copy->Header = live->Header;
            copy->Header.Kind = KindAbsolute;
            copy->Values = live->Values;
        }
        copy->Timing.BackColour = DefaultBackColour;
        s.Cues.push_back(std::move(copy));
        // Numbered after insertion; with no neighbours the first cue gets 100.
        s.Cues.back()->Timing.Number = NewCueNumber(show, 0);
        RefreshBaseCopy(show);
        return;
    } else {
        // Any other case, such as a missing source in a non-empty list, adds nothing.
        return;
    }
    // The copy gets its own MIDI entry below, never a share of the source's.
    copy->Flags &= static_cast<uint16_t>(~CueFlagMidi);
    const int at = i + 1;
    // The copy goes right after its source.
    s.Cues.insert(s.Cues.begin() + at, std::move(copy));
    // CurrentCue moves only if it lay after the source, so it keeps pointing at the same cue.
    if (i < s.CurrentCue) ++s.CurrentCue;
    // Numbered after insertion, so its neighbours are the source and the old next cue.
    s.Cues[static_cast<size_t>(at)]->Timing.Number = NewCueNumber(show, at);
    // The source still sits at i, since the copy was inserted after it.
    const CueRecord* original = GetCue(show, i);
    if (original->Midi) {
        const int entry = EntryIndex(show, original->Midi);
        if (entry >= 0) DuplicateEntry(show, entry);
    }
    RefreshBaseCopy(show);
}

void FreeCue(Show& show, int i)
{
    tSnapshots& s = show.Snapshots;
    if (i < 0 || i >= s.Count()) return;
    // Keeps BaseCue from pointing at the cue about to be destroyed.
    if (s.BaseCue == s.Cues[static_cast<size_t>(i)].get()) s.BaseCue = nullptr;
    s.Cues.erase(s.Cues.begin() + i);
}

void DeleteCue(Show& show, int i)
{
    tSnapshots& s = show.Snapshots;
    if (i < 0 || i >= s.Count()) return;
    FreeCue(show, i);
    // Deleting the current cue, or one before it, moves CurrentCue back one; deleting cue 0 while
    // it is current gives -1.
    if (s.CurrentCue >= i) --s.CurrentCue;
    RefreshBaseCopy(show);
}

bool MoveCue(Show& show, int from, int to)
{
    auto& cues = show.Snapshots.Cues;
    const int n = static_cast<int>(cues.size());
    if (from < 0 || from >= n || to < 0 || to >= n) return false;
    if (from == to) return true;
    auto moving = std::move(cues[static_cast<size_t>(from)]);
    // Erasing first puts the cue at index to of the final list: [A,B,C,D] from 0 to 2 gives
    // [B,C,A,D].
    cues.erase(cues.begin() + from);
    cues.insert(cues.begin() + to, std::move(moving));
    return true;
}

void SetCueName(Show& show, int i, std::string_view text)
{
    CueRecord* c = GetCue(show, i);
    // The live snapshot (i = -1) takes no name.
    if (!c || i < 0) return;
    c->Name = std::string(text);
    // The MIDI entry's name follows, but only while the entry is still listed.
    if (c->Midi && EntryIndex(show, c->Midi) >= 0) c->Midi->Name = c->Name;
}

void SetCueNotes(Show& show, int i, std::string_view text)
{
    CueRecord* c = GetCue(show, i);
    if (!c || i < 0) return;
    c->Notes = std::string(text);
}

bool RelaysUnchanged(const Show& show, int i)
{
    // Cue 0 has no previous cue to compare with.
    if (i < 1 || i >= show.Snapshots.Count()) return false;
    const CueRecord* c = GetCue(show, i);
    const CueRecord* prev = GetCue(show, i - 1);
    // True when the relay states match the previous cue's and no pulse is set.
    return c->RelayOn == prev->RelayOn && c->RelayPulse == 0;
}

int ControlGroupState(const Show& show, int i, int cg)
{
    // Cue 0, and groups outside 1 to 255, report 0.
    if (i < 1 || i >= show.Snapshots.Count() || cg < 1 || cg > 255) return 0;
    // Control-group records are looked up as channel type 8 with the group number.
    const CueChannelRecord* r = FindCueChannelRecord(GetCue(show, i)->Channels, 8, static_cast<uint8_t>(cg));
    if (!r) return 0;
    // Bit 0 of the record's flags gives state 2 straight away.
    if (r->Flags() & 1) return 2;
    const CueChannelRecord* p = FindCueChannelRecord(GetCue(show, i - 1)->Channels, 8, static_cast<uint8_t>(cg));
    if (!p) return 0;
    // 1 when the previous cue has a record for the group with the same name, otherwise 0.
    return r->Name() == p->Name() ? 1 : 0;
}

} // namespace k7
