#include <gtest/gtest.h>

#include "ConfigFixtures.h"
#include "config/ConsoleModels.h"

using namespace k7;
using namespace k7::test;

TEST(ConsoleModels, SavedBootCopyIsRenamedAndTaken)
{
    TempFolder dir;
    WriteText(dir / "K7.EXE", "program");
    WriteText(dir / "BOOTSAVE.K7", "saved script\r\n");
    const auto inst = FindConsoleModel(dir.path());
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->row, 5);
    EXPECT_EQ(inst->modelName, "K7 Arena");
    EXPECT_EQ(inst->bootPath, dir / "BOOT.K7");
    EXPECT_EQ(ReadText(dir / "BOOT.K7"), "saved script\r\n");
    EXPECT_FALSE(fs::exists(dir / "BOOTSAVE.K7"));
    EXPECT_EQ(SavedCopyName("BOOT.MVC"), "BOOTSAVE.MVC");
}

TEST(ConsoleModels, RowNineSharesRowEightFiles)
{
    TempFolder dir;
    WriteText(dir / "RL88B.EXE", "");
    WriteText(dir / "BOOT.RL8", "");
    const auto inst = FindConsoleModel(dir.path());
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->row, 9);
    EXPECT_EQ(inst->modelName, "RL-88B");
    EXPECT_EQ(inst->configPath, dir / "RL88.INI");
    EXPECT_EQ(inst->section, "RL88");
    EXPECT_FALSE(inst->alternativeAnchor);
}

TEST(ConsoleModels, RecognitionTable)
{
    struct Case {
        std::vector<std::string> files;
        int row; // 0: none
        bool alternativeAnchor;
    };
    const Case cases[] = {
        {{}, 0, false},
        {{"K7.EXE"}, 0, false},                                   // program without boot script
        {{"BOOT.K7"}, 0, false},                                  // boot script without program
        {{"k7s.exe", "boot.k7"}, 7, true},                        // names in any letter case
        {{"MVC.EXE", "BOOT.MVC", "K7.EXE", "BOOT.K7"}, 2, false}, // the first row wins
        {{"MVC.EXE", "K3.EXE", "BOOT.K3"}, 4, true},              // a row without its boot script is passed over
        {{"K7XR.EXE", "BOOT.K7"}, 10, true},
        {{"K2.EXE", "BOOTSAVE.K7"}, 11, false},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        for (const auto& f : c.files) WriteText(dir / f, "");
        const auto inst = FindConsoleModel(dir.path());
        SCOPED_TRACE(c.files.empty() ? std::string("(empty)") : c.files.front());
        ASSERT_EQ(inst.has_value(), c.row != 0);
        if (!inst) continue;
        EXPECT_EQ(inst->row, c.row);
        EXPECT_EQ(inst->alternativeAnchor, c.alternativeAnchor);
        EXPECT_TRUE(fs::exists(inst->bootPath));
    }
}

TEST(ConsoleModels, ExistingFilesAreFoundInAnyCase)
{
    TempFolder dir;
    WriteText(dir / "k7.exe", "");
    WriteText(dir / "boot.k7", "");
    WriteText(dir / "k7.ini", "");
    WriteText(dir / "surface.ini", "");
    const auto inst = FindConsoleModel(dir.path());
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->configPath, dir / "k7.ini");
    EXPECT_EQ(inst->bootPath, dir / "boot.k7");
    EXPECT_EQ(inst->surfacePath, dir / "surface.ini");
}
