// k7rev run in-process on session files written by the show builder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "K7RevRun.h"
#include "session/ShowBuilder.h"
#include "support/TempFolder.h"
#include "util/FileIO.h"
#include "util/FileLock.h"

using namespace k7;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

using test::K7;
using test::RunResult;

// Tests k7rev end to end on a small session file and preset file that SetUp builds with the show
// builder before each test. Commands run in-process through K7, or as separate processes through
// SpawnK7 and Wait. Most tests compare a dump --json taken after a command with one taken before
// it, so each edit must change exactly what it should. Others use damaged, locked, read-only or
// non-file paths and check the exit status, the message and that the bytes on disk are unchanged.
// These three keys make up the cue map, in this order.
const ParameterKey Gain1 = MakeKey(MakeChannelId(1, 1), 1, 1);
const ParameterKey Fader1 = MakeKey(MakeChannelId(1, 1), 3, 1);
const ParameterKey Fader2 = MakeKey(MakeChannelId(1, 2), 3, 1);

// Five cues 1.00 Preshow, 2.00 "Overture, loud", 2.50 Scene (MIDI), 3.00 (no
// name), 4.00 End (MIDI); two input channels; a preset file with one alias.
void MakeShow(Show& show)
{
    show.SessionName = "Test show";
    // The frame rate set here is what makes 25 the divisor in every typed time below.
    show.Console.ConsoleRecord[26] = 2; // 25 frames per second
    AddChannel(show, 1, 1, "Vox", 1);
    AddChannel(show, 1, 2, "Gtr", 1);
    const ChannelEntry& vox = *FindChannel(show.Console, MakeChannelId(1, 1));
    AddCueMap(show, {Gain1, Fader1, Fader2});
    // The live snapshot gives the "old" values that recall compares with: 10, 20 and 30.
    CueRecord& live = SetLiveSnapshot(show);
    live.Values = {10, 20, 30};
    const char* names[] = {"Preshow", "Overture, loud", "Scene", "", "End"};
    const int32_t numbers[] = {100, 200, 250, 300, 400};
    for (int i = 0; i < 5; ++i) {
        CueRecord& c = AddCue(show, numbers[i], names[i]);
        // Cue i gets {11i, 100+i, 50+i}, so cue 2.00 (i = 1) holds 11, 101 and 51, which are the
        // "new" values that recall reports.
        c.Values = {static_cast<uint8_t>(11 * i), static_cast<uint8_t>(100 + i), static_cast<uint8_t>(50 + i)};
        c.Timing.TextColour = 0;
        c.Timing.BackColour = DefaultBackColour;
        // Both faders are in scope through section 3, and both inputs are marked, for every cue.
        for (int item = 1; item <= 2; ++item) c.SetScopeItem(3, item, true);
        c.SetInputBit(0, true);
        c.SetInputBit(1, true);
    }
    CueRecord& overture = *GetCue(show, 1);
    overture.Notes = "Wait for the conductor\rthen go";
    overture.Crossfade = 50;
    overture.Timing.UseStepTime = 1;
    // A second is 4 * 25 units of step time, so this is 800.
    overture.Timing.StepDuration = 4 * 25 * 8; // 8 seconds
    overture.Timing.MachineControl = McPlayFrom | McPlayTo;
    // One minute, shown as 00:01:00:00; PlayTo below is two minutes.
    overture.Timing.PlayFrom = 4 * 25 * 60;
    overture.Timing.PlayTo = 4 * 25 * 120;
    // Cue 2.00 names input 1 "Lead" and recalls names.
    overture.Flags |= CueFlagInputNames;
    overture.SetScopeItem(1, 1, true);
    CueChannelRecord lead = CueChannelRecord::ForChannel(vox.Id());
    lead.SetName("Lead");
    overture.Channels.push_back(lead);
    // The first argument is the cue index, so 2.50 and 4.00 hold the two MIDI entries.
    AddMidiEntry(show, 2, {'A', 0x90, 0x3C, 0x7F});
    AddMidiEntry(show, 4, {'B', 0xC0, 0x05});
    const int presetMap = AddPresetMap(show, {MakeKey(0, 4, 3)}, true);
    AddPresetEntry(show, 0, "Singer", presetMap, {42}, &vox);
}

// Fixture that writes SHOW.SES and SHOW.PRE into its own temporary folder, using a console style
// with longer records and an extra unknown section, so edits must carry both through.
class K7Rev : public ::testing::Test {
protected:
    test::TempFolder folder_{"k7rev-test"};
    const fs::path& dir_ = folder_.Path();
    fs::path ses_, pre_;

