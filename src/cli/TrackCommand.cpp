/*
 * Implements `k7rev track`. Register declares the subcommand and binds its options to the member
 * fields. Run must come after CLI parsing: it turns --param into a TrackedParameter, refuses an
 * --out that is the show or its preset file, loads the session, builds a ShowTracking for the
 * requested keys and picks the rows of the requested field. It then renders them as JSON, CSV,
 * HTML or an aligned text table into a string buffer, and writes that buffer to standard output or
 * replaces the --out file atomically.
 */
#include "cli/TrackCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <ostream>
#include <sstream>

#include "cli/ShowJson.h"
#include "report/CueSheet.h"
#include "report/CueText.h"
#include "report/TrackingPage.h"
#include "util/FileIO.h"
#include "util/Text8.h"

namespace k7::cli {

// Keys in the order the documented shape gives them.
using OrderedJson = nlohmann::ordered_json;

namespace {

// Requires exactly `digits` characters, all of them hexadecimal. For example, "0A1f" gives 0x0A1F,
// while "0x1F" fails because parsing stops at 'x' before the end. For an unsigned target,
// from_chars also accepts no sign.
std::optional<uint32_t> HexPart(std::string_view text, size_t digits)
{
    uint32_t v = 0;
    if (text.size() != digits) return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Unscoped breaks out to the shared return, so any value outside the three named kinds is also
// reported as "unscoped".
const char* KindName(CellKind kind)
{
    switch (kind) {
    case CellKind::Changed: return "changed";
    case CellKind::Tracked: return "tracked";
    case CellKind::Unscoped: break;
    }
    return "unscoped";
}

// The key a row is known by, as `k7rev recall --json` writes keys; control
// groups and names have the channel's part only ("0101").
std::string RowKey(const TrackingRow& r)
{
    // Shifting the channel 16 bits leaves section and item at zero, and the first four characters
    // keep only the channel part. For example, channel 0x0101 gives "0101:00:00", which is cut to
    // "0101".
    if (r.Field == TrackedField::ControlGroups || r.Field == TrackedField::Name)
        return KeyText(r.Channel << 16).substr(0, 4);
    return KeyText(r.Key);
}

// A cell as text and CSV show it: "*" before a change, "~" before a value the cue
// leaves out of its scope.
std::string CellText(const ShowTracking& t, int row, int cue)
{
    const std::string value = TrackedValueText(t, row, t.Value(row, cue));
    switch (t.Kind(row, cue)) {
    case CellKind::Changed: return "*" + value;
    case CellKind::Tracked: return value;
    case CellKind::Unscoped: break;
    }
    // Unscoped, and any kind not listed above, gets the "~" marker.
    return "~" + value;
}

// Gives the cue number text with '.' as separator, followed by a space and the name converted from
// Latin-1 when the cue has a name.
std::string CueHeading(const CueRecord& c)
{
    std::string h = CueNumberText(c.Timing.Number, '.');
    if (!c.Name.empty()) h += " " + Latin1ToUtf8(c.Name);
    return h;
}

// The outer object is written by hand so that each row becomes one compact JSON line. ordered_json
// keeps the keys of each piece in insertion order. Cell values are numbers, except in name rows,
// where the number is looked up in the tracking's name table and written as text.
void WriteJson(const Show& show, const ShowTracking& t, const std::vector<int>& rows, std::ostream& out)
{
    const auto dump = [](const OrderedJson& j) {
        return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    };
    out << "{\"cues\": [";
    for (int c = 0; c < t.CueCount(); ++c) {
        const CueRecord& cue = *GetCue(show, c);
        out << (c ? ", " : "")
            << dump({{"number", CueNumberText(cue.Timing.Number, '.')}, {"name", JsonText(cue.Name)}});
    }
    out << "],\n\"rows\": [";
    bool firstRow = true;
    for (int row : rows) {
        const TrackingRow& r = t.Row(row);
        OrderedJson cells = OrderedJson::array();
        for (int c = 0; c < t.CueCount(); ++c) {
            const uint32_t v = t.Value(row, c);
            OrderedJson value = r.Field == TrackedField::Name ? OrderedJson(JsonText(t.Name(v))) : OrderedJson(v);
            cells.push_back({{"value", std::move(value)}, {"kind", KindName(t.Kind(row, c))}});
        }
        const OrderedJson j = {{"key", RowKey(r)},
                               {"channel", ChannelLabel(show, r.Channel)},
                               {"parameter", TrackedParameterName(r)},
                               {"cells", std::move(cells)}};
        // The first row is preceded by a bare newline and every later row by ",\n", so no trailing
        // comma appears. With no rows, the result is "\"rows\": [\n]}".
        out << (firstRow ? "\n" : ",\n") << dump(j);
        firstRow = false;
    }
    out << "\n]}\n";
}

void WriteCsv(const Show& show, const ShowTracking& t, const std::vector<int>& rows, std::ostream& out)
{
    // A spreadsheet would take a text that starts like a formula for one.
    const auto text = [](const std::string& s) {
        // A leading apostrophe is added before CSV quoting, so "-3" becomes "'-3". Only channel
        // labels, cue headings and cells go through this; parameter names and keys are written
        // without the apostrophe.
        return CsvField(!s.empty() && std::string_view("=+-@").find(s[0]) != std::string_view::npos ? "'" + s : s);
    };
    out << "channel,parameter,key";
    for (int c = 0; c < t.CueCount(); ++c) out << "," << text(CueHeading(*GetCue(show, c)));
    out << "\n";
    for (int row : rows) {
        const TrackingRow& r = t.Row(row);
        out << text(ChannelLabel(show, r.Channel)) << "," << CsvField(TrackedParameterName(r)) << "," << RowKey(r);
        for (int c = 0; c < t.CueCount(); ++c) out << "," << text(CellText(t, row, c));
        out << "\n";
    }
}

// Collects every line as a vector of strings first, then pads each column to its widest entry plus
// two spaces; the last column is never padded. The parameter column appears only when `what` is
// exactly "all parameters", the heading that ParseTrackedParameter gives to "all".
void WriteText(const Show& show, const ShowTracking& t, const std::vector<int>& rows, const std::string& what,
               std::ostream& out)
{
    out << "Tracking of " << EscapeControls(Latin1ToUtf8(show.SessionName)) << ": " << what
        << " (* changed, ~ out of the cue's scope)\n";
    std::vector<std::vector<std::string>> table;
    std::vector<std::string> heading{"channel"};
    const bool parameters = what == "all parameters";
    if (parameters) heading.emplace_back("parameter");
    for (int c = 0; c < t.CueCount(); ++c) heading.push_back(CueNumberText(GetCue(show, c)->Timing.Number, '.'));
    table.push_back(std::move(heading));
    for (int row : rows) {
        std::vector<std::string> line{EscapeControls(ChannelLabel(show, t.Row(row).Channel))};
        if (parameters) line.push_back(TrackedParameterName(t.Row(row)));
        for (int c = 0; c < t.CueCount(); ++c) line.push_back(EscapeControls(CellText(t, row, c)));
        table.push_back(std::move(line));
    }
    std::vector<size_t> widths(table.front().size(), 0);
    for (const auto& line : table)
        for (size_t k = 0; k < line.size(); ++k) widths[k] = std::max(widths[k], line[k].size());
    for (const auto& line : table) {
        std::string text;
        for (size_t k = 0; k < line.size(); ++k) {
            text += line[k];
            // For example, with a column width of 7 the entry "ch1" is followed by 7 - 3 + 2 = 6
            // spaces.
            if (k + 1 < line.size()) text += std::string(widths[k] - line[k].size() + 2, ' ');
        }
        out << text << "\n";
    }
}

} // namespace

// The words fader, mute, cg, name and all are matched exactly and with case. Anything else must be
// one of the two key forms, or the result is nullopt. `What` keeps the text as given, except for
// "all", which becomes "all parameters".
std::optional<TrackedParameter> ParseTrackedParameter(const std::string& text)
{
    TrackedParameter p;
    p.What = text;
    if (text == "fader") return p;
    if (text == "mute") {
        p.Field = TrackedField::Mute;
        return p;
    }
    if (text == "cg") {
        p.Field = TrackedField::ControlGroups;
        return p;
    }
    if (text == "name") {
        p.Field = TrackedField::Name;
        return p;
    }
    p.Field = TrackedField::Key;
    if (text == "all") {
        p.Keys.AllKeys = true;
        p.What = "all parameters";
        return p;
    }
    const std::string_view t(text);
    if (t.size() == 10 && t[4] == ':' && t[7] == ':') {
        const auto channel = HexPart(t.substr(0, 4), 4), section = HexPart(t.substr(5, 2), 2),
                   item = HexPart(t.substr(8, 2), 2);
        if (channel && section && item) {
            // For example, "0101:03:01" gives channel 0x0101, section 0x03 and item 0x01, which
            // combine into the key 0x01010301.
            p.Keys.Keys.push_back(*channel << 16 | *section << 8 | *item);
            return p;
        }
    }
    if (t.size() == 5 && t[2] == ':') {
        const auto section = HexPart(t.substr(0, 2), 2), item = HexPart(t.substr(3, 2), 2);
        if (section && item) {
            // The form "03:01" gives the section-item pair 0x0301, which the tracking applies to
            // every channel that has it.
            p.Keys.SectionItems.push_back(static_cast<uint16_t>(*section << 8 | *item));
            return p;
        }
    }
    return std::nullopt;
}

void TrackCommand::Register(CLI::App& app)
{
    track_ = app.add_subcommand("track", "every channel through every cue: the value each cue leaves, and whether "
                                         "the cue changed it, tracked it through or left it out of its scope");
    track_->add_option("FILE", file_, "session file")->required();
    track_->add_option(
        "--param", param_,
        "fader (default), mute, cg, name, all, or a key: 0101:03:01 (one channel) or 03:01 (every channel)");
    CLI::Option* csv = track_->add_flag("--csv", csv_, "comma-separated output");
    CLI::Option* json = track_->add_flag("--json", json_, "JSON output");
    CLI::Option* html = track_->add_flag("--html", html_, "one HTML page, for printing or sending");
    // These two excludes calls cover all three pairs of output flags, so at most one format can be
    // chosen. With none, the aligned text table is written.
    csv->excludes(json)->excludes(html);
    json->excludes(html);
    track_->add_option("--out", out_, "file to write (default: standard output)");
}

bool TrackCommand::Run(Streams io, int& status) const
{
    // Returning false when the subcommand was not given lets the caller try its other commands.
    // Setting ExitUsage first gives each early usage return its status.
    if (!track_ || !track_->parsed()) return false;
    status = ExitUsage;
    const std::optional<TrackedParameter> parameter = ParseTrackedParameter(param_);
    if (!parameter) {
        io.Err << "k7rev track: --param must be fader, mute, cg, name, all or a key such as 0101:03:01 or 03:01\n";
        return true;
    }
    std::error_code ec;
    // equivalent compares file identity, so another path to the same file still counts. On error
    // it sets `ec` and yields false. An empty path is never treated as the show.
    const auto isShowFile = [&](const std::filesystem::path& p) {
        return !p.empty() && std::filesystem::equivalent(out_, p, ec);
    };
    // The check is made only when --out already exists, since equivalent needs both files to be
    // present.
    if (!out_.empty() && std::filesystem::exists(out_, ec) &&
        (isShowFile(file_) || isShowFile(ExistingPresetFile(file_)))) {
        io.Err << "k7rev: " << out_.string() << " is the show itself; the table was not written\n";
        return true;
    }
    Show show;
    LoadResult result;
    // LoadSessionFor leaves its own status on failure, and Run returns with that status unchanged.
    if ((status = LoadSessionFor(show, file_, LoadNeeds::Anything, io, &result)) != ExitOk) return true;
    ShowTracking tracking(parameter->Keys);
    tracking.Build(show);
    const std::vector<int> rows = tracking.RowsOf(parameter->Field);
    // An explicit key that matches nothing is a usage error. For the named fields, or for "all",
    // an empty table is still written.
    if (rows.empty() && parameter->Field == TrackedField::Key && !parameter->Keys.AllKeys) {
        io.Err << "k7rev track: the show holds no parameter " << param_ << "\n";
        status = ExitUsage;
        return true;
    }
    // Rendering into a buffer first means the --out file is replaced whole through
    // WriteFileAtomic, or not at all.
    std::ostringstream text;
    if (json_)
        WriteJson(show, tracking, rows, text);
    else if (csv_)
        WriteCsv(show, tracking, rows, text);
    else if (html_)
        text << TrackingHtml(show, tracking, rows, parameter->What);
    else
        WriteText(show, tracking, rows, parameter->What, text);
    if (out_.empty()) {
        io.Out << text.str();
    } else {
        try {
            WriteFileAtomic(out_, text.str());
        } catch (const std::exception& e) {
            io.Err << "k7rev: the table could not be written to " << out_.string() << ": " << e.what() << "\n";
            status = ExitFileProblem;
            return true;
        }
    }
    // The table is still written when loading reported problems, but the exit status then becomes
    // ExitFileProblem.
    status = result.Problems.empty() ? ExitOk : ExitFileProblem;
    return true;
}

} // namespace k7::cli
