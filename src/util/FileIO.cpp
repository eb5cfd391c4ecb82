/*
 * Reads whole files under size and type limits, hashes files, and replaces files atomically.
 * PendingFile creates a temporary in the target's folder, which is an unnamed O_TMPFILE when
 * allowed and otherwise a randomly named file. It writes the temporary and seals it (owner, mode,
 * fsync); Commit then gives it a name if it has none, renames it over the target and may sync the
 * folder. Each writer holds an flock on its temporary, so that a later Open can remove the
 * leftovers of writers that are gone. CommitAll commits several files and syncs each folder once,
 * even when a commit fails.
 */
#include "util/FileIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <span>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <xxhash.h>

#include "util/UserText.h"

namespace k7 {

namespace fs = std::filesystem;

namespace {

// Read by every Open; it decides whether O_TMPFILE is tried before a named temporary.
std::atomic<bool> UnnamedTemporaries{true};
// When set, Commit runs it after sealing and before any link or rename.
std::function<void()> BeforeCommit;

std::string ErrorText(int err) { return FileErrorText(err); }

// A bare file name gets ".", so folder operations act on the current directory.
fs::path FolderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// Temporary names: ".~" + six random characters + "~" + the file's name, cut so
// that a name of 16 bytes or more is never outgrown.
constexpr size_t TempMarkLength = 9;
// Worked numbers: a 5-byte name gives min(14, 16) = 14, the whole mark plus the whole name; a
// 10-byte name gives min(19, 16) = 16, keeping 7 bytes of it; a 20-byte name gives min(29, 20) =
// 20, keeping 11. The result is never below 9, so the mark always survives the cut.
size_t TempNameLength(size_t nameLength)
{
    return std::min(nameLength + TempMarkLength, std::max<size_t>(nameLength, 16));
}

std::string RandomMark()
{
    static std::atomic<uint64_t> counter{0};
    // Mixes time, process id and a per-call counter, so that writers in other processes and
    // repeated calls in this one get different marks.
    uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (static_cast<uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
    static const char Digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string mark = ".~";
    for (int i = 0; i < 6; ++i) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        // Each round picks one of the 62 characters; ".~", six characters and "~" make the 9 of
        // TempMarkLength.
        mark += Digits[(x >> 40) % 62];
    }
    return mark + "~";
}

std::string TempNameFor(const std::string& name)
{
    // The cut comes off the end of the name, never the mark.
    return (RandomMark() + name).substr(0, TempNameLength(name.size()));
}

// Checks the length, the ".~" prefix, the "~" at index 8 and that the rest matches the start of
// the name; the six random characters may be anything.
bool IsTempNameOf(const std::string& candidate, const std::string& name)
{
    return candidate.size() == TempNameLength(name.size()) && candidate.compare(0, 2, ".~") == 0 &&
           candidate[TempMarkLength - 1] == '~' &&
           name.compare(0, candidate.size() - TempMarkLength, candidate, TempMarkLength) == 0;
}

// Temporary files of this file whose writer is gone: a writer holds a lock on its
// temporary file as long as it lives.
void RemoveLeftovers(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    // A folder that cannot be listed, or an error while listing, ends the scan without a report.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (!IsTempNameOf(candidate, name)) continue;
        struct stat st {};
        // lstat, so a symbolic link with a matching name is left alone; only regular files are
        // candidates.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // O_NONBLOCK and O_NOFOLLOW: a FIFO or a link put in its place neither hangs the open nor
        // is followed.
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // The exclusive lock is granted only when no live writer holds one, so only orphaned
        // temporaries are unlinked; a live writer's file stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
        ::close(fd);
    }
}

// Throws errno as a plain int; the callers turn it into a FileError with the path.
void WriteAll(int fd, const ByteSpans& pieces)
{
    std::vector<iovec> iov;
    iov.reserve(pieces.size());
    for (const auto& p : pieces)
        if (!p.empty()) iov.push_back({const_cast<uint8_t*>(p.data()), p.size()});
    size_t at = 0;
    while (at < iov.size()) {
        // One writev call takes at most IOV_MAX entries, so a longer list is written in several
        // calls.
        const int n = static_cast<int>(std::min<size_t>(iov.size() - at, IOV_MAX));
        const ssize_t w = ::writev(fd, iov.data() + at, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw errno;
        }
        size_t done = static_cast<size_t>(w);
        while (at < iov.size() && done >= iov[at].iov_len) done -= iov[at++].iov_len;
        if (done > 0) {
            iov[at].iov_base = static_cast<uint8_t*>(iov[at].iov_base) + done;
            iov[at].iov_len -= done;
        }
    }
}

// Opens the folder itself and fsyncs it, so that a rename in it reaches the disk; a failure to
// open or sync is not reported.
void SyncFolder(const fs::path& folder)
{
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

std::string FileErrorText(int error)
{
    // Running out of handles gets a translatable text; every other error uses strerror.
    if (error == EMFILE || error == ENFILE) return UserText("k7::Files", "the system has no file handles left");
    return std::strerror(error);
}

// Tells apart a missing path, one that cannot be examined, one that is not a regular file and one
// above MaxFileSize, each with its own message; sizes are shown in MB by shifting right 20 bits.
uint64_t CheckReadableFile(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw FileError(FillArguments(UserText("k7::Files", "Cannot find %1"), {path.string()}));
        const std::string reason = ErrorText(errno);
        throw FileError(FillArguments(UserText("k7::Files", "Cannot open %1: %2"), {path.string(), reason}));
    }
    if (!S_ISREG(st.st_mode))
        throw FileError(FillArguments(UserText("k7::Files", "%1 is not a file"), {path.string()}));
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > MaxFileSize)
        throw FileError(FillArguments(UserText("k7::Files", "%1 is too large to be read (%2 MB; at most %3 MB)"),
                                      {path.string(), std::to_string(size >> 20), std::to_string(MaxFileSize >> 20)}));
    return size;
}