    void SetUp() override
    {
        ses_ = dir_ / "SHOW.SES";
        pre_ = dir_ / "SHOW.PRE";
        Show show;
        MakeShow(show);
        ConsoleStyle style;
        style.Fields.SizedExtra = 3; // a newer console's longer records
        style.Unknown = {{77, Bytes{1, 2, 3, 4}}};
        // Both files are written in full by WriteFileAtomic before any command reads them.
        WriteFileAtomic(ses_, BuildSessionFile(show, style));
        WriteFileAtomic(pre_, BuildPresetFile(show, style));
    }
    json Dump()
    {
        RunResult r = K7({"dump", ses_.string(), "--json"});
        // A failed dump is reported here, and the parse of its empty output then fails as well.
        EXPECT_EQ(r.Status, 0) << r.Err;
        return json::parse(r.Out);
    }
    Bytes FileBytes(const fs::path& p) { return ReadWholeFile(p); }
};

json& Cues(json& dump) { return dump["cueList"]["cues"]; }

// After an insert, erase or move, the index of each cue is set again from its position in the
// list.
void Reindex(json& dump)
{
    int i = 0;
    for (json& c : Cues(dump)) c["index"] = i++;
}

struct EditCase {
    const char* Label;
    std::vector<std::string> Args;     // after the file
    // Each case edits the dump taken before the command so that it matches the dump expected after
    // it.
    std::function<void(json&)> Expect; // turns the dump before into the dump after
};

TEST_F(K7Rev, EveryEditLoadsBackWithThatEditAndNothingElse)
{
    const EditCase cases[] = {
        {"rename",
         {"rename", "2.50", "New scene"},
         [](json& d) {
             Cues(d)[2]["name"] = "New scene";
             // Renaming a cue that has a MIDI entry also renames that entry.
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
             // The #RRGGBB argument is stored with its bytes reversed: #FF8000 becomes 0x0080FF,
             // with red in the low byte.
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
             // The scope is a hex string with two characters per byte, so 2 * 46 + 1 is the low
             // digit of byte 46.
             scope[2 * 46 + 1] = '4'; // items 1 and 2 were on (0x06): item 2 stays
             Cues(d)[1]["scope"] = scope;
         }},
        // Crossfade, step and machine control, read as the windows read a typed time (25 frames per second).
        {"crossfade", {"crossfade", "2.50", "03:15"}, [](json& d) { Cues(d)[2]["crossfade"] = 3 * 25 + 15; }},
        {"step duration", {"step", "3.00", "1:00"}, [](json& d) { Cues(d)[3]["stepDuration"] = 4 * 25; }},
        {"step time off", {"step", "2.00", "off"}, [](json& d) { Cues(d)[1]["useStepTime"] = 0; }},
        {"play from typed into an empty point switches it on",
         {"play-from", "3.00", "00:01:00:00"},
         [](json& d) {
             // 4 * 25 * 60 = 6000 step units is one minute, and because cue 3.00 had no machine
             // control, only McPlayFrom ends up set.
             Cues(d)[3]["playFrom"] = 4 * 25 * 60;
             Cues(d)[3]["machineControl"] = McPlayFrom;
         }},
        {"play to cleared switches it off",
         {"play-to", "2.00", ""},
         [](json& d) {
             Cues(d)[1]["playTo"] = 0;
             // Cue 2.00 had McPlayFrom | McPlayTo set, and clearing its play-to point leaves only
             // McPlayFrom.
             Cues(d)[1]["machineControl"] = McPlayFrom;
         }},
        {"locate to on", {"locate-to", "2.00", "on"}, [](json& d) { Cues(d)[1]["machineControl"] = 7; }},
        {"renumber",
         {"renumber", "2.00", "3.00", "--yes"},
         [](json& d) {
             // Between 1.00 and 4.00 in steps of 300 / 4 = 75, adjusted to 70.
             for (auto [i, n] : {std::pair{1, 170}, std::pair{2, 240}, std::pair{3, 310}}) {
                 Cues(d)[i]["number"] = n;
                 // 170 gives "1." plus "70", which is "1.70"; all three remainders here have two
                 // digits.
                 Cues(d)[i]["numberText"] = std::to_string(n / 100) + "." + std::to_string(n % 100);
             }
         }},
        {"insert",
         {"insert", "2.00"},
         [](json& d) {
             // The new cue is a copy of 2.00 with a blank name and blank notes, numbered 2.20 and
             // placed between 2.00 and 2.50.
             json copy = Cues(d)[1];
             copy["name"] = "";
             copy["notes"] = "";
             copy["number"] = 220;
             copy["numberText"] = "2.20";
             Cues(d).insert(Cues(d).begin() + 2, copy);
             Reindex(d);
             // The cues holding MIDI move from indexes 2 and 4 to 3 and 5, and both the entries
             // and the cues' midiEntry numbers are expected to follow.
             d["midiList"][0]["cue"] = 3;
             d["midiList"][1]["cue"] = 5;
             Cues(d)[3]["midiEntry"] = 1;
             Cues(d)[5]["midiEntry"] = 2;
         }},
        {"delete",
         {"delete", "3.00", "--yes"},
         [](json& d) {
             // Cue 4.00 moves down to index 3, and its MIDI entry follows it.
             Cues(d).erase(3);
             Reindex(d);
             d["midiList"][1]["cue"] = 3;
         }},
        {"delete releases MIDI",
         {"delete", "2.50", "--yes"},
         [](json& d) {
             Cues(d).erase(2);
             Reindex(d);
             // The entry of 2.50 goes with it, so 4.00's entry becomes the first in the list,
             // numbered 1, and its cue index becomes 3.
             d["midiList"].erase(0);
             d["midiList"][0]["cue"] = 3;
             Cues(d)[3]["midiEntry"] = 1;
         }},
        {"move",
         {"move", "3.00", "2.00"},
         [](json& d) {
             json moved = Cues(d)[3];
             // Moving 3.00 before 2.00 numbers it 1.50, between 1.00 and 2.00, which pushes 2.50
             // to index 3.
             moved["number"] = 150;
             moved["numberText"] = "1.50";
             Cues(d).erase(3);
             Cues(d).insert(Cues(d).begin() + 1, moved);
             Reindex(d);
             d["midiList"][0]["cue"] = 3;
         }},
    };
    // TearDown and SetUp rebuild both files, so every case starts from the same show and not from
    // the previous case's edit.
    for (const EditCase& c : cases) {
        TearDown();
        SetUp();
        json expected = Dump();
        std::vector<std::string> args = c.Args;
        // The session path always comes right after the command name.
        args.insert(args.begin() + 1, ses_.string());
        RunResult r = K7(args);
        ASSERT_EQ(r.Status, 0) << c.Label << ": " << r.Err;
        c.Expect(expected);
        json after = Dump();
        // On a mismatch, json::diff prints the patch from the expected dump to the actual one.
        EXPECT_TRUE(after == expected) << c.Label << "\n" << json::diff(expected, after).dump(1);
    }
}

