// What differs between two shows (an earlier and a later version): cue by cue,
// with cues matched by number and then by name, and field by field, plus the
// show's tables (layout names, aliases, sets, banks, presets, MIDI channel names).
#pragma once
#include <string>
#include <vector>

#include "show/Show.h"

namespace k7 {

enum class DiffKind {
    Changed,    // a field of something both shows hold
    Inserted,   // only the second show holds it
    Deleted,    // only the first show holds it
    Renumbered, // a cue matched by name whose number changed
};

struct DiffItem {
    std::string Section; // "session", "channel", "alias", "set", "bank", "preset", "midi channel", "cue"
    std::string Subject; // what it is about: "Cue 2.50 Overture", "Set 3", ...
    DiffKind Kind = DiffKind::Changed;
    std::string Field; // the field that differs (Changed); empty otherwise
    std::string Old;   // the first show's text (Changed, Renumbered)
    std::string New;   // the second show's text
    int CueA = -1;     // cue indexes in the two shows (cue items), -1 for none
    int CueB = -1;
};

struct ShowDiff {
    std::vector<DiffItem> Items;
    bool Equal() const { return Items.empty(); }
};

struct CompareOptions {
    // Aliases and preset libraries come from the preset file beside a session;
    // without one on either side they are not compared.
    bool Presets = true;
};

ShowDiff CompareShows(const Show& a, const Show& b, CompareOptions options = {});

// One line per item: "Cue 2 Overture: name: "Overture" -> "Overture B"".
std::string DiffText(const ShowDiff& diff);
const char* DiffKindText(DiffKind kind);

} // namespace k7
