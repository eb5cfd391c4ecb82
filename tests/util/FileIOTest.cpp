#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "util/FileIO.h"

using namespace k7;
namespace fs = std::filesystem;

namespace {
fs::path TempFolder()
{
    fs::path p =
        fs::temp_directory_path() / ("k7util-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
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
    // A file size limit makes the write fail for any user, root included.
    const fs::path dir = TempFolder();
    const fs::path f = dir / "A.SES";
    WriteFileAtomic(f, std::string_view("old"));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(WriteFileAtomic(f, std::string_view("new bytes that do not fit")), FileError);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    const Bytes b = ReadWholeFile(f);
    EXPECT_EQ(std::string(b.begin(), b.end()), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file is left";
    fs::remove_all(dir);
}

TEST(FileIO, AtomicWriteThroughALinkReplacesTheFileItPointsTo)
{
    const fs::path dir = TempFolder();
    fs::create_directories(dir / "shows");
    const fs::path real = dir / "shows" / "ACT1.SES";
    WriteFileAtomic(real, std::string_view("old"));
    fs::create_symlink(real, dir / "link.ses");
    WriteFileAtomic(dir / "link.ses", std::string_view("new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.ses"));
    const Bytes b = ReadWholeFile(real);
    EXPECT_EQ(std::string(b.begin(), b.end()), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shows"), fs::directory_iterator()), 1);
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
