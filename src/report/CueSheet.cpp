#include "report/CueSheet.h"

#include <algorithm>
#include <set>

#include "report/CueText.h"
#include "report/ParameterNames.h"
#include "util/Text8.h"

namespace k7 {

namespace {

constexpr int MaxControlGroups = 32;

std::string NumberText(int32_t number) { return CueNumberText(number, '.'); }

// The members of control group g in a cue: whole banks first, then whole sets,
// then the remaining channels.
std::string MembersText(const Show& show, const CueRecord& cue, int g)
{
    std::set<ChannelId> members;
    for (const CueChannelRecord& r : cue.Channels)
        if (ChannelType(r.Id()) == 1 && (r.ControlGroups() & (1u << (g - 1)))) members.insert(r.Id());
    if (members.empty()) return {};

    std::vector<std::string> parts;
    const auto takeWhole = [&](const std::vector<ChannelId>& group, const std::string& label) {
        if (group.empty()) return;
        for (ChannelId id : group)
            if (!members.count(id)) return;
        for (ChannelId id : group) members.erase(id);
        parts.push_back(label);
    };
    if (const tGroup* inputs = FindGroup(show.Console, 1)) {
        const size_t count = inputs->Entries.size();
        for (size_t bank = 0; bank * 8 + 8 <= count; ++bank) {
            std::vector<ChannelId> ids;
            for (size_t k = bank * 8; k < bank * 8 + 8; ++k) ids.push_back(inputs->Entries[k].Id());
            std::string name = show.BankNames.Name(static_cast<int>(bank));
            if (name.empty()) name = std::to_string(bank + 1);
            takeWhole(ids, "bank " + Latin1ToUtf8(name));
        }
        for (int s = 0; s < ChannelSetTable::Count; ++s) {
            std::vector<ChannelId> ids;
            for (const ChannelEntry& e : inputs->Entries)
                if (e.Record.Sets() & (1u << s)) ids.push_back(e.Id());
            takeWhole(ids, "set " + Latin1ToUtf8(show.ChannelSets.Name(s + 1)));
        }
    }
    for (ChannelId id : members) {
        const CueChannelRecord* r = FindCueChannelRecord(cue.Channels, ChannelType(id), ChannelNumber(id));
        std::string text = std::to_string(ChannelNumber(id));
        if (r && !r->Name().empty()) text += " " + Latin1ToUtf8(r->Name());
        parts.push_back(text);
    }
    return Join(parts, ", ");
}

ControlGroupRow ControlGroupsOf(const Show& show, const CueRecord& cue)
{
    ControlGroupRow row{NumberText(cue.Timing.Number), Latin1ToUtf8(cue.Name), {}};
    for (int g = 1; g <= MaxControlGroups; ++g) {
        const CueChannelRecord* title = FindCueChannelRecord(cue.Channels, 8, static_cast<uint8_t>(g));
        ControlGroupCell cell{g, title ? Latin1ToUtf8(title->Name()) : std::string(), MembersText(show, cue, g)};
        if (!cell.Title.empty() || !cell.Members.empty()) row.Groups.push_back(std::move(cell));
    }
    return row;
}

// Notes keep their lines; the console writes "\r\n".
std::string NotesText(const std::string& notes)
{
    std::string out;
    for (size_t k = 0; k < notes.size(); ++k) {
        if (notes[k] == '\r') {
            out += '\n';
            if (k + 1 < notes.size() && notes[k + 1] == '\n') ++k;
        } else {
            out += notes[k];
        }
    }
    return Latin1ToUtf8(out);
}

std::string HtmlLines(const std::string& text)
{
    std::string escaped = HtmlEscape(text), out;
    for (char c : escaped) out += c == '\n' ? std::string("<br>") : std::string(1, c);
    return out;
}

const char* PageStyle = R"(<style>
body { font-family: sans-serif; font-size: 9pt; color: #000; }
h1 { font-size: 14pt; margin: 0 0 6pt 0; }
h2 { font-size: 12pt; margin: 12pt 0 4pt 0; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 1px solid #888; padding: 2pt 4pt; text-align: left; vertical-align: top; }
th { background: #e0e0e0; }
td.number { white-space: nowrap; font-weight: bold; }
td.time { white-space: nowrap; }
.relative { font-size: 8pt; color: #555; }
@page { size: auto; margin: 12mm; }
@media print {
  body { font-size: 8pt; }
  thead { display: table-header-group; }
  tr { page-break-inside: avoid; }
  h2 { page-break-before: always; }
}
</style>
)";

} // namespace

CueSheet BuildCueSheet(const Show& show)
{
    CueSheet sheet;
    sheet.SessionName = Latin1ToUtf8(show.SessionName);
    for (const auto& c : show.Snapshots.Cues) {
        CueSheetRow row;
        row.Number = NumberText(c->Timing.Number);
        row.Relative = c->Relative();
        row.Name = Latin1ToUtf8(c->Name);
        row.Notes = NotesText(c->Notes);
        row.Crossfade = CrossfadeText(show, *c);
        row.StepTime = StepText(show, *c);
        row.MachineControl = MachineControlText(show, *c);
        row.Midi = Join(MidiEventTexts(show, *c), "; ");
        row.Relays = RelaysText(*c);
        row.Scope = Join(ScopeSummary(*c), " ");
        sheet.Cues.push_back(std::move(row));
        sheet.ControlGroups.push_back(ControlGroupsOf(show, *c));
    }
    return sheet;
}

std::string HtmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string CueSheetHtml(const CueSheet& sheet)
{
    const std::string title = sheet.SessionName.empty() ? "Cue sheet" : "Cue sheet: " + sheet.SessionName;
    std::string h = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscape(title) +
                    "</title>\n" + PageStyle + "</head>\n<body>\n<h1>" + HtmlEscape(title) + "</h1>\n";
    h += "<table class=\"cues\">\n<thead><tr><th width=\"6%\">Cue</th><th width=\"12%\">Name</th>"
         "<th width=\"17%\">Notes</th><th width=\"8%\">Crossfade</th><th width=\"10%\">Step time</th>"
         "<th width=\"13%\">Machine control</th><th width=\"12%\">MIDI</th><th width=\"7%\">Relays</th>"
         "<th width=\"15%\">Scope</th></tr></thead>\n<tbody>\n";
    for (const CueSheetRow& r : sheet.Cues) {
        h += "<tr><td class=\"number\">" + HtmlEscape(r.Number) +
             (r.Relative ? " <span class=\"relative\">R</span>" : "") + "</td><td>" + HtmlEscape(r.Name) + "</td><td>" +
             HtmlLines(r.Notes) + "</td><td class=\"time\">" + HtmlEscape(r.Crossfade) + "</td><td class=\"time\">" +
             HtmlEscape(r.StepTime) + "</td><td>" + HtmlEscape(r.MachineControl) + "</td><td>" + HtmlEscape(r.Midi) +
             "</td><td>" + HtmlEscape(r.Relays) + "</td><td>" + HtmlEscape(r.Scope) + "</td></tr>\n";
    }
    h += "</tbody>\n</table>\n<h2>Control groups</h2>\n";
    h += "<table class=\"groups\">\n<thead><tr><th width=\"6%\">Cue</th><th width=\"16%\">Name</th>"
         "<th width=\"6%\">Group</th><th width=\"16%\">Title</th><th width=\"56%\">Members</th></tr></thead>\n"
         "<tbody>\n";
    for (const ControlGroupRow& r : sheet.ControlGroups) {
        const size_t span = std::max<size_t>(1, r.Groups.size());
        const std::string head = "<td class=\"number\" rowspan=\"" + std::to_string(span) + "\">" +
                                 HtmlEscape(r.Number) + "</td><td rowspan=\"" + std::to_string(span) + "\">" +
                                 HtmlEscape(r.Name) + "</td>";
        if (r.Groups.empty()) h += "<tr>" + head + "<td></td><td></td><td></td></tr>\n";
        for (size_t k = 0; k < r.Groups.size(); ++k) {
            const ControlGroupCell& g = r.Groups[k];
            h += "<tr>" + (k == 0 ? head : std::string()) + "<td>" + ControlGroupName(g.Group) + "</td><td>" +
                 HtmlEscape(g.Title) + "</td><td>" + HtmlEscape(g.Members) + "</td></tr>\n";
        }
    }
    h += "</tbody>\n</table>\n</body>\n</html>\n";
    return h;
}

namespace {

// A show text as a CSV field. A text that a spreadsheet would take for a
// formula (a cue named "=SUM(A1)") is kept as text by a leading apostrophe.
std::string CsvText(const std::string& text)
{
    if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos)
        return CsvField("'" + text);
    return CsvField(text);
}

} // namespace

std::string CueSheetCsv(const CueSheet& sheet)
{
    std::string c = "cue,relative,name,notes,crossfade,step time,machine control,midi,relays,scope\n";
    for (const CueSheetRow& r : sheet.Cues) {
        c += CsvField(r.Number) + "," + (r.Relative ? "yes" : "no") + "," + CsvText(r.Name) + "," + CsvText(r.Notes) +
             "," + CsvField(r.Crossfade) + "," + CsvField(r.StepTime) + "," + CsvField(r.MachineControl) + "," +
             CsvField(r.Midi) + "," + CsvField(r.Relays) + "," + CsvField(r.Scope) + "\n";
    }
    c += "\ncue,name,control group,title,members\n";
    for (const ControlGroupRow& r : sheet.ControlGroups)
        for (const ControlGroupCell& g : r.Groups)
            c += CsvField(r.Number) + "," + CsvText(r.Name) + "," + std::to_string(g.Group) + "," + CsvText(g.Title) +
                 "," + CsvText(g.Members) + "\n";
    return c;
}

} // namespace k7
