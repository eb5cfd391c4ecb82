/*
 * Keeps an undo history by comparing the show with copies taken after each step, rather than by
 * recording commands. Take diffs the cue list against those copies, using SeenCue to skip cue
 * objects that are unchanged. It also copies the MIDI list, groups, presets, channel sets or MIDI
 * channel names when they differ from the last step. Record names each step, merges runs of rename
 * or notes edits to one cue, and trims old steps by count and memory. Apply puts a step's before
 * or after state back, refreshes the views and sends mirrored consoles the difference. Commit must
 * follow each edit.
 */
#include "edit/History.h"

#include <algorithm>
#include <array>
#include <bit>
#include <deque>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "edit/CueEdits.h"
#include "edit/HistoryCopies.h"
#include "edit/HistoryStepNames.h"
#include "edit/MirrorDiff.h"
#include "show/Show.h"
#include "util/UserText.h"

namespace k7 {
namespace {

using namespace history;

// ------------------------------------------------------------------ steps

enum class StepKind {
    // Steps of this kind never merge.
    Other,
    Name,  // only the name of one cue (and its MIDI entry's name)
    Notes, // only the notes of one cue
};

// Both copies are set for an edit. Only After is set for a new cue, and only Before for a deleted
// one.
struct CueChange {
    CueId Id = 0;
    CueCopyPtr Before; // none: the cue did not exist
    CueCopyPtr After;  // none: the cue was deleted
};

struct Step {
    std::string Name;
    StepKind Kind = StepKind::Other;
    CueId Cue = 0;
    // When this is false, the two order vectors stay empty.
    bool OrderChanged = false;
    std::vector<CueId> OrderBefore, OrderAfter; // only when the order changed
    std::vector<CueChange> Cues;
    // Only the parts that changed are set, in both Before and After.
    Parts Before, After;
    // The cached StepSize, which is added to and subtracted from Impl::Bytes.
    size_t Bytes = 0;

    // A step is empty when no order change, no cue change and no other part is recorded.
    bool Empty() const { return !OrderChanged && Cues.empty() && !After.Any(); }
};

size_t StepSize(const Step& s)
{
    // An estimate. Each cue copy is sized by OwnSize against the other copy of the same change.
    size_t n = sizeof(Step) + (s.OrderBefore.size() + s.OrderAfter.size()) * sizeof(CueId);
    for (const CueChange& c : s.Cues) {
        n += sizeof(CueChange);
        if (c.Before) n += OwnSize(*c.Before, c.After.get());
        if (c.After) n += OwnSize(*c.After, c.Before.get());
    }
    return n + PartsSize(s.Before) + PartsSize(s.After);
}

// What the history saw of one of the show's cue objects when it last took or
// put back its copy. While all of it still holds, the cue is as its copy and is
// not compared: its fields are told by the cue's stamp, its channel list by
// the list's, its values by their storage (shared with the copy, so that the
// storage cannot be freed and used again while the copy is kept).
struct SeenCue {
    const CueRecord* Object = nullptr;
    uint64_t Stamp = 0;
    uint64_t ChannelsStamp = 0;
    const uint8_t* Values = nullptr;
    size_t ValueCount = 0;
    const MIDIEntry* Midi = nullptr;

    static SeenCue Of(const CueRecord& cue)
    {
        // Records the object address, both stamps, the value storage pointer and size, and the
        // MIDI entry.
        return {&cue, cue.Stamp.Value(), cue.Channels.Stamp(), cue.Values.data(), cue.Values.size(), cue.Midi};
    }
    bool Holds(const CueRecord& cue) const
    {
        // The cue counts as unchanged only if all six recorded values still match.
        return Object == &cue && Stamp == cue.Stamp.Value() && ChannelsStamp == cue.Channels.Stamp() &&
               Values == cue.Values.data() && ValueCount == cue.Values.size() && Midi == cue.Midi;
    }
};

// The entries of the MIDI list, as objects in order.
std::vector<const MIDIEntry*> EntryObjects(const tMIDIList& list)
{
    // Only pointer identity is kept. Take compares these sequences to see whether any entry moved.
    std::vector<const MIDIEntry*> objects;
    objects.reserve(list.Entries.size());
    for (const auto& e : list.Entries) objects.push_back(e.get());
    return objects;
}

// How far two sequences agree from the front, and then from the back (not
// overlapping): what lies between is all that differs.
template <class A, class B, class Same>
std::pair<size_t, size_t> CommonEnds(const A& a, const B& b, Same same)
{
    // The back count is capped at what remains after the front, so the two ends never overlap. For
    // example, a = [1,2,3,4] and b = [1,5,4] give front 1 and back 1, so only a[1..2] and b[1]
    // differ.
    const size_t n = a.size(), m = b.size();
    size_t front = 0;
    while (front < n && front < m && same(a[front], b[front])) ++front;
    size_t back = 0;
    while (back < n - front && back < m - front && same(a[n - 1 - back], b[m - 1 - back])) ++back;
    return {front, back};
}

} // namespace

// ================================================================== Impl

struct EditHistory::Impl {
    // The show as it stood after the last step: its cues in order, what was
    // seen of each cue object (beside Order), and their copies.
    std::vector<CueId> Order;
    // Parallel to Order: Seen[k] is what was seen of the cue whose id is Order[k].
    std::vector<SeenCue> Seen;
    // The latest copy of each cue, keyed by id. Steps share these pointers.
    std::unordered_map<CueId, CueCopyPtr> Cues;
    std::vector<const MIDIEntry*> MidiEntries; // the MIDI list's entry objects

