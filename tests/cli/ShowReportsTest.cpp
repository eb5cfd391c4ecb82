// k7rev diff and export on the demo show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "K7RevRun.h"
#include "session/DemoShow.h"
#include "support/TempFolder.h"
#include "util/FileIO.h"

using namespace k7;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

using test::K7;
using test::RunResult;

// Fixture that writes the demo show twice, once in the temp folder and once in its "b" subfolder,
// so each test starts with two separate but equal session files, a_ and b_, that it can edit
// independently.
class ShowReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir_ / "b");
        a_ = WriteDemoShow(dir_).Session.string();
        const DemoFiles copy = WriteDemoShow(dir_ / "b");
        b_ = copy.Session.string();
    }
    test::TempFolder folder_{"k7rev-reports"};
    // dir_ is bound to the folder's path during member initialisation. That only works because
    // folder_ is declared above it, so folder_ is constructed first.
    const fs::path& dir_ = folder_.Path();
    std::string a_, b_;
};

TEST_F(ShowReports, DiffExitsZeroForEqualShowsAndOneWithTheDifferences)
{
    // Resaving b_ before the diff shows that a rewritten file still compares equal to the
    // untouched copy: no output and exit status 0.
    ASSERT_EQ(K7({"resave", b_}).Status, 0);
    RunResult same = K7({"diff", a_, b_});
    EXPECT_EQ(same.Status, 0) << same.Out << same.Err;
    EXPECT_EQ(same.Out, "");

    // Without the preset file beside one of them, aliases and presets are left out and said to be.
    fs::remove(dir_ / "b" / "DEMO.PRE");
    same = K7({"diff", a_, b_});
    EXPECT_EQ(same.Status, 0) << same.Out;
    EXPECT_THAT(same.Err, HasSubstr("aliases and presets were not compared"));

    // Renaming cue 2.00 and deleting cue 3.00 in b_ gives exactly two differences. The text and
    // JSON reports below list them in cue order, one line each in the text form.
    ASSERT_EQ(K7({"rename", b_, "2.00", "House at half"}).Status, 0);
    ASSERT_EQ(K7({"delete", b_, "3.00", "--yes"}).Status, 0);
    const RunResult text = K7({"diff", a_, b_});
    EXPECT_EQ(text.Status, 1);
    EXPECT_EQ(text.Out, "Cue 2.00 House at half: name: \"House half\" -> \"House at half\"\n"
                        "Cue 3.00 House out: deleted\n");

    // In JSON, "new" holds the value as quoted text, the same form the text report prints. The
    // deleted cue carries indexA 2, its place in the first show.
    const RunResult json = K7({"diff", a_, b_, "--json"});
    EXPECT_EQ(json.Status, 1);
    const nlohmann::json parsed = nlohmann::json::parse(json.Out);
    EXPECT_FALSE(parsed["equal"].get<bool>());
    ASSERT_EQ(parsed["differences"].size(), 2u);
    EXPECT_EQ(parsed["differences"][0]["field"], "name");
    EXPECT_EQ(parsed["differences"][0]["new"], "\"House at half\"");
    EXPECT_EQ(parsed["differences"][1]["change"], "deleted");
    EXPECT_EQ(parsed["differences"][1]["indexA"], 2);
}

TEST_F(ShowReports, DiffTroubleIsStatusTwo)
{
    // An existing file that is not a show, so a bad file can be told apart from a missing one. A
    // missing file, a non-show and a missing second show all give status 2, and the error names
    // the bad file.
    WriteFileAtomic(dir_ / "notes.txt", std::string_view("not a show"));
    EXPECT_EQ(K7({"diff", a_, (dir_ / "missing.SES").string()}).Status, 2);
    const RunResult notShow = K7({"diff", (dir_ / "notes.txt").string(), b_});
    EXPECT_EQ(notShow.Status, 2);
    EXPECT_THAT(notShow.Err, HasSubstr("notes.txt"));
    EXPECT_EQ(K7({"diff", a_}).Status, 2);
    const RunResult help = K7({"--help"});
    EXPECT_THAT(help.Out, HasSubstr("exit status 0 when they are equal, 1 when they differ, 2 on trouble"));
}

