// k7rev diff and export on the demo show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "K7RevRun.h"
#include "session/DemoShow.h"
#include "util/FileIO.h"

using namespace k7;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

using test::K7;
using test::RunResult;

class ShowReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        dir = fs::temp_directory_path() /
              ("k7rev-reports-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(dir / "b");
        a = WriteDemoShow(dir).Session.string();
        const DemoFiles copy = WriteDemoShow(dir / "b");
        b = copy.Session.string();
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string a, b;
};

TEST_F(ShowReports, DiffExitsZeroForEqualShowsAndOneWithTheDifferences)
{
    ASSERT_EQ(K7({"resave", b}).status, 0);
    RunResult same = K7({"diff", a, b});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    EXPECT_EQ(same.out, "");

    // Without the preset file beside one of them, aliases and presets are left out and said to be.
    fs::remove(dir / "b" / "DEMO.PRE");
    same = K7({"diff", a, b});
    EXPECT_EQ(same.status, 0) << same.out;
    EXPECT_THAT(same.err, HasSubstr("aliases and presets were not compared"));

    ASSERT_EQ(K7({"rename", b, "2.00", "House at half"}).status, 0);
    ASSERT_EQ(K7({"delete", b, "3.00", "--yes"}).status, 0);
    const RunResult text = K7({"diff", a, b});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "Cue 2.00 House at half: name: \"House half\" -> \"House at half\"\n"
                        "Cue 3.00 House out: deleted\n");

    const RunResult json = K7({"diff", a, b, "--json"});
    EXPECT_EQ(json.status, 1);
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_FALSE(parsed["equal"].get<bool>());
    ASSERT_EQ(parsed["differences"].size(), 2u);
    EXPECT_EQ(parsed["differences"][0]["field"], "name");
    EXPECT_EQ(parsed["differences"][0]["new"], "\"House at half\"");
    EXPECT_EQ(parsed["differences"][1]["change"], "deleted");
    EXPECT_EQ(parsed["differences"][1]["indexA"], 2);
}

TEST_F(ShowReports, DiffTroubleIsStatusTwo)
{
    WriteFileAtomic(dir / "notes.txt", std::string_view("not a show"));
    EXPECT_EQ(K7({"diff", a, (dir / "missing.SES").string()}).status, 2);
    const RunResult notShow = K7({"diff", (dir / "notes.txt").string(), b});
    EXPECT_EQ(notShow.status, 2);
    EXPECT_THAT(notShow.err, HasSubstr("notes.txt"));
    EXPECT_EQ(K7({"diff", a}).status, 2);
    const RunResult help = K7({"--help"});
    EXPECT_THAT(help.out, HasSubstr("exit status 0 when they are equal, 1 when they differ, 2 on trouble"));
}

TEST_F(ShowReports, ExportWritesTheSheetToStandardOutputOrAFile)
{
    const RunResult csv = K7({"export", a, "--csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_THAT(csv.out, ::testing::StartsWith("cue,relative,name,notes,"));
    EXPECT_THAT(csv.out, HasSubstr("\n1.00,no,Preshow,,"));

    const fs::path out = dir / "sheet.html";
    const RunResult html = K7({"export", a, "--html", "--out", out.string()});
    EXPECT_EQ(html.status, 0) << html.err;
    EXPECT_EQ(html.out, "");
    const Bytes written = ReadWholeFile(out);
    const std::string page(written.begin(), written.end());
    EXPECT_THAT(page, HasSubstr("<title>Cue sheet: My Fair Lady - Demo</title>"));

    EXPECT_EQ(K7({"export", a}).status, 2);
    EXPECT_EQ(K7({"export", a, "--csv", "--html"}).status, 2);
    const RunResult badOut = K7({"export", a, "--csv", "--out", (dir / "no" / "such" / "x.csv").string()});
    EXPECT_EQ(badOut.status, 1);
    EXPECT_THAT(badOut.err, HasSubstr("could not be written"));
    EXPECT_FALSE(fs::exists(dir / "no"));
    // Never over the show or its preset file.
    const Bytes before = ReadWholeFile(a);
    EXPECT_EQ(K7({"export", a, "--html", "--out", a}).status, 2);
    EXPECT_EQ(K7({"export", a, "--csv", "--out", (dir / "DEMO.PRE").string()}).status, 2);
    EXPECT_EQ(ReadWholeFile(a), before);
}

} // namespace
