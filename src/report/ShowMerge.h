// The three-way merge: a base show (the last state the editor and the console
// had in common) and two shows changed from it, "here" (the editor's) and
// "console", come together in one show that holds both sides' changes.
//
// Cues are paired as the comparison pairs them (CueMatch.h), so renumbered and
// moved cues keep their identity. Every part of a show is merged field by field:
// a change made on one side only is taken, the same change made on both sides
// is taken once, and different changes to the same field are conflicts, each
// resolved for one side (here unless told otherwise). Cues inserted, deleted and
// moved on either side are inserted, deleted and moved in the result; a cue
// deleted on one side and changed on the other is a conflict (here: keep it as
// this side has it, or leave it deleted).
//
// Shows of consoles whose structure differs (channel groups and channels, the
// console's structure bytes, the cue maps) are not merged.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "show/Show.h"
#include "util/UserText.h"

namespace k7 {

inline constexpr const char* MergeStructureRefusal =
    K7_TEXT_NOOP("k7::Reports", "the consoles' structure differs: Sync Session required");

enum class MergeSide {
    Here,    // the editor's show ("ours")
    Console, // the console's show ("theirs")
};

struct MergeConflict {
    std::string Section; // "cue", "channel", "set", "bank", "midi channel", "alias", "preset", "live values", ...
    std::string Subject; // "Cue 12.50", "Input 3", "Set 2", ...
    std::string Field;   // "name", "channel Input 3 name", "deleted", ...
    std::string Base;    // each side's text ("deleted" for a cue a side deleted)
    std::string Here;
    std::string Console;
    int CueBase = -1; // cue indexes in the three shows (cue conflicts), -1 for none
    int CueHere = -1;
    int CueConsole = -1;
    MergeSide Resolution = MergeSide::Here; // the side the merged show took

    // "Cue 12.50 name: here "Storm", console "Storm 2"".
    std::string Text() const;
};

// A change the merged show took from one side (the other side left that field as the base had it).
struct MergeChange {
    MergeSide Side = MergeSide::Here;
    std::string Section;
    std::string Subject;
    std::string Field; // "name", "inserted", "deleted", "moved", ...
    bool Both = false; // the same change made on both sides, taken once
};

struct MergeOptions {
    // The side every conflict takes unless Choices names one for it.
    MergeSide All = MergeSide::Here;
    // Per conflict, in the order MergeShows lists them; may be shorter than the list.
    std::vector<MergeSide> Choices;
};

struct MergeResult {
    std::string Refusal;          // not merged: why (MergeStructureRefusal); empty otherwise
    std::unique_ptr<Show> Merged; // none when refused
    std::vector<MergeConflict> Conflicts;
    std::vector<MergeChange> Changes;
    bool Clean() const { return Refusal.empty() && Conflicts.empty(); }
};

// The conflicts are found in the same order for the same three shows, so a
// caller lists them from one merge and merges again with the chosen sides.
// Presets (aliases and libraries) are merged only when `presets` is set.
MergeResult MergeShows(const Show& base, const Show& here, const Show& console, const MergeOptions& options = {},
                       bool presets = true);

// Puts the merged show's contents into `show` (the open one), keeping the
// show's hooks, options and clocks: the editor's undo history then sees the
// whole merge as one change.
void TakeMergedShow(Show& show, Show&& merged);

// Whether two shows come from consoles of the same structure.
bool SameConsoleStructure(const Show& a, const Show& b);

// One line per conflict.
std::string ConflictsText(const std::vector<MergeConflict>& conflicts);
const char* MergeSideText(MergeSide side); // "here", "console"

} // namespace k7