TEST_F(K7Rev, RelativeChangesTheCuesKindAndValuesOnly)
{
    json before = Dump();
    RunResult r = K7({"relative", ses_.string(), "3.00", "on"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    json after = Dump();
    EXPECT_EQ(Cues(after)[3]["relative"], true);
    // Turning a cue relative sets its header kind to 2 and may rewrite its values and sign bits;
    // these four fields are removed from both dumps, and everything else must match.
    EXPECT_EQ(Cues(after)[3]["header"]["kind"], 2);
    for (json* d : {&before, &after})
        for (const char* field : {"relative", "values", "signBits", "header"}) Cues(*d)[3].erase(field);
    EXPECT_EQ(after, before);

    ASSERT_EQ(K7({"relative", ses_.string(), "3.00", "off"}).Status, 0);
    json last = Dump();
    EXPECT_EQ(Cues(last)[3]["relative"], false);
}

TEST_F(K7Rev, RefusedAndFailedEditsLeaveTheFileUntouched)
{
    struct Case {
        std::vector<std::string> Args;
        int Status;
        const char* Says; // in stdout or stderr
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
        {{"crossfade", "2.00", "75:00"}, 2, "Invalid crossfade time entered"},   // a minute or more
        {{"crossfade", "2.00", "02:30"}, 2, "Invalid crossfade time entered"},   // 30 frames at 25 per second
        {{"crossfade", "2.00", "1:02:15"}, 2, "Invalid crossfade time entered"}, // a minute and 2 s
        {{"step", "2.00", "soon"}, 2, "Invalid step duration entered"},
        {{"play-from", "2.00", "x"}, 2, "Invalid Play From timecode entered"},
        {{"locate-to", "9.99", "on"}, 2, "there is no cue 9.99"},
        {{"rename", "2.00"}, 2, "NAME"},
        {{"rename", "2.00", "Dry", "--dry-run"}, 0, "dry run"},
        {{"relative", "2.00", "off"}, 0, "already absolute"},
        {{"move", "2.00", "2.00"}, 0, "nothing was changed"},
    };
    // All cases run against the same file, which must stay byte-identical after each of them,
    // including the three that exit with status 0 without changing anything.
    const Bytes original = FileBytes(ses_);
    for (const Case& c : cases) {
        std::vector<std::string> args = c.Args;
        args.insert(args.begin() + 1, ses_.string());
        RunResult r = K7(args);
        EXPECT_EQ(r.Status, c.Status) << args[0] << " " << args[2];
        EXPECT_THAT(r.Out + r.Err, HasSubstr(c.Says)) << args[0] << " " << args[2];
        EXPECT_EQ(FileBytes(ses_), original) << args[0] << " " << args[2];
    }
}

TEST_F(K7Rev, FilesThatAreNotSessionsOrAreDamagedAreNotChanged)
{
    // A preset file, a missing file, and a session cut off inside its cue list.
    const Bytes presets = FileBytes(pre_);
    // A preset file is refused with status 1, and that file is not rewritten either.
    RunResult r = K7({"rename", pre_.string(), "2.00", "x"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_THAT(r.Err, HasSubstr("is not a session file"));
    EXPECT_EQ(FileBytes(pre_), presets);

    r = K7({"rename", (dir_ / "NONE.SES").string(), "2.00", "x"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_THAT(r.Err, HasSubstr("cannot find"));
    // A missing file is reported, and is not created.
    EXPECT_FALSE(fs::exists(dir_ / "NONE.SES"));

    Bytes cut = FileBytes(ses_);
    // Cutting the file to two thirds of its length ends it inside the cue list, so neither rename
    // nor resave may write it back.
    cut.resize(cut.size() * 2 / 3);
    WriteFileAtomic(ses_, cut);
    r = K7({"rename", ses_.string(), "2.00", "x"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_THAT(r.Err, HasSubstr("was not changed"));
    EXPECT_EQ(FileBytes(ses_), cut);
    EXPECT_EQ(K7({"resave", ses_.string()}).Status, 1);
    EXPECT_EQ(FileBytes(ses_), cut);
}

TEST_F(K7Rev, CheckReportsEveryProblemWithItsSectionAndOffset)
{
    RunResult r = K7({"check", ses_.string()});
    EXPECT_EQ(r.Status, 0) << r.Out;
    EXPECT_THAT(r.Out, HasSubstr("no problems found"));
    // Cues without the records a console writes are noted, runs of cues at once.
    EXPECT_THAT(r.Out, HasSubstr(": note: cue 2.00 holds no channel record for Input 2: the editor refuses edits of "
                                 "those there\n"));
    // Cues in a row that lack the same records are reported on one line as a range.
    EXPECT_THAT(r.Out, HasSubstr(": note: cues 2.50 to 4.00 hold no channel record for Input 1-2:"));
    EXPECT_EQ(K7({"check", pre_.string()}).Status, 0);

    // Point the MIDI list's directory entry past the end of the file and break
    // the cue list's leading tag.
    Bytes file = FileBytes(ses_);
    uint32_t cueListOffset = 0;
    // Each 32-bit directory entry from byte 128 on carries a section tag in its top byte and the
    // section's offset in its low 24 bits.
    for (int k = 0; k < 31; ++k) {
        const uint32_t e = GetU32(file.data() + 128 + 4 * k);
        if (e >> 24 == 223) PutU32(file.data() + 128 + 4 * k, 223u << 24 | 0xFFFFF0);
        if (e >> 24 == 210) cueListOffset = e & 0xFFFFFF;
    }
    ASSERT_NE(cueListOffset, 0u);
    // The byte at the cue list's offset is overwritten, and check must report that offset.
    file[cueListOffset] = 0x99;
    WriteFileAtomic(ses_, file);
    r = K7({"check", ses_.string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_THAT(r.Out, HasSubstr("MIDI list"));
    EXPECT_THAT(r.Out, HasSubstr("past the end of the file"));
    EXPECT_THAT(r.Out, HasSubstr("offset " + std::to_string(cueListOffset)));
    EXPECT_THAT(r.Out, HasSubstr("problems found"));

    Bytes tiny(100, 0);
    WriteFileAtomic(dir_ / "TINY.SES", tiny);
    r = K7({"check", (dir_ / "TINY.SES").string()});
    EXPECT_EQ(r.Status, 1);
    // A 100-byte file is too short to hold the 256-byte header that check expects.
    EXPECT_THAT(r.Out, HasSubstr("shorter than its 256-byte header"));
}

TEST_F(K7Rev, DamagedFilesGiveProblemsNeverCrashesOrChanges)
{
    // Cut the session at many lengths and flip bytes through it: every read-only
    // command ends with a status, and an edit never writes a damaged show.
    const Bytes whole = FileBytes(ses_);
    std::vector<Bytes> variants;
    // Truncated lengths run from 0 in steps of 1 + size / 30, which gives about 31 cut files.
    for (size_t len = 0; len < whole.size(); len += 1 + whole.size() / 30)
        variants.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(len));
    // Flips start at 256, after the header, and change two neighbouring bytes; at the last byte
    // the same byte is changed twice.
    for (size_t at = 256; at < whole.size(); at += 1 + whole.size() / 30) {
        Bytes b = whole;
        b[at] ^= 0xFF;
        b[at + 1 < b.size() ? at + 1 : at] ^= 0x80;
        variants.push_back(b);
    }
    for (const Bytes& v : variants) {
        WriteFileAtomic(ses_, v);
        for (const char* command : {"check", "info", "cues", "dump"}) {
            const int status = K7({command, ses_.string()}).Status;
            // Read-only commands may only report success or a problem, never crash or exit with a
            // usage error.
            EXPECT_TRUE(status == 0 || status == 1) << command << " on " << v.size() << " bytes";
        }
        const int status = K7({"rename", ses_.string(), "0", "x", "--index"}).Status;
        if (status != 0) {
            // A rename that fails must leave the damaged bytes exactly as they were.
            EXPECT_EQ(FileBytes(ses_), v) << v.size() << " bytes";
        }
        if (v.size() < whole.size()) {
            // Every truncated variant must make the rename fail.
            EXPECT_NE(status, 0) << v.size() << " bytes";
        }
    }
}

TEST_F(K7Rev, ResaveKeepsTheShow)
{
    json before = Dump();
    RunResult r = K7({"resave", ses_.string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // resave names the preset file it writes alongside the session.
    EXPECT_THAT(r.Out, HasSubstr("SHOW.PRE"));
    EXPECT_EQ(Dump(), before);
}

TEST_F(K7Rev, CuesListsEveryCueInEachForm)
{
    RunResult r = K7({"cues", ses_.string(), "--csv"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> lines;
    std::istringstream in(r.Out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The CSV has a header line and one line for each of the five cues.
    ASSERT_EQ(lines.size(), 6u);
    // The name that contains a comma is quoted, and only the first line of the multi-line notes is
    // shown.
    EXPECT_EQ(lines[2], "1,2.00,\"Overture, loud\",absolute,02:00,00:00:08:00,yes,,Wait for the conductor,"
                        "ctrlrs routes xfade step play");
    EXPECT_EQ(lines[3], "2,2.50,Scene,absolute,,,no,1,,ctrlrs midi");

    r = K7({"cues", ses_.string(), "--json", "--decimal"});
    ASSERT_EQ(r.Status, 0);
    json cues = json::parse(r.Out);
    ASSERT_EQ(cues.size(), 5u);
    // --decimal shows crossfades and step times with decimal seconds instead of frames.
    EXPECT_EQ(cues[1]["crossfade"], "02.00");
    EXPECT_EQ(cues[1]["stepDuration"], "00:00:08.00");
    EXPECT_EQ(cues[4]["midiEntry"], "2");
    EXPECT_EQ(cues[4]["midiEvents"],
              json::parse(R"([{"port":"B","channel":1,"command":"Program Change","data":[5]}])"));
    EXPECT_EQ(cues[2]["midiEvents"], json::parse(R"([{"port":"A","channel":1,"command":"Note on","data":[60,127]}])"));
    EXPECT_EQ(cues[0]["midiEvents"], json::array());

    r = K7({"cues", ses_.string()});
    EXPECT_THAT(r.Out, HasSubstr("Overture, loud"));
    EXPECT_EQ(K7({"cues", ses_.string(), "--csv", "--json"}).Status, 2);
}

// Names and notes beyond ASCII come out once as UTF-8, the JSON carries the
// whole notes, and the table keeps its columns under such names and under a
// step time that is not used ("-").
TEST_F(K7Rev, CuesKeepTextAndColumnsBeyondAscii)
{
    Show show;
    MakeShow(show);
    GetCue(show, 3)->Name = "Caf\xE9 cr\xE8me";
    GetCue(show, 3)->Notes = "Line one\r\nLine two";
    GetCue(show, 1)->Timing.UseStepTime = 0;
    // The show is written again with a default console style, with 8-bit names and with step time
    // switched off on cue 2.00.
    WriteFileAtomic(ses_, BuildSessionFile(show, ConsoleStyle{}));

    RunResult r = K7({"cues", ses_.string(), "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    json cues = json::parse(r.Out);
    EXPECT_EQ(cues[3]["name"], "Caf\u00e9 cr\u00e8me");
    // Stored CR LF and lone CR line breaks both come out as \n in the JSON.
    EXPECT_EQ(cues[3]["notes"], "Line one\nLine two");
    EXPECT_EQ(cues[1]["notes"], "Wait for the conductor\nthen go");

    r = K7({"cues", ses_.string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> lines;
    std::istringstream in(r.Out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u);
    // The trailing "-" marks a step time that is set but not in use.
    EXPECT_THAT(lines[2], HasSubstr("00:00:08:00-"));
    // Every row puts its MIDI entry (or the heading) in the same character column.
    auto column = [](const std::string& line, const std::string& what) {
        const size_t at = line.find(what);
        size_t characters = 0;
        for (size_t k = 0; k < at && k < line.size(); ++k)
            if ((static_cast<unsigned char>(line[k]) & 0xC0) != 0x80) ++characters;
        return at == std::string::npos ? std::string::npos : characters;
    };
    const size_t notes = column(lines[0], "Notes");
    EXPECT_EQ(column(lines[2], "Wait for"), notes);
    EXPECT_EQ(column(lines[4], "Line one"), notes);
    EXPECT_EQ(column(lines[4], "Caf"), column(lines[0], "Name"));
}

TEST_F(K7Rev, InfoCountsWhatTheSessionHolds)
{
    RunResult r = K7({"info", ses_.string(), "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    json info = json::parse(r.Out);
    EXPECT_EQ(info["sessionName"], "Test show");
    EXPECT_EQ(info["framesPerSecond"], 25);
    EXPECT_EQ(info["cues"], 5);
    EXPECT_EQ(info["channels"], 2);
    EXPECT_EQ(info["midiEntries"], 2);
    EXPECT_EQ(info["presets"]["0"], 1);
    EXPECT_THAT(K7({"info", ses_.string()}).Out, HasSubstr("Test show"));
}

TEST_F(K7Rev, RecallReportsLiveValuesChannelsAndTiming)
{
    RunResult r = K7({"recall", ses_.string(), "2.00", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Input 1 is named "Lead" through cue 2.00's channel record, and recall reports this as a
    // change from "Vox".
    json rc = json::parse(r.Out);
    // The faders are in scope through section 3, the gain through the cue's input-name flag.
    // Named as the operator knows them, with the raw key and numbers beside the names.
    EXPECT_EQ(rc["liveValues"], json::parse(R"([
        {"key":"0101:01:01","channel":"Input 1 Vox","parameter":"parameter 1.1","old":10,"new":11,
         "oldText":"10","newText":"11"},
        {"key":"0101:03:01","channel":"Input 1 Vox","parameter":"fader","old":20,"new":101,
         "oldText":"20","newText":"101"},
        {"key":"0102:03:01","channel":"Input 2 Gtr","parameter":"fader","old":30,"new":51,
         "oldText":"30","newText":"51"}])"));
    ASSERT_EQ(rc["channels"].size(), 1u);
    EXPECT_EQ(rc["channels"][0]["changes"][0], json::parse(R"({"field":"name","label":"name","old":"Vox","new":"Lead",
                                                               "oldText":"\"Vox\"","newText":"\"Lead\""})"));
    EXPECT_EQ(rc["timing"]["stepFollow"]["after"], "00:00:08:00");
    EXPECT_EQ(rc["timing"]["playFrom"], "00:01:00:00");
    EXPECT_EQ(rc["timing"]["playTo"], "00:02:00:00");
    EXPECT_EQ(rc["timing"]["transport"], "running");

    const Bytes original = FileBytes(ses_);
    r = K7({"recall", ses_.string(), "2.00"});
    EXPECT_THAT(r.Out, HasSubstr("name \"Vox\" -> \"Lead\""));
    EXPECT_THAT(r.Out, HasSubstr("  Input 1 Vox fader  20 -> 101\n"));
    // The file is compared byte for byte after a plain-text recall.
    EXPECT_EQ(FileBytes(ses_), original); // recall never saves
    // A cue number that does not exist gives status 2.
    EXPECT_EQ(K7({"recall", ses_.string(), "7.00"}).Status, 2);
}

TEST_F(K7Rev, MessagesShowWhatMirroredConsolesWouldBeSent)
{
    // --dry-run keeps the file as it is while --messages lists what deleting 2.50 would send.
    RunResult r = K7({"delete", ses_.string(), "2.50", "--yes", "--messages", "--dry-run"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_THAT(r.Out, HasSubstr("message: MIDIEntryChange 205 entry 0\n"
                                 "message: CueParameter 243 cue 2 value 0\n"
                                 "message: CueParameter 89 cue 2 value 0\n"));
}

// ---- concurrent use, special paths, permissions, long texts ----

// Runs the k7rev program with extra environment; returns its exit status.
pid_t SpawnK7(const std::vector<std::string>& args, const std::string& errFile = "/dev/null",
              const std::vector<std::string>& env = {})
{
    // The parent gets the child's process id straight away, and Wait collects the exit status
    // later.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The env strings stay valid for putenv because the child runs on a copy of this process's
        // memory until execv.
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        // Descriptors, not streams: this process's unwritten output must not be written twice.
        ::dup2(::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        ::dup2(::open("/dev/null", O_WRONLY), 1);
        // K7REV_PROGRAM is the path of the built program, supplied when the test is compiled.
        std::vector<char*> argv{const_cast<char*>(K7REV_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(K7REV_PROGRAM, argv.data());
        ::_exit(127);
    }
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which never matches an expected exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(K7Rev, ParallelEditsOfOneShowAreAllKept)
{
    // Twenty processes rename cues of one show at once (four cues, five rounds).
    std::vector<pid_t> running;
    // Processes 0 to 3 rename the four cues, and processes 4 to 19 set notes, five editors per cue
    // counting the renamer.
    const char* cues[] = {"1.00", "2.00", "2.50", "4.00"};
    for (int i = 0; i < 20; ++i) {
        std::vector<std::string> args{"rename", ses_.string(), cues[i % 4], "Edit " + std::to_string(i)};
        if (i >= 4) args = {"notes", ses_.string(), cues[i % 4], "Note " + std::to_string(i)};
        // The long lock wait lets every process queue for the file instead of giving up.
        running.push_back(SpawnK7(args, "/dev/null", {"K7_LOCK_WAIT_MS=120000"}));
    }
    for (pid_t pid : running) EXPECT_EQ(Wait(pid), 0);
    json dump = Dump();
    std::set<std::string> notes;
    for (int k : {0, 1, 2, 4}) {
        // Cue 4.00 is at index 4, and its renamer is process 3.
        const int i = k == 4 ? 3 : k;
        EXPECT_EQ(Cues(dump)[k]["name"], "Edit " + std::to_string(i)) << "cue " << k;
        const std::string note = Cues(dump)[k]["notes"].get<std::string>();
        EXPECT_EQ(note.rfind("Note ", 0), 0u) << note;
        notes.insert(note);
    }
    // Each cue's notes are those of one of its five editors: every save was based on the last.
    EXPECT_EQ(notes.size(), 4u);
    EXPECT_EQ(K7({"check", ses_.string()}).Status, 0);
}

// The test holds the lock itself, so the child must give up after its 200 ms wait and report it as
// 0.2 seconds.
TEST_F(K7Rev, ALockedShowGivesAClearErrorAfterAWait)
{
    const Bytes before = FileBytes(ses_);
    FileLock held(ses_, std::chrono::milliseconds(0));
    const fs::path err = dir_ / "err.txt";
    EXPECT_EQ(Wait(SpawnK7({"rename", ses_.string(), "1.00", "x"}, err.string(), {"K7_LOCK_WAIT_MS=200"})), 1);
    const Bytes message = FileBytes(err);
    EXPECT_THAT(std::string(message.begin(), message.end()),
                HasSubstr(ses_.string() + " is in use by another program (it stayed locked for 0.2 seconds)"));
    EXPECT_EQ(FileBytes(ses_), before);
    // Reports do not wait for it.
    EXPECT_EQ(Wait(SpawnK7({"info", ses_.string()})), 0);
}

TEST_F(K7Rev, PathsThatAreNotFilesAreNamedAndRefusedAtOnce)
{
    fs::create_directories(dir_ / "FOLDER.SES");
    ASSERT_EQ(::mkfifo((dir_ / "FIFO.SES").c_str(), 0644), 0);
    // A directory, a FIFO and a character device must each be refused with the same one-line
    // message for every command.
    for (const fs::path& p : {dir_ / "FOLDER.SES", dir_ / "FIFO.SES", fs::path("/dev/zero")}) {
        for (std::vector<std::string> args :
             {std::vector<std::string>{"check"}, {"info"}, {"cues"}, {"resave"}, {"rename", "1.00", "x"}}) {
            args.insert(args.begin() + 1, p.string());
            SCOPED_TRACE(args[0] + " " + p.string());
            const RunResult r = K7(args);
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(r.Err, "k7rev: " + p.string() + " is not a file\n");
        }
    }
    // The FIFO is still a FIFO afterwards, so nothing was written in its place.
    EXPECT_TRUE(fs::is_fifo(dir_ / "FIFO.SES"));
}

TEST_F(K7Rev, AReadOnlyShowIsNotReplaced)
{
    const Bytes before = FileBytes(ses_), presets = FileBytes(pre_);
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(ses_, readOnly);
    RunResult r = K7({"rename", ses_.string(), "1.00", "x"});
    EXPECT_EQ(r.Status, 1);
    // The session has no write permission, so rename exits with status 1 and names the file as
    // read-only.
    EXPECT_EQ(r.Err, "k7rev: " + ses_.string() + " is read-only; the file was not changed\n");
    EXPECT_EQ(FileBytes(ses_), before);

    // resave: a read-only preset file keeps the session as it was too.
    fs::permissions(ses_, fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(pre_, readOnly);
    // A rename only writes the session, so it still succeeds while the preset file is read-only.
    r = K7({"rename", ses_.string(), "1.00", "y"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const Bytes renamed = FileBytes(ses_);
    // resave writes both files, so a read-only preset file makes it fail without touching either
    // file and without printing anything.
    r = K7({"resave", ses_.string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_THAT(r.Err, HasSubstr(pre_.string() + " is read-only"));
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(FileBytes(ses_), renamed);
    EXPECT_EQ(FileBytes(pre_), presets);
}

TEST_F(K7Rev, AShowWithTheLongestNameCanBeSaved)
{
    // 251 characters plus ".SES" make a 255-character file name.
    const fs::path longName = dir_ / (std::string(251, 'L') + ".SES");
    fs::rename(ses_, longName);
    const RunResult r = K7({"rename", longName.string(), "1.00", "Long"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(K7({"resave", longName.string()}).Status, 0);
}

TEST_F(K7Rev, TextsLongerThanTheirFieldAreCutWithAWarning)
{
    for (const char* command : {"rename", "notes"}) {
        SCOPED_TRACE(command);
        const RunResult r = K7({command, ses_.string(), "1.00", std::string(70000, 'a')});
        EXPECT_EQ(r.Status, 0) << r.Err;
        // Each command warns on standard error and still exits with status 0.
        EXPECT_THAT(r.Err, HasSubstr("70000 bytes do not fit the cue's field of 65535 bytes"));
    }
    json dump = Dump();
    // The name is cut to the field's 65535 bytes.
    EXPECT_EQ(Cues(dump)[0]["name"].get<std::string>().size(), 65535u);
    const RunResult quiet = K7({"rename", ses_.string(), "1.00", "Short"});
    // A text that fits gives no warning at all.
    EXPECT_EQ(quiet.Err, "");
}

TEST_F(K7Rev, ThePlainCueTableEscapesControlCharacters)
{
    ASSERT_EQ(K7({"rename", ses_.string(), "1.00",
                  "Red\x1b[31m\x07"
                  "Bell\xc2\x9b"})
                  .Status,
              0);
    ASSERT_EQ(K7({"notes", ses_.string(), "1.00", "Tab\there"}).Status, 0);
    const RunResult r = K7({"cues", ses_.string()});
    EXPECT_EQ(r.Out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.Out.find('\x07'), std::string::npos);
    EXPECT_EQ(r.Out.find("\xc2\x9b"), std::string::npos);
    // ESC, BEL and the two-byte C1 character become \x escapes, with the C1 character written as
    // its code point \x9b.
    EXPECT_THAT(r.Out, HasSubstr("Red\\x1b[31m\\x07Bell\\x9b"));
    EXPECT_THAT(r.Out, HasSubstr("Tab\\there"));
    // The JSON keeps the name as it is.
    EXPECT_EQ(Cues(*std::make_unique<json>(Dump()))[0]["name"], "Red\x1b[31m\x07"
                                                                "Bell\xc2\x9b");
}

TEST(K7RevUsage, HelpVersionAndBadUsage)
{
    RunResult r = K7({"--version"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_THAT(r.Out, HasSubstr("1.39.393"));
    r = K7({"--help"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_THAT(r.Out, HasSubstr("renumber"));
    // No arguments, an unknown command, or a command without its file all give usage status 2.
    EXPECT_EQ(K7({}).Status, 2);
    EXPECT_EQ(K7({"frobnicate"}).Status, 2);
    EXPECT_EQ(K7({"cues"}).Status, 2);
}

TEST(K7RevDemo, WritesADemoShowThatChecksClean)
{
    const test::TempFolder folder("k7rev-demo");
    const fs::path dir = folder / "demo";
    RunResult r = K7({"demo", dir.string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Every cue holds a record of every channel and control group.
    r = K7({"check", (dir / "DEMO.SES").string()});
    EXPECT_EQ(r.Status, 0);
    // The demo writes every record a console would, so check gives no notes for it.
    EXPECT_THAT(r.Out, Not(HasSubstr("note:"))) << r.Out;
    EXPECT_THAT(r.Out, HasSubstr("no problems found"));
    EXPECT_EQ(K7({"check", (dir / "DEMO.PRE").string()}).Status, 0);
    fs::remove_all(dir);
}

TEST(K7RevProgram, ExitStatusReachesTheShell)
{
    const std::string program = K7REV_PROGRAM;
    EXPECT_EQ(std::system((program + " --version > /dev/null").c_str()), 0);
    // std::system returns a wait status, so the exit code is read with WEXITSTATUS once WIFEXITED
    // holds.
    const int status = std::system((program + " rename /nonexistent/X.SES 1 x 2> /dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
