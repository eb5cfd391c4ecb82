// k7rev channels and cg on the demo show, and on a copy of it after an
// assignment made through the edit layer and saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "cli/CliApp.h"
#include "edit/ControlGroups.h"
#include "session/DemoShow.h"
#include "session/SessionFile.h"
#include "support/EditRecorders.h"
#include "support/TempFolder.h"

using namespace k7;
using namespace k7::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Tests the channels and cg commands of k7rev on the demo show that SetUp writes into a fresh
// temporary folder before each test. Run calls the command in-process, checks its exit status and
// returns its standard output, and Groups builds on Run to pull out one cue's control groups. One
// test loads the session through the edit layer, assigns a bank to a control group and saves it,
// then reads the result back through cg as JSON, CSV and a table.
struct ChannelCommandsTest : ::testing::Test {
    test::TempFolder Folder{"k7-channels"};
    // Folder is declared first, so it is constructed before this reference is bound to its path.
    const fs::path& Dir = Folder.Path();
    DemoFiles Files;
    void SetUp() override { Files = WriteDemoShow(Dir); }

    // On a status other than expected, the captured standard error is printed with the failure.
    std::string Run(std::vector<std::string> args, int expected = 0)
    {
        std::ostringstream out, err;
        EXPECT_EQ(cli::RunK7Rev(args, out, err), expected) << err.str();
        return out.str();
    }
    json Groups(int cue)
    {
        // cg --json gives an array with one element per cue, in cue order, so the argument is a
        // list index rather than a cue number.
        return json::parse(Run({"cg", Files.Session.string(), "--json"}))[static_cast<size_t>(cue)]["groups"];
    }
};

TEST_F(ChannelCommandsTest, ChannelsListNamesAliasesSetsAndBanks)
{
    const json channels = json::parse(Run({"channels", Files.Session.string(), "--json"}));
    ASSERT_EQ(channels.size(), 48u);
    const json& eliza = channels[0];
    EXPECT_EQ(eliza["name"], "Eliza");
    EXPECT_EQ(eliza["aliases"], json::array({"Eliza gown"}));
    EXPECT_TRUE(eliza["currentNameAlias"]);
    EXPECT_EQ(eliza["sets"], json::parse(R"([{"set":1,"title":"Leads"}])"));
    EXPECT_EQ(eliza["bankName"], "Leads");
    // The eleventh channel, which is at list index 10, is in bank 2.
    EXPECT_EQ(channels[9]["bank"], 2);
    EXPECT_FALSE(channels[1]["currentNameAlias"]);

    const std::string text = Run({"channels", Files.Session.string()});
    EXPECT_NE(text.find("  1  Eliza"), std::string::npos) << text;
    EXPECT_NE(text.find("Eliza gown"), std::string::npos);
}

TEST_F(ChannelCommandsTest, ControlGroupsShowTheSavedAssignment)
{
    json first = Groups(4);
    ASSERT_EQ(first.size(), 24u); // the demo's cues hold every control group
    // A control group may be untitled, and its title then comes out as an empty string.
    EXPECT_EQ(first[4]["title"], "");
    EXPECT_EQ(first[0]["title"], "Leads");
    EXPECT_EQ(first[0]["state"], "carried");
    EXPECT_EQ(first[0]["channels"].size(), 2u);
    EXPECT_EQ(first[0]["sets"], json::array({"1 Leads"}));

    // Bank 1 into CG3 of cue 4 (4.50), the way the editor does it, then saved.
    Show show;
    ViewRecorder views;
    ScriptedUser user;
    RecordingLink link;
    ASSERT_TRUE(LoadSession(show, Files.Session).Clean());
    EditContext ctx{show, views, user, link};
    // Cue 4, control group 3, bank 1; 39 is the value AssignBank is expected to return for this
    // assignment.
    EXPECT_EQ(AssignBank(ctx, 4, 3, 1, false), 39);
    ASSERT_TRUE(SaveSession(show, Files.Session));

    const json groups = Groups(4);
    EXPECT_EQ(groups[2]["title"], "Leads");
    // The cue where the assignment was made reports it as new, the cue after it reports it as
    // carried, and the cue before it keeps its old title.
    EXPECT_EQ(groups[2]["state"], "new");
    EXPECT_EQ(groups[2]["channels"].size(), 8u);
    EXPECT_EQ(Groups(5)[2]["state"], "carried");
    EXPECT_EQ(Groups(3)[2]["title"], "Band");

    const std::string csv = Run({"cg", Files.Session.string(), "--csv"});
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "index,number,cue,group,title,state,channels,banks,sets");
    EXPECT_NE(
        csv.find("4,4.50,Act 1 top,3,Leads,new,1 Eliza; 2 Henry; 3 Mrs Pea; 4 Freddy; 5 Pickrng; 6 Doolitl; 7 Ensbl 1; "
                 "8 Ensbl 2,Leads,1 Leads"),
        std::string::npos)
        << csv;
    const std::string text = Run({"cg", Files.Session.string()});
    EXPECT_NE(text.find("    4.50  CG3   Leads            new      1 Eliza, 2 Henry"), std::string::npos) << text;
}

TEST_F(ChannelCommandsTest, MissingFileAndBadOptions)
{
    // A missing file gives status 1, while conflicting output options or a missing path argument
    // give status 2.
    Run({"cg", (Dir / "NONE.SES").string()}, 1);
    Run({"cg", Files.Session.string(), "--csv", "--json"}, 2);
    Run({"channels"}, 2);
}

} // namespace
