// Cue sheets for the stage manager: one row per cue (number, name, notes,
// timing, machine control, MIDI, relays, scope) and a table of the control-group
// assignment per cue. Written as HTML (for printing) or CSV (for spreadsheets).
#pragma once
#include <string>
#include <vector>

#include "show/Show.h"

namespace k7 {

struct CueSheetRow {
    std::string Number;
    bool Relative = false;
    std::string Name;
    std::string Notes; // all lines
    std::string Crossfade;
    std::string StepTime;
    std::string MachineControl;
    std::string Midi; // events joined with "; "
    std::string Relays;
    std::string Scope; // lit scope dots joined with " "
};

// One control group of one cue: its title and who is in it, the channels by
// number and the name they have in the cue; a group assigned by a bank or a
// set names it first ("set Strings: 33 Vln 1, 34 Vln 2").
struct ControlGroupCell {
    int Group = 0; // 1-based
    std::string Title;
    std::string Members;
};

struct ControlGroupRow {
    std::string Number;
    std::string Name;
    std::vector<ControlGroupCell> Groups; // groups with a title or members, by number
};

struct CueSheet {
    std::string SessionName;
    std::vector<CueSheetRow> Cues;
    std::vector<ControlGroupRow> ControlGroups;
};

CueSheet BuildCueSheet(const Show& show);

// A whole HTML page, every show text escaped, with print styles for A4 and Letter.
std::string CueSheetHtml(const CueSheet& sheet);

// What one printed page holds: the sheet's title (on the first page), then a
// run of rows of the cue table, or of the control-group table (the first of
// its pages under the heading "Control groups"). The table's headings repeat
// on every page.
struct CueSheetPart {
    bool Title = false;
    bool ControlGroups = false;
    bool GroupsHeading = false;
    size_t First = 0, End = 0; // cues [First, End)
};
// The HTML of one such page, for printers that do not keep table rows whole.
std::string CueSheetPartHtml(const CueSheet& sheet, const CueSheetPart& part);
// Two tables, each with its heading row, separated by an empty line: the cues,
// then one row per cue and control group.
std::string CueSheetCsv(const CueSheet& sheet);

std::string HtmlEscape(const std::string& text);
// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

} // namespace k7
