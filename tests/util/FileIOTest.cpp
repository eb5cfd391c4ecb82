#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "util/FileIO.h"

using namespace k7;
namespace fs = std::filesystem;

namespace {
fs::path TempFolder()
{
    fs::path p = fs::temp_directory_path() / ("k7util-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}
} // namespace

TEST(FileIO, AtomicWriteReplacesAndLeavesNoTemporary)
{
    const fs::path dir = TempFolder();
    const fs::path f = dir / "A.SES";
    WriteFileAtomic(f, std::string_view("old"));
    WriteFileAtomic(f, std::string_view("new bytes"));
    const Bytes b = ReadWholeFile(f);
    EXPECT_EQ(std::string(b.begin(), b.end()), "new bytes");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(FileIO, FailedWriteKeepsOldFile)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    const fs::path dir = TempFolder();
    const fs::path f = dir / "A.SES";
    WriteFileAtomic(f, std::string_view("old"));
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(WriteFileAtomic(f, std::string_view("new")), FileError);
    fs::permissions(dir, fs::perms::owner_all);
    const Bytes b = ReadWholeFile(f);
    EXPECT_EQ(std::string(b.begin(), b.end()), "old");
    fs::remove_all(dir);
}

TEST(FileIO, MissingFileAndCaseInsensitiveLookup)
{
    const fs::path dir = TempFolder();
    try {
        ReadWholeFile(dir / "none.ses");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot find " + (dir / "none.ses").string());
    }
    std::ofstream(dir / "ACT1.PRE") << "x";
    auto found = FindFileIgnoringCase(dir / "act1.pre");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->filename(), "ACT1.PRE");
    EXPECT_FALSE(FindFileIgnoringCase(dir / "act2.pre"));
    EXPECT_TRUE(EndsWithIgnoringCase("ACT1.SES", ".ses"));
    fs::remove_all(dir);
}
