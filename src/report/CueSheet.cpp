/*
 * Turns a show into a CueSheet and writes it as a full HTML page, as single printable HTML pages,
 * or as CSV. The sheet holds one text row per cue plus one row of control-group cells per cue.
 * BuildCueSheet fills both row lists in the same cue order, so index k in either names the same
 * cue, and CueSheetPartHtml pages through either with one range. Show texts are converted with
 * Latin1ToUtf8 when the sheet is built; HTML or CSV escaping happens only when writing.
 */
#include "report/CueSheet.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "report/CueText.h"
#include "report/ParameterNames.h"
#include "util/Text8.h"
#include "util/UserText.h"

namespace k7 {

namespace {

// Group g is tested by bit g-1 of a channel's group mask, so 32 groups keep the shift within a
// 32-bit unsigned value.
constexpr int MaxControlGroups = 32;

std::string NumberText(int32_t number) { return CueNumberText(number, '.'); }

// The members of control group g in a cue, each channel by number and the
// name it has in the cue. A group that a bank or a set was assigned to (it
// carries the bank's or set's title and exactly its channels) says so first:
// "set Leads: 1 Eliza, 2 Henry".
std::string MembersText(const Show& show, const CueRecord& cue, int g, const std::string& title)
{
    // Members are the type-1 channels with bit g-1 set; sorting and removing duplicates makes the
    // list comparable with a set's or bank's channels.
    std::vector<ChannelId> members;
    for (const CueChannelRecord& r : cue.Channels)
        if (ChannelType(r.Id()) == 1 && (r.ControlGroups() & (1u << (g - 1)))) members.push_back(r.Id());
    if (members.empty()) return {};
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());

