/*
 * Checks how FindConsoleModel recognises a console install in a folder. It finds a program and its
 * boot script, picks the matching row, and reports that row's model name and file paths. Each test
 * writes files into a fresh TempFolder and searches that folder. The cases cover a saved boot copy
 * being put back in place, row 9 borrowing row 8's config file and section, first-row-wins
 * recognition, and lookups that ignore letter case.
 */
#include <gtest/gtest.h>

#include "ConfigFixtures.h"
#include "config/ConsoleModels.h"

using namespace k7;
using namespace k7::test;

TEST(ConsoleModels, SavedBootCopyIsRenamedAndTaken)
{
    TempFolder dir;
    WriteText(dir / "K7.EXE", "program");
    // Only the saved copy of the boot script exists. The search renames it to BOOT.K7, keeps its
    // contents and removes the saved name, so row 5 still has a boot script.
    WriteText(dir / "BOOTSAVE.K7", "saved script\r\n");
    const auto inst = FindConsoleModel(dir.Path());
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->Row, 5);
    EXPECT_EQ(inst->ModelName, "K7 Arena");
    EXPECT_EQ(inst->BootPath, dir / "BOOT.K7");
    EXPECT_EQ(ReadText(dir / "BOOT.K7"), "saved script\r\n");
    EXPECT_FALSE(fs::exists(dir / "BOOTSAVE.K7"));
    // The saved-copy name keeps the extension and adds SAVE to the base name: BOOT.MVC gives
    // BOOTSAVE.MVC.
    EXPECT_EQ(SavedCopyName("BOOT.MVC"), "BOOTSAVE.MVC");
}

TEST(ConsoleModels, RowNineSharesRowEightFiles)
{
    TempFolder dir;
    WriteText(dir / "RL88B.EXE", "");
    WriteText(dir / "BOOT.RL8", "");
    const auto inst = FindConsoleModel(dir.Path());
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->Row, 9);
    EXPECT_EQ(inst->ModelName, "RL-88B");
    // The RL88B program gives row 9 and its own model name, but the config file and section are
    // RL88's.
    EXPECT_EQ(inst->ConfigPath, dir / "RL88.INI");
    EXPECT_EQ(inst->Section, "RL88");
    EXPECT_FALSE(inst->AlternativeAnchor);
}

TEST(ConsoleModels, RecognitionTable)
{
    struct Case {
        std::vector<std::string> Files;
        int Row; // 0: none
        bool AlternativeAnchor;
    };
    // Each case lists file names, which are written empty. Row 0 means no model may be found.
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
        for (const auto& f : c.Files) WriteText(dir / f, "");
        const auto inst = FindConsoleModel(dir.Path());
        SCOPED_TRACE(c.Files.empty() ? std::string("(empty)") : c.Files.front());
        ASSERT_EQ(inst.has_value(), c.Row != 0);
        if (!inst) continue;
        EXPECT_EQ(inst->Row, c.Row);
        EXPECT_EQ(inst->AlternativeAnchor, c.AlternativeAnchor);
        // The last case writes only a saved boot copy, so this also checks that the copy was put
        // in place before the path was returned.
        EXPECT_TRUE(fs::exists(inst->BootPath));
    }
}

TEST(ConsoleModels, ExistingFilesAreFoundInAnyCase)
{
    TempFolder dir;
    WriteText(dir / "k7.exe", "");
    WriteText(dir / "boot.k7", "");
    WriteText(dir / "k7.ini", "");
    WriteText(dir / "surface.ini", "");
    const auto inst = FindConsoleModel(dir.Path());
    ASSERT_TRUE(inst);
    // Paths come back with the letter case found on disk, not the upper-case names the search
    // looks for.
    EXPECT_EQ(inst->ConfigPath, dir / "k7.ini");
    EXPECT_EQ(inst->BootPath, dir / "boot.k7");
    EXPECT_EQ(inst->SurfacePath, dir / "surface.ini");
}
