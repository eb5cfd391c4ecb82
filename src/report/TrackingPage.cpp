/*
 * Turns a finished ShowTracking into one HTML page: an inline stylesheet, a legend, a header row
 * with one column per cue, then one table row per requested tracking row. Cells take a class from
 * their CellKind plus a field class: fader cells carry a `--level` percentage that the stylesheet
 * draws as a bar, and muted cells and name cells get their own classes. A group header row is
 * inserted each time a row's group index differs from the previous row's, so `rows` should arrive
 * grouped, as RowsOf returns them.
 */
#include "report/TrackingPage.h"

#include "report/CueSheet.h"
#include "report/CueText.h"
#include "util/Text8.h"
#include "util/UserText.h"

namespace k7 {

namespace {

// Embedded in the page so it needs no other file; `--level` is set per fader cell, and the print
// rules repeat the header row on every page and keep the background colours.
const char* const PageStyle = R"(<style>
body { font-family: sans-serif; font-size: 10pt; margin: 1em; }
h1 { font-size: 14pt; }
p.legend span { display: inline-block; padding: 1px 6px; margin-right: 8px; border: 1px solid #ccc; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: 1px 4px; white-space: nowrap; }
thead th { background: #eee; font-size: 8pt; vertical-align: bottom; }
thead th.current { background: #fbb; }
th.channel { text-align: left; background: #f6f6f6; }
tr.group th { text-align: left; background: #dde4ee; }
td { text-align: right; min-width: 3em; }
td.changed { font-weight: bold; color: #000; }
td.tracked { color: #aaa; }
td.unscoped { color: #bbb; background-image: repeating-linear-gradient(45deg, #eee 0 3px, #fff 3px 6px); }
td.level.changed { background-image: linear-gradient(90deg, #9cc0ea var(--level), transparent var(--level)); }
td.level.tracked { background-image: linear-gradient(90deg, #e3edf8 var(--level), transparent var(--level)); }
td.level.unscoped { background-image: linear-gradient(90deg, #e8e8e8 var(--level), transparent var(--level)),
  repeating-linear-gradient(45deg, #eee 0 3px, #fff 3px 6px); }
td.muted.changed { background: #d33; color: #fff; }
td.muted.tracked { background: #f4d0d0; color: #a66; }
td.name { text-align: left; }
@page { size: landscape; margin: 10mm; }
@media print {
  body { font-size: 7pt; margin: 0; }
  thead { display: table-header-group; }
  tr { page-break-inside: avoid; }
  td, th { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
</style>
)";

// Unscoped falls out of the switch, so any value outside the three kinds also gets "unscoped".
const char* KindClass(CellKind kind)
{
    switch (kind) {
    case CellKind::Changed: return "changed";
    case CellKind::Tracked: return "tracked";
    case CellKind::Unscoped: break;
    }
    return "unscoped";
}

// Builds one `<td>`; only the text is escaped, while the class and style parts are built from
// fixed strings and numbers.
std::string Cell(const ShowTracking& t, int row, int cue)
{
    const TrackingRow& r = t.Row(row);
    const uint32_t v = t.Value(row, cue);
    std::string classes = KindClass(t.Kind(row, cue));
    std::string style;
    std::string text = TrackedValueText(t, row, v);
    if (r.Field == TrackedField::Fader) {
        classes += " level";
        // The byte level becomes a whole percentage: 128 gives 12800 / 255 = 50, so the bar fills
        // half the cell.
        style = " style=\"--level:" + std::to_string(v * 100 / 255) + "%\"";
    } else if (r.Field == TrackedField::Mute) {
        if (v == 255) classes += " muted";
        // A mute value of 255 reads "M" and 0 leaves the cell empty; any other byte is shown as
        // its number.
        text = v == 255 ? "M" : v == 0 ? "" : std::to_string(v);
    } else if (r.Field == TrackedField::Name) {
        classes += " name";
    }
    return "<td class=\"" + classes + "\"" + style + ">" + HtmlEscape(text) + "</td>";
}

} // namespace

// Type 1 and type 8 have their own titles; every other type is titled with its number.
std::string TrackingGroupTitle(uint8_t type)
{
    if (type == 1) return UserText("k7::Reports", "Inputs");
    if (type == 8) return UserText("k7::Reports", "Control groups");
    return FillArguments(UserText("k7::Reports", "Type %1"), {std::to_string(type)});
}

std::string TrackingHtml(const Show& show, const ShowTracking& t, const std::vector<int>& rows, const std::string& what)
{
    const std::string title =
        FillArguments(UserText("k7::Reports", "Tracking: %1 (%2)"), {Latin1ToUtf8(show.SessionName), what});
    std::string h = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscape(title) +
                    "</title>\n" + PageStyle + "</head>\n<body>\n<h1>" + HtmlEscape(title) + "</h1>\n";
    h += "<p class=\"legend\"><span class=\"changed\"><b>" + HtmlEscape(UserText("k7::Reports", "changed")) +
         "</b></span><span style=\"color:#aaa\">" + HtmlEscape(UserText("k7::Reports", "tracked through")) +
         "</span><span style=\"background-image:repeating-linear-gradient(45deg,#eee 0 3px,#fff 3px 6px)\">" +
         HtmlEscape(UserText("k7::Reports", "out of the cue's scope")) + "</span></p>\n";
    h += "<table>\n<thead><tr><th>" + HtmlEscape(UserText("k7::Reports", "channel")) + "</th>";
    // The parameter column appears only when `what` is exactly this untranslated string.
    const bool parameters = what == "all parameters";
    if (parameters) h += "<th>" + HtmlEscape(UserText("k7::Reports", "parameter")) + "</th>";
    for (int c = 0; c < t.CueCount(); ++c) {
        const CueRecord& cue = *GetCue(show, c);
        // The show's current cue gets the "current" class, which the stylesheet colours red.
        h += std::string("<th") + (c == show.Snapshots.CurrentCue ? " class=\"current\"" : "") + ">" +
             HtmlEscape(CueNumberText(cue.Timing.Number, '.')) + "<br>" + HtmlEscape(Latin1ToUtf8(cue.Name)) + "</th>";
    }
    h += "</tr></thead>\n<tbody>\n";
    // Starts below any real group index (a row's group is -1 or higher), so the first row always
    // opens a group header.
    int group = -2;
    // A group header spans the channel column, the optional parameter column and every cue column.
    const int span = t.CueCount() + (parameters ? 2 : 1);
    for (int row : rows) {
        const TrackingRow& r = t.Row(row);
        // A header is written at every change of group, so rows of one group that are not next to
        // each other get the header again.
        if (r.Group != group) {
            group = r.Group;
            h += "<tr class=\"group\"><th colspan=\"" + std::to_string(span) + "\">" +
                 HtmlEscape(group < 0 ? UserText("k7::Reports", "Channels the layout does not have")
                                      : TrackingGroupTitle(ChannelType(r.Channel))) +
                 "</th></tr>\n";
        }
        h += "<tr><th class=\"channel\">" + HtmlEscape(ChannelLabel(show, r.Channel)) + "</th>";
        if (parameters) h += "<th class=\"channel\">" + HtmlEscape(TrackedParameterName(r)) + "</th>";
        for (int c = 0; c < t.CueCount(); ++c) h += Cell(t, row, c);
        h += "</tr>\n";
    }
    h += "</tbody>\n</table>\n</body>\n</html>\n";
    return h;
}

} // namespace k7