Bytes ReadWholeFile(const fs::path& path)
{
    CheckReadableFile(path);
    // Not blocking: a FIFO put in place of the file since the check does not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        throw FileError(FillArguments(UserText("k7::Files", "Cannot open %1: %2"), {path.string(), ErrorText(err)}),
                        err);
    }
    // The type is checked again on the descriptor, because the path may have been replaced since
    // the check.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(FillArguments(UserText("k7::Files", "%1 is not a file"), {path.string()}));
    }
    Bytes data;
    // The reserve is only a hint; reading goes on until end of file, so a file that grew is still
    // read whole.
    data.reserve(static_cast<size_t>(st.st_size));
    uint8_t buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw FileError(
                FillArguments(UserText("k7::Files", "Cannot read %1: %2"), {path.string(), ErrorText(err)}));
        }
        if (n == 0) break;
        // The limit is enforced again while reading, because the file can grow after
        // CheckReadableFile.
        if (data.size() + static_cast<size_t>(n) > MaxFileSize) {
            ::close(fd);
            throw FileError(FillArguments(UserText("k7::Files", "%1 is too large to be read"), {path.string()}));
        }
        data.insert(data.end(), buf, buf + n);
    }
    ::close(fd);
    return data;
}

namespace {

// Reads a regular file in blocks, handing each to `take`; false when it cannot be read.
template <class Take>
bool ReadBlocks(int fd, Take take)
{
    uint8_t buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        take(std::span<const uint8_t>(buf, static_cast<size_t>(n)));
    }
}

// An open regular file, closed when done; -1 when there is none.
int OpenRegular(const fs::path& path, struct stat& st)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Size, modification time in nanoseconds and an XXH3 64-bit hash of the contents; nullopt when the
// path is not a readable regular file or the hash state cannot be set up.
std::optional<FileIdentity> ReadFileIdentity(const fs::path& path)
{
    struct stat st {};
    const int fd = OpenRegular(path, st);
    if (fd < 0) return std::nullopt;
    FileIdentity id;
    id.Size = static_cast<uint64_t>(st.st_size);
    // For example tv_sec 2 and tv_nsec 5 give 2000000005.
    id.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // The unique_ptr frees the hash state on every return.
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    if (!state || XXH3_64bits_reset(state.get()) != XXH_OK) {
        ::close(fd);
        return std::nullopt;
    }
    const bool read = ReadBlocks(
        fd, [&](std::span<const uint8_t> block) { XXH3_64bits_update(state.get(), block.data(), block.size()); });
    ::close(fd);
    if (!read) return std::nullopt;
    id.Hash = XXH3_64bits_digest(state.get());
    return id;
}

