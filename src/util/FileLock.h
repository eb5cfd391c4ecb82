// Who may change a show file: an exclusive advisory lock on a lock file beside it
// (".NAME.lock"), held by k7rev from loading to the end of its save and by the
// editor while it saves, so that writers run one after the other. The lock file
// also carries the open note of the editor that has the show open: its process id.
#pragma once
#include <chrono>
#include <filesystem>
#include <optional>

namespace k7 {

// The process exists and has not ended (a killed process its parent has not
// reaped yet counts as ended).
bool ProcessRunning(long pid);

// The lock file of a show file (its name cut to fit the file system's limit).
std::filesystem::path LockFilePath(const std::filesystem::path& file);

// How long a writer waits for the lock: K7_LOCK_WAIT_MS when set, else 5 seconds.
std::chrono::milliseconds LockWait();

class FileLock {
public:
    // Waits up to `wait` for the lock. Throws FileError ("<file> is in use by another
    // program ...") when it cannot be had in that time, or when the lock file cannot
    // be made (the message names the folder).
    FileLock(const std::filesystem::path& file, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

// The editor's open note: the process ids of the editors that have the show open,
// one a line. WriteOpenNote adds this process (quietly nothing when the lock file
// cannot be written), ClearOpenNote takes it out; both drop the ids of processes
// that are gone. OtherOpener gives another running process whose id is there.
void WriteOpenNote(const std::filesystem::path& file);
void ClearOpenNote(const std::filesystem::path& file);
std::optional<long> OtherOpener(const std::filesystem::path& file);

} // namespace k7
