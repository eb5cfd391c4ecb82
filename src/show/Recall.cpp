/*
 * Recalling a cue copies its channel attributes and parameter values into the console and the live
 * snapshot. A relative cue's stored offsets are resolved against its base cue, and then the cue's
 * follow timing and transport are applied. ApplyLiveValue and ApplyChannelAttribute go the other
 * way: they carry a console change into the stored cues that should follow it and into the
 * matching alias preset. SetRelative converts a cue between absolute values and signed offsets.
 * The shared state is the current cue index and a copy of the current base cue's header and values
 * (BaseCue, BaseCopy). RecallCue sets CurrentCue before calling RefreshBaseCopy, and both fader
 * recall and live fader updates use that copy.
 */
#include "show/Recall.h"

#include <algorithm>
#include <array>

#include "show/Show.h"
#include "util/IntHelpers.h"

namespace k7 {

namespace {

// The keys of a cue's own run, maps id .. id + count - 1, which a recall walks in
// value order. The start slot's key list serves when it was built for a run of
// this length; a cue that shares its start slot with a run of another length
// (the slot keeps the first run built for it) gets a list of its own.
class CueRun {
public:
    CueRun(Show& show, const CueRecord& cue)
    {
        const int id = cue.Header.MapId, count = cue.Header.MapCount;
        // The run's key list is built before the start slot is read.
        BuildKeyList(show.CueMaps, id, count);
        const tMapKey* slot = RunKeyList(show.CueMaps, id);
        if (!slot) return;
        // The slot's list is reused only when it has as many keys as this run has values;
        // otherwise a private list is made and walked.
        if (slot->RunKeys.size() == static_cast<size_t>(RunValueCount(show.CueMaps, id, count))) {
            list_ = slot;
        } else {
            own_ = MakeKeyList(show.CueMaps, id, count);
            list_ = &own_;
        }
    }
    // Copying is deleted because list_ may point at own_, and a copy would leave it pointing into
    // the source object.
    CueRun(const CueRun&) = delete;
    CueRun& operator=(const CueRun&) = delete;
    const tMapKey* List() const { return list_; }
    // True when the walked list is the start slot's, so that a value's walked
    // position is also the position lookups by key (ValuePosition) give.
    bool SlotList() const { return list_ && list_ != &own_; }
    const std::vector<ParameterKey>* Keys() const { return list_ ? &list_->RunKeys : nullptr; }
    // Values walked: the run's keys, and no further than the values go.
    size_t Walk(const CueRecord& cue) const { return list_ ? std::min(list_->RunKeys.size(), cue.Values.size()) : 0; }

private:
    tMapKey own_;
    const tMapKey* list_ = nullptr;
};

bool CurrentValid(const Show& show)
{
    return show.Snapshots.CurrentCue >= 0 && show.Snapshots.CurrentCue < show.Snapshots.Count();
}

bool IsRelativeCue(const Show& show, int i)
{
    // A negative or missing index counts as not relative.
    const CueRecord* c = i >= 0 ? GetCue(show, i) : nullptr;
    return c && c->Relative();
}

// ---- recall: channel attributes -----------------------------------------------------

struct KindScope {
    // Index 0 is unused, so a kind indexes In directly.
    std::array<bool, 17> In{}; // entry kinds 1..16
    bool Any = false;
    void Add(int kind)
    {
        In[static_cast<size_t>(kind)] = true;
        Any = true;
    }
    // Kinds outside 1..16 are never in scope.
    bool Has(int kind) const { return kind >= 1 && kind <= 16 && In[static_cast<size_t>(kind)]; }
};

bool NameInScope(const CueRecord& c, int kind)
{
    const uint16_t f = c.Flags;
    switch (kind) {
    case 1:
    // Input kinds take their name when scope set 1 is not empty or the cue has CueFlagInputNames.
    // Other kinds follow their own scope set or flag, and unlisted kinds never take names.
    case 2: return !c.ScopeSetEmpty(1) || (f & CueFlagInputNames);
    case 3: return !c.ScopeSetEmpty(11);
    case 4: return !c.ScopeSetEmpty(12);
    case 5: return !c.ScopeSetEmpty(13);
    case 8: return (f & CueFlagControlGroups) != 0;
    case 13: return !c.ScopeSetEmpty(9) || (f & CueFlagKinds13And14);
    case 14: return !c.ScopeSetEmpty(9);
    case 15: return !c.ScopeSetEmpty(10);
    default: return false;
    }
}

void TakeAttribute(ChannelRecord& entry, const CueChannelRecord& record, uint8_t code, uint16_t changeBit,
                   uint16_t& changes)
{
    // The attribute is written, and the cue's flag bit reported, only when the value differs, so
    // the result lists what changed rather than what was requested.
    const int16_t v = record.Attribute(code);
    if (entry.Attribute(code) != v) {
        entry.SetAttribute(code, v);
        changes |= changeBit;
    }
}

void TakeList(ChannelEntry& entry, const CueChannelRecord& record, uint16_t& changes)
{
    std::vector<uint16_t> list = record.List();
    if (entry.Values != list) {
        entry.Values = std::move(list);
        changes |= CueFlagInputList;
    }
}

uint16_t RecallAttributes(Show& show, const CueRecord& cue)
{
    const uint16_t f = cue.Flags;
    KindScope kinds;
    bool extra = true;
    // Each non-empty scope set or flag adds its channel kinds: set 9 adds kinds 13 and 14, set 10
    // adds kind 15, and sets 11 to 13 add kinds 3 to 5.
    if (!cue.ScopeSetEmpty(9)) {
        kinds.Add(13);
        kinds.Add(14);
    }
    if (!cue.ScopeSetEmpty(10)) kinds.Add(15);
    if (!cue.ScopeSetEmpty(11)) kinds.Add(3);
    if (!cue.ScopeSetEmpty(12)) kinds.Add(4);
    if (!cue.ScopeSetEmpty(13)) kinds.Add(5);
    if (f & CueFlagControlGroups) kinds.Add(8);
    if (f & CueFlagType12) kinds.Add(12);
    if (!cue.InputScopeEmpty()) {
        // When the input scope is the only one set, extra becomes false. The recall then goes
        // ahead only if one of the attribute flags in 0x03FE is set.
        if (cue.ScopeSetEmpty(1) && !kinds.Any) extra = false;
        kinds.Add(1);
        kinds.Add(2);
    }
    uint16_t changes = 0;
    // Nothing in scope, or an input scope alone without those flags, changes no attributes.
    if (!kinds.Any || !(extra || (f & 0x03FE))) return changes;

    for (const CueChannelRecord& record : cue.Channels) {
        const ChannelId id = record.Id();
        ChannelEntry* entry = FindChannel(show.Console, id);
        // Records for channels no longer on the console are skipped.
        if (!entry) continue;
        const int kind = entry->Record.Kind();
        if (!kinds.Has(kind)) continue;
        // Input channels must also be in the cue's own input scope for that channel number.
        if ((kind == 1 || kind == 2) &&
            !detail::InputChannelInScope(cue, static_cast<uint8_t>(kind), ChannelNumber(id)))
            continue;
        ChannelRecord& r = entry->Record;
        const bool held = r.Held();
        const bool channelKind = kind >= 1 && kind <= 5;
        const bool input = kind == 1 || kind == 2;
        // A held channel keeps its name, attributes and lists, but still takes control groups
        // below.
        if (!held) {
            if (NameInScope(cue, kind)) {
                const std::string name = record.Name();
                if (r.Name() != name) {
                    r.SetName(name);
                    changes |= RecallChangedName;
                    // The hook runs only for an actual rename.
                    if (show.Hooks.ChannelRenamed) show.Hooks.ChannelRenamed(id);
                }
            }
            if (channelKind && (f & CueFlagAttr246)) TakeAttribute(r, record, AttrThird, CueFlagAttr246, changes);
            if (channelKind && (f & CueFlagAttr251)) TakeAttribute(r, record, AttrFourth, CueFlagAttr251, changes);
            if (input) {
                if (f & CueFlagInputNames) TakeAttribute(r, record, AttrFirst, CueFlagInputNames, changes);
                if (f & CueFlagInput249) TakeAttribute(r, record, AttrSecond, CueFlagInput249, changes);
                if (f & CueFlagInputList) TakeList(*entry, record, changes);
                if ((f & CueFlagInput254) && r.Attr254() != record.Attr254()) {
                    r.SetAttr254(record.Attr254());
                    changes |= CueFlagInput254;
                }
            }
        }
        if (channelKind && (f & CueFlagControlGroups) && r.ControlGroups() != record.ControlGroups()) {
            r.SetControlGroups(record.ControlGroups());
            changes |= CueFlagControlGroups;
        }
        if (!held) {
            if (kind == 13 && (f & CueFlagKinds13And14))
                TakeAttribute(r, record, AttrFirst, CueFlagInputNames, changes);
            if (kind >= 3 && kind <= 5 && (f & CueFlagOutputList)) TakeList(*entry, record, changes);
            if (kind == 14 && (f & CueFlagKinds13And14)) {
                TakeAttribute(r, record, AttrThird, CueFlagAttr246, changes);
                TakeList(*entry, record, changes);
            }
            if (kind == 15 && (f & CueFlagKind15)) {
                TakeAttribute(r, record, AttrFirst, CueFlagInputNames, changes);
                TakeList(*entry, record, changes);
            }
        }
    }
    // The result is the union of the change bits, plus RecallChangedName for renames.
    return changes;
}

// Where each value of a cue's run sits in another snapshot (none: -1). The other
// snapshot's position of a key is the one its own key list gives.
class PositionMap {
public:
    PositionMap(Show& show, const tMapKey& from, const CueRecord* target) : target_(target)
    {
        if (!target) return;
        BuildKeyList(show.CueMaps, target->Header.MapId, target->Header.MapCount);
        const tMapKey* to = RunKeyList(show.CueMaps, target->Header.MapId);
        // When both snapshots walk the same list object, positions are equal and no table is
        // built.
        if (to == &from)
            identity_ = true;
        else if (to)
            table_ = MatchPositions(from, *to);
    }
    int At(size_t p) const
    {
        if (!target_) return -1;
        const int q = identity_ ? static_cast<int>(p) : (p < table_.size() ? table_[p] : -1);
        // A position past the target's values counts as absent too.
        return q >= 0 && static_cast<size_t>(q) < target_->Values.size() ? q : -1;
    }
    int Value(size_t p) const
    {
        const int q = At(p);
        // An absent value reads as 0, so a relative offset added to it is unchanged.
        return q < 0 ? 0 : target_->Values[static_cast<size_t>(q)];
    }

private:
    const CueRecord* target_;
    bool identity_ = false;
    std::vector<int32_t> table_;
};

bool LiveFaderSection(const Show& show, ParameterKey key)
{
    const int section = KeySection(key);
    // Only item 1 of sections 3, 11, 12 and 13 qualifies, and only when FaderExclude does not
    // exclude that section.
    if (KeyItem(key) != 1 || !(section == 3 || section == 11 || section == 12 || section == 13)) return false;
    return !show.FaderExclude.test(static_cast<size_t>(section));
}

} // namespace

// ---- recall -------------------------------------------------------------------------------

uint16_t RecallCue(Show& show, int i)
{
    tSnapshots& s = show.Snapshots;
    if (i < 0 || i >= s.Count()) return 0;
    // CurrentCue is set before RefreshBaseCopy, which picks the base cue from it.
    s.CurrentCue = i;
    RefreshBaseCopy(show);
    const CueRecord& cue = *GetCue(show, i);
    uint16_t changes = RecallAttributes(show, cue);

    // Values, in value order.
    const CueRun run(show, cue);
    const std::vector<ParameterKey>* keys = run.Keys();
    const size_t n = cue.Values.size();
    const size_t walk = run.Walk(cue);
    // When live update and the faders option are on, an absolute cue followed by a relative one
    // also passes its live fader values through ApplyLiveValue. They then spread as a live edit of
    // those faders would.
    const bool feedsLive = s.LiveUpdate && !cue.Relative() && IsRelativeCue(show, i + 1) && show.LiveUpdateFadersOption;
    const tMapKey* list = run.List();
    CueRecord* live = s.LiveSnapshot.get();
    // The merge walk reads a relative cue's offsets and signs at walked
    // positions; those are the positions CueValue reads only on the slot's own
    // list. A relative cue walking a longer run of its own takes the per-key path.
    const bool walkedIsKeyed = !cue.Relative() || run.SlotList();
    // The fast path needs a list with no duplicate keys, a live snapshot that is not relative, and
    // walked positions that are keyed positions. Otherwise each value is resolved and written by
    // key.
    if (list && !list->HasDuplicates && !(live && live->Relative()) && walkedIsKeyed) {
        // Each snapshot involved is matched to the cue's keys once, by a merge
        // walk over the sorted key lists, instead of a search per value.
        const PositionMap toLive(show, *list, live);
        // Relative cues read base values from the base cue, and fader values from the base copy
        // when there is one.
        const CueRecord* baseCue = cue.Relative() ? GetCue(show, BaseCueIndex(show, i)) : nullptr;
        const CueRecord* copy = cue.Relative() ? s.BaseCopy.get() : nullptr;
        const PositionMap toBase(show, *list, baseCue);
        const PositionMap toCopy(show, *list, copy);
        for (size_t p = 0; p < walk; ++p) {
            const ParameterKey key = (*keys)[p];
            if (!ParameterInScope(show, i, key)) continue;
            int value = cue.Values[p];
            if (cue.Relative() && IsRelativeCapable(key)) {
                // Stored values are magnitudes with a separate sign bit. 20 with the sign set on a
                // base of 30 gives 10; 250 without the sign on a base of 30 gives 280, clamped to
                // 255.
                if (cue.SignBit(static_cast<int>(p))) value = -value;
                const int base = IsFaderKey(key) && copy ? toCopy.Value(p) : toBase.Value(p);
                value = Clamp(value + base, 0, 255);
            }
            // Keys the live snapshot lacks are dropped.
            if (const int q = toLive.At(p); q >= 0) live->Values[static_cast<size_t>(q)] = static_cast<uint8_t>(value);
            if (feedsLive && LiveFaderSection(show, key)) ApplyLiveValue(show, key, value);
        }
    } else {
        for (size_t p = 0; p < walk; ++p) {
            const ParameterKey key = (*keys)[p];
            if (!ParameterInScope(show, i, key)) continue;
            const int value = cue.Relative() ? CueValue(show, i, key, true) : cue.Values[p];
            SetCueValue(show, -1, key, value);
            if (feedsLive && LiveFaderSection(show, key)) ApplyLiveValue(show, key, value);
        }
    }
    // A cue whose maps end before its values stops here.
    if (walk < n) return changes;

    // Timing.
    const CueTiming& t = cue.Timing;
    // With a step time, the follow is due that many ticks after the current clock, wrapping with
    // it; -1 means no follow.
    s.FollowDue = t.UseStepTime ? AddWrapping(show.TickClock, t.StepDuration) : -1;
    // A cue that starts the transport starts a new run: the stop and locate
    // points of an earlier cue's run end with it, or a Play From past an old
    // Play To would stop at the first tick (and jump to the old Locate To).
    // A cue without Play From or Play To leaves a running transport alone.
    if (t.MachineControl & (McPlayFrom | McPlayTo)) {
        s.StopAt = -1;
        s.LocateAfterStop = -1;
    }
    if (t.MachineControl & McPlayFrom) {
        show.ShownTimecode = t.PlayFrom;
        show.TransportRate = 4;
    }
    if (t.MachineControl & McPlayTo) {
        s.StopAt = t.PlayTo;
        show.TransportRate = 4;
    }
    if (t.MachineControl & McLocateTo) {
        // With a Play To, the locate waits until the stop at PlayTo. Without one it moves the
        // shown timecode at once and sets the rate to 0.
        if (t.MachineControl & McPlayTo) {
            s.LocateAfterStop = t.LocateTo;
        } else {
            show.ShownTimecode = t.LocateTo;
            show.TransportRate = 0;
        }
    }
    return changes;
}

// ---- live update --------------------------------------------------------------------------

namespace {

bool InvertsListMode(ParameterKey key)
{
    const int section = KeySection(key), item = KeyItem(key);
    // These keys invert the choice in ApplyLiveValue between changing the current cue range and
    // changing the whole list.
    if (section == 1 && item == 3) return true;
    if (item == 2 && (section == 3 || section == 11 || section == 12 || section == 13 || section == 64)) return true;
    return section == 3 && item >= 17 && item <= 175;
}

// Position cache per map run: cues sharing a run share the position of a key.
struct PositionCache {
    int MapId = -1;
    int Position = -1;
    // The position is looked up once per map id and reused while consecutive cues share that run.
    // It is checked again against each cue's value count.
    int Lookup(const Show& show, const CueRecord& cue, ParameterKey key)
    {
        if (cue.Header.MapId != MapId) {
            MapId = cue.Header.MapId;
            const tMapKey* list = RunKeyList(show.CueMaps, MapId);
            Position = -1;
            if (list) {
                KeySearchResult r = KeyListSearch(*list, key);
                if (r.Found) Position = static_cast<int>(list->Items[static_cast<size_t>(r.Index)].Position);
            }
        }
        return Position < static_cast<int>(cue.Values.size()) ? Position : -1;
    }
};

// The record of a channel under its current name.
const CueChannelRecord* NamedRecord(const CueRecord& cue, ChannelId id, std::string_view name)
{
    const CueChannelRecord* r = cue.Channels.Find(id);
    // A cue that stored this channel under another name, such as an alias, is not touched.
    return r && RecordNameMatches(*r, name) ? r : nullptr;
}

int EffectiveValue(const Show& show, int i, ParameterKey key)
{
    // A relative cue gives its resolved value; an absolute cue gives the stored one.
    return IsRelativeCue(show, i) ? CueValue(show, i, key, false) : StoredValue(show, i, key);
}

} // namespace

void ApplyLiveValue(Show& show, ParameterKey key, int value)
{
    tSnapshots& s = show.Snapshots;
    if (!CurrentValid(show)) return;
    ChannelEntry* entry = KeyEntry(show.Console, key);
    if (!entry) return;
    const int current = s.CurrentCue;
    const int count = s.Count();
    const bool relCap = IsRelativeCapable(key);
    const bool fader = IsFaderKey(key);
    const bool curRel = IsRelativeCue(show, current);
    const bool nextRel = !curRel && IsRelativeCue(show, current + 1);
    const bool noConsoleFlag = show.ConsoleFlags == 0;
    const int section = KeySection(key);

    if (s.LiveUpdate && fader) {
        // When the current or next cue is relative, a fader change also goes into the base copy
        // that relative recalls read.
        if ((curRel || nextRel) && s.BaseCopy) {
            const int q = detail::RecordPosition(show, *s.BaseCopy, key);
            if (q >= 0) s.BaseCopy->Values[static_cast<size_t>(q)] = static_cast<uint8_t>(value);
        }
        if (noConsoleFlag) {
            // With no console flags, the change stops here after the base copy is updated in two
            // cases: faders in an excluded section, and faders in a relative chain when the faders
            // option is off. Sections above 64 are not checked against FaderExclude.
            if (section <= 64 && show.FaderExclude.test(static_cast<size_t>(section))) return;
            if ((curRel || nextRel) && !show.LiveUpdateFadersOption) return;
        }
    }
    // With keepOffset, a relative current cue keeps its offset and its base cue moves instead.
    const bool keepOffset = s.LiveUpdate && curRel && relCap && !noConsoleFlag && s.LiveUpdateRelative;
    // Normally the whole cue list follows when the console flags are 0. Keys from InvertsListMode
    // follow the whole list only when flags are set.
    const bool wholeList = InvertsListMode(key) ? !noConsoleFlag : noConsoleFlag;

    int first = current, last = current;
    if (wholeList) {
        first = 0;
        last = count - 1;
    } else if ((curRel || nextRel) && !relCap && s.LiveUpdateRelative) {
        first = nextRel ? current : std::max(0, BaseCueIndex(show, current));
        while (last + 1 < count && IsRelativeCue(show, last + 1)) ++last;
    }

    // The current cue's value before the change decides which cues track it.
    const int currentPos = ValuePosition(show, current, key);
    // Tracking compares against the current cue's value before the change. A current cue without
    // the key uses the new value itself.
    const int reference = currentPos < 0 ? value : EffectiveValue(show, current, key);

    // Section 4 items x2, x3, x4 form groups that track together.
    std::array<ParameterKey, 2> partners{};
    bool grouped = false;
    if (section == 4) {
        const int item = KeyItem(key), nibble = item & 0x0F;
        // Items whose low nibble is 2, 3 or 4 pair with the other two of that group: item 0x23
        // gets partners 0x22 and 0x24, with the rest of the key kept.
        if (nibble >= 2 && nibble <= 4) {
            grouped = true;
            size_t k = 0;
            for (int other = 2; other <= 4; ++other)
                if (other != nibble) partners[k++] = (key & ~0xFFu) | static_cast<ParameterKey>((item & 0xF0) | other);
        }
    }
    std::array<int, 2> currentPartner{};
    if (grouped)
        for (size_t k = 0; k < 2; ++k) currentPartner[k] = CueValue(show, current, partners[k], false);

    const ChannelId id = entry->Id();
    const std::string name = entry->Record.Name();
    const uint8_t raw = static_cast<uint8_t>(value);
    PositionCache positions;

    for (int j = first; j <= last; ++j) {
        CueRecord& cue = *GetCue(show, j);
        const int p = positions.Lookup(show, cue, key);
        if (p < 0) continue;
        if (!NamedRecord(cue, id, name)) continue;
        const bool jRel = cue.Relative();
        const bool baseOfRel = !jRel && IsRelativeCue(show, j + 1);
        auto tracks = [&] {
            // A cue tracks when its stored byte equals the reference and, in a group, its partner
            // values equal the current cue's.
            if (cue.Values[static_cast<size_t>(p)] != reference) return false;
            if (grouped)
                for (size_t k = 0; k < 2; ++k)
                    if (CueValue(show, j, partners[k], false) != currentPartner[k]) return false;
            return true;
        };

        // For relative-capable keys on a relative cue with keepOffset, value 50 and offset -10 set
        // the base cue to 60. Without keepOffset the relative cue itself takes the value through
        // SetCueValue.
        if (jRel && relCap && !wholeList) {
            if (keepOffset) {
                const int mag = cue.Values[static_cast<size_t>(p)];
                const int offset = cue.SignBit(p) ? -mag : mag;
                SetCueValue(show, BaseCueIndex(show, j), key, Clamp(value - offset, 0, 255));
            } else {
                SetCueValue(show, j, key, value);
            }
        } else if (!curRel && !nextRel) {
            // When neither the current nor the next cue is relative, plain cues always take fader
            // values and take other values only when tracking. Relative cues and bases of relative
            // cues take tracking non-fader values when they are a base or the key is not
            // relative-capable.
            if (!jRel && !baseOfRel) {
                if (fader || tracks()) cue.Values[static_cast<size_t>(p)] = raw;
            } else if (!fader && (baseOfRel || !relCap) && tracks()) {
                cue.Values[static_cast<size_t>(p)] = raw;
            }
        } else {
            // In a relative chain the offsets of relative cues stay. With the faders option, fader
            // bytes are written directly except on base cues. Otherwise the current cue and
            // tracking cues take the value through SetCueValue.
            if (jRel && relCap) continue;
            if (fader && show.LiveUpdateFadersOption) {
                if (!baseOfRel) cue.Values[static_cast<size_t>(p)] = raw;
            } else if (j == current || tracks()) {
                SetCueValue(show, j, key, value);
            }
        }
    }

    // Channels of type 1 also update their alias preset, found by channel number and current name.
    if (ChannelType(id) == 1)
        if (tPresets* aliases = PresetLibrary(show, 0)) {
            const int a = FindAlias(*aliases, ChannelNumber(id), name);
            if (a >= 0) SetPresetValue(show, *aliases, a, key, raw);
        }
}

void ApplyChannelAttribute(Show& show, ParameterKey key, int value, bool currentOnly)
{
    ChannelEntry* entry = FindChannel(show.Console, KeyChannel(key));
    if (!entry) return;
    tSnapshots& s = show.Snapshots;
    // The key carries the attribute code in its item, and in its section the operation applied to
    // lists.
    const uint8_t code = KeyItem(key);
    const uint8_t operation = KeySection(key);
    const ChannelId id = entry->Id();
    const std::string name = entry->Record.Name();
    const uint16_t v = static_cast<uint16_t>(value);

    int first = 0, last = s.Count() - 1;
    // With currentOnly and no valid current cue, first and last are -1 and the loop does not run.
    if (currentOnly) first = last = CurrentValid(show) ? s.CurrentCue : -1;
    for (int j = std::max(first, 0); j <= last; ++j) {
        for (CueChannelRecord& r : s.Cues[static_cast<size_t>(j)]->Channels) {
            if (r.Id() != id || !RecordNameMatches(r, name)) continue;
            if (code == AttrFirst || code == AttrSecond || code == AttrThird || code == AttrFourth) {
                r.SetAttribute(code, static_cast<int16_t>(v));
            } else if (code == AttrList) {
                std::vector<uint16_t> list = r.List();
                const auto found = std::find(list.rbegin(), list.rend(), v);
                const bool present = found != list.rend();
                if (operation == 0 && present) {
                    // Operation 0 removes the last occurrence of v; std::next(found).base() is the
                    // forward iterator to that element.
                    list.erase(std::next(found).base());
                    r.SetList(list);
                } else if (operation == 1 && !present) {
                    // Operation 1 replaces the list with v alone, and operation 2 appends v; both
                    // act only when v is absent.
                    r.SetList(std::vector<uint16_t>{v});
                } else if (operation == 2 && !present) {
                    list.push_back(v);
                    r.SetList(list);
                }
            }
            // Only the first record with this channel and name in each cue is changed.
            break;
        }
    }

    // Alias presets take the attribute codes only, not list edits.
    if (ChannelType(id) == 1 && (code == AttrFirst || code == AttrSecond || code == AttrThird || code == AttrFourth))
        if (tPresets* aliases = PresetLibrary(show, 0)) {
            const int a = FindAlias(*aliases, ChannelNumber(id), name);
            if (a >= 0) GetPreset(*aliases, a)->Record.SetAttribute(code, static_cast<int16_t>(v));
        }
}

// ---- relative cues ------------------------------------------------------------------------

void SetRelative(Show& show, int i, bool on)
{
    CueRecord* cue = i >= 0 ? GetCue(show, i) : nullptr;
    if (!cue || cue->Relative() == on) return;
    const size_t n = cue->Values.size();
    // One sign bit per value, rounded up to whole bytes and cleared to start.
    if (on) cue->SignBits.assign((n + 7) / 8, 0);
    const int base = BaseCueIndex(show, i);
    const CueRun run(show, *cue);
    const std::vector<ParameterKey>* keys = run.Keys();
    const size_t walk = run.Walk(*cue);
    for (size_t p = 0; p < walk; ++p) {
        const ParameterKey key = (*keys)[p];
        // Key 0 and keys that are not relative-capable keep their absolute value in both forms.
        if (key == 0 || !IsRelativeCapable(key)) continue;
        const int b = StoredValue(show, base, key);
        uint8_t& stored = cue->Values[p];
        if (on) {
            // A stored 40 on a base of 55 becomes 15 with the sign set; turning relative off gives
            // 55 - 15 = 40 again, clamped to 0..255.
            const int d = stored - b;
            stored = static_cast<uint8_t>(d < 0 ? -d : d);
            cue->SetSignBit(static_cast<int>(p), d < 0);
        } else {
            const int offset = cue->SignBit(static_cast<int>(p)) ? -stored : stored;
            stored = static_cast<uint8_t>(Clamp(b + offset, 0, 255));
        }
    }
    if (on) {
        cue->Header.Kind = KindRelative;
    } else {
        cue->Header.Kind = KindAbsolute;
        cue->SignBits.clear();
    }
    // Whether this cue is relative decides the base copy, so the copy is rebuilt.
    RefreshBaseCopy(show);
}

void RefreshBaseCopy(Show& show)
{
    tSnapshots& s = show.Snapshots;
    const int current = s.CurrentCue;
    const CueRecord* cue = current >= 0 ? GetCue(show, current) : nullptr;
    if (!cue) return;
    // The copy is kept while the current cue is relative and its base is the cue already copied,
    // so live fader edits in the copy survive recalls within one chain.
    if (cue->Relative() && s.BaseCue && s.BaseCue == GetCue(show, BaseCueIndex(show, current))) return;
    s.BaseCopy.reset();
    s.BaseCue = nullptr;
    const CueRecord* next = GetCue(show, current + 1);
    if (cue->Relative())
        s.BaseCue = GetCue(show, BaseCueIndex(show, current));
    else if (next && next->Relative())
        s.BaseCue = cue;
    if (s.BaseCue) {
        s.BaseCopy = std::make_unique<CueRecord>();
        // Only header and values are copied, which is what base value and position lookups read.
        s.BaseCopy->Header = s.BaseCue->Header;
        s.BaseCopy->Values = s.BaseCue->Values;
    }
}

} // namespace k7
