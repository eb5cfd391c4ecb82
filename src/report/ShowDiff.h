// What differs between two shows (an earlier and a later version), in every
// part of both files: the session's name and cue-list position, the console
// layout, bank names, channel sets, MIDI channel names, the cue maps, the cues
// (paired as a person would pair them, see CueMatch.h), the live values, the
// MIDI list, and the preset maps and libraries. Every named field is compared
// as a field; whatever a record holds beyond its named fields is compared as
// bytes. Two shows are equal only when they hold the same everywhere.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "show/Show.h"

namespace k7 {

enum class DiffKind {
    Changed,    // a field of something both shows hold
    Inserted,   // only the second show holds it
    Deleted,    // only the first show holds it
    Renumbered, // a cue whose number changed (Old, New: the numbers)
    Moved,      // a cue moved against the cues around it (New: the number of the cue it now follows, or empty)
    Bytes,      // bytes beyond a record's named fields (Offsets; Old, New: the bytes in hex)
};

struct DiffItem {
    std::string Section; // "session", "console", "channel", "alias", "set", "bank", "preset", "preset map",
                         // "midi channel", "cue map", "cue", "live values", "midi entry"
    std::string Subject; // what it is about: "Cue 2.50 Overture", "Set 3", ...
    DiffKind Kind = DiffKind::Changed;
    std::string Field; // the field that differs (Changed), or the record (Bytes); empty otherwise
    std::string Old;   // the first show's text (Changed, Renumbered, Bytes)
    std::string New;   // the second show's text
    int CueA = -1;     // cue indexes in the two shows (cue items), -1 for none
    int CueB = -1;
    std::string Offsets{}; // Bytes: which bytes of the record differ, "12-13, 20"
    ParameterKey Key = 0;  // a value's parameter (cue and live values), 0 otherwise
};

struct ShowDiff {
    std::vector<DiffItem> Items;
    bool Equal() const { return Items.empty(); }
};

struct CompareOptions {
    // Aliases and preset libraries come from the preset file beside a session;
    // without one on either side they are not compared.
    bool Presets = true;
    // Told after each cue of the second show has been compared (done of total);
    // runs on the comparing thread.
    std::function<void(int done, int total)> Progress;
};

ShowDiff CompareShows(const Show& a, const Show& b, CompareOptions options = {});

// One line per item: "Cue 2 Overture: name: "Overture" -> "Overture B"",
// "Input 3: console layout record differs in bytes 12-13", "Cue 24.00 Flower mkt:
// renumbered 23.50 -> 24.00", "Cue 24.00 Flower mkt: moved after 12.00".
std::string DiffText(const ShowDiff& diff);
const char* DiffKindText(DiffKind kind);

} // namespace k7
