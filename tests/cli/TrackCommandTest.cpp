// k7rev track: the JSON shape scripts rely on, the other forms, and agreement
// with k7rev recall: every cue's cells are what recalling that cue after its
// predecessors changes on the console.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "K7RevRun.h"
#include "report/TrackingFixture.h"
#include "session/DemoShow.h"
#include "show/ShowCopy.h"
#include "support/TempFolder.h"
#include "util/FileIO.h"

namespace k7::test {
namespace {

using nlohmann::json;

// Reads the whole file as bytes and returns them as a string, so that HTML output can be searched.
std::string ReadFile(const std::filesystem::path& path)
{
    const Bytes b = ReadWholeFile(path);
    return std::string(b.begin(), b.end());
}

// Serialises the show to session format and writes it atomically. The path is returned so the call
// can be used inline as a command argument.
std::filesystem::path WriteShow(const Show& show, const std::filesystem::path& path)
{
    WriteFileAtomic(path, BuildSessionFile(show));
    return path;
}

// Runs track with --param and --json, records a test failure if the exit status isn't 0, and
// returns the parsed table.
json Track(const std::filesystem::path& file, const std::string& param)
{
    const RunResult r = K7({"track", file.string(), "--param", param, "--json"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    return json::parse(r.Out);
}

// The row of a key (or of a channel's name or control groups: key "TTNN").
const json* FindRow(const json& table, const std::string& key)
{
    // Linear search over the table's rows. Returns nullptr when no row has the key, and callers
    // assert on that.
    for (const json& row : table["rows"])
        if (row["key"] == key) return &row;
    return nullptr;
}

// Checks track against recall one cue at a time. For each cue index the console state before it is
// rebuilt, then recall reports what firing this cue changes. Each changed live value must be a
// "changed" cell holding the new value, and the previous cell must hold the old value. Every other
// row must not be "changed" and must repeat its previous cell. Name and control-group changes are
// checked the same way against the name and cg tables.
void ExpectAgreesWithRecall(Show& show, const TempFolder& folder)
{
    const std::filesystem::path file = WriteShow(show, folder / "SHOW.SES");
    const json values = Track(file, "all"), names = Track(file, "name"), groups = Track(file, "cg");
    const int count = show.Snapshots.Count();
    ASSERT_EQ(static_cast<int>(values["cues"].size()), count);
    for (int cue = 0; cue < count; ++cue) {
        SCOPED_TRACE("cue " + std::to_string(cue));
        // The console as it stands after the cues before this one, fired in order.
        std::unique_ptr<Show> before = CopyShow(show);
        for (int k = 0; k < cue; ++k) RecallCue(*before, k);
        const std::filesystem::path fired = WriteShow(*before, folder / "FIRED.SES");
        // With --index the cue is given by position, matching the loop index rather than a cue
        // number.
        const RunResult r = K7({"recall", fired.string(), std::to_string(cue), "--index", "--json"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        const json recall = json::parse(r.Out);

        std::set<std::string> changed;
        for (const json& v : recall["liveValues"]) {
            const std::string key = v["key"];
            changed.insert(key);
            const json* row = FindRow(values, key);
            ASSERT_NE(row, nullptr) << key;
            const json& cell = (*row)["cells"][static_cast<size_t>(cue)];
            EXPECT_EQ(cell["value"], v["new"]) << key;
            EXPECT_EQ(cell["kind"], "changed") << key;
            // Cue 0 has no earlier cell, so the old value is compared only from the second cue on.
            if (cue > 0) {
                EXPECT_EQ((*row)["cells"][static_cast<size_t>(cue - 1)]["value"], v["old"]) << key;
            }
        }
        for (const json& row : values["rows"])
            if (!changed.count(row["key"])) {
                const json& cells = row["cells"];
                EXPECT_NE(cells[static_cast<size_t>(cue)]["kind"], "changed") << row["key"];
                if (cue > 0) {
                    EXPECT_EQ(cells[static_cast<size_t>(cue)]["value"], cells[static_cast<size_t>(cue - 1)]["value"]);
                }
            }

        std::set<std::string> renamed, regrouped;
        for (const json& ch : recall["channels"]) {
            char id[8];
            // Rebuilds the channel key that the name and cg tables use: type and number as two
            // uppercase hex digits each, so type 1 and number 2 give "0102".
            std::snprintf(id, sizeof id, "%02X%02X", ch["type"].get<int>(), ch["number"].get<int>());
            for (const json& f : ch["changes"]) {
                // Only name and controlGroups changes have a track table; changes to other fields
                // are skipped.
                const json* table = f["field"] == "name" ? &names : f["field"] == "controlGroups" ? &groups : nullptr;
                if (!table) continue;
                (f["field"] == "name" ? renamed : regrouped).insert(id);
                const json* row = FindRow(*table, id);
                ASSERT_NE(row, nullptr) << id;
                EXPECT_EQ((*row)["cells"][static_cast<size_t>(cue)]["value"], f["new"]) << id;
                EXPECT_EQ((*row)["cells"][static_cast<size_t>(cue)]["kind"], "changed") << id;
            }
        }
        // For each of the two tables, a channel that recall did not rename or regroup at this cue
        // must not be marked changed there.
        for (const auto& [table, moved] : {std::pair{&names, &renamed}, {&groups, &regrouped}})
            for (const json& row : (*table)["rows"])
                if (!moved->count(row["key"])) {
                    EXPECT_NE(row["cells"][static_cast<size_t>(cue)]["kind"], "changed") << row["key"];
                }
    }
}

// Runs the agreement check on the small tracking show and on the demo show, so the check covers
// both.
TEST(TrackCommand, EveryCueAgreesWithRecallAfterItsPredecessors)
{
    TempFolder folder;
    Show small;
    MakeTrackingShow(small);
    ExpectAgreesWithRecall(small, folder);
    Show demo;
    MakeDemoShow(demo);
    BuildKeyLists(demo);
    ExpectAgreesWithRecall(demo, folder);
}

TEST(TrackCommand, JsonHasTheDocumentedShape)
{
    TempFolder folder;
    Show show;
    MakeTrackingShow(show);
    const auto file = WriteShow(show, folder / "SHOW.SES");
    const RunResult r = K7({"track", file.string(), "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const json table = json::parse(r.Out);
    // The top-level object holds only cues and rows, with cues first. The raw-text search confirms
    // that a cue keeps number before name, which comparing parsed objects cannot see.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.begin().key(), "cues");
    EXPECT_EQ(table["cues"][2], (json{{"number", "3.00"}, {"name", "Rel"}}));
    EXPECT_NE(r.Out.find("{\"number\":\"3.00\",\"name\":\"Rel\"}"), std::string::npos); // number first
    ASSERT_EQ(table["rows"].size(), 4u); // three inputs and the aux have faders
    const json& henry = table["rows"][1];
    // A fader key extends the four-digit channel key with two more colon-separated fields.
    EXPECT_EQ(henry["key"], "0102:03:01");
    EXPECT_EQ(henry["channel"], "Input 2 Henry");
    EXPECT_EQ(henry["parameter"], "fader");
    // Traced cell kinds: cue 1 sets 120 (changed), cue 2 still shows 120 as unscoped, cue 3 sets
    // 60 (changed), and cue 4 keeps 60 as tracked.
    EXPECT_EQ(henry["cells"], json::parse(R"([{"value":120,"kind":"changed"},{"value":120,"kind":"unscoped"},
                                              {"value":60,"kind":"changed"},{"value":60,"kind":"tracked"}])"));
    const json names = Track(file, "name");
    const json* eliza = FindRow(names, "0101");
    ASSERT_NE(eliza, nullptr);
    EXPECT_EQ((*eliza)["parameter"], "name");
    // The name table is keyed by the four-digit channel key alone; cell 3 is the fourth cue, where
    // the name is set.
    EXPECT_EQ((*eliza)["cells"][3], (json{{"value", "Eliza gown"}, {"kind", "changed"}}));
    const json groups = Track(file, "cg");
    const json* henryGroups = FindRow(groups, "0102");
    ASSERT_NE(henryGroups, nullptr);
    EXPECT_EQ((*henryGroups)["cells"][2]["value"], 2);
}

TEST(TrackCommand, ParametersFormsAndRefusals)
{
    TempFolder folder;
    Show show;
    MakeTrackingShow(show);
    const auto file = WriteShow(show, folder / "SHOW.SES");

    // One channel's parameter, or that parameter of every channel.
    EXPECT_EQ(Track(file, "0101:04:03")["rows"].size(), 1u);
    EXPECT_EQ(Track(file, "03:02")["rows"].size(), 3u);
    EXPECT_EQ(Track(file, "mute")["rows"].size(), 4u);
    EXPECT_EQ(Track(file, "all")["rows"].size(), 9u);
    // Malformed forms: an unknown word, a key missing its last field, a one-digit field, non-hex
    // digits, and empty text. Each gives status 2 and the usage message.
    for (const std::string bad : {"gain", "0101:03", "01:3:01", "zz:01", ""}) {
        const RunResult r = K7({"track", file.string(), "--param", bad});
        EXPECT_EQ(r.Status, 2) << bad;
        EXPECT_NE(r.Err.find("--param must be"), std::string::npos) << bad;
    }
    // A well-formed key naming a parameter the show lacks is also status 2, but with its own
    // message.
    const RunResult missing = K7({"track", file.string(), "--param", "0109:03:01"});
    EXPECT_EQ(missing.Status, 2);
    EXPECT_NE(missing.Err.find("holds no parameter 0109:03:01"), std::string::npos);
    EXPECT_EQ(K7({"track", file.string(), "--csv", "--json"}).Status, 2);

    const RunResult csv = K7({"track", file.string(), "--csv"});
    ASSERT_EQ(csv.Status, 0);
    // Each cue column is titled by number and name. Cells carry a marker: * for changed, ~ for
    // unscoped and none for tracked, as the fader row for the second input shows.
    EXPECT_EQ(csv.Out.substr(0, csv.Out.find('\n')), "channel,parameter,key,1.00 Top,2.00 Scene,3.00 Rel,4.00 Alias");
    EXPECT_NE(csv.Out.find("Input 2 Henry,fader,0102:03:01,*120,~120,*60,60\n"), std::string::npos) << csv.Out;
    const RunResult text = K7({"track", file.string(), "--param", "cg"});
    // The text form for cg prints the same markers in whitespace-separated columns after the
    // channel name.
    std::istringstream henry(text.Out.substr(text.Out.find("Input 2 Henry")));
    std::vector<std::string> words(6);
    for (std::string& w : words) henry >> w;
    EXPECT_EQ(words, (std::vector<std::string>{"Input", "2", "Henry", "*1", "~1", "*2"})) << text.Out;

    // The page is one file that needs nothing else, in the window's colours.
    const auto page = folder / "page.html";
    ASSERT_EQ(K7({"track", file.string(), "--html", "--param", "mute", "--out", page.string()}).Status, 0);
    const std::string html = ReadFile(page);
    // Mutes print M in a cell with classes "changed muted", unscoped cells keep their own class,
    // and there is no src= or href= anywhere.
    EXPECT_NE(html.find("<td class=\"changed muted\">M</td>"), std::string::npos);
    EXPECT_NE(html.find("class=\"unscoped\""), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos);
    EXPECT_EQ(html.find("href="), std::string::npos);
    const RunResult faders = K7({"track", file.string(), "--html"});
    // Fader cells carry a --level CSS variable beside the value; the value 60 is drawn at 23%.
    EXPECT_NE(faders.Out.find("<td class=\"changed level\" style=\"--level:23%\">60</td>"), std::string::npos);

    const auto before = ReadFile(file);
    // Output over the input show is refused with status 2, and the file's text is compared to show
    // it was left unchanged.
    const RunResult over = K7({"track", file.string(), "--html", "--out", file.string()});
    EXPECT_EQ(over.Status, 2);
    EXPECT_EQ(ReadFile(file), before);
}

} // namespace
} // namespace k7::test