    // Copies of the show's other parts as of the last step.
    Parts Current;
    // Not reset by Reset, so ids stay unique across resets. 0 is never given out.
    CueId NextId = 1;

    std::deque<Step> Steps;
    std::string NextName;            // the name of the next step, when the command gave one
    // Position runs from 0 to Steps.size().
    size_t Position = 0;             // steps before it are done, from it on undone
    // Set to nullopt when the saved state can no longer be reached by undo or redo.
    std::optional<size_t> Saved = 0; // the position of the saved state, if still reachable
    bool Dirty = false;              // a change that is no step came since the save
    // True only right after a Name or Notes step. It lets the next step of the same kind and cue
    // merge into it.
    bool MergeOpen = false;
    size_t Bytes = 0;

    // Forgets every step and copies the show afresh. Each cue gets a new id, and the show counts
    // as saved at position 0.
    void Reset(Show& show)
    {
        NextName.clear();
        Order.clear();
        Seen.clear();
        Cues.clear();
        Steps.clear();
        Position = 0;
        Saved = 0;
        Dirty = false;
        MergeOpen = false;
        Bytes = 0;
        const auto entries = EntryNumbers(show);
        Order.reserve(show.Snapshots.Cues.size());
        Seen.reserve(show.Snapshots.Cues.size());
        Cues.reserve(show.Snapshots.Cues.size());
        for (const auto& cue : show.Snapshots.Cues) {
            const CueId id = NextId++;
            Order.push_back(id);
            // Built with no previous copy, so there is nothing to share.
            Cues[id] = MakeCopy(*cue, LinkOf(entries, *cue), nullptr);
            Seen.push_back(SeenCue::Of(*cue));
        }
        MidiEntries = EntryObjects(show.MIDIList);
        Current.Midi = CopyMidi(show.MIDIList);
        Current.Groups = std::make_shared<const std::vector<tGroup>>(show.Console.Groups);
        Current.Presets = CopyPresets(show);
        Current.Sets = std::make_shared<const ChannelSetTable>(show.ChannelSets);
        Current.MidiNames = std::make_shared<const MIDIChannelNameTable>(show.MidiChannelNames);
    }

    // The MIDI link of every cue that has one: the position of its entry (1-based).
    static std::unordered_map<const MIDIEntry*, int> EntryNumbers(const Show& show)
    {
        // Maps each entry object to its 1-based position in the list.
        std::unordered_map<const MIDIEntry*, int> numbers;
        numbers.reserve(show.MIDIList.Entries.size());
        for (size_t i = 0; i < show.MIDIList.Entries.size(); ++i)
            numbers.emplace(show.MIDIList.Entries[i].get(), static_cast<int>(i) + 1);
        return numbers;
    }

    // Returns 0 when the cue has no entry, or when its entry is not in the list.
    static int LinkOf(const std::unordered_map<const MIDIEntry*, int>& entries, const CueRecord& cue)
    {
        const auto entry = cue.Midi ? entries.find(cue.Midi) : entries.end();
        return entry != entries.end() ? entry->second : 0;
    }

    // Cue `id` as the show holds it now, against its copy: a change goes into
    // the step. Values that the show's cue holds in storage of its own but
    // equal to the copy's go back to sharing the copy's.
    void TakeCue(Step& s, CueId id, CueRecord& cue, int link)
    {
        // A cue equal to its copy gives no change. Its lists go back to sharing the copy's
        // storage.
        const auto it = Cues.find(id);
        const CueCopy* previous = it != Cues.end() ? it->second.get() : nullptr;
        if (previous && SameCue(*previous, cue, link)) {
            ShareLists(cue, *previous);
            return;
        }
        // Before is the old copy, or null for an id never copied. The new copy is built against
        // the previous one.
        s.Cues.push_back({id, previous ? it->second : nullptr, MakeCopy(cue, link, previous)});
    }

