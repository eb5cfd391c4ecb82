// k7rev run in-process on session files written by the show builder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/CliApp.h"
#include "session/ShowBuilder.h"
#include "util/FileIO.h"

using namespace k7;
using nlohmann::json;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

struct RunResult {
    int status = -1;
    std::string out, err;
};

RunResult K7(std::vector<std::string> args)
{
    std::ostringstream out, err;
    RunResult r;
    r.status = cli::RunK7Rev(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

const ParameterKey Gain1 = MakeKey(MakeChannelId(1, 1), 1, 1);
const ParameterKey Fader1 = MakeKey(MakeChannelId(1, 1), 3, 1);
const ParameterKey Fader2 = MakeKey(MakeChannelId(1, 2), 3, 1);

// Five cues 1.00 Preshow, 2.00 "Overture, loud", 2.50 Scene (MIDI), 3.00 (no
// name), 4.00 End (MIDI); two input channels; a preset file with one alias.
void MakeShow(Show& show)
{
    show.SessionName = "Test show";
    show.Console.ConsoleRecord[26] = 2; // 25 frames per second
    AddChannel(show, 1, 1, "Vox", 1);
    AddChannel(show, 1, 2, "Gtr", 1);
    const ChannelEntry& vox = *FindChannel(show.Console, MakeChannelId(1, 1));
    AddCueMap(show, {Gain1, Fader1, Fader2});
    CueRecord& live = SetLiveSnapshot(show);
    live.Values = {10, 20, 30};
    const char* names[] = {"Preshow", "Overture, loud", "Scene", "", "End"};
    const int32_t numbers[] = {100, 200, 250, 300, 400};
    for (int i = 0; i < 5; ++i) {
        CueRecord& c = AddCue(show, numbers[i], names[i]);
        c.Values = {static_cast<uint8_t>(11 * i), static_cast<uint8_t>(100 + i), static_cast<uint8_t>(50 + i)};
        c.Timing.TextColour = 0;
        c.Timing.BackColour = DefaultBackColour;
        for (int item = 1; item <= 2; ++item) c.SetScopeItem(3, item, true);
        c.SetInputBit(0, true);
        c.SetInputBit(1, true);
    }
    CueRecord& overture = *GetCue(show, 1);
    overture.Notes = "Wait for the conductor\rthen go";
    overture.Crossfade = 50;
    overture.Timing.UseStepTime = 1;
    overture.Timing.StepDuration = 4 * 25 * 8; // 8 seconds
    overture.Timing.MachineControl = McPlayFrom | McPlayTo;
    overture.Timing.PlayFrom = 4 * 25 * 60;
    overture.Timing.PlayTo = 4 * 25 * 120;
    // Cue 2.00 names input 1 "Lead" and recalls names.
    overture.Flags |= CueFlagInputNames;
    overture.SetScopeItem(1, 1, true);
    CueChannelRecord lead = CueChannelRecord::ForChannel(vox.Id());
    lead.SetName("Lead");
    overture.Channels.push_back(lead);
    AddMidiEntry(show, 2, {'A', 0x90, 0x3C, 0x7F});
    AddMidiEntry(show, 4, {'B', 0xC0, 0x05});
    const int presetMap = AddPresetMap(show, {MakeKey(0, 4, 3)}, true);
    AddPresetEntry(show, 0, "Singer", presetMap, {42}, &vox);
}

class K7Rev : public ::testing::Test {
protected:
    fs::path dir;
    fs::path ses, pre;

    void SetUp() override
    {
        static std::atomic<int> counter{0};
        dir =
            fs::temp_directory_path() / ("k7rev-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ses = dir / "SHOW.SES";
        pre = dir / "SHOW.PRE";
        Show show;
        MakeShow(show);
        ConsoleStyle style;
        style.Fields.SizedExtra = 3; // a newer console's longer records
        style.Unknown = {{77, Bytes{1, 2, 3, 4}}};
        WriteFileAtomic(ses, BuildSessionFile(show, style));
        WriteFileAtomic(pre, BuildPresetFile(show, style));
    }
    void TearDown() override { fs::remove_all(dir); }

    json Dump()
    {
        RunResult r = K7({"dump", ses.string(), "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out);
    }
    Bytes FileBytes(const fs::path& p) { return ReadWholeFile(p); }
};

json& Cues(json& dump) { return dump["cueList"]["cues"]; }

void Reindex(json& dump)
{
    int i = 0;
    for (json& c : Cues(dump)) c["index"] = i++;
}

struct EditCase {
    const char* label;
    std::vector<std::string> args;     // after the file
    std::function<void(json&)> expect; // turns the dump before into the dump after
};

TEST_F(K7Rev, EveryEditLoadsBackWithThatEditAndNothingElse)
{
    const EditCase cases[] = {
        {"rename",
         {"rename", "2.50", "New scene"},
         [](json& d) {
             Cues(d)[2]["name"] = "New scene";
             d["midiList"][0]["name"] = "New scene"; // the cue's MIDI entry follows
         }},
        {"rename by index", {"rename", "3", "Dark", "--index"}, [](json& d) { Cues(d)[3]["name"] = "Dark"; }},
        {"rename clears", {"rename", "1", "", "--index"}, [](json& d) { Cues(d)[1]["name"] = ""; }},
        {"rename MIDI cue",
         {"rename", "4.00", "Final"},
         [](json& d) {
             Cues(d)[4]["name"] = "Final";
             d["midiList"][1]["name"] = "Final";
         }},
        // Show files hold 8-bit texts: a UTF-8 argument is stored as the console stores it, and the dump gives it back.
        {"rename 8-bit", {"rename", "3.00", "Caf\xC3\xA9"}, [](json& d) { Cues(d)[3]["name"] = "Caf\xC3\xA9"; }},
        {"notes", {"notes", "3.00", "Blackout"}, [](json& d) { Cues(d)[3]["notes"] = "Blackout"; }},
        {"notes lines",
         {"notes", "3.00", "Blackout\nthen\r\ngo"},
         [](json& d) { Cues(d)[3]["notes"] = "Blackout\r\nthen\r\ngo"; }},
        {"colour",
         {"colour", "2.00", "--text", "#FF8000", "--background", "#000010"},
         [](json& d) {
             Cues(d)[1]["textColour"] = 0x0080FF;
             Cues(d)[1]["backColour"] = 0x100000;
         }},
        {"colour text only", {"colour", "2.00", "--text", "255"}, [](json& d) { Cues(d)[1]["textColour"] = 255; }},
        {"scope relays",
         {"scope", "3.00", "244", "on"},
         [](json& d) { Cues(d)[3]["flags"] = Cues(d)[3]["flags"].get<int>() | 0x0800; }},
        {"scope off",
         {"scope", "2.00", "217", "off"},
         [](json& d) {
             // Section 3 item 1 is bit 1 of the third scope set (bytes 46..68).
             std::string scope = Cues(d)[1]["scope"];
             scope[2 * 46 + 1] = '4'; // items 1 and 2 were on (0x06): item 2 stays
             Cues(d)[1]["scope"] = scope;
         }},
        {"renumber",
         {"renumber", "2.00", "3.00", "--yes"},
         [](json& d) {
             // Between 1.00 and 4.00 in steps of 300 / 4 = 75, adjusted to 70.
             for (auto [i, n] : {std::pair{1, 170}, std::pair{2, 240}, std::pair{3, 310}}) {
                 Cues(d)[i]["number"] = n;
                 Cues(d)[i]["numberText"] = std::to_string(n / 100) + "." + std::to_string(n % 100);
             }
         }},
        {"insert",
         {"insert", "2.00"},
         [](json& d) {
             json copy = Cues(d)[1];
             copy["name"] = "";
             copy["notes"] = "";
             copy["number"] = 220;
             copy["numberText"] = "2.20";
             Cues(d).insert(Cues(d).begin() + 2, copy);
             Reindex(d);
             d["midiList"][0]["cue"] = 3;
             d["midiList"][1]["cue"] = 5;
             Cues(d)[3]["midiEntry"] = 1;
             Cues(d)[5]["midiEntry"] = 2;
         }},
        {"delete",
         {"delete", "3.00", "--yes"},
         [](json& d) {
             Cues(d).erase(3);
             Reindex(d);
             d["midiList"][1]["cue"] = 3;
         }},
        {"delete releases MIDI",
         {"delete", "2.50", "--yes"},
         [](json& d) {
             Cues(d).erase(2);
             Reindex(d);
             d["midiList"].erase(0);
             d["midiList"][0]["cue"] = 3;
             Cues(d)[3]["midiEntry"] = 1;
         }},
        {"move",
         {"move", "3.00", "2.00"},
         [](json& d) {
             json moved = Cues(d)[3];
             moved["number"] = 150;
             moved["numberText"] = "1.50";
             Cues(d).erase(3);
             Cues(d).insert(Cues(d).begin() + 1, moved);
             Reindex(d);
             d["midiList"][0]["cue"] = 3;
         }},
    };
    for (const EditCase& c : cases) {
        TearDown();
        SetUp();
        json expected = Dump();
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, ses.string());
        RunResult r = K7(args);
        ASSERT_EQ(r.status, 0) << c.label << ": " << r.err;
        c.expect(expected);
        json after = Dump();
        EXPECT_TRUE(after == expected) << c.label << "\n" << json::diff(expected, after).dump(1);
    }
}

TEST_F(K7Rev, RelativeChangesTheCuesKindAndValuesOnly)
{
    json before = Dump();
    RunResult r = K7({"relative", ses.string(), "3.00", "on"});
    ASSERT_EQ(r.status, 0) << r.err;
    json after = Dump();
    EXPECT_EQ(Cues(after)[3]["relative"], true);
    EXPECT_EQ(Cues(after)[3]["header"]["kind"], 2);
    for (json* d : {&before, &after})
        for (const char* field : {"relative", "values", "signBits", "header"}) Cues(*d)[3].erase(field);
    EXPECT_EQ(after, before);

    ASSERT_EQ(K7({"relative", ses.string(), "3.00", "off"}).status, 0);
    json last = Dump();
    EXPECT_EQ(Cues(last)[3]["relative"], false);
}

TEST_F(K7Rev, RefusedAndFailedEditsLeaveTheFileUntouched)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says; // in stdout or stderr
    };
    const Case cases[] = {
        {{"delete", "1.00", "--yes"}, 2, "The first cue cannot be deleted"},
        {{"delete", "2.50"}, 2, "Are you sure you want to delete\nCue 2.50 Scene?"},
        {{"renumber", "2.00", "3.00"}, 2, "Renumber Cues between 1.00 and 4.00\nin steps of 0.70?"},
        {{"renumber", "3.00", "2.00", "--yes"}, 2, "comes after"},
        {{"rename", "9.99", "x"}, 2, "there is no cue 9.99"},
        {{"rename", "2.5x", "x"}, 2, "is not a cue number"},
        {{"rename", "5", "x", "--index"}, 2, "no cue at index 5"},
        {{"scope", "2.00", "156", "on"}, 2, "not a scope parameter"},
        {{"scope", "2.00", "211", "maybe"}, 2, "neither on nor off"},
        {{"colour", "2.00", "--text", "red"}, 2, "not a colour"},
        {{"colour", "2.00"}, 2, "--text or --background"},
        {{"rename", "2.00"}, 2, "NAME"},
        {{"rename", "2.00", "Dry", "--dry-run"}, 0, "dry run"},
        {{"relative", "2.00", "off"}, 0, "already absolute"},
        {{"move", "2.00", "2.00"}, 0, "nothing was changed"},
    };
    const Bytes original = FileBytes(ses);
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, ses.string());
        RunResult r = K7(args);
        EXPECT_EQ(r.status, c.status) << args[0] << " " << args[2];
        EXPECT_THAT(r.out + r.err, HasSubstr(c.says)) << args[0] << " " << args[2];
        EXPECT_EQ(FileBytes(ses), original) << args[0] << " " << args[2];
    }
}