// Three-way merge: a_ is the common base, b_ the local side (called "here" in reports) and c the
// console side. Exit status 0 means a clean merge, 1 means conflicts, 2 means trouble.
TEST_F(ShowReports, MergeExitsZeroWhenCleanOneWithConflictsTwoOnTrouble)
{
    // a_ is the base; b_ is changed here, c on the console.
    const std::string c = WriteDemoShow(dir_ / "c").Session.string();
    const std::string out = (dir_ / "OUT.SES").string();
    ASSERT_EQ(K7({"rename", b_, "2", "Storm"}).Status, 0);
    ASSERT_EQ(K7({"notes", c, "3", "Thunder"}).Status, 0);
    // The edits touch different fields of different cues (b_ renames cue 2, c sets notes on cue
    // 3), so they merge with no conflict and print nothing.
    const RunResult clean = K7({"merge", a_, b_, c, "--out", out});
    ASSERT_EQ(clean.Status, 0) << clean.Out << clean.Err;
    EXPECT_EQ(clean.Out, "");
    // The merged show is the editor's show with the console's edit made by hand.
    ASSERT_EQ(K7({"notes", b_, "3", "Thunder"}).Status, 0);
    const RunResult same = K7({"diff", b_, out});
    EXPECT_EQ(same.Status, 0) << same.Out << same.Err;
    // The merge also writes a preset file beside the output, named after it: OUT.SES gives
    // OUT.PRE.
    EXPECT_TRUE(fs::exists(dir_ / "OUT.PRE"));

    // A conflict is listed and nothing is written unless a side is chosen.
    fs::remove(out);
    // Both sides now rename cue 2, to different names, which is a conflict on the name field.
    ASSERT_EQ(K7({"rename", c, "2", "Storm 2"}).Status, 0);
    const RunResult conflict = K7({"merge", a_, b_, c, "--out", out});
    EXPECT_EQ(conflict.Status, 1);
    EXPECT_EQ(conflict.Out, "Cue 2.00 name: here \"Storm\", console \"Storm 2\"\n");
    EXPECT_THAT(conflict.Err, HasSubstr("nothing was written"));
    EXPECT_FALSE(fs::exists(out));
    // With --theirs the console side wins and the file is written. The status stays 1 because a
    // conflict was still found, and the output then diffs equal to c.
    const RunResult theirs = K7({"merge", a_, b_, c, "--out", out, "--theirs", "--json"});
    EXPECT_EQ(theirs.Status, 1);
    const nlohmann::json parsed = nlohmann::json::parse(theirs.Out);
    EXPECT_TRUE(parsed["written"].get<bool>());
    ASSERT_EQ(parsed["conflicts"].size(), 1u);
    EXPECT_EQ(parsed["conflicts"][0]["console"], "\"Storm 2\"");
    EXPECT_EQ(parsed["conflicts"][0]["resolution"], "console");
    EXPECT_EQ(K7({"diff", c, out}).Status, 0);
    EXPECT_EQ(K7({"merge", a_, b_, c, "--out", out, "--ours"}).Status, 1);
    // b_ holds both notes by now: the merge keeping its name is b_ itself.
    EXPECT_EQ(K7({"diff", out, b_}).Status, 0);

    // Trouble: a show missing, the result not writable, both sides chosen.
    EXPECT_EQ(K7({"merge", a_, b_, (dir_ / "missing.SES").string(), "--out", out}).Status, 2);
    // The folder itself as --out cannot be written, and asking for both sides contradicts itself;
    // each is status 2, as is a missing show.
    EXPECT_EQ(K7({"merge", a_, b_, c, "--out", dir_.string(), "--ours"}).Status, 2);
    EXPECT_EQ(K7({"merge", a_, b_, c, "--out", out, "--ours", "--theirs"}).Status, 2);
}

TEST_F(ShowReports, ExportWritesTheSheetToStandardOutputOrAFile)
{
    // Without --out the sheet goes to standard output. The CSV header begins
    // cue,relative,name,notes, and cue 1.00 shows as a row that is not relative and has empty
    // notes.
    const RunResult csv = K7({"export", a_, "--csv"});
    EXPECT_EQ(csv.Status, 0) << csv.Err;
    EXPECT_THAT(csv.Out, ::testing::StartsWith("cue,relative,name,notes,"));
    EXPECT_THAT(csv.Out, HasSubstr("\n1.00,no,Preshow,,"));

    const fs::path out = dir_ / "sheet.html";
    const RunResult html = K7({"export", a_, "--html", "--out", out.string()});
    EXPECT_EQ(html.Status, 0) << html.Err;
    EXPECT_EQ(html.Out, "");
    const Bytes written = ReadWholeFile(out);
    const std::string page(written.begin(), written.end());
    EXPECT_THAT(page, HasSubstr("<title>Cue sheet: My Fair Lady - Demo</title>"));

    // Exactly one format must be chosen: none, or both, gives status 2.
    EXPECT_EQ(K7({"export", a_}).Status, 2);
    EXPECT_EQ(K7({"export", a_, "--csv", "--html"}).Status, 2);
    // A write failure on a path whose folders don't exist is status 1, not the status 2 of a
    // refused command. The missing folders are not created.
    const RunResult badOut = K7({"export", a_, "--csv", "--out", (dir_ / "no" / "such" / "x.csv").string()});
    EXPECT_EQ(badOut.Status, 1);
    EXPECT_THAT(badOut.Err, HasSubstr("could not be written"));
    EXPECT_FALSE(fs::exists(dir_ / "no"));
    // Never over the show or its preset file.
    const Bytes before = ReadWholeFile(a_);
    // Output over the show or over DEMO.PRE is refused with status 2. The show's bytes are
    // compared afterwards to show it was not touched.
    EXPECT_EQ(K7({"export", a_, "--html", "--out", a_}).Status, 2);
    EXPECT_EQ(K7({"export", a_, "--csv", "--out", (dir_ / "DEMO.PRE").string()}).Status, 2);
    EXPECT_EQ(ReadWholeFile(a_), before);
}

} // namespace