    // What changed since the last step; the copy is brought up to the show.
    // Only cues that may have changed are compared (see SeenCue): those an
    // edit handed out to be changed, new ones, and every cue when the MIDI
    // list's entries moved (their links are positions in it).
    Step Take(Show& show)
    {
        Step s;
        std::optional<std::unordered_map<const MIDIEntry*, int>> entries;
        // The entry map is built lazily, only when a compared cue has a MIDI link.
        const auto link = [&](const CueRecord& cue) {
            if (!cue.Midi) return 0;
            if (!entries) entries = EntryNumbers(show);
            return LinkOf(*entries, cue);
        };
        std::vector<const MIDIEntry*> entryObjects = EntryObjects(show.MIDIList);
        // Entry objects that were reordered, added or removed change the link numbers of other
        // cues. In that case every cue is compared below.
        const bool linksMoved = entryObjects != MidiEntries;
        if (linksMoved) MidiEntries = std::move(entryObjects);

        // Cue objects the history knows keep their ids; only between the ends
        // the list shares with the last step can cues have come, gone or moved.
        const auto& cues = show.Snapshots.Cues;
        // Matches objects by address against what was seen at the last step.
        const auto [front, back] =
            CommonEnds(cues, Seen, [](const auto& cue, const SeenCue& seen) { return cue.get() == seen.Object; });
        const size_t n = cues.size(), m = Seen.size();
        // Same objects in the same order: Seen is updated in place, and Order and ids stay as they
        // are.
        const bool sameObjects = front == n && n == m;
        std::unordered_map<const CueRecord*, size_t> middle;
        // Old positions of the objects between the common ends, used to find cues that moved.
        for (size_t k = front; k < m - back; ++k) middle.emplace(Seen[k].Object, k);
        std::vector<bool> stayed(m - back - front, false);
        std::vector<CueId> newOrder;
        std::vector<SeenCue> newSeen;
        if (!sameObjects) {
            newOrder.reserve(n);
            newSeen.reserve(n);
        }
        for (size_t i = 0; i < n; ++i) {
            CueRecord& cue = *cues[i];
            // The old position of cue i. Front cues keep their index, and back cues map from the
            // end. For example, with n 5, m 4 and back 1, i 4 maps to 3. Any other cue starts as
            // m, meaning unknown.
            size_t was = i < front ? i : i >= n - back ? m - (n - i) : m;
            if (was == m)
                if (const auto found = middle.find(&cue); found != middle.end()) {
                    was = found->second;
                    // A middle object found again keeps its id and is marked as still present.
                    stayed[was - front] = true;
                }
            // An object never seen before gets a fresh id.
            const CueId id = was < m ? Order[was] : NextId++;
            SeenCue seen = was < m ? Seen[was] : SeenCue{};
            // A cue is compared when it is new, when MIDI entries moved, or when its seen record
            // no longer holds.
            if (was == m || linksMoved || !seen.Holds(cue)) {
                TakeCue(s, id, cue, link(cue));
                seen = SeenCue::Of(cue);
            }
            if (sameObjects) {
                Seen[i] = seen;
            } else {
                newOrder.push_back(id);
                newSeen.push_back(seen);
            }
        }
        if (!sameObjects) {
            for (size_t k = front; k < m - back; ++k)
                if (!stayed[k - front]) s.Cues.push_back({Order[k], Cues[Order[k]], nullptr});
            // A deletion alone also changes the id sequence, so it sets OrderChanged.
            if (newOrder != Order) {
                s.OrderChanged = true;
                s.OrderBefore = Order;
                s.OrderAfter = newOrder;
            }
            Order = std::move(newOrder);
            Seen = std::move(newSeen);
        }
        // Brings the copy map up to the state after the step.
        for (const CueChange& c : s.Cues) {
            if (c.After)
                Cues[c.Id] = c.After;
            else
                Cues.erase(c.Id);
        }

        // Each part is copied only when it differs. Before keeps the old shared copy, and After
        // and Current share the new one.
        if (!SameMidi(*Current.Midi, show.MIDIList)) {
            s.Before.Midi = Current.Midi;
            Current.Midi = s.After.Midi = CopyMidi(show.MIDIList);
        }
        if (!SameGroups(*Current.Groups, show.Console.Groups)) {
            s.Before.Groups = Current.Groups;
            Current.Groups = s.After.Groups = std::make_shared<const std::vector<tGroup>>(show.Console.Groups);
        }
        if (!SamePresets(*Current.Presets, show)) {
            s.Before.Presets = Current.Presets;
            Current.Presets = s.After.Presets = CopyPresets(show);
        }
        // Channel sets and MIDI channel names are compared by their raw bytes.
        if (Current.Sets->Bytes != show.ChannelSets.Bytes) {
            s.Before.Sets = Current.Sets;
            Current.Sets = s.After.Sets = std::make_shared<const ChannelSetTable>(show.ChannelSets);
        }
        if (Current.MidiNames->Bytes != show.MidiChannelNames.Bytes) {
            s.Before.MidiNames = Current.MidiNames;
            Current.MidiNames = s.After.MidiNames = std::make_shared<const MIDIChannelNameTable>(show.MidiChannelNames);
        }
        return s;
    }

    // Removes every undone step. A saved position among them becomes unreachable.
    void DropRedo()
    {
        while (Steps.size() > Position) {
            Bytes -= Steps.back().Bytes;
            Steps.pop_back();
        }
        if (Saved && *Saved > Position) Saved.reset();
    }

    // Each dropped step shifts Position and Saved down by one. A save at position 0 becomes
    // unreachable.
    void DropOldest(size_t count)
    {
        for (size_t k = 0; k < count && !Steps.empty(); ++k) {
            Bytes -= Steps.front().Bytes;
            Steps.pop_front();
            --Position;
            if (Saved) Saved = *Saved == 0 ? std::nullopt : std::optional<size_t>(*Saved - 1);
        }
    }

    void Trim()
    {
        // Drops oldest steps while there are more than MaxSteps, or while the budget is exceeded
        // with more than MinSteps. It stops at Position 0, so steps still to redo are never
        // dropped here.
        while (Position > 0 && (Steps.size() > MaxSteps || (Bytes > MemoryBudget && Steps.size() > MinSteps)))
            DropOldest(1);
    }

    static bool Mergeable(const Step& top, const Step& next)
    {
        // Both steps must be the same non-Other kind on the same cue, and neither may reorder the
        // list.
        return top.Kind != StepKind::Other && top.Kind == next.Kind && top.Cue == next.Cue && !top.OrderChanged &&
               !next.OrderChanged;
    }

    // A merged step whose cues ended as they were before it.
    static bool ChangesNothing(const Step& s)
    {
        // True when every cue change has equal before and after copies, and no other part changed.
        return !s.OrderChanged && !s.After.Any() && std::all_of(s.Cues.begin(), s.Cues.end(), [](const CueChange& c) {
            return c.Before && c.After && SameCopies(*c.Before, *c.After);
        });
    }

