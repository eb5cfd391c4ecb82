// Whole-file reading, crash-safe writing and name lookups that ignore letter case
// (consoles write names such as ACT1.SES; the editor asks for act1.ses or .pre).
#pragma once
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/ByteIO.h"

namespace k7 {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // `error`: the system's error number that caused it. (Made when no
    // descriptors may be left: the sanitizer's type check, which needs some of
    // its own, stays out.)
#if defined(__clang__) || defined(__GNUC__)
    __attribute__((no_sanitize("vptr")))
#endif
    FileError(const std::string& what, int error)
        : std::runtime_error(what), error_(error)
    {}
    int Error() const { return error_; }
    // This program, or the whole system, has no file handles left (an open failed).
    bool NoFileHandles() const { return error_ == EMFILE || error_ == ENFILE; }

private:
    int error_ = 0;
};

// The system's error text, in the user's words where ours are plainer.
std::string FileErrorText(int error);

// No reader takes in a file larger than this.
inline constexpr uint64_t MaxFileSize = uint64_t(1) << 30;

// The size of a regular file that may be read. Throws FileError: "Cannot find <path>"
// when nothing is there, "<path> is not a file" for a folder, FIFO or device, and a
// message naming the limit for a file larger than MaxFileSize.
uint64_t CheckReadableFile(const std::filesystem::path& path);

// Throws FileError (see CheckReadableFile; "Cannot read <path>: ..." otherwise).
Bytes ReadWholeFile(const std::filesystem::path& path);

// What a file was when it was read: size, modification time and a hash of its
// bytes. A file whose identity differs was changed by someone else since.
struct FileIdentity {
    uint64_t Size = 0;
    int64_t ModifiedNs = 0;
    uint64_t Hash = 0;
    bool operator==(const FileIdentity&) const = default;
};
// None when the file cannot be read. The hash is XXH3 (64 bits).
std::optional<FileIdentity> ReadFileIdentity(const std::filesystem::path& path);
// The hash of a file's bytes that records written by earlier versions hold
// (FNV-1a, 64 bits, byte by byte); none when the file cannot be read.
std::optional<uint64_t> ReadFnvFileHash(const std::filesystem::path& path);
// An existing file that this process may not replace (no write permission).
bool FileIsReadOnly(const std::filesystem::path& path);

// Bytes handed to a write as a gather list: spans that stay valid until the write is done.
using ByteSpans = std::vector<std::span<const uint8_t>>;

// The new contents of a file, written to disk but not yet in place. The bytes go
// to an unnamed temporary file in the target's folder (a temporary name where the
// file system has no unnamed files), flushed; Commit() gives it a name and renames
// it over the target. Until then, and when anything fails, the target is untouched.
// A show that is replaced keeps its owner, group and mode. A link is followed: the
// file it points to is replaced and the link stays.
//
// Refused with FileError before anything is written: a target that is not a
// regular file ("<path> is not a file"), a read-only target ("<path> is read-only"),
// and a folder that cannot be written ("Cannot write in the folder <folder>: ...").
// Temporary names are never longer than the target's own name (when that has at
// least 16 bytes), and temporary files left by a writer that was killed are removed
// by the next write of the same file once their writer is gone.
class PendingFile {
public:
    PendingFile(const std::filesystem::path& path, const ByteSpans& pieces);
    // An empty file that is filled piece by piece with Append (a file that arrives
    // in blocks); it is flushed when it is committed. Refused as above.
    explicit PendingFile(const std::filesystem::path& path);
    ~PendingFile();
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Throws FileError; the target is then untouched. The folder is flushed after
    // the rename unless the caller does that itself (see CommitAll).
    enum class FolderSync {
        Now,
        ByCaller
    };
    void Commit(FolderSync sync = FolderSync::Now);
    // Adds bytes at the end of an empty-started file. Throws FileError (the disk
    // took no more); the file is then discarded and the target stays untouched.
    void Append(std::span<const uint8_t> bytes);
    // Bytes written so far.
    uint64_t Size() const { return size_; }
    // The folder the file is put into.
    std::filesystem::path Folder() const;
    const std::filesystem::path& Path() const { return path_; }

private:
    void Open();
    // Gives the file the replaced file's owner and mode and flushes it.
    void Seal();
    void Discard() noexcept;
    std::filesystem::path path_;   // as given, for messages
    std::filesystem::path target_; // the file replaced (a link resolved)
    std::string tempName_;         // full path of the named temporary, when there is one
    int fd_ = -1;
    bool unnamed_ = false;
    bool committed_ = false;
    bool sealed_ = false;
    bool replaces_ = false;
    unsigned oldOwner_ = 0, oldGroup_ = 0, mode_ = 0644;
    uint64_t size_ = 0;
};

// Puts the files in place one after the other and flushes each of their folders
// once, also when one of them fails (FileError, as Commit; the files before it are in place).
void CommitAll(std::vector<PendingFile>& files);

// Writes the bytes to a temporary file in the same folder, flushes it to disk and
// renames it over path. On any failure the old file is untouched and FileError is thrown.
void WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteFileAtomic(const std::filesystem::path& path, std::string_view text);

// For tests: whether unnamed temporary files are tried (on by default), and a call
// made after the bytes are on disk and before a pending file is put in place.
void UseUnnamedTemporaryFiles(bool on);
void SetBeforeCommitHook(std::function<void()> hook);

// The path as given when it exists; otherwise a file in the same folder whose name
// differs only in letter case; otherwise none.
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& path);
// Every entry of the path's folder whose name equals the path's own ignoring
// letter case (the path itself among them when it exists), in name order.
std::vector<std::filesystem::path> FilesNamedIgnoringCase(const std::filesystem::path& path);
// Removes the files beside `path` whose names differ from its own only in letter
// case (never `path` itself, also where the file system ignores case); returns them.
std::vector<std::filesystem::path> RemoveOtherSpellings(const std::filesystem::path& path);
bool EndsWithIgnoringCase(std::string_view text, std::string_view ending);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

} // namespace k7
