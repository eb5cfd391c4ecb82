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
    // Rows go into the last table in the list. Each blank line opens a new one, so the cue table
    // and the control-group table come out separate. A record is only stored once its newline is
    // read.
    std::vector<Table> tables(1);
    std::vector<std::string> row;
    std::string field;
    // `any` marks that the current line has seen a quote, comma or character. A line holding only
    // "" or a lone comma is then a record rather than a table break.
    bool quoted = false, any = false;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote and skips the second, so "a""b" reads
            // as a"b. A single quote ends the quoted part.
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
            // Nothing at all since the last newline: start the next table and store no empty row.
            if (!any && field.empty()) {
                tables.emplace_back();
                continue;
            }
            // The newline closes the last field and the row, and resets the state for the next
            // line.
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
    // &amp; is replaced last, so "&amp;lt;" becomes the text "&lt;" and not "<".
    s = std::regex_replace(s, std::regex("<br>"), "\n");
    for (auto [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
        s = std::regex_replace(s, std::regex(from), to);
    return s;
}

// The cells of every row of the HTML table with that class, tags removed.
Table HtmlTable(const std::string& html, const std::string& cls)
{
    Table rows;
    // The body runs from this exact opening tag to the first </table> after it.
    const size_t start = html.find("<table class=\"" + cls + "\">");
    const size_t end = html.find("</table>", start);
    const std::string body = html.substr(start, end - start);
    // The non-greedy groups stop at the nearest closing tag. '.' does not cross a newline in
    // ECMAScript, so each row must sit on one line. Only span tags are stripped before unescaping.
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

// Inputs 1 to 6 as the sheet names them, shared by the expected members of CG3 to CG6.
const std::string Leads = "1 Eliza, 2 Henry, 3 Mrs Pea, 4 Freddy, 5 Pickrng, 6 Doolitl";

class CueSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::LoadDemoShow(show_);
        // A hostile name and notes. In cue 0: CG3 holds the whole first bank and
        // CG4 the whole of set 1 (inputs 1 to 6) under titles of their own; CG5
        // was assigned set 1 and CG6 bank 1 (both "Leads").
        SetCueName(show_, 2, "=1+2, <b>\"Out\" & 'in'</b>");
        GetCue(show_, 2)->Notes = "line one\r\nline <two>";
        CueRecord& first = *GetCue(show_, 0);
        for (CueChannelRecord& r : first.Channels) {
            const int n = ChannelNumber(r.Id());
            // Going by the setup's note, bits 4, 8, 16 and 32 are CG3 to CG6. Inputs 7 and 8 get
            // only 4|32, so "7 Ensbl 1" is expected under CG3 and CG6 alone.
            if (ChannelType(r.Id()) == 1 && n <= 8)
                r.SetControlGroups(r.ControlGroups() | 4 | 32 | (n <= 6 ? 8 | 16 : 0));
            // These records give CG5 and CG6 the title "Leads" that the expected rows show.
            if (ChannelType(r.Id()) == 8 && (n == 5 || n == 6)) r.SetName("Leads");
        }
    }
    Show show_;
};

TEST_F(CueSheetTest, CsvHasOneRowPerCueAndTheControlGroupsPerCue)
{
    const std::vector<Table> tables = ParseCsv(CueSheetCsv(BuildCueSheet(show_)));
    // The cue table and the control-group table, split by one blank line.
    ASSERT_EQ(tables.size(), 2u);
    const Table& cues = tables[0];
    // A header row, then one row per snapshot.
    ASSERT_EQ(cues.size(), 1u + show_.Snapshots.Count());
    EXPECT_EQ(cues[0], (std::vector<std::string>{"cue", "relative", "name", "notes", "crossfade", "step time",
                                                 "machine control", "midi", "relays", "scope"}));
    for (const auto& row : cues) ASSERT_EQ(row.size(), 10u);
    // Index 2: the hostile name kept as text, notes with their line break; index 1 steps.
    EXPECT_EQ(cues[3][2], "'=1+2, <b>\"Out\" & 'in'</b>");
    // The CRLF set in SetUp comes back as a single \n.
    EXPECT_EQ(cues[3][3], "line one\nline <two>");
    EXPECT_EQ(cues[2][5], "00:00:08:00");
    // Index 3: MIDI program change to QLab, Play From/To; index 10 pulses relay 3; 12 is relative.
    EXPECT_EQ(cues[4][7], "port A, ch 1 (QLab), program 1");
    EXPECT_EQ(cues[4][6], "Play From 00:03:00:00; Play To 00:04:35:00");
    EXPECT_EQ(cues[11][8], "3 Pulse");
    EXPECT_EQ(cues[13][1], "yes");
    EXPECT_EQ(cues[1][9], "ctrlrs routes CGs relays");

    const Table& groups = tables[1];
    EXPECT_EQ(groups[0], (std::vector<std::string>{"cue", "name", "control group", "title", "members"}));
    std::vector<std::vector<std::string>> firstCue;
    // Keeps control group, title and members of the rows whose cue column is "1.00".
    for (const auto& row : groups)
        if (row[0] == "1.00") firstCue.push_back({row[2], row[3], row[4]});
    EXPECT_EQ(firstCue, (std::vector<std::vector<std::string>>{
                            {"1", "Leads", "1 Eliza, 2 Henry"},
                            {"2", "Ensemble", "3 Mrs Pea, 4 Freddy, 5 Pickrng, 6 Doolitl"},
                            {"3", "Band", Leads + ", 7 Ensbl 1, 8 Ensbl 2"},
                            {"4", "FX", Leads},
                            {"5", "Leads", "set Leads: " + Leads},
                            {"6", "Leads", "bank Leads: " + Leads + ", 7 Ensbl 1, 8 Ensbl 2"}}));
}