    // The top step keeps its Before states and takes next's After for each cue. A cue new to the
    // top step is appended. A part keeps top's Before if it had one, and otherwise takes next's.
    static void Merge(Step& top, const Step& next)
    {
        for (const CueChange& c : next.Cues) {
            auto it = std::find_if(top.Cues.begin(), top.Cues.end(), [&](const CueChange& t) { return t.Id == c.Id; });
            if (it != top.Cues.end())
                it->After = c.After;
            else
                top.Cues.push_back(c);
        }
        auto part = [](auto& topBefore, auto& topAfter, const auto& before, const auto& after) {
            if (!after) return;
            if (!topBefore) topBefore = before;
            topAfter = after;
        };
        part(top.Before.Midi, top.After.Midi, next.Before.Midi, next.After.Midi);
        part(top.Before.Groups, top.After.Groups, next.Before.Groups, next.After.Groups);
        part(top.Before.Presets, top.After.Presets, next.Before.Presets, next.After.Presets);
        part(top.Before.Sets, top.After.Sets, next.Before.Sets, next.After.Sets);
        part(top.Before.MidiNames, top.After.MidiNames, next.Before.MidiNames, next.After.MidiNames);
    }

    static std::string CueLabel(const CueCopyPtr& copy)
    {
        // The text has a leading space, so that "Insert%1" reads as "Insert Cue 2.50". It is empty
        // when there is no copy.
        return copy ? FillArguments(UserText("k7::Edits", " Cue %1"), {CueNumberText(copy->Small.Timing.Number)})
                    : std::string();
    }

    CueCopyPtr CurrentCopy(CueId id) const
    {
        const auto it = Cues.find(id);
        return it == Cues.end() ? nullptr : it->second;
    }

    // The one cue that left its place when the order changed, or none.
    CueId MovedCue(const std::vector<CueId>& before, const std::vector<CueId>& after) const
    {
        // Finds the first place the orders differ, then tries the id on each side there. Removing
        // the moved cue from both orders leaves them equal. For example, [A,B,C,D] to [B,C,A,D]
        // gives A. Returns 0 when several cues moved.
        size_t i = 0;
        while (i < before.size() && i < after.size() && before[i] == after[i]) ++i;
        if (i >= before.size() || i >= after.size()) return 0;
        for (CueId candidate : {before[i], after[i]}) {
            std::vector<CueId> x = before, y = after;
            std::erase(x, candidate);
            std::erase(y, candidate);
            if (x == y) return candidate;
        }
        return 0;
    }

    // "5.50" or "5.50-21.50": the cues of `ids` by their numbers, first and last in list order.
    std::string CueRange(std::vector<CueId> ids) const
    {
        // Each cue's place, found in one pass over the order.
        std::unordered_map<CueId, std::ptrdiff_t> places;
        // Ids not in Order keep place -1, so they sort first.
        for (CueId id : ids) places.emplace(id, -1);
        for (size_t i = 0; i < Order.size(); ++i)
            if (const auto it = places.find(Order[i]); it != places.end()) it->second = static_cast<std::ptrdiff_t>(i);
        std::sort(ids.begin(), ids.end(), [&](CueId a, CueId b) { return places.at(a) < places.at(b); });
        const auto number = [&](CueId id) {
            const CueCopyPtr copy = CurrentCopy(id);
            // "?" is used for an id that has no copy.
            return copy ? CueNumberText(copy->Small.Timing.Number) : std::string("?");
        };
        return ids.size() == 1 ? number(ids.front()) : number(ids.front()) + "-" + number(ids.back());
    }

    // Whether a cue's change only follows an edit of another cue: its scope
    // flags brought up to date, or its MIDI entry moved up or down the list.
    static bool Incidental(const CueChange& c)
    {
        // Not incidental: added or removed cues, changed values or channel lists, or a link gained
        // or lost. A link number that changed while staying nonzero still counts as incidental.
        if (!c.Before || !c.After || c.Before->Values != c.After->Values || c.Before->Channels != c.After->Channels ||
            (c.Before->MidiLink == 0) != (c.After->MidiLink == 0))
            return false;
        const CueFields& x = c.Before->Small;
        CueFields y = c.After->Small;
        y.Flags = x.Flags;
        y.Scope = x.Scope;
        y.InputScope = x.InputScope;
        return x == y;
    }