TEST_F(K7Rev, FilesThatAreNotSessionsOrAreDamagedAreNotChanged)
{
    // A preset file, a missing file, and a session cut off inside its cue list.
    const Bytes presets = FileBytes(pre);
    RunResult r = K7({"rename", pre.string(), "2.00", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("is not a session file"));
    EXPECT_EQ(FileBytes(pre), presets);

    r = K7({"rename", (dir / "NONE.SES").string(), "2.00", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("cannot find"));
    EXPECT_FALSE(fs::exists(dir / "NONE.SES"));

    Bytes cut = FileBytes(ses);
    cut.resize(cut.size() * 2 / 3);
    WriteFileAtomic(ses, cut);
    r = K7({"rename", ses.string(), "2.00", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("was not changed"));
    EXPECT_EQ(FileBytes(ses), cut);
    EXPECT_EQ(K7({"resave", ses.string()}).status, 1);
    EXPECT_EQ(FileBytes(ses), cut);
}

TEST_F(K7Rev, CheckReportsEveryProblemWithItsSectionAndOffset)
{
    RunResult r = K7({"check", ses.string()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr("no problems found"));
    EXPECT_EQ(K7({"check", pre.string()}).status, 0);

    // Point the MIDI list's directory entry past the end of the file and break
    // the cue list's leading tag.
    Bytes file = FileBytes(ses);
    uint32_t cueListOffset = 0;
    for (int k = 0; k < 31; ++k) {
        const uint32_t e = GetU32(file.data() + 128 + 4 * k);
        if (e >> 24 == 223) PutU32(file.data() + 128 + 4 * k, 223u << 24 | 0xFFFFF0);
        if (e >> 24 == 210) cueListOffset = e & 0xFFFFFF;
    }
    ASSERT_NE(cueListOffset, 0u);
    file[cueListOffset] = 0x99;
    WriteFileAtomic(ses, file);
    r = K7({"check", ses.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr("MIDI list"));
    EXPECT_THAT(r.out, HasSubstr("past the end of the file"));
    EXPECT_THAT(r.out, HasSubstr("offset " + std::to_string(cueListOffset)));
    EXPECT_THAT(r.out, HasSubstr("problems found"));

    Bytes tiny(100, 0);
    WriteFileAtomic(dir / "TINY.SES", tiny);
    r = K7({"check", (dir / "TINY.SES").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr("shorter than its 256-byte header"));
}

TEST_F(K7Rev, DamagedFilesGiveProblemsNeverCrashesOrChanges)
{
    // Cut the session at many lengths and flip bytes through it: every read-only
    // command ends with a status, and an edit never writes a damaged show.
    const Bytes whole = FileBytes(ses);
    std::vector<Bytes> variants;
    for (size_t len = 0; len < whole.size(); len += 1 + whole.size() / 30)
        variants.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(len));
    for (size_t at = 256; at < whole.size(); at += 1 + whole.size() / 30) {
        Bytes b = whole;
        b[at] ^= 0xFF;
        b[at + 1 < b.size() ? at + 1 : at] ^= 0x80;
        variants.push_back(b);
    }
    for (const Bytes& v : variants) {
        WriteFileAtomic(ses, v);
        for (const char* command : {"check", "info", "cues", "dump"}) {
            const int status = K7({command, ses.string()}).status;
            EXPECT_TRUE(status == 0 || status == 1) << command << " on " << v.size() << " bytes";
        }
        const int status = K7({"rename", ses.string(), "0", "x", "--index"}).status;
        if (status != 0) {
            EXPECT_EQ(FileBytes(ses), v) << v.size() << " bytes";
        }
        if (v.size() < whole.size()) {
            EXPECT_NE(status, 0) << v.size() << " bytes";
        }
    }
}

TEST_F(K7Rev, ResaveKeepsTheShow)
{
    json before = Dump();
    RunResult r = K7({"resave", ses.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("SHOW.PRE"));
    EXPECT_EQ(Dump(), before);
}

TEST_F(K7Rev, CuesListsEveryCueInEachForm)
{
    RunResult r = K7({"cues", ses.string(), "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], "1,2.00,\"Overture, loud\",absolute,02:00,00:00:08:00,yes,,Wait for the conductor,"
                        "ctrlrs routes xfade step play");
    EXPECT_EQ(lines[3], "2,2.50,Scene,absolute,,,no,1,,ctrlrs midi");

    r = K7({"cues", ses.string(), "--json", "--decimal"});
    ASSERT_EQ(r.status, 0);
    json cues = json::parse(r.out);
    ASSERT_EQ(cues.size(), 5u);
    EXPECT_EQ(cues[1]["crossfade"], "02.00");
    EXPECT_EQ(cues[1]["stepDuration"], "00:00:08.00");
    EXPECT_EQ(cues[4]["midiEntry"], "2");

    r = K7({"cues", ses.string()});
    EXPECT_THAT(r.out, HasSubstr("Overture, loud"));
    EXPECT_EQ(K7({"cues", ses.string(), "--csv", "--json"}).status, 2);
}

TEST_F(K7Rev, InfoCountsWhatTheSessionHolds)
{
    RunResult r = K7({"info", ses.string(), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json info = json::parse(r.out);
    EXPECT_EQ(info["sessionName"], "Test show");
    EXPECT_EQ(info["framesPerSecond"], 25);
    EXPECT_EQ(info["cues"], 5);
    EXPECT_EQ(info["channels"], 2);
    EXPECT_EQ(info["midiEntries"], 2);
    EXPECT_EQ(info["presets"]["0"], 1);
    EXPECT_THAT(K7({"info", ses.string()}).out, HasSubstr("Test show"));
}

TEST_F(K7Rev, RecallReportsLiveValuesChannelsAndTiming)
{
    RunResult r = K7({"recall", ses.string(), "2.00", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json rc = json::parse(r.out);
    // The faders are in scope through section 3, the gain through the cue's input-name flag.
    EXPECT_EQ(rc["liveValues"], json::parse(R"([{"key":"0101:01:01","old":10,"new":11},
                                                 {"key":"0101:03:01","old":20,"new":101},
                                                 {"key":"0102:03:01","old":30,"new":51}])"));
    ASSERT_EQ(rc["channels"].size(), 1u);
    EXPECT_EQ(rc["channels"][0]["changes"][0], json::parse(R"({"field":"name","old":"Vox","new":"Lead"})"));
    EXPECT_EQ(rc["timing"]["stepFollow"]["after"], "00:00:08:00");
    EXPECT_EQ(rc["timing"]["playFrom"], "00:01:00:00");
    EXPECT_EQ(rc["timing"]["playTo"], "00:02:00:00");
    EXPECT_EQ(rc["timing"]["transport"], "running");

    const Bytes original = FileBytes(ses);
    r = K7({"recall", ses.string(), "2.00"});
    EXPECT_THAT(r.out, HasSubstr("name \"Vox\" -> \"Lead\""));
    EXPECT_EQ(FileBytes(ses), original); // recall never saves
    EXPECT_EQ(K7({"recall", ses.string(), "7.00"}).status, 2);
}

TEST_F(K7Rev, MessagesShowWhatMirroredConsolesWouldBeSent)
{
    RunResult r = K7({"delete", ses.string(), "2.50", "--yes", "--messages", "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("message: MIDIEntryChange 205 entry 0\n"
                                 "message: CueParameter 243 cue 2 value 0\n"
                                 "message: CueParameter 89 cue 2 value 0\n"));
}

TEST(K7RevUsage, HelpVersionAndBadUsage)
{
    RunResult r = K7({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("1.39.393"));
    r = K7({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("renumber"));
    EXPECT_EQ(K7({}).status, 2);
    EXPECT_EQ(K7({"frobnicate"}).status, 2);
    EXPECT_EQ(K7({"cues"}).status, 2);
}

TEST(K7RevDemo, WritesADemoShowThatChecksClean)
{
    const fs::path dir = fs::temp_directory_path() / ("k7rev-demo-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    RunResult r = K7({"demo", dir.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(K7({"check", (dir / "DEMO.SES").string()}).status, 0);
    EXPECT_EQ(K7({"check", (dir / "DEMO.PRE").string()}).status, 0);
    fs::remove_all(dir);
}

TEST(K7RevProgram, ExitStatusReachesTheShell)
{
    const std::string program = K7REV_PROGRAM;
    EXPECT_EQ(std::system((program + " --version > /dev/null").c_str()), 0);
    const int status = std::system((program + " rename /nonexistent/X.SES 1 x 2> /dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