TEST_F(CueSheetTest, HtmlEscapesShowTextsAndHoldsTheSameRows)
{
    const CueSheet sheet = BuildCueSheet(show_);
    const std::string html = CueSheetHtml(sheet);
    // No raw <b> anywhere, so the hostile name was escaped.
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("@media print"), std::string::npos);

    const Table cues = HtmlTable(html, "cues");
    ASSERT_EQ(cues.size(), 1u + sheet.Cues.size());
    for (size_t k = 0; k < sheet.Cues.size(); ++k) {
        const CueSheetRow& r = sheet.Cues[k];
        // The HTML row has nine cells: the relative flag becomes an " R" suffix on the number
        // instead of a column of its own.
        EXPECT_EQ(cues[k + 1],
                  (std::vector<std::string>{r.Number + (r.Relative ? " R" : ""), r.Name, r.Notes, r.Crossfade,
                                            r.StepTime, r.MachineControl, r.Midi, r.Relays, r.Scope}));
    }
    EXPECT_EQ(cues[3][1], "=1+2, <b>\"Out\" & 'in'</b>");

    const Table groups = HtmlTable(html, "groups");
    ASSERT_GE(groups.size(), 5u);
    // Row 0 is the header, so row 3 is CG3.
    EXPECT_EQ(groups[3], (std::vector<std::string>{"CG3", "Band", Leads + ", 7 Ensbl 1, 8 Ensbl 2"}));
}

TEST_F(CueSheetTest, MidiReadsAsAMusicianReadsIt)
{
    // Port A channel 5 is unnamed with programs from 1; port B channel 1 is
    // "Lights" with programs from 0.
    show_.MidiChannelNames.SetName(5, "");
    // With base 1, a program byte 0 on port A channel 5 reads "program 1". Port B channel 1 with
    // base 0 reads "program 0".
    show_.MidiChannelNames.SetProgramBase(5, 1);
    show_.MidiChannelNames.SetProgramBase(17, 0);
    // Each event starts with a port letter. The MIDI status byte gives kind and channel, so 0x94
    // is note on, channel 5, and 0x40 and 0x64 read as 64 and 100.
    const struct {
        Bytes Event;
        const char* Text;
    } cases[] = {
        {{'A', 0x94, 0x40, 0x64}, "port A, ch 5, note on 64 vel 100"},
        {{'A', 0x84, 0x40, 0x00}, "port A, ch 5, note off 64 vel 0"},
        {{'B', 0xB0, 0x07, 0x7F}, "port B, ch 1 (Lights), cc 7 value 127"},
        {{'A', 0xC4, 0x00}, "port A, ch 5, program 1"},
        {{'B', 0xC0, 0x00}, "port B, ch 1 (Lights), program 0"},
        {{0xC2, 0x05}, "port T, ch 3 (T3), program 6"},
        {{'A', 0xF8}, "port A, bytes F8"},
        {{'T', 0xF0, 0x43, 0x10, 0xF7}, "port T, system exclusive F0 43 10 F7"},
        {{'A', 0x94, 0x40}, "port A, ch 5, incomplete event 94 40"},
    };
    CueRecord& cue = *GetCue(show_, 3);
    ASSERT_NE(cue.Midi, nullptr);
    for (const auto& c : cases) {
        // The same MIDI entry of cue index 3 is overwritten, and the sheet is rebuilt for each
        // case.
        cue.Midi->Data = c.Event;
        EXPECT_EQ(BuildCueSheet(show_).Cues[3].Midi, c.Text);
    }
    // Several events of one cue follow each other.
    cue.Midi->Data = {'A', 0x94, 0x40, 0x64, 'A', 0xC4, 0x02};
    // Events are joined with "; ". Program byte 2 with base 1 reads "program 3".
    EXPECT_EQ(BuildCueSheet(show_).Cues[3].Midi, "port A, ch 5, note on 64 vel 100; port A, ch 5, program 3");
}

} // namespace