    // Names the step after what changed and tells whether it may merge.
    void Describe(Step& s) const
    {
        if (s.OrderChanged) {
            size_t added = 0, removed = 0;
            CueCopyPtr one;
            for (const CueChange& c : s.Cues) {
                // `one` is the first added cue, or failing that the first removed one.
                if (!c.Before) ++added, one = c.After;
                if (!c.After) ++removed, one = one ? one : c.Before;
            }
            if (added == 1 && removed == 0)
                s.Name = FillArguments(UserText("k7::Edits", "Insert%1"), {CueLabel(one)});
            else if (removed == 1 && added == 0)
                s.Name = FillArguments(UserText("k7::Edits", "Delete%1"), {CueLabel(one)});
            else if (added == 0 && removed == 0) {
                // Named by the number the cue had where it was taken from.
                const CueId moved = MovedCue(s.OrderBefore, s.OrderAfter);
                CueCopyPtr copy = CurrentCopy(moved);
                // The step's Before copy gives the number the cue had before the move.
                for (const CueChange& c : s.Cues)
                    if (c.Id == moved && c.Before) copy = c.Before;
                s.Name = moved ? FillArguments(UserText("k7::Edits", "Move%1"), {CueLabel(copy)})
                               : UserText("k7::Edits", "Move Cues");
            } else
                s.Name = UserText("k7::Edits", "Cue List");
            return;
        }
        // Windows that change the show's other parts.
        if (s.After.Groups) {
            s.Name = ChannelsStepName(*s.Before.Groups, *s.After.Groups, *Current.Sets);
            return;
        }
        if (s.After.Presets) {
            // Only the first item of each preset copy is compared for the name.
            s.Name = AliasStepName(s.Before.Presets->Items[0], s.After.Presets->Items[0], *Current.Groups);
            return;
        }
        if (s.After.Sets) {
            s.Name = SetsStepName(*s.Before.Sets, *s.After.Sets);
            return;
        }
        if (s.After.MidiNames) {
            s.Name = MidiNamesStepName(*s.Before.MidiNames, *s.After.MidiNames);
            return;
        }
        if (s.Cues.empty()) {
            // With no order, cue or other-part change, only the MIDI list can have changed.
            s.Name = MidiListStepName(*s.Before.Midi, *s.After.Midi);
            return;
        }
        // Control groups: the groups changed and the cues they changed in.
        uint32_t groups = 0;
        std::vector<CueId> grouped;
        for (const CueChange& c : s.Cues) {
            if (!c.Before || !c.After || c.Before->Channels == c.After->Channels) continue;
            const uint32_t changed = ChangedGroups(*c.Before->Channels, *c.After->Channels);
            if (changed) grouped.push_back(c.Id);
            groups |= changed;
        }
        if (groups) {
            s.Name = FillArguments(UserText("k7::Edits", "%1 on %2"), {GroupsText(groups), CueRange(grouped)});
            return;
        }
        // One cue, or cues whose numbers alone changed.
        const bool onlyNumbers = std::all_of(s.Cues.begin(), s.Cues.end(), [](const CueChange& c) {
            if (!c.Before || !c.After || c.Before->Values != c.After->Values || c.Before->Channels != c.After->Channels)
                return false;
            const CueFields& x = c.Before->Small;
            CueFields y = c.After->Small;
            y.Timing.Number = x.Timing.Number;
            return x == y;
        });
        if (onlyNumbers) {
            s.Name = s.Cues.size() == 1 ? "Number of" + CueLabel(s.Cues.front().After)
                                        : UserText("k7::Edits", "Renumber Cues");
            return;
        }
        // An edit of one cue that changed others only incidentally is named after that cue.
        std::vector<const CueChange*> main;
        for (const CueChange& c : s.Cues)
            if (!Incidental(c)) main.push_back(&c);
        // When every change is incidental, the step is named after the first one.
        if (main.empty()) main.push_back(&s.Cues.front());
        const CueChange& first = *main.front();
        // An added or deleted cue without an order change gets the generic name.
        if (!first.Before || !first.After) {
            s.Name = UserText("k7::Edits", "Cue List");
            return;
        }
        if (main.size() > 1) {
            std::vector<CueId> ids;
            bool channels = false;
            for (const CueChange* c : main) {
                ids.push_back(c->Id);
                channels = channels || (c->Before && c->After && c->Before->Channels != c->After->Channels);
            }
            // Channels wins if any main cue's channel list changed, then MIDI if the MIDI list
            // changed.
            s.Name = FillArguments(channels       ? UserText("k7::Edits", "Channels on %1")
                                   : s.After.Midi ? UserText("k7::Edits", "MIDI on %1")
                                                  : UserText("k7::Edits", "Cues %1"),
                                   {CueRange(ids)});
            return;
        }
        const bool single = s.Cues.size() == 1;
        const CueFields& a = first.Before->Small;
        const CueFields& b = first.After->Small;
        const std::string label = CueLabel(first.After);
        const bool listsSame = first.Before->Values == first.After->Values &&
                               first.Before->Channels == first.After->Channels &&
                               first.Before->MidiLink == first.After->MidiLink;
        // y is the after fields with the before name. Equality with the before fields means only
        // the name changed. y is then reused with the before notes.
        CueFields y = b;
        y.Name = a.Name;
        const bool onlyName = listsSame && a == y && a.Name != b.Name;
        y.Name = b.Name;
        y.Notes = a.Notes;
        const bool onlyNotes = listsSame && a == y && a.Notes != b.Notes;
        // Only these two branches set Kind and Cue, which makes the step mergeable. Notes also
        // require that no other part changed.
        if (onlyName && single) {
            s.Name = FillArguments(UserText("k7::Edits", "Rename%1"), {label});
            s.Kind = StepKind::Name;
            s.Cue = first.Id;
        } else if (onlyNotes && single && !s.After.Any()) {
            s.Name = FillArguments(UserText("k7::Edits", "Notes of%1"), {label});
            s.Kind = StepKind::Notes;
            s.Cue = first.Id;
        } else if (s.After.Midi || first.Before->MidiLink != first.After->MidiLink) {
            s.Name = FillArguments(UserText("k7::Edits", "MIDI of%1"), {label});
        } else if (first.Before->Channels != first.After->Channels) {
            s.Name = FillArguments(UserText("k7::Edits", "Channels of%1"), {label});
        } else if (a.Header.Kind != b.Header.Kind) {
            s.Name = FillArguments(UserText("k7::Edits", "Relative%1"), {label});
        } else if (a.Timing.TextColour != b.Timing.TextColour || a.Timing.BackColour != b.Timing.BackColour) {
            s.Name = FillArguments(UserText("k7::Edits", "Colour of%1"), {label});
        } else if (a.Crossfade != b.Crossfade) {
            s.Name = FillArguments(UserText("k7::Edits", "Crossfade of%1"), {label});
        } else if (a.Timing.StepDuration != b.Timing.StepDuration || a.Timing.UseStepTime != b.Timing.UseStepTime) {
            s.Name = FillArguments(UserText("k7::Edits", "Step Time of%1"), {label});
        } else if (a.Timing.MachineControl != b.Timing.MachineControl || a.Timing.PlayFrom != b.Timing.PlayFrom ||
                   a.Timing.PlayTo != b.Timing.PlayTo || a.Timing.LocateTo != b.Timing.LocateTo) {
            s.Name = FillArguments(UserText("k7::Edits", "Machine Control of%1"), {label});
        } else if (a.RelayOn != b.RelayOn || a.RelayPulse != b.RelayPulse) {
            // The bits of relays that changed. For example, a single changed bit 0x4 gives
            // countr_zero 2, so the name is "Relay 3".
            const uint32_t relays = (a.RelayOn ^ b.RelayOn) | (a.RelayPulse ^ b.RelayPulse);
            s.Name = std::popcount(relays) == 1 ? FillArguments(UserText("k7::Edits", "Relay %1 of%2"),
                                                                {std::to_string(std::countr_zero(relays) + 1), label})
                                                : FillArguments(UserText("k7::Edits", "Relays of%1"), {label});
        } else if (a.Flags != b.Flags || a.Scope != b.Scope || a.InputScope != b.InputScope) {
            s.Name = FillArguments(UserText("k7::Edits", "Scope of%1"), {label});
        } else if (a.Timing.RowHeight != b.Timing.RowHeight) {
            s.Name = FillArguments(UserText("k7::Edits", "Row Height of%1"), {label});
        } else if (*first.Before->Values != *first.After->Values) {
            s.Name = FillArguments(UserText("k7::Edits", "Values of%1"), {label});
        } else {
            s.Name = FillArguments(UserText("k7::Edits", "Edit of%1"), {label});
        }
    }