std::optional<uint64_t> ReadFnvFileHash(const fs::path& path)
{
    struct stat st {};
    const int fd = OpenRegular(path, st);
    if (fd < 0) return std::nullopt;
    // Each byte is first XORed into the hash, then the hash is multiplied, byte by byte over all
    // blocks.
    uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
    const bool read = ReadBlocks(fd, [&](std::span<const uint8_t> block) {
        for (uint8_t b : block) hash = (hash ^ b) * 0x100000001b3ull;
    });
    ::close(fd);
    if (!read) return std::nullopt;
    return hash;
}

bool FileIsReadOnly(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // Read-only means no write bit for anyone, or access refusing with EACCES or EROFS; any other
    // access error, and a path that cannot be examined, count as not read-only.
    return (st.st_mode & 0222) == 0 || (::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS));
}

void UseUnnamedTemporaryFiles(bool on) { UnnamedTemporaries = on; }
void SetBeforeCommitHook(std::function<void()> hook) { BeforeCommit = std::move(hook); }

// Because a throwing constructor gets no destructor call, each failure path calls Discard itself
// (Seal does so too), so no temporary is left behind.
PendingFile::PendingFile(const fs::path& path, const ByteSpans& pieces) : path_(path), target_(path)
{
    Open();
    try {
        WriteAll(fd_, pieces);
        // size_ counts only pieces that were written in full.
        for (const auto& p : pieces) size_ += p.size();
    } catch (int err) {
        Discard();
        throw FileError(FillArguments(UserText("k7::Files", "Cannot write %1: %2"), {path.string(), ErrorText(err)}));
    }
    Seal();
}

// Only opens the temporary; Append adds the bytes and Commit seals them.
PendingFile::PendingFile(const fs::path& path) : path_(path), target_(path) { Open(); }

void PendingFile::Open()
{
    std::error_code ec;
    // For a symbolic link, the file it resolves to is replaced, so the link itself stays; if
    // resolving fails the path is used as it is.
    if (fs::is_symlink(path_, ec))
        if (fs::path resolved = fs::canonical(path_, ec); !ec) target_ = resolved;
    const fs::path folder = FolderOf(target_);
    const std::string name = target_.filename().string();

    struct stat old {};
    // replaces_ decides whether owner, group and mode are carried over and whether Commit holds
    // the old file open over the rename.
    replaces_ = ::stat(target_.c_str(), &old) == 0;
    if (replaces_) {
        if (!S_ISREG(old.st_mode))
            throw FileError(FillArguments(UserText("k7::Files", "%1 is not a file"), {path_.string()}));
        if (FileIsReadOnly(target_))
            throw FileError(FillArguments(UserText("k7::Files", "%1 is read-only"), {path_.string()}));
        oldOwner_ = old.st_uid;
        oldGroup_ = old.st_gid;
    }
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
        throw FileError(FillArguments(UserText("k7::Files", "Cannot write %1: the folder %2 does not exist"),
                                      {path_.string(), folder.string()}));
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        const int err = errno;
        throw FileError(FillArguments(UserText("k7::Files", "Cannot write in the folder %1: %2"),
                                      {folder.string(), ErrorText(err)}),
                        err);
    }

    RemoveLeftovers(folder, name);

    // All 07777 bits of the replaced file are kept; a new file gets 0644. Seal applies the mode
    // with fchmod, which the umask does not affect.
    mode_ = replaces_ ? (old.st_mode & 07777) : 0644;
    if (UnnamedTemporaries) {
        // An O_TMPFILE file has no name until Commit links it; if the file system refuses, fd_
        // stays negative and a named temporary is made below.
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        unnamed_ = fd_ >= 0;
    }
    if (fd_ < 0) {
        // Up to 100 random names: a name that exists already tries another, and any other error
        // stops at once.
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            tempName_ = (folder / TempNameFor(name)).string();
            fd_ = ::open(tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) {
            const int err = errno;
            // Cleared so that Discard never unlinks a name this writer did not create.
            tempName_.clear();
            throw FileError(FillArguments(UserText("k7::Files", "Cannot write in the folder %1: %2"),
                                          {folder.string(), ErrorText(err)}),
                            err);
        }
    }
    // Held until this writer ends: the next save knows a leftover of a dead writer by it.
    ::flock(fd_, LOCK_EX | LOCK_NB);
}