    std::string assignedBy;
    // A set or bank is named only when the group has a title, the console has a type-1 group, and
    // both the title and the exact channel list agree.
    if (const tGroup* inputs = FindGroup(show.Console, 1); inputs && !title.empty()) {
        const auto same = [&](std::vector<ChannelId> ids) {
            std::sort(ids.begin(), ids.end());
            return ids == members;
        };
        // Titles are kept to 15 characters in a cue.
        const auto titled = [&](const std::string& name) {
            // Compares at most NameField - 1 characters of the set or bank name, the length a cue
            // title keeps, so a longer name matches a title holding only its start.
            return !name.empty() && name.substr(0, CueChannelRecord::NameField - 1) == title;
        };
        // Sets are tried before banks, and every loop stops at the first match, so a group that
        // fits both is reported as a set.
        for (int s = 0; s < ChannelSetTable::Count && assignedBy.empty(); ++s) {
            std::vector<ChannelId> ids;
            for (const ChannelEntry& e : inputs->Entries)
                if (e.Record.Sets() & (1u << s)) ids.push_back(e.Id());
            if (titled(show.ChannelSets.Name(s + 1)) && same(ids))
                assignedBy =
                    FillArguments(UserText("k7::Reports", "set %1: "), {Latin1ToUtf8(show.ChannelSets.Name(s + 1))});
        }
        const size_t count = inputs->Entries.size();
        // Bank k is entries 8k to 8k+7 of the console's type-1 group, and the last bank may be
        // shorter: with 20 entries, bank 2 holds entries 16 to 19.
        for (size_t bank = 0; bank * 8 < count && bank < BankNameTable::Count && assignedBy.empty(); ++bank) {
            std::vector<ChannelId> ids;
            for (size_t k = bank * 8; k < bank * 8 + 8 && k < count; ++k) ids.push_back(inputs->Entries[k].Id());
            const std::string name = show.BankNames.Name(static_cast<int>(bank));
            if (titled(name) && same(ids))
                assignedBy = FillArguments(UserText("k7::Reports", "bank %1: "), {Latin1ToUtf8(name)});
        }
    }
    std::vector<std::string> parts;
    for (ChannelId id : members) {
        // The name is looked up in the cue's own records, so a channel shows the name it carries
        // in this cue. With no record or an empty name, only the number is shown.
        const CueChannelRecord* r = FindCueChannelRecord(cue.Channels, ChannelType(id), ChannelNumber(id));
        std::string text = std::to_string(ChannelNumber(id));
        if (r && !r->Name().empty()) text += " " + Latin1ToUtf8(r->Name());
        parts.push_back(text);
    }
    return assignedBy + Join(parts, ", ");
}

ControlGroupRow ControlGroupsOf(const Show& show, const CueRecord& cue)
{
    ControlGroupRow row{NumberText(cue.Timing.Number), Latin1ToUtf8(cue.Name), {}};
    for (int g = 1; g <= MaxControlGroups; ++g) {
        const CueChannelRecord* record = FindCueChannelRecord(cue.Channels, 8, static_cast<uint8_t>(g));
        const std::string title = record ? record->Name() : std::string();
        ControlGroupCell cell{g, Latin1ToUtf8(title), MembersText(show, cue, g, title)};
        // A group with neither a title nor members is left out, so the numbers in Groups may have
        // gaps.
        if (!cell.Title.empty() || !cell.Members.empty()) row.Groups.push_back(std::move(cell));
    }
    return row;
}

std::string HtmlLines(const std::string& text)
{
    // Escaping comes first, so the inserted <br> tags stay markup.
    std::string escaped = HtmlEscape(text), out;
    for (char c : escaped) out += c == '\n' ? std::string("<br>") : std::string(1, c);
    return out;
}

// In print, the header row repeats on each page, rows are not split across pages, and the
// control-group heading starts a new page.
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
    // Each cue adds one row to Cues and one to ControlGroups, keeping the two lists aligned by
    // index.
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
    // Each character is replaced on its own, so a literal "&amp;" in the text becomes "&amp;amp;"
    // and displays as typed.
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
    // Fields without a comma, quote, CR or LF pass unchanged. Otherwise quotes are doubled inside
    // surrounding quotes, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

namespace {

// A table's headings: each with its share of the width.
std::string TableHead(std::initializer_list<std::pair<const char*, std::string>> columns)
{
    std::string h = "<thead><tr>";
    for (const auto& [width, heading] : columns)
        h += std::string("<th width=\"") + width + "\">" + HtmlEscape(heading) + "</th>";
    return h + "</tr></thead>\n<tbody>\n";
}

std::string CueTableHead()
{
    return TableHead({{"6%", UserText("k7::Reports", "Cue")},
                      {"12%", UserText("k7::Reports", "Name")},
                      {"17%", UserText("k7::Reports", "Notes")},
                      {"8%", UserText("k7::Reports", "Crossfade")},
                      {"10%", UserText("k7::Reports", "Step time")},
                      {"13%", UserText("k7::Reports", "Machine control")},
                      {"12%", UserText("k7::Reports", "MIDI")},
                      {"7%", UserText("k7::Reports", "Relays")},
                      {"15%", UserText("k7::Reports", "Scope")}});
}

std::string GroupTableHead()
{
    return TableHead({{"6%", UserText("k7::Reports", "Cue")},
                      {"16%", UserText("k7::Reports", "Name")},
                      {"6%", UserText("k7::Reports", "Group")},
                      {"16%", UserText("k7::Reports", "Title")},
                      {"56%", UserText("k7::Reports", "Members")}});
}

std::string TableStart(const char* cls, const std::string& head)
{
    return std::string("<table class=\"") + cls + "\">\n" + head;
}

const char* TableEnd = "</tbody>\n</table>\n";

std::string GroupsHeading() { return "<h2>" + HtmlEscape(UserText("k7::Reports", "Control groups")) + "</h2>\n"; }

std::string CueRowHtml(const CueSheetRow& r)
{
    return "<tr><td class=\"number\">" + HtmlEscape(r.Number) +
           (r.Relative ? " <span class=\"relative\">R</span>" : "") + "</td><td>" + HtmlEscape(r.Name) + "</td><td>" +
           HtmlLines(r.Notes) + "</td><td class=\"time\">" + HtmlEscape(r.Crossfade) + "</td><td class=\"time\">" +
           HtmlEscape(r.StepTime) + "</td><td>" + HtmlEscape(r.MachineControl) + "</td><td>" + HtmlEscape(r.Midi) +
           "</td><td>" + HtmlEscape(r.Relays) + "</td><td>" + HtmlEscape(r.Scope) + "</td></tr>\n";
}

std::string GroupRowsHtml(const ControlGroupRow& r)
{
    std::string h;
    // The cue number and name cells span all group rows of the cue. At least one row is written,
    // so a cue without groups still appears. Example: three groups give rowspan 3, with the two
    // cells only in the first row.
    const size_t span = std::max<size_t>(1, r.Groups.size());
    const std::string head = "<td class=\"number\" rowspan=\"" + std::to_string(span) + "\">" + HtmlEscape(r.Number) +
                             "</td><td rowspan=\"" + std::to_string(span) + "\">" + HtmlEscape(r.Name) + "</td>";
    if (r.Groups.empty()) h += "<tr>" + head + "<td></td><td></td><td></td></tr>\n";
    for (size_t k = 0; k < r.Groups.size(); ++k) {
        const ControlGroupCell& g = r.Groups[k];
        h += "<tr>" + (k == 0 ? head : std::string()) + "<td>" + ControlGroupName(g.Group) + "</td><td>" +
             HtmlEscape(g.Title) + "</td><td>" + HtmlEscape(g.Members) + "</td></tr>\n";
    }
    return h;
}

std::string PageStart(const CueSheet& sheet, bool title)
{
    // Without a session name, the page is titled just "Cue sheet".
    const std::string name = sheet.SessionName.empty()
                                 ? UserText("k7::Reports", "Cue sheet")
                                 : FillArguments(UserText("k7::Reports", "Cue sheet: %1"), {sheet.SessionName});
    // The document title is always set; the visible heading is written only when asked, so only
    // the first printed page shows it.
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscape(name) + "</title>\n" +
           PageStyle + "</head>\n<body>\n" + (title ? "<h1>" + HtmlEscape(name) + "</h1>\n" : std::string());
}

} // namespace

std::string CueSheetHtml(const CueSheet& sheet)
{
    std::string h = PageStart(sheet, true) + TableStart("cues", CueTableHead());
    for (const CueSheetRow& r : sheet.Cues) h += CueRowHtml(r);
    h += std::string(TableEnd) + GroupsHeading() + TableStart("groups", GroupTableHead());
    for (const ControlGroupRow& r : sheet.ControlGroups) h += GroupRowsHtml(r);
    return h + TableEnd + "</body>\n</html>\n";
}

std::string CueSheetPartHtml(const CueSheet& sheet, const CueSheetPart& part)
{
    std::string h = PageStart(sheet, part.Title);
    if (part.GroupsHeading) h += GroupsHeading();
    h += part.ControlGroups ? TableStart("groups", GroupTableHead()) : TableStart("cues", CueTableHead());
    const size_t count = part.ControlGroups ? sheet.ControlGroups.size() : sheet.Cues.size();
    // An End beyond the table is cut to its size, and a First at or past the end yields an empty
    // table.
    for (size_t k = part.First; k < part.End && k < count; ++k)
        h += part.ControlGroups ? GroupRowsHtml(sheet.ControlGroups[k]) : CueRowHtml(sheet.Cues[k]);
    return h + TableEnd + "</body>\n</html>\n";
}

namespace {

// A show text as a CSV field. A text that a spreadsheet would take for a
// formula (a cue named "=SUM(A1)") is kept as text by a leading apostrophe.
std::string CsvText(const std::string& text)
{
    // Only show names, notes, titles and members go through this check; the other columns use
    // CsvField alone.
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
    // An empty line separates the two tables.
    c += "\ncue,name,control group,title,members\n";
    // Only cells are written, so a cue with no group cells has no line in this table.
    for (const ControlGroupRow& r : sheet.ControlGroups)
        for (const ControlGroupCell& g : r.Groups)
            c += CsvField(r.Number) + "," + CsvText(r.Name) + "," + std::to_string(g.Group) + "," + CsvText(g.Title) +
                 "," + CsvText(g.Members) + "\n";
    return c;
}

} // namespace k7