    // The MIDI list changed, no cue did: the entries of cues edited in the MIDI windows.
    std::string MidiListStepName(const std::vector<MIDIEntry>& before, const std::vector<MIDIEntry>& after) const
    {
        // When the entry count changed, no entry can be matched to a cue.
        if (before.size() != after.size()) return UserText("k7::Edits", "MIDI");
        std::vector<CueId> cues;
        for (size_t i = 0; i < after.size(); ++i) {
            if (SameEntry(before[i], after[i])) continue;
            for (CueId id : Order)
                if (CurrentCopy(id)->MidiLink == static_cast<int>(i) + 1) cues.push_back(id);
        }
        if (cues.empty()) return UserText("k7::Edits", "MIDI");
        return cues.size() == 1 ? FillArguments(UserText("k7::Edits", "MIDI of%1"), {CueLabel(CurrentCopy(cues[0]))})
                                : FillArguments(UserText("k7::Edits", "MIDI on %1"), {CueRange(cues)});
    }

    void Record(Step&& s)
    {
        // Redo steps are dropped first, so the new step always goes at the end.
        DropRedo();
        Describe(s);
        if (!NextName.empty()) {
            s.Name = std::move(NextName);
            // An explicit name overrides Describe and keeps the step from merging.
            s.Kind = StepKind::Other; // a named command is a step of its own
        }
        NextName.clear();
        // No merge into the step the save was taken after. Position would stay at Saved, so
        // Modified would report false for a changed show.
        if (MergeOpen && Position > 0 && Position == Steps.size() && Saved != Position && Mergeable(Steps.back(), s)) {
            Bytes -= Steps.back().Bytes;
            Merge(Steps.back(), s);
            if (ChangesNothing(Steps.back())) {
                // Typing that ended where it began (a name put back by Escape) is no step.
                Steps.pop_back();
                --Position;
                MergeOpen = false;
                return;
            }
            Steps.back().Bytes = StepSize(Steps.back());
            Bytes += Steps.back().Bytes;
        } else {
            s.Bytes = StepSize(s);
            Bytes += s.Bytes;
            Steps.push_back(std::move(s));
            ++Position;
        }
        // Only a Name or Notes step leaves merging open for the next step.
        MergeOpen = Steps.back().Kind != StepKind::Other;
        Trim();
    }

    static bool Touches(const Step& step, const Step& received)
    {
        // A received MIDI list change touches every step.
        if (received.After.Midi) return true;
        // Two order changes always touch.
        if (received.OrderChanged && step.OrderChanged) return true;
        if ((received.After.Groups && step.After.Groups) || (received.After.Presets && step.After.Presets) ||
            (received.After.Sets && step.After.Sets) || (received.After.MidiNames && step.After.MidiNames))
            return true;
        // Any cue id the two steps share also touches.
        for (const CueChange& r : received.Cues)
            for (const CueChange& c : step.Cues)
                if (r.Id == c.Id) return true;
        return false;
    }

    // -------------------------------------------------------- putting back

