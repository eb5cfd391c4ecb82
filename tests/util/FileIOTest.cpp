/*
 * Tests the file layer the programs save and load shows through: whole-file reads with plain error
 * texts, replacement through a temporary file (unnamed or named), files that arrive in pieces
 * through PendingFile, case-insensitive lookup and clean-up of other spellings, content hashes,
 * and FileLock with its open notes. Each test works in a TempFolder of its own. Tests that need a
 * resource limit, another user or a killed writer do that work in a forked child, so the limit,
 * user or signal never reaches the test process. Tests that switch UseUnnamedTemporaryFiles or set
 * a before-commit hook set them back (true, nullptr) before they end.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>

#include "support/TempFolder.h"
#include "util/FileIO.h"
#include "util/FileLock.h"

using namespace k7;
namespace fs = std::filesystem;

TEST(FileIO, AtomicWriteReplacesAndLeavesNoTemporary)
{
    const test::TempFolder folder;
    const fs::path& dir = folder.Path();
    const fs::path f = dir / "A.SES";
    WriteFileAtomic(f, std::string_view("old"));
    WriteFileAtomic(f, std::string_view("new bytes"));
    const Bytes b = ReadWholeFile(f);
    EXPECT_EQ(std::string(b.begin(), b.end()), "new bytes");
    // One entry in the folder shows the temporary file used for the replacement was not left
    // beside A.SES.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(FileIO, FailedWriteKeepsOldFile)
{
    // A file size limit makes the write fail for any user, root included.
    const test::TempFolder folder;
    const fs::path& dir = folder.Path();
    const fs::path f = dir / "A.SES";
    WriteFileAtomic(f, std::string_view("old"));
    // The old limit and the old SIGXFSZ handler are kept so both can be put back. With the signal
    // ignored, a write past the limit fails with an error instead of the process being killed.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // A 4-byte limit lets "old" stand but stops the 25-byte new text partway.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(WriteFileAtomic(f, std::string_view("new bytes that do not fit")), FileError);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    const Bytes b = ReadWholeFile(f);
    EXPECT_EQ(std::string(b.begin(), b.end()), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file is left";
}

TEST(FileIO, AtomicWriteThroughALinkReplacesTheFileItPointsTo)
{
    const test::TempFolder folder;
    const fs::path& dir = folder.Path();
    fs::create_directories(dir / "shows");
    const fs::path real = dir / "shows" / "ACT1.SES";
    WriteFileAtomic(real, std::string_view("old"));
    fs::create_symlink(real, dir / "link.ses");
    WriteFileAtomic(dir / "link.ses", std::string_view("new"));
    // The link stays a link: the write reaches the file it points to instead of putting a regular
    // file in its place.
    EXPECT_TRUE(fs::is_symlink(dir / "link.ses"));
    const Bytes b = ReadWholeFile(real);
    EXPECT_EQ(std::string(b.begin(), b.end()), "new");
    // One entry in shows means no temporary is left beside the real file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shows"), fs::directory_iterator()), 1);
}

TEST(FileIO, MissingFileAndCaseInsensitiveLookup)
{
    const test::TempFolder folder;
    const fs::path& dir = folder.Path();
    try {
        ReadWholeFile(dir / "none.ses");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot find " + (dir / "none.ses").string());
    }
    std::ofstream(dir / "ACT1.PRE") << "x";
    // A lookup in another case finds the file and returns it spelled as it is on disk.
    auto found = FindFileIgnoringCase(dir / "act1.pre");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->filename(), "ACT1.PRE");
    EXPECT_FALSE(FindFileIgnoringCase(dir / "act2.pre"));
    EXPECT_TRUE(EndsWithIgnoringCase("ACT1.SES", ".ses"));
}

TEST(FileIO, OtherSpellingsOfANameAreRemovedButNeverTheFileItself)
{
    const test::TempFolder folder;
    const fs::path& dir = folder.Path();
    // Each file holds its own name, so the files can be told apart.
    for (const char* name : {"ACT1.PRE", "act1.pre", "Act1.Pre", "act2.pre"}) std::ofstream(dir / name) << name;
    // The three spellings of ACT1.PRE match; act2.pre does not.
    EXPECT_EQ(FilesNamedIgnoringCase(dir / "ACT1.pre").size(), 3u);
    const auto removed = RemoveOtherSpellings(dir / "ACT1.PRE");
    // The test expects the removed paths in byte order, where "Act1.Pre" comes before "act1.pre".
    EXPECT_EQ(removed, (std::vector<fs::path>{dir / "Act1.Pre", dir / "act1.pre"}));
    EXPECT_EQ(FilesNamedIgnoringCase(dir / "act1.pre"), std::vector<fs::path>{dir / "ACT1.PRE"});
    EXPECT_TRUE(fs::exists(dir / "act2.pre"));
    // A name with no file of its own removes nothing: its other spellings are all there is.
    EXPECT_TRUE(RemoveOtherSpellings(dir / "ACT2.PRE").empty());
    EXPECT_TRUE(fs::exists(dir / "act2.pre"));
    // A link in another spelling that leads to the file is the file.
    fs::create_symlink(dir / "ACT1.PRE", dir / "aCT1.pre");
    EXPECT_TRUE(RemoveOtherSpellings(dir / "ACT1.PRE").empty());
}

namespace {

// Returns the FileError's message, or "(no error)" when fn returns normally, so a comparison with
// an expected message fails visibly. Any other exception type passes through.
std::string ErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const FileError& e) {
        return e.what();
    }
    return "(no error)";
}

// The whole file as a string.
std::string Text(const fs::path& p)
{
    const Bytes b = ReadWholeFile(p);
    return std::string(b.begin(), b.end());
}

// Counts the folder's direct entries only.
size_t Entries(const fs::path& dir)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Runs fn in a child process as the user nobody (when this is root) and returns
// what it wrote to the pipe.
std::string AsNobody(const std::function<std::string()>& fn)
{
    // The child writes its result into the pipe, because a forked child's memory is not shared
    // with the parent.
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // The group is dropped before the user: once the user id is no longer root, setgid would
        // be refused.
        if (::getegid() == 0) (void)!::setgid(65534);
        if (::geteuid() == 0) (void)!::setuid(65534);
        // When the test does not run as root, fn runs as the current user.
        const std::string text = fn();
        (void)!::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent closed its write end, so read returns 0 once the child exits. Only then is the
    // child reaped.
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

} // namespace

// Paths that are no regular file are refused at once by every reader and writer,
// never read endlessly or replaced.
// The identity's hash and the earlier versions' hash over files that end in the
// first read block, exactly on its end and past it.
TEST(FileIO, FileHashesCoverEveryByte)
{
    const test::TempFolder folder;
    const fs::path f = folder.Path() / "A.SES";
    WriteFileAtomic(f, std::string_view("a"));
    EXPECT_EQ(ReadFnvFileHash(f), 0xaf63dc4c8601ec8cull); // FNV-1a of "a"
    // Sizes around the read block named above: empty, exactly 1 << 16, 3 bytes past it, and
    // 300000, which spans several blocks.
    for (size_t size : {size_t{0}, size_t{1} << 16, (size_t{1} << 16) + 3, size_t{300000}}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        // Varied bytes: k / 251 shifts the k * 7 pattern, so blocks are not repeats of each other
        // and a skipped or repeated block would change the hash.
        for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>(k * 7 + k / 251);
        WriteFileAtomic(f, std::string_view(bytes));
        const auto id = ReadFileIdentity(f);
        ASSERT_TRUE(id);
        EXPECT_EQ(id->Size, size);
        EXPECT_EQ(id->Hash, XXH3_64bits(bytes.data(), bytes.size()));
        // FNV-1a computed here as the reference: xor each byte in, then multiply with 64-bit
        // wraparound.
        uint64_t fnv = 0xcbf29ce484222325ull;
        for (char c : bytes) fnv = (fnv ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
        EXPECT_EQ(ReadFnvFileHash(f), fnv);
        // One byte changed at the end changes both.
        bytes.push_back('x');
        WriteFileAtomic(f, std::string_view(bytes));
        EXPECT_NE(ReadFileIdentity(f)->Hash, id->Hash);
        EXPECT_NE(ReadFnvFileHash(f), fnv);
    }
    // A folder has no identity and a missing file has no hash. Both give an empty result instead
    // of throwing.
    EXPECT_FALSE(ReadFileIdentity(folder.Path()));
    EXPECT_FALSE(ReadFnvFileHash(folder.Path() / "none"));
}

TEST(FileIO, PathsThatAreNotFilesAreRefusedByName)
{
    const test::TempFolder tempFolder;
    const fs::path dir = tempFolder.Path();
    fs::create_directories(dir / "FOLDER.SES");
    ASSERT_EQ(::mkfifo((dir / "FIFO.SES").c_str(), 0644), 0);
    // /dev/zero would never end if read; it must be refused by what it is, like the folder and the
    // fifo.
    for (const fs::path& p : {dir / "FOLDER.SES", dir / "FIFO.SES", fs::path("/dev/zero")}) {
        SCOPED_TRACE(p.string());
        EXPECT_EQ(ErrorOf([&] { ReadWholeFile(p); }), p.string() + " is not a file");
        EXPECT_EQ(ErrorOf([&] { CheckReadableFile(p); }), p.string() + " is not a file");
    }
    EXPECT_EQ(ErrorOf([&] { WriteFileAtomic(dir / "FIFO.SES", std::string_view("x")); }),
              (dir / "FIFO.SES").string() + " is not a file");
    // The refused write leaves the fifo a fifo, not replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(dir / "FIFO.SES"));
    EXPECT_EQ(ErrorOf([&] { ReadWholeFile(dir / "NONE.SES"); }), "Cannot find " + (dir / "NONE.SES").string());
    fs::remove_all(dir);
}

TEST(FileIO, AFileOverTheSizeLimitIsRefusedWithoutReadingIt)
{
    const test::TempFolder tempFolder;
    const fs::path dir = tempFolder.Path();
    const fs::path big = dir / "BIG.SES";
    {
        std::ofstream(big) << "x";
    }
    // The file reports MaxFileSize + 1 bytes without storing them, so the refusal must come from
    // the size alone.
    fs::resize_file(big, MaxFileSize + 1); // sparse: nothing is stored
    const std::string error = ErrorOf([&] { ReadWholeFile(big); });
    EXPECT_NE(error.find(big.string() + " is too large"), std::string::npos) << error;
    // The message states the limit; the test expects it as 1024 MB.
    EXPECT_NE(error.find("at most 1024 MB"), std::string::npos) << error;
    fs::remove_all(dir);
}

TEST(FileIO, AReadOnlyFileIsNotReplaced)
{
    const test::TempFolder tempFolder;
    const fs::path dir = tempFolder.Path();
    const fs::path f = dir / "A.SES";
    WriteFileAtomic(f, std::string_view("old"));
    fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Refused before any temporary is made: the folder still holds only A.SES.
    EXPECT_EQ(ErrorOf([&] { WriteFileAtomic(f, std::string_view("new")); }), f.string() + " is read-only");
    EXPECT_EQ(Text(f), "old");
    EXPECT_EQ(Entries(dir), 1u);
    fs::remove_all(dir);
}

TEST(FileIO, AFolderThatCannotBeWrittenIsNamed)
{
    const test::TempFolder tempFolder;
    const fs::path dir = tempFolder.Path();
    const fs::path shows = dir / "shows";
    fs::create_directories(shows);
    std::ofstream(shows / "A.SES") << "old";
    // Folder and file are opened to everyone so the user nobody can reach them.
    fs::permissions(dir, fs::perms::all);
    fs::permissions(shows / "A.SES", fs::perms::all);
    // shows is rwxr-xr-x: others may enter it and read, but not create a temporary there.
    fs::permissions(shows, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // Without root, AsNobody runs as the folder's owner, so the owner's write bit goes too.
    if (::geteuid() != 0) fs::permissions(shows, fs::perms::owner_write, fs::perm_options::remove);
    const std::string error =
        AsNobody([&] { return ErrorOf([&] { WriteFileAtomic(shows / "A.SES", std::string_view("new")); }); });
    // Only the start of the message is fixed; the part after it is the system's reason.
    EXPECT_EQ(error.rfind("Cannot write in the folder " + shows.string() + ": ", 0), 0u) << error;
    const std::string lockError =
        AsNobody([&] { return ErrorOf([&] { FileLock lock(shows / "A.SES", std::chrono::milliseconds(0)); }); });
    EXPECT_EQ(lockError, "Cannot write in the folder " + shows.string() + ": Permission denied");
    EXPECT_EQ(Text(shows / "A.SES"), "old");
    // Write on the folder is needed again for remove_all to delete A.SES.
    fs::permissions(shows, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
}

// With every file handle in use, reading, writing and locking fail with an
// error that says so plainly and can be told from other failures. (In a child
// process: the limit and the handles taken are its own.)
TEST(FileIO, NoFileHandlesLeftIsSaidPlainly)
{
    const test::TempFolder tempFolder;
    const fs::path f = tempFolder.Path() / "ACT1.SES";
    WriteFileAtomic(f, std::string_view("old"));
    const std::vector<std::function<void()>> attempts = {
        [&] { ReadWholeFile(f); },
        [&] { WriteFileAtomic(f, std::string_view("new")); },
        [&] { FileLock lock(f, std::chrono::milliseconds(0)); },
    };
    for (size_t i = 0; i < attempts.size(); ++i) {
        SCOPED_TRACE(i);
        const pid_t child = ::fork();
        if (child == 0) {
            rlimit few{};
            ::getrlimit(RLIMIT_NOFILE, &few);
            // A low soft limit makes using up every handle quick.
            few.rlim_cur = 64;
            ::setrlimit(RLIMIT_NOFILE, &few);
            std::vector<int> taken;
            // Opens /dev/null until open fails, so no descriptor is free for the attempt.
            for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) taken.push_back(fd);
            // Looked at once handles are back: the sanitizers' checks need some.
            std::exception_ptr failure;
            // The exception is kept so the handles can be closed before it is looked at.
            try {
                attempts[i]();
            } catch (...) {
                failure = std::current_exception();
            }
            for (int fd : taken) ::close(fd);
            try {
                if (failure) std::rethrow_exception(failure);
            } catch (const FileError& e) {
                const std::string text = e.what();
                ::_exit(e.NoFileHandles() && text.ends_with(": the system has no file handles left") ? 0 : 2);
            }
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // None of the three attempts changed the file.
    EXPECT_EQ(Text(f), "old");
}

TEST(FileIO, AReplacedFileKeepsItsOwnerGroupAndMode)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    const test::TempFolder tempFolder;
    const fs::path dir = tempFolder.Path();
    const fs::path f = dir / "A.SES";
    WriteFileAtomic(f, std::string_view("old"));
    // The file is given to the user nobody, so keeping the owner cannot come from the writer's own
    // identity.
    ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
    // Pass 0 writes through an unnamed temporary, pass 1 through a named one, pass 2 through
    // PendingFile pieces with an unnamed one.
    for (int way = 0; way < 3; ++way) {
        UseUnnamedTemporaryFiles(way != 1);
        if (way < 2) {
            WriteFileAtomic(f, std::string_view("new"));
        } else {
            // A file that arrives in pieces (a received show) is put in place the same way.
            PendingFile appended(f);
            const std::string piece = "new";
            appended.Append({reinterpret_cast<const uint8_t*>(piece.data()), piece.size()});
            appended.Commit();
        }
        struct stat st {};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        // 07777 keeps the permission bits and the setuid, setgid and sticky bits, dropping the
        // file type bits.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    UseUnnamedTemporaryFiles(true);
    EXPECT_EQ(Text(f), "new");
    fs::remove_all(dir);
}

// A save killed just before its file is put in place: with an unnamed temporary
// file nothing is left; with a named one, the next save removes it.
TEST(FileIO, AKilledSaveLeavesNothingBehindOrTheNextSaveRemovesIt)
{
    const test::TempFolder tempFolder;
    const fs::path dir = tempFolder.Path();
    const fs::path f = dir / "A.SES";
    WriteFileAtomic(f, std::string_view("old"));
    const std::string big(1 << 20, 'x');
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        const pid_t child = ::fork();
        if (child == 0) {
            UseUnnamedTemporaryFiles(unnamed);
            // The hook is set only in the child. SIGKILL cannot be caught, so the child dies with
            // its data written but not put in place.
            SetBeforeCommitHook([] { ::raise(SIGKILL); });
            WriteFileAtomic(f, std::string_view(big));
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child must have died by the signal, not returned from the write.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(Text(f), "old");
        // A named temporary is still there as a second entry; an unnamed one leaves nothing.
        EXPECT_EQ(Entries(dir), unnamed ? 1u : 2u);
        // The parent's save finds and removes what the killed child left.
        WriteFileAtomic(f, std::string_view("old"));
        EXPECT_EQ(Entries(dir), 1u) << "the next save removes what the dead writer left";
    }
    fs::remove_all(dir);
}

TEST(FileIO, AFileWithALongNameCanBeReplacedAndTemporaryNamesAreNoLonger)
{
    const test::TempFolder tempFolder;
    const fs::path dir = tempFolder.Path();
    // 251 + 4 = 255 bytes.
    const std::string name = std::string(251, 'n') + ".SES"; // 255 bytes, the longest a name can be
    const fs::path f = dir / name;
    for (bool unnamed : {true, false}) {
        UseUnnamedTemporaryFiles(unnamed);
        std::vector<std::string> seen;
        // The hook lists the folder just before the commit, while the temporary still exists under
        // its name.
        SetBeforeCommitHook([&] {
            for (const auto& e : fs::directory_iterator(dir)) seen.push_back(e.path().filename().string());
        });
        WriteFileAtomic(f, std::string_view("first"));
        WriteFileAtomic(f, std::string_view("second"));
        SetBeforeCommitHook(nullptr);
        EXPECT_EQ(Text(f), "second");
        EXPECT_EQ(Entries(dir), 1u);
        // No temporary name is longer than the 255-byte target name.
        for (const std::string& s : seen) EXPECT_LE(s.size(), name.size());
    }
    UseUnnamedTemporaryFiles(true);
    fs::remove_all(dir);
}

TEST(FileIO, PiecesAreWrittenInOrder)
{
    const test::TempFolder tempFolder;
    const fs::path dir = tempFolder.Path();
    const std::string a = "head-", b(100000, 'b'), c = "-tail";
    auto span = [](const std::string& s) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    // The empty span in the middle adds nothing; the other spans are written in the order given.
    PendingFile pending(dir / "A.SES", ByteSpans{span(a), span(b), {}, span(c)});
    EXPECT_FALSE(fs::exists(dir / "A.SES")) << "nothing is in place before Commit";
    pending.Commit();
    EXPECT_EQ(Text(dir / "A.SES"), a + b + c);
    {
        // Dropped without Commit.
        PendingFile dropped(dir / "A.SES", ByteSpans{span(c)});
    }
    EXPECT_EQ(Text(dir / "A.SES"), a + b + c) << "a pending file that is not committed changes nothing";
    EXPECT_EQ(Entries(dir), 1u);

    // A file that arrives piece by piece: in place only at Commit; one dropped leaves nothing.
    for (bool unnamed : {true, false}) {
        UseUnnamedTemporaryFiles(unnamed);
        {
            PendingFile dropped(dir / "B.SES");
            dropped.Append(span(a));
        }
        EXPECT_EQ(Entries(dir), 1u);
        PendingFile growing(dir / "A.SES");
        growing.Append(span(c));
        growing.Append(span(b));
        EXPECT_EQ(growing.Size(), c.size() + b.size());
        // Before Commit the old A.SES is still what readers see.
        EXPECT_EQ(Text(dir / "A.SES"), a + b + c);
        growing.Commit();
        EXPECT_EQ(Text(dir / "A.SES"), c + b);
        EXPECT_EQ(Entries(dir), 1u);
        // After Commit the pending file takes no more pieces.
        EXPECT_THROW(growing.Append(span(a)), FileError);
        // Puts a + b + c back, as the check before Commit on the next pass expects.
        WriteFileAtomic(dir / "A.SES", std::string_view(a + b + c));
    }
    UseUnnamedTemporaryFiles(true);
    fs::remove_all(dir);
}

// A large file that grows piece by piece (handed to the disk a megabyte at a
// time) and replaces a large one arrives whole, and the replaced file, let go
// of after the rename, leaves no descriptor open.
TEST(FileIO, ALargeFileReplacingAnotherArrivesWholeAndTheOldOneIsLetGoOf)
{
    const test::TempFolder tempFolder;
    const fs::path target = tempFolder.Path() / "BIG.SES";
    // Counts this process's open descriptors. The iterator's own descriptor is counted in both
    // counts alike.
    const auto descriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    WriteFileAtomic(target, std::string(3 << 20, 'o'));
    const auto before = descriptors();
    std::string sent;
    {
        PendingFile growing(target);
        // Pieces of 16384 to 16386 bytes in turn, until the total passes 5 MB + 77, so it is no
        // multiple of a piece or of a megabyte.
        for (int i = 0; sent.size() < (5u << 20) + 77; ++i) {
            const std::string piece(16384 + i % 3, static_cast<char>('a' + i % 26));
            growing.Append({reinterpret_cast<const uint8_t*>(piece.data()), piece.size()});
            sent += piece;
        }
        growing.Commit();
    }
    EXPECT_EQ(Text(target), sent);
    // Waits up to 200 × 10 ms = 2 s for the count to come back down.
    for (int wait = 0; wait < 200 && descriptors() != before; ++wait) ::usleep(10000);
    EXPECT_EQ(descriptors(), before);
}

TEST(FileLock, ASecondWriterWaitsAndGivesUpWithAClearError)
{
    const test::TempFolder tempFolder;
    const fs::path dir = tempFolder.Path();
    const fs::path f = dir / "A.SES";
    WriteFileAtomic(f, std::string_view("show"));
    // Held in an optional so the first lock can be let go mid-test with reset.
    std::optional<FileLock> first(std::in_place, f, std::chrono::milliseconds(0));
    // The second lock waits 150 ms, then throws.
    const std::string error = ErrorOf([&] { FileLock second(f, std::chrono::milliseconds(150)); });
    EXPECT_EQ(error.rfind(f.string() + " is in use by another program", 0), 0u) << error;
    first.reset();
    // Once the first lock is gone, a lock with no wait succeeds.
    EXPECT_NO_THROW(FileLock again(f, std::chrono::milliseconds(0)));
    fs::remove_all(dir);
}

TEST(FileLock, TheOpenNoteNamesOtherRunningEditorsOnly)
{
    const test::TempFolder tempFolder;
    const fs::path dir = tempFolder.Path();
    const fs::path f = dir / "A.SES";
    WriteFileAtomic(f, std::string_view("show"));
    // No note yet, so no other opener.
    EXPECT_FALSE(OtherOpener(f));
    WriteOpenNote(f);
    EXPECT_FALSE(OtherOpener(f)) << "this process's own note";

    // A process that is gone, and one that runs.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const pid_t running = ::fork();
    // This child waits in pause until it is killed below.
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    // The note holds one process id per line.
    WriteFileAtomic(LockFilePath(f), std::string_view(std::to_string(gone) + "\n"));
    EXPECT_FALSE(OtherOpener(f)) << "a note whose process is gone is ignored";
    WriteFileAtomic(LockFilePath(f), std::string_view(std::to_string(gone) + "\n" + std::to_string(running) + "\n"));
    // The gone process is skipped; the running one is named.
    EXPECT_EQ(OtherOpener(f), std::optional<long>(running));
    WriteOpenNote(f);
    ClearOpenNote(f);
    // WriteOpenNote added this process's id, and ClearOpenNote took out only that id.
    EXPECT_EQ(OtherOpener(f), std::optional<long>(running)) << "clearing takes out only this process";
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    // Once the running process is killed and reaped, its entry is ignored too.
    EXPECT_FALSE(OtherOpener(f));
    fs::remove_all(dir);
}
