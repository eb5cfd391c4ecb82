/*
 * Builds a deep copy of a show field by field, then reconnects the pointers that link its parts.
 * MIDI entries are copied first and indexed by their old address, so each copied cue can point at
 * the copy of its own entry. The base cue is found by index in the source list and taken from the
 * same index in the copy. Map sets are copied together with their sorted key lists.
 */
#include "show/ShowCopy.h"

#include <unordered_map>

namespace k7 {

namespace {

template <typename T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& p)
{
    // Null stays null; otherwise a new object holds a copy of the pointee.
    return p ? std::make_unique<T>(*p) : nullptr;
}

// The map slots copy without their key lists; the lists are plain data, so
// copying them is cheaper than sorting them again.
tSnapshotMaps CopyMaps(const tSnapshotMaps& from)
{
    // Copying the map set leaves every slot's key list empty, so the lists are copied one by one
    // afterwards.
    tSnapshotMaps to(from);
    for (size_t k = 0; k < from.Slots.size(); ++k)
        if (from.Slots[k] && from.Slots[k]->KeyList) to.Slots[k]->KeyList = CopyOf(from.Slots[k]->KeyList);
    return to;
}

} // namespace

std::unique_ptr<Show> CopyShow(const Show& from, bool withCues)
{
    auto to = std::make_unique<Show>();
    Show& s = *to;
    s.SessionName = from.SessionName;
    s.Console = from.Console;
    s.CueMaps = CopyMaps(from.CueMaps);
    s.PresetMaps = CopyMaps(from.PresetMaps);
    s.ChannelSets = from.ChannelSets;
    s.MidiChannelNames = from.MidiChannelNames;
    s.BankNames = from.BankNames;
    s.FramesPerSecond = from.FramesPerSecond;
    s.TimecodeDecimal = from.TimecodeDecimal;
    s.LiveUpdateFadersOption = from.LiveUpdateFadersOption;
    s.FaderExclude = from.FaderExclude;
    s.AutoScope = from.AutoScope;
    s.ConsoleFlags = from.ConsoleFlags;
    s.TickClock = from.TickClock;
    s.ShownTimecode = from.ShownTimecode;
    s.TransportRate = from.TransportRate;

    std::unordered_map<const MIDIEntry*, MIDIEntry*> entries;
    for (const auto& e : from.MIDIList.Entries) {
        s.MIDIList.Entries.push_back(CopyOf(e));
        entries[e.get()] = s.MIDIList.Entries.back().get();
    }
    for (size_t k = 0; k < from.Presets.size(); ++k) {
        tPresets& lib = s.Presets[k];
        lib.Kind = from.Presets[k].Kind;
        lib.Capacity = from.Presets[k].Capacity;
        for (const auto& p : from.Presets[k].Items) lib.Items.push_back(CopyOf(p));
    }

    const tSnapshots& a = from.Snapshots;
    tSnapshots& b = s.Snapshots;
    b.TopCue = a.TopCue;
    b.CurrentCue = a.CurrentCue;
    b.LiveUpdate = a.LiveUpdate;
    b.LiveUpdateRelative = a.LiveUpdateRelative;
    b.FurtherOption1 = a.FurtherOption1;
    b.FurtherOption2 = a.FurtherOption2;
    b.FollowDue = a.FollowDue;
    b.StopAt = a.StopAt;
    b.LocateAfterStop = a.LocateAfterStop;
    b.BaseCopy = CopyOf(a.BaseCopy);
    b.LiveSnapshot = CopyOf(a.LiveSnapshot);
    // Without cues, the copy's base cue is not set here.
    if (!withCues) return to;
    b.Cues.reserve(a.Cues.size());
    for (const auto& c : a.Cues) {
        auto copy = std::make_unique<CueRecord>(*c);
        const auto entry = entries.find(c->Midi);
        // A cue with no entry, or with one not in the show's MIDI list, gets a null link.
        copy->Midi = entry == entries.end() ? nullptr : entry->second;
        b.Cues.push_back(std::move(copy));
    }
    // A negative index leaves the copy without a base cue.
    const int base = CueIndexOf(from, a.BaseCue);
    b.BaseCue = base >= 0 ? b.Cues[static_cast<size_t>(base)].get() : nullptr;
    return to;
}

} // namespace k7
