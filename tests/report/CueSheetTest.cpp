// Cue sheets of the demo show, read back by parsing the CSV and the HTML.
#include <gtest/gtest.h>

#include <regex>

#include "ReportFixture.h"
#include "report/CueSheet.h"

using namespace k7;

namespace {

using Table = std::vector<std::vector<std::string>>;

// RFC 4180 records; an empty line ends a table.
std::vector<Table> ParseCsv(const std::string& text)
{
    std::vector<Table> tables(1);
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (quoted) {
            if (c == '"' && k + 1 < text.size() && text[k + 1] == '"')
                field += text[++k];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\n') {
            if (!any && field.empty()) {
                tables.emplace_back();
                continue;
            }
            row.push_back(field);
            tables.back().push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    return tables;
}

std::string Unescape(std::string s)
{
    s = std::regex_replace(s, std::regex("<br>"), "\n");
    for (auto [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
        s = std::regex_replace(s, std::regex(from), to);
    return s;
}

// The cells of every row of the HTML table with that class, tags removed.
Table HtmlTable(const std::string& html, const std::string& cls)
{
    Table rows;
    const size_t start = html.find("<table class=\"" + cls + "\">");
    const size_t end = html.find("</table>", start);
    const std::string body = html.substr(start, end - start);
    const std::regex row("<tr>(.*?)</tr>"), cell("<t[dh][^>]*>(.*?)</t[dh]>"), tag("<span[^>]*>|</span>");
    for (auto r = std::sregex_iterator(body.begin(), body.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string cells = (*r)[1];
        std::vector<std::string> out;
        for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c)
            out.push_back(Unescape(std::regex_replace((*c)[1].str(), tag, "")));
        rows.push_back(out);
    }
    return rows;
}

class CueSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::LoadDemoShow(show_);
        // A hostile name and notes; control group 3 holds the whole first bank in cue 0,
        // control group 4 the whole of set 1 (inputs 1 to 6).
        SetCueName(show_, 2, "=1+2, <b>\"Out\" & 'in'</b>");
        GetCue(show_, 2)->Notes = "line one\r\nline <two>";
        CueRecord& first = *GetCue(show_, 0);
        for (int ch = 7; ch <= 8; ++ch)
            first.Channels.push_back(CueChannelRecord::ForChannel(MakeChannelId(1, static_cast<uint8_t>(ch))));
        for (CueChannelRecord& r : first.Channels)
            if (ChannelType(r.Id()) == 1)
                r.SetControlGroups(r.ControlGroups() | 4 | (ChannelNumber(r.Id()) <= 6 ? 8 : 0));
    }
    Show show_;
};

TEST_F(CueSheetTest, CsvHasOneRowPerCueAndTheControlGroupsPerCue)
{
    const std::vector<Table> tables = ParseCsv(CueSheetCsv(BuildCueSheet(show_)));
    ASSERT_EQ(tables.size(), 2u);
    const Table& cues = tables[0];
    ASSERT_EQ(cues.size(), 1u + show_.Snapshots.Count());
    EXPECT_EQ(cues[0], (std::vector<std::string>{"cue", "relative", "name", "notes", "crossfade", "step time",
                                                 "machine control", "midi", "relays", "scope"}));
    for (const auto& row : cues) ASSERT_EQ(row.size(), 10u);
    // Index 2: the hostile name kept as text, notes with their line break; index 1 steps.
    EXPECT_EQ(cues[3][2], "'=1+2, <b>\"Out\" & 'in'</b>");
    EXPECT_EQ(cues[3][3], "line one\nline <two>");
    EXPECT_EQ(cues[2][5], "00:00:08:00");
    // Index 3: MIDI program change to QLab, Play From/To; index 10 pulses relay 3; 12 is relative.
    EXPECT_EQ(cues[4][7], "A C0 01 (QLab)");
    EXPECT_EQ(cues[4][6], "Play From 00:03:00:00; Play To 00:04:35:00");
    EXPECT_EQ(cues[11][8], "3 Pulse");
    EXPECT_EQ(cues[13][1], "yes");
    EXPECT_EQ(cues[1][9], "ctrlrs routes CGs relays");

    const Table& groups = tables[1];
    EXPECT_EQ(groups[0], (std::vector<std::string>{"cue", "name", "control group", "title", "members"}));
    std::vector<std::vector<std::string>> firstCue;
    for (const auto& row : groups)
        if (row[0] == "1.00") firstCue.push_back({row[2], row[3], row[4]});
    EXPECT_EQ(firstCue,
              (std::vector<std::vector<std::string>>{{"1", "Leads", "1 Eliza, 2 Henry"},
                                                     {"2", "Ensemble", "3 Mrs Pea, 4 Freddy, 5 Pickrng, 6 Doolitl"},
                                                     {"3", "Band", "bank Leads"},
                                                     {"4", "FX", "set " + show_.ChannelSets.Name(1)}}));
}

TEST_F(CueSheetTest, HtmlEscapesShowTextsAndHoldsTheSameRows)
{
    const CueSheet sheet = BuildCueSheet(show_);
    const std::string html = CueSheetHtml(sheet);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("@media print"), std::string::npos);

    const Table cues = HtmlTable(html, "cues");
    ASSERT_EQ(cues.size(), 1u + sheet.Cues.size());
    for (size_t k = 0; k < sheet.Cues.size(); ++k) {
        const CueSheetRow& r = sheet.Cues[k];
        EXPECT_EQ(cues[k + 1],
                  (std::vector<std::string>{r.Number + (r.Relative ? " R" : ""), r.Name, r.Notes, r.Crossfade,
                                            r.StepTime, r.MachineControl, r.Midi, r.Relays, r.Scope}));
    }
    EXPECT_EQ(cues[3][1], "=1+2, <b>\"Out\" & 'in'</b>");

    const Table groups = HtmlTable(html, "groups");
    ASSERT_GE(groups.size(), 5u);
    EXPECT_EQ(groups[3], (std::vector<std::string>{"CG3", "Band", "bank Leads"}));
}

} // namespace