void PendingFile::Append(std::span<const uint8_t> bytes)
{
    // Appending is refused after Seal and after Discard.
    if (fd_ < 0 || sealed_)
        throw FileError(FillArguments(UserText("k7::Files", "Cannot write %1: the file is closed"), {path_.string()}));
    try {
        WriteAll(fd_, ByteSpans{bytes});
    } catch (int err) {
        // A failed write discards the whole temporary; fd_ is then -1, so later Append and Commit
        // calls throw.
        Discard();
        throw FileError(FillArguments(UserText("k7::Files", "Cannot write %1: %2"), {path_.string(), ErrorText(err)}),
                        err);
    }
    const uint64_t before = size_;
    size_ += bytes.size();
#ifdef __linux__
    // A file that grows piece by piece goes to the disk while it grows: each
    // whole megabyte is handed to the disk as it fills (without waiting for
    // it), so that the flush at the commit finds little left to write.
    constexpr uint64_t WritebackStep = uint64_t{1} << 20;
    // Worked numbers: with before = 1,000,000 and size_ = 2,200,000 the megabyte counts are 0 and
    // 2, so start = 0 and end = 2,097,152, and the first two whole megabytes are handed on.
    if (size_ / WritebackStep != before / WritebackStep) {
        const uint64_t start = before / WritebackStep * WritebackStep;
        const uint64_t end = size_ / WritebackStep * WritebackStep;
        ::sync_file_range(fd_, static_cast<off_t>(start), static_cast<off_t>(end - start), SYNC_FILE_RANGE_WRITE);
    }
#endif
}

void PendingFile::Seal()
{
    try {
        // The replaced file's owner and group (which only root can give), then its mode.
        if (replaces_ && (oldOwner_ != ::geteuid() || oldGroup_ != ::getegid())) {
            // A failing fchown counts as an error only when running as root.
            if (::fchown(fd_, oldOwner_, oldGroup_) != 0 && ::geteuid() == 0) throw errno;
        }
        // The mode is set after the owner, because changing the owner can clear the set-user-ID
        // and set-group-ID bits.
        if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) throw errno;
        // The contents are made durable before any rename lets the target's name point at them.
        if (::fsync(fd_) != 0) throw errno;
    } catch (int err) {
        Discard();
        throw FileError(FillArguments(UserText("k7::Files", "Cannot write %1: %2"), {path_.string(), ErrorText(err)}),
                        err);
    }
    sealed_ = true;
}

// The moved-from object is left with fd_ -1 and no name, so its destructor discards nothing.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : path_(std::move(other.path_)), target_(std::move(other.target_)), tempName_(std::move(other.tempName_)),
      fd_(other.fd_), unnamed_(other.unnamed_), committed_(other.committed_), sealed_(other.sealed_),
      replaces_(other.replaces_), oldOwner_(other.oldOwner_), oldGroup_(other.oldGroup_), mode_(other.mode_),
      size_(other.size_)
{
    other.fd_ = -1;
    other.tempName_.clear();
}

PendingFile::~PendingFile() { Discard(); }

// Can be called more than once; it unlinks only a temporary name this writer still holds.
void PendingFile::Discard() noexcept
{
    if (!tempName_.empty()) ::unlink(tempName_.c_str());
    tempName_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

fs::path PendingFile::Folder() const { return FolderOf(target_); }

namespace {

// Closes the last descriptor of a replaced file; a large one on a thread of
// its own, where the file system frees its blocks.
void CloseReplaced(int fd)
{
    // Files of at least 1 MiB are closed on another thread.
    constexpr off_t LargeFile = off_t{1} << 20;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size >= LargeFile) {
        try {
            // The detached thread owns the descriptor; if no thread can be started, the catch
            // falls through to closing it here.
            std::thread([fd] { ::close(fd); }).detach();
            return;
        } catch (const std::system_error&) {
            // No thread to be had: it is closed here.
        }
    }
    ::close(fd);
}

} // namespace

