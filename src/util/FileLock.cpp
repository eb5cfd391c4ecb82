/*
 * Serializes the writers of a show file with an exclusive flock on a hidden file beside it, and
 * keeps the editors' open note of process ids in that same file. LockFilePath names the file,
 * OpenLockFile makes or opens it, and FileLock holds the lock for its lifetime. NoteOf reads the
 * ids, and RewriteNote truncates the file and rewrites them in place, so a lock held on the file
 * stays on the same file.
 */
#include "util/FileLock.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "util/FileIO.h"
#include "util/UserText.h"

namespace k7 {

namespace fs = std::filesystem;

namespace {

constexpr size_t NameMax = 255;

int OpenLockFile(const fs::path& path, int flags)
{
    // O_NOFOLLOW refuses a link at the lock path, and O_CLOEXEC keeps the descriptor out of
    // programs started later; the umask further limits the mode.
    int fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Where creation is denied, an existing lock file opened read-only still serves, since flock
    // needs no write access.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // An existing lock file serves for reading too; none there: the first error tells why.
        const int err = errno;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) errno = err;
    }
    return fd;
}

// The process ids in the open note, one a line.
std::vector<long> NoteOf(const fs::path& file)
{
    std::vector<long> pids;
    const int fd = ::open(LockFilePath(file).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return pids;
    // The zeroed buffer and the byte kept back end the text with a NUL, and ids past the first
    // 4095 bytes are not read. strtol skips the newlines, so "12\n34\n" gives 12 and 34, and the
    // loop ends where no digits follow.
    char buf[4096] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    for (const char* p = buf; n > 0 && *p;) {
        char* end = nullptr;
        const long pid = std::strtol(p, &end, 10);
        if (end == p) break;
        if (pid > 0) pids.push_back(pid);
        p = end;
    }
    return pids;
}

// Keeps the notes of running processes other than this one, and this one's when `own`.
void RewriteNote(const fs::path& file, bool own)
{
    std::string text;
    const long self = static_cast<long>(::getpid());
    for (long pid : NoteOf(file))
        if (pid != self && ProcessRunning(pid)) text += std::to_string(pid) + "\n";
    // Ended processes and this process's own id are dropped before it is added, so it is never
    // listed twice.
    if (own) text += std::to_string(self) + "\n";
    const int fd = OpenLockFile(LockFilePath(file), O_WRONLY);
    if (fd < 0) return;
    if (::ftruncate(fd, 0) == 0 && !text.empty()) (void)!::pwrite(fd, text.data(), text.size(), 0);
    ::close(fd);
}

} // namespace

bool ProcessRunning(long pid)
{
    // EPERM means the process exists but belongs to another user, so it counts as present.
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) return false;
    // A process that was killed and not yet reaped by its parent is a zombie: ended.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state letter is two characters after the last ')', because the command name in
    // parentheses may itself hold ')' or spaces. A stat that cannot be opened counts as running.
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

fs::path LockFilePath(const fs::path& given)
{
    // A show reached through a link has the lock of the file it points to.
    std::error_code ec;
    fs::path file = fs::canonical(given, ec);
    if (ec) file = given;
    std::string name = file.filename().string();
    const std::string suffix = ".lock";
    // A name too long for ".NAME.lock" is cut to 249 bytes, which makes the lock name exactly 255
    // bytes; names that share those 249 bytes share one lock.
    if (1 + name.size() + suffix.size() > NameMax) name.resize(NameMax - 1 - suffix.size());
    return (file.has_parent_path() ? file.parent_path() : fs::path(".")) / ("." + name + suffix);
}

std::chrono::milliseconds LockWait()
{
    if (const char* text = std::getenv("K7_LOCK_WAIT_MS")) {
        char* end = nullptr;
        const long ms = std::strtol(text, &end, 10);
        // Text after the digits is accepted ("200ms" gives 200). No digits, or a negative value,
        // gives 5 seconds, and 0 gives a single try.
        if (end != text && ms >= 0) return std::chrono::milliseconds(ms);
    }
    return std::chrono::seconds(5);
}

FileLock::FileLock(const fs::path& file, std::chrono::milliseconds wait)
{
    const fs::path lock = LockFilePath(file);
    fd_ = OpenLockFile(lock, O_RDWR);
    if (fd_ < 0) {
        const int err = errno;
        throw FileError(FillArguments(UserText("k7::Files", "Cannot write in the folder %1: %2"),
                                      {lock.parent_path().string(), FileErrorText(err)}),
                        err);
    }
    const auto until = std::chrono::steady_clock::now() + wait;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // EINTR is retried like a held lock. Any other error leaves the descriptor open and the
        // file unlocked.
        if (errno != EWOULDBLOCK && errno != EINTR) break; // a file system without locks: go on unlocked
        if (std::chrono::steady_clock::now() >= until) {
            ::close(fd_);
            fd_ = -1;
            // The wait is shown in seconds with %g: 5000 ms prints "5" and 1500 ms prints "1.5".
            const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() / 1000.0;
            char waited[32];
            std::snprintf(waited, sizeof waited, "%g", seconds);
            throw FileError(FillArguments(UserText("k7::Files", "%1 is in use by another program (it stayed locked for "
                                                                "%2 seconds); nothing was changed, try again"),
                                          {file.string(), waited}));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

FileLock::~FileLock()
{
    // Closing the descriptor releases the lock; the lock file itself stays.
    if (fd_ >= 0) ::close(fd_);
}

void WriteOpenNote(const fs::path& file) { RewriteNote(file, true); }

void ClearOpenNote(const fs::path& file) { RewriteNote(file, false); }

std::optional<long> OtherOpener(const fs::path& file)
{
    const long self = static_cast<long>(::getpid());
    for (long pid : NoteOf(file))
        if (pid != self && ProcessRunning(pid)) return pid;
    return std::nullopt;
}

} // namespace k7