    void Apply(EditContext& ctx, const Step& s, bool toBefore)
    {
        Show& show = ctx.TheShow;
        const Parts& target = toBefore ? s.Before : s.After;
        const Parts& from = toBefore ? s.After : s.Before;
        // Copied, because Order is replaced below.
        const std::vector<CueId> oldOrder = Order;
        const std::vector<CueId>& newOrder = s.OrderChanged ? (toBefore ? s.OrderBefore : s.OrderAfter) : Order;

        // The other parts are written first. The MIDI list is rebuilt as new objects before cues
        // relink to them.
        if (target.Groups) show.Console.Groups = *target.Groups;
        if (target.Sets) show.ChannelSets = *target.Sets;
        if (target.MidiNames) show.MidiChannelNames = *target.MidiNames;
        if (target.Presets) PutBackPresets(show, *target.Presets);
        if (target.Midi) {
            show.MIDIList.Entries.clear();
            for (const MIDIEntry& e : *target.Midi) show.MIDIList.Entries.push_back(std::make_unique<MIDIEntry>(e));
        }

        // The cue list: cues that stay keep their objects (windows may point at
        // them). Only between the ends the two orders share do cues come, go or
        // move; the rest of the list stays in place.
        tSnapshots& list = show.Snapshots;
        const int current = list.CurrentCue;
        // The current cue is remembered by id, so it can be found again after reordering. It is 0
        // for the live snapshot (-1) or an out-of-range index.
        const CueId currentId = current >= 0 && current < static_cast<int>(oldOrder.size()) ? oldOrder[current] : 0;
        list.BaseCue = nullptr;
        if (s.OrderChanged) {
            const auto [front, back] = CommonEnds(oldOrder, newOrder, std::equal_to<>());
            // The old end is also capped at the cue list's size.
            const size_t oldEnd = std::min(list.Cues.size(), oldOrder.size() - back), newEnd = newOrder.size() - back;
            std::unordered_map<CueId, std::pair<std::unique_ptr<CueRecord>, SeenCue>> objects;
            // Middle cue objects are taken out by id, together with what was seen of them.
            for (size_t i = front; i < oldEnd; ++i) objects[oldOrder[i]] = {std::move(list.Cues[i]), Seen[i]};
            std::vector<std::unique_ptr<CueRecord>> cues;
            std::vector<SeenCue> seen;
            for (size_t i = front; i < newEnd; ++i) {
                auto it = objects.find(newOrder[i]);
                if (it != objects.end()) {
                    cues.push_back(std::move(it->second.first));
                    seen.push_back(it->second.second);
                } else {
                    // A cue that returns gets a blank object, which is filled from the step's copy
                    // below.
                    cues.push_back(std::make_unique<CueRecord>());
                    seen.push_back(SeenCue::Of(*cues.back()));
                    seen.back().Stamp = 0; // compared at the next step unless put back below
                }
            }
            const auto at = static_cast<std::ptrdiff_t>(front);
            // Only the middle of the cue list and of Seen is replaced. The ends stay where they
            // are.
            list.Cues.erase(list.Cues.begin() + at, list.Cues.begin() + static_cast<std::ptrdiff_t>(oldEnd));
            list.Cues.insert(list.Cues.begin() + at, std::make_move_iterator(cues.begin()),
                             std::make_move_iterator(cues.end()));
            Seen.erase(Seen.begin() + at, Seen.begin() + static_cast<std::ptrdiff_t>(oldEnd));
            Seen.insert(Seen.begin() + at, seen.begin(), seen.end());
            Order = newOrder;
        }

        // The cues of the step take their copies, and the history's copy follows.
        std::unordered_map<CueId, size_t> positions;
        const auto position = [&](CueId id) {
            constexpr size_t Few = 16;
            // Up to 16 cues use a linear search. More cues build an id-to-position map once. An id
            // that is not found gives Order.size().
            if (s.Cues.size() <= Few)
                return static_cast<size_t>(std::find(Order.begin(), Order.end(), id) - Order.begin());
            if (positions.empty())
                for (size_t i = 0; i < Order.size(); ++i) positions.emplace(Order[i], i);
            const auto found = positions.find(id);
            return found != positions.end() ? found->second : Order.size();
        };
        for (const CueChange& c : s.Cues) {
            const CueCopyPtr& copy = toBefore ? c.Before : c.After;
            // The cue does not exist on this side of the step, so its copy is dropped.
            if (!copy) {
                Cues.erase(c.Id);
                continue;
            }
            Cues[c.Id] = copy;
            const size_t i = position(c.Id);
            if (i >= list.Cues.size()) continue;
            CueRecord& cue = *list.Cues[i];
            PutBack(cue, *copy);
            cue.Midi = copy->MidiLink > 0 ? GetEntry(show, copy->MidiLink - 1) : nullptr;
            // Updated so that the next Take does not record the put-back as a change.
            Seen[i] = SeenCue::Of(cue);
        }
        // A MIDI list put back is new entry objects: every link follows.
        if (target.Midi) {
            // Every cue relinks, including those outside the step, because the entry objects are
            // new.
            for (size_t i = 0; i < list.Cues.size() && i < Order.size(); ++i) {
                CueRecord& cue = *list.Cues[i];
                const int link = Cues[Order[i]]->MidiLink;
                cue.Midi = link > 0 ? GetEntry(show, link - 1) : nullptr;
                Seen[i].Midi = cue.Midi;
            }
            MidiEntries = EntryObjects(show.MIDIList);
        }
        if (target.Midi) Current.Midi = target.Midi;
        if (target.Groups) Current.Groups = target.Groups;
        if (target.Presets) Current.Presets = target.Presets;
        if (target.Sets) Current.Sets = target.Sets;
        if (target.MidiNames) Current.MidiNames = target.MidiNames;

        const int count = list.Count();
        const auto found = std::find(Order.begin(), Order.end(), currentId);
        // If the current cue's id is gone, the old index is clamped to the last cue. It can become
        // -1 on an empty list.
        list.CurrentCue = found != Order.end() ? static_cast<int>(found - Order.begin()) : std::min(current, count - 1);
        if (list.TopCue >= count) list.TopCue = std::max(0, count - 1);
        RefreshBaseCopy(show);

        ctx.Views.ShowRestored();
        if (!ctx.Link.Mirroring()) return;

        // What mirrored consoles need to reach the same state.
        history::StateChange change{from, target, oldOrder, newOrder, s.OrderChanged, {}};
        for (const CueChange& c : s.Cues)
            change.Cues.push_back({c.Id, toBefore ? std::pair{c.After, c.Before} : std::pair{c.Before, c.After}});
        history::SendDifference(ctx, change);
    }
};

// ============================================================ EditHistory

EditHistory::EditHistory() : impl_(std::make_unique<Impl>()) {}
EditHistory::~EditHistory() = default;

// The history starts at a saved state only when `saved` is true. Otherwise it is dirty from the
// start.
void EditHistory::Reset(Show& show, bool saved)
{
    impl_->Reset(show);
    impl_->Dirty = !saved;
}

// Returns true when a step was recorded.
bool EditHistory::Commit(Show& show)
{
    Step s = impl_->Take(show);
    if (s.Empty()) {
        impl_->NextName.clear(); // a named command that changed nothing leaves no name behind
        return false;
    }
    impl_->Record(std::move(s));
    return true;
}

// Takes a change into the copies without recording a step, so it cannot be undone.
void EditHistory::Absorb(Show& show)
{
    impl_->MergeOpen = false;
    if (impl_->Take(show).Empty()) return;
    // Redoing would overwrite the change.
    impl_->Dirty = true;
    impl_->DropRedo();
}

// A console's change is absorbed like Absorb. Then the newest done step that touches it, and every
// step before it, is dropped, so undo never reaches back across that change.
void EditHistory::ConsoleEdited(Show& show)
{
    Impl& h = *impl_;
    const Step received = h.Take(show);
    if (received.Empty()) return;
    h.Dirty = true;
    h.MergeOpen = false;
    h.DropRedo();
    for (size_t j = h.Position; j-- > 0;)
        if (Impl::Touches(h.Steps[j], received)) {
            h.DropOldest(j + 1);
            break;
        }
}

void EditHistory::BreakMerge() { impl_->MergeOpen = false; }

// A named step never merges, so the current merge is closed.
void EditHistory::NameNextStep(std::string name)
{
    impl_->NextName = std::move(name);
    impl_->MergeOpen = false;
}

bool EditHistory::CanUndo() const { return impl_->Position > 0; }
bool EditHistory::CanRedo() const { return impl_->Position < impl_->Steps.size(); }

std::string EditHistory::UndoText() const { return CanUndo() ? impl_->Steps[impl_->Position - 1].Name : std::string(); }

std::string EditHistory::RedoText() const { return CanRedo() ? impl_->Steps[impl_->Position].Name : std::string(); }

bool EditHistory::Undo(EditContext& ctx)
{
    // Commits first, so an edit not yet committed becomes the step that is undone.
    Commit(ctx.TheShow);
    Impl& h = *impl_;
    h.MergeOpen = false;
    if (h.Position == 0) return false;
    --h.Position;
    h.Apply(ctx, h.Steps[h.Position], true);
    ctx.Views.SetSessionModified(Modified());
    return true;
}

bool EditHistory::Redo(EditContext& ctx)
{
    // A pending edit committed here drops the redo steps, and Redo then returns false.
    Commit(ctx.TheShow);
    Impl& h = *impl_;
    h.MergeOpen = false;
    if (h.Position >= h.Steps.size()) return false;
    h.Apply(ctx, h.Steps[h.Position], false);
    ++h.Position;
    ctx.Views.SetSessionModified(Modified());
    return true;
}

void EditHistory::MarkSaved()
{
    impl_->Saved = impl_->Position;
    impl_->Dirty = false;
    impl_->MergeOpen = false;
}

// A Saved that is nullopt never equals Position, so the show stays modified.
bool EditHistory::Modified() const { return impl_->Dirty || impl_->Saved != impl_->Position; }

// Snapshots the copies as of the last step. The function rebuilds the cue list of any show from
// them, linking MIDI entries by position in that show's list.
std::function<void(Show&)> EditHistory::CommittedCues() const
{
    std::vector<CueCopyPtr> copies;
    copies.reserve(impl_->Order.size());
    for (CueId id : impl_->Order) copies.push_back(impl_->Cues.at(id));
    return [copies = std::move(copies)](Show& show) {
        show.Snapshots.Cues.clear();
        for (const CueCopyPtr& copy : copies) {
            auto cue = std::make_unique<CueRecord>();
            PutBack(*cue, *copy);
            cue->Midi = copy->MidiLink > 0 ? GetEntry(show, copy->MidiLink - 1) : nullptr;
            show.Snapshots.Cues.push_back(std::move(cue));
        }
    };
}

// Undo count equals Position, redo count the steps after it, and memory use the summed step sizes.
size_t EditHistory::UndoCount() const { return impl_->Position; }
size_t EditHistory::RedoCount() const { return impl_->Steps.size() - impl_->Position; }
size_t EditHistory::MemoryUse() const { return impl_->Bytes; }

} // namespace k7