void PendingFile::Commit(FolderSync sync)
{
    // A file that is committed already, or whose temporary was discarded, cannot be committed.
    if (committed_ || fd_ < 0)
        throw FileError(FillArguments(UserText("k7::Files", "Cannot write %1: nothing to write"), {path_.string()}));
    if (!sealed_) Seal();
    // The hook runs on sealed data, before anything has a name in the folder.
    if (BeforeCommit) BeforeCommit();
    const fs::path folder = FolderOf(target_);
    if (unnamed_) {
        // The unnamed file gets a temporary name only for the rename.
        const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
        // Each attempt links the unnamed file through its /proc path, then by AT_EMPTY_PATH on the
        // descriptor; a name taken by another file tries another name, and any other error
        // discards and throws.
        for (int attempt = 0; attempt < 100; ++attempt) {
            tempName_ = (folder / TempNameFor(target_.filename().string())).string();
            if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, tempName_.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                ::linkat(fd_, "", AT_FDCWD, tempName_.c_str(), AT_EMPTY_PATH) == 0)
                break;
            const int err = errno;
            tempName_.clear();
            if (err != EEXIST) {
                Discard();
                throw FileError(
                    FillArguments(UserText("k7::Files", "Cannot write %1: %2"), {path_.string(), ErrorText(err)}), err);
            }
        }
    }
    // The file replaced is held open over the rename and let go of afterwards:
    // freeing the blocks of a large file takes the file system a while (10 ms
    // and more for 20 MB), which is no reason to keep the caller waiting.
    const int replaced = replaces_ ? ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY) : -1;
    // The rename replaces the target in one step within its folder, so readers see either the old
    // file or the new one.
    if (::rename(tempName_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        if (replaced >= 0) ::close(replaced);
        Discard();
        throw FileError(FillArguments(UserText("k7::Files", "Cannot write %1: %2"), {path_.string(), ErrorText(err)}),
                        err);
    }
    if (replaced >= 0) CloseReplaced(replaced);
    // The name is cleared first, so that Discard closes the descriptor but does not unlink what is
    // now the target.
    tempName_.clear();
    committed_ = true;
    Discard();
    // FolderSync::ByCaller leaves syncing to the caller, as CommitAll does.
    if (sync == FolderSync::Now) SyncFolder(folder);
}

// Files are committed in order, and a failure stops at that file, leaving the earlier ones
// committed. A folder is recorded only after its file commits, and the recorded folders are synced
// before the exception goes on.
void CommitAll(std::vector<PendingFile>& files)
{
    std::vector<fs::path> folders;
    const auto syncFolders = [&folders] {
        for (const fs::path& folder : folders) SyncFolder(folder);
    };
    try {
        for (PendingFile& f : files) {
            const fs::path folder = f.Folder();
            f.Commit(PendingFile::FolderSync::ByCaller);
            // Each folder is synced only once, however many of its files are committed.
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        }
    } catch (...) {
        syncFolders();
        throw;
    }
    syncFolders();
}

void WriteFileAtomic(const fs::path& path, std::span<const uint8_t> bytes)
{
    // The PendingFile is temporary: once it is committed its destructor has nothing left to
    // remove, and on failure the temporary is already gone.
    PendingFile(path, ByteSpans{bytes}).Commit();
}

void WriteFileAtomic(const fs::path& path, std::string_view text)
{
    WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// ASCII only: adding 32 maps A–Z to a–z, and bytes of 128 and above must match exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending)
{
    return text.size() >= ending.size() && EqualIgnoringCase(text.substr(text.size() - ending.size()), ending);
}

std::optional<fs::path> FindFileIgnoringCase(const fs::path& path)
{
    std::error_code ec;
    // The exact name is taken without scanning the folder.
    if (fs::exists(path, ec)) return path;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string name = path.filename().string();
    std::optional<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (EqualIgnoringCase(candidate, name)) {
            // Several candidates: take the first in name order so the choice is stable.
            if (!found || candidate < found->filename().string()) found = folder / candidate;
        }
    }
    return found;
}

std::vector<fs::path> FilesNamedIgnoringCase(const fs::path& path)
{
    std::error_code ec;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string name = path.filename().string();
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (EqualIgnoringCase(it->path().filename().string(), name)) found.push_back(folder / it->path().filename());
    // Sorted, so the result does not depend on the order in which the folder is listed.
    std::sort(found.begin(), found.end());
    return found;
}

// Removes the files whose names differ from path only in letter case and returns the ones removed;
// nothing happens when path itself does not exist.
std::vector<fs::path> RemoveOtherSpellings(const fs::path& path)
{
    std::vector<fs::path> removed;
    std::error_code exists;
    if (!fs::exists(path, exists)) return removed;
    for (const fs::path& other : FilesNamedIgnoringCase(path)) {
        std::error_code ec;
        // Skips the name itself and files that are the same file as path (as on a case-insensitive
        // file system); when sameness cannot be determined, the file is kept.
        if (other.filename() == path.filename() || fs::equivalent(other, path, ec) || ec) continue;
        if (fs::remove(other, ec)) removed.push_back(other);
    }
    return removed;
}

} // namespace k7
